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
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned shiftedMonth = (5 * dayOfYear + 2) / 153;
    day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    year = static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

int64_t FloorDiv(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

LocalClock LocalClockOf(const JournalRow& row) {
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

std::string Yuan(int64_t cents) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", cents < 0 ? "-" : "",
                  static_cast<long long>(std::llabs(cents) / 100),
                  static_cast<long long>(std::llabs(cents) % 100));
    return text;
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
    const int offsetMinutes = std::abs(offset) / 60;
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02u:%02u:%02u %c%02d:%02d", c.year, c.month,
                  c.day, c.hour, c.minute, c.second, offset < 0 ? '-' : '+', offsetMinutes / 60,
                  offsetMinutes % 60);
    return text;
}

std::string CommaList(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

std::string PathText(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace kx::audit
