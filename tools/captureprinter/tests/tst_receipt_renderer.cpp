// The capture printer's pictures: where each command puts ink, one receipt against a golden
// picture, and a very long job in strips of bounded height.

#include <QImage>
#include <QtTest>
#include <string>

#include "captureprinter/ReceiptRenderer.h"
#include "gbk/Gbk.h"

namespace kx {
namespace {

std::string Gbk(const char* utf8) {
    return Utf8ToGbk(utf8).value();
}

std::vector<ReceiptStrip> Render(const std::string& bytes, Paper paper = Paper::Mm58) {
    std::vector<ReceiptStrip> strips;
    ReceiptRenderer renderer(paper, [&](const ReceiptStrip& strip) { strips.push_back(strip); });
    PrinterStreamParser parser;
    renderer.Feed(parser.Feed(bytes));
    renderer.Feed(parser.Finish());
    renderer.Finish();
    return strips;
}

// The bounding box of the pixels in `area` darker than `below`.
QRect Ink(const QImage& image, const QRect& area, int below = 128) {
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            if (row[x] < below) {
                box |= QRect(x, y, 1, 1);
            }
        }
    }
    return box;
}

// The ink of rows top..bottom-1 across the paper.
QRect Ink(const QImage& image, int top, int bottom, int below = 128) {
    return Ink(image, QRect(0, top, image.width(), bottom - top), below);
}

int InkCount(const QImage& image, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        const uchar* row = image.constScanLine(y);
        count += static_cast<int>(
            std::count_if(row, row + image.width(), [](uchar grey) { return grey < 128; }));
    }
    return count;
}

const std::string kInit = "\x1B@";
const std::string kCut = "\x1D\x56\x30";
std::string Align(char n) {
    return std::string("\x1B\x61", 2) + n;
}
std::string Bold(char n) {
    return std::string("\x1BG", 2) + n;
}
std::string Size(char n) {
    return std::string("\x1D!", 2) + n;
}

// A receipt as the money terminals print one.
std::string Receipt(char titleAlign) {
    std::string b = kInit + Align(titleAlign) + Bold(1) + Gbk("东方小超市") + "\n" + Bold(0) +
                    Size(0x11) + Gbk("消费凭条") + "\n" + Size(0) + Align(0) +
                    std::string(32, '-') + "\n";
    for (const char* row : {"门店                        9999", "柜台                        1111",
                            "时间         2024-12-31 23:59:58", "会员号                  1A2B3C4D",
                            "姓名                         张*"}) {
        b += Gbk(row) + "\n";
    }
    b += std::string(32, '-') + "\n" + Bold(1) + Gbk("消费金额                 12.50元") + "\n" +
         Bold(0) + Gbk("余额                     87.50元") + "\n" + std::string(32, '-') + "\n\n" +
         Gbk("会员签名：") + std::string(22, '_') + "\n\x1B\x64\x04" + kCut;
    return b;
}

// The share of 4 x 4 blocks whose mean grey differs by more than 40: glyph edges drawn a little
// differently (another FreeType, other hinting) stay far below it, a line moved does not.
double DifferingShare(const QImage& a, const QImage& b) {
    const int blocksX = a.width() / 4;
    const int blocksY = a.height() / 4;
    int differing = 0;
    for (int by = 0; by < blocksY; ++by) {
        for (int bx = 0; bx < blocksX; ++bx) {
            int sumA = 0;
            int sumB = 0;
            for (int y = by * 4; y < by * 4 + 4; ++y) {
                for (int x = bx * 4; x < bx * 4 + 4; ++x) {
                    sumA += a.constScanLine(y)[x];
                    sumB += b.constScanLine(y)[x];
                }
            }
            differing += std::abs(sumA - sumB) > 40 * 16 ? 1 : 0;
        }
    }
    return static_cast<double>(differing) / (blocksX * blocksY);
}

}  // namespace

class ReceiptRendererTest : public QObject {
    Q_OBJECT

  private slots:
    void eachCommandDrawsWhereThePrinterWould_data() {
        QTest::addColumn<int>("paper");
        QTest::newRow("58 mm") << static_cast<int>(Paper::Mm58);
        QTest::newRow("80 mm") << static_cast<int>(Paper::Mm80);
    }

    void eachCommandDrawsWhereThePrinterWould() {
        QFETCH(int, paper);
        const std::string job = kInit + "AB\n" +                             // rows   0..30
                                Align(1) + "A\n" +                           //       30..60
                                Align(2) + "A\n" +                           //       60..90
                                Align(0) + Bold(1) + "A\n" +                 //       90..120
                                Bold(0) + Size(0x11) + Gbk("大") + "\n" +    // 120..174
                                Size(0) + "\x1B\x64\x03" +                   //      174..264
                                "A\x07\x1BzB\n" +                            //      264..294
                                std::string(49, 'W') + "\n" +                //      294..354
                                std::string("\x1Bp\x00\x19\xFA", 5) + kCut;  // 354..366
        const std::vector<ReceiptStrip> strips = Render(job, static_cast<Paper>(paper));
        QCOMPARE(strips.size(), size_t{1});
        const QImage& image = strips[0].image;
        QCOMPARE(image.format(), QImage::Format_Grayscale8);
        QCOMPARE(image.size(), QSize(paper, 366));
        QVERIFY(strips[0].last);

        const QRect left = Ink(image, 0, 30);
        QVERIFY2(left.left() >= 0 && left.right() < 24 && left.width() > 12,
                 "two cells at the left");
        const QRect centre = Ink(image, 30, 60);
        QVERIFY(centre.left() >= paper / 2 - 6 && centre.right() < paper / 2 + 6);
        const QRect right = Ink(image, 60, 90);
        QVERIFY(right.left() >= paper - 12 && right.right() < paper);
        QVERIFY2(InkCount(image, 90, 120) > InkCount(image, 30, 60) * 5 / 4, "bold is darker");
        const QRect large = Ink(image, 120, 174);
        QVERIFY2(large.width() > 30 && large.height() > 30 && large.right() < 48,
                 "double width and height, 48 x 48 dots");
        QCOMPARE(Ink(image, 174, 264, 255), QRect());  // fed, blank

        // A, a marker for BEL and one for the unknown ESC z, B: grey between the letters.
        const QRect letters = Ink(image, 264, 294);
        QVERIFY(letters.left() < 12 && letters.right() >= 36 && letters.right() < 48);
        QVERIFY(!Ink(image, QRect(12, 264, 24, 30), 255).isEmpty());
        QCOMPARE(Ink(image, QRect(13, 264, 22, 30)), QRect());

        // 49 characters wrap where the paper ends: 32 a line on 58 mm, 48 on 80 mm.
        QVERIFY(Ink(image, 324, 354).right() < (49 - paper / 12) * 12);
        QVERIFY(Ink(image, 294, 324).right() >= paper - 12);

        const int cutRow = 354 + 6;
        const uchar* dashes = image.constScanLine(cutRow);
        QCOMPARE(int(dashes[0]), 0);
        QCOMPARE(int(dashes[9]), 255);
        QCOMPARE(int(dashes[12]), 0);
    }

    void jobsEndAtEachCut() {
        const std::vector<ReceiptStrip> strips =
            Render(kInit + "A\n" + kCut + kInit + "B\n" + "\x1D\x56\x31" + "C\n");
        QCOMPARE(strips.size(), size_t{3});
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(strips[i].job, i + 1);
            QCOMPARE(strips[i].strip, 1);
            QVERIFY(strips[i].last);
        }
        QCOMPARE(strips[0].image.height(), 42);
        QCOMPARE(strips[2].image.height(), 30);  // no cut yet: handed over when the stream ends
    }

    void goldenReceipt() {
        const std::vector<ReceiptStrip> strips = Render(Receipt('\x01'));
        QCOMPARE(strips.size(), size_t{1});
        const QImage& picture = strips[0].image;
        if (qEnvironmentVariableIsSet("KX_UPDATE_GOLDEN")) {
            QVERIFY(picture.save(KX_GOLDEN_RECEIPT));
            QSKIP("golden picture written");
        }
        const QImage golden(KX_GOLDEN_RECEIPT);
        QVERIFY2(!golden.isNull(), KX_GOLDEN_RECEIPT);
        QCOMPARE(picture.size(), golden.size());
        const QImage goldenGrey = golden.convertToFormat(QImage::Format_Grayscale8);
        const double share = DifferingShare(picture, goldenGrey);
        QVERIFY2(share < 0.01, qPrintable(QString("%1% of the picture differs").arg(share * 100)));

        // The tolerance does see a receipt laid out otherwise: its top lines at the left.
        const QImage moved = Render(Receipt('\x00'))[0].image;
        QVERIFY(DifferingShare(moved, goldenGrey) > 0.01);
    }

    // Drawn in strips of at most kMaxStripDots rows, each handed over before the next is begun:
    // memory stays at one strip however long the job.
    void tenThousandLinesComeInBoundedStrips() {
        constexpr int kLines = 10000;
        std::string job = kInit;
        for (int i = 0; i < kLines; ++i) {
            job += "line " + std::to_string(i) + "\n";
        }
        job += kCut;
        int strips = 0;
        int totalDots = 0;
        bool ended = false;
        ReceiptRenderer renderer(Paper::Mm58, [&](const ReceiptStrip& strip) {
            QVERIFY(!ended);
            QCOMPARE(strip.job, 1);
            QCOMPARE(strip.strip, ++strips);
            QVERIFY(strip.image.height() <= ReceiptRenderer::kMaxStripDots);
            totalDots += strip.image.height();
            ended = strip.last;
        });
        PrinterStreamParser parser;
        for (size_t at = 0; at < job.size(); at += 4096) {  // as the capture server hands it on
            renderer.Feed(parser.Feed(std::string_view(job).substr(at, 4096)));
        }
        renderer.Feed(parser.Finish());
        renderer.Finish();
        QVERIFY(ended);
        QCOMPARE(totalDots, kLines * 30 + 12);
        QCOMPARE(strips, (kLines * 30 + 12) / (ReceiptRenderer::kMaxStripDots / 30 * 30) + 1);
    }
};

}  // namespace kx

QTEST_MAIN(kx::ReceiptRendererTest)
#include "tst_receipt_renderer.moc"
