#pragma once
// Readable lines for what a receipt printer receives: ESC/POS commands by name with their
// arguments, text decoded from GBK.

#include <string>
#include <string_view>

#include "captureprinter/PrinterStream.h"

namespace kx {

// One line, without its newline: TEXT "合计", ESC a 1 (centre), GS V 48 (full cut), LF, ...
std::string DescribePrinterItem(const PrinterItem& item);

// All lines of a complete capture, each ending in a newline.
std::string DescribePrinterBytes(std::string_view bytes);

}  // namespace kx
