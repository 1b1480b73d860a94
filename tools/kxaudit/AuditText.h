#pragma once
// How kxaudit writes money, times and rows.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JournalRow.h"

namespace kx::audit {

// Cents as yuan with two decimals, exactly: 875 -> "8.75", -5 -> "-0.05".
std::string Yuan(int64_t cents);
// " (credit 17)" for an intent that applies a pending credit of the central database, else empty.
std::string CreditNote(const JournalRow& intent);
// The counter's local date of a row, "YYYY-MM-DD".
std::string LocalDate(const JournalRow& row);
// The counter's local time of a row with its offset, "YYYY-MM-DD HH:MM:SS +08:00".
std::string LocalTime(const JournalRow& row);

// The length of the well-formed UTF-8 character at text[at] (1 to 4 bytes), or 0 when the byte
// there begins none.
size_t Utf8Length(std::string_view text, size_t at);
// Text safe to show on a terminal whatever a journal holds: control characters, and bytes that
// are not UTF-8, as \xNN (an ESC sequence in a serial shows as \x1b[...).
std::string Printable(std::string_view text);

// "a, b, c".
std::string CommaList(const std::vector<std::string>& items);

}  // namespace kx::audit
