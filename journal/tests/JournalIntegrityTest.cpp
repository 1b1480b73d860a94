// Rows changed or removed after they were written, and what the check makes of them.

#include <gtest/gtest.h>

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

// One card serial for every row, so all five rows concern the same card.
const char* const kSerial = "1A2B3C4D";

// Five rows: a read, a payment and its outcome, a read, a recharge intent.
void WriteFiveRows(const fs::path& file) {
    // TickingClock gives each row its own time, one second after the one before.
    CounterJournal journal(file, PayCounter(), TickingClock());
    journal.RecordObservation(GoodRead(kSerial, 10000));
    // BeginIntent returns the seq of its row, 2. The outcome becomes row 3 and carries the new
    // balance: 10000 - 1250 = 8750.
    journal.RecordOutcome(journal.BeginIntent(kSerial, 10000, 1250, MoneyDirection::Debit),
                          MoneyOutcome::Done, 8750);
    journal.RecordObservation(GoodRead(kSerial, 8750));
    // Row 5 is a credit intent left without an outcome, so the journal ends on a pending intent.
    journal.BeginIntent(kSerial, 8750, 500, MoneyDirection::Credit);
}

// Row 3 rewritten with a new balance and a hash made the way the journal makes it.
std::string CarefulEditOfRow3(const fs::path& file) {
    // Row 3 alone checks out after this edit, because its new hash is made from row 2's stored
    // hash. Row 4's stored hash was chained from row 3's old hash, so row 4 becomes the first
    // broken row.
    const JournalFile journal(file);
    std::vector<JournalRow> rows = journal.Rows();
    rows[2].balance = 99999;
    // The vector index is zero-based: rows[1] is seq 2 and rows[2] is seq 3.
    const RowHash hash = ChainHash(rows[1].hash, journal.id(), rows[2]);
    return "UPDATE journal_rows SET balance = 99999, hash = x'" + HexText(hash) + "' WHERE seq = 3";
}

TEST(JournalIntegrity, AWholeJournalPassesBothChecks) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    WriteFiveRows(file);
    const IntegrityReport report = JournalFile(file).Verify();
    EXPECT_TRUE(report.whole()) << report.problem;
    EXPECT_EQ(report.rows, 5);
}

// firstBroken is the seq at which verification first fails. problem is text the report must
// contain.
TEST(JournalIntegrity, EditedAddedOrDeletedRowsAreFoundAtTheFirstBrokenRow) {
    struct Case {
        const char* name;
        std::function<std::string(const fs::path&)> sql;
        int64_t firstBroken;
        const char* problem;
    };
    const Case cases[] = {
        {"balance raised by hand",
         [](const fs::path&) { return "UPDATE journal_rows SET balance = 99999 WHERE seq = 3"; }, 3,
         "row 3 does not match its hash"},
        {"amount changed",
         [](const fs::path&) { return "UPDATE journal_rows SET amount = 1 WHERE seq = 2"; }, 2,
         "row 2 does not match its hash"},
        {"hash recomputed after the edit", CarefulEditOfRow3, 4, "row 4 does not match its hash"},
        {"row deleted", [](const fs::path&) { return "DELETE FROM journal_rows WHERE seq = 2"; }, 2,
         "row 2 is missing (deleted)"},
        {"two rows deleted",
         [](const fs::path&) { return "DELETE FROM journal_rows WHERE seq IN (2, 3)"; }, 2,
         "rows 2 to 3 are missing (deleted)"},
        {"last row deleted",
         [](const fs::path&) { return "DELETE FROM journal_rows WHERE seq = 5"; }, 5,
         "row 5 is missing (deleted)"},
        {"row added behind the journal's back",
         [](const fs::path&) {
             // A copy of row 5 as seq 6, carrying row 5's hash. That hash was chained from row 4
             // with seq 5 in the bytes, so it cannot match row 6.
             return "INSERT INTO journal_rows SELECT 6, kind, utc_ms, utc_offset_s, shop, "
                    "counter, program, serial, card_check, balance, points, amount, direction, "
                    "intent_seq, outcome, refusal, settlement, hash FROM journal_rows "
                    "WHERE seq = 5";
         },
         6, "row 6 does not match its hash"},
    };
    // Each case starts from a fresh five-row file. TamperWith drops the triggers while the SQL
    // runs, so the edit or delete actually lands.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        WriteFiveRows(file);
        TamperWith(file, c.sql(file));

        const IntegrityReport report = JournalFile(file).Verify();
        EXPECT_FALSE(report.whole());
        EXPECT_EQ(report.firstBrokenSeq, c.firstBroken);
        EXPECT_NE(report.problem.find(c.problem), std::string::npos) << report.problem;
    }
}

// No TamperWith here, so the triggers stay and each raw change must throw. Afterwards the journal
// is still whole with 5 rows, so no refused statement left a partial change.
TEST(JournalIntegrity, SqliteItselfRefusesToChangeOrDeleteARow) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    WriteFiveRows(file);
    sqlite::Connection db(file, SQLITE_OPEN_READWRITE);
    EXPECT_THROW(db.Execute("UPDATE journal_rows SET balance = 1 WHERE seq = 1"), sqlite::Error);
    EXPECT_THROW(db.Execute("DELETE FROM journal_rows WHERE seq = 5"), sqlite::Error);
    // REPLACE deletes the old row without firing delete triggers; the insert is refused instead.
    EXPECT_THROW(db.Execute("INSERT OR REPLACE INTO journal_rows SELECT seq, kind, utc_ms, "
                            "utc_offset_s, shop, counter, program, serial, card_check, balance, "
                            "points, 1, direction, intent_seq, outcome, refusal, settlement, hash "
                            "FROM journal_rows WHERE seq = 2"),
                 sqlite::Error);
    // Seq 7 would leave seq 6 empty. The insert is refused for that gap even though a copied row
    // would otherwise fit.
    EXPECT_THROW(db.Execute("INSERT INTO journal_rows SELECT 7, kind, utc_ms, utc_offset_s, shop, "
                            "counter, program, serial, card_check, balance, points, amount, "
                            "direction, intent_seq, outcome, refusal, settlement, hash FROM "
                            "journal_rows WHERE seq = 5"),
                 sqlite::Error)
        << "a row after a gap";
    const IntegrityReport report = JournalFile(file).Verify();
    EXPECT_TRUE(report.whole()) << report.problem;
    EXPECT_EQ(report.rows, 5);
}

// Someone who read JournalRow.h edits a row and recomputes the chain: the hashes pass, what the
// rows say does not.
TEST(JournalIntegrity, ImpossibleRowsAreFoundEvenWithTheChainRecomputed) {
    // Every chain hash here is recomputed, so only checks on what the rows say can find these. The
    // edits cover enum values out of range, an intent_seq naming the row itself or the observation
    // row 1, a direction on observation row 4, a done outcome without a balance, a second outcome
    // for intent 2, amounts outside u32 (4294967296 is one past 4294967295), a wrongly typed
    // balance, and a link row that is not row 1.
    const std::pair<const char*, const char*> cases[] = {
        {"UPDATE journal_rows SET kind = 99 WHERE seq = 1",
         "row 1 holds what no journal writes: kind 99 is outside 1 to 6"},
        {"UPDATE journal_rows SET outcome = 77 WHERE seq = 3",
         "row 3 holds what no journal writes: outcome 77 is outside 1 to 4"},
        {"UPDATE journal_rows SET intent_seq = 3 WHERE seq = 3", "names row 3 as its intent"},
        {"UPDATE journal_rows SET intent_seq = 1 WHERE seq = 3", "names row 1 as its intent"},
        {"UPDATE journal_rows SET direction = 1 WHERE seq = 4",
         "row 4 holds what no journal writes: fields"},
        {"UPDATE journal_rows SET balance = NULL WHERE seq = 3",
         "a done outcome without the new balance"},
        {"UPDATE journal_rows SET kind = 3, intent_seq = 2, outcome = 2, refusal = 2, balance = "
         "NULL, "
         "amount = 0, direction = NULL WHERE seq = 5",
         "a second outcome of intent 2"},
        {"UPDATE journal_rows SET amount = -5 WHERE seq = 2",
         "row 2 holds what no journal writes: amount -5 is outside 0 to 4294967295"},
        {"UPDATE journal_rows SET amount = 4294967296 WHERE seq = 2",
         "amount 4294967296 is outside"},
        {"UPDATE journal_rows SET balance = 'x' WHERE seq = 1",
         "balance holds a value of another type"},
        {"UPDATE journal_rows SET kind = 5, balance = NULL, points = NULL WHERE seq = 4",
         "a link that is not the first row"},
    };
    for (const auto& [sql, problem] : cases) {
        SCOPED_TRACE(sql);
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        WriteFiveRows(file);
        // TamperAndRechain recomputes every row hash and the head in journal_meta, so the chain
        // itself passes.
        testing::TamperAndRechain(file, sql);
        const IntegrityReport report = JournalFile(file).Verify();
        EXPECT_NE(report.problem.find(problem), std::string::npos) << report.problem;
    }
}

// These edits make rows that Rows() must not return. Either Verify reports the problem and Rows()
// then throws, or opening or verifying throws Damaged; each path must name the problem. 64801
// seconds is one second past 18 hours (64800).
TEST(JournalIntegrity, RowsNoReaderTakesAreRefusedWhenRead) {
    const std::pair<const char*, const char*> cases[] = {
        {"INSERT INTO journal_meta SELECT * FROM journal_meta", "a second head row"},
        {"UPDATE journal_rows SET utc_offset_s = -2147483648 WHERE seq = 2", "outside ±18 hours"},
        {"UPDATE journal_rows SET utc_offset_s = 64801 WHERE seq = 2", "outside ±18 hours"},
        {"UPDATE journal_rows SET seq = 0 WHERE seq = 1", "a row numbered 0"},
        {"UPDATE journal_rows SET seq = -1 WHERE seq = 1", "a row numbered -1"},
    };
    for (const auto& [sql, problem] : cases) {
        SCOPED_TRACE(sql);
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        WriteFiveRows(file);
        TamperWith(file, sql);
        try {
            const JournalFile journal(file);
            const IntegrityReport report = journal.Verify();
            EXPECT_NE(report.problem.find(problem), std::string::npos) << report.problem;
            journal.Rows();
            ADD_FAILURE() << "the rows were read";
        } catch (const JournalError& error) {
            EXPECT_EQ(error.reason(), JournalError::Reason::Damaged);
            EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what();
        }
    }
}

// With row 3 broken, BeginIntent throws BrokenChain, names the row and points to the verify
// command. Observations are still recorded.
TEST(JournalIntegrity, ABrokenJournalRefusesMoneyUntilItIsWholeButStillTakesReads) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    WriteFiveRows(file);
    TamperWith(file, "UPDATE journal_rows SET balance = 99999 WHERE seq = 3");

    CounterJournal journal(file, PayCounter(), TickingClock());
    EXPECT_EQ(journal.VerifyIntegrity().firstBrokenSeq, 3);
    try {
        journal.BeginIntent(kSerial, 8750, 100, MoneyDirection::Debit);
        FAIL() << "the intent was written";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.reason(), JournalError::Reason::BrokenChain);
        EXPECT_NE(std::string(error.what()).find("row 3 does not match its hash"),
                  std::string::npos)
            << error.what();
        EXPECT_NE(std::string(error.what()).find("kxaudit verify"), std::string::npos);
    }
    // The read is appended as row 6 even though row 3 is broken.
    EXPECT_EQ(journal.RecordObservation(GoodRead(kSerial, 8750)), 6);

    // Mended behind the program's back: the next payment checks again, without a restart.
    TamperWith(file, "UPDATE journal_rows SET balance = 8750 WHERE seq = 3");
    // Row 3 gets back its original balance, so it matches its stored hash again. This intent is
    // checked anew and written as row 7, after the observation at row 6, with no new
    // CounterJournal.
    EXPECT_EQ(journal.BeginIntent(kSerial, 8750, 100, MoneyDirection::Debit), 7);
}

}  // namespace
}  // namespace kx
