/*
 * Checks that the C++ code and the schema's SQL functions agree on each row's canonical bytes and
 * chain hash. SetUp makes rows_test, builds the schema and adds one journal with a fixed id as
 * journal 1. It then copies in RowsAtTheirExtremes in one committed transaction. The tests compare
 * SQL output against CanonicalRowBytes and ChainHash, try texts full of backslashes, and show that
 * range checks refuse out-of-range values while leaving the rows unchanged.
 */
#include "central/CentralRows.h"

#include <gtest/gtest.h>

#include "ExtremeRows.h"
#include "PostgresServer.h"
#include "central/CentralSchema.h"

namespace kx {
namespace {

using test::PostgresServer;
using testing::RowsAtTheirExtremes;

// A fixed journal id whose bytes run 0xF0, 0xF1, … in order, so both sides hash the same id.
JournalId SomeJournal() {
    JournalId id{};
    for (size_t i = 0; i < id.size(); ++i) {
        id[i] = static_cast<uint8_t>(0xF0 + i);
    }
    return id;
}

class CentralRowsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        KX_REQUIRE_POSTGRES();
        PostgresServer::Shared().CreateDatabase("rows_test");
        db_.emplace(PostgresServer::Shared().TcpTarget("rows_test"), "rows test");
        InitCentralSchema(*db_);
        db_->Query("INSERT INTO kx_journals (journal_id) VALUES ($1)",
                   {"\\x" + HexText(SomeJournal())});
        // The COPY runs in a transaction, so either all the extreme rows arrive or none do.
        CentralTransaction transaction(*db_);
        db_->CopyIn("COPY kx_rows (" + CopyColumnList() + ") FROM STDIN",
                    CopyRowsData(1, RowsAtTheirExtremes()));
        transaction.Commit();
    }

    std::optional<CentralDatabase> db_;
};

TEST_F(CentralRowsTest, CppAndSqlMakeTheSameCanonicalBytesAtEveryColumnsExtremes) {
    // Column 0 is the SQL's canonical bytes and column 1 the stored hash, both as hex. From column
    // 2 on come the row's own columns, which CentralRowFrom reads starting at index 2.
    const QueryRows held =
        db_->Query("SELECT encode(kx_row_bytes(j.journal_id, r), 'hex'), encode(r.hash, 'hex'), " +
                   CentralRowColumns("r") +
                   " FROM kx_rows r JOIN kx_journals j USING (journal_no) ORDER BY r.seq");
    const std::vector<JournalRow> rows = RowsAtTheirExtremes();
    ASSERT_EQ(held.rows.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        const std::string bytes = CanonicalRowBytes(SomeJournal(), rows[i]);
        EXPECT_EQ(held.rows[i][0],
                  HexText({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
        EXPECT_EQ(held.rows[i][1], HexText(rows[i].hash));
        JournalRow readBack = CentralRowFrom(held.rows[i], 2);
        // The hash is taken from the expected row so this comparison covers the other fields; the
        // hash itself was checked against column 1.
        readBack.hash = rows[i].hash;
        EXPECT_EQ(readBack, rows[i]);
    }
    // Row seq 2 is rows[1]. Its hash is chained from the start value both sides derive from the
    // journal id.
    EXPECT_EQ(db_->QueryValue<std::string>(
                  "SELECT encode(kx_row_hash(kx_chain_start(journal_id), journal_id, r), 'hex') "
                  "FROM kx_rows r JOIN kx_journals USING (journal_no) WHERE seq = 2"),
              HexText(ChainHash(ChainStart(SomeJournal()), SomeJournal(), rows[1])));
}

// The SQL takes a text's bytes from its escape-format decoding: backslashes and what follows them
// must come out as they went in.
TEST_F(CentralRowsTest, SqlTextBytesAreTheTextsOwnWhateverItsBackslashes) {
    // A lone backslash, an octal-like escape, doubled backslashes, a hex-like escape, control
    // characters and a multibyte character before a backslash. These are the shapes escape-format
    // decoding would otherwise reinterpret.
    for (const std::string text : {"\\", "\\101", "a\\\\b\\", "\\x41", "tab\tline\n", "店\\"}) {
        SCOPED_TRACE(text);
        JournalRow row = RowsAtTheirExtremes()[0];
        row.seq = 4;
        row.shop = text;
        row.serial = text;
        // BEGIN and ROLLBACK make sure the test row never stays, so each text is tried against the
        // same table.
        db_->Execute("BEGIN");
        db_->CopyIn("COPY kx_rows (" + CopyColumnList() + ") FROM STDIN", CopyRowsData(1, {row}));
        const QueryRows held = db_->Query(
            "SELECT encode(kx_row_bytes(j.journal_id, r), 'hex') FROM kx_rows r JOIN kx_journals "
            "j USING (journal_no) WHERE r.seq = 4");
        db_->Execute("ROLLBACK");
        const std::string bytes = CanonicalRowBytes(SomeJournal(), row);
        EXPECT_EQ(held.rows.at(0)[0],
                  HexText({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
    }
}

// The edit that once kept its hash (amount + 2^32) and every other value past an end.
TEST_F(CentralRowsTest, EveryValuePastAnEndOfItsColumnIsRefusedAndNothingChanges) {
    const std::string before = db_->QueryValue<std::string>(
        "SELECT md5(string_agg(r::text, '|' ORDER BY seq)) FROM kx_rows r");
    // Each entry gives a column and a value just outside its range. The update must fail on that
    // column's named check, kx_rows_<column>_range.
    for (const auto& [column, value] : testing::ValuesPastAnEnd()) {
        const std::string name(column->name);
        // The value is either a number or a text, sent as a text parameter either way.
        const std::string text = std::holds_alternative<int64_t>(value)
                                     ? std::to_string(std::get<int64_t>(value))
                                     : std::get<std::string>(value);
        try {
            db_->Query("UPDATE kx_rows SET " + name + " = $1 WHERE seq = 1", {text});
            ADD_FAILURE() << name << " took " << text;
        } catch (const CentralError& error) {
            EXPECT_NE(std::string(error.what()).find("kx_rows_" + name + "_range"),
                      std::string::npos)
                << error.what();
        }
    }
    // 4294967296 is 2^32. Adding it to every row's amount must be refused.
    EXPECT_THROW(db_->Execute("UPDATE kx_rows SET amount = amount + 4294967296"), CentralError);
    // An unchanged md5 over all rows shows that none of the refused updates landed.
    EXPECT_EQ(db_->QueryValue<std::string>(
                  "SELECT md5(string_agg(r::text, '|' ORDER BY seq)) FROM kx_rows r"),
              before);
}

}  // namespace
}  // namespace kx
