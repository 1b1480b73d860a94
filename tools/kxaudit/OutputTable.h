#pragma once
// kxaudit's answers as one table written three ways: aligned columns for people, CSV for
// spreadsheets, JSON for programs.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kx::audit {

enum class Format { Table, Csv, Json };

// "table" (or "text", for an answer of lines), "csv" or "json".
std::optional<Format> FormatNamed(std::string_view name);

enum class ColumnKind {
    Text,
    Count,
    Money,  // cents: yuan with two decimals in a table and CSV; "<name>_cents" in JSON
};

struct Column {
    std::string name;
    ColumnKind kind = ColumnKind::Text;
};

// Nothing (blank; null in JSON), text, or a count or cents.
using Cell = std::variant<std::monostate, std::string, int64_t>;

struct Table {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows;
    // Read from journals whose check was skipped (--unverified): said in the first line of a
    // table or CSV, and in each JSON object.
    bool unverified = false;
};

// The first line of an answer read from unchecked journals.
inline constexpr const char* kUnverifiedLine =
    "unverified: read without checking the journals' chains and rows\n";

std::string Render(const Table& table, Format format);

// One row as a JSON object of the columns from firstColumn on; money as "<name>_cents".
std::string JsonRow(const Table& table, const std::vector<Cell>& row, size_t firstColumn = 0);

// Text as a JSON string literal, quotes included.
std::string JsonString(std::string_view text);

}  // namespace kx::audit
