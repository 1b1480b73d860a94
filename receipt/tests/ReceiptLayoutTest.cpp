// What every receipt layout keeps to, whatever the data; the exact bytes of whole receipts are in
// ReceiptBytesTest.

#include "receipt/ReceiptLayout.h"

#include <gtest/gtest.h>

#include <string>

#include "gbk/Gbk.h"

namespace kx {
namespace {

std::vector<std::string> Texts(const ReceiptData& data) {
    std::vector<std::string> texts;
    for (const PrintStep& step : ReceiptLayout(data)) {
        if (step.call == PrintStep::Call::Text) {
            texts.push_back(step.gbk);
        }
    }
    return texts;
}

ReceiptData Awkward(std::string header, std::string shop, std::string name) {
    ReceiptData data;
    data.header = std::move(header);
    data.shopId = std::move(shop);
    data.counterId = "1111";
    data.memberCode = "1A2B3C4D";
    data.memberName = std::move(name);
    data.amountCents = 4294967295u;
    data.balanceAfterCents = 4294967295u;
    data.journalRowId = INT64_MAX;
    data.journalRowHash = "0a1b2c3d";
    return data;
}

// Lines that must wrap, and wraps that fall in the middle of a two-byte character.
TEST(ReceiptLayout, EveryLineFitsThePaperAndIsWholeGbk) {
    const ReceiptData cases[] = {
        Awkward("东方小超市连锁有限公司北京朝阳区第三十五分店欢迎您再次光临", "9999", "张三"),
        Awkward(std::string(31, 'A') + "东方小超市", std::string(40, '7'), "欧阳娜娜"),
        Awkward("x", "门店" + std::string(27, '0'), std::string(45, 'M')),
        Awkward("", "", ""),
    };
    for (const ReceiptData& data : cases) {
        for (const std::string& line : Texts(data)) {
            EXPECT_LE(line.size(), size_t{kReceiptColumns}) << GbkToUtf8(line);
            EXPECT_EQ(GbkToUtf8(line).find("\xEF\xBF\xBD"), std::string::npos)
                << "a character cut in two: " << GbkToUtf8(line);
            EXPECT_FALSE(line.empty()) << "an empty text is no write at all on USB";
        }
    }
}

TEST(ReceiptLayout, ControlCharactersAndCharactersGbkLacksPrintAsQuestionMarks) {
    // A name written on a card could otherwise send printer commands (ESC p opens the drawer).
    ReceiptData data = Awkward("Shop\x1Bp\x01\x19\xFA 😀", "9999", "\x1B@");
    data.memberCode = "\x7F\n";
    std::string all;
    for (const std::string& line : Texts(data)) {
        for (char byte : line) {
            EXPECT_FALSE(static_cast<unsigned char>(byte) < 0x20 || byte == 0x7F)
                << "control byte " << int(byte) << " in " << GbkToUtf8(line);
        }
        all += GbkToUtf8(line) + "\n";
    }
    EXPECT_NE(all.find("Shop?p??? ?\n"), std::string::npos) << all;
    EXPECT_NE(all.find(" ??\n"), std::string::npos) << all;  // member code
    EXPECT_NE(all.find(" ?*\n"), std::string::npos) << all;  // name
}

}  // namespace
}  // namespace kx
