/*
 * Decodes and encodes member cards between the raw card image and a member record, and provides
 * the date helpers the card code uses. Decoding checks sector 0's shop marks and check byte, then
 * sector 2's scheme, issuer and check byte, then sector 4's check byte. It fills the record as far
 * as each step gets and returns the first failed check, and the Reached*Fields functions tell
 * which record fields that result leaves filled. Encoding writes the same fields back as GBK text
 * and packed digits, and seals each sector with CardCrc8 in its last byte.
 */
#include "card/MemberCard.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <span>

#include "card/MemberCardLayout.h"
#include "gbk/Gbk.h"

namespace kx {

const char* const kReadFailedMessage = "读卡失败，请确认是否正确放卡！";

namespace {

struct CardCheckText {
    const char* name;
    const char* message;
};

// In the order of TCardCheck.
constexpr CardCheckText kCardCheckTexts[] = {
    {"ccOk", "读取会员数据成功！"},           {"ccNotShopMember", "不是本店一卡通会员！"},
    {"ccSector0Crc", "0015数据错误！"},       {"ccNotSchemeCard", "不是岳泓会员一卡通发出数据！"},
    {"ccIssuerCode", "发卡方编码数据错误！"}, {"ccSector2Crc", "0016数据错误！"},
    {"ccSector4Crc", "0020数据错误！"},
};
// Keeps the table at one entry per TCardCheck value, since the lookups index it by that value with
// no bound check.
static_assert(std::size(kCardCheckTexts) == static_cast<std::size_t>(TCardCheck::ccSector4Crc) + 1);

}  // namespace

const char* CardCheckMessage(TCardCheck check) {
    return kCardCheckTexts[static_cast<std::size_t>(check)].message;
}

const char* CardCheckName(TCardCheck check) {
    return kCardCheckTexts[static_cast<std::size_t>(check)].name;
}

// Sector 2 text and codes are read before its scheme, issuer and check byte are tested, so they
// are filled for every result past sector 0.
bool ReachedSector2Fields(TCardCheck check) {
    return check != TCardCheck::ccNotShopMember && check != TCardCheck::ccSector0Crc;
}

// Sector 4 fields are filled before its check byte is tested, so ccSector4Crc has them too.
bool ReachedSector4Fields(TCardCheck check) {
    return check == TCardCheck::ccSector4Crc || check == TCardCheck::ccOk;
}

bool ReachedValueFields(TCardCheck check) {
    return check == TCardCheck::ccOk;
}

uint8_t CardCrc8(const uint8_t* bytes, std::size_t length) {
    // Starts at 0xFF and works bit by bit, low bit first: a set low bit shifts right and XORs
    // 0xB8, a clear one only shifts.
    uint8_t crc = 0xFF;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1u) != 0 ? static_cast<uint8_t>((crc >> 1) ^ 0xB8u)
                                  : static_cast<uint8_t>(crc >> 1);
        }
    }
    return crc;
}

namespace {

namespace layout = card_layout;
using Bytes = std::span<const uint8_t>;

Bytes FieldOf(Bytes sector, layout::Field field) {
    return sector.subspan(field.offset, field.size);
}

uint16_t LittleEndian16(Bytes bytes) {
    // Low byte first: the bytes 0x34 0x12 give 0x1234.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

template <std::size_t N>
bool MarksMatch(Bytes sector, const std::array<layout::Mark, N>& marks) {
    for (const layout::Mark& mark : marks) {
        if (sector[mark.offset] != mark.value) {
            return false;
        }
    }
    return true;
}

// GBK text padded with zero bytes or spaces; padding never holds part of a GBK character.
std::string CardText(Bytes field) {
    // Control bytes and spaces count as padding at both ends; after trimming, the text stops at
    // its first zero byte.
    const auto isPadding = [](uint8_t byte) { return byte <= 0x20; };
    std::size_t begin = 0;
    std::size_t end = field.size();
    while (begin < end && isPadding(field[begin])) {
        ++begin;
    }
    while (end > begin && isPadding(field[end - 1])) {
        --end;
    }
    std::string_view text(reinterpret_cast<const char*>(field.data() + begin), end - begin);
    return GbkToUtf8(text.substr(0, text.find('\0')));
}

// Two uppercase digits per byte, high nibble first: packed BCD shows as its digits.
std::string HexDigits(Bytes bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

// The digits keep exactly one leading zero; all zeros give no number.
std::string PhoneText(Bytes bytes) {
    const std::string digits = HexDigits(bytes);
    const std::size_t firstNonZero = digits.find_first_not_of('0');
    if (firstNonZero == std::string::npos) {
        return {};
    }
    // The digits 00138000 give 0138000, and digits that start non-zero are kept whole.
    return firstNonZero == 0 ? digits : digits.substr(firstNonZero - 1);
}

std::string BirthdayText(Bytes bytes) {
    // Four packed BCD bytes: the first two give the four year digits, then one byte each gives the
    // month and the day.
    return HexDigits(bytes.subspan(0, 2)) + "-" + HexDigits(bytes.subspan(2, 1)) + "-" +
           HexDigits(bytes.subspan(3, 1));
}

bool CheckByteMatches(Bytes sector) {
    // The last byte of the sector is the CRC of all bytes before it.
    return CardCrc8(sector.data(), sector.size() - 1) == sector.back();
}

}  // namespace

std::string SerialText(uint32_t serial) {
    char text[9];
    // Eight uppercase hex digits, zero-padded, the form SerialOf parses back.
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(serial));
    return text;
}

TCardCheck DecodeMemberCard(const TMemberCardImage& image, uint8_t expectedScheme,
                            TMemberRecord& record) {
    const Bytes sector0(image.Sector0);
    const Bytes sector2(image.Sector2);
    const Bytes sector4(image.Sector4);

    // MemberCode is set first, so it is filled whatever check fails.
    record.MemberCode = SerialText(image.Serial);
    if (!MarksMatch(sector0, layout::kShopMarks)) {
        return TCardCheck::ccNotShopMember;
    }
    if (!CheckByteMatches(sector0)) {
        return TCardCheck::ccSector0Crc;
    }
    record.CerNO = CardText(FieldOf(sector2, layout::kCerNO));
    record.MemberName = CardText(FieldOf(sector2, layout::kMemberName));
    record.CerType = sector2[layout::kCerType];
    record.MemberSex = sector2[layout::kMemberSex];
    if (sector2[layout::kSchemeCode] != expectedScheme) {
        return TCardCheck::ccNotSchemeCard;
    }
    if (LittleEndian16(FieldOf(sector2, layout::kIssuerCode)) != layout::kExpectedIssuerCode) {
        return TCardCheck::ccIssuerCode;
    }
    if (!CheckByteMatches(sector2)) {
        return TCardCheck::ccSector2Crc;
    }
    record.CerNewAddr = CardText(FieldOf(sector4, layout::kCerNewAddr));
    record.MobilePhone = PhoneText(FieldOf(sector4, layout::kMobilePhone));
    record.MemBirthday = BirthdayText(FieldOf(sector4, layout::kMemBirthday));
    if (!CheckByteMatches(sector4)) {
        return TCardCheck::ccSector4Crc;
    }
    // Value fields come only after every check has passed; Values index 0 is the store money.
    record.MemberPoints = image.Values[layout::kMemberPointsBlock - layout::kStoreMoneyBlock];
    record.StoreMoney = image.Values[0];
    return TCardCheck::ccOk;
}

namespace {

// What the field holds once decoded, as GBK; throws when it does not fit.
void PutText(std::span<uint8_t> sector, layout::Field field, std::string_view utf8,
             const char* name) {
    const std::optional<std::string> gbk = Utf8ToGbk(utf8);
    // Text that cannot be converted, or GBK longer than the field, throws; shorter text leaves the
    // field's remaining bytes as they were.
    if (!gbk || gbk->size() > field.size) {
        throw std::invalid_argument(std::string(name) +
                                    " does not fit its card field: " + std::string(utf8));
    }
    std::copy(gbk->begin(), gbk->end(), sector.begin() + static_cast<std::ptrdiff_t>(field.offset));
}

// Decimal digits packed two to a byte, right-aligned.
void PutPackedDigits(std::span<uint8_t> sector, layout::Field field, std::string_view text,
                     const char* name) {
    std::string digits(text);
    // Digits only; an empty text packs as all zero bytes, which PhoneText reads back as no number.
    if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        throw std::invalid_argument(std::string(name) + " is not digits: " + digits);
    }
    if (digits.size() > field.size * 2) {
        throw std::invalid_argument(std::string(name) +
                                    " has too many digits: " + std::string(text));
    }
    // Left-pads with zeros to two digits per byte: in a two-byte field, 123 becomes 0123 and packs
    // as 0x01 0x23.
    digits.insert(0, field.size * 2 - digits.size(), '0');
    for (std::size_t i = 0; i < field.size; ++i) {
        sector[field.offset + i] =
            static_cast<uint8_t>((digits[2 * i] - '0') << 4 | (digits[2 * i + 1] - '0'));
    }
}

template <std::size_t N>
void PutMarks(std::span<uint8_t> sector, const std::array<layout::Mark, N>& marks) {
    for (const layout::Mark& mark : marks) {
        sector[mark.offset] = mark.value;
    }
}

void Seal(std::span<uint8_t> sector) {
    // Must run after every field of the sector is written, since the check byte covers them all.
    sector.back() = CardCrc8(sector.data(), sector.size() - 1);
}

uint32_t SerialOf(const std::string& memberCode) {
    uint32_t serial = 0;
    const auto [end, error] =
        std::from_chars(memberCode.data(), memberCode.data() + memberCode.size(), serial, 16);
    // Needs exactly eight hex digits, in either case, with nothing after them.
    if (memberCode.size() != 8 || error != std::errc() ||
        end != memberCode.data() + memberCode.size()) {
        throw std::invalid_argument("MemberCode is not 8 hexadecimal digits: " + memberCode);
    }
    return serial;
}

}  // namespace

TMemberCardImage EncodeMemberCard(const TMemberRecord& record, uint8_t scheme, uint16_t issuer) {
    TMemberCardImage image;
    image.Serial = SerialOf(record.MemberCode);

    PutMarks(image.Sector0, layout::kShopMarks);
    // Sector 0 gets the shop marks and then its check byte.
    Seal(image.Sector0);

    const std::span<uint8_t> sector2(image.Sector2);
    PutText(sector2, layout::kCerNO, record.CerNO, "CerNO");
    PutText(sector2, layout::kMemberName, record.MemberName, "MemberName");
    sector2[layout::kCerType] = record.CerType;
    sector2[layout::kMemberSex] = record.MemberSex;
    sector2[layout::kSchemeCode] = scheme;
    // The issuer code is stored low byte first, as DecodeMemberCard reads it.
    sector2[layout::kIssuerCode.offset] = static_cast<uint8_t>(issuer);
    sector2[layout::kIssuerCode.offset + 1] = static_cast<uint8_t>(issuer >> 8);
    Seal(sector2);

    const std::span<uint8_t> sector4(image.Sector4);
    PutText(sector4, layout::kCerNewAddr, record.CerNewAddr, "CerNewAddr");
    PutPackedDigits(sector4, layout::kMobilePhone, record.MobilePhone, "MobilePhone");
    const std::string& birthday = record.MemBirthday;
    // Only the shape YYYY-MM-DD is checked here; the digits are packed as YYYYMMDD, and an empty
    // birthday packs as zeros.
    if (!birthday.empty() && (birthday.size() != 10 || birthday[4] != '-' || birthday[7] != '-')) {
        throw std::invalid_argument("MemBirthday is not YYYY-MM-DD: " + birthday);
    }
    const std::string birthdayDigits =
        birthday.empty() ? "" : birthday.substr(0, 4) + birthday.substr(5, 2) + birthday.substr(8);
    PutPackedDigits(sector4, layout::kMemBirthday, birthdayDigits, "MemBirthday");
    Seal(sector4);

    // The third value block is always written as 0.
    image.Values = {record.StoreMoney, record.MemberPoints, 0};
    return image;
}

CivilDate LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    // Each platform's reentrant local-time call fills a local tm instead of shared static storage.
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    // tm counts years from 1900 and months from 0.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

namespace {

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // month must be 1..12; ParseCivilDate checks it before calling.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// Days since 1970-01-01 in the proleptic Gregorian calendar.
long long DaysFromCivil(const CivilDate& date) {
    // Counts years from March so the leap day ends the year; January and February belong to the
    // year before.
    const long long year = date.month <= 2 ? date.year - 1 : date.year;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yearOfEra = year - era * 400;
    const long long monthFromMarch = date.month > 2 ? date.month - 3 : date.month + 9;
    // March is month 0, giving (153*0+2)/5 = 0 days; January is month 10, giving (1530+2)/5 = 306
    // days after March 1.
    const long long dayOfYear = (153 * monthFromMarch + 2) / 5 + date.day - 1;
    const long long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days; subtracting 719468 makes the epoch day 0.
    return era * 146097 + dayOfEra - 719468;
}

// The number written by the decimal digits text[first, first + count), or -1.
int DecimalField(std::string_view text, std::size_t first, std::size_t count) {
    int value = 0;
    for (const char digit : text.substr(first, count)) {
        if (digit < '0' || digit > '9') {
            return -1;
        }
        // Each character must be a digit; the first one that is not gives -1.
        value = value * 10 + (digit - '0');
    }
    return value;
}

}  // namespace

std::optional<CivilDate> ParseCivilDate(std::string_view text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') {
        return std::nullopt;
    }
    const CivilDate date{DecimalField(text, 0, 4), DecimalField(text, 5, 2),
                         DecimalField(text, 8, 2)};
    // A -1 from DecimalField fails the year, month or day check; year 0 is refused too.
    if (date.year < 1 || date.month < 1 || date.month > 12 || date.day < 1 ||
        date.day > DaysInMonth(date.year, date.month)) {
        return std::nullopt;
    }
    return date;
}

// Counts whole 365-day years between birth and today: 400 days gives 1, a birthday 400 days in the
// future gives -1, and one 200 days ahead gives 0.
int AgeFromBirthday(std::string_view birthday, CivilDate today) {
    const auto birth = ParseCivilDate(birthday);
    if (!birth) {
        throw DateError("'" + std::string(birthday) + "' is not a valid date.");
    }
    // Integer division truncates toward zero, as the age rule asks for future birthdays too.
    return static_cast<int>((DaysFromCivil(today) - DaysFromCivil(*birth)) / 365);
}

}  // namespace kx
