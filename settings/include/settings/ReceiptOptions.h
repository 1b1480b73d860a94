#pragma once
// Whether and where the money terminals print a receipt, from section "PrintIF" of the settings
// file, with the facts of the shop that the receipt carries.

#include <filesystem>
#include <string>

#include "settings/TerminalOptions.h"

namespace kx {

enum class ReceiptPrinterKind { Net, Usb };

struct ReceiptOptions {
    bool printReceipt = false;                             // PrintReceipt=1
    ReceiptPrinterKind printer = ReceiptPrinterKind::Net;  // ReceiptPrinter: NET or USB
    std::string header;          // ReceiptHeader, the shop's name line; empty = none
    std::string printerAddress;  // FPrinter1IP, the front printer's IPv4 address
    std::string printerPort;     // FPrinter1Port, as written in the file
    std::string shopId;          // ShopID
    std::string counterId;       // FrontID

    bool operator==(const ReceiptOptions&) const = default;
};

// Reads PrintReceipt (only 1 switches receipts on; missing or not a number: 0), ReceiptPrinter
// (USB in any letter case selects the USB printer, anything else the front printer on the
// network) and ReceiptHeader (missing: empty) from the file beside the program, and takes the
// front printer and the shop from the record that the window loaded from the same file.
// Without a file receipts stay off.
ReceiptOptions LoadReceiptOptions(const std::filesystem::path& programFolder,
                                  const TQJOption& option);

}  // namespace kx
