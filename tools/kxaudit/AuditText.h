#pragma once
// How kxaudit writes money, times and rows.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "journal/JournalRow.h"

namespace kx::audit {

// Cents as yuan with two decimals, exactly: 875 -> "8.75", -5 -> "-0.05".
std::string Yuan(int64_t cents);
// The counter's local date of a row, "YYYY-MM-DD".
std::string LocalDate(const JournalRow& row);
// The counter's local time of a row with its offset, "YYYY-MM-DD HH:MM:SS +08:00".
std::string LocalTime(const JournalRow& row);

// "a, b, c".
std::string CommaList(const std::vector<std::string>& items);
// A path as UTF-8 text.
std::string PathText(const std::filesystem::path& path);

}  // namespace kx::audit
