/*
 * Text helpers for kxaudit's output: amounts in yuan from cents, a row's local date and time,
 * UTF-8 checking with escaping of bytes that do not print, and comma lists. LocalClockOf turns a
 * row's UTC milliseconds plus its own stored offset into a calendar date and a time of day through
 * FloorDiv and CivilFromDays, and LocalDate and LocalTime format that result. Printable relies on
 * Utf8Length to decide which bytes pass through and which are escaped.
 */
#include "AuditText.h"

#include <cstdio>
#include <cstdlib>

namespace kx::audit {
namespace {

struct LocalClock {
    int year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a proleptic Gregorian date (H. Hinnant's civil_from_days).
void CivilFromDays(int64_t days, int& year, unsigned& month, unsigned& day) {
    // After the offset, years run March to February, so a leap day falls at a year's end, and the
    // count splits into 400-year eras of 146097 days. Day 0 gives era 4, dayOfEra 135080,
    // yearOfEra 369, dayOfYear 306 and shiftedMonth 10, hence month 1, day 1 and year 369 + 1600 +
    // 1 = 1970.
    days += 719468;
    // Subtracting 146096 before dividing makes the division floor for negative counts, so days
    // before era 0 land in a negative era.
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    // shiftedMonth 0 is March and 10 is January, which is why January and February add one to the
    // year.
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

// Rounds toward minus infinity: FloorDiv(-1500, 1000) is -2, not -1, so times before the epoch
// still split into a day and a non-negative second of that day.
int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

LocalClock LocalClockOf(const JournalRow& row) {
    // The row's stored offset is applied, not the machine's zone. With utcOffsetSeconds 28800, a
    // row at UTC second 0 shows as 08:00:00.
    const int64_t seconds = FloorDiv(row.utcMillis, 1000) + row.utcOffsetSeconds;
    const int64_t days = FloorDiv(seconds, 86400);
    const auto inDay = static_cast<unsigned>(seconds - days * 86400);
    LocalClock clock{};
    CivilFromDays(days, clock.year, clock.month, clock.day);
    clock.hour = inDay / 3600;
    clock.minute = inDay / 60 % 60;
    clock.second = inDay % 60;
    return clock;
}

}  // namespace

// Sign and digits are formatted separately, so -5 cents prints as -0.05 and 1234 prints as 12.34.
std::string Yuan(int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(cents) / 100),
                  static_cast<long long>(std::llabs(cents) % 100));
    return text;
}

std::string CreditNote(const JournalRow& intent) {
    // Only an intent row with a non-empty check gets the note, written as a space and the check in
    // parentheses; every other row gives empty text.
    return intent.kind == RowKind::Intent && !intent.check.empty() ? " (" + intent.check + ")"
                                                                   : std::string();
}

std::string LocalDate(const JournalRow& row) {
    const LocalClock c = LocalClockOf(row);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", c.year, c.month, c.day);
    return text;
}

std::string LocalTime(const JournalRow& row) {
    const LocalClock c = LocalClockOf(row);
    const int offset = row.utcOffsetSeconds;
    // The offset is shown as the hours and minutes of its absolute value: -12600 seconds is 210
    // minutes, printed -03:30.
    const int offsetMinutes = std::abs(offset) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u %c%02d:%02d", c.year, c.month,
                  c.day, c.hour, c.minute, c.second, offset < 0 ? '-' : '+', offsetMinutes / 60,
                  offsetMinutes % 60);
    return text;
}

// Returns how many bytes the UTF-8 character starting at position at takes, or 0 when the bytes
// there do not form a valid one. at must lie inside the text; reads past the lead byte are guarded
// by the size check below.
size_t Utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        return 1;
    }
    // Shortest forms only, no surrogates, nothing above U+10FFFF.
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // E2 82 AC gives 3, while E0 80 80 gives 0, because after E0 the second byte must be at
        // least A0.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // A character cut off by the end of the text counts as invalid, just like a bad second byte.
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (size_t i = at + 2; i < at + length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

std::string Printable(std::string_view text) {
    std::string shown;
    for (size_t at = 0; at < text.size();) {
        const size_t length = Utf8Length(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        // An invalid or control byte is shown as \x and two hex digits, and only that one byte is
        // consumed. So a, newline, b becomes a\x0ab, and a stray lead byte does not swallow the
        // bytes after it.
        if (length == 0 || byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", byte);
            shown += escaped;
            ++at;
        } else {
            shown.append(text.substr(at, length));
            at += length;
        }
    }
    return shown;
}

std::string CommaList(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        // A comma and a space go before each item once the text built so far is non-empty, and an
        // empty list gives empty text.
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

}  // namespace kx::audit
