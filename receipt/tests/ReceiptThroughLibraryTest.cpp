// Receipts through KXPrintIF of dist/ and its real transports: what the counter sees when the
// printer is off, closes the connection mid-job, runs out of paper, or when the library is missing.
// Each real open pauses 100 ms and each close 500 ms.

#include <gtest/gtest.h>

#include <cstdlib>

#include "captureprinter/BackgroundCapture.h"
#include "receipt/PrintIFLibrary.h"
#include "receipt/ReceiptPrinter.h"
#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::TempFolder;

// The loopback address with the given port; the shop and counter values only fill receipt rows.
ReceiptOptions NetPrinter(uint16_t port) {
    ReceiptOptions options;
    options.printReceipt = true;
    options.printerAddress = "127.0.0.1";
    options.printerPort = std::to_string(port);
    options.shopId = "9999";
    options.counterId = "1111";
    return options;
}

// Keeps the valid network port, so the printer kind is the only setting that differs from
// NetPrinter.
ReceiptOptions UsbPrinter() {
    ReceiptOptions options = NetPrinter(9100);
    options.printer = ReceiptPrinterKind::Usb;
    return options;
}

// Loads KXPrintIF from `folder` on each call. The clock is fixed at 09:00, so two prints of this
// receipt make the same bytes, which the USB comparison below depends on.
ReceiptOutcome PrintIn(const fs::path& folder, const ReceiptOptions& options) {
    using namespace std::chrono;
    ReceiptPrinter receipts(options, ReceiptPrinter::PrintIFIn(folder),
                            [] { return local_days{2024y / 5 / 1} + 9h; });
    ReceiptData receipt = receipts.NewReceipt(ReceiptKind::Payment);
    receipt.memberCode = "1A2B3C4D";
    receipt.memberName = "张三";
    receipt.amountCents = 1250;
    receipt.balanceAfterCents = 8750;
    return receipts.Print(receipt);
}

ReceiptOutcome Print(const ReceiptOptions& options) {
    return PrintIn(KX_DIST_DIR, options);
}

// Names the USB printer file for JsUsbDll while it lives.
class UsbDevice {
  public:
    // Passing 1 to setenv overwrites any earlier value. The destructor removes the variable, so
    // each scope gets its own device and later tests see none.
    explicit UsbDevice(const fs::path& file) { setenv("KXPRINTIF_USB_DEVICE", file.c_str(), 1); }
    ~UsbDevice() { unsetenv("KXPRINTIF_USB_DEVICE"); }
};

TEST(ReceiptThroughLibrary, PrinterOffOrUnreachable) {
    // The capture is destroyed before printing, leaving a port the test expects no printer to
    // answer on.
    uint16_t port = 0;
    {
        const BackgroundCapture gone;
        port = gone.Port();
    }
    const ReceiptOutcome outcome = Print(NetPrinter(port));
    EXPECT_EQ(outcome.result, ReceiptResult::PrinterUnavailable);
    EXPECT_EQ(ReceiptMessage(outcome), "凭条打印失败");
}

// The real library, but after the first command it waits until the printer has gone: a printer
// that dies mid-job, without the race between its reset and the sends that follow.
class PrinterDyingAfterInit : public PrinterCalls {
  public:
    PrinterDyingAfterInit(PrinterCalls& library, BackgroundCapture& printer)
        : library_(library), printer_(printer) {}

    int32_t OpenPrinter(const PrinterParam& param) override { return library_.OpenPrinter(param); }
    int32_t ClosePrinter() override { return library_.ClosePrinter(); }
    // Init's own result is passed through unchanged; only the wait is added, so every later send
    // meets a connection that is already closed.
    int32_t Init() override {
        const int32_t result = library_.Init();
        EXPECT_TRUE(printer_.WaitForClosed(1));
        return result;
    }
    int32_t LineFeed() override { return library_.LineFeed(); }
    int32_t FeedLines(int32_t n) override { return library_.FeedLines(n); }
    int32_t Align(int32_t n) override { return library_.Align(n); }
    int32_t Bold(int32_t n) override { return library_.Bold(n); }
    int32_t FontSize(int32_t w, int32_t h) override { return library_.FontSize(w, h); }
    int32_t CutPaper(int32_t cut) override { return library_.CutPaper(cut); }
    int32_t Info(std::string_view bytes) override { return library_.Info(bytes); }

  private:
    PrinterCalls& library_;
    BackgroundCapture& printer_;
};

TEST(ReceiptThroughLibrary, PrinterClosingTheConnectionMidJob) {
    std::string error;
    const std::unique_ptr<PrintIFLibrary> library = PrintIFLibrary::Load(KX_DIST_DIR, error);
    ASSERT_TRUE(library) << error;
    BackgroundCapture capture(/*abortAfter=*/2);  // resets the connection after ESC @
    PrinterDyingAfterInit dying(*library, capture);
    ReceiptPrinter receipts(NetPrinter(capture.Port()),
                            [&](std::string&) -> PrinterCalls* { return &dying; });
    // An empty payment receipt is enough, since the failure comes from the transport and not from
    // the content.
    const ReceiptOutcome outcome = receipts.Print(receipts.NewReceipt(ReceiptKind::Payment));
    EXPECT_EQ(outcome.result, ReceiptResult::PrintFailed) << outcome.detail;
    EXPECT_EQ(ReceiptMessage(outcome), "凭条打印失败");
    EXPECT_TRUE(receipts.CanReprint());
}

TEST(ReceiptThroughLibrary, UsbPrinterMissingOrOutOfPaper) {
    TempFolder folder;
    {
        const UsbDevice missing(folder.path() / "no-such-folder" / "lp0");
        EXPECT_EQ(Print(UsbPrinter()).result, ReceiptResult::PrinterUnavailable);
    }
    {
        const UsbDevice full("/dev/full");  // every write fails, as on a printer out of paper
        const ReceiptOutcome outcome = Print(UsbPrinter());
        EXPECT_EQ(outcome.result, ReceiptResult::PrintFailed);
        // Opening /dev/full succeeds, so the first write, Init, is the call that fails, and the
        // outcome is PrintFailed rather than PrinterUnavailable.
        EXPECT_EQ(outcome.detail, "KXPrinterInit failed");
    }
}

TEST(ReceiptThroughLibrary, UsbPrinterGetsTheBytesTheNetworkPrinterGets) {
    BackgroundCapture capture;
    EXPECT_EQ(Print(NetPrinter(capture.Port())).result, ReceiptResult::Printed);
    // received->front() holds the bytes of the single network connection.
    const auto received = capture.WaitForClosed(1);
    ASSERT_TRUE(received);

    TempFolder folder;
    const fs::path device = folder.path() / "lp0";
    // An empty file exists at the device path, unlike the missing folder above, so the open
    // succeeds and the writes land in the file.
    testing::WriteBytes(device, "");
    const UsbDevice usb(device);
    EXPECT_EQ(Print(UsbPrinter()).result, ReceiptResult::Printed);
    // The two prints match byte for byte because both use the same receipt and the same fixed
    // clock.
    EXPECT_EQ(ReadBytes(device), received->front());
}

TEST(ReceiptThroughLibrary, MissingLibraryOnlyDisablesReceipts) {
    TempFolder folder;
    // The empty folder has no library, so port 9100 is never contacted.
    const ReceiptOutcome outcome = PrintIn(folder.path(), NetPrinter(9100));
    EXPECT_EQ(outcome.result, ReceiptResult::LibraryMissing);
    EXPECT_NE(outcome.detail.find("libKXPrintIF.so"), std::string::npos) << outcome.detail;
    EXPECT_EQ(ReceiptMessage(outcome), "凭条打印失败：缺少 KXPrintIF");
}

}  // namespace
}  // namespace kx
