// The printing rules the money windows rely on, over the recording stand-in for KXPrintIF.

#include "receipt/ReceiptPrinter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "receipt/testing/RecordingPrinter.h"

namespace kx {
namespace {

using testing::RecordingPrinter;
using namespace std::chrono;

// Every printer built by Counter reads this fixed clock, so the time row of each receipt is always
// 2024-05-01 12:34:56 and can be compared as exact text.
const local_seconds kNoon = local_days{2024y / 5 / 1} + 12h + 34min + 56s;

// The settings name a network printer with a well-formed IPv4 address and port. With `on` false
// everything else is still filled in, so a NotDue result can come only from the switch.
ReceiptOptions Options(bool on = true) {
    ReceiptOptions options;
    options.printReceipt = on;
    options.header = "东方小超市";
    options.printerAddress = "192.168.1.80";
    options.printerPort = "9100";
    options.shopId = "0451";
    options.counterId = "07";
    return options;
}

// A receipt printer over the recorder that counts how often the library was asked for.
struct Counter {
    RecordingPrinter printer;
    // Counts calls to the loader, which shows whether the library is looked for again on each
    // receipt.
    int loads = 0;
    std::string loadError;  // when set, the library is missing

    // The loader hands loadError back through its out-parameter and returns the recorder only when
    // loadError is empty. The lambda captures this, so the Counter has to outlive the returned
    // printer and must stay where it is; each test declares the Counter first.
    ReceiptPrinter With(ReceiptOptions options) {
        return ReceiptPrinter(
            std::move(options),
            [this](std::string& error) -> PrinterCalls* {
                ++loads;
                error = loadError;
                return loadError.empty() ? &printer : nullptr;
            },
            [] { return kNoon; });
    }
};

// 1250 cents should come out as the amount row "12.50元". The name 张三 should come out masked as
// "张*".
ReceiptData Payment(const ReceiptPrinter& receipts) {
    ReceiptData receipt = receipts.NewReceipt(ReceiptKind::Payment);
    receipt.memberCode = "1A2B3C4D";
    receipt.memberName = "张三";
    receipt.amountCents = 1250;
    receipt.balanceAfterCents = 8750;
    return receipt;
}

// Matches one whole recorded call, arguments included, not a part of one.
bool Has(const std::vector<std::string>& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

// When printing is switched off, the library is never loaded, nothing is kept for a reprint, and
// Reprint is also NotDue. A default-constructed printer, one made before any settings were read,
// behaves the same way.
TEST(ReceiptPrinter, SwitchedOffCallsNothingAndKeepsNothing) {
    Counter counter;
    ReceiptPrinter receipts = counter.With(Options(false));
    const ReceiptOutcome outcome = receipts.Print(Payment(receipts));
    EXPECT_EQ(outcome.result, ReceiptResult::NotDue);
    EXPECT_EQ(ReceiptMessage(outcome), "");
    EXPECT_FALSE(receipts.CanReprint());
    EXPECT_EQ(receipts.Reprint().result, ReceiptResult::NotDue);
    EXPECT_EQ(counter.loads, 0);
    EXPECT_TRUE(counter.printer.calls.empty());

    ReceiptPrinter beforeSettings;
    EXPECT_EQ(beforeSettings.Print(Payment(beforeSettings)).result, ReceiptResult::NotDue);
    EXPECT_FALSE(beforeSettings.CanReprint());
}

TEST(ReceiptPrinter, PrintsTheShopsFactsAndTheTimeBetweenOpenAndClose) {
    Counter counter;
    ReceiptPrinter receipts = counter.With(Options());
    const ReceiptOutcome outcome = receipts.Print(Payment(receipts));
    EXPECT_EQ(outcome.result, ReceiptResult::Printed) << outcome.detail;
    EXPECT_EQ(ReceiptMessage(outcome), "");
    const std::vector<std::string>& calls = counter.printer.calls;
    // This guard makes the later reads of calls[1] and calls.back() valid.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), "KXOpenPrinter(-3, \"192.168.1.80\", 9100)");
    EXPECT_EQ(calls[1], "KXPrinterInit()");
    EXPECT_EQ(calls.back(), "KXClosePrinter()");
    // In each row the label is on the left and the value ends at the right edge. Only the first
    // character of the member name is kept, followed by '*'.
    for (const char* line :
         {"东方小超市", "门店                        0451", "柜台                          07",
          "时间         2024-05-01 12:34:56", "姓名                         张*",
          "消费金额                 12.50元"}) {
        EXPECT_TRUE(Has(calls, "KXPrinterInfo(\"" + std::string(line) + "\")")) << line;
    }
}

// The port text "not used" fails the port check for a network printer, so a Printed result here
// shows that the port is ignored for USB. The open call then carries an empty address and port 0.
TEST(ReceiptPrinter, UsbPrinterWhenTheSettingsSaySo) {
    Counter counter;
    ReceiptOptions options = Options();
    options.printer = ReceiptPrinterKind::Usb;
    options.printerPort = "not used";
    ReceiptPrinter receipts = counter.With(options);
    EXPECT_EQ(receipts.Print(Payment(receipts)).result, ReceiptResult::Printed);
    EXPECT_EQ(counter.printer.calls.front(), "KXOpenPrinter(-1, \"\", 0)");
}

// The recorder fails the call at index failingCall in the calls list, and no further commands are
// sent. Only the close follows, so failingCall + 2 calls are recorded: for index 4 that is calls 0
// to 4 plus KXClosePrinter. Even a failed open is followed by a close. The receipt is kept for a
// reprint after every failure.
TEST(ReceiptPrinter, AFailingCallEndsTheSendingAndTheCloseStillFollows) {
    struct Case {
        size_t failingCall;
        ReceiptResult result;
        const char* detail;
    };
    const Case cases[] = {
        {0, ReceiptResult::PrinterUnavailable, "KXOpenPrinter failed"},  // off or unreachable
        {1, ReceiptResult::PrintFailed, "KXPrinterInit failed"},
        {4, ReceiptResult::PrintFailed, "KXPrinterInfo failed"},  // out of paper, connection lost
    };
    for (const Case& c : cases) {
        Counter counter;
        counter.printer.failingCall = c.failingCall;
        ReceiptPrinter receipts = counter.With(Options());
        const ReceiptOutcome outcome = receipts.Print(Payment(receipts));
        EXPECT_EQ(outcome.result, c.result) << c.failingCall;
        EXPECT_EQ(outcome.detail, c.detail);
        EXPECT_EQ(ReceiptMessage(outcome), "凭条打印失败");
        const std::vector<std::string>& calls = counter.printer.calls;
        ASSERT_EQ(calls.size(), c.failingCall + 2) << "nothing sent after the failing call";
        EXPECT_EQ(calls.back(), "KXClosePrinter()");
        EXPECT_TRUE(receipts.CanReprint());
    }
}

// The address and port are checked before any printer call. The port must be plain decimal digits
// from 1 to 65535, and each part of the address must be at most 255. The detail names the settings
// key holding the bad value.
TEST(ReceiptPrinter, AnAddressOrPortThatCannotBeMeantCallsNoPrinter) {
    struct Case {
        const char* address;
        const char* port;
        const char* detail;
    };
    const Case cases[] = {
        {"192.168.1.80", "abc", "FPrinter1Port \"abc\" is not a port number"},
        {"192.168.1.80", "0", "FPrinter1Port \"0\" is not a port number"},
        {"192.168.1.80", "65536", "FPrinter1Port \"65536\" is not a port number"},
        {"192.168.1.80", "91 00", "FPrinter1Port \"91 00\" is not a port number"},
        {"192.168.1.80", "", "FPrinter1Port \"\" is not a port number"},
        {"", "9100", "FPrinter1IP \"\" is not an IPv4 address"},
        {"192.168.100.2000", "9100", "FPrinter1IP \"192.168.100.2000\" is not an IPv4 address"},
    };
    for (const Case& c : cases) {
        Counter counter;
        ReceiptOptions options = Options();
        options.printerAddress = c.address;
        options.printerPort = c.port;
        ReceiptPrinter receipts = counter.With(options);
        const ReceiptOutcome outcome = receipts.Print(Payment(receipts));
        EXPECT_EQ(outcome.result, ReceiptResult::PrinterUnavailable);
        EXPECT_EQ(outcome.detail, c.detail);
        EXPECT_TRUE(counter.printer.calls.empty()) << c.detail;
    }
    // This checks the accepted edge: octet 200 and port 65535 pass, while 2000 and 65536 are
    // refused above.
    std::string error;
    ReceiptOptions widest = Options();
    widest.printerAddress = "192.168.100.200";
    widest.printerPort = "65535";
    const std::optional<PrinterParam> param = ReceiptPrinterParam(widest, error);
    ASSERT_TRUE(param) << error;
    EXPECT_STREQ(param->address, "192.168.100.200");
    EXPECT_EQ(param->port, 65535);
}

// A failed load is not remembered as final. After the error clears, Reprint loads the library
// again (two loads in all) and prints the receipt that was kept when the library was missing.
TEST(ReceiptPrinter, AMissingLibraryIsReportedAndLookedForAgainAtTheNextReceipt) {
    Counter counter;
    counter.loadError = "cannot load /opt/kx/libKXPrintIF.so: no such file";
    ReceiptPrinter receipts = counter.With(Options());
    const ReceiptOutcome outcome = receipts.Print(Payment(receipts));
    EXPECT_EQ(outcome.result, ReceiptResult::LibraryMissing);
    EXPECT_EQ(outcome.detail, counter.loadError);
    EXPECT_EQ(ReceiptMessage(outcome), "凭条打印失败：缺少 KXPrintIF");
    EXPECT_TRUE(counter.printer.calls.empty());

    counter.loadError.clear();  // put in place meanwhile
    EXPECT_EQ(receipts.Reprint().result, ReceiptResult::Printed);
    EXPECT_EQ(counter.loads, 2);
}

TEST(ReceiptPrinter, ReprintsTheLastReceiptMarkedUntilTheNextRead) {
    Counter counter;
    // Making call 8 fail ends the first print partway through, after some rows have already gone
    // out.
    counter.printer.failingCall = 8;
    ReceiptPrinter receipts = counter.With(Options());
    ReceiptData receipt = Payment(receipts);
    // The journal row id shows up as the 流水号 row of the receipt.
    receipt.journalRowId = 57;
    EXPECT_EQ(receipts.Print(receipt).result, ReceiptResult::PrintFailed);
    ASSERT_TRUE(receipts.CanReprint());

    // Clearing the record and the failure lets the reprint's calls be checked on their own.
    counter.printer.calls.clear();
    counter.printer.failingCall.reset();
    EXPECT_EQ(receipts.Reprint().result, ReceiptResult::Printed);
    const std::vector<std::string> reprint = counter.printer.calls;
    EXPECT_TRUE(Has(reprint, "KXPrinterInfo(\"（重打）\")"));
    EXPECT_TRUE(Has(reprint, "KXPrinterInfo(\"时间         2024-05-01 12:34:56\")"));
    EXPECT_TRUE(Has(reprint, "KXPrinterInfo(\"流水号                        57\")"));
    EXPECT_TRUE(receipts.CanReprint()) << "again, for as long as the card was not read anew";

    // Forget drops the kept receipt; after it, Reprint returns NotDue without touching the
    // printer.
    receipts.Forget();
    counter.printer.calls.clear();
    EXPECT_FALSE(receipts.CanReprint());
    EXPECT_EQ(receipts.Reprint().result, ReceiptResult::NotDue);
    EXPECT_TRUE(counter.printer.calls.empty());
}

}  // namespace
}  // namespace kx
