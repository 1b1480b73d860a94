/*
 * Tests a CounterJournal through the file it writes: each test drives the journal's calls, then
 * checks the rows, as read back by JournalFile or rendered by Described, and usually the integrity
 * check. The fixture gives each test a fresh folder and a journal on KXJournal.db, built with
 * PayCounter and TickingClock; cases that need a file of their own make their own folder. A second
 * CounterJournal on the same file stands in for another program or counter writing to the shared
 * sequence. The tests follow money from intent to outcome and confirmation, auto-reads, misuse,
 * the purse counter column, ids, links and lazy creation.
 */
#include "journal/CounterJournal.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "DescribedRows.h"
#include "JournalFixtures.h"
#include "Sqlite.h"
#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::Described;
using testing::GoodRead;
using testing::PayCounter;
using testing::ReadBytes;
using testing::TempFolder;
using testing::TickingClock;

const char* const kSerial = "1A2B3C4D";

class CounterJournalTest : public ::testing::Test {
  protected:
    TempFolder folder_;
    fs::path file_ = folder_.path() / "KXJournal.db";
    // Declared after folder_ and file_ because members are built in declaration order, so both
    // exist when the journal is made.
    CounterJournal journal_{file_, PayCounter(), TickingClock()};
};

TEST_F(CounterJournalTest, PaymentsAndRechargesFromIntentToOutcome) {
    using D = MoneyDirection;
    using O = MoneyOutcome;
    // Each case has a name for the trace, the calls it makes, and the Described lines its file
    // must hold afterwards.
    struct Case {
        const char* name;
        std::function<void(CounterJournal&)> drive;
        std::vector<std::string> rows;
    };
    // Amounts are in cents, as the cases' own arithmetic shows: a debit of 1250 from 10000 leaves
    // 8750.
    const Case cases[] = {
        {"payment done",
         [](CounterJournal& j) {
             const int64_t i = j.BeginIntent(kSerial, 10000, 1250, D::Debit);
             j.RecordOutcome(i, O::Done, 8750);
         },
         {"1 intent 1A2B3C4D debit 1250 balance 10000", "2 outcome of 1 done balance 8750"}},
        {"recharge done",
         [](CounterJournal& j) {
             // The recharge adds 10000 to 500, which gives the 10500 recorded in the outcome.
             j.RecordOutcome(j.BeginIntent(kSerial, 500, 10000, D::Credit), O::Done, 10500);
         },
         {"1 intent 1A2B3C4D credit 10000 balance 500", "2 outcome of 1 done balance 10500"}},
        {"payment above the balance",
         [](CounterJournal& j) {
             j.RecordOutcome(j.BeginIntent(kSerial, 100, 1250, D::Debit), O::Refused, std::nullopt,
                             Refusal::BalanceTooLow);
         },
         {"1 intent 1A2B3C4D debit 1250 balance 100", "2 outcome of 1 refused too low"}},
        {"recharge past the largest balance",
         [](CounterJournal& j) {
             // 4294967000 + 1000 = 4294968000, above 4294967295, the largest 32-bit value; the
             // caller passes the refusal, and the journal only records it.
             j.RecordOutcome(j.BeginIntent(kSerial, 4294967000u, 1000, D::Credit), O::Refused,
                             std::nullopt, Refusal::BalanceTooHigh);
         },
         {"1 intent 1A2B3C4D credit 1000 balance 4294967000", "2 outcome of 1 refused overflow"}},
        {"another card on the reader",
         [](CounterJournal& j) {
             j.RecordOutcome(j.BeginIntent("99999999", 300, 100, D::Debit), O::Refused,
                             std::nullopt, Refusal::OtherCard);
         },
         {"1 intent 99999999 debit 100 balance 300", "2 outcome of 1 refused another card"}},
        {"card call failed",
         [](CounterJournal& j) {
             j.RecordOutcome(j.BeginIntent(kSerial, 300, 100, D::Debit), O::Failed);
         },
         {"1 intent 1A2B3C4D debit 100 balance 300", "2 outcome of 1 failed"}},
        {"answer lost, re-read shows the payment made",
         [](CounterJournal& j) {
             const int64_t i = j.BeginIntent(kSerial, 10000, 1250, D::Debit);
             j.RecordOutcome(i, O::Unknown);
             // A debit of 1250 from 10000 should leave 8750, so a re-read of 8750 proves it was
             // made and writes a confirmation row.
             EXPECT_EQ(j.Confirm(i, 8750), Settlement::Applied);
         },
         {"1 intent 1A2B3C4D debit 1250 balance 10000", "2 outcome of 1 unknown",
          "3 confirmation of 1 applied balance 8750"}},
        {"answer lost, re-read shows the recharge not made",
         [](CounterJournal& j) {
             const int64_t i = j.BeginIntent(kSerial, 500, 100, D::Credit);
             j.RecordOutcome(i, O::Unknown);
             // A credit of 100 on 500 would read 600; reading 500, the balance before, settles it
             // as not made.
             EXPECT_EQ(j.Confirm(i, 500), Settlement::NotApplied);
         },
         {"1 intent 1A2B3C4D credit 100 balance 500", "2 outcome of 1 unknown",
          "3 confirmation of 1 not applied balance 500"}},
        {"answer lost, re-read shows neither balance: nothing settled, nothing written",
         [](CounterJournal& j) {
             const int64_t i = j.BeginIntent(kSerial, 500, 100, D::Debit);
             j.RecordOutcome(i, O::Unknown);
             // 123 matches neither 500 nor 400, so Confirm returns Unsettled and the rows show
             // that nothing was written.
             EXPECT_EQ(j.Confirm(i, 123), Settlement::Unsettled);
         },
         {"1 intent 1A2B3C4D debit 100 balance 500", "2 outcome of 1 unknown"}},
        {"program stopped before the outcome, settled by a later read",
         [](CounterJournal& j) {
             const int64_t i = j.BeginIntent(kSerial, 500, 100, D::Debit);
             // Even without an outcome row, Confirm settles the intent, and its confirmation
             // becomes row 2.
             EXPECT_EQ(j.Confirm(i, 400), Settlement::Applied);
         },
         {"1 intent 1A2B3C4D debit 100 balance 500", "2 confirmation of 1 applied balance 400"}},
        {"a zero amount is settled as made",
         [](CounterJournal& j) {
             const int64_t i = j.BeginIntent(kSerial, 500, 0, D::Debit);
             j.RecordOutcome(i, O::Unknown);
             // With an amount of 0 the balances before and after are both 500, and the case fixes
             // that this counts as applied.
             EXPECT_EQ(j.Confirm(i, 500), Settlement::Applied);
         },
         {"1 intent 1A2B3C4D debit 0 balance 500", "2 outcome of 1 unknown",
          "3 confirmation of 1 applied balance 500"}},
        // Made (100.00 to 90.00), then 40.00 paid at another window and 50.00 recharged: the
        // card holds the balance before the payment again, which proves nothing.
        {"answer lost, other changes of the card since: the balance before it settles nothing",
         [](CounterJournal& j) {
             const int64_t i = j.BeginIntent(kSerial, 10000, 1000, D::Debit);
             j.RecordOutcome(i, O::Unknown);
             // A second journal object on the same file, at counter "08", writes rows 3 to 6 into
             // the same sequence.
             CounterJournal other(j.file(), {"0042", "08", "KXNetPayTerminal"}, TickingClock());
             other.RecordOutcome(other.BeginIntent(kSerial, 9000, 4000, D::Debit), O::Done, 5000);
             other.RecordOutcome(other.BeginIntent(kSerial, 5000, 5000, D::Credit), O::Done, 10000);
             EXPECT_EQ(j.Confirm(i, 10000), Settlement::Unsettled);
             // 9000, the balance the payment would leave, settles nothing either once rows 3 to 6
             // have changed the card, so the intent stays first among those pending.
             EXPECT_EQ(j.Confirm(i, 9000), Settlement::Unsettled);
             EXPECT_EQ(j.PendingIntents(kSerial).front().intent, i);
         },
         {"1 intent 1A2B3C4D debit 1000 balance 10000", "2 outcome of 1 unknown",
          "3 intent 1A2B3C4D debit 4000 balance 9000", "4 outcome of 3 done balance 5000",
          "5 intent 1A2B3C4D credit 5000 balance 5000", "6 outcome of 5 done balance 10000"}},
        {"answer lost, another card changed since: settled all the same",
         [](CounterJournal& j) {
             const int64_t i = j.BeginIntent(kSerial, 500, 100, D::Debit);
             j.RecordOutcome(i, O::Unknown);
             j.RecordOutcome(j.BeginIntent("99999999", 300, 100, D::Debit), O::Done, 200);
             j.RecordObservation(GoodRead(kSerial, 400));
             // Only a change of another card (rows 3 and 4) and a plain read of this card (row 5)
             // come in between, so 400 = 500 - 100 still settles the debit.
             EXPECT_EQ(j.Confirm(i, 400), Settlement::Applied);
         },
         {"1 intent 1A2B3C4D debit 100 balance 500", "2 outcome of 1 unknown",
          "3 intent 99999999 debit 100 balance 300", "4 outcome of 3 done balance 200",
          "5 read 1A2B3C4D ccOk balance 400 points 0", "6 confirmation of 1 applied balance 400"}},
    };
    // Each case gets its own folder and file, so seqs start at 1 and the fixture's journal plays
    // no part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        const fs::path file = folder.path() / "KXJournal.db";
        CounterJournal journal(file, PayCounter(), TickingClock());
        c.drive(journal);
        EXPECT_EQ(Described(file), c.rows);
        // Every sequence of rows the cases write must also verify as whole.
        EXPECT_TRUE(journal.VerifyIntegrity().whole());
    }
}

TEST_F(CounterJournalTest, EveryRowCarriesWhoWroteItAndWhen) {
    journal_.RecordObservation(GoodRead(kSerial, 100));
    journal_.BeginIntent(kSerial, 100, 50, MoneyDirection::Debit);
    const std::vector<JournalRow> rows = JournalFile(file_).Rows();
    ASSERT_EQ(rows.size(), 2u);
    for (const JournalRow& row : rows) {
        // Every row carries the values PayCounter() supplies: shop "0042", counter "07", the pay
        // program and an offset of UTC+8.
        EXPECT_EQ(row.shop, "0042");
        EXPECT_EQ(row.counter, "07");
        EXPECT_EQ(row.program, "KXNetPayTerminal");
        EXPECT_EQ(row.utcOffsetSeconds, 8 * 3600);
    }
    EXPECT_EQ(rows[0].utcMillis, 1714528800000);
    // The two rows are 1000 ms apart, one tick of the TickingClock for each row.
    EXPECT_EQ(rows[1].utcMillis, 1714528801000);
}

TEST_F(CounterJournalTest, AReadKeepsTheSerialCheckAndValuesAndNothingPersonal) {
    TMemberRecord record;
    record.MemberCode = kSerial;
    // The personal fields are filled so the search below can show that none of them reaches any
    // file in the folder.
    record.MemberName = "张三丰";
    record.CerNO = "110101198507150011";
    record.MobilePhone = "013800138000";
    record.CerNewAddr = "北京市东城区长安街1号";
    record.StoreMoney = 10050;
    record.MemberPoints = 20;
    journal_.RecordObservation(ObservationOfRead(TCardCheck::ccOk, record));
    // A read with a failed check keeps the serial and the check but no balance or points.
    journal_.RecordObservation(ObservationOfRead(TCardCheck::ccSector4Crc, record));
    EXPECT_EQ(Described(file_),
              (std::vector<std::string>{"1 read 1A2B3C4D ccOk balance 10050 points 20",
                                        "2 read 1A2B3C4D ccSector4Crc"}));

    std::string stored;
    // Reads every file in the folder, not only the journal, so any file that SQLite keeps beside
    // it is searched too.
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
        stored += ReadBytes(entry.path());
    }
    for (const std::string& personal :
         {record.MemberName, record.CerNO, record.MobilePhone, record.CerNewAddr}) {
        EXPECT_EQ(stored.find(personal), std::string::npos) << personal;
    }
    // The serial must be stored, so the misses above can't come from reading nothing.
    EXPECT_NE(stored.find(kSerial), std::string::npos);
}

TEST_F(CounterJournalTest, AutoReadWritesOnlyWhatChangedSinceThatCardsLastRead) {
    struct Read {
        CardObservation observation;
        bool written;
    };
    // written says whether a read should add a row; six of them do, which the row count at the end
    // checks.
    const Read reads[] = {
        {GoodRead(kSerial, 100, 5), true},
        {GoodRead(kSerial, 100, 5), false},  // lying on the reader
        {GoodRead("99999999", 100, 5), true},
        {GoodRead(kSerial, 100, 5), false},  // its own last read is what counts
        {GoodRead(kSerial, 90, 5), true},
        {GoodRead(kSerial, 90, 6), true},
        {{kSerial, TCardCheck::ccSector2Crc, std::nullopt, std::nullopt}, true},
        {{kSerial, TCardCheck::ccSector2Crc, std::nullopt, std::nullopt}, false},
        {GoodRead(kSerial, 90, 6), true},
    };
    for (size_t i = 0; i < std::size(reads); ++i) {
        EXPECT_EQ(journal_.RecordObservationIfChanged(reads[i].observation).has_value(),
                  reads[i].written)
            << "read " << i;
    }
    // Any program's read counts: another terminal's journal object on the same file.
    CounterJournal info(file_, {"0042", "07", "KXNetInfoTerminal"}, TickingClock());
    EXPECT_FALSE(info.RecordObservationIfChanged(GoodRead(kSerial, 90, 6)));
    EXPECT_EQ(JournalFile(file_).Rows().size(), 6u);
}

// Paid 50.00 at a payment window after the last read, then written back to 100.00 by hand: the
// auto-read compares with what the journal last knew of the card, the balance after the payment.
TEST_F(CounterJournalTest, AutoReadComparesWithTheCardsLastKnownChange) {
    CounterJournal info(file_, {"0042", "07", "KXNetInfoTerminal"}, TickingClock());
    ASSERT_TRUE(info.RecordObservationIfChanged(GoodRead(kSerial, 10000, 5)));
    const int64_t paid = journal_.BeginIntent(kSerial, 10000, 5000, MoneyDirection::Debit);
    journal_.RecordOutcome(paid, MoneyOutcome::Done, 5000);
    // The card reads 10000, but the journal last knew 5000 after the payment, so this is written
    // as a change.
    EXPECT_TRUE(info.RecordObservationIfChanged(GoodRead(kSerial, 10000, 5)));
    // The last read is now 10000, so the same read is not written again.
    EXPECT_FALSE(info.RecordObservationIfChanged(GoodRead(kSerial, 10000, 5)));

    // A confirmed change counts the same; points and check still come from the last read.
    const int64_t lost = journal_.BeginIntent(kSerial, 10000, 2000, MoneyDirection::Credit);
    journal_.RecordOutcome(lost, MoneyOutcome::Unknown);
    ASSERT_EQ(journal_.Confirm(lost, 12000), Settlement::Applied);
    // 12000 matches the confirmed balance and 5 the last read's points, so nothing is written;
    // points of 6 are a change.
    EXPECT_FALSE(info.RecordObservationIfChanged(GoodRead(kSerial, 12000, 5)));
    EXPECT_TRUE(info.RecordObservationIfChanged(GoodRead(kSerial, 12000, 6)));
}

TEST_F(CounterJournalTest, PendingIntentsAreThoseNoOutcomeOrReReadHasSettled) {
    const int64_t done = journal_.BeginIntent(kSerial, 1000, 100, MoneyDirection::Debit);
    journal_.RecordOutcome(done, MoneyOutcome::Done, 900);
    const int64_t stopped = journal_.BeginIntent(kSerial, 900, 300, MoneyDirection::Credit);
    const int64_t lost = journal_.BeginIntent(kSerial, 900, 100, MoneyDirection::Debit);
    journal_.RecordOutcome(lost, MoneyOutcome::Unknown);
    const int64_t otherCard = journal_.BeginIntent("99999999", 5, 1, MoneyDirection::Debit);

    auto seqs = [&] {
        std::vector<int64_t> list;
        for (const PendingIntent& p : journal_.PendingIntents(kSerial)) {
            list.push_back(p.intent);
        }
        return list;
    };
    // done has an outcome and otherCard belongs to another serial; stopped has no outcome and lost
    // an unknown one, so both are pending, in seq order.
    EXPECT_EQ(seqs(), (std::vector<int64_t>{stopped, lost}));
    const PendingIntent second = journal_.PendingIntents(kSerial).back();
    // The last pending entry is lost: the balance it read, its amount and its direction.
    EXPECT_EQ(second.balanceRead, 900u);
    EXPECT_EQ(second.cents, 100u);
    EXPECT_EQ(second.direction, MoneyDirection::Debit);

    // 900 - 100 = 800, so this settles lost and leaves only stopped.
    EXPECT_EQ(journal_.Confirm(lost, 800), Settlement::Applied);
    EXPECT_EQ(seqs(), (std::vector<int64_t>{stopped}));
    EXPECT_EQ(journal_.PendingIntents("99999999").front().intent, otherCard);
}

TEST_F(CounterJournalTest, MisuseIsRefusedAndWritesNothing) {
    const int64_t observation = journal_.RecordObservation(GoodRead(kSerial, 100));
    const int64_t intent = journal_.BeginIntent(kSerial, 100, 50, MoneyDirection::Debit);
    journal_.RecordOutcome(intent, MoneyOutcome::Failed);
    const int64_t open = journal_.BeginIntent(kSerial, 100, 50, MoneyDirection::Debit);
    // The row count is taken before the misuses and compared again after them.
    const size_t rows = JournalFile(file_).Rows().size();

    const std::pair<const char*, std::function<void()>> misuses[] = {
        {"outcome of an observation",
         [&] { journal_.RecordOutcome(observation, MoneyOutcome::Failed); }},
        {"outcome of no row", [&] { journal_.RecordOutcome(999, MoneyOutcome::Failed); }},
        {"second outcome", [&] { journal_.RecordOutcome(intent, MoneyOutcome::Done, 50); }},
        {"done without the new balance", [&] { journal_.RecordOutcome(open, MoneyOutcome::Done); }},
        {"refused without a refusal", [&] { journal_.RecordOutcome(open, MoneyOutcome::Refused); }},
        {"failed with a refusal",
         [&] {
             journal_.RecordOutcome(open, MoneyOutcome::Failed, std::nullopt, Refusal::OtherCard);
         }},
        {"confirming an intent that is settled", [&] { journal_.Confirm(intent, 100); }},
        {"confirming an observation", [&] { journal_.Confirm(observation, 100); }},
    };
    for (const auto& [name, misuse] : misuses) {
        // Each misuse must throw invalid_argument, and the row count below shows that none of them
        // wrote a row.
        EXPECT_THROW(misuse(), std::invalid_argument) << name;
    }
    EXPECT_EQ(JournalFile(file_).Rows().size(), rows);
    // open still accepts a proper outcome after all the refused attempts.
    journal_.RecordOutcome(open, MoneyOutcome::Done, 50);
    EXPECT_TRUE(journal_.VerifyIntegrity().whole());
}

// A journal that never sees a secured card keeps the table it was made with; the first purse
// counter adds the column, the rows before it keep their hashes and the file stays a journal.
TEST_F(CounterJournalTest, ThePurseCounterColumnComesWithTheFirstCounter) {
    const auto tableSql = [this] {
        sqlite::Connection db(file_, SQLITE_OPEN_READONLY);
        // Reads the table's CREATE text from the schema on a separate read-only connection.
        sqlite::Statement s(db, "SELECT sql FROM sqlite_schema WHERE name = 'journal_rows'");
        s.Step();
        return s.Text(0);
    };
    journal_.RecordObservation(GoodRead(kSerial, 100));
    const std::string madeWith = tableSql();
    EXPECT_EQ(madeWith.find("purse_counter"), std::string::npos);
    EXPECT_EQ(journal_.HighestPurseCounterOf(kSerial), std::nullopt);

    CardObservation secured = GoodRead(kSerial, 90);
    secured.purseCounter = 7;
    journal_.RecordObservation(secured);
    EXPECT_NE(tableSql().find("purse_counter"), std::string::npos);
    // 3 is below the 7 already seen, so the highest stays 7 until the outcome brings 8.
    journal_.RecordRefusedCard(kSerial, "writtenBack", 3);  // an older dump: not the highest
    const int64_t intent = journal_.BeginIntent(kSerial, 90, 10, MoneyDirection::Debit, 7);
    journal_.RecordOutcome(intent, MoneyOutcome::Done, 80, Refusal::None, 8);
    journal_.RecordObservation(GoodRead("0A0B0C0D", 5));

    EXPECT_EQ(journal_.HighestPurseCounterOf(kSerial), 8u);
    EXPECT_EQ(journal_.HighestPurseCounterOf("0A0B0C0D"), std::nullopt);
    // Reopening must accept the widened table together with the rows written before it.
    CounterJournal reopened(file_, PayCounter(), TickingClock());
    EXPECT_TRUE(reopened.VerifyIntegrity().whole());
    const std::vector<JournalRow> rows = JournalFile(file_).Rows();
    ASSERT_EQ(rows.size(), 6u);
    // In order: a read without a counter, the secured read's 7, the refused card's 3, the intent's
    // 7, the outcome's 8, and another card's read without one.
    const std::optional<uint32_t> counters[] = {std::nullopt, 7, 3, 7, 8, std::nullopt};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].purseCounter, counters[i]) << "row " << i + 1;
    }
}

TEST_F(CounterJournalTest, AJournalKeepsItsIdAndItsCountAcrossRestarts) {
    journal_.RecordObservation(GoodRead(kSerial, 100));
    const JournalId id = JournalFile(file_).id();
    {
        CounterJournal restarted(file_, PayCounter(), TickingClock());
        // The count continues from the file, so the restarted journal's first row is 2.
        EXPECT_EQ(restarted.RecordObservation(GoodRead(kSerial, 100)), 2);
    }
    EXPECT_EQ(JournalFile(file_).id(), id);

    CounterJournal elsewhere(folder_.path() / "Other.db", PayCounter(), TickingClock());
    elsewhere.RecordObservation(GoodRead(kSerial, 100));
    // A journal on another file gets an id of its own.
    EXPECT_NE(JournalFile(folder_.path() / "Other.db").id(), id);
    EXPECT_NE(id, JournalId{});
}

TEST_F(CounterJournalTest, AJournalStartedAfterASealedOneBeginsWithTheLink) {
    JournalLink link{{JournalId{7}, 12, RowHash{9}}, "the chain broke at row 13"};
    EXPECT_EQ(journal_.StartAfter(link), 1);
    journal_.RecordObservation(GoodRead(kSerial, 100));

    const std::vector<JournalRow> rows = JournalFile(file_).Rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(LinkOf(rows[0]), link);
    EXPECT_EQ(rows[0].program, "KXNetPayTerminal");
    EXPECT_TRUE(journal_.VerifyIntegrity().whole());
    // Once rows exist the link is refused, since the row rules allow a link only as row 1 or right
    // after a binding at row 1.
    EXPECT_THROW(journal_.StartAfter(link), std::invalid_argument) << "a link is the first row";
    EXPECT_EQ(JournalFile(file_).Rows().size(), 2u);
}

TEST_F(CounterJournalTest, NothingIsCreatedUntilTheFirstRow) {
    EXPECT_TRUE(journal_.VerifyIntegrity().whole());
    EXPECT_TRUE(journal_.PendingIntents(kSerial).empty());
    // Checking integrity and asking for pending intents both leave the folder empty.
    EXPECT_EQ(folder_.Listing(), "");
    journal_.RecordObservation(GoodRead(kSerial, 100));
    EXPECT_TRUE(fs::exists(file_));
}

}  // namespace
}  // namespace kx
