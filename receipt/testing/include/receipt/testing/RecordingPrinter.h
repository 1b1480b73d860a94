#pragma once
// A stand-in for KXPrintIF in window and receipt tests: records every call as one line, e.g.
// KXPrinterAlign(1) or KXPrinterInfo("会员号  1A2B3C4D") (the text decoded from GBK), and
// fails the call asked for.

#include <optional>
#include <string>
#include <vector>

#include "gbk/Gbk.h"
#include "receipt/PrinterCalls.h"

namespace kx::testing {

class RecordingPrinter : public PrinterCalls {
  public:
    std::vector<std::string> calls;
    // The call at this position of `calls` (0 is the first) returns 0, as a failing export does.
    std::optional<size_t> failingCall;

    int32_t OpenPrinter(const PrinterParam& param) override {
        return Record("KXOpenPrinter(" + std::to_string(param.mode) + ", \"" +
                          std::string(param.address) + "\", " + std::to_string(param.port) + ")",
                      1);
    }
    int32_t ClosePrinter() override { return Record("KXClosePrinter()", 0); }
    int32_t Init() override { return Record("KXPrinterInit()", 2); }
    int32_t LineFeed() override { return Record("KXPrinterLF()", 1); }
    int32_t FeedLines(int32_t n) override { return Record(Call("KXPrinterNLine", n), 3); }
    int32_t Align(int32_t n) override { return Record(Call("KXPrinterAlign", n), 3); }
    int32_t Bold(int32_t n) override { return Record(Call("KXPrinterBold", n), 3); }
    int32_t FontSize(int32_t w, int32_t h) override {
        return Record("KXPrinterFontSize(" + std::to_string(w) + ", " + std::to_string(h) + ")", 3);
    }
    int32_t CutPaper(int32_t cut) override { return Record(Call("KXPrinterCutPaper", cut), 3); }
    int32_t Info(std::string_view bytes) override {
        return Record("KXPrinterInfo(\"" + GbkToUtf8(bytes) + "\")", 1);
    }

  private:
    static std::string Call(const char* name, int32_t n) {
        return std::string(name) + "(" + std::to_string(n) + ")";
    }

    int32_t Record(std::string call, int32_t result) {
        const bool fail = failingCall == calls.size();
        calls.push_back(std::move(call));
        return fail ? 0 : result;
    }
};

}  // namespace kx::testing
