// Files made to hurt whoever opens them as a journal: refused before any query runs over them.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "JournalFixtures.h"
#include "journal/CounterJournal.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::GoodRead;
using testing::PayCounter;
using testing::TamperWith;
using testing::TempFolder;
using testing::TickingClock;

// A recursive CTE with no stopping condition. Any statement built on it runs until some bound
// interrupts it.
constexpr const char* kEndless = "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) ";

// The journal is closed when this function returns. That leaves a file with two observation rows
// for each case to alter.
void WriteTwoRows(const fs::path& file) {
    CounterJournal journal(file, PayCounter(), TickingClock());
    journal.RecordObservation(GoodRead("1A2B3C4D", 100));
    journal.RecordObservation(GoodRead("1A2B3C4D", 90));
}

TEST(HostileJournalFile, AnythingButAJournalsExactSchemaIsRefusedAtOnce) {
    // Each case pairs raw SQL that changes the schema with the text the refusal must contain. The
    // first case swaps journal_rows for a view that never ends, so reading its rows without
    // checking the schema first would hang.
    const std::pair<std::string, const char*> cases[] = {
        {"DROP TABLE journal_rows; CREATE VIEW journal_rows AS " + std::string(kEndless) +
             "SELECT n AS seq, 1 AS kind, 0 AS utc_ms, 0 AS utc_offset_s, '' AS shop, '' AS "
             "counter, '' AS program, '' AS serial, '' AS card_check, NULL AS balance, NULL AS "
             "points, 0 AS amount, NULL AS direction, NULL AS intent_seq, NULL AS outcome, 0 AS "
             "refusal, NULL AS settlement, x'' AS hash FROM r",
         "view journal_rows"},
        {"CREATE TABLE notes (text TEXT)", "table notes"},
        {"CREATE TRIGGER spy AFTER INSERT ON journal_rows BEGIN SELECT 1; END", "trigger spy"},
        {"DROP INDEX journal_rows_by_card; CREATE INDEX journal_rows_by_card ON journal_rows "
         "(serial)",
         "index journal_rows_by_card"},
        {"DROP TRIGGER journal_rows_never_deleted", "lacks the trigger journal_rows_never_deleted"},
        {"ALTER TABLE journal_rows ADD COLUMN extra INTEGER", "table journal_rows"},
        // The purse counter's column only as the journal adds it.
        {"ALTER TABLE journal_rows ADD COLUMN purse_counter TEXT", "table journal_rows"},
        {"ALTER TABLE journal_rows ADD COLUMN purse_counter INTEGER; ALTER TABLE journal_rows "
         "ADD COLUMN extra INTEGER",
         "table journal_rows"},
    };
    for (const auto& [sql, problem] : cases) {
        SCOPED_TRACE(sql);
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        WriteTwoRows(file);
        // A raw connection, outside the journal. The case's SQL runs with the journal's triggers
        // still in place.
        sqlite::Connection(file, SQLITE_OPEN_READWRITE).Execute(sql.c_str());

        // The timer covers the open, the check and the refused intent. Staying under 5 seconds
        // shows that no query ran over the endless view.
        const auto start = std::chrono::steady_clock::now();
        try {
            // Constructing the JournalFile alone must throw Damaged, before any rows are read.
            JournalFile{file};
            ADD_FAILURE() << "opened as a journal";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.reason(), JournalError::Reason::Damaged);
            EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what();
        }
        // A CounterJournal still opens on the damaged file. It reports the file as not whole and
        // refuses money.
        CounterJournal journal(file, PayCounter(), TickingClock());
        EXPECT_FALSE(journal.VerifyIntegrity().whole());
        EXPECT_THROW(journal.BeginIntent("1A2B3C4D", 90, 10, MoneyDirection::Debit), JournalError);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// A zero-byte file would open in SQLite as an empty database. It must be refused as "not a
// journal" rather than being given a schema.
TEST(HostileJournalFile, AnEmptyFileIsNoJournal) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    std::ofstream(file).close();
    try {
        JournalFile{file};
        ADD_FAILURE() << "opened as a journal";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.reason(), JournalError::Reason::Damaged);
        EXPECT_NE(std::string(error.what()).find("not a journal"), std::string::npos)
            << error.what();
    }
}

// LimitWork bounds each statement. The endless count is interrupted with SQLITE_INTERRUPT. The
// later statement with LIMIT 1000 still completes on the same connection, which shows the bound is
// not used up by the earlier statement.
TEST(HostileJournalFile, AQueryThatWouldNotEndIsStoppedAtItsBound) {
    sqlite::Connection db(std::string(":memory:"),
                          SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_MEMORY);
    db.LimitWork(1'000'000);
    sqlite::Statement endless(db, std::string(kEndless) + "SELECT count(*) FROM r");
    try {
        endless.Step();
        ADD_FAILURE() << "it ended";
    } catch (const sqlite::Error& error) {
        EXPECT_EQ(error.primaryCode(), SQLITE_INTERRUPT);
    }
    sqlite::Statement small(
        db, std::string(kEndless) + "SELECT count(*) FROM (SELECT n FROM r LIMIT 1000)");
    ASSERT_TRUE(small.Step());
    EXPECT_EQ(small.Integer(0), 1000) << "each statement has the whole bound";
}

}  // namespace
}  // namespace kx
