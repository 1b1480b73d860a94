/*
 * Tests WhyNotWritable, which gives nothing when a file could be written and otherwise one line
 * naming what blocks the write. The cases set permission bits on a DataBase folder and a file
 * inside it, or leave the file absent, and compare the answer with the expected reason.
 */
#include "settings/WritePermission.h"

#include "testing/FileBytes.h"
#include "testing/PosixOnly.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteBytes;

// Run as root too: the answer comes from the bits, not from what root could do.
TEST(WhyNotWritable, GoesByTheBitsOfTheFileAndItsFolder) {
    KX_POSIX_ONLY("permission bits");
    struct Case {
        const char* name;
        fs::perms file;  // fs::perms::unknown: no file
        fs::perms folder;
        std::string why;  // "" when writable; "<folder>" stands for the folder's path
    };
    // Group write alone, in 0464, counts as writable. A read-only folder is named even when the
    // file itself is writable. A missing file is judged by its folder.
    const Case cases[] = {
        {"new file in a writable folder", fs::perms::unknown, fs::perms(0755), ""},
        {"writable file", fs::perms(0644), fs::perms(0755), ""},
        {"only group may write", fs::perms(0464), fs::perms(0575), ""},
        {"read-only file", fs::perms(0444), fs::perms(0755), "the file is read-only"},
        {"file in a read-only folder", fs::perms(0644), fs::perms(0555),
         "the folder <folder> is read-only"},
        {"new file in a read-only folder", fs::perms::unknown, fs::perms(0555),
         "the folder <folder> is read-only"},
    };
    for (const Case& c : cases) {
        TempFolder temp;
        const fs::path folder = temp.path() / "DataBase";
        const fs::path file = folder / "KXJournal.db";
        fs::create_directory(folder);
        if (c.file != fs::perms::unknown) {
            WriteBytes(file, "x");
            fs::permissions(file, c.file);
        }
        // The folder's bits are set after the file is written, because a 0555 folder would stop
        // the file being created.
        fs::permissions(folder, c.folder);
        std::string why = c.why;
        if (const auto at = why.find("<folder>"); at != std::string::npos) {
            // 8 is the length of "<folder>".
            why.replace(at, 8, folder.string());
        }
        EXPECT_EQ(WhyNotWritable(file).value_or(""), why) << c.name;
    }
}

// A missing parent folder is named by its path. A folder given where the file should be gives "it
// is not a regular file".
TEST(WhyNotWritable, AMissingFolderOrAFolderInPlaceOfTheFileIsNamed) {
    TempFolder temp;
    EXPECT_EQ(WhyNotWritable(temp.path() / "missing" / "j.db").value_or(""),
              "the folder " + (temp.path() / "missing").string() + " does not exist");
    EXPECT_EQ(WhyNotWritable(temp.path()).value_or(""), "it is not a regular file");
}

}  // namespace
}  // namespace kx
