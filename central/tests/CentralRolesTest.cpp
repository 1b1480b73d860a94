/*
 * Checks what a counter may do with its own login on a central database. SetUp makes roles_test,
 * builds the schema as the owner over TCP, adds counters 07 and 08 of shop 0042 and ships one
 * journal file for each with that counter's own login. As() opens a session as a given counter,
 * and Contents() fingerprints everything the tables hold. With that fingerprint a test can show
 * that a refused action left the database as it was. Tests then ship more rows, try forbidden
 * statements, renew and remove logins, and race two counters for one card credit.
 */
#include "central/CentralRoles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "JournalFixtures.h"
#include "PostgresServer.h"
#include "central/CardCredits.h"
#include "central/CentralRows.h"
#include "central/CentralSchema.h"
#include "central/JournalShipper.h"
#include "journal/JournalFile.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using test::PostgresServer;
using testing::TempFolder;
using testing::TickingClock;

// A central database with two counters' roles, each with a shipped journal: what one counter can
// and can't do with its own login.
class CentralRolesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KX_REQUIRE_POSTGRES();
        PostgresServer::Shared().CreateDatabase("roles_test");
        owner_.emplace(PostgresServer::Shared().TcpTarget("roles_test"), "roles test");
        InitCentralSchema(*owner_);
        first_ = AddCounter(*owner_, "0042", "07");
        second_ = AddCounter(*owner_, "0042", "08");
        // Each card writes three rows (an observation, an intent and its outcome), so 3 cards give
        // the 9 rows asserted below and 2 cards give 6.
        Write(mine_, 3);
        Write(theirs_, 2);
        ASSERT_EQ(ShipJournal(mineFile_, As(first_)).rows, 9);
        ASSERT_EQ(ShipJournal(theirsFile_, As(second_)).rows, 6);
    }

    static void Write(CounterJournal& journal, int cards) {
        for (int i = 0; i < cards; ++i) {
            // Every call starts again at CA100, so later writes and the other counter reuse the
            // same card serials.
            const std::string serial = "CA" + std::to_string(100 + i);
            journal.RecordObservation({serial, TCardCheck::ccOk, 1000, 0});
            // 750 is the balance left after debiting 250 from 1000.
            journal.RecordOutcome(journal.BeginIntent(serial, 1000, 250, MoneyDirection::Debit),
                                  MoneyOutcome::Done, 750);
        }
    }

    static CentralDatabase As(const CounterLogin& login) {
        CentralTarget target = PostgresServer::Shared().TcpTarget("roles_test");
        // Only the user and password change; host, port and dbname stay as TcpTarget set them.
        for (auto& [keyword, value] : target.parameters) {
            if (keyword == "user") {
                value = login.role;
            } else if (keyword == "password") {
                value = login.password;
            }
        }
        return CentralDatabase(target, "roles test counter");
    }

    // Everything the database holds of the journals.
    std::string Contents() const {
        // A change to any row, ledger entry, the auto_block flag or any journal's shipped position
        // changes the md5. The coalesce keeps an empty kx_rows from turning the whole value to
        // NULL.
        return owner_->QueryValue<std::string>(
            "SELECT md5(coalesce((SELECT string_agg(r::text, ',' ORDER BY journal_no, seq) FROM "
            "kx_rows r), '') || (SELECT string_agg(l::text, ',' ORDER BY serial) FROM "
            "kx_card_ledger l) || (SELECT auto_block::text FROM kx_central) || (SELECT "
            "string_agg(j.journal_no || ' ' || j.shipped_seq || ' ' || "
            "j.shop || ' ' || j.counter, ',' ORDER BY journal_no) FROM kx_journals j))");
    }

    TempFolder folder_;
    fs::path mineFile_ = folder_.path() / "07.db";
    fs::path theirsFile_ = folder_.path() / "08.db";
    CounterJournal mine_{mineFile_, {"0042", "07", "KXNetPayTerminal"}, TickingClock()};
    CounterJournal theirs_{theirsFile_, {"0042", "08", "KXNetPayTerminal"}, TickingClock()};
    std::optional<CentralDatabase> owner_;
    CounterLogin first_;
    CounterLogin second_;
};

TEST_F(CentralRolesTest, ACounterShipsItsOwnJournalAndItsRowsArriveWhole) {
    Write(mine_, 1);
    // One more card adds 3 rows, and only these are shipped: journal 1 then holds 9 + 3 = 12 rows.
    EXPECT_EQ(ShipJournal(mineFile_, As(first_)).rows, 3);
    EXPECT_EQ(owner_->QueryValue<int64_t>("SELECT count(*) FROM kx_rows WHERE journal_no = 1"), 12);
    // Journals are numbered in shipping order: counter 07's first (journal 1), then 08's (journal
    // 2).
    EXPECT_EQ(*owner_->Query("SELECT shop || '/' || counter FROM kx_journals ORDER BY journal_no")
                   .rows[1][0],
              "0042/08");
    EXPECT_EQ(owner_->QueryValue<std::string>("SELECT role FROM kx_counters WHERE counter = '07'"),
              CounterRoleName("0042", "07"));
    // The counters' ships kept the card ledger.
    EXPECT_EQ(owner_->QueryValue<std::string>(
                  "SELECT string_agg(serial, ' ' ORDER BY serial) FROM kx_card_ledger"),
              "CA100 CA101 CA102");
}

TEST_F(CentralRolesTest, ACounterCanNeitherChangeNorReadTheTablesItself) {
    const CentralDatabase counter = As(first_);
    const std::string before = Contents();
    // Writes, reads and direct calls of the schema's internal functions: each one must throw for a
    // counter's role.
    for (const char* sql : {
             "UPDATE kx_rows SET amount = amount + 1 WHERE journal_no = 1",
             "DELETE FROM kx_rows WHERE journal_no = 2",
             "TRUNCATE kx_rows",
             "TRUNCATE kx_journals CASCADE",
             "UPDATE kx_journals SET shipped_seq = 0",
             "INSERT INTO kx_journals (journal_id) VALUES ('\\x00000000000000000000000000000000')",
             "SELECT count(*) FROM kx_rows",
             "SELECT count(*) FROM kx_journals",
             "SELECT kx_ship_row_hash(2, 1)",
             "INSERT INTO kx_counters VALUES (current_user, '0042', '09')",
             "UPDATE kx_card_ledger SET state = 'ok'",
             "DELETE FROM kx_ledger_findings",
             "SELECT count(*) FROM kx_card_ledger",
             "SELECT kx_ledger_keep(1, 1, 9)",
             "SELECT kx_ledger_block('{1}', '{1}')",
             "UPDATE kx_central SET auto_block = false",
         }) {
        EXPECT_THROW(counter.Query(sql), CentralError) << sql;
    }
    // A direct COPY of real rows into kx_rows is refused too.
    EXPECT_THROW(counter.CopyIn("COPY kx_rows (" + CopyColumnList() + ") FROM STDIN",
                                CopyRowsData(2, JournalFile(theirsFile_).Rows())),
                 CentralError);
    EXPECT_EQ(Contents(), before);
}

// Through the ship functions themselves, as a hostile counter would call them.
TEST_F(CentralRolesTest, TheShipFunctionsRefuseAnotherCountersJournalAndAForgedContinuation) {
    Write(mine_, 2);
    Write(theirs_, 1);
    // Write(mine_, 2) added rows 10 to 15 after the 9 shipped. forged[1] is row 11, which matches
    // "row 11" below. Dropping the first row leaves a set that starts at 11, so it does not go on
    // from row 9.
    std::vector<JournalRow> mineNew = JournalFile(mineFile_).RowsAfter(9, 100);
    std::vector<JournalRow> forged = mineNew;
    forged[1].amount = 1;  // its hash no longer follows
    std::vector<JournalRow> relabelled = mineNew;
    for (JournalRow& row : relabelled) {
        row.counter = "08";
    }
    struct Case {
        const char* name;
        const char* journal;  // journal_no the rows are staged under
        std::vector<JournalRow> rows;
        const char* says;
    };
    // Each case gives the journal_no the rows are staged under, the rows, and a fragment of the
    // refusal expected from kx_ship_staged.
    const Case cases[] = {
        {"another counter's journal", "2", JournalFile(theirsFile_).RowsAfter(6, 100),
         "journal J2 belongs to shop 0042 counter 08, not to shop 0042 counter 07"},
        {"a forged row", "1", forged, "row 11 of journal J1 does not follow from the row before"},
        {"a gap",
         "1",
         {mineNew.begin() + 1, mineNew.end()},
         "do not go on from row 9 of journal J1"},
        {"rows of another counter", "1", relabelled, "rows of another shop or counter"},
    };
    const std::string before = Contents();
    for (const Case& c : cases) {
        // A fresh counter session per case, with kx_ship_open called before anything is copied
        // into the session's pg_temp.kx_staging.
        const CentralDatabase counter = As(first_);
        counter.Query("SELECT kx_ship_open()");
        {  // rolled back at its end
            // The transaction is never committed, so each case's staged rows vanish before the
            // next case runs.
            const CentralTransaction transaction(counter);
            counter.CopyIn("COPY pg_temp.kx_staging (" + CopyColumnList() + ") FROM STDIN",
                           CopyRowsData(FieldAs<int64_t>(c.journal), c.rows));
            try {
                counter.Query("SELECT kx_ship_staged($1)", {c.journal});
                ADD_FAILURE() << c.name << ": shipped";
            } catch (const CentralError& error) {
                EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos)
                    << c.name << ": " << error.what();
            }
        }
        EXPECT_EQ(Contents(), before) << c.name;
    }
    // And the ship itself, of a journal another counter ships.
    EXPECT_THROW(ShipJournal(theirsFile_, As(first_)), CentralError);
    EXPECT_EQ(Contents(), before);
}

TEST_F(CentralRolesTest, InitAgainChangesNothingAndARemovedCounterCanNoLongerLogIn) {
    // A second init on a current schema reports it from the current version, so nothing is
    // migrated.
    EXPECT_EQ(InitCentralSchema(*owner_).from, kCentralSchemaVersion);
    const std::string before = Contents();
    // Adding an existing counter again keeps its role but gives a new password, and the old
    // password no longer logs in.
    const CounterLogin renewed = AddCounter(*owner_, "0042", "07");
    EXPECT_EQ(renewed.role, first_.role);
    EXPECT_NE(renewed.password, first_.password);
    EXPECT_THROW(As(first_), CentralError);
    Write(mine_, 1);
    // The renewed login goes on shipping the same journal: the 3 new rows.
    EXPECT_EQ(ShipJournal(mineFile_, As(renewed)).rows, 3);

    EXPECT_TRUE(RemoveCounter(*owner_, "0042", "07"));
    // Removing an absent counter reports false rather than throwing.
    EXPECT_FALSE(RemoveCounter(*owner_, "0042", "07"));
    EXPECT_THROW(As(renewed), CentralError);
    EXPECT_NE(Contents(), before);
    // Removing the login keeps the counter's shipped rows: journal 1 still holds 9 + 3.
    EXPECT_EQ(owner_->QueryValue<int64_t>("SELECT count(*) FROM kx_rows WHERE journal_no = 1"), 12);
}

// Two counters that see one card at once: the database gives its credit to one of them, and only
// that one can give it back.
TEST_F(CentralRolesTest, ACreditIsClaimedByOneCounterAndGivenBackOnlyByIt) {
    const int64_t credit = AddCredit(*owner_, "0A0B0C0D", 8000, "总部充值");
    EXPECT_EQ(PendingCredits(*owner_),
              (std::vector<PendingCredit>{{credit, "0A0B0C0D", 8000, "总部充值"}}));
    const CentralDatabase first = As(first_);
    const CentralDatabase second = As(second_);
    std::optional<uint32_t> firstGot;
    std::optional<uint32_t> secondGot;
    {  // the first claim holds the credit until it commits; the second waits for it meanwhile
        // Until it commits, this open transaction keeps the first claim's lock on the credit.
        CentralTransaction holding(first);
        firstGot = ClaimCredit(first, credit, "0A0B0C0D", "0042", "07");
        std::thread other(
            [&] { secondGot = ClaimCredit(second, credit, "0A0B0C0D", "0042", "08"); });
        // Polls up to 200 times, 50 ms apart, until a session of the counters' shared application
        // name waits on a lock. That is the second claim blocked behind the first, so the commit
        // below is sure to meet a waiting claim.
        for (int i = 0;
             i < 200 && owner_->QueryValue<int64_t>("SELECT count(*) FROM pg_stat_activity WHERE "
                                                    "application_name = 'roles test counter' AND "
                                                    "wait_event_type = 'Lock'") == 0;
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        holding.Commit();
        other.join();
    }
    EXPECT_EQ(firstGot, 8000u);
    // Once the first commits, the waiting claim finds the credit taken and gets nothing.
    EXPECT_EQ(secondGot, std::nullopt);
    EXPECT_TRUE(PendingCredits(*owner_).empty());
    // A counter claims as the shop and counter of its role, whatever it says.
    EXPECT_EQ(owner_->QueryValue<std::string>(
                  "SELECT claimed_by || ' ' || claim_shop || '/' || claim_counter FROM "
                  "kx_card_credits"),
              first_.role + " 0042/07");
    // Another counter can't release the claim, even when it names the claiming shop and counter.
    EXPECT_FALSE(ReleaseCredit(second, credit, "0042", "07"));
    // The claiming role releases it with empty shop and counter, since the role decides.
    EXPECT_TRUE(ReleaseCredit(first, credit, "", ""));
    EXPECT_EQ(PendingCredits(*owner_).size(), 1u);
    // A claim naming a different card serial is refused.
    EXPECT_EQ(ClaimCredit(second, credit, "0A0B0C0E", "", ""), std::nullopt) << "another card";
    EXPECT_EQ(ClaimCredit(second, credit, "0A0B0C0D", "", ""), 8000u);
    // Reading the credits is every counter's; changing them only through the functions.
    EXPECT_EQ(first.QueryValue<int64_t>("SELECT count(*) FROM kx_card_credits"), 1);
    // Direct writes are refused even though the same role may read the table.
    for (const char* sql : {
             "UPDATE kx_card_credits SET claimed = NULL, claimed_by = NULL, claim_shop = NULL, "
             "claim_counter = NULL",
             "INSERT INTO kx_card_credits (serial, cents, reason) VALUES ('0A0B0C0D', 1, 'x')",
             "DELETE FROM kx_card_credits",
         }) {
        EXPECT_THROW(first.Query(sql), CentralError) << sql;
    }
}

}  // namespace
}  // namespace kx
