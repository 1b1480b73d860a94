/*
 * Tests the central schema's creation and its upgrades, each on a fresh schema_test. A test builds
 * the current schema, then drops or alters what later versions added and sets kx_central.version
 * back. InitCentralSchema must then report that version as "from", bring the database to
 * kCentralSchemaVersion and keep the rows and their hashes. Other tests check that a newer schema
 * and a non-UTF8 database are refused, that connection errors name their cause without any
 * password, and that a target never takes or describes a password.
 */
#include <gtest/gtest.h>

#include "PostgresServer.h"
#include "central/CardLedger.h"
#include "central/CentralRows.h"
#include "central/CentralSchema.h"

namespace kx {
namespace {

using test::PostgresServer;

// What a database made before the card ledger lacks.
constexpr const char* kDropLedger =
    "DROP TABLE kx_card_ledger, kx_ledger_findings; ALTER TABLE kx_central DROP COLUMN "
    "auto_block, DROP COLUMN ledger_whole; ";
// What a database made before the purse counter lacks: the column, and the credits and the
// ledger after it.
const std::string kDropPurseCounter =
    std::string(kDropLedger) +
    "ALTER TABLE kx_rows DROP COLUMN purse_counter; DROP TABLE kx_card_credits; ";

class CentralSchemaTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KX_REQUIRE_POSTGRES();
        server().CreateDatabase("schema_test");
    }
    static PostgresServer& server() { return PostgresServer::Shared(); }
    CentralDatabase Connect(const std::string& database = "schema_test") {
        return CentralDatabase(server().TcpTarget(database), "schema test");
    }
};

// On an empty database CentralId fails as NotReady and points to the init command. The first init
// starts from 0, and a second init on a new connection finds the schema current and keeps the
// central id.
TEST_F(CentralSchemaTest, InitMakesTheSchemaOnceAndThenFindsItCurrent) {
    const CentralDatabase db = Connect();
    try {
        CentralId(db);
        FAIL() << "an empty database has no central id";
    } catch (const CentralError& error) {
        EXPECT_EQ(error.reason(), CentralError::Reason::NotReady);
        EXPECT_NE(std::string(error.what()).find("run kxaudit central init"), std::string::npos);
    }
    const SchemaChange made = InitCentralSchema(db);
    EXPECT_EQ(made.from, 0);
    EXPECT_EQ(made.to, kCentralSchemaVersion);
    const std::string id = CentralId(db);
    const SchemaChange again = InitCentralSchema(Connect());
    EXPECT_EQ(again.from, kCentralSchemaVersion);
    EXPECT_EQ(again.to, kCentralSchemaVersion);
    EXPECT_EQ(CentralId(db), id);
}

// A database made before the blocklist gets it, its rows kept.
TEST_F(CentralSchemaTest, AVersion2DatabaseGetsTheBlocklist) {
    const CentralDatabase db = Connect();
    InitCentralSchema(db);
    const std::string id = CentralId(db);
    // Back to version 2: no ledger, no purse counter or credits, no blocklist. The upgrade makes
    // both kx_card_blocks and kx_card_credits, empty.
    db.Execute(kDropPurseCounter + "DROP TABLE kx_card_blocks; UPDATE kx_central SET version = 2");
    const SchemaChange change = InitCentralSchema(db);
    EXPECT_EQ(change.from, 2);
    EXPECT_EQ(change.to, kCentralSchemaVersion);
    EXPECT_EQ(CentralId(db), id);
    EXPECT_EQ(db.QueryValue<int64_t>("SELECT count(*) FROM kx_card_blocks"), 0);
    EXPECT_EQ(db.QueryValue<int64_t>("SELECT count(*) FROM kx_card_credits"), 0);
}

// A database made before the binding row takes its kind, its rows kept.
TEST_F(CentralSchemaTest, AVersion5DatabaseTakesBindingRows) {
    const CentralDatabase db = Connect();
    InitCentralSchema(db);
    // Narrows kind to 1..5 and restores the hash function of before the purse counter, so the
    // database stands where version 5 did.
    db.Execute(
        "ALTER TABLE kx_rows DROP CONSTRAINT kx_rows_kind_range, ADD CONSTRAINT kx_rows_kind_range "
        "CHECK (kind BETWEEN 1 AND 5); " +
        kDropPurseCounter + CentralRowHashSql(ColumnsBeforePurseCounter()) +
        "UPDATE kx_central SET version = 5");
    db.Execute(
        "INSERT INTO kx_journals (journal_id) VALUES ('\\x00112233445566778899aabbccddeeff')");
    // A row of kind 6 (the third value). Before the upgrade it breaks the narrowed check, and
    // after it the row is accepted.
    const std::string binding =
        "INSERT INTO kx_rows SELECT journal_no, 1, 6, 0, 0, '', '', '', 'm', '/kx', NULL, NULL, 0, "
        "NULL, NULL, NULL, 0, NULL, sha256('') FROM kx_journals";
    EXPECT_THROW(db.Execute(binding), CentralError);
    const SchemaChange change = InitCentralSchema(db);
    EXPECT_EQ(change.from, 5);
    EXPECT_EQ(change.to, kCentralSchemaVersion);
    db.Execute(binding);
    // The upgrade's own range still stops at 6, so kind 7 fails.
    EXPECT_THROW(db.Execute("UPDATE kx_rows SET kind = 7"), CentralError);
}

// A version 6 database gets the purse counter: a row without one hashes as before it, a row with
// one as the journal hashed it.
TEST_F(CentralSchemaTest, AVersion6DatabaseGetsThePurseCounterAndKeepsItsHashes) {
    const CentralDatabase db = Connect();
    InitCentralSchema(db);
    db.Execute(kDropPurseCounter + CentralRowHashSql(ColumnsBeforePurseCounter()) +
               "UPDATE kx_central SET version = 6");
    JournalId journal{};
    journal[0] = 7;
    JournalRow plain;
    plain.seq = 1;
    plain.serial = "0A0B0C0D";
    plain.balance = 500;
    JournalRow secured = plain;
    secured.seq = 2;
    secured.purseCounter = 0x01020304;
    // Reads the SQL chain hash of the row with the given seq, as hex.
    const auto hashOf = [&](int64_t seq) {
        return *db.Query(
                      "SELECT encode(kx_row_hash(kx_chain_start(journal_id), journal_id, r), "
                      "'hex') FROM kx_rows r JOIN kx_journals USING (journal_no) WHERE seq = " +
                      std::to_string(seq))
                    .rows[0][0];
    };
    db.Execute("INSERT INTO kx_journals (journal_id) VALUES ('\\x" + HexText(journal) + "')");
    // The journal is added before the upgrade, so upgrading from 6 leaves it in place.
    EXPECT_EQ(InitCentralSchema(db).from, 6);
    db.CopyIn("COPY kx_rows (" + CopyColumnList() + ") FROM STDIN",
              CopyRowsData(1, {plain, secured}));
    EXPECT_EQ(hashOf(1), HexText(ChainHash(ChainStart(journal), journal, plain)));
    EXPECT_EQ(hashOf(2), HexText(ChainHash(ChainStart(journal), journal, secured)));
    // -1 is outside the purse counter's range.
    EXPECT_THROW(db.Execute("UPDATE kx_rows SET purse_counter = -1"), CentralError);
}

// A version 8 database loses the foreign key checked row by row and the encoder of every width; its
// rows keep their hashes.
TEST_F(CentralSchemaTest, AVersion8DatabaseLosesTheRowByRowKeyAndKeepsItsHashes) {
    const CentralDatabase db = Connect();
    InitCentralSchema(db);
    // The version 8 state: the foreign key is added back and kx_le is a stub. The upgrade must
    // remove both.
    db.Execute(std::string(kDropLedger) +
               "ALTER TABLE kx_rows ADD FOREIGN KEY (journal_no) REFERENCES kx_journals; "
               "CREATE FUNCTION kx_le(v bigint, width integer) RETURNS bytea LANGUAGE sql AS "
               "'SELECT NULL::bytea'; UPDATE kx_central SET version = 8");
    JournalId journal{};
    journal[0] = 9;
    JournalRow row;
    row.seq = 1;
    row.serial = "0A0B0C0D";
    // The values sit at the edges of their widths: a negative offset, a balance with bit 31 set
    // and an intent seq using all eight bytes. Any hash mismatch in how a width is encoded would
    // show here.
    row.utcOffsetSeconds = -3600;
    row.balance = 0x80000001;
    row.intentSeq = 0x0102030405060708;
    db.Execute("INSERT INTO kx_journals (journal_id) VALUES ('\\x" + HexText(journal) + "')");
    db.CopyIn("COPY kx_rows (" + CopyColumnList() + ") FROM STDIN", CopyRowsData(1, {row}));
    EXPECT_EQ(InitCentralSchema(db).from, 8);
    // contype 'f' marks foreign keys, and after the upgrade kx_rows must have none.
    EXPECT_EQ(db.QueryValue<int64_t>("SELECT count(*) FROM pg_constraint WHERE conrelid = "
                                     "'kx_rows'::regclass AND contype = 'f'"),
              0);
    // to_regprocedure gives NULL when no such function exists.
    EXPECT_FALSE(
        db.QueryValue<bool>("SELECT to_regprocedure('kx_le(bigint, integer)') IS NOT NULL"));
    EXPECT_EQ(*db.Query("SELECT encode(kx_row_hash(kx_chain_start(journal_id), journal_id, r), "
                        "'hex') FROM kx_rows r JOIN kx_journals USING (journal_no)")
                   .rows[0][0],
              HexText(ChainHash(ChainStart(journal), journal, row)));
}

// A version 9 database gets the card ledger; with rows shipped before, the ledger is not whole
// until it is made from them, and the cards found then are blocked only as the policy says.
TEST_F(CentralSchemaTest, AVersion9DatabaseGetsTheCardLedgerToBeMadeFromItsRows) {
    const CentralDatabase db = Connect();
    InitCentralSchema(db);
    // With no rows at version 9, the upgrade leaves the ledger whole at once, and auto-blocking is
    // on.
    db.Execute(std::string(kDropLedger) + "UPDATE kx_central SET version = 9");
    EXPECT_EQ(InitCentralSchema(db).from, 9);
    EXPECT_TRUE(CardLedgerWhole(db)) << "no rows: nothing to make";
    EXPECT_TRUE(AutoBlock(db));

    // Again version 9, now with a journal and one observation row, so the ledger is not whole
    // until it is rebuilt.
    db.Execute(std::string(kDropLedger) +
               "UPDATE kx_central SET version = 9; INSERT INTO kx_journals (journal_id) VALUES "
               "('\\x00112233445566778899aabbccddeeff')");
    JournalRow read;
    read.seq = 1;
    read.kind = RowKind::Observation;
    read.serial = "0A0B0C0D";
    read.balance = 500;
    db.CopyIn("COPY kx_rows (" + CopyColumnList() + ") FROM STDIN", CopyRowsData(1, {read}));
    EXPECT_EQ(InitCentralSchema(db).from, 9);
    EXPECT_FALSE(CardLedgerWhole(db));
    // Auto-blocking is turned off so that the finding below leaves kx_card_blocks empty.
    SetAutoBlock(db, false);
    // A finding as the full check would give it, on row 1.
    EXPECT_EQ(RebuildCardLedger(db,
                                "SELECT 1, 1::bigint, '0A0B0C0D', 0::bigint, 500::bigint, "
                                "100::bigint, NULL::bigint, 1, 1::bigint, NULL::bigint, "
                                "NULL::integer, NULL::bigint, NULL::bigint"),
              0);
    EXPECT_TRUE(CardLedgerWhole(db));
    EXPECT_EQ(db.QueryValue<std::string>(
                  "SELECT serial || ' ' || balance || ' ' || state FROM kx_card_ledger"),
              "0A0B0C0D 500 raised");
    EXPECT_EQ(db.QueryValue<int64_t>("SELECT count(*) FROM kx_card_blocks"), 0);
}

TEST_F(CentralSchemaTest, ASchemaOfANewerProgramIsLeftAlone) {
    const CentralDatabase db = Connect();
    InitCentralSchema(db);
    // Pretends the schema came from a newer program by setting the version one past this
    // program's.
    db.Execute("UPDATE kx_central SET version = version + 1");
    EXPECT_THROW(CentralId(db), CentralError);
    try {
        InitCentralSchema(db);
        FAIL() << "a newer schema was taken for this one";
    } catch (const CentralError& error) {
        EXPECT_EQ(error.reason(), CentralError::Reason::NotReady);
    }
    // The refused init left the newer version as it was.
    EXPECT_EQ(db.QueryValue<int64_t>("SELECT version FROM kx_central"), kCentralSchemaVersion + 1);
}

// A database of version 1 had no range checks: init adds them, and refuses while a row is out
// of its range (a change to it that its hash did not cover), changing nothing.
TEST_F(CentralSchemaTest, AVersionOneDatabaseGainsItsRangeChecksUnlessARowIsOutOfRange) {
    const CentralDatabase db = Connect();
    InitCentralSchema(db);
    std::string dropChecks;
    // Finds every kx_rows_…_range check. The \_ makes each underscore literal in LIKE instead of
    // matching any character.
    for (const auto& check : db.Query("SELECT conname FROM pg_constraint WHERE conname LIKE "
                                      "'kx\\_rows\\_%\\_range'")
                                 .rows) {
        dropChecks += "ALTER TABLE kx_rows DROP CONSTRAINT " + *check[0] + "; ";
    }
    ASSERT_FALSE(dropChecks.empty());
    db.Execute(dropChecks + kDropPurseCounter +
               "DROP TABLE kx_card_blocks; UPDATE kx_central SET version = 1");
    // The amount 4294967396 is 2^32 + 100, out of its range and not covered by the hash.
    db.Execute(
        "INSERT INTO kx_journals (journal_id) VALUES ('\\x00112233445566778899aabbccddeeff'); "
        "INSERT INTO kx_rows VALUES (1, 1, 2, 0, 0, '', '', '', '', '', NULL, NULL, "
        "4294967396, 1, "
        "NULL, NULL, 0, NULL, sha256(''))");
    try {
        InitCentralSchema(db);
        FAIL() << "a row out of range was taken into the checked table";
    } catch (const CentralError& error) {
        EXPECT_NE(std::string(error.what()).find("kx_rows_amount_range"), std::string::npos)
            << error.what();
    }
    // The failed upgrade changed nothing, so the version is still 1.
    EXPECT_EQ(db.QueryValue<int64_t>("SELECT version FROM kx_central"), 1);
    // Once the amount is back in range, the same upgrade goes through.
    db.Execute("UPDATE kx_rows SET amount = 100");
    const SchemaChange change = InitCentralSchema(db);
    EXPECT_EQ(change.from, 1);
    EXPECT_EQ(change.to, kCentralSchemaVersion);
    EXPECT_THROW(db.Execute("UPDATE kx_rows SET amount = 4294967396"), CentralError);
}

TEST_F(CentralSchemaTest, ADatabaseNotInUtf8IsRefused) {
    // A superuser session over the socket makes the LATIN1 database. template0 and the C locale
    // are needed for an encoding unlike the cluster's default.
    const CentralDatabase admin(TargetFromConnInfo(server().SocketConnInfo("postgres")), "test");
    admin.Execute("DROP DATABASE IF EXISTS latin_test");
    admin.Execute(
        "CREATE DATABASE latin_test ENCODING 'LATIN1' LC_COLLATE 'C' LC_CTYPE 'C' "
        "TEMPLATE template0");
    try {
        InitCentralSchema(Connect("latin_test"));
        FAIL() << "a LATIN1 database was taken";
    } catch (const CentralError& error) {
        EXPECT_EQ(error.reason(), CentralError::Reason::Refused);
        EXPECT_NE(std::string(error.what()).find("UTF8"), std::string::npos);
    }
}

TEST_F(CentralSchemaTest, ConnectionFailuresSayWhyAndNeverShowThePassword) {
    struct Case {
        const char* name;
        CentralTarget target;
        const char* says;
    };
    CentralTarget wrongPassword = server().TcpTarget("schema_test");
    // TcpTarget puts the password last and the port second, so these indexes change exactly those
    // values.
    wrongPassword.parameters.back().second = "not-the-password";
    CentralTarget noDatabase = server().TcpTarget("no_such_database");
    CentralTarget noServer = server().TcpTarget("schema_test");
    noServer.parameters[1].second = "1";  // nothing listens on port 1
    const Case cases[] = {
        {"wrong password", wrongPassword, "password authentication failed"},
        {"unknown database", noDatabase, "no_such_database"},
        {"no server", noServer, "Connection refused"},
    };
    for (const Case& c : cases) {
        try {
            // Building a CentralDatabase connects, so failure surfaces here as a CentralError.
            CentralDatabase(c.target, "test");
            ADD_FAILURE() << c.name << ": connected";
        } catch (const CentralError& error) {
            const std::string what = error.what();
            EXPECT_EQ(error.reason(), CentralError::Reason::Unreachable) << c.name;
            EXPECT_NE(what.find(c.says), std::string::npos) << c.name << ": " << what;
            // Neither the wrong password nor the real one may appear in the message, and it must
            // stay on one line.
            EXPECT_EQ(what.find("not-the-password"), std::string::npos) << what;
            EXPECT_EQ(what.find(PostgresServer::kPassword), std::string::npos) << what;
            EXPECT_EQ(what.find('\n'), std::string::npos) << what;
        }
    }
}

TEST(CentralTarget, APasswordOnTheCommandLineIsRefusedAndNeverDescribed) {
    // A password is refused in keyword form and in URI form, and text libpq can't parse is refused
    // too.
    EXPECT_THROW(TargetFromConnInfo("host=db dbname=chain password=secret"), CentralError);
    EXPECT_THROW(TargetFromConnInfo("postgresql://kx:secret@db/chain"), CentralError);
    EXPECT_THROW(TargetFromConnInfo("host=db dbname"), CentralError);  // libpq cannot parse it
    const CentralTarget target = TargetFromConnInfo("host=db port=6432 dbname=chain user=kx");
    // Describe lists host, port, database and user, never a password.
    EXPECT_EQ(target.Describe(), "host db port 6432 database chain user kx");
    CentralOptions options;
    options.host = "db";
    options.database = "chain";
    options.user = "counter7";
    options.password = "secret";
    options.sslMode = "require";
    const CentralTarget fromSettings = TargetFromOptions(options);
    // With no port in the options, 5432 is described. The password and sslMode given do not
    // appear.
    EXPECT_EQ(fromSettings.Describe(), "host db port 5432 database chain user counter7");
}

}  // namespace
}  // namespace kx
