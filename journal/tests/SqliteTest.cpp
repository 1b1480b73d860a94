// The SQLite layer's transaction guard and one-row reads, on a database in memory.

#include <gtest/gtest.h>

#include <stdexcept>

#include "Sqlite.h"

namespace kx::sqlite {
namespace {

// Each test gets a new in-memory database whose table t holds the one row (1, 'a').
class SqliteTest : public testing::Test {
  protected:
    SqliteTest() {
        db_.Execute("CREATE TABLE t (n INTEGER, s TEXT); INSERT INTO t VALUES (1, 'a')");
    }

    // Count goes through OneValue, so every count also uses the one-row read.
    int64_t Count() { return Statement(db_, "SELECT count(*) FROM t").OneValue<int64_t>(); }
    void Add() { Statement(db_, "INSERT INTO t VALUES (2, 'b')").Run(); }

    Connection db_{std::string(":memory:"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE};
};

TEST_F(SqliteTest, ATransactionLeftByAnExceptionRollsBackACommittedOneStays) {
    EXPECT_THROW(
        {
            Transaction write(db_);
            Add();
            throw std::runtime_error("the work failed");
        },
        std::runtime_error);
    // The exception unwinds the Transaction before Commit, so the row added inside it is gone.
    EXPECT_EQ(Count(), 1);
    // sqlite3_get_autocommit is nonzero only when no transaction is open, so this checks the guard
    // ended the transaction and left none pending.
    EXPECT_NE(sqlite3_get_autocommit(db_.handle()), 0) << "the transaction is still open";

    {
        Transaction write(db_);
        Add();
        // After Commit the guard's destructor leaves the row in place.
        write.Commit();
    }
    EXPECT_EQ(Count(), 2);
}

TEST_F(SqliteTest, OneRowReadsItsColumnsByType) {
    Add();
    Statement both(db_, "SELECT n, s, NULL FROM t WHERE n = 2");
    // Columns are read by position into the listed types, and a NULL read into std::optional gives
    // nullopt.
    const auto [n, s, nothing] = both.One<int64_t, std::string, std::optional<int64_t>>();
    EXPECT_EQ(n, 2);
    EXPECT_EQ(s, "b");
    EXPECT_EQ(nothing, std::nullopt);
}

TEST_F(SqliteTest, OneRowReadRefusesAnythingButOneRowOfItsTypes) {
    Add();
    // Each query breaks one rule of OneValue<int64_t>: no row, two rows once Add has run, text,
    // text of digits, NULL, a real, or two columns; '12' is refused even though it looks like a
    // number.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT n FROM t WHERE n = 3", "no row"},
        {"SELECT n FROM t", "more than one row"},
        {"SELECT s FROM t WHERE n = 1", "not an integer"},
        {"SELECT '12' FROM t WHERE n = 1", "not an integer"},
        {"SELECT NULL FROM t WHERE n = 1", "not an integer"},
        {"SELECT 1.5 FROM t WHERE n = 1", "not an integer"},
        {"SELECT n, s FROM t WHERE n = 1", "2 columns, not 1"},
    };
    for (const auto& [sql, why] : cases) {
        SCOPED_TRACE(sql);
        try {
            Statement(db_, sql).OneValue<int64_t>();
            ADD_FAILURE() << "read";
        } catch (const Error& error) {
            // Every refusal carries SQLITE_MISMATCH as its primary code and quotes both the reason
            // and the SQL in its message.
            EXPECT_EQ(error.primaryCode(), SQLITE_MISMATCH);
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(sql), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace kx::sqlite
