/*
 * Tests UseFontConfigIn for its return value, its effect on the environment, and whether
 * fontconfig's current configuration lists the shipped file. Each parameter case writes, omits or
 * corrupts fonts.conf and may preset one user variable. A separate test covers a folder named like
 * the file. SetUp and TearDown clear both fontconfig variables, so a case's setting never carries
 * into the next.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <QByteArray>
#include <QtGlobal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "testing/TempFolder.h"
#include "widgets/ProgramFontConfig.h"

namespace {

namespace fs = std::filesystem;

// This configuration lists a single font folder and nothing else, so it parses and builds without
// depending on the machine's fonts.
const char* const kValidSetUp =
    "<?xml version=\"1.0\"?>\n<fontconfig><dir>/nonexistent</dir></fontconfig>\n";

struct Case {
    const char* name;
    std::optional<std::string> besideProgram;  // content of fonts.conf, if there is one
    const char* userVariable;                  // FONTCONFIG_FILE or FONTCONFIG_PATH
    std::optional<std::string> userChoice;     // its value before the call
    bool expectShipped;                        // else the user's choice or nothing stays
};

// Passing nullptr asks about the current configuration, which is the one UseFontConfigIn installs
// on success.
bool CurrentSetUpRead(const fs::path& file) {
    FcStrList* files = FcConfigGetConfigFiles(nullptr);
    bool found = false;
    while (const FcChar8* name = FcStrListNext(files)) {
        // The loop runs the list to its end even after a match, and then releases it.
        found = found || file == reinterpret_cast<const char*>(name);
    }
    FcStrListDone(files);
    return found;
}

class ProgramFontConfigTest : public ::testing::TestWithParam<Case> {
  protected:
    void SetUp() override {
        qunsetenv("FONTCONFIG_FILE");
        qunsetenv("FONTCONFIG_PATH");
    }
    void TearDown() override {
        qunsetenv("FONTCONFIG_FILE");
        qunsetenv("FONTCONFIG_PATH");
    }
    kx::testing::TempFolder temp_;
    // This must be declared after temp_, because members are initialised in declaration order and
    // the reference binds to temp_'s path.
    const fs::path& folder_ = temp_.path();
};

TEST_P(ProgramFontConfigTest, ShippedSetUpOnlyWhenReadableAndNotOverridden) {
    const Case& c = GetParam();
    const fs::path shipped = folder_ / kx::kProgramFontConfigName;
    if (c.besideProgram) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // UseFontConfigIn reads it.
        std::ofstream(shipped) << *c.besideProgram;
    }
    if (c.userChoice) {
        qputenv(c.userVariable, QByteArray::fromStdString(*c.userChoice));
    }

    EXPECT_EQ(kx::UseFontConfigIn(folder_), c.expectShipped);

    if (c.expectShipped) {
        // On success the variable holds exactly the shipped file's path.
        EXPECT_EQ(qgetenv("FONTCONFIG_FILE").toStdString(), shipped.string());
        EXPECT_TRUE(CurrentSetUpRead(shipped));
    } else if (c.userChoice) {
        // When a user variable was set beforehand, the function must leave its value untouched.
        EXPECT_EQ(qgetenv(c.userVariable).toStdString(), *c.userChoice);
    } else {
        EXPECT_FALSE(qEnvironmentVariableIsSet("FONTCONFIG_FILE"));
    }
}

// "brokenFile" has unclosed tags, so parsing fails and nothing changes. The "...Wins" cases return
// false before the file is even read.
INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramFontConfigTest,
    ::testing::Values(
        Case{"shipped", kValidSetUp, "FONTCONFIG_FILE", std::nullopt, true},
        Case{"userFileWins", kValidSetUp, "FONTCONFIG_FILE", "/home/op/my-fonts.conf", false},
        Case{"userPathWins", kValidSetUp, "FONTCONFIG_PATH", "/home/op/fontconfig", false},
        Case{"missingFile", std::nullopt, "FONTCONFIG_FILE", std::nullopt, false},
        Case{"missingFileUserKept", std::nullopt, "FONTCONFIG_FILE", "/etc/fonts/fonts.conf",
             false},
        Case{"brokenFile", "<fontconfig><dir>", "FONTCONFIG_FILE", std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProgramFontConfig, FolderNamedLikeTheSetUpIsIgnored) {
    const kx::testing::TempFolder temp;
    const fs::path& folder = temp.path();
    // This creates a directory with the configuration's file name. is_regular_file is false for
    // it, so the call fails before fontconfig sees it.
    fs::create_directories(folder / kx::kProgramFontConfigName);
    qunsetenv("FONTCONFIG_FILE");
    EXPECT_FALSE(kx::UseFontConfigIn(folder));
    EXPECT_FALSE(qEnvironmentVariableIsSet("FONTCONFIG_FILE"));
}

}  // namespace
