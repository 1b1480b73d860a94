// A journal checked against what its installation remembers of it outside the file: one that went
// missing, was emptied, replaced or cut back is never silently made anew.

#include "journal/RememberedHead.h"

#include <gtest/gtest.h>

#include <fstream>

#include "JournalFixtures.h"
#include "journal/CounterJournal.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::GoodRead;
using testing::IntentFailure;
using testing::PayCounter;
using testing::TamperWith;
using testing::TempFolder;
using testing::TickingClock;

// The one card serial every read and intent in these tests uses.
const char* const kSerial = "1A2B3C4D";

// Appends to the whole file name, so "KXJournal.db" with "-wal" gives "KXJournal.db-wal", the
// SQLite write-ahead log beside it.
fs::path WithSuffix(fs::path file, const char* suffix) {
    file += suffix;
    return file;
}

// Two payments, the journal closed: its head is remembered beside it.
JournalHead TwoPayments(const fs::path& file) {
    CounterJournal journal(file, PayCounter(), TickingClock());
    // Each pass debits 100 cents, first from 1000, then from 900, and records the debit as done at
    // the lowered balance.
    for (const uint32_t balance : {1000u, 900u}) {
        journal.RecordOutcome(journal.BeginIntent(kSerial, balance, 100, MoneyDirection::Debit),
                              MoneyOutcome::Done, balance - 100);
    }
    // Seq 4 holds only for a new file: two payments of an intent and an outcome row each; the
    // caller that starts with an observation uses only the id.
    return {JournalFile(file).id(), 4, JournalFile(file).Rows().back().hash};
}

TEST(RememberedHead, IsWrittenWhenTheJournalIsMadeAndWhenItCloses) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    {
        CounterJournal journal(file, PayCounter(), TickingClock());
        journal.RecordObservation(GoodRead(kSerial, 100));
        // The head is written when the journal is made and still reads seq 0 after a row is added,
        // so rows alone do not rewrite it.
        const auto made = ReadRememberedHead(file);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->id, JournalFile(file).id());
        EXPECT_EQ(made->seq, 0);
    }
    EXPECT_EQ(RememberedHeadFile(file), temp.path() / "KXJournal.db.head");
    // Closing the journal rewrites it with the one observation row.
    EXPECT_EQ(ReadRememberedHead(file)->seq, 1);
    const JournalHead head = TwoPayments(file);
    // One observation and four payment rows make seq 5, with the last row's hash.
    EXPECT_EQ(ReadRememberedHead(file),
              (JournalHead{head.id, 5, JournalFile(file).Rows().back().hash}));

    // A head file that can't be parsed throws instead of reading as no head.
    std::ofstream(RememberedHeadFile(file)) << "not a head\n";
    EXPECT_THROW(ReadRememberedHead(file), JournalError);
}

TEST(RememberedHead, AJournalMissingEmptiedReplacedOrCutBackRefusesMoneyAndIsNotMadeAnew) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        const char* problem;
    };
    const Case cases[] = {
        {"deleted with its -wal file",
         [](const fs::path& file) {
             // The log goes too, so nothing of the journal is left to be found.
             fs::remove(file);
             fs::remove(WithSuffix(file, "-wal"));
         },
         "it is missing"},
        {"truncated to 0 bytes",
         [](const fs::path& file) {
             // The log is removed first so no write-ahead log is left beside the emptied file.
             fs::remove(WithSuffix(file, "-wal"));
             std::ofstream(file, std::ios::trunc).close();
         },
         "it is empty"},
        {"replaced by another journal",
         [](const fs::path& file) {
             // A separate journal with one observation and its own id is copied over the original.
             const fs::path other = file.parent_path() / "Other.db";
             CounterJournal(other, PayCounter(), TickingClock())
                 .RecordObservation(GoodRead(kSerial, 1));
             fs::remove(WithSuffix(file, "-wal"));
             // Removed first: mingw's copy_file refuses to overwrite whatever the options say.
             fs::remove(file);
             fs::copy_file(other, file);
         },
         "it is another journal"},
        {"its last rows cut and its head rewritten",
         [](const fs::path& file) {
             // The head is rewritten with row 2's hash, so the shortened file agrees with itself;
             // only the head remembered outside it shows it was cut back.
             const JournalRow row2 = JournalFile(file).Rows()[1];
             TamperWith(file,
                        "DELETE FROM journal_rows WHERE seq > 2; UPDATE journal_meta SET "
                        "head_seq = 2, head_hash = x'" +
                            HexText(row2.hash) + "'");
         },
         "it ends at row 2, behind its remembered head"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder and a fresh journal of two payments.
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        TwoPayments(file);
        // Taken before the change, to compare with what is left afterwards.
        const JournalHead remembered = *ReadRememberedHead(file);
        c.change(file);

        CounterJournal journal(file, PayCounter(), TickingClock());
        const IntegrityReport report = journal.VerifyIntegrity();
        EXPECT_NE(report.problem.find(c.problem), std::string::npos) << report.problem;
        // Every problem also names the remembered journal's id in hex and its row 4.
        EXPECT_NE(report.problem.find("remembers journal " + HexText(remembered.id) + " at row 4"),
                  std::string::npos)
            << report.problem;
        const auto refused = IntentFailure(journal);
        ASSERT_TRUE(refused);
        // A money intent is refused with BrokenChain, and the message points to the seal command.
        EXPECT_EQ(refused->reason(), JournalError::Reason::BrokenChain) << refused->what();
        EXPECT_NE(std::string(refused->what()).find("kxaudit journal seal"), std::string::npos);
        const std::string problem = c.problem;
        // A missing or emptied journal refuses even an observation, so no new journal is made in
        // its place.
        if (problem == "it is missing" || problem == "it is empty") {
            EXPECT_THROW(journal.RecordObservation(GoodRead(kSerial, 800)), JournalError)
                << "a new journal made in its place";
        }
        // The remembered head is left as it was, not overwritten with what was found.
        EXPECT_EQ(ReadRememberedHead(file), remembered) << "kept for the person who acts";
    }
}

TEST(RememberedHead, AWalDeletedUnderARunningTerminalIsNoticedAtTheNextWrite) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows does not delete a file that SQLite holds open";
#else
    // Outside Windows the open log file can be unlinked while SQLite still holds it.
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    CounterJournal journal(file, PayCounter(), TickingClock());
    journal.RecordObservation(GoodRead(kSerial, 1000));
    for (const uint32_t balance : {1000u, 900u}) {
        journal.RecordOutcome(journal.BeginIntent(kSerial, balance, 100, MoneyDirection::Debit),
                              MoneyOutcome::Done, balance - 100);
    }
    // The log is deleted while the journal is open and after its one observation and two payments.
    ASSERT_TRUE(fs::remove(WithSuffix(file, "-wal")));

    const auto refused = IntentFailure(journal);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->reason(), JournalError::Reason::BrokenChain);
    EXPECT_NE(std::string(refused->what()).find("-wal file was deleted"), std::string::npos)
        << refused->what();
    // Remembered: were the rows lost with it, the journal reads as behind from now on.
    EXPECT_EQ(ReadRememberedHead(file)->seq, 5) << "what this program wrote last";
#endif
}

}  // namespace
}  // namespace kx
