/*
 * Tests LoadJournalOptions with settings files written into temporary program folders. It covers a
 * table of switch, file and record cases, the Bind flag, absolute file paths, a folder without a
 * settings file, and the sample settings file at KX_SETTINGS_SAMPLE.
 */
#include "settings/JournalOptions.h"

#include "settings/TerminalOptions.h"

#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

TEST(LoadJournalOptions, FollowsTheSettingsRules) {
    struct Case {
        const char* contents;
        bool enabled;
        const char* file;  // relative to the program folder; "" for no file
        const char* shop;
        const char* counter;
    };
    // Enabled counts any nonzero value as on: 0 and 0x0 are off and 2 is on, while "off" and an
    // empty value can't be parsed, so the default 1 stays. A lowercase section and blanks around
    // key and value still match. In File, backslashes become folders and quotes are dropped, and
    // an empty File means no file. ShopID keeps its leading zeros as text, and an empty FrontID
    // gives "" rather than 1111.
    const Case cases[] = {
        {"", true, "DataBase/KXJournal.db", "9999", "1111"},
        {"[KXJournal]\r\n", true, "DataBase/KXJournal.db", "9999", "1111"},
        {"[KXJournal]\r\nEnabled=0\r\n", false, "DataBase/KXJournal.db", "9999", "1111"},
        {"[KXJournal]\r\nEnabled=0x0\r\n", false, "DataBase/KXJournal.db", "9999", "1111"},
        {"[KXJournal]\r\nEnabled=2\r\n", true, "DataBase/KXJournal.db", "9999", "1111"},
        {"[KXJournal]\r\nEnabled=off\r\n", true, "DataBase/KXJournal.db", "9999", "1111"},
        {"[KXJournal]\r\nEnabled=\r\n", true, "DataBase/KXJournal.db", "9999", "1111"},
        {"[kxjournal]\r\n enabled = 0 \r\n", false, "DataBase/KXJournal.db", "9999", "1111"},
        {"[KXJournal]\r\nFile=Logs\\Shop 7\\J.db\r\n", true, "Logs/Shop 7/J.db", "9999", "1111"},
        {"[KXJournal]\r\nFile=\"J.db\"\r\n", true, "J.db", "9999", "1111"},
        {"[KXJournal]\r\nFile=\r\n", true, "", "9999", "1111"},
        {"[KXOption]\r\nShopID=0042\r\nFrontID=\r\n", true, "DataBase/KXJournal.db", "0042", ""},
        // GBK on disk, UTF-8 in the program: 柜台
        {"[KXOption]\r\nFrontID=\xB9\xF1\xCC\xA8\r\n", true, "DataBase/KXJournal.db", "9999",
         "柜台"},
    };
    for (const Case& c : cases) {
        TempFolder folder;
        WriteBytes(SettingsFilePath(folder.path()), c.contents);
        const JournalOptions options = LoadJournalOptions(folder.path());
        EXPECT_EQ(options.enabled, c.enabled) << c.contents;
        // An empty expectation is compared with an empty path, not with the folder itself.
        const fs::path expected = *c.file == '\0' ? fs::path() : folder.path() / c.file;
        EXPECT_EQ(options.file, expected) << c.contents;
        EXPECT_EQ(options.shop, c.shop) << c.contents;
        EXPECT_EQ(options.counter, c.counter) << c.contents;
    }
}

TEST(LoadJournalOptions, BindsOnlyWhenAskedTo) {
    // Bind counts only in KXJournal: the same key under KXOption is ignored, and "yes" falls to
    // the default 0.
    const std::pair<const char*, bool> cases[] = {
        {"", false},
        {"[KXJournal]\r\nBind=1\r\n", true},
        {"[KXJournal]\r\nBind=0\r\n", false},
        {"[KXJournal]\r\nBind=yes\r\n", false},
        {"[KXOption]\r\nBind=1\r\n", false},
    };
    for (const auto& [contents, bind] : cases) {
        TempFolder folder;
        WriteBytes(SettingsFilePath(folder.path()), contents);
        EXPECT_EQ(LoadJournalOptions(folder.path()).bind, bind) << contents;
    }
}

TEST(LoadJournalOptions, AnAbsoluteFileStaysWhereItIs) {
    TempFolder folder;
    TempFolder elsewhere;
    const fs::path journal = elsewhere.path() / "journal.db";
    // The absolute path is written as the File value, so the program folder must not be put in
    // front of it.
    WriteBytes(SettingsFilePath(folder.path()), "[KXJournal]\r\nFile=" + journal.string() + "\r\n");
    EXPECT_EQ(LoadJournalOptions(folder.path()).file, journal);
}

TEST(LoadJournalOptions, WithoutASettingsFileTheJournalIsOnAndNothingIsCreated) {
    TempFolder folder;
    const JournalOptions options = LoadJournalOptions(folder.path());
    EXPECT_TRUE(options.enabled);
    EXPECT_EQ(options.file, folder.path() / "DataBase" / "KXJournal.db");
    // Shop and counter are empty because, without a file, the terminal record isn't filled, even
    // though the journal itself is on.
    EXPECT_EQ(options.shop, "");
    EXPECT_EQ(options.counter, "");
    // Loading creates neither the settings file nor the journal file.
    EXPECT_EQ(folder.Listing(), "");
}

TEST(LoadJournalOptions, TheSampleSwitchesTheJournalOnAtItsDefaultFile) {
    TempFolder folder;
    // The sample is copied into the folder, so it is read as the program folder's own settings
    // file.
    WriteBytes(SettingsFilePath(folder.path()), ReadBytes(KX_SETTINGS_SAMPLE));
    const JournalOptions options = LoadJournalOptions(folder.path());
    EXPECT_TRUE(options.enabled);
    EXPECT_EQ(options.file, folder.path() / "DataBase" / "KXJournal.db");
    EXPECT_EQ(options.shop, "9999");
    EXPECT_EQ(options.counter, "1111");
    // This also pins the sample's exact KXJournal lines, so a change to them fails here even when
    // the loaded values stay the same.
    EXPECT_NE(ReadBytes(KX_SETTINGS_SAMPLE)
                  .find("[KXJournal]\r\nEnabled=1\r\n"
                        "File=DataBase\\KXJournal.db\r\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kx
