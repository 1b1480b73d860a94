// The capture printer's decoding of printer bytes into readable lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "captureprinter/PrinterStreamDecoder.h"
#include "gbk/Gbk.h"

namespace kx {
namespace {

// Each case decodes a whole stream at once. Parameter bytes print as decimals (0x2C gives 44), an
// unknown ESC command is named and its next byte shown as a loose BYTE, a command whose parameters
// end early is reported as cut off, and empty input gives no lines.
TEST(PrinterStreamDecoderTest, NamesCommandsAndDecodesText) {
    struct Case {
        std::string bytes;
        std::string lines;
    };
    // The std::string(ptr, n) forms are needed where a 0x00 byte occurs, because a plain literal
    // converted to std::string stops at the first NUL.
    const Case cases[] = {
        {"\x1B@", "ESC @ (initialise)\n"},
        {"\n", "LF\n"},
        {"\x1B\x64\x2C", "ESC d 44 (print and feed 44 lines)\n"},
        {std::string("\x1B\x61\x00", 3), "ESC a 0 (left)\n"},
        {"\x1B\x61\x01", "ESC a 1 (centre)\n"},
        {"\x1B\x61\x32", "ESC a 50 (right)\n"},
        {"\x1B\x47\x01", "ESC G 1 (double-strike on)\n"},
        {"\x1D\x21\x31", "GS ! 49 (width x4, height x2)\n"},
        {"\x1D\x56\x30", "GS V 48 (full cut)\n"},
        {"\x1D\x56\x31", "GS V 49 (partial cut)\n"},
        {"\x1D\x56\x42\x05", "GS V 66 5 (partial cut)\n"},
        {std::string("\x1B\x70\x00\x19\xFA", 5),
         "ESC p 0 25 250 (drawer pin 2, 50 ms on, 500 ms off)\n"},
        {"\xBA\xCF\xBC\xC6 12.00\r\n", "TEXT \"合计 12.00\"\nCR\nLF\n"},
        {"\x1B\x7A\x01", "ESC z (unknown command)\nBYTE 0x01\n"},
        {"\x07", "BYTE 0x07\n"},
        {"\x1B\x70\x00", "ESC p (cut off)\n"},
        {"\x1D", "GS (cut off)\n"},
        {"", ""},
    };
    for (const Case& c : cases) {
        // Streaming the expected lines into the message makes a failing case name itself.
        EXPECT_EQ(DescribePrinterBytes(c.bytes), c.lines) << c.lines;
    }
}

// Feeding one byte per call forces the parser to carry unfinished commands and split two-byte
// characters between Feed calls. Finish must flush the rest, so the concatenation matches
// whole-stream decoding.
TEST(PrinterStreamDecoderTest, BytesSplitAnywhereDecodeAsAWhole) {
    const std::string receipt = std::string("\x1B@\x1B\x61\x01\x1D\x21\x11") +
                                "\xBB\xE1\xD4\xB1\xBF\xA8" + "\n" +
                                std::string("\x1B\x70\x00\x19\xFA", 5) + "Total 9.50\n\x1D\x56\x31";
    const std::string whole = DescribePrinterBytes(receipt);
    PrinterStreamParser parser;
    std::string pieces;
    for (char byte : receipt) {
        for (const PrinterItem& item : parser.Feed(std::string(1, byte))) {
            pieces += DescribePrinterItem(item) + "\n";
        }
    }
    for (const PrinterItem& item : parser.Finish()) {
        pieces += DescribePrinterItem(item) + "\n";
    }
    EXPECT_EQ(pieces, whole);
    // Checks that the two-byte text split byte by byte still came out as one TEXT line.
    EXPECT_NE(whole.find("TEXT \"会员卡\""), std::string::npos) << whole;
}

// The text of the TEXT lines, joined; any other line is reported.
std::string JoinedText(const std::vector<PrinterItem>& items) {
    std::string text;
    for (const PrinterItem& item : items) {
        const std::string line = DescribePrinterItem(item);
        // A non-TEXT line is reported here, and whatever it is still gets trimmed below.
        EXPECT_TRUE(line.starts_with("TEXT \"") && line.ends_with("\"")) << line;
        // Drops the six-character prefix `TEXT "` and the closing quote: `TEXT "ab"` has 9
        // characters, and substr(6, 2) leaves ab.
        text += line.substr(6, line.size() - 7);
    }
    return text;
}

// Text longer than a piece, fed in pieces of any size, is cut only between characters: the
// TEXT lines joined give the text as decoded whole.
TEST(PrinterStreamDecoderTest, LongTextIsCutBetweenCharacters) {
    // One byte past three pieces, so every text must be cut into several TEXT items.
    constexpr size_t kLong = 3 * PrinterStreamParser::kTextPiece + 1;
    // The leading 'a' puts every two-byte character at an odd offset, so cuts at even offsets
    // would fall inside a character.
    std::string chinese = "a";
    while (chinese.size() < kLong) {
        chinese += "\xBA\xCF\xBC\xC6";  // 合计
    }
    const std::string texts[] = {chinese, std::string(kLong, '\xB0'), std::string(kLong, 'x')};
    for (const std::string& text : texts) {
        // Sizes of 3 bytes, 4095 bytes and the whole text place the Feed boundaries at many
        // different offsets within characters and pieces.
        for (size_t received : {size_t{3}, size_t{4095}, text.size()}) {
            PrinterStreamParser decoder;
            std::string shown;
            for (size_t at = 0; at < text.size(); at += received) {
                shown += JoinedText(decoder.Feed(std::string_view(text).substr(at, received)));
            }
            shown += JoinedText(decoder.Finish());
            // EXPECT_TRUE rather than EXPECT_EQ keeps the long strings out of the failure message,
            // which shows only the size, the first four bytes and the chunk size.
            EXPECT_TRUE(shown == GbkToUtf8(text))
                << "text of " << text.size() << " bytes starting " << text.substr(0, 4)
                << ", received " << received << " at a time";
        }
    }
}

// 50 MB of printable text without a control byte, fed as the capture server receives it: it is
// shown in full, in order, while the decoder holds back less than a piece at any time.
TEST(PrinterStreamDecoderTest, EndlessTextIsShownAsItComesWithinABound) {
    // 50 << 20 is 52,428,800 bytes, a whole number of 4096-byte receptions.
    constexpr size_t kTotal = 50 << 20;
    constexpr size_t kReceived = 4096;
    // Cycles through the 95 characters from ' ' to '~', so the byte expected at any offset can be
    // recomputed, and no control byte ever appears.
    auto printable = [](size_t at) { return static_cast<char>(' ' + at % 95); };
    PrinterStreamParser decoder;
    size_t shown = 0;
    bool inOrder = true;
    auto take = [&](const std::vector<PrinterItem>& items) {
        for (char c : JoinedText(items)) {
            // Once any character differs, inOrder stays false for the rest of the run.
            inOrder = inOrder && c == printable(shown);
            ++shown;
        }
    };
    std::string received(kReceived, ' ');
    for (size_t fed = 0; fed < kTotal; fed += kReceived) {
        for (size_t i = 0; i < kReceived; ++i) {
            received[i] = printable(fed + i);
        }
        take(decoder.Feed(received));
        // Held bytes must stay under one piece after every Feed, which shows text is emitted
        // without waiting for a control byte. ASSERT stops the test at the first breach instead of
        // reporting thousands of them.
        ASSERT_LT(decoder.HeldBytes(), PrinterStreamParser::kTextPiece) << "after " << fed;
    }
    take(decoder.Finish());
    // After Finish, every byte fed must have been shown exactly once.
    EXPECT_EQ(shown, kTotal);
    EXPECT_TRUE(inOrder);
}

}  // namespace
}  // namespace kx
