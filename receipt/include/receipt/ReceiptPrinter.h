#pragma once
// Printing the receipt of a payment or recharge that succeeded, as the money windows do it: one
// receipt through KXPrintIF when the settings ask for it, and the last one again on request.
// Printing never touches the money: every failure only comes back as a result.

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "receipt/PrinterCalls.h"
#include "receipt/ReceiptLayout.h"
#include "settings/ReceiptOptions.h"

namespace kx {

enum class ReceiptResult {
    NotDue,              // receipts are switched off: nothing was called
    Printed,             // every call succeeded
    LibraryMissing,      // KXPrintIF could not be loaded: no printer was called
    PrinterUnavailable,  // the printer did not open (off, unreachable, bad address or port)
    PrintFailed,         // the printer opened and a command failed (out of paper, connection lost)
};

struct ReceiptOutcome {
    ReceiptResult result = ReceiptResult::NotDue;
    std::string detail;  // what failed, for a log or a test; empty when nothing did
};

// The message line's text after the outcome, UTF-8: "凭条打印失败" (with the reason when
// KXPrintIF is missing) after a failure, empty otherwise.
std::string ReceiptMessage(const ReceiptOutcome& outcome);

// The printer a receipt goes to: the front printer on the network (address and port from the
// options) or the USB printer. Nothing, with the reason in `error`, when the address is not
// 1 to 15 characters or the port not a number from 1 to 65535.
std::optional<PrinterParam> ReceiptPrinterParam(const ReceiptOptions& options, std::string& error);

// Opens the printer, makes the calls of the steps in order and closes it again; the first call
// that fails ends the sending. The printer is closed whenever the open was tried, so the
// library is left with nothing open.
ReceiptOutcome SendReceipt(PrinterCalls& printer, const PrinterParam& param,
                           const std::vector<PrintStep>& steps);

// The local date and time now.
std::chrono::local_seconds LocalTimeNow();

class ReceiptPrinter {
  public:
    // Finds the printer library when a receipt is first due: nullptr, with the reason in `error`,
    // when there is none. It is asked again at the next receipt.
    using Loader = std::function<PrinterCalls*(std::string& error)>;
    using Clock = std::function<std::chrono::local_seconds()>;

    // KXPrintIF from the program's folder, loaded once it is first asked for.
    static Loader PrintIFIn(std::filesystem::path programFolder);

    // Receipts switched off; what a window holds before its settings are read.
    ReceiptPrinter();
    ReceiptPrinter(ReceiptOptions options, Loader loader, Clock clock = LocalTimeNow);

    // A receipt of the kind with the shop's facts and the time filled in; the caller adds the
    // member, the amounts and the journal row.
    ReceiptData NewReceipt(ReceiptKind kind) const;

    // Prints the receipt when receipts are on, and keeps it for Reprint. With receipts off it
    // calls nothing and keeps nothing.
    ReceiptOutcome Print(const ReceiptData& receipt);

    // Whether there is a kept receipt to print again.
    bool CanReprint() const { return last_.has_value(); }

    // The kept receipt again, marked as reprinted; NotDue when there is none.
    ReceiptOutcome Reprint();

    // Drops the kept receipt: a new card read begins.
    void Forget() { last_.reset(); }

  private:
    ReceiptOutcome Send(const ReceiptData& receipt);

    ReceiptOptions options_;
    Loader loader_;
    Clock clock_;
    std::optional<ReceiptData> last_;
};

}  // namespace kx
