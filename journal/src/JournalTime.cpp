/*
 * Reads the system clock once and returns its milliseconds since the Unix epoch together with the
 * local zone's UTC offset in seconds at that instant.
 */
#include <chrono>
#include <ctime>

#include "journal/CounterJournal.h"

namespace kx {

JournalTime SystemJournalTime() {
    const auto now = std::chrono::system_clock::now();
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
    // _mkgmtime reads the local time as if it were UTC, so subtracting the real time gives the
    // offset: local 14:00 at 12:00 UTC gives 7200.
    const auto offset = _mkgmtime(&local) - seconds;
#else
    localtime_r(&seconds, &local);
    const auto offset = local.tm_gmtoff;
#endif
    return {static_cast<int64_t>(millis), static_cast<int32_t>(offset)};
}

}  // namespace kx
