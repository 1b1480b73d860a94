/*
 * Tests BindReaderSdk, which loads one library per reader model from a program's LibaryDir and
 * installs the functions that a ReaderOps set needs. Each test copies the LibaryDir found in the
 * folder named by KX_STAND_IN_PROGRAM into a fresh folder and binds through BindError. It then
 * calls the Reader* wrappers. The copied libraries answer with their model number, so a return
 * value shows which library served the call. Bind failures come back as SdkBindError text that
 * names the library path and the reason, and TearDown clears the bound functions between tests.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "card/ReaderDriver.h"
#include "card/ReaderSdk.h"
#include "card/SdkBinding.h"
#include "testing/PosixOnly.h"
#include "testing/TempFolder.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// Gives an empty path when the variable is unset, so the SetUp assertion fails with its message.
fs::path FromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? fs::path(value) : fs::path();
}

// A program folder of its own per test: the loader would hand back an already loaded library
// for a path it has seen.
class SdkBindingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KX_POSIX_ONLY(
            "the stand-in libraries are shared objects; Windows binds the real DLLs "
            "(win_card_through_dlls)");
        const fs::path standIn = FromEnvironment("KX_STAND_IN_PROGRAM");
        ASSERT_TRUE(fs::is_directory(standIn / "LibaryDir"))
            << "KX_STAND_IN_PROGRAM names no folder with LibaryDir (run through ctest): "
            << standIn;
        // The copy lets each test delete or replace libraries without touching the source folder.
        fs::copy(standIn / "LibaryDir", program_ / "LibaryDir", fs::copy_options::recursive);
    }
    // The bound functions stay installed past the test otherwise. TearDown runs before folder_ is
    // destroyed, so they are cleared while their libraries still exist.
    void TearDown() override { ClearReaderSdk(); }

    // The bind's error text; empty when it bound.
    std::string BindError(ReaderOps ops) {
        try {
            BindReaderSdk(program_, ops);
        } catch (const SdkBindError& error) {
            return error.what();
        }
        return {};
    }

    testing::TempFolder folder_;
    const fs::path& program_ = folder_.path();
};

TEST_F(SdkBindingTest, EachModelIsBoundToItsOwnLibrary) {
    ASSERT_EQ(BindError(kReadOps), "");
    // Each model string reaches its own library, which answers with its number.
    for (const int id : {100, 101, 102, 103, 104}) {
        EXPECT_EQ(ReaderExit(0, "KXD" + std::to_string(id)), id);
    }
    EXPECT_EQ(ReaderInit(0, "KXD101"), 101);
    EXPECT_EQ(ReaderInit(0, "KXD103"), 103);
    uint8_t block[16];
    EXPECT_EQ(ReaderRead("KXD103", 0, 1, block), 103);
}

TEST_F(SdkBindingTest, OnlyTheFunctionsOfTheProgramsOperationsAreBound) {
    const struct {
        ReaderOps ops;
        int32_t decrement, increment, halt;
    } cases[] = {
        {kReadOps, -1, -1, -1},
        {kPayTerminalOps, 103, -1, 103},
        {kIncTerminalOps, -1, 103, 103},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(BindError(c.ops), "");
        EXPECT_EQ(ReaderDecrement("KXD103", 0, 12, 1), c.decrement);
        EXPECT_EQ(ReaderIncrement("KXD103", 0, 12, 1), c.increment);
        EXPECT_EQ(ReaderHalt("KXD103", 0), c.halt);
    }
    // Models that can only beep and close get nothing else.
    const ModelSdk& kxd100 = ReaderSdkOf(ReaderModel::KXD100);
    EXPECT_NE(kxd100.beep, nullptr);
    EXPECT_NE(kxd100.exit, nullptr);
    EXPECT_EQ(kxd100.rf_init, nullptr);
    EXPECT_EQ(kxd100.load_key, nullptr);
}

TEST_F(SdkBindingTest, MissingFunctionIsNamedWithItsLibrary) {
    // Swaps in a KXD103 library without dc_decrement. A read bind still succeeds. A payment
    // terminal bind fails, names both the function and the library path, and leaves even KXD100
    // unbound.
    fs::copy_file(FromEnvironment("KX_STAND_IN_PARTIAL_KXD103"), program_ / "LibaryDir/KXD103.so",
                  fs::copy_options::overwrite_existing);
    EXPECT_EQ(BindError(kReadOps), "");
    ClearReaderSdk();
    const std::string error = BindError(kPayTerminalOps);
    EXPECT_NE(error.find("dc_decrement"), std::string::npos) << error;
    EXPECT_NE(error.find((program_ / "LibaryDir/KXD103.so").string()), std::string::npos) << error;
    EXPECT_EQ(ReaderSdkOf(ReaderModel::KXD100).exit, nullptr) << "a failed bind installs nothing";
}

TEST_F(SdkBindingTest, MissingOrBrokenLibraryIsNamedWithTheReason) {
    const struct {
        const char* library;
        bool replaceWithText;
        const char* reason;
    } cases[] = {
        {"KXD102.so", false, "No such file"},
        {"KXD104.so", true, "too short"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.library);
        const fs::path library = program_ / "LibaryDir" / c.library;
        fs::remove(library);
        if (c.replaceWithText) {
            std::ofstream(library) << "not a library\n";
        }
        const std::string error = BindError(kReadOps);
        // The library path appears quoted, and the loader's reason follows the quote and colon.
        EXPECT_NE(error.find(library.string() + "\": "), std::string::npos) << error;
        EXPECT_NE(error.find(c.reason, error.find("\": ")), std::string::npos) << error;
        // Restores the library so the next case fails only for its own reason.
        fs::copy_file(FromEnvironment("KX_STAND_IN_PROGRAM") / "LibaryDir" / c.library, library,
                      fs::copy_options::overwrite_existing);
    }
}

TEST_F(SdkBindingTest, ProgramWithoutLibraryFolderNamesTheFirstLibrary) {
    fs::remove_all(program_ / "LibaryDir");
    const std::string error = BindError(kReadOps);
    // With no folder at all, the bind reports KXD100's library, the first one it tries.
    EXPECT_NE(error.find((program_ / "LibaryDir/KXD100.so").string()), std::string::npos) << error;
}

}  // namespace
}  // namespace kx::test
