/*
 * Converts typed yuan to cents by checking and splicing digits, with no floating point.
 */
#include "YuanText.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace kx::tool {

std::optional<uint32_t> CentsOfYuanText(std::string_view text) {
    const auto isDigits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // Refuses signs, spaces, an empty whole part (".5", ""), a trailing point ("12.") and three
    // decimals.
    if (!isDigits(whole) || !isDigits(fraction) || whole.empty() || whole.size() > 10 ||
        (point != std::string_view::npos && (fraction.empty() || fraction.size() > 2))) {
        return std::nullopt;
    }
    // The fraction is padded to two digits: "12" gives "1200", "12.3" gives "1230", "12.34" gives
    // "1234".
    const std::string digits = std::string(whole) + (std::string(fraction) + "00").substr(0, 2);
    uint64_t cents = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), cents);
    // Twelve digits always fit in uint64_t, so the range check does the work: "42949672.96" gives
    // 4294967296 and is refused.
    if (error != std::errc() || end != digits.data() + digits.size() || cents > UINT32_MAX) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(cents);
}

}  // namespace kx::tool
