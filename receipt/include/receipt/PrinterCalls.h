#pragma once
// The exports of KXPrintIF that printing a receipt calls, behind an interface: the terminals load
// the library at run time, tests record the calls instead.

#include <cstdint>
#include <string_view>

#include "KXPrintIF.h"

namespace kx {

// Each call returns what the export of the same name returns: 0 = failure or nothing sent.
class PrinterCalls {
  public:
    virtual ~PrinterCalls() = default;
    virtual int32_t OpenPrinter(const PrinterParam& param) = 0;  // KXOpenPrinter
    virtual int32_t ClosePrinter() = 0;                          // KXClosePrinter
    virtual int32_t Init() = 0;                                  // KXPrinterInit
    virtual int32_t LineFeed() = 0;                              // KXPrinterLF
    virtual int32_t FeedLines(int32_t n) = 0;                    // KXPrinterNLine
    virtual int32_t Align(int32_t n) = 0;                        // KXPrinterAlign
    virtual int32_t Bold(int32_t n) = 0;                         // KXPrinterBold
    virtual int32_t FontSize(int32_t w, int32_t h) = 0;          // KXPrinterFontSize
    virtual int32_t CutPaper(int32_t cut) = 0;                   // KXPrinterCutPaper
    virtual int32_t Info(std::string_view bytes) = 0;            // KXPrinterInfo
};

}  // namespace kx
