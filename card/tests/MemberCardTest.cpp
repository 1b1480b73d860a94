/*
 * Tests the member card layout. It covers the check-byte function, decoding a card image into a
 * TMemberRecord with its checks in order, encoding a record back into a card dump, and working out
 * an age from a stored birthday. A typical test takes a sample card from SampleCard.h, spoils one
 * part of its dump and optionally reseals the check bytes with Seal. It then decodes through
 * MemberCardImageFromDump and DecodeMemberCard. Records are compared field by field, and
 * EarlierRecord's placeholder values reveal which fields a stopped decode left as they were.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "SampleCard.h"
#include "card/CardDump.h"
#include "card/MemberCard.h"

namespace kx::test {
namespace {

TEST(CardCrc8Test, MatchesTheCatalogueAndTheKnownSectors) {
    const std::string catalogue = "123456789";
    // The catalogue string fixes the CRC parameters. The two sector cases check card-sized input:
    // 31 bytes of sector 0's data and 47 of sector 2's, one short of each area, whose last byte
    // holds the check byte.
    EXPECT_EQ(CardCrc8(reinterpret_cast<const uint8_t*>(catalogue.data()), catalogue.size()), 0x97);

    uint8_t sector0[31] = {0x00, 0x08};
    sector0[8] = 0x6F;
    EXPECT_EQ(CardCrc8(sector0, sizeof sector0), 0x42);

    uint8_t sector2[47] = {};
    sector2[43] = 0x64;
    sector2[44] = 0x99;
    sector2[45] = 0x99;
    EXPECT_EQ(CardCrc8(sector2, sizeof sector2), 0xE3);
}

// A record where every field still shows what an earlier card left.
TMemberRecord EarlierRecord() {
    // Fields still holding "OLD", 9 or 99 after a decode were not written by it.
    return {"OLD", "OLD", "OLD", 9, 9, "OLD", "OLD", "OLD", 99, 99};
}

TMemberRecord GoodRecord() {
    return GoodSampleRecord();
}

TCardCheck Decode(const SampleCard& card, TMemberRecord& record) {
    // value() throws std::bad_optional_access if the sample dump does not read as an image.
    return DecodeMemberCard(MemberCardImageFromDump(card.dump).value(), kExpectedSchemeCode,
                            record);
}

TEST(DecodeMemberCardTest, GoodCardGivesEveryField) {
    TMemberRecord record = EarlierRecord();
    EXPECT_EQ(Decode(GoodSampleCard(), record), TCardCheck::ccOk);
    const TMemberRecord good = GoodRecord();
    EXPECT_EQ(record.MemberCode, good.MemberCode);
    EXPECT_EQ(record.CerNO, good.CerNO);
    EXPECT_EQ(record.MemberName, good.MemberName);
    EXPECT_EQ(record.CerType, good.CerType);
    EXPECT_EQ(record.MemberSex, good.MemberSex);
    EXPECT_EQ(record.CerNewAddr, good.CerNewAddr);
    EXPECT_EQ(record.MobilePhone, good.MobilePhone);
    EXPECT_EQ(record.MemBirthday, good.MemBirthday);
    EXPECT_EQ(record.MemberPoints, good.MemberPoints);
    EXPECT_EQ(record.StoreMoney, good.StoreMoney);
}

bool SameRecord(const TMemberRecord& a, const TMemberRecord& b) {
    // Compares the ten fields a TMemberRecord is built with here.
    return a.MemberCode == b.MemberCode && a.CerNO == b.CerNO && a.MemberName == b.MemberName &&
           a.CerType == b.CerType && a.MemberSex == b.MemberSex && a.CerNewAddr == b.CerNewAddr &&
           a.MobilePhone == b.MobilePhone && a.MemBirthday == b.MemBirthday &&
           a.MemberPoints == b.MemberPoints && a.StoreMoney == b.StoreMoney;
}

// A card laid out byte by byte from the layout table, by hand rather than by the encoder: the
// decoder reads it, and the encoder writes the same bytes for its record.
TEST(MemberCardLayoutTest, HandWrittenCardDecodesAndMatchesTheEncoder) {
    // The dump is 64 blocks of 16 bytes. Sector 0's data begins at block 1 (offset 16), sector 2's
    // at block 8 (128), sector 4's at block 16 (256), and the value blocks 12 to 14 at 192 to 224.
    CardDump dump{};
    const auto put = [&dump](std::size_t at, std::initializer_list<uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), dump.begin() + static_cast<std::ptrdiff_t>(at));
    };
    const auto putText = [&dump](std::size_t at, std::string_view text) {
        std::copy(text.begin(), text.end(), dump.begin() + static_cast<std::ptrdiff_t>(at));
    };
    put(0, {0x4D, 0x3C, 0x2B, 0x1A});           // block 0: the serial, least significant byte first
    put(16, {0x00, 0x08});                      // block 1, bytes 0-1: 0x0800
    put(16 + 8, {0x6F});                        // block 1, byte 8
    putText(128, "110101198507150011");         // block 8: CerNO
    putText(128 + 20, "\xD5\xC5\xC8\xFD");      // block 9, byte 4: MemberName 张三 (GBK)
    put(128 + 40, {2, 1, 0, 100, 0x99, 0x99});  // block 10: CerType, sex, -, scheme, issuer
    putText(256, "\xB1\xB1\xBE\xA9\xCA\xD0\xBA\xA3\xB5\xED\xC7\xF8");  // 北京市海淀区
    put(256 + 34, {0x00, 0x00, 0x01, 0x38, 0x00, 0x13, 0x80, 0x00});   // block 18, byte 2: phone
    put(256 + 42, {0x19, 0x85, 0x07, 0x15});                           // birthday
    // Check bytes are written last, over the finished data. Each holds the CRC of the 31 or 47
    // bytes before it in its area.
    dump[16 + 31] = CardCrc8(dump.data() + 16, 31);
    dump[128 + 47] = CardCrc8(dump.data() + 128, 47);
    dump[256 + 47] = CardCrc8(dump.data() + 256, 47);
    // Blocks 12 and 13: value, ~value, value, then the address four times (inverted 2nd, 4th).
    put(192, {0x39, 0x30, 0, 0, 0xC6, 0xCF, 0xFF, 0xFF, 0x39, 0x30, 0, 0, 12, 0xF3, 12, 0xF3});
    put(208, {0xA6, 0x02, 0, 0, 0x59, 0xFD, 0xFF, 0xFF, 0xA6, 0x02, 0, 0, 13, 0xF2, 13, 0xF2});
    put(224, {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 14, 0xF1, 14, 0xF1});

    const auto image = MemberCardImageFromDump(dump);
    ASSERT_TRUE(image.has_value());
    TMemberRecord record;
    ASSERT_EQ(DecodeMemberCard(*image, kExpectedSchemeCode, record), TCardCheck::ccOk);
    EXPECT_TRUE(SameRecord(record, GoodRecord()));

    const CardDump encoded = MemberCardDump(EncodeMemberCard(GoodRecord()));
    // Block 0 beyond the serial (the maker's check byte, SAK, ATQA) and the trailers (transport
    // keys) are the encoder's own additions.
    EXPECT_TRUE(std::equal(dump.begin(), dump.begin() + 4, encoded.begin()));
    // Every block except the trailers (block % 4 == 3) must match byte for byte. Block 0 is left
    // out here, since only its first four bytes were compared above.
    for (int block = 1; block < 64; ++block) {
        if (block % 4 != 3) {
            SCOPED_TRACE(block);
            EXPECT_TRUE(std::equal(dump.begin() + block * 16, dump.begin() + block * 16 + 16,
                                   encoded.begin() + block * 16));
        }
    }
}

TEST(MemberCardLayoutTest, EncodeAndDecodeAreInverses) {
    // The records test the edges: empty strings and zeros, fields at full size (a 20-character
    // CerNO, a ten-character Chinese name, maximum points and money), a leap day, and plain ASCII
    // text.
    const TMemberRecord records[] = {
        GoodRecord(),
        {"00000000", "", "", 0, 0, "", "", "0000-00-00", 0, 0},
        {"FFFFFFFF", "12345678901234567890", "欧阳娜娜娜娜娜娜娜娜", 5, 2,
         "新疆维吾尔自治区乌鲁木齐市天山区一", "1234567890123456", "2024-02-29", 4294967295u,
         4294967295u},
        {"0000ABCD", "X1", "Li Si", 1, 1, "1 Main St", "0123", "1900-01-01", 1, 1},
    };
    for (const TMemberRecord& original : records) {
        SCOPED_TRACE(original.MemberCode);
        const auto image = MemberCardImageFromDump(MemberCardDump(EncodeMemberCard(original)));
        ASSERT_TRUE(image.has_value());
        TMemberRecord decoded;
        EXPECT_EQ(DecodeMemberCard(*image, kExpectedSchemeCode, decoded), TCardCheck::ccOk);
        EXPECT_TRUE(SameRecord(decoded, original));
    }
}

TEST(MemberCardLayoutTest, FieldsThatDoNotFitAreRefusedNamingTheField) {
    // Each spoil breaks one limit: a 7-digit member code, a non-hex digit, a 21-character CerNO,
    // an eleven-character name, a 35-byte address, a character GBK lacks, 17 phone digits, a
    // non-digit in the phone, and a birthday without zero padding.
    const struct {
        const char* field;
        std::function<void(TMemberRecord&)> spoil;
    } cases[] = {
        {"MemberCode", [](TMemberRecord& r) { r.MemberCode = "1A2B3C4"; }},
        {"MemberCode", [](TMemberRecord& r) { r.MemberCode = "1A2B3C4G"; }},
        {"CerNO", [](TMemberRecord& r) { r.CerNO = std::string(21, '1'); }},
        {"MemberName", [](TMemberRecord& r) { r.MemberName = "欧阳娜娜娜娜娜娜娜娜娜"; }},
        {"CerNewAddr", [](TMemberRecord& r) { r.CerNewAddr = std::string(35, 'a'); }},
        {"MemberName", [](TMemberRecord& r) { r.MemberName = "\xF0\x9F\x98\x80"; }},  // no GBK
        {"MobilePhone", [](TMemberRecord& r) { r.MobilePhone = std::string(17, '1'); }},
        {"MobilePhone", [](TMemberRecord& r) { r.MobilePhone = "138-0013"; }},
        {"MemBirthday", [](TMemberRecord& r) { r.MemBirthday = "1985-7-15"; }},
    };
    for (const auto& c : cases) {
        TMemberRecord record = GoodRecord();
        c.spoil(record);
        try {
            EncodeMemberCard(record);
            ADD_FAILURE() << c.field << " was accepted";
        } catch (const std::invalid_argument& error) {
            // Each refusal is matched to its field through the text of what().
            EXPECT_NE(std::string(error.what()).find(c.field), std::string::npos) << error.what();
        }
    }
}

// A value block whose copies disagree is one a reader refuses to read: the dump reads as nothing.
TEST(MemberCardLayoutTest, DumpWithAValueBlockOutOfFormatReadsAsNothing) {
    // The offsets hit the inverted value in block 12 (byte 4), the second plain copy in block 13
    // (byte 8) and the inverted address in block 14 (byte 13). One flipped bit in any copy makes
    // that block inconsistent.
    for (const std::size_t spoiled : {12 * 16 + 4, 13 * 16 + 8, 14 * 16 + 13}) {
        SCOPED_TRACE(spoiled);
        SampleCard card = GoodSampleCard();
        card.dump[spoiled] ^= 0x01;
        EXPECT_FALSE(MemberCardImageFromDump(card.dump).has_value());
    }
}

// How far a decode got: each group of fields is decoded after the checks before it.
enum class Reached { code, personal, address, all };

struct CheckCase {
    const char* name;
    std::function<void(SampleCard&)> spoil;
    // Without reseal, the spoiled sector fails its own CRC check first; with it, the spoil reaches
    // the later check it aims at.
    bool reseal;  // the issuer wrote consistent check bytes over the spoiled data
    TCardCheck check;
    Reached reached;
};

TEST(DecodeMemberCardTest, EachCheckStopsTheDecodeWhereItStands) {
    // Sector 0's CRC is checked before the scheme, so a bad CRC wins even when the scheme is also
    // wrong. Scheme and issuer are rejected after the sector 2 fields were filled. A bad sector 4
    // CRC leaves only the value fields untouched.
    const std::vector<CheckCase> cases{
        {"marker bytes swapped", [](SampleCard& c) { std::swap(c.Sector0()[0], c.Sector0()[1]); },
         true, TCardCheck::ccNotShopMember, Reached::code},
        {"marker 0x4F", [](SampleCard& c) { c.Sector0()[8] = 0x4F; }, true,
         TCardCheck::ccNotShopMember, Reached::code},
        {"sector 0 check byte", [](SampleCard& c) { c.Sector0()[31] ^= 1; }, false,
         TCardCheck::ccSector0Crc, Reached::code},
        {"sector 0 unused byte", [](SampleCard& c) { c.Sector0()[20] = 1; }, false,
         TCardCheck::ccSector0Crc, Reached::code},
        {"sector 0 checked before the scheme",
         [](SampleCard& c) {
             c.Sector0()[31] ^= 1;
             c.Sector2()[43] = 101;
         },
         false, TCardCheck::ccSector0Crc, Reached::code},
        {"scheme 101", [](SampleCard& c) { c.Sector2()[43] = 101; }, true,
         TCardCheck::ccNotSchemeCard, Reached::personal},
        {"issuer 99 98", [](SampleCard& c) { c.Sector2()[45] = 0x98; }, true,
         TCardCheck::ccIssuerCode, Reached::personal},
        {"issuer 98 99", [](SampleCard& c) { c.Sector2()[44] = 0x98; }, true,
         TCardCheck::ccIssuerCode, Reached::personal},
        {"sector 2 check byte", [](SampleCard& c) { c.Sector2()[47] ^= 0x80; }, false,
         TCardCheck::ccSector2Crc, Reached::personal},
        {"sector 4 check byte", [](SampleCard& c) { c.Sector4()[47] ^= 1; }, false,
         TCardCheck::ccSector4Crc, Reached::address},
        {"sector 4 data", [](SampleCard& c) { c.Sector4()[46] = 7; }, false,
         TCardCheck::ccSector4Crc, Reached::address},
    };
    const TMemberRecord good = GoodRecord();
    const TMemberRecord earlier = EarlierRecord();
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.name);
        SampleCard card = GoodSampleCard();
        c.spoil(card);
        if (c.reseal) {
            card.Seal();
        }
        TMemberRecord record = EarlierRecord();
        const TCardCheck check = Decode(card, record);
        // Comparing names rather than enum values makes a mismatch print readable text.
        EXPECT_EQ(CardCheckName(check), std::string(CardCheckName(c.check)));

        // Reached is ordered, so >= selects every field group up to the one reached. The values
        // are filled only when the decode reached all.
        const bool personal = c.reached >= Reached::personal;
        const bool address = c.reached >= Reached::address;
        const bool values = c.reached == Reached::all;
        EXPECT_EQ(ReachedSector2Fields(check), personal);
        EXPECT_EQ(ReachedSector4Fields(check), address);
        EXPECT_EQ(ReachedValueFields(check), values);

        const TMemberRecord& personalFrom = personal ? good : earlier;
        const TMemberRecord& addressFrom = address ? good : earlier;
        const TMemberRecord& valuesFrom = values ? good : earlier;
        // MemberCode comes from the serial and is set in every case, even when sector 0 is
        // rejected.
        EXPECT_EQ(record.MemberCode, good.MemberCode);
        EXPECT_EQ(record.CerNO, personalFrom.CerNO);
        EXPECT_EQ(record.MemberName, personalFrom.MemberName);
        EXPECT_EQ(record.CerType, personalFrom.CerType);
        EXPECT_EQ(record.MemberSex, personalFrom.MemberSex);
        EXPECT_EQ(record.CerNewAddr, addressFrom.CerNewAddr);
        EXPECT_EQ(record.MobilePhone, addressFrom.MobilePhone);
        EXPECT_EQ(record.MemBirthday, addressFrom.MemBirthday);
        EXPECT_EQ(record.MemberPoints, valuesFrom.MemberPoints);
        EXPECT_EQ(record.StoreMoney, valuesFrom.StoreMoney);
    }
}

TEST(DecodeMemberCardTest, CheckMessagesAreTheWindowTexts) {
    EXPECT_STREQ(CardCheckMessage(TCardCheck::ccSector4Crc), "0020数据错误！");
    EXPECT_STREQ(CardCheckMessage(TCardCheck::ccOk), "读取会员数据成功！");
    EXPECT_STREQ(kReadFailedMessage, "读卡失败，请确认是否正确放卡！");
}

TEST(DecodeMemberCardTest, CardTextIsTrimmedCutAtZeroAndDecodedFromGbk) {
    // Whitespace and control bytes at either end are trimmed, and text stops at the first zero
    // byte. Bytes that are not valid GBK still decode, as U+FFFD. A full 20-byte field with no
    // zero is kept whole.
    const struct {
        std::string bytes;  // the 20-byte name field, zero-padded
        std::string text;
    } cases[] = {
        {"\xD5\xC5\xC8\xFD", "张三"},
        {"  \xD5\xC5\xC8\xFD      ", "张三"},
        {"\t\r\n\x01\xD5\xC5\xC8\xFD\x1F\x20", "张三"},
        {"Li Si", "Li Si"},
        {std::string("AB\0CD", 5), "AB"},
        {"                    ", ""},
        {"", ""},
        {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
        {"\xFF"
         "A\xD5",
         "\xEF\xBF\xBD"
         "A\xEF\xBF\xBD"},  // not GBK: still decodes
        {"a\"b\\c", "a\"b\\c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SampleCard card = GoodSampleCard();
        // The name field is bytes 20 to 39 of sector 2. Zeroing it first pads each case with
        // zeros, and Seal then rewrites the check byte.
        std::fill(card.Sector2().begin() + 20, card.Sector2().begin() + 40, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), card.Sector2().begin() + 20);
        card.Seal();
        TMemberRecord record;
        ASSERT_EQ(Decode(card, record), TCardCheck::ccOk);
        EXPECT_EQ(record.MemberName, c.text);
        // CerNO, just before the name, stays unchanged, so the name is read only within its own 20
        // bytes.
        EXPECT_EQ(record.CerNO, "110101198507150011");
    }
}

TEST(DecodeMemberCardTest, AddressUsesAllThirtyFourBytes) {
    SampleCard card = GoodSampleCard();
    // 34 bytes fill the address right up to the phone at byte 34, and the phone is still read
    // unchanged.
    const std::string address(34, 'A');
    std::copy(address.begin(), address.end(), card.Sector4().begin());
    card.Seal();
    TMemberRecord record;
    ASSERT_EQ(Decode(card, record), TCardCheck::ccOk);
    EXPECT_EQ(record.CerNewAddr, address);
    EXPECT_EQ(record.MobilePhone, "013800138000");
}

TEST(DecodeMemberCardTest, PhoneKeepsOneLeadingZero) {
    // The 8 phone bytes are shown as 16 hex digits with leading zeros stripped and one zero put
    // back when any were stripped. 0x12 gives "012", all zeros give "", a nonzero first digit gets
    // no zero, and trailing zeros are kept.
    const struct {
        std::array<uint8_t, 8> bytes;
        const char* text;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, ""},
        {{0, 0, 0, 0, 0, 0, 0, 0x12}, "012"},
        {{0, 0, 0, 0, 0, 0, 0x01, 0x00}, "0100"},
        {{0, 0, 0, 0, 0, 0, 0, 0x01}, "01"},
        {{0x01, 0x38, 0, 0x13, 0x80, 0, 0, 0}, "0138001380000000"},
        {{0x10, 0, 0, 0, 0, 0, 0, 0}, "1000000000000000"},
        {{0x13, 0x80, 0x01, 0x38, 0x00, 0x00, 0x00, 0x00}, "1380013800000000"},
        {{0, 0, 0, 0xAB, 0xCD, 0xEF, 0, 0}, "0ABCDEF0000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SampleCard card = GoodSampleCard();
        std::copy(c.bytes.begin(), c.bytes.end(), card.Sector4().begin() + 34);
        card.Seal();
        TMemberRecord record;
        ASSERT_EQ(Decode(card, record), TCardCheck::ccOk);
        EXPECT_EQ(record.MobilePhone, c.text);
    }
}

TEST(DecodeMemberCardTest, BirthdayCodeAndValuesAreShownAsStored) {
    // Birthday bytes are shown as hex pairs, so a non-decimal byte shows letters. MemberCode is
    // the serial, least significant byte first in block 0, as 8 hex digits. StoreMoney is block
    // 12's value, and MemberPoints is block 13's.
    const struct {
        std::array<uint8_t, 4> birthday;
        const char* text;
        uint32_t serial;
        const char* code;
        uint32_t money;
    } cases[] = {
        {{0x19, 0x85, 0x07, 0x15}, "1985-07-15", 0xABCD, "0000ABCD", 0},
        {{0x00, 0x00, 0x00, 0x00}, "0000-00-00", 0xDEADBEEF, "DEADBEEF", 0xFFFFFFFF},
        {{0x19, 0xAB, 0x01, 0x01}, "19AB-01-01", 0, "00000000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        SampleCard card = GoodSampleCard();
        std::copy(c.birthday.begin(), c.birthday.end(), card.Sector4().begin() + 42);
        for (int i = 0; i < 4; ++i) {
            // Writes the serial into block 0 least significant byte first.
            card.dump[i] = static_cast<uint8_t>(c.serial >> (8 * i));
        }
        card.SetValue(12, c.money);
        card.Seal();
        TMemberRecord record;
        ASSERT_EQ(Decode(card, record), TCardCheck::ccOk);
        EXPECT_EQ(record.MemBirthday, c.text);
        EXPECT_EQ(record.MemberCode, c.code);
        EXPECT_EQ(record.StoreMoney, c.money);
        EXPECT_EQ(record.MemberPoints, 678u);
    }
}

TEST(AgeFromBirthdayTest, CountsWhole365DayPeriods) {
    // The age is the day count divided by 365, truncated toward zero. From 1985-07-15 to
    // 2024-07-14 is 14244 days, and 14244 / 365 gives 39, though only 38 whole years have passed.
    // For future birthdays, -364 / 365 gives 0 and -365 / 365 gives -1.
    const struct {
        const char* birthday;
        CivilDate today;
        int age;
    } cases[] = {
        {"1985-07-15", {2024, 7, 14}, 39},  // 14244 days: 365-day periods, not years
        {"2000-03-01", {2024, 2, 24}, 24},  // 8760 days
        {"2000-03-01", {2024, 2, 23}, 23},
        {"2024-02-29", {2024, 2, 29}, 0},
        {"1900-03-01", {2024, 1, 1}, 123},   // 45231 days; 1900 was no leap year
        {"0001-01-01", {2024, 1, 1}, 2024},  // 738885 days
        // Birthdays still ahead: truncated toward zero.
        {"2024-12-30", {2024, 1, 1}, 0},   // 364 days ahead
        {"2024-12-31", {2024, 1, 1}, -1},  // 365
        {"2025-12-30", {2024, 1, 1}, -1},  // 729
        {"2025-12-31", {2024, 1, 1}, -2},  // 730
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AgeFromBirthday(c.birthday, c.today), c.age) << c.birthday;
    }
}

TEST(AgeFromBirthdayTest, BirthdayThatIsNoDateFailsNamingIt) {
    // Each string must be a real date in exactly YYYY-MM-DD form. Impossible months and days, a
    // non-digit, 29 February in a non-leap year (1900 included), year 0, missing padding, other
    // separators, a trailing space and empty text all throw DateError quoting the string.
    for (const char* birthday :
         {"0000-00-00", "1985-13-01", "1985-00-10", "1985-07-00", "19AB-01-01", "2023-02-29",
          "1900-02-29", "2024-02-30", "1985-04-31", "0000-01-01", "1985-7-15", "1985/07/15",
          "1985-07-15 ", ""}) {
        try {
            AgeFromBirthday(birthday, {2024, 1, 1});
            ADD_FAILURE() << "no error for '" << birthday << "'";
        } catch (const DateError& error) {
            EXPECT_EQ(error.what(), "'" + std::string(birthday) + "' is not a valid date.");
        }
    }
}

TEST(LocalTodayTest, IsACalendarDate) {
    // LocalToday must give a date that AgeFromBirthday accepts. That date is zero days from
    // itself, so the age is 0.
    const CivilDate today = LocalToday();
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", today.year, today.month, today.day);
    EXPECT_EQ(AgeFromBirthday(text, today), 0);
}

}  // namespace
}  // namespace kx::test
