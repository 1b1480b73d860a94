#pragma once
// Pictures of what a receipt printer prints: each job, from its start to the cut, drawn at the
// printer's 203 dpi in the terminals' Song font, in strips of bounded height so that a job of any
// length needs the memory of one strip. Needs a QGuiApplication.

#include <QFont>
#include <QImage>
#include <functional>
#include <optional>
#include <vector>

#include "captureprinter/PrinterStream.h"

namespace kx {

// Printable width in dots at 203 dpi.
enum class Paper { Mm58 = 384, Mm80 = 576 };

// One strip of a job's picture. A job taller than kMaxStripDots comes in several strips,
// numbered from 1; `last` marks the job's final strip.
struct ReceiptStrip {
    QImage image;  // 8-bit grey, the paper's width
    int job = 0;   // counted from 1
    int strip = 0;
    bool last = false;
};

class ReceiptRenderer {
  public:
    // The tallest strip: about 50 cm of paper, 1.5 MB at 58 mm.
    static constexpr int kMaxStripDots = 4096;

    using Sink = std::function<void(const ReceiptStrip&)>;

    ReceiptRenderer(Paper paper, Sink sink);

    // Draws the items: text in cells of 12 x 24 dots (a Chinese character takes two), ESC a
    // alignment, ESC G / ESC E bold, GS ! width and height, LF and ESC d feeds, ESC @ reset, and
    // GS V, which ends the job with a dashed line. Any other command or control byte shows as a
    // small grey marker in the line. ESC p (cash drawer) prints nothing.
    void Feed(const std::vector<PrinterItem>& items);

    // The end of the stream: a job still open (no cut yet) is handed over as it is.
    void Finish();

  private:
    struct Cell {
        char32_t character = 0;  // 0: a marker
        int columns = 1;         // 1 half-width, 2 full-width
        int width = 1;           // magnification
        int height = 1;
        bool bold = false;
    };

    void Item(const PrinterItem& item);
    void Command(uint8_t prefix, uint8_t command, const std::array<uint8_t, 3>& args);
    void Text(const std::string& gbk);
    void Add(const Cell& cell);
    void PrintLine();
    void FeedPaper(int dots);
    void Cut();
    void Reset();
    // Room for `dots` more rows in the strip, starting the next strip when it is full.
    void MakeRoom(int dots);
    void HandOver(bool last);

    int paperDots_;
    Sink sink_;
    QFont font_;

    // The printer's modes.
    int align_ = 0;
    bool bold_ = false;
    int width_ = 1;
    int height_ = 1;

    std::vector<Cell> line_;
    int lineDots_ = 0;

    std::optional<QImage> strip_;
    int y_ = 0;
    int job_ = 1;
    int stripNumber_ = 1;
};

}  // namespace kx
