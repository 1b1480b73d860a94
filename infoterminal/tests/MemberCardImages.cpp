/*
 * Builds member card images for the tests. The fields of a TestMember are copied into a
 * TMemberRecord and encoded with EncodeMemberCard. Then, if asked, one byte of one sector is
 * changed so that the card check fails in the way the given TCardCheck names.
 */
#include "MemberCardImages.h"

#include <cstdio>

#include "card/MemberCardLayout.h"

namespace kx::testing {

namespace {

// Gives eight upper-case hex digits, padded with zeros, so 0x00ABCDEF gives "00ABCDEF". Nine chars
// hold the eight digits and the terminator, and no 32-bit value needs more.
std::string SerialText(uint32_t serial) {
    char text[9];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(serial));
    return text;
}

}  // namespace

TMemberCardImage MemberCardImage(const TestMember& member, TCardCheck failAt) {
    namespace layout = card_layout;
    TMemberRecord record;
    record.MemberCode = SerialText(member.serial);
    record.CerNO = member.cerNO;
    record.MemberName = member.name;
    record.CerType = member.cerType;
    record.MemberSex = member.sex;
    record.CerNewAddr = member.address;
    record.MobilePhone = member.phoneDigits;
    const std::string& b = member.birthday;
    // Turns the test's eight-digit "YYYYMMDD" birthday into "YYYY-MM-DD", so "20000101" becomes
    // "2000-01-01".
    record.MemBirthday = b.substr(0, 4) + "-" + b.substr(4, 2) + "-" + b.substr(6, 2);
    record.MemberPoints = member.points;
    record.StoreMoney = member.cents;
    TMemberCardImage image = EncodeMemberCard(record);

    // Each failing case changes a single byte of a single sector after encoding. ccOk leaves the
    // image as encoded.
    switch (failAt) {
        case TCardCheck::ccOk:
            break;
        case TCardCheck::ccNotShopMember:
            image.Sector0[layout::kShopMarks[2].offset] = 0x00;
            break;
        case TCardCheck::ccSector0Crc:
            // XOR with 0xFF changes the sector's last byte whatever it held, so the result always
            // differs from the encoded value.
            image.Sector0.back() ^= 0xFF;
            break;
        case TCardCheck::ccNotSchemeCard:
            // One past kExpectedSchemeCode, so the scheme byte no longer equals the expected code.
            image.Sector2[layout::kSchemeCode] = kExpectedSchemeCode + 1;
            break;
        case TCardCheck::ccIssuerCode:
            image.Sector2[layout::kIssuerCode.offset + 1] = 0x98;
            break;
        case TCardCheck::ccSector2Crc:
            image.Sector2.back() ^= 0xFF;
            break;
        case TCardCheck::ccSector4Crc:
            image.Sector4.back() ^= 0xFF;
            break;
    }
    return image;
}

}  // namespace kx::testing
