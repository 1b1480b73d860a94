/*
 * Turns a Table of typed cells into an aligned text table, CSV or a JSON array, chosen by Render
 * from the Format. Text and CSV cells go through CellText, where money prints through Yuan; JSON
 * rows go through JsonRow, where money stays integer cents under a key ending in "_cents". When
 * the table is unverified, text and CSV put kUnverifiedLine before the header, while JSON marks
 * each row instead. Every JSON string literal is written by JsonString, which escapes quotes,
 * backslashes and control bytes and replaces bytes that are not UTF-8.
 */
#include "OutputTable.h"

#include <algorithm>
#include <cstdio>

#include "AuditText.h"

namespace kx::audit {
namespace {

// An empty cell is "" in text and CSV, while JsonRow writes null for it instead.
std::string CellText(const Column& column, const Cell& cell) {
    if (std::holds_alternative<std::monostate>(cell)) {
        return "";
    }
    if (const auto* text = std::get_if<std::string>(&cell)) {
        return *text;
    }
    const int64_t number = std::get<int64_t>(cell);
    return column.kind == ColumnKind::Money ? Yuan(number) : std::to_string(number);
}

// Characters, not bytes: UTF-8 continuation bytes take no room.
size_t Width(std::string_view text) {
    // Counts the bytes that are not of the form 10xxxxxx: "é" is the two bytes C3 A9, only C3
    // counts, so its width is 1.
    return static_cast<size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

std::string RenderAligned(const Table& table) {
    std::vector<size_t> widths;
    for (const Column& column : table.columns) {
        widths.push_back(Width(column.name));
    }
    for (const auto& row : table.rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            // Widths are measured on the Printable text because that is what gets printed;
            // measuring the raw text would misalign a column wherever Printable changes the
            // length.
            widths[i] = std::max(widths[i], Width(Printable(CellText(table.columns[i], row[i]))));
        }
    }
    // Cells are shown as Printable text: a journal's bytes never reach the terminal raw.
    auto line = [&](const std::vector<std::string>& cells) {
        std::string text;
        for (size_t i = 0; i < cells.size(); ++i) {
            const std::string pad(widths[i] - Width(cells[i]), ' ');
            // Count and money columns are right-aligned, text columns left-aligned.
            const bool right = table.columns[i].kind != ColumnKind::Text;
            text += (i == 0 ? "" : "  ") + (right ? pad + cells[i] : cells[i] + pad);
        }
        // Drops the padding after a left-aligned last column. For a line of spaces only,
        // find_last_not_of gives npos, npos + 1 wraps to 0, and the whole line is erased.
        text.erase(text.find_last_not_of(' ') + 1);
        return text + "\n";
    };
    std::vector<std::string> names;
    for (const Column& column : table.columns) {
        names.push_back(column.name);
    }
    std::string text = (table.unverified ? kUnverifiedLine : "") + line(names);
    for (const auto& row : table.rows) {
        std::vector<std::string> cells;
        for (size_t i = 0; i < row.size(); ++i) {
            cells.push_back(Printable(CellText(table.columns[i], row[i])));
        }
        text += line(cells);
    }
    return text;
}

// A text cell that a spreadsheet would take for a formula (=, +, - or @ first) gets a ' before
// it, which shows the text as it is.
std::string CsvField(std::string text, ColumnKind kind) {
    // Only Text columns get the quote, header names included, so a negative count such as -5 keeps
    // its bare minus sign and stays a number.
    if (kind == ColumnKind::Text && !text.empty() &&
        std::string_view("=+-@").find(text[0]) != std::string_view::npos) {
        text.insert(0, 1, '\'');
    }
    // Fields with a comma, quote or line break are quoted with inner quotes doubled: a"b becomes
    // "a""b".
    if (text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = "\"";
    for (const char c : text) {
        quoted += c == '"' ? "\"\"" : std::string(1, c);
    }
    return quoted + "\"";
}

std::string RenderCsv(const Table& table) {
    std::string text = table.unverified ? kUnverifiedLine : "";
    for (size_t i = 0; i < table.columns.size(); ++i) {
        text += (i == 0 ? "" : ",") + CsvField(table.columns[i].name, ColumnKind::Text);
    }
    text += "\n";
    for (const auto& row : table.rows) {
        for (size_t i = 0; i < row.size(); ++i) {
            text += (i == 0 ? "" : ",") +
                    CsvField(CellText(table.columns[i], row[i]), table.columns[i].kind);
        }
        text += "\n";
    }
    return text;
}

std::string RenderJson(const Table& table) {
    std::string text = "[";
    for (size_t r = 0; r < table.rows.size(); ++r) {
        std::string row = JsonRow(table, table.rows[r]);
        if (table.unverified) {
            // Inserted right after the row's opening brace, so "unverified" is the first key of
            // every row.
            row.insert(1, "\"unverified\": true, ");
        }
        text += (r == 0 ? "\n  " : ",\n  ") + row;
    }
    // An empty table prints "[]" on one line.
    return text + (table.rows.empty() ? "]\n" : "\n]\n");
}

}  // namespace

std::optional<Format> FormatNamed(std::string_view name) {
    // "text" is taken as another name for the table format; any other unknown name gives nullopt
    // for the caller to reject.
    if (name == "table" || name == "text") {
        return Format::Table;
    }
    if (name == "csv") {
        return Format::Csv;
    }
    if (name == "json") {
        return Format::Json;
    }
    return std::nullopt;
}

std::string Render(const Table& table, Format format) {
    switch (format) {
        case Format::Csv:
            return RenderCsv(table);
        case Format::Json:
            return RenderJson(table);
        case Format::Table:
            break;
    }
    // Format::Table reaches here by breaking out of the switch.
    return RenderAligned(table);
}

// Columns before firstColumn are left out. A money column named amount holding 1250 is written as
// "amount_cents": 1250.
std::string JsonRow(const Table& table, const std::vector<Cell>& row, size_t firstColumn) {
    std::string text = "{";
    for (size_t i = firstColumn; i < table.columns.size(); ++i) {
        const Column& column = table.columns[i];
        const Cell& cell = row[i];
        const std::string key =
            column.kind == ColumnKind::Money ? column.name + "_cents" : column.name;
        text += (i == firstColumn ? "" : ", ") + JsonString(key) + ": ";
        if (const auto* string = std::get_if<std::string>(&cell)) {
            text += JsonString(*string);
        } else if (const auto* number = std::get_if<int64_t>(&cell)) {
            text += std::to_string(*number);
        } else {
            text += "null";
        }
    }
    return text + "}";
}

std::string JsonString(std::string_view text) {
    std::string literal = "\"";
    for (size_t at = 0; at < text.size();) {
        const char c = text[at];
        const size_t length = Utf8Length(text, at);
        // A length of 0 means the byte at this point does not start valid UTF-8; one byte is
        // skipped below, so each bad byte becomes one replacement character.
        if (length == 0) {
            literal += "\\ufffd";  // a byte that is no UTF-8: the replacement character
        } else if (c == '"' || c == '\\') {
            literal += '\\';
            literal += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            literal += escape;
        } else {
            literal.append(text.substr(at, length));
        }
        at += length == 0 ? 1 : length;
    }
    return literal + "\"";
}

}  // namespace kx::audit
