#include "gbk/Gbk.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

TEST(Gbk, RoundTripsAsciiAndChinese) {
    for (const std::string utf8 : {"", "abc 123", "张三", "北京市朝阳区建国路1号"}) {
        const auto gbk = Utf8ToGbk(utf8);
        ASSERT_TRUE(gbk.has_value()) << utf8;
        EXPECT_EQ(GbkToUtf8(*gbk), utf8);
    }
    EXPECT_EQ(*Utf8ToGbk("张三"), "\xD5\xC5\xC8\xFD");
}

TEST(Gbk, BadBytesBecomeReplacementCharacters) {
    struct Case {
        std::string gbk;
        std::string utf8;
    };
    const Case cases[] = {
        {"\xFF", "\xEF\xBF\xBD"},                      // never a lead byte
        {"A\x81 Z", "A\xEF\xBF\xBD Z"},                // lead byte, blank trail
        {"\xD5", "\xEF\xBF\xBD"},                      // lead byte at the end
        {"\xD5\xC5\xFF\xC8\xFD", "张\xEF\xBF\xBD三"},  // the bad byte costs only itself
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GbkToUtf8(c.gbk), c.utf8);
    }
}

// Every cut of the text, decoded as two pieces, gives the text decoded whole.
TEST(Gbk, PiecesCutAnywhereDecodeAsTheWhole) {
    const std::string texts[] = {
        "A\xD5\xC5\xC8\xFD",         // 张三 after an odd start
        "\xB0\xB0\xB0\xB0\xB0",      // leads that pair with each other, one left over
        "\xFF\xD5\xC5\x80\xB0\xA1",  // bytes that are never leads between the characters
        "Z\x81 \xD5\x41\xA1",        // a lead before a blank, a pair with an ASCII trail
    };
    for (const std::string& text : texts) {
        const std::string whole = GbkToUtf8(text);
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            size_t undecoded = 9;
            const std::string first = GbkPieceToUtf8(text.substr(0, cut), undecoded);
            ASSERT_LE(undecoded, 1u);
            EXPECT_EQ(first + GbkToUtf8(text.substr(cut - undecoded)), whole)
                << "cut at " << cut << " of " << text;
        }
    }
    size_t undecoded = 9;
    EXPECT_EQ(GbkPieceToUtf8("A\xD5", undecoded), "A");
    EXPECT_EQ(undecoded, 1u);
    EXPECT_EQ(GbkPieceToUtf8("\xD5\xC5", undecoded), "张");
    EXPECT_EQ(undecoded, 0u);
}

TEST(Gbk, RefusesWhatGbkCannotHold) {
    EXPECT_FALSE(Utf8ToGbk("\xF0\x9F\x98\x80").has_value());  // an emoji
    EXPECT_FALSE(Utf8ToGbk("\xC3").has_value());              // truncated UTF-8
}

}  // namespace
}  // namespace kx
