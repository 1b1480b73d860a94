/*
 * Turns receipt data into printer calls and sends them through a PrinterCalls interface.
 * ReceiptPrinter holds the options, a loader for the printer library and a clock. NewReceipt
 * stamps shop, counter, header and time; Print keeps the receipt for Reprint and sends it. Send
 * loads the library, builds the connection parameters, lays out the steps and hands them to
 * SendReceipt, which opens the printer, runs the steps in order and closes it even after a
 * failure. ReceiptMessage turns the resulting ReceiptOutcome into a message for the user.
 */
#include "receipt/ReceiptPrinter.h"

#include <charconv>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "receipt/PrintIFLibrary.h"

namespace kx {
namespace {

// One step's call, and the name of its export for the failure's detail.
std::pair<int32_t, const char*> Call(PrinterCalls& printer, const PrintStep& step) {
    // Every step kind maps to one export; Cut leaves the switch so that the function ends in a
    // return on every path.
    switch (step.call) {
        case PrintStep::Call::Init:
            return {printer.Init(), "KXPrinterInit"};
        case PrintStep::Call::Align:
            return {printer.Align(step.first), "KXPrinterAlign"};
        case PrintStep::Call::Bold:
            return {printer.Bold(step.first), "KXPrinterBold"};
        case PrintStep::Call::FontSize:
            return {printer.FontSize(step.first, step.second), "KXPrinterFontSize"};
        case PrintStep::Call::Text:
            return {printer.Info(step.gbk), "KXPrinterInfo"};
        case PrintStep::Call::LineFeed:
            return {printer.LineFeed(), "KXPrinterLF"};
        case PrintStep::Call::FeedLines:
            return {printer.FeedLines(step.first), "KXPrinterNLine"};
        case PrintStep::Call::Cut:
            break;
    }
    return {printer.CutPaper(1), "KXPrinterCutPaper"};  // non-zero: the full cut
}

// The address array's full size; an address must be shorter, so the zeroed remainder of param
// keeps it terminated.
constexpr size_t kAddressCapacity = sizeof(PrinterParam::address);

}  // namespace

// Nothing to show for a receipt not due or printed; an unavailable printer and a failed print
// share one general message.
std::string ReceiptMessage(const ReceiptOutcome& outcome) {
    switch (outcome.result) {
        case ReceiptResult::NotDue:
        case ReceiptResult::Printed:
            return {};
        case ReceiptResult::LibraryMissing:
            return "凭条打印失败：缺少 KXPrintIF";
        case ReceiptResult::PrinterUnavailable:
        case ReceiptResult::PrintFailed:
            break;
    }
    return "凭条打印失败";
}

std::optional<PrinterParam> ReceiptPrinterParam(const ReceiptOptions& options, std::string& error) {
    PrinterParam param{};
    // A USB printer needs only the mode; address and port stay zero.
    if (options.printer == ReceiptPrinterKind::Usb) {
        param.mode = PRINTER_MODE_USB;
        return param;
    }
    param.mode = PRINTER_MODE_NET;
    const std::string& address = options.printerAddress;
    // Only the length is checked here: an empty address, or one with no room left for the
    // terminating zero, is refused.
    if (address.empty() || address.size() >= kAddressCapacity) {
        error = "FPrinter1IP \"" + address + "\" is not an IPv4 address";
        return std::nullopt;
    }
    std::memcpy(param.address, address.data(), address.size());
    const std::string& port = options.printerPort;
    int32_t number = 0;
    // The whole text must parse as a decimal number from 1 to 65535: "9100" passes, while "9100 "
    // stops before the end, "+80" fails to parse and "0" is out of range.
    const auto [end, failure] = std::from_chars(port.data(), port.data() + port.size(), number);
    if (failure != std::errc() || end != port.data() + port.size() || number < 1 ||
        number > 65535) {
        error = "FPrinter1Port \"" + port + "\" is not a port number";
        return std::nullopt;
    }
    param.port = number;
    return param;
}

// A zero from any call counts as failure; the outcome starts as Printed with no detail and is
// replaced by the first failure.
ReceiptOutcome SendReceipt(PrinterCalls& printer, const PrinterParam& param,
                           const std::vector<PrintStep>& steps) {
    ReceiptOutcome outcome{ReceiptResult::Printed, {}};
    if (printer.OpenPrinter(param) == 0) {
        outcome = {ReceiptResult::PrinterUnavailable, "KXOpenPrinter failed"};
    } else {
        for (const PrintStep& step : steps) {
            const auto [result, name] = Call(printer, step);
            // Later steps are skipped after a failure, and the detail names the export whose call
            // returned zero, e.g. "KXPrinterInfo failed".
            if (result == 0) {
                outcome = {ReceiptResult::PrintFailed, std::string(name) + " failed"};
                break;
            }
        }
    }
    // Also after a failed open: a network open has started the network layer, which the close
    // releases.
    printer.ClosePrinter();
    // The close's own result does not change the outcome.
    return outcome;
}

// Builds the local wall-clock time from the C library's calendar fields, so receipts show the
// terminal's local time.
std::chrono::local_seconds LocalTimeNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    using namespace std::chrono;
    // tm_year counts from 1900 and tm_mon from 0: 31 December 2024 arrives as 124 and 11.
    const local_days day{year{local.tm_year + 1900} / (local.tm_mon + 1) / local.tm_mday};
    return day + hours{local.tm_hour} + minutes{local.tm_min} + seconds{local.tm_sec};
}

ReceiptPrinter::Loader ReceiptPrinter::PrintIFIn(std::filesystem::path programFolder) {
    // Shared by the copies of the loader; the library itself is never unloaded.
    auto loaded = std::make_shared<std::unique_ptr<PrintIFLibrary>>();
    return [folder = std::move(programFolder), loaded](std::string& error) -> PrinterCalls* {
        // A failed load leaves the slot empty, so each later call tries to load again and writes
        // that attempt's error.
        if (!*loaded) {
            *loaded = PrintIFLibrary::Load(folder, error);
        }
        // The pointer belongs to the shared slot and stays valid while any copy of the loader
        // lives.
        return loaded->get();
    };
}

// With a loader that always returns null, any receipt that gets as far as sending reports
// LibraryMissing with an empty detail.
ReceiptPrinter::ReceiptPrinter()
    : ReceiptPrinter(ReceiptOptions{}, [](std::string&) -> PrinterCalls* { return nullptr; }) {}

ReceiptPrinter::ReceiptPrinter(ReceiptOptions options, Loader loader, Clock clock)
    : options_(std::move(options)), loader_(std::move(loader)), clock_(std::move(clock)) {}

// Fills only the fields that come from the options and the clock; the caller adds member, amounts
// and journal row.
ReceiptData ReceiptPrinter::NewReceipt(ReceiptKind kind) const {
    ReceiptData receipt;
    receipt.kind = kind;
    receipt.header = options_.header;
    receipt.shopId = options_.shopId;
    receipt.counterId = options_.counterId;
    receipt.time = clock_();
    return receipt;
}

ReceiptOutcome ReceiptPrinter::Print(const ReceiptData& receipt) {
    if (!options_.printReceipt) {
        return {};
    }
    // Stored before sending, so a receipt whose print failed can still be reprinted; receipts made
    // while printing is off are never stored.
    last_ = receipt;
    return Send(receipt);
}

ReceiptOutcome ReceiptPrinter::Reprint() {
    if (!last_) {
        return {};
    }
    // The stored receipt keeps its reprint flag unset, so every reprint is built from the original
    // and marked once.
    ReceiptData copy = *last_;
    copy.reprint = true;
    return Send(copy);
}

ReceiptOutcome ReceiptPrinter::Send(const ReceiptData& receipt) {
    std::string error;
    PrinterCalls* printer = loader_(error);
    // The library is checked first, so a missing library is reported even when the printer
    // settings are also invalid.
    if (printer == nullptr) {
        return {ReceiptResult::LibraryMissing, error};
    }
    const std::optional<PrinterParam> param = ReceiptPrinterParam(options_, error);
    if (!param) {
        return {ReceiptResult::PrinterUnavailable, error};
    }
    // The steps are laid out afresh on every send, so a reprint picks up its reprint flag.
    return SendReceipt(*printer, *param, ReceiptLayout(receipt));
}

}  // namespace kx
