// Receipts switched off, or a settings file from before receipts: a recording stand-in for
// KXPrintIF beside the program proves that no printer export is called at all.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>

#include "receipt/PrintIFLibrary.h"
#include "receipt/ReceiptPrinter.h"
#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;
using testing::WriteBytes;

// A program folder with the settings file and the stand-in library beside the program.
struct Installation {
    TempFolder folder;
    explicit Installation(std::string_view settings) {
        WriteBytes(SettingsFilePath(folder.path()), settings);
        fs::copy_file(KX_PRINTIF_STANDIN, folder.path() / kPrintIFFileName);
    }

    // What a money window holds after its show handler.
    ReceiptPrinter WindowReceipts() const {
        TQJOption option;
        LoadTerminalOptions(folder.path(), option);
        return ReceiptPrinter(LoadReceiptOptions(folder.path(), option),
                              ReceiptPrinter::PrintIFIn(folder.path()));
    }

    // The calls the stand-in of this folder recorded, one name a line. The folder's library is
    // the same loaded copy the receipt printer would have used (it stays loaded).
    std::string StandInCalls() const {
        const fs::path library = folder.path() / kPrintIFFileName;
        void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(handle, nullptr) << dlerror();
        const auto calls =
            reinterpret_cast<const char* (*)()>(dlsym(handle, "StandInPrintIFCalls"));
        return calls != nullptr ? calls() : "<no stand-in>";
    }
};

// A payment and a recharge, each with a try to print it again.
std::vector<ReceiptResult> PayAndRecharge(ReceiptPrinter& receipts) {
    std::vector<ReceiptResult> results;
    for (ReceiptKind kind : {ReceiptKind::Payment, ReceiptKind::Recharge}) {
        ReceiptData receipt = receipts.NewReceipt(kind);
        receipt.memberName = "张三";
        receipt.amountCents = 100;
        results.push_back(receipts.Print(receipt).result);
        results.push_back(receipts.Reprint().result);
        receipts.Forget();
    }
    return results;
}

TEST(NoPrinterCall, WhenReceiptsAreOffOrTheSettingsPredateThem) {
    const std::string settingsWithoutReceiptKeys =
        "[KXOption]\r\nShopID=9999\r\nFrontID=1111\r\n"
        "[PrintIF]\r\nFPrinter1IP=127.0.0.1\r\nFPrinter1Port=9100\r\n";
    const std::string cases[] = {
        settingsWithoutReceiptKeys,
        settingsWithoutReceiptKeys + "PrintReceipt=0\r\nReceiptPrinter=USB\r\n",
        settingsWithoutReceiptKeys + "PrintReceipt=on\r\n",
        ReadBytes(KX_SETTINGS_SAMPLE),
    };
    for (const std::string& settings : cases) {
        const Installation installation(settings);
        ReceiptPrinter receipts = installation.WindowReceipts();
        const std::vector<ReceiptResult> none(4, ReceiptResult::NotDue);
        EXPECT_EQ(PayAndRecharge(receipts), none) << settings;
        EXPECT_EQ(installation.StandInCalls(), "") << settings;
    }
}

TEST(NoPrinterCall, TheStandInSeesTheCallsWhenReceiptsAreOn) {
    const Installation installation("[PrintIF]\r\nPrintReceipt=1\r\nReceiptPrinter=USB\r\n");
    ReceiptPrinter receipts = installation.WindowReceipts();
    const std::vector<ReceiptResult> printed(4, ReceiptResult::Printed);
    EXPECT_EQ(PayAndRecharge(receipts), printed);
    const std::string calls = installation.StandInCalls();
    EXPECT_EQ(calls.rfind("KXOpenPrinter\nKXPrinterInit\nKXPrinterAlign\n", 0), 0u) << calls;
    EXPECT_EQ(calls.substr(calls.size() - 15), "KXClosePrinter\n") << calls;
}

}  // namespace
}  // namespace kx
