/*
 * Runs the journal shipper against a shared PostgreSQL server. Each test writes counter journal
 * rows, ships them into the central database, and compares the central rows and marks with the
 * journal's own. The fixture owns a temporary folder, the counter journal in it, and an optional
 * central connection that tests replace with emplace after a connection is lost. The cases cover
 * batching and resuming, journals whose chain departs from the central one, sealed journals, and
 * text and numbers at their limits. They also cover a database holding fewer rows than shipped, an
 * unwritable journal, and connections ended, stopped or frozen between batches.
 */
#include "central/JournalShipper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "JournalFixtures.h"
#include "PostgresServer.h"
#include "central/CentralRows.h"
#include "central/CentralSchema.h"
#include "journal/JournalFile.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using test::PostgresServer;
using testing::TempFolder;
using testing::TickingClock;

class JournalShipperTest : public ::testing::Test {
  protected:
    // Runs before each test and is run again by tests that loop over cases, so every pass starts
    // with a connection and the central schema installed. The connection's second argument,
    // "shipper test", is the application name the session-ended case looks for in
    // pg_stat_activity.
    void SetUp() override {
        KX_REQUIRE_POSTGRES();
        PostgresServer::Shared().CreateDatabase("shipper_test");
        db_.emplace(PostgresServer::Shared().TcpTarget("shipper_test"), "shipper test");
        InitCentralSchema(*db_);
    }

    // Observations of `count` cards, then a payment and its outcome per card.
    void Write(int count) {
        // Each card adds three journal rows (observation, intent, outcome), so Write(20) yields
        // the 60 rows the first test expects. next_ keeps serials distinct across calls, e.g.
        // CA100000 then CA100001. The balance of 1000 less the 250 debit gives the 750 recorded as
        // the outcome.
        for (int i = 0; i < count; ++i) {
            const std::string serial = "CA" + std::to_string(100000 + next_++);
            journal_.RecordObservation({serial, TCardCheck::ccOk, 1000, 0});
            journal_.RecordOutcome(journal_.BeginIntent(serial, 1000, 250, MoneyDirection::Debit),
                                   MoneyOutcome::Done, 750);
        }
    }

    std::string Scalar(const std::string& sql) const { return db_->QueryValue<std::string>(sql); }

    // The rows the central database holds for the journal, as the journal has them.
    std::vector<JournalRow> CentralRows() const {
        // The hash comes back hex-encoded as column 0, and CentralRowFrom reads the remaining
        // columns from index 1 on. The rows are ordered by journal and then sequence, to match the
        // journal's own row order.
        const QueryRows rows = db_->Query("SELECT encode(hash, 'hex'), " + CentralRowColumns("r") +
                                          " FROM kx_rows r ORDER BY journal_no, seq");
        std::vector<JournalRow> out;
        for (const auto& r : rows.rows) {
            JournalRow row = CentralRowFrom(r, 1);
            // Turns the hex text back into bytes two characters at a time, e.g. "0aff" gives 0x0a
            // then 0xff, so that the whole row, hash included, compares through JournalRow
            // equality.
            for (size_t i = 0; i < row.hash.size(); ++i) {
                row.hash[i] = static_cast<uint8_t>(std::stoi(r[0]->substr(2 * i, 2), nullptr, 16));
            }
            out.push_back(row);
        }
        return out;
    }

    // Declared before file_ and journal_ because members initialise in declaration order and both
    // are built from the folder's path.
    TempFolder folder_;
    fs::path file_ = folder_.path() / "KXJournal.db";
    CounterJournal journal_{file_, {"0042", "07", "KXNetPayTerminal"}, TickingClock()};
    // Optional so that the connection can be made in SetUp and remade with emplace after a test
    // ends its session or stops the server.
    std::optional<CentralDatabase> db_;
    int next_ = 0;
};

TEST_F(JournalShipperTest, ShipsInBatchesOnceAndThenOnlyWhatIsNew) {
    Write(20);  // 60 rows
    std::vector<int64_t> heads;
    // With 25 rows a batch, the 60 rows go as 25, 25 and 10, and the callback after each batch
    // records the central head: 25, 50, 60.
    ShipSettings settings{25, [&](const ShipReport& soFar) { heads.push_back(soFar.centralHead); }};
    const ShipReport first = ShipJournal(file_, *db_, settings);
    EXPECT_EQ(first.rows, 60);
    EXPECT_EQ(first.batches, 3);
    EXPECT_EQ(heads, (std::vector<int64_t>{25, 50, 60}));
    EXPECT_EQ(JournalFile(file_).ShippedTo(CentralId(*db_)), 60);

    // A second ship finds the central head already at the journal's end and sends nothing.
    const ShipReport again = ShipJournal(file_, *db_, settings);
    EXPECT_EQ(again.rows, 0);
    EXPECT_EQ(again.centralHead, 60);

    // Two more cards add six rows, which are shipped alone on top of the 60, moving the head and
    // the central shipped_seq to 66.
    Write(2);
    const ShipReport more = ShipJournal(file_, *db_, settings);
    EXPECT_EQ(more.rows, 6);
    EXPECT_EQ(more.centralHead, 66);
    EXPECT_EQ(CentralRows(), JournalFile(file_).Rows());
    EXPECT_EQ(Scalar("SELECT shipped_seq FROM kx_journals"), "66");
}

// A counter folder copied with its journal, or a journal put back from an older copy: the same
// journal id with another chain. Nothing of it is shipped, and the error names where it parts.
TEST_F(JournalShipperTest, AJournalThatDoesNotContinueTheCentralChainShipsNothing) {
    struct Case {
        const char* name;
        const char* counter;  // of the copy
        int cards;            // the copy writes after the original shipped
        const char* says;
    };
    // The copied folder is reopened as counter 08 and writes three rows after the original's 21
    // have shipped, so its row 16 differs from the central row 16. The older copy writes nothing,
    // so it stops at row 15 while the central journal already holds 21.
    const Case cases[] = {
        {"copied folder", "08", 3,
         "(shop 0042 counter 08) and the central database's journal J1 of the same id (shop 0042 "
         "counter 07) part at row 16"},
        {"older copy", "07", 0,
         "(shop 0042 counter 07) ends at row 15, but the central database's journal J1 of the same "
         "id (shop 0042 counter 07) holds rows up to 21"},
    };
    for (const Case& c : cases) {
        // Run again for each case; each case then expects to find only its own 21 rows and one
        // journal.
        SetUp();
        const TempFolder elsewhere;
        const fs::path copy = elsewhere.path() / "KXJournal.db";
        CounterJournal original(folder_.path() / c.name, {"0042", "07", "KXNetPayTerminal"},
                                TickingClock());
        for (int i = 0; i < 5; ++i) {
            original.RecordObservation({"CA" + std::to_string(i), TCardCheck::ccOk, 1000, 0});
            original.RecordOutcome(
                original.BeginIntent("CA" + std::to_string(i), 1000, 250, MoneyDirection::Debit),
                MoneyOutcome::Done, 750);
        }
        // The copy takes both the database file and its -wal file when present, since rows not yet
        // checkpointed live only in the latter. The copy holds the first five cards, rows 1 to 15.
        for (const std::string suffix : {"", "-wal"}) {  // as a copy of the folder has it
            if (fs::exists(folder_.path() / (c.name + suffix))) {
                fs::copy_file(folder_.path() / (c.name + suffix), copy.string() + suffix);
            }
        }
        // Two more cards in the original add rows 16 to 21, which the original then ships.
        original.RecordObservation({"CB1", TCardCheck::ccOk, 1000, 0});
        original.RecordOutcome(original.BeginIntent("CB1", 1000, 100, MoneyDirection::Debit),
                               MoneyOutcome::Done, 900);
        original.RecordObservation({"CB2", TCardCheck::ccOk, 1000, 0});
        original.RecordOutcome(original.BeginIntent("CB2", 1000, 100, MoneyDirection::Debit),
                               MoneyOutcome::Done, 900);
        ASSERT_EQ(ShipJournal(folder_.path() / c.name, *db_).rows, 21) << c.name;
        CounterJournal copied(copy, {"0042", c.counter, "KXNetPayTerminal"}, TickingClock());
        for (int i = 0; i < c.cards; ++i) {
            copied.RecordObservation({"CC" + std::to_string(i), TCardCheck::ccOk, 500, 0});
        }
        try {
            ShipJournal(copy, *db_);
            ADD_FAILURE() << c.name << ": shipped";
        } catch (const CentralError& error) {
            EXPECT_EQ(error.reason(), CentralError::Reason::ChainsPart) << c.name;
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
                << c.name << ": " << error.what();
        }
        // A failed ship leaves the central rows and journal mark untouched: there are still 21
        // rows, and shipped_seq 21 concatenated with counter 07 gives "2107".
        EXPECT_EQ(Scalar("SELECT count(*) FROM kx_rows"), "21") << c.name;
        EXPECT_EQ(Scalar("SELECT shipped_seq || counter FROM kx_journals"), "2107") << c.name;
        // The copy records no shipped mark for this database.
        EXPECT_EQ(JournalFile(copy).ShippedTo(CentralId(*db_)), 0) << c.name;
    }
}

// A sealed journal ships up to the row its history goes on after. A sealed copy of a journal that
// went on elsewhere is held wholly when the database's chain carries its last row, and parts
// from it otherwise.
TEST_F(JournalShipperTest, ASealedJournalShipsUpToItsSealAndACopyTheDatabaseHoldsFurtherIsHeld) {
    // Checkpointing first moves the nine rows into the main file, so copying that file alone
    // yields a journal of rows 1 to 9.
    Write(3);  // 9 rows
    journal_.Checkpoint();
    const fs::path copy = folder_.path() / "copy.db";
    fs::copy_file(file_, copy);
    Write(2);  // rows 10 to 15

    // The fourth argument bounds the ship: with 6, only rows 1 to 6 go, and the journal's mark for
    // this database stops at 6. An unbounded ship then sends the remaining 9.
    const ShipReport sealed = ShipJournal(file_, *db_, {}, 6);
    EXPECT_EQ(sealed.rows, 6);
    EXPECT_EQ(sealed.centralHead, 6);
    EXPECT_EQ(JournalFile(file_).ShippedTo(CentralId(*db_)), 6);
    EXPECT_EQ(ShipJournal(file_, *db_).rows, 9);

    // The copy, bounded at its last row 9, ships nothing because the central chain already holds
    // that row and goes on to 15; the copy's mark is set to 9.
    const ShipReport held = ShipJournal(copy, *db_, {}, 9);
    EXPECT_EQ(held.rows, 0);
    EXPECT_EQ(held.centralHead, 15);
    EXPECT_EQ(JournalFile(copy).ShippedTo(CentralId(*db_)), 9);

    // Row 10 of the copy is an observation where the central row 10 is an intent, so with the
    // bound at 10 the chains part there.
    CounterJournal(copy, {"0042", "07", "KXNetPayTerminal"}, TickingClock())
        .RecordObservation({"CC1", TCardCheck::ccOk, 500, 0});  // row 10, not the database's
    try {
        ShipJournal(copy, *db_, {}, 10);
        ADD_FAILURE() << "shipped";
    } catch (const CentralError& error) {
        EXPECT_EQ(error.reason(), CentralError::Reason::ChainsPart);
        EXPECT_NE(std::string(error.what()).find("part at row 10"), std::string::npos)
            << error.what();
    }
    // The failed ship leaves the central rows exactly as the original journal has them, and leaves
    // the copy's mark at 9.
    EXPECT_EQ(CentralRows(), JournalFile(file_).Rows());
    EXPECT_EQ(JournalFile(copy).ShippedTo(CentralId(*db_)), 9);
}

TEST_F(JournalShipperTest, TextOfAnyKindArrivesAsWrittenAndItsHashIsRecomputedInTheDatabase) {
    // The shop, counter and terminal names carry a non-ASCII character, tab, backslash, newline
    // and carriage return. The serials include the two characters backslash and N, and the empty
    // string. The amounts include missing values and 4294967295, the largest 32-bit unsigned
    // value. All of these must come back unchanged.
    CounterJournal odd(file_, {"店\t42", "back\\slash", "new\nline\r"}, TickingClock());
    odd.RecordObservation({"\\N", TCardCheck::ccOk, std::nullopt, std::nullopt});
    odd.RecordObservation({"", TCardCheck::ccOk, 0, 4294967295u});
    odd.RecordOutcome(odd.BeginIntent("1A2B3C4D", 4294967295u, 4294967295u, MoneyDirection::Credit),
                      MoneyOutcome::Refused, std::nullopt, Refusal::BalanceTooHigh);
    ShipJournal(file_, *db_);
    EXPECT_EQ(CentralRows(), JournalFile(file_).Rows());
    // The chain start, and every row's hash from the row before it, as the journal computed them.
    EXPECT_EQ(Scalar("SELECT bool_and(r.hash = kx_row_hash(coalesce(p.hash, "
                     "kx_chain_start(j.journal_id)), j.journal_id, r)) FROM kx_rows r JOIN "
                     "kx_journals j USING (journal_no) LEFT JOIN kx_rows p ON p.journal_no = "
                     "r.journal_no AND p.seq = r.seq - 1"),
              "t");
}

TEST_F(JournalShipperTest, ADatabaseThatLostRowsGetsThemAgainAndTheJournalSaysSo) {
    Write(5);
    ShipJournal(file_, *db_);
    // The central database restored from a backup taken before the last rows arrived.
    db_->Execute(
        "DELETE FROM kx_rows WHERE seq > 6; UPDATE kx_journals SET shipped_seq = 6, shipped_hash = "
        "(SELECT hash FROM kx_rows WHERE seq = 6)");
    const ShipReport report = ShipJournal(file_, *db_);
    // The journal still remembers shipping 15 rows, yet the ship resends rows 7 to 15, nine rows,
    // starting from the central mark.
    EXPECT_EQ(report.journalRemembered, 15);
    EXPECT_EQ(report.rows, 9);
    EXPECT_EQ(CentralRows(), JournalFile(file_).Rows());
}

TEST_F(JournalShipperTest, AJournalThatCannotBeWrittenStopsTheShipAfterABatchAndLosesNothing) {
    Write(10);  // 30 rows
    // Without write permission on the folder, the journal cannot store its shipped mark. With
    // batches of 10, the first batch reaches the central database before the write fails, leaving
    // 10 rows there.
    fs::permissions(folder_.path(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    try {
        ShipJournal(file_, *db_, {10, nullptr});
        FAIL() << "the shipped mark was written to a read-only journal";
    } catch (const JournalError& error) {
        EXPECT_EQ(error.reason(), JournalError::Reason::ReadOnly);
        EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
    EXPECT_EQ(Scalar("SELECT count(*) FROM kx_rows"), "10");
    // With write permission back, the ship continues from the central head at 10 and sends the
    // other 20 rows.
    fs::permissions(folder_.path(), fs::perms::owner_write, fs::perm_options::add);
    const ShipReport report = ShipJournal(file_, *db_, {10, nullptr});
    EXPECT_EQ(report.rows, 20);
    EXPECT_EQ(CentralRows(), JournalFile(file_).Rows());
    EXPECT_EQ(JournalFile(file_).ShippedTo(CentralId(*db_)), 30);
}

TEST_F(JournalShipperTest, ASessionEndedOrAServerStoppedBetweenBatchesKeepsTheBatchesBefore) {
    struct Case {
        const char* name;
        std::function<void()> stop;  // after the first batch; the next finds its session gone
    };
    const Case cases[] = {
        {"session ended",
         [] {
             // Ends every session whose application name matches the one the fixture's connections
             // use.
             PostgresServer::Shared().Sql("shipper_test",
                                          "SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                          "WHERE application_name = 'shipper test'");
         }},
        {"server stopped", [] { PostgresServer::Shared().Stop("fast"); }},
    };
    // Counts the rows shipped by earlier cases. Each case adds 10 cards, so the second case
    // expects 30 + 10 central rows after its interruption.
    int64_t shipped = 0;
    for (const Case& c : cases) {
        Write(10);
        int batches = 0;
        // The callback runs after a batch is stored, so stopping in its first call leaves 10 rows
        // shipped, and the next batch fails as a lost connection.
        const ShipSettings settings{10, [&](const ShipReport&) {
                                        if (++batches == 1) {
                                            c.stop();
                                        }
                                    }};
        try {
            ShipJournal(file_, *db_, settings);
            ADD_FAILURE() << c.name << ": the ship went on without its connection";
        } catch (const CentralError& error) {
            EXPECT_EQ(error.reason(), CentralError::Reason::Lost) << c.name << ": " << error.what();
        }
        // Only the server-stopped case needs a restart; the connection is made anew in both cases
        // because the old one is gone.
        if (!PostgresServer::Shared().running()) {
            PostgresServer::Shared().Start();
        }
        db_.emplace(PostgresServer::Shared().TcpTarget("shipper_test"), "shipper test");
        EXPECT_EQ(Scalar("SELECT count(*) FROM kx_rows"), std::to_string(shipped + 10)) << c.name;
        // The journal's mark was written for the first batch before the stop, so it agrees with
        // the central count.
        EXPECT_EQ(JournalFile(file_).ShippedTo(CentralId(*db_)), shipped + 10) << c.name;
        shipped += 30;
        EXPECT_EQ(ShipJournal(file_, *db_, {10, nullptr}).rows, 20) << c.name;
        EXPECT_EQ(CentralRows(), JournalFile(file_).Rows()) << c.name;
    }
}

// A server frozen mid-ship: its kernel still acknowledges what is sent, and nothing answers. The
// ship ends within its timeout as a lost connection, the batches before it kept; a connection
// tried meanwhile gives up within the timeout too.
TEST_F(JournalShipperTest, AFrozenServerEndsTheShipWithinItsTimeoutAndKeepsTheBatchesBefore) {
    Write(10);  // 30 rows
    CentralTarget target = PostgresServer::Shared().TcpTarget("shipper_test");
    // Sets a two-second timeout on this connection alone; the 15-second bounds below leave room
    // above it.
    target.timeoutSeconds = 2;
    const CentralDatabase db(target, "shipper test");
    // Thaws the server when the test ends by any path, so a failed expectation cannot leave the
    // shared server frozen for later tests.
    struct Thawed {
        ~Thawed() { PostgresServer::Shared().Thaw(); }
    } thawed;
    const ShipSettings settings{10, [](const ShipReport& soFar) {
                                    if (soFar.batches == 1) {
                                        PostgresServer::Shared().Freeze();
                                    }
                                }};
    // Runs work expecting a CentralError of the given reason, and returns how long that took.
    const auto waited = [](const std::function<void()>& work, CentralError::Reason reason) {
        const auto start = std::chrono::steady_clock::now();
        try {
            work();
            ADD_FAILURE() << "a frozen server answered";
        } catch (const CentralError& error) {
            EXPECT_EQ(error.reason(), reason) << error.what();
        }
        return std::chrono::steady_clock::now() - start;
    };
    EXPECT_LT(waited([&] { ShipJournal(file_, db, settings); }, CentralError::Reason::Lost),
              std::chrono::seconds(15));
    // A new connection to the frozen server fails as unreachable within the same bound.
    EXPECT_LT(
        waited([&] { CentralDatabase(target, "shipper test"); }, CentralError::Reason::Unreachable),
        std::chrono::seconds(15));
    PostgresServer::Shared().Thaw();
    db_.emplace(PostgresServer::Shared().TcpTarget("shipper_test"), "shipper test");
    // Only the first batch, sent before the freeze, reached the database and the journal's mark.
    EXPECT_EQ(Scalar("SELECT count(*) FROM kx_rows"), "10");
    EXPECT_EQ(JournalFile(file_).ShippedTo(CentralId(*db_)), 10);
    EXPECT_EQ(ShipJournal(file_, *db_, {10, nullptr}).rows, 20);
    EXPECT_EQ(CentralRows(), JournalFile(file_).Rows());
}

}  // namespace
}  // namespace kx
