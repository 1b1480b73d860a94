#pragma once
// Journal rows in the central database, all made from the one column table (journal/RowColumns.h):
// the table kx_rows with a range check on every column, the SQL of a row's canonical bytes and
// hash, the COPY of rows into it, and rows read back from a query.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "journal/JournalRow.h"
#include "journal/RowColumns.h"

namespace kx {

// CREATE TABLE kx_rows: journal_no, the columns, hash; key (journal_no, seq).
std::string CentralRowsTableSql();
// The columns a table had before the purse counter was added: all but the last.
std::span<const RowColumn> ColumnsBeforePurseCounter();
// ALTER TABLE kx_rows adding the range checks that CentralRowsTableSql() has: for a table made
// before they existed (and before the purse counter).
std::string CentralRangeChecksSql();
// ALTER TABLE kx_rows replacing the range check of one column by the column table's range: for a
// range that grew.
std::string CentralRangeCheckAgainSql(std::string_view column);
// ALTER TABLE kx_rows adding the purse counter with its range check, and the hash over it.
std::string CentralPurseCounterSql();
// CREATE OR REPLACE the functions kx_row_bytes(journal_id, kx_rows), the canonical bytes of the
// columns, and kx_row_hash(previous hash, journal_id, kx_rows). Each integer fits the width it is
// encoded in (the range checks see to it), so the hash covers every byte of every column.
std::string CentralRowHashSql(std::span<const RowColumn> columns = RowColumns());

// "journal_no, seq, ..., hash": the columns of kx_rows in the order of CopyRowsData's lines.
std::string CopyColumnList();
// COPY's text format of the rows, each under `journalNo`.
std::string CopyRowsData(int64_t journalNo, const std::vector<JournalRow>& rows);

// The columns of kx_rows that make a JournalRow, for a select list: prefix.seq, prefix.kind ...
std::string CentralRowColumns(const std::string& prefix);
// The JournalRow in `fields` from column `first` on, selected by CentralRowColumns (no hash).
JournalRow CentralRowFrom(const std::vector<std::optional<std::string>>& fields, size_t first);

}  // namespace kx
