/*
 * Draws parsed printer items as receipt pictures. Commands change the modes (alignment, bold,
 * size); each text character becomes a cell that takes the modes current when it arrives, and
 * cells gather in line_ until a line feed, ESC d, a wrap or a cut prints them into the current
 * strip at row y_. MakeRoom creates a strip when none is open and hands a full one to the sink as
 * not last; Cut and Finish hand over the job's last strip and move on to the next job number. Each
 * strip is allocated at full height and cropped to its drawn rows when handed over.
 */
#include "captureprinter/ReceiptRenderer.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>

#include "gbk/Gbk.h"
#include "widgets/Fonts.h"

namespace kx {
namespace {

constexpr int kCellDots = 12;  // a half-width character of the printer's 12 x 24 font
constexpr int kCharDots = 24;
constexpr int kLineGap = 6;                      // between lines, at the printer's default spacing
// 30 dots: one 24-dot character line and its gap.
constexpr int kFeedDots = kCharDots + kLineGap;  // one empty line
constexpr int kCutBand = 12;                     // the dashed line at a cut, with room either side
constexpr int kDash = 8;
constexpr int kDashGap = 4;
const QColor kInk(0, 0, 0);
const QColor kMarker(160, 160, 160);

}  // namespace

ReceiptRenderer::ReceiptRenderer(Paper paper, Sink sink)
    : paperDots_(static_cast<int>(paper)), sink_(std::move(sink)), font_(SongFont(kCharDots)) {}

void ReceiptRenderer::Feed(const std::vector<PrinterItem>& items) {
    for (const PrinterItem& item : items) {
        Item(item);
    }
}

void ReceiptRenderer::Finish() {
    // A pending line is printed first so it goes into the final strip; with nothing drawn since
    // the last cut there is no strip and nothing is handed over.
    if (!line_.empty()) {
        PrintLine();
    }
    if (strip_) {
        HandOver(true);
    }
}

void ReceiptRenderer::Item(const PrinterItem& item) {
    switch (item.kind) {
        case PrinterItem::Kind::Text:
            Text(item.text);
            return;
        case PrinterItem::Kind::Byte:
            // LF on an empty line feeds one empty line; otherwise it prints the line, whose height
            // already includes the gap. CR is ignored and any other control byte shows as a
            // marker.
            if (item.prefix == kLineFeed && line_.empty()) {
                FeedPaper(kFeedDots);
            } else if (item.prefix == kLineFeed) {
                PrintLine();
            } else if (item.prefix != '\r') {
                Add(Cell{});
            }
            return;
        case PrinterItem::Kind::Command:
            if (item.known) {
                Command(item.prefix, *item.command, item.args);
                return;
            }
            break;
        case PrinterItem::Kind::CutOff:
            break;
    }
    // Unknown and cut-off commands show as a marker cell.
    Add(Cell{});
}

void ReceiptRenderer::Command(uint8_t prefix, uint8_t command, const std::array<uint8_t, 3>& args) {
    const int n = args[0];
    if (prefix == kEsc) {
        switch (command) {
            case '@':
                Reset();
                return;
            // ESC d 3 with text pending prints the line and then feeds 2 empty lines, 60 dots.
            case 'd':  // print and feed n lines: the printed line is the first of them
                if (!line_.empty()) {
                    PrintLine();
                    FeedPaper(kFeedDots * std::max(n - 1, 0));
                } else {
                    FeedPaper(kFeedDots * n);
                }
                return;
            case 'a':
                // Values 3 to 47 and above '2' leave the alignment as it was.
                if (const int align = n >= '0' ? n - '0' : n; align <= 2) {
                    align_ = align;
                }
                return;
            case 'G':
            case 'E':
                // Both commands share one bold flag, so the latest of either decides.
                bold_ = (n & 1) != 0;
                return;
            case 'p':
                return;
            default:
                break;
        }
    } else if (command == '!') {
        // Each nibble is masked to 0..7, so magnifications run 1 to 8: 0x11 gives width 2, height
        // 2.
        width_ = ((n >> 4) & 7) + 1;
        height_ = (n & 7) + 1;
        return;
    } else if (command == 'V') {
        // Any GS V function cuts.
        Cut();
        return;
    }
    Add(Cell{});
}

void ReceiptRenderer::Text(const std::string& gbk) {
    const QString text = QString::fromStdString(GbkToUtf8(gbk));
    for (const char32_t character : text.toUcs4()) {
        // Code points below 0x80 take one 12-dot column, all others two.
        Add(Cell{character, character < 0x80 ? 1 : 2, width_, height_, bold_});
    }
}

void ReceiptRenderer::Add(const Cell& cell) {
    const int dots = kCellDots * cell.columns * cell.width;
    // 384 dots at 58 mm hold 32 half-width cells, so the 33rd starts a new line (16 at double
    // width); a cell wider than the paper still goes alone on an empty line.
    if (lineDots_ + dots > paperDots_ && !line_.empty()) {
        PrintLine();  // the printer wraps where the paper ends
    }
    line_.push_back(cell);
    lineDots_ += dots;
}

void ReceiptRenderer::PrintLine() {
    int tallest = 0;
    for (const Cell& cell : line_) {
        tallest = std::max(tallest, kCharDots * cell.height);
    }
    // Cells smaller than the tallest sit on the line's bottom edge, as the box below places them.
    MakeRoom(tallest + kLineGap);
    const int x0 = align_ == 0   ? 0
                   : align_ == 1 ? (paperDots_ - lineDots_) / 2
                                 : paperDots_ - lineDots_;
    QPainter painter(&*strip_);
    painter.setFont(font_);
    const QFontMetricsF metrics(font_);
    // A line wider than the paper gives a negative offset, clamped to the left edge.
    int x = std::max(x0, 0);
    for (const Cell& cell : line_) {
        const int cellDots = kCellDots * cell.columns;
        const QRectF box(x, y_ + tallest - kCharDots * cell.height, cellDots * cell.width,
                         kCharDots * cell.height);
        x += cellDots * cell.width;
        if (cell.character == 0) {
            // A marker is a grey block two thirds of the cell's width and half its height,
            // centred.
            const QSizeF mark(cellDots * cell.width * 2 / 3.0, box.height() / 2);
            painter.fillRect(QRectF(box.center() - QPointF(mark.width(), mark.height()) / 2, mark),
                             kMarker);
            continue;
        }
        const QString glyph = QString::fromUcs4(&cell.character, 1);
        // The printer's font has fixed widths: a wider glyph of the Song face is narrowed to fit.
        const double squeeze = std::min(1.0, cellDots / metrics.horizontalAdvance(glyph));
        painter.save();
        painter.translate(box.topLeft());
        painter.scale(cell.width * squeeze, cell.height);
        painter.setPen(kInk);
        const QRectF unit(0, 0, cellDots / squeeze, kCharDots);
        painter.drawText(unit, Qt::AlignCenter, glyph);
        if (cell.bold) {  // double-strike: the same glyph again, one dot to the right
            // The offset is in unscaled units, so it comes to one dot after scaling.
            painter.drawText(unit.translated(1.0 / (cell.width * squeeze), 0), Qt::AlignCenter,
                             glyph);
        }
        painter.restore();
    }
    y_ += tallest + kLineGap;
    line_.clear();
    lineDots_ = 0;
}

void ReceiptRenderer::FeedPaper(int dots) {
    while (dots > 0) {  // a long feed may run over strips
        // Room is asked for at most one line's worth, so a feed opens a new strip only when the
        // strip is nearly full, and each step takes only the rows left: from y_ 4000, a 200-dot
        // feed moves 96 rows, then continues 104 rows into the next strip.
        MakeRoom(std::min(dots, kFeedDots));
        const int step = std::min(dots, kMaxStripDots - y_);
        y_ += step;
        dots -= step;
    }
}

void ReceiptRenderer::Cut() {
    if (!line_.empty()) {
        PrintLine();
    }
    MakeRoom(kCutBand);
    QPainter painter(&*strip_);
    // A 2-dot dashed line, 8 dots on and 4 off, in the middle of the 12-dot band; the last dash is
    // clipped at the paper's edge.
    const int y = y_ + kCutBand / 2;
    for (int x = 0; x < paperDots_; x += kDash + kDashGap) {
        painter.fillRect(x, y - 1, std::min(kDash, paperDots_ - x), 2, kInk);
    }
    y_ += kCutBand;
    // The painter must let go of the image before HandOver copies and drops the strip.
    painter.end();
    HandOver(true);
}

// The strip, its rows and the job number are kept; only modes and the unprinted line are cleared.
void ReceiptRenderer::Reset() {
    align_ = 0;
    bold_ = false;
    width_ = 1;
    height_ = 1;
    line_.clear();  // initialising drops what was not printed yet
    lineDots_ = 0;
}

void ReceiptRenderer::MakeRoom(int dots) {
    // A full strip goes out as not last, and the job's next strip gets the next number.
    if (strip_ && y_ + dots > kMaxStripDots) {
        HandOver(false);
    }
    if (!strip_) {
        strip_.emplace(paperDots_, kMaxStripDots, QImage::Format_Grayscale8);
        strip_->fill(Qt::white);
        y_ = 0;
    }
}

void ReceiptRenderer::HandOver(bool last) {
    // Only drawn rows are kept: "A", LF and a cut give 30 rows for the line and 12 for the cut, 42
    // in all.
    sink_(ReceiptStrip{strip_->copy(0, 0, paperDots_, y_), job_, stripNumber_, last});
    strip_.reset();
    y_ = 0;
    if (last) {
        ++job_;
        stripNumber_ = 1;
    } else {
        ++stripNumber_;
    }
}

}  // namespace kx
