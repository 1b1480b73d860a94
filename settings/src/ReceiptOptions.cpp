/*
 * Loads the receipt switch, printer kind and header from the PrintIF section. It copies the front
 * printer's address and port, and the shop and counter, from a terminal record the caller has
 * already loaded. Without a settings file, the default ReceiptOptions is returned untouched,
 * record fields included.
 */
#include "settings/ReceiptOptions.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "settings/IniFile.h"

namespace kx {
namespace {

constexpr std::string_view kSection = "PrintIF";

// True only for a three-letter value matching USB in any letter case; the four-iterator std::equal
// fails on any length difference, so "USBX" or "" is not a match.
bool IsUsb(std::string_view value) {
    constexpr std::string_view kUsb = "USB";
    return std::equal(value.begin(), value.end(), kUsb.begin(), kUsb.end(), [](char a, char b) {
        return std::toupper(static_cast<unsigned char>(a)) == b;
    });
}

}  // namespace

ReceiptOptions LoadReceiptOptions(const std::filesystem::path& programFolder,
                                  const TQJOption& option) {
    ReceiptOptions options;
    const std::filesystem::path file = SettingsFilePath(programFolder);
    std::error_code error;
    if (!std::filesystem::exists(file, error)) {
        return options;
    }
    const IniValues ini = IniFile(file).Read();
    // Only exactly 1 switches printing on; 2 or an unparsable value leaves it off.
    options.printReceipt = ini.ReadInteger(kSection, "PrintReceipt", 0) == 1;
    // Any value other than USB, including an empty one, selects the network printer.
    options.printer = IsUsb(ini.ReadString(kSection, "ReceiptPrinter", "NET"))
                          ? ReceiptPrinterKind::Usb
                          : ReceiptPrinterKind::Net;
    options.header = ini.ReadString(kSection, "ReceiptHeader", "");
    options.printerAddress = option.FPrinter1IP;
    options.printerPort = option.FPrinter1Port;
    options.shopId = option.ShopID;
    options.counterId = option.FrontID;
    return options;
}

}  // namespace kx
