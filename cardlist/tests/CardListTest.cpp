/*
 * Tests the card list text form. A list written by CardListText must read back equal, and format 1
 * text must still read. A text with changed or cut bytes must fail on its hash. A text with a
 * correct hash but a wrong form must fail with a problem that does not mention the hash.
 * HashLineOf lets the tests hash bodies written by hand, and TwoBlocked is the sample list most
 * cases start from.
 */
#include "cardlist/CardList.h"

#include <gtest/gtest.h>

#include "crypto/SystemCrypto.h"

namespace kx {
namespace {

// Builds the hash line as the library does, so a hand-written body passes the hash check and
// reaches the form checks.
std::string HashLineOf(const std::string& body) {
    std::string line = "sha256 ";
    for (const uint8_t byte : crypto::Sha256(body, {})) {
        line += "0123456789abcdef"[byte >> 4];
        line += "0123456789abcdef"[byte & 15];
    }
    return line + "\n";
}

// The reasons hold UTF-8 and blanks, and both credits belong to one card, so CreditsOf must return
// both, in id order.
CardList TwoBlocked() {
    CardList list;
    list.database = "11ac7da5351d160cafa92aa46bb5dcb5";
    list.version = 42;
    list.blocked = {{"0A0B0C0D", "挂失"}, {"99AA0001", "raised: balance 500.00 at J2#7"}};
    list.credits = {{7, "0E0E0E0E", 4880, "挂失补卡，原卡 0A0B0C0D"},
                    {9, "0E0E0E0E", 1, "总部充值"}};
    return list;
}

TEST(CardList, TextFormReadsBackAsTheSameList) {
    const std::string text = CardListText(TwoBlocked());
    EXPECT_TRUE(
        text.starts_with("KXCardList 2\ndatabase 11ac7da5351d160cafa92aa46bb5dcb5\nversion "
                         "42\nblocked 0A0B0C0D 挂失\n"))
        << text;
    const CardListReading reading = ParseCardListText(text);
    ASSERT_TRUE(reading.list) << reading.problem;
    EXPECT_EQ(*reading.list, TwoBlocked());
    EXPECT_EQ(reading.list->BlockReason("0A0B0C0D"), "挂失");
    EXPECT_EQ(reading.list->BlockReason("0A0B0C0E"), std::nullopt);
    EXPECT_NE(text.find("\ncredit 7 0E0E0E0E 4880 挂失补卡，原卡 0A0B0C0D\ncredit 9 0E0E0E0E 1 "
                        "总部充值\nsha256 "),
              std::string::npos)
        << text;
    EXPECT_EQ(reading.list->CreditsOf("0E0E0E0E"), TwoBlocked().credits);
    EXPECT_TRUE(reading.list->CreditsOf("0A0B0C0D").empty());
    // A list an older kxaudit pulled: format 1, without credits.
    std::string older = CardListText(CardList{"", 3, {{"0A0B0C0D", "挂失"}}, {}});
    // Swaps the 12 bytes "KXCardList 2" for "KXCardList 1". The old hash covered the version 2
    // header, so it is cut off and computed again below.
    older.replace(0, 12, "KXCardList 1");
    // Keeps the body up to the old hash line, including the body's final newline.
    older = older.substr(0, older.find("sha256 "));
    EXPECT_EQ(ParseCardListText(older + HashLineOf(older)).list,
              (CardList{"", 3, {{"0A0B0C0D", "挂失"}}, {}}));
    // A list made by hand, of no database, with nothing blocked.
    EXPECT_EQ(ParseCardListText(CardListText(CardList{})).list, CardList{});
}

TEST(CardList, CopyThatFailsItsCheckIsNotRead) {
    const std::string good = CardListText(TwoBlocked());
    // Only the first occurrence is replaced. For "挂失", that is the reason on the blocked line, not
    // the credit reason that also contains it.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string text = good;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    // Each case changes bytes after the hash was made, so each must fail before any form check. An
    // edited reason, serial or amount is a hash mismatch, and text without a "sha256 " line has no
    // hash line.
    const std::pair<std::string, const char*> cases[] = {
        {good.substr(0, good.size() - 1), "its hash does not match"},  // last byte cut
        {good.substr(0, good.find("sha256")), "no hash line"},
        {replaced("blocked 99AA0001", "blocked 99AA0002"), "its hash does not match"},
        {replaced("挂失", ""), "its hash does not match"},
        {replaced("credit 9 0E0E0E0E 1 ", "credit 9 0E0E0E0E 100000 "), "its hash does not match"},
        {"", "no hash line"},
        {"not a list at all\n", "no hash line"},
    };
    for (const auto& [text, problem] : cases) {
        const CardListReading reading = ParseCardListText(text);
        EXPECT_FALSE(reading.list) << text;
        EXPECT_NE(reading.problem.find(problem), std::string::npos) << reading.problem;
    }
}

TEST(CardList, ListWithAMatchingHashMustStillHaveItsForm) {
    // Made by a program that hashes what it writes but writes it wrong.
    const char* bodies[] = {
        "KXCardList 3\ndatabase \nversion 1\n",
        "KXCardList 1\nversion 1\n",
        "KXCardList 1\ndatabase \nversion one\n",
        "KXCardList 1\ndatabase \nversion -3\n",
        "KXCardList 1\ndatabase \nversion 1\nblocked 0a0b0c0d lower case\n",
        "KXCardList 1\ndatabase \nversion 1\nblocked 0A0B0C0\n",
        "KXCardList 1\ndatabase \nversion 1\nunblocked 0A0B0C0D x\n",
        "KXCardList 2\ndatabase \nversion 1\ncredit 1 0A0B0C0D 100\n",
        "KXCardList 2\ndatabase \nversion 1\ncredit 1 0A0B0C0D -100 x\n",
        "KXCardList 2\ndatabase \nversion 1\ncredit 1 0A0B0C0D 4294967296 x\n",
        "KXCardList 2\ndatabase \nversion 1\ncredit x 0A0B0C0D 100 x\n",
        "KXCardList 2\ndatabase \nversion 1\ncredit 2 0A0B0C0D 1 x\ncredit 2 0A0B0C0D 1 x\n",
        "KXCardList 2\ndatabase \nversion 1\ncredit 1 0A0B0C0D 1 x\nblocked 0A0B0C0D x\n",
    };
    for (const char* body : bodies) {
        const CardListReading reading = ParseCardListText(body + HashLineOf(body));
        EXPECT_FALSE(reading.list) << body;
        // A problem that does not mention the hash shows the hash check passed and a form check
        // refused the text.
        EXPECT_EQ(reading.problem.find("hash"), std::string::npos) << reading.problem;
    }
}

TEST(CardSerialText, TakesTheMemberNumberInEitherCase) {
    EXPECT_EQ(CardSerialText("0a0b0C0D"), "0A0B0C0D");
    EXPECT_EQ(CardSerialText("99AA0001"), "99AA0001");
    // The cases cover empty text, wrong lengths (7 and 9 digits), a non-hex digit and a leading
    // blank.
    for (const char* bad : {"", "0A0B0C0", "0A0B0C0D0", "0A0B0C0G", " A0B0C0D"}) {
        EXPECT_EQ(CardSerialText(bad), std::nullopt) << bad;
    }
}

}  // namespace
}  // namespace kx
