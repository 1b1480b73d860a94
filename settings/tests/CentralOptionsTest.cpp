/*
 * Checks LoadCentralOptions against settings files written into a temporary program folder. A
 * table covers the switch, the port and timeout ranges, the empty SSL mode and the connection
 * fields taken from KXOption. A last test covers a folder without a settings file.
 */
#include "settings/CentralOptions.h"

#include "settings/TerminalOptions.h"

#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using testing::TempFolder;
using testing::WriteBytes;

TEST(LoadCentralOptions, FollowsTheSettingsRules) {
    struct Case {
        const char* contents;
        bool enabled;
        const char* host;
        int port;
        const char* database;
        const char* user;
        const char* password;
        const char* sslMode;
        // Defaults to 30, so only the timeout cases spell it out.
        int timeout = 30;
    };
    // "yes" isn't an integer, so Central keeps its default 0. Port 70000 and 0, and Timeout 0 and
    // 9999, are out of range and fall back. An empty SSLMode gives prefer. The quoted password
    // keeps its semicolon and equals sign and loses only its quotes.
    const Case cases[] = {
        {"", false, "127.0.0.1", 5432, "KXQJDB", "sa", "", "prefer"},
        {"[KXJournal]\r\nCentral=1\r\n", true, "127.0.0.1", 5432, "KXQJDB", "sa", "", "prefer"},
        {"[KXJournal]\r\nCentral=0\r\n", false, "127.0.0.1", 5432, "KXQJDB", "sa", "", "prefer"},
        {"[KXJournal]\r\nCentral=yes\r\n", false, "127.0.0.1", 5432, "KXQJDB", "sa", "", "prefer"},
        {"[KXJournal]\r\nPort=6543\r\nSSLMode=require\r\n", false, "127.0.0.1", 6543, "KXQJDB",
         "sa", "", "require"},
        {"[KXJournal]\r\nPort=70000\r\nSSLMode=\r\n", false, "127.0.0.1", 5432, "KXQJDB", "sa", "",
         "prefer"},
        {"[KXJournal]\r\nPort=0\r\n", false, "127.0.0.1", 5432, "KXQJDB", "sa", "", "prefer"},
        {"[KXJournal]\r\nTimeout=5\r\n", false, "127.0.0.1", 5432, "KXQJDB", "sa", "", "prefer", 5},
        {"[KXJournal]\r\nTimeout=0\r\n", false, "127.0.0.1", 5432, "KXQJDB", "sa", "", "prefer"},
        {"[KXJournal]\r\nTimeout=9999\r\n", false, "127.0.0.1", 5432, "KXQJDB", "sa", "", "prefer"},
        {"[KXOption]\r\nSIPOrName=db.shops.example\r\nDBName=chain\r\nDBUserName=counter7\r\n"
         "DBUserPWD=\"s3cret; x=1\"\r\n",
         false, "db.shops.example", 5432, "chain", "counter7", "s3cret; x=1", "prefer"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        // Each case gets a fresh folder, so no case sees another case's file.
        WriteBytes(SettingsFilePath(folder.path()), c.contents);
        const CentralOptions options = LoadCentralOptions(folder.path());
        EXPECT_EQ(options.enabled, c.enabled) << c.contents;
        EXPECT_EQ(options.host, c.host) << c.contents;
        EXPECT_EQ(options.port, c.port) << c.contents;
        EXPECT_EQ(options.database, c.database) << c.contents;
        EXPECT_EQ(options.user, c.user) << c.contents;
        EXPECT_EQ(options.password, c.password) << c.contents;
        EXPECT_EQ(options.sslMode, c.sslMode) << c.contents;
        EXPECT_EQ(options.timeoutSeconds, c.timeout) << c.contents;
    }
}

TEST(LoadCentralOptions, WithoutASettingsFileNothingShips) {
    TempFolder folder;
    const CentralOptions options = LoadCentralOptions(folder.path());
    EXPECT_FALSE(options.enabled);
    // The host comes from the terminal record, which stays empty when there is no file to fill it.
    EXPECT_EQ(options.host, "");
}

}  // namespace
}  // namespace kx
