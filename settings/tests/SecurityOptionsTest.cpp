/*
 * Checks that LoadSecurityOptions reads the [KXSecurity] section of the settings file in a
 * temporary program folder into its four fields, and that the sample settings file leaves security
 * switched off. Each case writes a fresh file, loads it, and compares every field, printing the
 * file contents when one differs.
 */
#include "settings/SecurityOptions.h"

#include "settings/TerminalOptions.h"

#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// The cases show these rules. With no section, or an empty one, the defaults hold. Section and key
// names match in any case, and spaces around keys and values are trimmed. Enabled is on for any
// nonzero integer, such as 1 or 2, and off for "on". KeyFile backslashes become path separators
// resolved against the program folder. An empty KeyFile gives no file.
TEST(LoadSecurityOptions, FollowsTheSettingsRulesAndIsOffByDefault) {
    struct Case {
        const char* contents;
        bool enabled;
        const char* keyFile;  // relative to the program folder; "" for no file
        bool migrate;
        const char* until;
    };
    const Case cases[] = {
        {"", false, "DataBase/KXKeys.kxkeys", false, ""},
        {"[KXSecurity]\r\n", false, "DataBase/KXKeys.kxkeys", false, ""},
        {"[KXSecurity]\r\nEnabled=1\r\n", true, "DataBase/KXKeys.kxkeys", false, ""},
        {"[KXSecurity]\r\nEnabled=on\r\n", false, "DataBase/KXKeys.kxkeys", false, ""},
        {"[kxsecurity]\r\n enabled = 2 \r\nMigrate=1\r\n", true, "DataBase/KXKeys.kxkeys", true,
         ""},
        {"[KXSecurity]\r\nKeyFile=Keys\\pay.kxkeys\r\n", false, "Keys/pay.kxkeys", false, ""},
        {"[KXSecurity]\r\nKeyFile=\r\n", false, "", false, ""},
        {"[KXSecurity]\r\nTransportKeyUntil=2027-03-31\r\n", false, "DataBase/KXKeys.kxkeys", false,
         "2027-03-31"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteBytes(SettingsFilePath(folder.path()), c.contents);
        const SecurityOptions options = LoadSecurityOptions(folder.path());
        EXPECT_EQ(options.enabled, c.enabled) << c.contents;
        // An empty table entry must become an empty path and not folder / "", which would name the
        // folder itself with a trailing separator.
        const auto expected =
            *c.keyFile == '\0' ? std::filesystem::path() : folder.path() / c.keyFile;
        EXPECT_EQ(options.keyFile, expected) << c.contents;
        EXPECT_EQ(options.migrate, c.migrate) << c.contents;
        EXPECT_EQ(options.transportKeyUntil, c.until) << c.contents;
    }
}

TEST(LoadSecurityOptions, TheSampleNamesEveryKeySwitchedOff) {
    TempFolder folder;
    WriteBytes(SettingsFilePath(folder.path()), ReadBytes(KX_SETTINGS_SAMPLE));
    const SecurityOptions options = LoadSecurityOptions(folder.path());
    EXPECT_FALSE(options.enabled);
    EXPECT_FALSE(options.migrate);
    EXPECT_EQ(options.transportKeyUntil, "");
    // The sample's exact text, CRLF endings and key order are checked too, so a rewording of the
    // sample is caught even when the loaded values would still match.
    EXPECT_NE(ReadBytes(KX_SETTINGS_SAMPLE)
                  .find("[KXSecurity]\r\nEnabled=0\r\nKeyFile=DataBase\\KXKeys.kxkeys\r\n"
                        "Migrate=0\r\nTransportKeyUntil=\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kx
