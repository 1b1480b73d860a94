#pragma once
// Rows with every column at the ends of its range (RowColumns()), and values just past an end: what
// every store of rows must keep exactly, or refuse.

#include <string>
#include <vector>

#include "journal/RowColumns.h"

namespace kx::testing {

// A text of `bytes` bytes of UTF-8, multi-byte characters where they fit.
inline std::string TextOfBytes(int64_t bytes) {
    std::string text;
    for (; bytes >= 3; bytes -= 3) {
        text += "店";
    }
    return text + std::string(static_cast<size_t>(bytes), 'x');
}

inline ColumnValue ValueAt(const RowColumn& column, int64_t measure) {
    return column.encoding == Encoding::Text ? ColumnValue(TextOfBytes(measure))
                                             : ColumnValue(measure);
}

// Every column at its minimum; every column at its maximum; every column that may hold nothing
// holding nothing (the others at their minimum). Seqs 1, 2 and 3, each row's hash its own seq.
inline std::vector<JournalRow> RowsAtTheirExtremes() {
    std::vector<JournalRow> rows(3);
    for (const RowColumn& column : RowColumns()) {
        column.set(rows[0], ValueAt(column, column.min));
        column.set(rows[1], ValueAt(column, column.max));
        column.set(rows[2],
                   column.absence == Absence::Never ? ValueAt(column, column.min) : ColumnValue());
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].seq = static_cast<int64_t>(i + 1);
        rows[i].hash[0] = static_cast<uint8_t>(i + 1);
    }
    return rows;
}

struct PastAnEnd {
    const RowColumn* column;
    ColumnValue value;  // one past the column's minimum or maximum
};

// Each end of each column that an int64 can pass.
inline std::vector<PastAnEnd> ValuesPastAnEnd() {
    std::vector<PastAnEnd> past;
    for (const RowColumn& column : RowColumns()) {
        if (column.min > INT64_MIN && !(column.encoding == Encoding::Text && column.min == 0)) {
            past.push_back({&column, ValueAt(column, column.min - 1)});
        }
        if (column.max < INT64_MAX) {
            past.push_back({&column, ValueAt(column, column.max + 1)});
        }
    }
    return past;
}

}  // namespace kx::testing
