#include "journal/RowColumns.h"

#include <gtest/gtest.h>

#include "ExtremeRows.h"
#include "JournalStore.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

using testing::RowsAtTheirExtremes;
using testing::ValuesPastAnEnd;

// Two values of a column never share canonical bytes: each range fits its encoding, and a column
// that says "nothing" by a 0 never holds a 0.
TEST(RowColumns, EveryRangeFitsItsEncodingSoTheBytesCoverEveryValue) {
    for (const RowColumn& column : RowColumns()) {
        SCOPED_TRACE(std::string(column.name));
        EXPECT_LE(column.min, column.max);
        switch (column.encoding) {
            case Encoding::U8:
                EXPECT_GE(column.min, 0);
                EXPECT_LE(column.max, UINT8_MAX);
                break;
            case Encoding::U32:
            case Encoding::Text:  // a byte count
                EXPECT_GE(column.min, 0);
                EXPECT_LE(column.max, UINT32_MAX);
                break;
            case Encoding::I32:
                EXPECT_GE(column.min, INT32_MIN);
                EXPECT_LE(column.max, INT32_MAX);
                break;
            case Encoding::I64:
                break;
        }
        if (column.absence == Absence::Zero) {
            EXPECT_TRUE(column.min > 0 || column.max < 0);
        }
        if (column.absence == Absence::Trailing) {  // else its bytes would run into the next's
            EXPECT_EQ(&column, &RowColumns().back());
        }
    }
}

TEST(RowColumns, ASqliteJournalKeepsEveryColumnAtItsExtremes) {
    const testing::TempFolder folder;
    sqlite::Connection db(folder.path() / "extremes.db",
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    journal::CreateJournalTables(db);
    const std::vector<JournalRow> rows = RowsAtTheirExtremes();
    for (const JournalRow& row : rows) {
        EXPECT_EQ(OutOfRange(row), std::nullopt);
        journal::AppendRow(db, row);
    }
    EXPECT_EQ(journal::AllRows(db), rows);
}

// What the C++ row can hold past an end (an enum of 0, a negative seq, a long text) is named.
TEST(RowColumns, AValuePastAnEndIsNamed) {
    int named = 0;
    for (const auto& [column, value] : ValuesPastAnEnd()) {
        JournalRow row = RowsAtTheirExtremes()[0];
        column->set(row, value);
        if (column->get(row) != ViewOf(value)) {
            continue;  // its C++ type can't hold it: no row can carry it
        }
        const std::optional<std::string> why = OutOfRange(row);
        ASSERT_TRUE(why.has_value()) << column->name;
        EXPECT_EQ(why->rfind(std::string(column->name) + " ", 0), 0u) << *why;
        ++named;
    }
    EXPECT_GT(named, 10);
    JournalRow row;
    row.seq = 1;
    row.kind = RowKind::Intent;
    row.direction = static_cast<MoneyDirection>(0);  // would read back as no direction
    EXPECT_EQ(OutOfRange(row), "direction 0 is outside 1 to 2");
}

}  // namespace
}  // namespace kx
