/*
 * Keeps a journal's rows in an SQLite file where rows may only be appended, each row hashed onto
 * the one before it, and checks a file against that shape. The table's columns come from
 * RowColumns(): that one list builds the CREATE statement, the SELECT column list, the INSERT in
 * AppendRow and the order ReadRow reads, so all four agree on positions. Readers call
 * SchemaProblem or WhatIsIn before other queries, and BoundWork limits each statement. Writers
 * append a row inside their transaction and then move the single journal_meta head row.
 * VerifyJournal walks every row from the chain start and turns a damaged file into an
 * IntegrityReport, while Failure maps SQLite codes to JournalError reasons.
 */
#include "JournalStore.h"

#include <algorithm>
#include <utility>

#include "RowRules.h"
#include "crypto/SystemCrypto.h"
#include "journal/JournalFormat.h"
#include "journal/RowColumns.h"
#include "platform/Utf8Path.h"
#include "settings/WritePermission.h"

namespace kx::journal {
namespace {

namespace fs = std::filesystem;

// Rows are only ever added: the triggers stop an edit made by mistake through SQLite itself,
// and the hash chain shows one made any other way. %ROWS% is the table of rows.
constexpr std::string_view kCreateTables = R"(
CREATE TABLE journal_meta (
    journal_id BLOB NOT NULL,
    format INTEGER NOT NULL,
    head_seq INTEGER NOT NULL,
    head_hash BLOB NOT NULL
);
%ROWS%
CREATE INDEX journal_rows_by_card ON journal_rows (serial, kind, seq);
CREATE INDEX journal_rows_by_intent ON journal_rows (intent_seq) WHERE intent_seq IS NOT NULL;
CREATE TRIGGER journal_rows_never_change BEFORE UPDATE ON journal_rows
BEGIN SELECT RAISE(ABORT, 'journal rows are never changed'); END;
CREATE TRIGGER journal_rows_never_deleted BEFORE DELETE ON journal_rows
BEGIN SELECT RAISE(ABORT, 'journal rows are never deleted'); END;
)";

// INSERT OR REPLACE deletes the row it replaces without firing delete triggers: an insert goes
// only right after the head. Journals made before it get it at their next write.
constexpr const char* kAppendOnly = R"(
CREATE TRIGGER IF NOT EXISTS journal_rows_only_appended BEFORE INSERT ON journal_rows
WHEN NEW.seq IS NOT (SELECT head_seq + 1 FROM journal_meta)
BEGIN SELECT RAISE(ABORT, 'journal rows are only added after the head'); END;
)";

// Made with IF NOT EXISTS at every mark, so only the first SetShippedSeq creates it; neither the
// chain nor journal_meta covers this table.
constexpr const char* kShippedTable =
    "CREATE TABLE IF NOT EXISTS journal_shipped (central TEXT PRIMARY KEY, seq INTEGER NOT NULL, "
    "utc_ms INTEGER NOT NULL)";

// A statement may run this many of SQLite's instructions, and this many more per byte of the
// file: a full read of the rows takes well under one per byte.
constexpr uint64_t kWorkBase = 20'000'000;
constexpr uint64_t kWorkPerByte = 8;

// Only Trailing columns (purse_counter in RowColumns) are missing from a table as first made;
// these are the ones AddColumnsSql adds and RowColumnList may replace by NULL.
bool Added(const RowColumn& column) {
    return column.absence == Absence::Trailing;
}

// Whether the journal's table has the columns added after it was first made: a journal gets them
// with its first row that holds one of them, so a journal that never sees a secured card keeps
// the table (and file) it would have had without them.
bool HasAddedColumns(sqlite::Connection& db) {
    // Looks only for the last column of RowColumns(), which is the Trailing one; AddColumnsSql
    // adds every Trailing column in a single Execute, so the last one stands for all of them.
    sqlite::Statement s(db,
                        "SELECT count(*) FROM pragma_table_info('journal_rows') WHERE name = ?");
    s.Bind(1, RowColumns().back().name);
    s.Step();
    return s.Integer(0) != 0;
}

// One ALTER per Trailing column, run as one Execute. ExpectedSchema runs the same text, so the
// expected table SQL matches what SQLite records after these ALTERs.
std::string AddColumnsSql() {
    std::string sql;
    for (const RowColumn& column : RowColumns()) {
        if (Added(column)) {
            sql +=
                "ALTER TABLE journal_rows ADD COLUMN " + std::string(column.name) + " INTEGER;\n";
        }
    }
    return sql;
}

// The columns of RowColumns(), then the hash: the order ReadRow expects. A column the table does
// not have yet reads as NULL.
std::string RowColumnList(bool added) {
    std::string list;
    for (const RowColumn& column : RowColumns()) {
        // Keeps positions fixed: with an older table the Trailing column is selected as the
        // literal NULL, so the hash is still the column right after all of RowColumns(), where
        // ReadRow counts it.
        list += (Added(column) && !added ? std::string("NULL") : std::string(column.name)) + ", ";
    }
    return list + "hash";
}

// seq, the first column, is the key. Without the added columns: they come by AddColumnsSql().
std::string CreateTablesSql() {
    std::string rows = "CREATE TABLE journal_rows (\n";
    for (const RowColumn& column : RowColumns()) {
        if (Added(column)) {
            continue;
        }
        // Text columns become TEXT and all others INTEGER. The first column is the PRIMARY KEY and
        // Absence::Never columns are NOT NULL, so SQLite itself refuses a missing required value.
        rows += "    " + std::string(column.name) +
                (column.encoding == Encoding::Text ? " TEXT" : " INTEGER") +
                (&column == RowColumns().data()     ? " PRIMARY KEY"
                 : column.absence == Absence::Never ? " NOT NULL"
                                                    : "") +
                ",\n";
    }
    rows += "    hash BLOB NOT NULL\n);";
    std::string sql(kCreateTables);
    // Swaps the six characters of %ROWS% for the journal_rows statement, which must come before
    // the indexes and triggers that refer to it in kCreateTables.
    return sql.replace(sql.find("%ROWS%"), 6, rows);
}

std::string SelectRows(sqlite::Connection& db, const std::string& where) {
    // The schema is asked on every query, so a statement prepared after AppendRow added the
    // columns reads them.
    return "SELECT " + RowColumnList(HasAddedColumns(db)) + " FROM journal_rows " + where;
}

template <size_t N>
std::array<uint8_t, N> FixedBlob(const sqlite::Statement& s, int column) {
    const std::span<const uint8_t> bytes = s.Blob(column);
    std::array<uint8_t, N> fixed{};
    // A shorter blob leaves the remaining bytes zero and a longer one is cut to N bytes, so the
    // array is always filled without reading past the blob.
    std::copy_n(bytes.begin(), std::min(bytes.size(), N), fixed.begin());
    return fixed;
}

// Rows no reader takes, checked or not: a seq below 1, an offset outside ±18 hours.
void CheckReadable(const sqlite::Statement& s) {
    // Column 0 is seq and column 3 is utc_offset_s in RowColumnList's order. These limits hold
    // even when no `stored` check is asked for, so every reader throws SQLITE_CORRUPT, which
    // Failure reports as a damaged file.
    const int64_t seq = s.Integer(0);
    const int64_t offset = s.Integer(3);
    if (seq < 1) {
        throw sqlite::Error(SQLITE_CORRUPT, "it holds a row numbered " + std::to_string(seq));
    }
    const RowColumn& offsets = RowColumns()[3];  // utc_offset_s, read above
    // The bounds come from RowColumns: -64800 to 64800 s, that is 18 × 3600.
    if (offset < offsets.min || offset > offsets.max) {
        throw sqlite::Error(SQLITE_CORRUPT, "row " + std::to_string(seq) + " has a UTC offset of " +
                                                std::to_string(offset) + " s, outside ±18 hours");
    }
}

// What is wrong with a value as stored, before it is cast to its field (-5 in amount is not
// 4294967291): of another type than its column's, or out of its range. `type` is SQLite's before
// the value was read, which may convert it.
std::optional<std::string> StoredValueProblem(const RowColumn& column, int type,
                                              const ColumnValue& value) {
    const bool text = column.encoding == Encoding::Text;
    // A NULL passes this test and goes on to OutOfRange, which calls it missing only for an
    // Absence::Never column. Example: -5 in amount is an INTEGER, so it reaches OutOfRange and
    // reads "amount -5 is outside 0 to 4294967295".
    if (type != SQLITE_NULL && type != (text ? SQLITE_TEXT : SQLITE_INTEGER)) {
        return std::string(column.name) + " holds a value of another type";
    }
    return OutOfRange(column, ViewOf(value));
}

// The row the statement stands on, each column read once. With `stored`, also what is wrong with
// the first value as stored that no journal writes, its hash included.
JournalRow ReadRow(const sqlite::Statement& s, std::optional<std::string>* stored = nullptr) {
    JournalRow row;
    int index = 0;
    for (const RowColumn& column : RowColumns()) {
        // The type is taken before Text or Integer is called, since those may convert the value
        // and the type check must see how it was stored.
        const int type = s.Type(index);
        ColumnValue value = type == SQLITE_NULL                 ? ColumnValue()
                            : column.encoding == Encoding::Text ? ColumnValue(s.Text(index))
                                                                : ColumnValue(s.Integer(index));
        // Only the first problem is kept: once *stored is set, later columns are not checked.
        if (stored && !*stored) {
            *stored = StoredValueProblem(column, type, value);
        }
        column.set(row, std::move(value));
        ++index;
    }
    // RowHash{}.size() is 32. A hash of another type or length is named here, while FixedBlob
    // below still pads or cuts it.
    if (stored && !*stored &&
        (s.Type(index) != SQLITE_BLOB || s.Blob(index).size() != RowHash{}.size())) {
        *stored = "its hash is not 32 bytes";
    }
    row.hash = FixedBlob<32>(s, index);
    // Runs after the loop, once the row is read whole; it throws instead of returning a row whose
    // seq or offset no reader accepts.
    CheckReadable(s);  // seq and utc_offset_s, read as integers above
    return row;
}

std::vector<JournalRow> ReadAll(sqlite::Statement& s) {
    std::vector<JournalRow> rows;
    while (s.Step()) {
        rows.push_back(ReadRow(s));
    }
    return rows;
}

struct SchemaObject {
    std::string type;
    std::string name;
    std::string table;
    std::string sql;  // as SQLite keeps it; empty for its own indexes

    bool operator==(const SchemaObject&) const = default;
};

std::vector<SchemaObject> Schema(sqlite::Connection& db) {
    std::vector<SchemaObject> objects;
    // No ORDER BY is needed: SchemaProblem compares with std::find, so the order the objects come
    // in does not matter.
    sqlite::Statement s(db, "SELECT type, name, tbl_name, sql FROM sqlite_schema");
    while (s.Step()) {
        objects.push_back({s.Text(0), s.Text(1), s.Text(2), s.Text(3)});
    }
    return objects;
}

// Every object a journal may hold, exactly as SQLite keeps it: made by the same statements, with
// the added columns or without.
std::vector<SchemaObject> ExpectedSchema(bool added) {
    // A fresh in-memory database runs the very statements a journal is made with. Each object's
    // sql text can then be compared exactly as SQLite writes it, whitespace included, rather than
    // against hand-written copies.
    sqlite::Connection db(std::string(":memory:"),
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
    db.Execute(CreateTablesSql().c_str());
    if (added) {
        db.Execute(AddColumnsSql().c_str());
    }
    // Runs the append-only trigger and then kShippedTable, as CreateJournalTables and
    // SetShippedSeq do. A real journal may lack both, which SchemaProblem allows.
    db.Execute(kAppendOnly);
    db.Execute(kShippedTable);
    return Schema(db);
}

std::optional<std::string> SchemaProblem(const std::vector<SchemaObject>& found,
                                         const std::vector<SchemaObject>& expected) {
    for (const SchemaObject& object : found) {
        if (std::find(expected.begin(), expected.end(), object) == expected.end()) {
            // Any object that is not in the expected list, such as a view or an extra trigger,
            // makes the file something else.
            return "it holds the " + object.type + " " + object.name + ", which a journal does not";
        }
    }
    for (const SchemaObject& object : expected) {
        // journal_shipped and its own index (tbl_name journal_shipped) appear only after the first
        // shipped mark, and the append-only trigger only after an older journal's next write, so
        // they may be missing; an altered copy of them still fails the first loop.
        const bool optional =
            object.table == "journal_shipped" || object.name == "journal_rows_only_appended";
        if (!optional && std::find(found.begin(), found.end(), object) == found.end()) {
            return "it lacks the " + object.type + " " + object.name + " of a journal";
        }
    }
    return std::nullopt;
}

std::string TheFirstRowsMissing(int64_t from, int64_t to) {
    // Example: from 3 to 4 gives "rows 3 to 4 are missing (deleted)"; from 5 to 5 gives "row 5 is
    // missing (deleted)".
    return from == to ? "row " + std::to_string(from) + " is missing (deleted)"
                      : "rows " + std::to_string(from) + " to " + std::to_string(to) +
                            " are missing (deleted)";
}

}  // namespace

Contents WhatIsIn(sqlite::Connection& db) {
    // A schema problem on a file with no objects at all means Nothing, as for a new file. Objects
    // that are not exactly a journal's mean SomethingElse.
    return SchemaProblem(db) ? (Schema(db).empty() ? Contents::Nothing : Contents::SomethingElse)
                             : Contents::Journal;
}

std::optional<std::string> SchemaProblem(sqlite::Connection& db) {
    // Built from ExpectedSchema once, on the first call; C++ runs the initialisation of these
    // function statics only once, even across threads.
    static const std::vector<SchemaObject> before = ExpectedSchema(false);
    static const std::vector<SchemaObject> after = ExpectedSchema(true);
    const std::vector<SchemaObject> found = Schema(db);
    // The table as first made, or with the added columns: either shape whole, nothing else.
    auto problem = SchemaProblem(found, before);
    // A file mixing the two shapes fails against both, and the problem reported is the one against
    // the table as first made.
    if (problem && !SchemaProblem(found, after)) {
        return std::nullopt;
    }
    return problem;
}

sqlite::Error NotAJournal(const std::string& why) {
    return sqlite::Error(SQLITE_NOTADB, why);
}

// The trigger is IF NOT EXISTS, so calling this on a journal that already has it changes nothing.
void AddAppendOnlyTrigger(sqlite::Connection& db) {
    db.Execute(kAppendOnly);
}

void BoundWork(sqlite::Connection& db, const fs::path& file) {
    std::error_code error;
    fs::path wal = file;
    wal += "-wal";
    const uintmax_t bytes = fs::file_size(file, error) + fs::file_size(wal, error);
    // Example: a 1,000,000-byte file with a 500,000-byte -wal file gets 20,000,000 + 8 × 1,500,000
    // = 32,000,000 instructions per statement.
    db.LimitWork(kWorkBase + kWorkPerByte * (error ? 0 : bytes));
}

void CreateJournalTables(sqlite::Connection& db) {
    JournalId id{};
    // 16 random bytes, which ReadHead reads back with FixedBlob<16>, name the journal and seed the
    // chain through ChainStart.
    crypto::RandomBytes(id);
    db.Execute(CreateTablesSql().c_str());
    // The head starts at seq 0 with the chain-start hash, so the trigger then lets only seq 1 in
    // and the first row chains on ChainStart(id).
    db.Execute(kAppendOnly);
    const RowHash start = ChainStart(id);
    sqlite::Statement meta(db,
                           "INSERT INTO journal_meta (journal_id, format, head_seq, head_hash) "
                           "VALUES (?, ?, 0, ?)");
    meta.Bind(1, id).Bind(2, int64_t{kJournalFormat}).Bind(3, start).Run();
}

Head ReadHead(sqlite::Connection& db) {
    sqlite::Statement s(db, "SELECT journal_id, head_seq, head_hash FROM journal_meta");
    // journal_meta must hold exactly one row; having none or two is reported as corruption rather
    // than picking one.
    if (!s.Step()) {
        throw sqlite::Error(SQLITE_CORRUPT, "the journal has no head row");
    }
    const Head head{FixedBlob<16>(s, 0), s.Integer(1), FixedBlob<32>(s, 2)};
    if (s.Step()) {
        throw sqlite::Error(SQLITE_CORRUPT, "the journal has a second head row");
    }
    return head;
}

void AppendRow(sqlite::Connection& db, const JournalRow& row) {
    // Checked on each append, since an earlier append to the same journal may have added the
    // columns.
    bool added = HasAddedColumns(db);
    std::vector<std::pair<std::string_view, ColumnView>> values;
    for (const RowColumn& column : RowColumns()) {
        const ColumnView value = column.get(row);
        // For a Trailing value on an older table, a NULL is left out of the INSERT, while any
        // other value first adds the columns; only a row that holds such a value changes the
        // table.
        if (Added(column) && !added) {
            if (std::holds_alternative<std::monostate>(value)) {
                continue;  // the journal keeps the table it has
            }
            db.Execute(AddColumnsSql().c_str());
            added = true;
        }
        values.emplace_back(column.name, value);
    }
    std::string columns;
    std::string placeholders;
    // Example: 17 values give 17 names and 17 "?, " pieces, then "hash" and a last "?" for the
    // hash, bound at index 18.
    for (const auto& [name, value] : values) {
        columns += std::string(name) + ", ";
        placeholders += "?, ";
    }
    sqlite::Statement insert(
        db, "INSERT INTO journal_rows (" + columns + "hash) VALUES (" + placeholders + "?)");
    int index = 1;
    for (const auto& [name, value] : values) {
        // A ColumnView holds text, an integer, or monostate for absence (which includes 0 in an
        // Absence::Zero column); monostate is bound as NULL.
        if (const auto* text = std::get_if<std::string_view>(&value)) {
            insert.Bind(index, *text);
        } else if (const auto* integer = std::get_if<int64_t>(&value)) {
            insert.Bind(index, *integer);
        } else {
            insert.Bind(index, std::optional<int64_t>());
        }
        ++index;
    }
    // The INSERT must come before the head moves: the append-only trigger accepts only a seq equal
    // to head_seq + 1, so updating journal_meta first would make it refuse the row.
    insert.Bind(index, row.hash).Run();
    sqlite::Statement head(db, "UPDATE journal_meta SET head_seq = ?, head_hash = ?");
    head.Bind(1, row.seq).Bind(2, row.hash).Run();
}

std::optional<JournalRow> RowAt(sqlite::Connection& db, int64_t seq) {
    sqlite::Statement s(db, SelectRows(db, "WHERE seq = ?"));
    s.Bind(1, seq);
    return s.Step() ? std::optional(ReadRow(s)) : std::nullopt;
}

std::optional<JournalRow> LastObservationOf(sqlite::Connection& db, const std::string& serial) {
    sqlite::Statement s(db,
                        SelectRows(db, "WHERE serial = ? AND kind = ? ORDER BY seq DESC LIMIT 1"));
    s.Bind(1, serial).Bind(2, static_cast<int64_t>(RowKind::Observation));
    return s.Step() ? std::optional(ReadRow(s)) : std::nullopt;
}

std::optional<JournalRow> LastKnownChangeOf(sqlite::Connection& db, const std::string& serial) {
    sqlite::Statement s(db,
                        SelectRows(db,
                                   "WHERE serial = ? AND ((kind = ? AND outcome = ?) OR kind = ?) "
                                   "ORDER BY seq DESC LIMIT 1"));
    // Any confirmation counts, but an outcome only when it is MoneyOutcome::Done; the one with the
    // highest seq is returned.
    s.Bind(1, serial)
        .Bind(2, static_cast<int64_t>(RowKind::Outcome))
        .Bind(3, static_cast<int64_t>(MoneyOutcome::Done))
        .Bind(4, static_cast<int64_t>(RowKind::Confirmation));
    return s.Step() ? std::optional(ReadRow(s)) : std::nullopt;
}

std::optional<uint32_t> HighestPurseCounterOf(sqlite::Connection& db, const std::string& serial) {
    // A table without the column has no purse counters, so the query is never run against a column
    // that does not exist.
    if (!HasAddedColumns(db)) {
        return std::nullopt;
    }
    sqlite::Statement s(db, "SELECT max(" + std::string(RowColumns().back().name) +
                                ") FROM journal_rows WHERE serial = ?");
    s.Bind(1, serial);
    s.Step();
    // max() returns one row even when nothing matches; it is NULL when the card has no rows or
    // only NULL counters.
    return s.Type(0) == SQLITE_NULL ? std::nullopt
                                    : std::optional(static_cast<uint32_t>(s.Integer(0)));
}

std::vector<JournalRow> MoneyRowsOfCardAfter(sqlite::Connection& db, const std::string& serial,
                                             int64_t seq) {
    sqlite::Statement s(db,
                        SelectRows(db, "WHERE serial = ? AND kind <> ? AND seq > ? ORDER BY seq"));
    // kind <> Observation keeps the intents, outcomes and confirmations after the given seq,
    // oldest first.
    s.Bind(1, serial).Bind(2, static_cast<int64_t>(RowKind::Observation)).Bind(3, seq);
    return ReadAll(s);
}

std::vector<JournalRow> RowsAbout(sqlite::Connection& db, int64_t intent) {
    sqlite::Statement s(db, SelectRows(db, "WHERE intent_seq = ? ORDER BY seq"));
    s.Bind(1, intent);
    return ReadAll(s);
}

std::vector<JournalRow> IntentsOf(sqlite::Connection& db, const std::string& serial) {
    sqlite::Statement s(db, SelectRows(db, "WHERE serial = ? AND kind = ? ORDER BY seq"));
    s.Bind(1, serial).Bind(2, static_cast<int64_t>(RowKind::Intent));
    return ReadAll(s);
}

std::vector<JournalRow> AllRows(sqlite::Connection& db) {
    sqlite::Statement s(db, SelectRows(db, "ORDER BY seq"));
    return ReadAll(s);
}

std::vector<JournalRow> RowsAfter(sqlite::Connection& db, int64_t seq, int64_t limit) {
    // The limit is bound as an integer; SQLite treats a negative LIMIT as no limit.
    sqlite::Statement s(db, SelectRows(db, "WHERE seq > ? ORDER BY seq LIMIT ?"));
    s.Bind(1, seq).Bind(2, limit);
    return ReadAll(s);
}

int64_t ShippedSeq(sqlite::Connection& db, const std::string& central) {
    sqlite::Statement table(
        db, "SELECT count(*) FROM sqlite_schema WHERE type = 'table' AND name = 'journal_shipped'");
    // The table is made only at the first mark, so an unmarked journal lacks it. In that case 0
    // means nothing has shipped, the same as for a central with no row.
    if (table.OneValue<int64_t>() == 0) {
        return 0;
    }
    sqlite::Statement s(db, "SELECT seq FROM journal_shipped WHERE central = ?");
    s.Bind(1, central);
    return s.Step() ? s.Integer(0) : 0;
}

void SetShippedSeq(sqlite::Connection& db, const std::string& central, int64_t seq,
                   int64_t utcMillis) {
    // Created on demand inside the caller's transaction; the upsert keeps one row per central and
    // overwrites its seq and utc_ms.
    db.Execute(kShippedTable);
    sqlite::Statement s(db,
                        "INSERT INTO journal_shipped (central, seq, utc_ms) VALUES (?, ?, ?) "
                        "ON CONFLICT (central) DO UPDATE SET seq = excluded.seq, "
                        "utc_ms = excluded.utc_ms");
    s.Bind(1, central).Bind(2, seq).Bind(3, utcMillis).Run();
}

namespace {

void CheckChain(sqlite::Connection& db, IntegrityReport& report, RowHash& previous,
                std::vector<JournalRow>* keep) {
    const Head head = ReadHead(db);
    // Set through the reference into report.lastHash, so after the walk it holds the hash of the
    // last row checked whole, or the chain start when there are no rows.
    previous = ChainStart(head.id);
    RowRules rules;
    sqlite::Statement rows(db, SelectRows(db, "ORDER BY seq"));
    while (rows.Step()) {
        std::optional<std::string> stored;
        // ReadRow may throw SQLITE_CORRUPT for a seq below 1 or an offset beyond ±18 hours. That
        // ends this walk, and VerifyJournal turns it into a damaged-file report.
        JournalRow row = ReadRow(rows, &stored);
        const int64_t expected = report.rows + 1;
        // Rows must run 1, 2, 3 with no gap. Example: rows 1, 2, 5 give expected 3 at row 5, so
        // firstBrokenSeq is 3 and the problem is "rows 3 to 4 are missing (deleted)".
        if (row.seq != expected) {
            report.firstBrokenSeq = expected;
            report.problem = TheFirstRowsMissing(expected, row.seq - 1);
            return;
        }
        // The hash covers the previous hash, the journal id and the row, so a change to this row
        // or an earlier one fails this check or an earlier one.
        if (ChainHash(previous, head.id, row) != row.hash) {
            report.firstBrokenSeq = row.seq;
            report.problem = "row " + std::to_string(row.seq) +
                             " does not match its hash: it, or the row before it with its hash, "
                             "was changed after it was written";
            return;
        }
        // Checked after the hash, so a row whose hash matches but that holds a value outside its
        // column's type or range is still named.
        if (stored) {
            report.firstBrokenSeq = row.seq;
            report.problem =
                "row " + std::to_string(row.seq) + " holds what no journal writes: " + *stored;
            return;
        }
        // A single RowRules sees the rows in order, each only after it has passed the checks
        // above.
        if (const auto problem = rules.Problem(row)) {
            report.firstBrokenSeq = row.seq;
            report.problem = *problem;
            return;
        }
        previous = row.hash;
        ++report.rows;
        if (keep) {
            keep->push_back(std::move(row));
        }
    }
    // The rows ran without a gap from 1; now they are compared with the head. Example: a head at
    // 10 with 8 rows gives "rows 9 to 10 are missing"; a head at 8 with 10 rows gives
    // firstBrokenSeq 9; equal counts still need the head hash to equal the last row's.
    if (head.seq > report.rows) {
        report.firstBrokenSeq = report.rows + 1;
        report.problem = TheFirstRowsMissing(report.rows + 1, head.seq);
    } else if (head.seq < report.rows) {
        report.firstBrokenSeq = head.seq + 1;
        report.problem =
            "rows after " + std::to_string(head.seq) + " were added outside the journal";
    } else if (head.hash != previous) {
        report.firstBrokenSeq = head.seq;
        report.problem = "the journal's head does not match row " + std::to_string(head.seq);
    }
}

IntegrityReport VerifyChain(sqlite::Connection& db, std::vector<JournalRow>* keep,
                            SqliteCheck sqliteCheck) {
    IntegrityReport report;
    if (sqliteCheck == SqliteCheck::Full) {
        sqlite::Statement check(db, "PRAGMA integrity_check");
        if (check.Step() && check.Text(0) != "ok") {
            report.problem = "SQLite's integrity check: " + check.Text(0);
            return report;
        }
    }
    CheckChain(db, report, report.lastHash, keep);
    return report;
}

}  // namespace

IntegrityReport VerifyJournal(sqlite::Connection& db, const fs::path& file,
                              std::vector<JournalRow>* keep, SqliteCheck sqliteCheck) {
    try {
        // Only sqlite::Error is caught; a problem found by the walk itself comes back as a report
        // without throwing.
        return VerifyChain(db, keep, sqliteCheck);
    } catch (const sqlite::Error& failure) {
        return DamagedFileReport(file, failure);
    }
}

IntegrityReport DamagedFileReport(const fs::path& file, const sqlite::Error& failure) {
    const JournalError error = Failure(Access::Read, file, failure);
    // Only Damaged reasons become a report: SQLITE_NOTADB, SQLITE_CORRUPT, or SQLITE_INTERRUPT,
    // reported as exceeding the work bound. Locked, full, read-only and other failures are thrown
    // as JournalError.
    if (error.reason() != JournalError::Reason::Damaged) {
        throw error;
    }
    IntegrityReport report;
    report.problem = error.what();
    return report;
}

void CheckWritable(const fs::path& file) {
    if (const auto why = WhyNotWritable(file)) {
        std::error_code error;
        // When WhyNotWritable objects, an existing parent folder means the file itself can't be
        // written (ReadOnly), and a missing folder means it can't be created there (NoFile).
        const bool folderExists = fs::is_directory(fs::absolute(file, error).parent_path(), error);
        throw Failure(Access::Write, file,
                      folderExists ? JournalError::Reason::ReadOnly : JournalError::Reason::NoFile,
                      *why);
    }
}

JournalError Failure(Access access, const fs::path& file, JournalError::Reason reason,
                     const std::string& why) {
    const std::string action =
        access == Access::Write ? "Unable to write to the journal" : "Unable to read the journal";
    // Example: a write on j.db reads "Unable to write to the journal j.db: the disk is full."; an
    // empty path leaves the name out.
    const std::string named = file.empty() ? "" : " " + FullPathToUtf8(file);
    return JournalError(reason, action + named + ": " + why + ".");
}

JournalError Failure(Access access, const fs::path& file, const sqlite::Error& error) {
    using Reason = JournalError::Reason;
    const std::string sqliteSays = std::string(" (SQLite: ") + error.what() + ")";
    switch (error.primaryCode()) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            // kLockWait is 1000 ms, so the text says "more than 1 s".
            return Failure(access, file, Reason::Locked,
                           "another program has held it locked for more than " +
                               std::to_string(kLockWait.count() / 1000) + " s");
        case SQLITE_FULL:
            return Failure(access, file, Reason::DiskFull, "the disk is full");
        case SQLITE_NOTADB:
            return Failure(access, file, Reason::Damaged, "it is not a journal" + sqliteSays);
        case SQLITE_CORRUPT:
            return Failure(access, file, Reason::Damaged, "the file is damaged" + sqliteSays);
        case SQLITE_INTERRUPT:
            return Failure(access, file, Reason::Damaged,
                           "a query over it did not end within the work its size allows");
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return Failure(access, file, Reason::ReadOnly, "it can't be written" + sqliteSays);
        default:
            // Any other code becomes Failed, with SQLite's own message.
            return Failure(access, file, Reason::Failed, error.what());
    }
}

}  // namespace kx::journal
