/*
 * Tests ReplaceFileDurably: the file ends with exactly the new bytes and nothing else stays in its
 * folder. An exception before the rename keeps the old file, and a failure carries a message.
 * Readers racing two writers see whole contents, and on POSIX the permission bits are exact and
 * symbolic links are followed.
 */
#include "platform/DurableFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/TempFolder.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kx {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The stream is a temporary, closed at the end of the statement, so the file is complete before
// the next line reads it.
void Write(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary) << bytes;
}

// The names in the folder, so a temporary file left behind shows.
std::string Listing(const fs::path& folder) {
    // Each name is followed by a space: a folder holding only X gives "X ".
    std::string names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        names += entry.path().filename().string() + " ";
    }
    return names;
}

TEST(ReplaceFileDurably, GivesTheNewContentsAndLeavesNothingElse) {
    const testing::TempFolder folder;
    const fs::path file = folder.path() / "KXCardList.txt";
    // Five bytes, zero bytes and 300000 bytes, each replacing the one before.
    for (const std::string& contents :
         {std::string("first"), std::string(), std::string(300000, 'x')}) {
        ASSERT_FALSE(ReplaceFileDurably(file, contents)) << contents.size();
        EXPECT_EQ(Read(file), contents);
        // Only the target remains, so each temporary was renamed into place.
        EXPECT_EQ(Listing(folder.path()), "KXCardList.txt ");
    }
}

TEST(ReplaceFileDurably, NewContentsWaitCompleteBesideTheOldUntilTheRename) {
    const testing::TempFolder folder;
    const fs::path file = folder.path() / "KXJournal.db.head";
    Write(file, "old");
    fs::path seen;
    DurableReplace how;
    // The hook sees the temporary complete and in the target's folder while the target still holds
    // the old bytes.
    how.beforeRename = [&](const fs::path& temporary) {
        seen = temporary;
        EXPECT_EQ(temporary.parent_path(), folder.path());
        EXPECT_EQ(Read(temporary), "new");
        EXPECT_EQ(Read(file), "old");
    };
    ASSERT_FALSE(ReplaceFileDurably(file, "new", how));
    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(Read(file), "new");
}

TEST(ReplaceFileDurably, InterruptedBeforeTheRenameLeavesTheOldFileWhole) {
    const testing::TempFolder folder;
    const fs::path file = folder.path() / "KXConF.ini";
    Write(file, "old");
    DurableReplace how;
    // The throw leaves ReplaceFileDurably through the Unrenamed guard, which must remove the
    // temporary.
    how.beforeRename = [](const fs::path&) { throw std::runtime_error("power cut"); };
    EXPECT_THROW((void)ReplaceFileDurably(file, "new", how), std::runtime_error);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Listing(folder.path()), "KXConF.ini ");
}

TEST(ReplaceFileDurably, WhatCannotTakeAFileGivesTheSystemsReason) {
    const testing::TempFolder folder;
    fs::create_directory(folder.path() / "folder.ini");
    // A missing folder fails when the temporary is created. A folder standing at the target's name
    // fails at the rename.
    for (const fs::path& file :
         {folder.path() / "missing" / "KXConF.ini", folder.path() / "folder.ini"}) {
        const std::error_code error = ReplaceFileDurably(file, "x");
        EXPECT_TRUE(error) << file;
        EXPECT_NE(error.message(), "") << file;
    }
    // Only the folder remains, so the temporary of the failed rename was removed.
    EXPECT_EQ(Listing(folder.path()), "folder.ini ");
}

TEST(ReplaceFileDurably, ReadersSeeTheOldOrTheNewContentsNeverAMix) {
    const testing::TempFolder folder;
    const fs::path file = folder.path() / "card.mfd";
    // 64 KB each, large enough that a mix of the two writes could be seen.
    const std::string a(65536, 'A');
    const std::string b(65536, 'B');
    ASSERT_FALSE(ReplaceFileDurably(file, a));

    std::atomic<bool> writing = true;
    std::atomic<int> failures = 0;
    const auto writer = [&](const std::string& contents) {
        for (int i = 0; i < 100; ++i) {
            // Each writer replaces the file 100 times and counts every error it gets back.
            failures += ReplaceFileDurably(file, contents) ? 1 : 0;
        }
    };
    std::thread writerA(writer, a);
    std::thread writerB(writer, b);
    // writing turns false only after both writers have finished, so the reads run alongside them
    // the whole time.
    std::thread stopper([&] {
        writerA.join();
        writerB.join();
        writing = false;
    });
    int reads = 0;
    // reads == 0 forces at least one read, even if the writers finish before the loop starts.
    while (writing || reads == 0) {
        const std::string seen = Read(file);
#ifdef _WIN32
        // Windows refuses to open a file while it is being renamed over, and to rename over a
        // file another program has open: a read may find nothing, a replace may fail.
        ASSERT_TRUE(seen == a || seen == b || seen.empty())
            << "read " << seen.size() << " bytes of a mix";
#else
        ASSERT_TRUE(seen == a || seen == b) << "read " << seen.size() << " bytes of a mix";
#endif
        ++reads;
    }
    stopper.join();
#ifndef _WIN32
    // On POSIX, renaming over a file that is open for reading succeeds, so no replacement may
    // fail.
    EXPECT_EQ(failures, 0);
#endif
    EXPECT_EQ(Listing(folder.path()), "card.mfd ");
}

TEST(ReplaceFileDurably, PermissionsAreExactFromTheStartAndLinksAreFollowed) {
#ifdef _WIN32
    GTEST_SKIP() << "permission bits and symbolic links are POSIX's";
#else
    const testing::TempFolder folder;
    const fs::path file = folder.path() / "recharge.kxkeys";
    // With umask 022 a plain create would turn 0664 into 0644. Getting exactly 0664 shows fchmod
    // set the bits.
    const mode_t umaskBefore = umask(022);
    for (const fs::perms bits : {fs::perms(0600), fs::perms(0664)}) {
        DurableReplace how;
        how.permissions = bits;
        how.beforeRename = [&](const fs::path& temporary) {
            // The bits are checked on the temporary, before it takes the target's name.
            EXPECT_EQ(fs::status(temporary).permissions(), bits);
        };
        ASSERT_FALSE(ReplaceFileDurably(file, "keys", how));
        EXPECT_EQ(fs::status(file).permissions(), bits);
    }
    umask(umaskBefore);

    const fs::path link = folder.path() / "KXConF.ini";
    // The link points at recharge.kxkeys, so the replacement must land in that file and leave the
    // link itself a link.
    fs::create_symlink(file.filename(), link);
    ASSERT_FALSE(ReplaceFileDurably(link, "through the link"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(Read(file), "through the link");
#endif
}

}  // namespace
}  // namespace kx
