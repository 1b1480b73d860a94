/*
 * Tests the terminal settings round trip. LoadTerminalOptions reads the settings file into a
 * TQJOption. ApplyTerminalOptions maps that record to the reader's control values.
 * WriteReaderSettings writes the controls back into the file. The helpers give each case its own
 * temporary installation, run load then apply, and compare the four control values. Other cases
 * cover the sample file, files that must not be written, and paths that are not regular files or
 * exceed the size limit.
 */
#include "settings/TerminalOptions.h"

#include "settings/IniFile.h"

#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// One key of the sample settings file; text is the value ReadString must return for it.
struct DefaultKey {
    const char* section;
    const char* key;
    const char* text;
};

// The 24 keys as the terminals spell them, with their defaults, in record order.
const DefaultKey kDefaultKeys[] = {
    {"KXV", "KXQJV", "1.0.0.0"},
    {"KXOption", "LanguageID", "CN"},
    {"KXOption", "ShopID", "9999"},
    {"KXOption", "FrontID", "1111"},
    {"KXOption", "SIPOrName", "127.0.0.1"},
    {"KXOption", "DBName", "KXQJDB"},
    {"KXOption", "DBUserName", "sa"},
    {"KXOption", "DBUserPWD", ""},
    {"KXOption", "DataServerIP", "127.0.0.1"},
    {"KXOption", "DataServerPort", "6800"},
    {"KXOption", "DataServerUser_Pass", "Tiger#908070"},
    {"PrintIF", "PrinterHostIP", "127.0.0.1"},
    {"PrintIF", "FPrinter1Name", "前后打印机"},
    {"PrintIF", "FPrinter1IP", "127.0.0.1"},
    {"PrintIF", "FPrinter1Port", "9100"},
    {"PrintIF", "BPrinter1Name", "后厨打印机"},
    {"PrintIF", "BPrinter1IP", "127.0.0.1"},
    {"PrintIF", "BPrinter1Port", "9100"},
    {"KXNetDevice", "KXDCOMM ", "0"},
    {"KXNetDevice", "KXDTypeID", "KXD101"},
    {"KXNetDevice", "ReadCardTime", "5"},
    {"KXNetDevice", "IsAutoReaderCard", "0"},
    {"KXNetDevice", "WinX", "1024"},
    {"KXNetDevice", "WinY ", "180"},
};

// The record a load gives when every key is missing. Fields not assigned here keep TQJOption's own
// defaults, so the loader's defaults for DBUserPWD, KXDCOMM and IsAutoReaderCard must equal those
// for the comparisons to pass.
TQJOption DefaultOptions() {
    TQJOption o;
    o.KXQJV = "1.0.0.0";
    o.LanguageID = "CN";
    o.ShopID = "9999";
    o.FrontID = "1111";
    o.SIPOrName = "127.0.0.1";
    o.DBName = "KXQJDB";
    o.DBUserName = "sa";
    o.DataServerIP = "127.0.0.1";
    o.DataServerPort = "6800";
    o.DataServerUser_Pass = "Tiger#908070";
    o.PrinterHostIP = "127.0.0.1";
    o.FPrinter1Name = "前后打印机";
    o.FPrinter1IP = "127.0.0.1";
    o.FPrinter1Port = "9100";
    o.BPrinter1Name = "后厨打印机";
    o.BPrinter1IP = "127.0.0.1";
    o.BPrinter1Port = "9100";
    o.KXDTypeID = "KXD101";
    o.ReadCardTime = 5;
    o.WinX = 1024;
    o.WinY = 180;
    return o;
}

// A program folder whose settings file holds `contents`.
struct Installation {
    // folder is declared before file, and members initialise in declaration order, so
    // folder.path() exists when file is computed.
    TempFolder folder;
    fs::path file = SettingsFilePath(folder.path());
    explicit Installation(std::string_view contents) { WriteBytes(file, contents); }
};

// The path a window takes at start: the settings file, then the record, then the controls.
ReaderControlValues LoadAndApply(const fs::path& programFolder) {
    TQJOption option;
    LoadTerminalOptions(programFolder, option);
    ReaderControlValues controls;
    ApplyTerminalOptions(option, controls);
    return controls;
}

void ExpectControls(const ReaderControlValues& c, int port, const std::string& model, int seconds,
                    bool autoRead, const std::string& what) {
    EXPECT_EQ(c.portIndex, port) << what;
    EXPECT_EQ(c.model, model) << what;
    EXPECT_EQ(c.autoReadSeconds, seconds) << what;
    EXPECT_EQ(c.autoRead, autoRead) << what;
}

TEST(SettingsFilePath, IsDataBaseKXConFIniInTheProgramFolder) {
    EXPECT_EQ(SettingsFilePath("/opt/kx/"), fs::path("/opt/kx/DataBase/KXConF.ini"));
}

// With no file, the loader leaves the record exactly as given: "held" and 77 survive. An empty
// record maps to port 0 and model KXD103. Its ReadCardTime of 0 is raised to the minimum of 2.
// Writing then creates nothing, so the folder stays empty.
TEST(LoadTerminalOptions, WithoutAFileNothingIsReadAndNothingCreated) {
    TempFolder folder;
    TQJOption option;
    option.KXDTypeID = "held";
    option.ReadCardTime = 77;
    const TQJOption held = option;
    LoadTerminalOptions(folder.path(), option);
    EXPECT_EQ(option, held);

    ReaderControlValues controls;
    ApplyTerminalOptions(TQJOption{}, controls);
    ExpectControls(controls, 0, "KXD103", 2, false, "empty record: USB, design model, minimum");

    WriteReaderSettings(folder.path(), controls, true);
    EXPECT_EQ(folder.Listing(), "");
}

TEST(LoadTerminalOptions, EmptyFileOrMissingKeysGiveEveryDefault) {
    // The second file has a comment, an empty [KXV] and a KXDCOMM in another section. None of
    // these counts, so every key takes its default.
    for (const char* contents : {"", "; nothing here\r\n[KXV]\r\n[Other]\r\nKXDCOMM=3\r\n"}) {
        Installation installation(contents);
        TQJOption option;
        // Starting from WinX 1 shows that a present file overwrites every field, with its value or
        // its default, unlike the no-file case above.
        option.WinX = 1;
        LoadTerminalOptions(installation.folder.path(), option);
        EXPECT_EQ(option, DefaultOptions()) << contents;
        ExpectControls(LoadAndApply(installation.folder.path()), 0, "KXD101", 5, false, contents);
    }
}

TEST(SampleSettingsFile, HoldsEveryKeyAtItsDefaultInGbkWithCrlf) {
    const IniFile sample(KX_SETTINGS_SAMPLE);
    for (const auto& k : kDefaultKeys) {
        EXPECT_EQ(sample.ReadString(k.section, k.key, "<missing>"), k.text) << k.key;
    }
    const std::string bytes = ReadBytes(KX_SETTINGS_SAMPLE);
    // Matches the printer name as raw bytes in the file, while the loop above compares the text
    // ReadString returns.
    EXPECT_NE(bytes.find("FPrinter1Name=\xC7\xB0\xBA\xF3\xB4\xF2\xD3\xA1\xBB\xFA\r\n"),
              std::string::npos);
    // Every LF in the sample must follow a CR; the ASSERT stops at the first bare LF.
    for (size_t i = bytes.find('\n'); i != std::string::npos; i = bytes.find('\n', i + 1)) {
        ASSERT_EQ(bytes[i - 1], '\r') << "line end at byte " << i;
    }

    // The sample's own bytes, copied into an installation, must load to exactly the defaults.
    Installation installation(bytes);
    TQJOption option;
    LoadTerminalOptions(installation.folder.path(), option);
    EXPECT_EQ(option, DefaultOptions());
}

TEST(ApplyTerminalOptions, FollowsTheWindowRules) {
    struct Case {
        const char* device;  // body of [KXNetDevice]
        int port;
        const char* model;
        int seconds;
        bool autoRead;
    };
    // KXDCOMM is read as an integer and hex is accepted, so 0x3 gives 3. A port of 6 is kept,
    // while 9 or -1 gives -1. A non-number gives the default 0. ReadCardTime is clamped to 2..30:
    // 1 gives 2, 45 gives 30 and INT_MIN gives 2. An empty or non-numeric ReadCardTime gives 5.
    // KXDTypeID is trimmed and unquoted. KXD102 and KXD104 are kept, while an empty value, lower
    // case or KXD105 falls back to KXD103. Only an IsAutoReaderCard value of 1, also written 0x1,
    // switches auto-read on.
    const Case cases[] = {
        {"KXDCOMM=0x3", 3, "KXD101", 5, false},
        {"KXDCOMM=6", 6, "KXD101", 5, false},
        {"KXDCOMM=9", -1, "KXD101", 5, false},
        {"KXDCOMM=-1", -1, "KXD101", 5, false},
        {"KXDCOMM=abc", 0, "KXD101", 5, false},
        {"ReadCardTime=abc", 0, "KXD101", 5, false},
        {"ReadCardTime=", 0, "KXD101", 5, false},
        {"ReadCardTime=1", 0, "KXD101", 2, false},
        {"ReadCardTime=45", 0, "KXD101", 30, false},
        {"ReadCardTime=-2147483648", 0, "KXD101", 2, false},
        {"ReadCardTime=17", 0, "KXD101", 17, false},
        {"KXDTypeID=", 0, "KXD103", 5, false},
        {"KXDTypeID=kxd102", 0, "KXD103", 5, false},
        {"KXDTypeID=KXD102 ", 0, "KXD102", 5, false},
        {"KXDTypeID=KXD105", 0, "KXD103", 5, false},
        {"KXDTypeID=\"KXD104\"", 0, "KXD104", 5, false},
        {"IsAutoReaderCard=2", 0, "KXD101", 5, false},
        {"IsAutoReaderCard=1", 0, "KXD101", 5, true},
        {"IsAutoReaderCard=0x1", 0, "KXD101", 5, true},
    };
    for (const auto& c : cases) {
        // The section holds only the case's key, so every other key keeps its default.
        Installation installation(std::string("[KXNetDevice]\r\n") + c.device + "\r\n");
        ExpectControls(LoadAndApply(installation.folder.path()), c.port, c.model, c.seconds,
                       c.autoRead, c.device);
    }
}

// The lower-case section and key are still found. Writing replaces the value on that line, keeping
// its spelling and neighbours. The absent KXDTypeID is appended at the end of the section. With
// withAutoRead false, ReadCardTime and IsAutoReaderCard are not written.
TEST(WriteReaderSettings, HandWrittenPortIsFoundAndWrittenBackInPlace) {
    Installation installation(
        "[KXV]\r\nKXQJV=1.0.0.0\r\n\r\n[kxnetdevice]\r\nkxdcomm=2\r\nWinX=5\r\n");
    ReaderControlValues controls = LoadAndApply(installation.folder.path());
    ASSERT_EQ(controls.portIndex, 2);

    controls.portIndex = 4;
    WriteReaderSettings(installation.folder.path(), controls, false);
    EXPECT_EQ(ReadBytes(installation.file),
              "[KXV]\r\nKXQJV=1.0.0.0\r\n\r\n[kxnetdevice]\r\nkxdcomm=4\r\nWinX=5\r\n"
              "KXDTypeID=KXD101\r\n");
}

// withAutoRead chooses two keys or four. Values are written as given, unclamped, such as port -1
// and an empty model. They go before the blank line that closes the section, and [PrintIF] is left
// intact.
TEST(WriteReaderSettings, WritesTwoKeysOrFourInOrder) {
    struct Case {
        bool withAutoRead;
        ReaderControlValues controls;
        const char* written;
    };
    const Case cases[] = {
        {false, {-1, "", 9, true}, "KXDCOMM=-1\r\nKXDTypeID=\r\n"},
        {true,
         {3, "KXD104", 12, true},
         "KXDCOMM=3\r\nKXDTypeID=KXD104\r\nReadCardTime=12\r\nIsAutoReaderCard=1\r\n"},
        {true,
         {0, "KXD100", 2, false},
         "KXDCOMM=0\r\nKXDTypeID=KXD100\r\nReadCardTime=2\r\nIsAutoReaderCard=0\r\n"},
    };
    for (const auto& c : cases) {
        Installation installation("[KXNetDevice]\r\n\r\n[PrintIF]\r\nFPrinter1Port=9100\r\n");
        WriteReaderSettings(installation.folder.path(), c.controls, c.withAutoRead);
        EXPECT_EQ(ReadBytes(installation.file), std::string("[KXNetDevice]\r\n") + c.written +
                                                    "\r\n[PrintIF]\r\nFPrinter1Port=9100\r\n")
            << c.written;
    }
}

// Mode 0444 makes the write fail. The error names the full file path, and the file's bytes stay as
// they were.
TEST(WriteReaderSettings, ReadOnlyFileFailsWithItsFullPathAndStaysAsItWas) {
    Installation installation("[KXNetDevice]\r\nKXDCOMM=2\r\n");
    fs::permissions(installation.file, fs::perms(0444));
    try {
        WriteReaderSettings(installation.folder.path(), ReaderControlValues{}, true);
        ADD_FAILURE() << "no error";
    } catch (const IniWriteError& e) {
        EXPECT_EQ(std::string(e.what()), "Unable to write to " + installation.file.string() + ".");
    }
    EXPECT_EQ(ReadBytes(installation.file), "[KXNetDevice]\r\nKXDCOMM=2\r\n");
}

// A settings file that is not one: never read (a FIFO would hang the program, /dev/zero fill its
// memory), said in one line, the defaults used, and no write that would fail at every close.
TEST(LoadTerminalOptions, AFileThatIsNoSettingsFileIsNotReadAndNeverBlocksTheClose) {
    // Each case puts something other than a small regular file at the settings path. The loader
    // must return a one-line problem and leave the defaults. WriteReaderSettings must not throw,
    // while a direct IniFile write does throw.
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> make;
        const char* problem;
    };
    std::vector<Case> cases = {
        {"a folder", [](const fs::path& file) { fs::create_directories(file); },
         "is not a regular file"},
        {"larger than 1 MB",
         [](const fs::path& file) {
             // The 26 bytes of section and key line, plus kMaxIniFileBytes semicolons, exceed the
             // limit by 26.
             WriteBytes(file,
                        "[KXNetDevice]\r\nKXDCOMM=2\r\n" + std::string(kMaxIniFileBytes, ';'));
         },
         "is larger than 1 MB"},
    };
#ifndef _WIN32
    cases.push_back({"a FIFO",
                     [](const fs::path& file) { ASSERT_EQ(mkfifo(file.c_str(), 0644), 0); },
                     "is not a regular file"});
    cases.push_back({"a link to /dev/zero",
                     [](const fs::path& file) { fs::create_symlink("/dev/zero", file); },
                     "is not a regular file"});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder folder;
        const fs::path file = SettingsFilePath(folder.path());
        fs::create_directories(file.parent_path());
        c.make(file);
        TQJOption option;
        const std::string problem = LoadTerminalOptions(folder.path(), option);
        // Only the size problem gets the ", which no settings file is" clause.
        EXPECT_EQ(problem, "The settings file " + file.string() + " " + c.problem +
                               (std::string(c.problem).find("1 MB") != std::string::npos
                                    ? ", which no settings file is"
                                    : "") +
                               ": the defaults are used.");
        EXPECT_EQ(option, DefaultOptions());
        // A direct IniFile write throws for the same path, so WriteReaderSettings itself must skip
        // the write.
        EXPECT_NO_THROW(WriteReaderSettings(folder.path(), ReaderControlValues{}, true));
        EXPECT_THROW(IniFile(file).WriteInteger("KXNetDevice", "KXDCOMM ", 1), IniWriteError);
    }
    // The 26 bytes of text plus ';' make 27, and the padding brings the file to exactly
    // kMaxIniFileBytes. A file at the limit is read, giving KXDCOMM 2, so only a larger file is
    // refused.
    Installation atTheLimit("[KXNetDevice]\r\nKXDCOMM=2\r\n;" +
                            std::string(kMaxIniFileBytes - 27, ' '));
    ASSERT_EQ(fs::file_size(atTheLimit.file), kMaxIniFileBytes);
    TQJOption option;
    EXPECT_EQ(LoadTerminalOptions(atTheLimit.folder.path(), option), "");
    EXPECT_EQ(option.KXDCOMM, 2);
}

}  // namespace
}  // namespace kx
