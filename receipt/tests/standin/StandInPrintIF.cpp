// A KXPrintIF stand-in that records the name of every printer export called, so that a test can
// tell whether a program called the printer at all. Every call succeeds.

#include <string>

#include "KXPrintIF.h"

namespace {

std::string calls;

int32_t Record(const char* name, int32_t result) {
    calls += name;
    calls += '\n';
    return result;
}

}  // namespace

extern "C" {

// The names of the calls so far, one a line.
KXPRINTIF_API const char* StandInPrintIFCalls() {
    return calls.c_str();
}

KXPRINTIF_API int32_t KXOpenPrinter(PrinterParam) {
    return Record("KXOpenPrinter", 1);
}
KXPRINTIF_API int32_t KXClosePrinter() {
    return Record("KXClosePrinter", 0);
}
KXPRINTIF_API int32_t KXPrinterInit() {
    return Record("KXPrinterInit", 2);
}
KXPRINTIF_API int32_t KXPrinterLF() {
    return Record("KXPrinterLF", 1);
}
KXPRINTIF_API int32_t KXPrinterNLine(int32_t) {
    return Record("KXPrinterNLine", 3);
}
KXPRINTIF_API int32_t KXPrinterAlign(int32_t) {
    return Record("KXPrinterAlign", 3);
}
KXPRINTIF_API int32_t KXPrinterBold(int32_t) {
    return Record("KXPrinterBold", 3);
}
KXPRINTIF_API int32_t KXPrinterFontSize(int32_t, int32_t) {
    return Record("KXPrinterFontSize", 3);
}
KXPRINTIF_API int32_t KXPrinterCutPaper(int32_t) {
    return Record("KXPrinterCutPaper", 3);
}
KXPRINTIF_API int32_t KXPrinterInfo(const char*, int32_t) {
    return Record("KXPrinterInfo", 1);
}

}  // extern "C"
