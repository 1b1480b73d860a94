/*
 * Tests ReplaceFileAtomically through its hook, a callable that receives the temporary file's path
 * before the file is replaced. The tests check that the new contents and the old permissions are
 * complete beside the file before the rename. They check that an exception from the hook leaves
 * the old file and no temporary behind. They also check that a missing folder, or a folder in
 * place of the file, raises IniWriteError.
 */
#include "settings/AtomicFile.h"

#include "settings/IniFile.h"

#include "testing/FileBytes.h"
#include "testing/PosixOnly.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(ReplaceFileAtomically, NewContentsWaitCompleteBesideTheFileUntilTheRename) {
    KX_POSIX_ONLY("permission bits");
    TempFolder folder;
    const fs::path file = folder.path() / "KXConF.ini";
    WriteBytes(file, "old");
    // Unusual bits, so the test can tell copied permissions from the ones a new file would get by
    // default.
    fs::permissions(file, fs::perms(0604));

    fs::path seen;
    ReplaceFileAtomically(file, "new contents", [&](const fs::path& temporary) {
        seen = temporary;
        EXPECT_EQ(temporary.parent_path(), folder.path());
        EXPECT_EQ(ReadBytes(temporary), "new contents");
        EXPECT_EQ(fs::status(temporary).permissions(), fs::perms(0604));
        // Inside the hook the rename hasn't happened yet, so the file still holds its old bytes.
        EXPECT_EQ(ReadBytes(file), "old");
    });

    EXPECT_FALSE(seen.empty());
    EXPECT_EQ(ReadBytes(file), "new contents");
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0604));
    // Only the file is listed, so the temporary was renamed rather than left beside it.
    EXPECT_EQ(folder.Listing(), "KXConF.ini ");
}

TEST(ReplaceFileAtomically, WriteInterruptedBeforeTheRenameLeavesTheOldFileWhole) {
    TempFolder folder;
    const fs::path file = folder.path() / "KXConF.ini";
    WriteBytes(file, "[KXNetDevice]\r\nKXDCOMM=2\r\n");

    // Throwing from the hook stands for an interruption between writing and renaming.
    const auto powerCut = [](const fs::path&) { throw std::runtime_error("power cut"); };
    EXPECT_THROW(ReplaceFileAtomically(file, "[KXNetDevice]\r\nKXDCOMM=5\r\n", powerCut),
                 std::runtime_error);

    EXPECT_EQ(ReadBytes(file), "[KXNetDevice]\r\nKXDCOMM=2\r\n");
    // The temporary written before the interruption has been removed.
    EXPECT_EQ(folder.Listing(), "KXConF.ini ");
}

TEST(ReplaceFileAtomically, WhatCannotTakeAFileFailsWithTheWriteError) {
    TempFolder folder;
    fs::create_directory(folder.path() / "folder.ini");
    for (const fs::path& file :
         {folder.path() / "missing" / "KXConF.ini", folder.path() / "folder.ini"}) {
        EXPECT_THROW(ReplaceFileAtomically(file, "x"), IniWriteError) << file;
    }
    EXPECT_EQ(folder.Listing(), "folder.ini ");
}

}  // namespace
}  // namespace kx
