#include "platform/ProgramFolder.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

namespace fs = std::filesystem;

// The reporting child is built into the tests' own folder; other programs are run from copies in
// a folder of a Chinese name (DetachedProcessTest).
TEST(ProgramFolder, IsTheFolderOfTheRunningProgramFile) {
    EXPECT_TRUE(ProgramFolder().is_absolute()) << ProgramFolder();
    EXPECT_TRUE(fs::equivalent(ProgramFolder(), fs::path(KX_REPORTING_CHILD).parent_path()))
        << ProgramFolder();
}

TEST(ProgramFolder, ThisModuleOfAProgramIsTheProgramsFolder) {
    EXPECT_TRUE(fs::equivalent(ThisModuleFolder(), ProgramFolder())) << ThisModuleFolder();
}

}  // namespace
}  // namespace kx
