// The central connection's transaction guard and one-row reads, on the test server.

#include <gtest/gtest.h>

#include "PostgresServer.h"
#include "central/CentralDatabase.h"

namespace kx {
namespace {

using test::PostgresServer;

// Every test gets a fresh database_test whose table t holds one row (1, 'a'), and db_ is the
// session under test.
class CentralDatabaseTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip returns from SetUp before db_ is set, and gtest then skips the test body.
        KX_REQUIRE_POSTGRES();
        PostgresServer::Shared().CreateDatabase("database_test");
        // db_ is an optional because CentralDatabase connects when it is built, which must wait
        // until the database exists.
        db_.emplace(Connect());
        db_->Execute("CREATE TABLE t (n bigint, s text); INSERT INTO t VALUES (1, 'a')");
    }
    static CentralDatabase Connect() {
        return CentralDatabase(PostgresServer::Shared().TcpTarget("database_test"),
                               "database test");
    }
    // Counted by another session, which sees only what was committed.
    static int64_t Committed() { return Connect().QueryValue<int64_t>("SELECT count(*) FROM t"); }
    // Writes through db_, so inside a CentralTransaction on db_ the insert joins that transaction.
    void Add() const { db_->Execute("INSERT INTO t VALUES (2, 'b')"); }

    std::optional<CentralDatabase> db_;
};

// The count traced: the throw rolls back, leaving 1. A bare Add commits at once, making 2. Inside
// the serializable transaction another session still counts 2 until Commit, then 3.
TEST_F(CentralDatabaseTest, ATransactionLeftByAnExceptionRollsBackACommittedOneStays) {
    EXPECT_THROW(
        {
            CentralTransaction transaction(*db_);
            Add();
            throw std::runtime_error("the work failed");
        },
        std::runtime_error);
    EXPECT_EQ(Committed(), 1);
    Add();  // outside any transaction: seen at once, unless the first one were still open
    EXPECT_EQ(Committed(), 2);

    {
        CentralTransaction transaction(*db_, "ISOLATION LEVEL SERIALIZABLE");
        Add();
        EXPECT_EQ(Committed(), 2);
        transaction.Commit();
    }
    EXPECT_EQ(Committed(), 3);
}

TEST_F(CentralDatabaseTest, ATransactionWhoseConnectionBrokeEndsQuietly) {
    try {
        CentralTransaction transaction(*db_);
        Add();
        // Killing its own backend makes this Query throw. The transaction's destructor then runs
        // on a dead connection during unwinding and must not throw again.
        db_->Query("SELECT pg_terminate_backend(pg_backend_pid())");
        FAIL() << "the session was not ended";
    } catch (const CentralError& error) {
        EXPECT_EQ(error.reason(), CentralError::Reason::Lost) << error.what();
    }
    // The uncommitted insert died with the session.
    EXPECT_EQ(Committed(), 1);
}

TEST_F(CentralDatabaseTest, OneRowReadsItsFieldsByType) {
    // The parameter goes as the text "1". NULL reads into the optional as nullopt, and the
    // comparison reads as a bool.
    const auto [n, s, nothing, yes] =
        db_->QueryOne<int64_t, std::string, std::optional<int64_t>, bool>(
            "SELECT n, s, NULL::bigint, n = $1 FROM t", {"1"});
    EXPECT_EQ(n, 1);
    EXPECT_EQ(s, "a");
    EXPECT_EQ(nothing, std::nullopt);
    EXPECT_TRUE(yes);
    // The cast applies to the whole negative literal, so the lowest int64 comes through its text
    // form exactly.
    EXPECT_EQ(db_->QueryValue<int64_t>("SELECT (-9223372036854775808)::bigint"), INT64_MIN);
}

TEST_F(CentralDatabaseTest, OneRowReadRefusesAnythingButOneRowOfItsTypes) {
    // Adding a second row makes "SELECT n FROM t" answer 2 rows.
    Add();
    // 9223372036854775808 is one past INT64_MAX: it is a whole number, yet it must be refused as
    // out of range.
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT n FROM t WHERE n = 3", "answered 0 rows"},
        {"SELECT n FROM t", "answered 2 rows"},
        {"SELECT n, s FROM t WHERE n = 1", "of 2 fields where one row of 1"},
        {"SELECT s FROM t WHERE n = 1", "sent \"a\" where a whole number"},
        {"SELECT '12x'", "sent \"12x\" where a whole number"},
        {"SELECT ''", "sent \"\" where a whole number"},
        {"SELECT 1.5", "sent \"1.5\" where a whole number"},
        {"SELECT 9223372036854775808::numeric", "where a whole number"},
        {"SELECT NULL::bigint", "sent NULL where a whole number"},
    };
    for (const auto& [sql, why] : cases) {
        SCOPED_TRACE(sql);
        try {
            db_->QueryValue<int64_t>(sql);
            ADD_FAILURE() << "read";
        } catch (const CentralError& error) {
            EXPECT_EQ(error.reason(), CentralError::Reason::Refused);
            EXPECT_NE(std::string(error.what()).find(why), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace kx
