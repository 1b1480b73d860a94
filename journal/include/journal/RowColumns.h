#pragma once
// The columns of a journal row: the one place that says what a row holds, in what range, and how
// it enters the canonical bytes. The journal's SQLite table and statements, the central
// database's table, COPY list and SQL hash, and every reader of rows are made from this table.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "journal/JournalRow.h"

namespace kx {

// How a value enters the canonical bytes: an integer little-endian in this many bytes (signed
// two's complement for I32 and I64), a text as a u32 byte count and its UTF-8.
enum class Encoding { U8, I32, U32, I64, Text };

// The bytes of an integer encoding; 0 for Text.
constexpr int IntegerWidth(Encoding encoding) {
    switch (encoding) {
        case Encoding::U8:
            return 1;
        case Encoding::I32:
        case Encoding::U32:
            return 4;
        case Encoding::I64:
            return 8;
        case Encoding::Text:
            break;
    }
    return 0;
}

// How a column says it holds nothing.
enum class Absence {
    Never,  // it always holds a value
    Flag,   // a u8 1 or 0 before the value; the value is 0 when there is none
    Zero,   // the value 0, which is outside the column's range
    // No bytes at all when there is none, a u8 1 before the value otherwise: a column added after
    // journals were written, so their rows keep their bytes. The last column only, so the end of
    // the bytes tells it apart.
    Trailing,
};

// A value as the stores hold it: nothing (NULL), an integer, or a text.
using ColumnValue = std::variant<std::monostate, int64_t, std::string>;
// The same without its own copy of a text: what a row's column reads as, valid while the row is.
using ColumnView = std::variant<std::monostate, int64_t, std::string_view>;
ColumnView ViewOf(const ColumnValue& value);

struct RowColumn {
    std::string_view name;  // in the journal's SQLite table and in the central kx_rows
    Encoding encoding;
    Absence absence;
    int64_t min;  // the range of a value that is there; of a text, its length in bytes
    int64_t max;
    ColumnView (*get)(const JournalRow&);
    void (*set)(JournalRow&, ColumnValue);  // a text is moved into its field
};

// In the order of the canonical bytes, after the format byte and the journal id; seq first.
std::span<const RowColumn> RowColumns();

// What is out of range in the row, as "amount 4294967296 is outside 0 to 4294967295" for the
// first such column; nothing when every value is in range.
std::optional<std::string> OutOfRange(const JournalRow& row);
// The same for one value of the column, as a store holds it (before it is cast to its field).
std::optional<std::string> OutOfRange(const RowColumn& column, const ColumnView& value);

}  // namespace kx
