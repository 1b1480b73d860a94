#pragma once
// KXPrintIF loaded at run time from the program's folder: the terminals start and work without it.

#include <filesystem>
#include <memory>
#include <string>

#include "receipt/PrinterCalls.h"

namespace kx {

// "KXPrintIF.dll" on Windows, "libKXPrintIF.so" elsewhere.
extern const char* const kPrintIFFileName;

class PrintIFLibrary : public PrinterCalls {
  public:
    // Loads folder/kPrintIFFileName and binds the printer exports a receipt uses. Nothing, with
    // the reason in `error`, when the library or one of the exports is missing. The library stays
    // loaded for the life of the process.
    static std::unique_ptr<PrintIFLibrary> Load(const std::filesystem::path& folder,
                                                std::string& error);

    int32_t OpenPrinter(const PrinterParam& param) override;
    int32_t ClosePrinter() override;
    int32_t Init() override;
    int32_t LineFeed() override;
    int32_t FeedLines(int32_t n) override;
    int32_t Align(int32_t n) override;
    int32_t Bold(int32_t n) override;
    int32_t FontSize(int32_t w, int32_t h) override;
    int32_t CutPaper(int32_t cut) override;
    int32_t Info(std::string_view bytes) override;

  private:
    struct Exports {
        decltype(&KXOpenPrinter) open;
        decltype(&KXClosePrinter) close;
        decltype(&KXPrinterInit) init;
        decltype(&KXPrinterLF) lineFeed;
        decltype(&KXPrinterNLine) feedLines;
        decltype(&KXPrinterAlign) align;
        decltype(&KXPrinterBold) bold;
        decltype(&KXPrinterFontSize) fontSize;
        decltype(&KXPrinterCutPaper) cutPaper;
        decltype(&KXPrinterInfo) info;
    };

    explicit PrintIFLibrary(const Exports& exports) : exports_(exports) {}

    Exports exports_;
};

}  // namespace kx
