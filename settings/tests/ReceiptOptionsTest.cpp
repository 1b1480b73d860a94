/*
 * Tests LoadReceiptOptions with the terminal record built by ShopRecord. It covers a missing
 * settings file; the rules for PrintReceipt, ReceiptPrinter and ReceiptHeader in PrintIF; the
 * fields copied from the record; and the sample settings file loaded through LoadTerminalOptions.
 */
#include "settings/ReceiptOptions.h"

#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// What a window passes on after LoadTerminalOptions.
TQJOption ShopRecord() {
    // Only the fields that LoadReceiptOptions copies are set, with values unlike the table
    // defaults, so a value taken from anywhere but the record would show.
    TQJOption option;
    option.ShopID = "0451";
    option.FrontID = "07";
    option.FPrinter1IP = "192.168.1.80";
    option.FPrinter1Port = "9100";
    return option;
}

ReceiptOptions Load(std::string_view contents) {
    // Each call uses its own folder, so no case sees another case's file.
    TempFolder folder;
    WriteBytes(SettingsFilePath(folder.path()), contents);
    return LoadReceiptOptions(folder.path(), ShopRecord());
}

TEST(LoadReceiptOptions, WithoutAFileReceiptsStayOff) {
    TempFolder folder;
    // Even the record's fields stay at their defaults, since loading stops before copying them.
    EXPECT_EQ(LoadReceiptOptions(folder.path(), ShopRecord()), ReceiptOptions{});
    EXPECT_EQ(folder.Listing(), "");
}

TEST(LoadReceiptOptions, FollowsTheKeyRules) {
    struct Case {
        const char* printIf;  // body of [PrintIF]
        bool on;
        ReceiptPrinterKind printer;
        const char* header;
    };
    using enum ReceiptPrinterKind;
    // 0x1 parses to 1 and counts as on, while 2 doesn't. USB matches in any letter case and with
    // blanks or quotes around it; COM1 or an empty value selects Net. Section and key names match
    // in any letter case too.
    const Case cases[] = {
        {"", false, Net, ""},
        {"PrintReceipt=1", true, Net, ""},
        {"PrintReceipt=0x1", true, Net, ""},
        {"PrintReceipt=0", false, Net, ""},
        {"PrintReceipt=2", false, Net, ""},
        {"PrintReceipt=yes", false, Net, ""},
        {"PrintReceipt=", false, Net, ""},
        {"ReceiptPrinter=USB", false, Usb, ""},
        {"ReceiptPrinter= usb ", false, Usb, ""},
        {"ReceiptPrinter=\"Usb\"", false, Usb, ""},
        {"ReceiptPrinter=NET", false, Net, ""},
        {"ReceiptPrinter=COM1", false, Net, ""},
        {"ReceiptPrinter=", false, Net, ""},
        {"ReceiptHeader=\xB6\xAB\xB7\xBD\xD0\xA1\xB3\xAC\xCA\xD0 No.3", false, Net,
         "东方小超市 No.3"},
        {"printreceipt=1\r\nRECEIPTPRINTER=usb", true, Usb, ""},
    };
    for (const Case& c : cases) {
        // Each body is wrapped in a PrintIF header and a final CRLF.
        const ReceiptOptions options = Load(std::string("[PrintIF]\r\n") + c.printIf + "\r\n");
        EXPECT_EQ(options.printReceipt, c.on) << c.printIf;
        EXPECT_EQ(options.printer, c.printer) << c.printIf;
        EXPECT_EQ(options.header, c.header) << c.printIf;
    }
}

TEST(LoadReceiptOptions, TakesTheFrontPrinterAndTheShopFromTheRecord) {
    const ReceiptOptions options = Load("[PrintIF]\r\nPrintReceipt=1\r\n");
    // These values come from ShopRecord, not from the file, which has no such keys.
    EXPECT_EQ(options.printerAddress, "192.168.1.80");
    EXPECT_EQ(options.printerPort, "9100");
    EXPECT_EQ(options.shopId, "0451");
    EXPECT_EQ(options.counterId, "07");
}

TEST(SampleSettingsFile, HoldsTheReceiptKeysSwitchedOff) {
    const std::string bytes = ReadBytes(KX_SETTINGS_SAMPLE);
    const size_t section = bytes.find("[PrintIF]\r\n");
    ASSERT_NE(section, std::string::npos);
    for (const char* line :
         {"PrintReceipt=0\r\n", "ReceiptPrinter=NET\r\n", "ReceiptHeader=\r\n"}) {
        // Each line must come after the PrintIF header, so it lies in that section or a later one.
        EXPECT_GT(bytes.find(line), section) << line;
    }
    TempFolder folder;
    WriteBytes(SettingsFilePath(folder.path()), bytes);
    TQJOption option;
    // Loaded as a window would load it, so the printer address and port reach LoadReceiptOptions
    // through the record.
    LoadTerminalOptions(folder.path(), option);
    const ReceiptOptions options = LoadReceiptOptions(folder.path(), option);
    EXPECT_FALSE(options.printReceipt);
    EXPECT_EQ(options.printer, ReceiptPrinterKind::Net);
    EXPECT_EQ(options.header, "");
    EXPECT_EQ(options.printerAddress, "127.0.0.1");
    EXPECT_EQ(options.printerPort, "9100");
}

}  // namespace
}  // namespace kx
