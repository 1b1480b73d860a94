// kxaudit ship and the central commands run as child processes against a real PostgreSQL server,
// on journals made through the journal library.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <thread>

#include <sqlite3.h>

#include "../../../journal/tests/JournalFixtures.h"
#include "AuditFixtures.h"
#include "JsonShape.h"
#include "PostgresServer.h"
#include "ProgramTest.h"
#include "cardlist/CardListFile.h"
#include "journal/JournalFile.h"
#include "journal/JournalShipping.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;
constexpr auto kPay = MoneyDirection::Debit;
constexpr auto kRecharge = MoneyDirection::Credit;
// SetUp creates this database and runs central init on it before each test.
constexpr const char* kDatabase = "kxaudit_test";

// A kxaudit started in the background, its output in files.
class Background {
  public:
    // Forks a child whose stdout and stderr both go to the file "bg" in `folder`, truncated. The
    // child then runs the kxaudit binary with `args`, with the binary's path as argv[0].
    Background(const fs::path& folder, const std::vector<std::string>& args) : out_(folder / "bg") {
        pid_ = fork();
        if (pid_ == 0) {
            const int fd = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(fd, 1);
            dup2(fd, 2);
            std::vector<char*> argv{const_cast<char*>(KX_KXAUDIT)};
            for (const std::string& arg : args) {
                argv.push_back(const_cast<char*>(arg.c_str()));
            }
            argv.push_back(nullptr);
            execv(KX_KXAUDIT, argv.data());
            // Reached only if execv fails. _exit ends the child without running the parent's
            // atexit handlers or flushing stdio buffers copied from it.
            _exit(127);
        }
    }
    // If Wait was never called, the child is killed and reaped here, so a test that fails early
    // leaves no process behind. Wait sets pid_ to -1, so the destructor then does nothing.
    ~Background() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    // The exit code, or -1 when killed.
    int Wait() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A child ended by a signal, such as Kill's SIGKILL, is not WIFEXITED, so this returns -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Only sends the signal; the caller still calls Wait to reap the child.
    void Kill() { kill(pid_, SIGKILL); }
    std::string Output() const { return Contents(out_); }

  private:
    fs::path out_;
    pid_t pid_ = -1;
};

class CentralTest : public ProgramTest {
  protected:
    CentralTest() : ProgramTest(KX_KXAUDIT, "kxaudit_central") {}

    // The test needs a PostgreSQL server, which KX_REQUIRE_POSTGRES checks for. ASSERT_EQ on
    // central init means a test body runs only on an initialised schema.
    void SetUp() override {
        KX_REQUIRE_POSTGRES();
        server().CreateDatabase(kDatabase);
        ASSERT_EQ(Run({"central", "init", "--db", ConnInfo()}).exitCode, 0);
    }

    static PostgresServer& server() { return PostgresServer::Shared(); }
    static std::string ConnInfo() { return server().SocketConnInfo(kDatabase); }
    static std::string Scalar(const std::string& sql) {
        // Gives the first column of the first row; SQL NULL becomes the text "NULL". at() throws
        // if the query returns no row.
        return server().Sql(kDatabase, sql).rows.at(0).at(0).value_or("NULL");
    }

    // What the card ledger holds, its tables as text in their keys' order.
    static std::string LedgerContents() {
        // Both ledger tables as text, joined by " | ". coalesce turns an empty table into an empty
        // string, so empty ledgers compare equal instead of NULL.
        return Scalar(
            "SELECT coalesce((SELECT string_agg(l::text, ',' ORDER BY serial) FROM kx_card_ledger "
            "l), '') || ' | ' || coalesce((SELECT string_agg((f.journal_no, f.seq, f.serial, "
            "f.utc_ms, f.kind, f.balance, f.prev1, f.prev2, f.prev_journal, f.prev_seq, "
            "f.prev_basis2, f.behind_journal, f.behind_seq, f.behind_settled)::text, ',' ORDER BY "
            "journal_no, seq) FROM kx_ledger_findings f), '')");
    }

    // The cards blocked, "serial source" each, in serial order.
    static std::string Blocked() {
        return Scalar(
            "SELECT coalesce(string_agg(serial || ' ' || source, ', ' ORDER BY serial), '') FROM "
            "kx_card_blocks WHERE blocked");
    }

    // `more` goes after --journal and --db, so callers can add options such as --batch.
    Outcome Ship(const std::string& journal, std::vector<std::string> more = {}) {
        std::vector<std::string> args{"ship", "--journal", counters_.Path(journal), "--db",
                                      ConnInfo()};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }

    // `count` cards read, paid and read again: 4 rows each.
    void Busy(CounterJournal& journal, int count, int first = 0) {
        // Serials are C1000000 + i. Passing `first` keeps later calls from reusing a card. Each
        // card is read at 50.00, paid 1.20, and read at 48.80: an observation, an intent, an
        // outcome and an observation.
        for (int i = first; i < first + count; ++i) {
            const std::string serial = "C" + std::to_string(1000000 + i);
            Read(journal, serial, 5000);
            Made(journal, serial, 5000, 120, kPay);
            Read(journal, serial, 4880);
        }
    }

    // Every row of the journal is in the central database once, and no other row of it.
    void ExpectAllShipped(const std::string& journal) {
        // Together the four checks pin the rows down. With n journal rows, count = n and distinct
        // count = n mean no duplicate; max = n means seqs 1 to n. shipped_seq = n means the
        // central database counts them all shipped. The journal is found by its id as a bytea hex
        // literal.
        const JournalFile file(counters_.File(journal));
        const int64_t rows = static_cast<int64_t>(file.Rows().size());
        const std::string id = HexText(file.id());
        const std::string of =
            " FROM kx_rows JOIN kx_journals USING (journal_no) WHERE journal_id = '\\x" + id + "'";
        EXPECT_EQ(Scalar("SELECT count(*)" + of), std::to_string(rows));
        EXPECT_EQ(Scalar("SELECT max(seq)" + of), std::to_string(rows));
        EXPECT_EQ(Scalar("SELECT count(DISTINCT seq)" + of), std::to_string(rows));
        EXPECT_EQ(Scalar("SELECT shipped_seq FROM kx_journals WHERE journal_id = '\\x" + id + "'"),
                  std::to_string(rows));
    }

    // Waits until the shipper's session waits for a lock, as a test makes it.
    static void WaitForShipperToBlock() {
        // Polls for up to 200 times 50 ms, about 10 seconds. It stops when exactly one session
        // named 'kxaudit ship' waits on a lock.
        for (int i = 0; i < 200; ++i) {
            if (Scalar("SELECT count(*) FROM pg_stat_activity WHERE application_name = 'kxaudit "
                       "ship' AND wait_event_type = 'Lock'") == "1") {
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        FAIL() << "the shipper never waited";
    }

    // Journals go in ProgramTest's folder_, which is why it is initialised from it.
    Counters counters_{folder_};
};

// Keeps only lines that start with a finding kind, so local and central outputs can be compared on
// their findings while lines naming journals may differ.
std::vector<std::string> FindingLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("raised (") || line.starts_with("lowered (") ||
            line.starts_with("conflict (")) {
            lines.push_back(line);
        }
    }
    return lines;
}

TEST_F(CentralTest, CentralReportsGiveWhatTheJournalsGive) {
    CounterJournal& a = counters_.At("a");
    CounterJournal& b = counters_.At("b", "08");
    // 100.00 paid 12.50 to 87.50. J2 recharges 87.50 by 50.00 to 137.50 and then reads 200.00,
    // which is raised.
    Made(a, "1A2B3C4D", 10000, 1250, kPay);
    Made(a, "99999999", 0, 10000, kRecharge);
    Made(b, "1A2B3C4D", 8750, 5000, kRecharge);
    Read(b, "1A2B3C4D", 20000);             // raised by hand
    Made(a, "5E6F7081", 3000, 1000, kPay);  // one copy spent here ...
    Made(b, "5E6F7081", 3000, 500, kPay);   // ... the other there: a conflict
    // Moves the shared clock a day on, so report --by day --from 2024-05-02 sees only the rows
    // written after this.
    counters_.SkipTo(kMay1At10 + kDayMillis);
    a.RecordOutcome(a.BeginIntent("1A2B3C4D", 20000, 50000, kPay), MoneyOutcome::Refused,
                    std::nullopt, Refusal::BalanceTooLow);
    a.RecordOutcome(a.BeginIntent("1A2B3C4D", 20000, 700, kPay), MoneyOutcome::Failed);
    a.RecordOutcome(a.BeginIntent("1A2B3C4D", 20000, 125, kPay), MoneyOutcome::Unknown);
    // An intent with no outcome, for pending to list.
    a.BeginIntent("99999999", 10000, 300, kPay);  // the program stopped
    const int64_t settled = a.BeginIntent("77777777", 900, 100, kRecharge);
    a.RecordOutcome(settled, MoneyOutcome::Unknown);
    a.Confirm(settled, 1000);
    // 200.00 less the 1.25 payment of unknown outcome, a balance that outcome allows.
    Read(b, "1A2B3C4D", 19875);
    ASSERT_EQ(Ship("a").exitCode, 0);
    ASSERT_EQ(Ship("a").exitCode, 0);  // nothing new: no journal number used up
    ASSERT_EQ(Ship("b").exitCode, 0);  // J1 and J2 there as here

    const std::vector<std::string> journals{"--journal", counters_.Path("a"), "--journal",
                                            counters_.Path("b")};
    // The local run puts the --journal pairs right after the command word. The central run puts
    // --central and --db there instead, so both runs get the same remaining options.
    const auto both = [&](std::vector<std::string> args) {
        std::vector<std::string> local = args;
        local.insert(local.begin() + 1, journals.begin(), journals.end());
        args.insert(args.begin() + 1, {"--central", "--db", ConnInfo()});
        return std::pair{Run(local), Run(args)};
    };
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"report", "--format", "csv"},
                                               {"report", "--by", "card", "--format", "json"},
                                               {"report", "--by", "counter"},
                                               {"report", "--by", "day", "--from", "2024-05-02"},
                                               {"pending", "--format", "csv"},
                                               {"pending"}}) {
        const auto [local, central] = both(args);
        EXPECT_EQ(central.exitCode, 0) << central.err;
        EXPECT_EQ(central.out, local.out) << args[0] << " " << args.back();
    }
    const auto [localCards, centralCards] = both({"cards"});
    // Both runs exit 1 because cards has findings: 1A2B3C4D raised and 5E6F7081 in conflict, the
    // "2 cards" below.
    EXPECT_EQ(localCards.exitCode, 1);
    EXPECT_EQ(centralCards.exitCode, 1) << centralCards.err;
    EXPECT_EQ(FindingLines(centralCards.out), FindingLines(localCards.out)) << centralCards.out;
    EXPECT_NE(centralCards.out.find("conflict ("), std::string::npos) << centralCards.out;
    EXPECT_NE(centralCards.out.find("raised ("), std::string::npos);
    EXPECT_NE(centralCards.out.find("\n2 cards do not add up.\n"), std::string::npos);
    EXPECT_NE(centralCards.out.find("J2  shop 0042  counter 08  journal "), std::string::npos);

    const Outcome verify = Run({"verify", "--central", "--db", ConnInfo()});
    EXPECT_EQ(verify.exitCode, 0) << verify.out << verify.err;
    EXPECT_NE(verify.out.find("J1 shop 0042 counter 07 journal "), std::string::npos);
    // J1 has 16 rows: three Made calls of 2 rows, three intents with outcomes of 2 rows, one bare
    // intent, and an intent, unknown outcome and Confirm of 3 rows.
    EXPECT_NE(verify.out.find(": whole, 16 rows\n"), std::string::npos) << verify.out;
}

// A read and an intent of one journal in the same millisecond: the row numbers order them
// there as here, and a row of another journal in that millisecond is neither before nor after.
TEST_F(CentralTest, CentralPendingOrdersTheRowsOfOneJournalByTheirNumber) {
    CounterJournal& a = counters_.At("a");
    CounterJournal& b = counters_.At("b", "08");
    Read(a, "1A2B3C4D", 10000);
    // Back to the first read's millisecond, so all three rows share one utc time. Only the row
    // numbers within J1 order its read before its intent.
    counters_.SkipTo(kMay1At10);
    Read(b, "1A2B3C4D", 10000);
    counters_.SkipTo(kMay1At10);
    a.RecordOutcome(a.BeginIntent("1A2B3C4D", 10000, 1250, kPay), MoneyOutcome::Unknown);
    ASSERT_EQ(Ship("a").exitCode, 0);
    ASSERT_EQ(Ship("b").exitCode, 0);
    const Outcome local =
        Run({"pending", "--journal", counters_.Path("a"), "--journal", counters_.Path("b")});
    const Outcome central = Run({"pending", "--central", "--db", ConnInfo()});
    EXPECT_EQ(central.exitCode, 0) << central.err;
    EXPECT_EQ(central.out, local.out);
    // J2's read in the same millisecond is neither before nor after J1's intent, so pending
    // reports nothing seen since it.
    EXPECT_EQ(central.out.find("seen since"), std::string::npos) << central.out;
}

TEST_F(CentralTest, AShipThatCannotGoAheadSaysWhyInOneLineAndChangesNothing) {
    Busy(counters_.At("a"), 2);
    server().CreateDatabase("no_schema");
    const std::string socket = server().socketFolder().string();
    const std::string port = std::to_string(server().port());
    struct Case {
        const char* name;
        std::string to;
        int exitCode;
        const char* says;
    };
    // Servers out of reach exit 3; a database without the schema and a --db that is refused or
    // cannot be read exit 2.
    const Case cases[] = {
        {"nothing listens", "host=127.0.0.1 port=1 dbname=x user=kx", 3, "Connection refused"},
        {"unknown database", "host=" + socket + " port=" + port + " dbname=nope user=kx", 3,
         "\"nope\" does not exist"},
        {"no schema", "host=" + socket + " port=" + port + " dbname=no_schema user=kx", 2,
         "run kxaudit central init"},
        {"password on the command line", ConnInfo() + " password=hunter2", 2,
         "password on the command line"},
        {"bad conninfo", "host", 2, "--db"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run({"ship", "--journal", counters_.Path("a"), "--db", c.to});
        EXPECT_EQ(outcome.exitCode, c.exitCode) << c.name << ": " << outcome.err;
        EXPECT_EQ(outcome.out, "") << c.name;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << c.name << ": " << outcome.err;
        // Each failure is one line on stderr, and the password from the conninfo never appears in
        // it.
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.err.find("hunter2"), std::string::npos);
    }
    // The journal never heard of a central database.
    sqlite3* db = nullptr;
    // Opens the journal read-only and checks that no journal_shipped table was created, so a
    // failed ship wrote nothing to the journal.
    ASSERT_EQ(sqlite3_open_v2(counters_.Path("a").c_str(), &db, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_schema WHERE name = 'journal_shipped'", -1,
                       &statement, nullptr);
    sqlite3_step(statement);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    // Nor did any row reach the central database.
    EXPECT_EQ(Scalar("SELECT count(*) FROM kx_rows"), "0");
}

TEST_F(CentralTest, TheSettingsNameTheDatabaseAndThePasswordStaysInThem) {
    const fs::path dist = folder_ / "dist";
    fs::create_directories(dist / "DataBase");
    fs::copy_file(KX_KXAUDIT, dist / "kxaudit");
    // Writes the installation's settings file with CRLF line ends and a backslashed journal path.
    // Each call rewrites the whole file with the given password, Central, SSLMode and Timeout.
    const auto settings = [&](const std::string& password, const std::string& central,
                              const std::string& sslMode = "prefer", int timeout = 30) {
        std::ofstream(dist / "DataBase" / "KXConF.ini")
            << "[KXOption]\r\nShopID=0042\r\nFrontID=07\r\nSIPOrName=127.0.0.1\r\nDBName="
            << kDatabase << "\r\nDBUserName=kx\r\nDBUserPWD=" << password
            << "\r\n[KXJournal]\r\nFile=DataBase\\KXJournal.db\r\nCentral=" << central
            << "\r\nPort=" << server().port() << "\r\nSSLMode=" << sslMode
            << "\r\nTimeout=" << timeout << "\r\n";
    };
    CounterJournal journal(dist / "DataBase" / "KXJournal.db", {"0042", "07", "KXNetPayTerminal"});

    settings(PostgresServer::kPassword, "0");
    const Outcome off = RunAt(dist / "kxaudit", {"ship"});
    // Central=0 turns ship off; the run exits 2 and names the setting.
    EXPECT_EQ(off.exitCode, 2);
    EXPECT_NE(off.err.find("Central=0"), std::string::npos) << off.err;

    settings("not-it", "1");
    const Outcome wrong = RunAt(dist / "kxaudit", {"ship"});
    // A wrong password exits 3 as out of reach, with the server's message but never the password
    // itself.
    EXPECT_EQ(wrong.exitCode, 3);
    EXPECT_NE(wrong.err.find("password authentication failed for user \"kx\""), std::string::npos)
        << wrong.err;
    EXPECT_EQ(wrong.err.find("not-it"), std::string::npos);

    // TLS where the server offers it; SSLMode=disable or require as the settings say.
    const std::string encrypted = server().tls() ? "TLS" : "not encrypted";
    for (const auto& [sslMode, says] :
         {std::pair{std::string("prefer"), encrypted},
          std::pair{std::string("disable"), std::string("not encrypted")},
          std::pair{std::string("require"), encrypted}}) {
        // require cannot succeed against a server without TLS, so that case is skipped there.
        if (sslMode == "require" && !server().tls()) {
            continue;
        }
        settings(PostgresServer::kPassword, "1", sslMode);
        // One new row each round, so each ship reports exactly "1 row in 1 batch".
        Read(journal, "1A2B3C4D", 100);
        const Outcome shipped = RunAt(dist / "kxaudit", {"ship"});
        EXPECT_EQ(shipped.exitCode, 0) << sslMode << ": " << shipped.err;
        EXPECT_NE(shipped.out.find(": shipped 1 row in 1 batch to host 127.0.0.1 port " +
                                   std::to_string(server().port()) + " database " + kDatabase +
                                   " user kx (" + says + ")"),
                  std::string::npos)
            << sslMode << ": " << shipped.out;
        // The connection line names host, port, database, user and encryption, but not the
        // password.
        EXPECT_EQ(shipped.out.find(PostgresServer::kPassword), std::string::npos);
    }
    const Outcome report = RunAt(dist / "kxaudit", {"report", "--central", "--by", "counter"});
    EXPECT_EQ(report.exitCode, 0) << report.err;

    // A frozen server: the ship gives up within the settings' Timeout, as out of reach.
    settings(PostgresServer::kPassword, "1", "prefer", 2);
    Read(journal, "1A2B3C4D", 100);
    // With Timeout=2 the ship must give up well within the 15 seconds checked below. Thaw runs
    // right after the ship, before any check, so a failing check leaves the server running.
    server().Freeze();
    const auto start = std::chrono::steady_clock::now();
    const Outcome frozen = RunAt(dist / "kxaudit", {"ship"});
    const auto waited = std::chrono::steady_clock::now() - start;
    server().Thaw();
    EXPECT_EQ(frozen.exitCode, 3) << frozen.err;
    EXPECT_LT(waited, std::chrono::seconds(15));
    EXPECT_EQ(std::count(frozen.err.begin(), frozen.err.end(), '\n'), 1) << frozen.err;
}

// A counter's own role, made by add-counter and printed once, is what the counter ships with.
TEST_F(CentralTest, ACounterShipsWithTheRoleAddCounterGaveItUntilItIsRemoved) {
    const Outcome added = Run({"central", "add-counter", "--shop", "0042", "--counter", "07",
                               "--db", ConnInfo(), "--format", "json"});
    ASSERT_EQ(added.exitCode, 0) << added.err;
    // Matches the whole JSON line: the role name made from shop and counter, and a 24-character
    // password of letters, digits, '_' and '-'. Group 1 is the role and group 2 the password.
    const std::regex json(
        R"re(^\{"role": "(kx_counter_0042_07)", "password": "([A-Za-z0-9_-]{24})"\}\n$)re");
    std::smatch login;
    ASSERT_TRUE(std::regex_match(added.out, login, json)) << added.out;

    const fs::path dist = folder_ / "dist";
    fs::create_directories(dist / "DataBase");
    fs::copy_file(KX_KXAUDIT, dist / "kxaudit");
    // The settings log in as the counter's role with its printed password, instead of as kx.
    std::ofstream(dist / "DataBase" / "KXConF.ini")
        << "[KXOption]\r\nSIPOrName=127.0.0.1\r\nDBName=" << kDatabase
        << "\r\nDBUserName=" << login[1] << "\r\nDBUserPWD=" << login[2]
        << "\r\n[KXJournal]\r\nFile=DataBase\\KXJournal.db\r\nCentral=1\r\nPort=" << server().port()
        << "\r\n";
    CounterJournal journal(dist / "DataBase" / "KXJournal.db", {"0042", "07", "KXNetPayTerminal"});
    Read(journal, "1A2B3C4D", 100);
    const Outcome shipped = RunAt(dist / "kxaudit", {"ship"});
    EXPECT_EQ(shipped.exitCode, 0) << shipped.err;
    EXPECT_EQ(Scalar("SELECT shop || '/' || counter FROM kx_journals"), "0042/07");
    // The role's password does not show in the ship's output.
    EXPECT_EQ(shipped.out.find(login[2].str()), std::string::npos);

    const Outcome removed =
        Run({"central", "remove-counter", "--shop", "0042", "--counter", "07", "--db", ConnInfo()});
    EXPECT_EQ(removed.exitCode, 0) << removed.err;
    Read(journal, "1A2B3C4D", 100);
    const Outcome refused = RunAt(dist / "kxaudit", {"ship"});
    // Once the role is removed, the ship can no longer log in and exits 3.
    EXPECT_EQ(refused.exitCode, 3) << refused.err;
    EXPECT_EQ(refused.err.find(login[2].str()), std::string::npos);
    // Removing a counter that is already removed exits 1. add-counter without --counter is a usage
    // error, exit 2.
    EXPECT_EQ(
        Run({"central", "remove-counter", "--shop", "0042", "--counter", "07", "--db", ConnInfo()})
            .exitCode,
        1);
    EXPECT_EQ(Run({"central", "add-counter", "--shop", "0042", "--db", ConnInfo()}).exitCode, 2);
}

TEST_F(CentralTest, ShippingTwiceOrWhileAnotherShipRunsNeverDoublesARow) {
    Busy(counters_.At("a"), 30);
    {
        const auto lock = ShipLock::TryTake(counters_.File("a"));
        ASSERT_TRUE(lock);
        // With the ship lock held, a second ship exits 4 and says another ship is running.
        const Outcome busy = Ship("a");
        EXPECT_EQ(busy.exitCode, 4);
        EXPECT_NE(busy.err.find("another ship of"), std::string::npos) << busy.err;
    }
    const Outcome first = Ship("a", {"--batch", "50"});
    EXPECT_EQ(first.exitCode, 0) << first.err;
    // 30 cards make 120 rows; with --batch 50 they go as 50, 50 and 20.
    EXPECT_NE(first.out.find("shipped 120 rows in 3 batches"), std::string::npos) << first.out;
    const Outcome again = Ship("a");
    EXPECT_EQ(again.exitCode, 0);
    // A ship with nothing new reports 0 rows in 0 batches.
    EXPECT_NE(again.out.find("shipped 0 rows in 0 batches"), std::string::npos) << again.out;
    ExpectAllShipped("a");
}

TEST_F(CentralTest, AShipStoppedMidBatchLeavesNoPartOfThatBatch) {
    Busy(counters_.At("a"), 5);
    ASSERT_EQ(Ship("a").exitCode, 0);
    // The first ship sent rows 1 to 20 (5 cards); 50 more cards add rows 21 to 220.
    Busy(counters_.At("a"), 50, 5);  // rows 21 to 220
    // A session of the test holds row 101 uncommitted, so the shipper's third batch (rows 101 to
    // 150, after two committed ones) waits inside its transaction, its rows copied and inserted.
    const std::string journalNo = Scalar("SELECT journal_no FROM kx_journals");
    struct Case {
        const char* name;
        std::function<void()> stop;
    };
    const Case cases[] = {
        {"session ended",
         [] {
             Scalar(
                 "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                 "application_name = 'kxaudit ship'");
         }},
        {"server stopped", [] { server().Stop("immediate"); }},
    };
    for (const Case& c : cases) {
        // The first case starts with before = 20. Rows 21 to 70 and 71 to 120 commit, the batch
        // from 121 (before + 101) waits, and shipped_seq ends at 120.
        const int64_t before = FieldAs<int64_t>(Scalar("SELECT shipped_seq FROM kx_journals"));
        {
            const CentralDatabase blocker(TargetFromConnInfo(ConnInfo()), "test blocker");
            const CentralTransaction holding(blocker);  // never committed
            // Copies row 1 under seq before + 101 for this journal, inside the blocker's open
            // transaction.
            blocker.Query(
                "INSERT INTO kx_rows SELECT journal_no, " + std::to_string(before + 101) +
                ", kind, utc_ms, utc_offset_s, shop, counter, program, serial, "
                "card_check, balance, points, amount, direction, intent_seq, outcome, "
                "refusal, settlement, purse_counter, hash FROM kx_rows WHERE journal_no = " +
                journalNo + " AND seq = 1");
            Background ship(folder_, {"ship", "--journal", counters_.Path("a"), "--db", ConnInfo(),
                                      "--batch", "50"});
            WaitForShipperToBlock();
            c.stop();
            // Whether the session is ended or the server stops, the ship exits 3 and says up to
            // which row it shipped.
            EXPECT_EQ(ship.Wait(), 3) << c.name << ": " << ship.Output();
            EXPECT_NE(ship.Output().find("rows up to " + std::to_string(before + 100) +
                                         " are shipped: run kxaudit ship again"),
                      std::string::npos)
                << ship.Output();
        }
        // Only the "server stopped" case leaves it down; it is started again before the checks.
        if (!server().running()) {
            server().Start();
        }
        EXPECT_EQ(Scalar("SELECT shipped_seq FROM kx_journals"), std::to_string(before + 100))
            << c.name;
        EXPECT_EQ(Scalar("SELECT count(*) FROM kx_rows"), std::to_string(before + 100)) << c.name;
        // Adds 10 cards with serials from C1000100, 40 rows, so the next case has rows past its
        // third batch again: before = 120, and it waits at 221.
        Busy(counters_.At("a"), 10, 100);
    }
    ASSERT_EQ(Ship("a").exitCode, 0);
    ExpectAllShipped("a");
}

TEST_F(CentralTest, AShipKilledAnywhereGoesOnWithoutAGapOrADuplicate) {
    // 500 cards of 4 rows each.
    Busy(counters_.At("a"), 500);  // 2,000 rows
    // Kills ships after 5 to 90 ms, in batches of 20, so they stop at different points. A last
    // full ship must still leave every row exactly once.
    for (int delay : {5, 20, 40, 60, 90}) {
        Background ship(folder_, {"ship", "--journal", counters_.Path("a"), "--db", ConnInfo(),
                                  "--batch", "20"});
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
        ship.Kill();
        ship.Wait();
    }
    const Outcome last = Ship("a");
    EXPECT_EQ(last.exitCode, 0) << last.err;
    ExpectAllShipped("a");
    const Outcome verify = Run({"verify", "--central", "--db", ConnInfo()});
    EXPECT_EQ(verify.exitCode, 0) << verify.out;
}

TEST_F(CentralTest, AJournalRewrittenAfterShippingIsRefusedAtTheRowWhereItParts) {
    CounterJournal& a = counters_.At("a");
    Busy(a, 3);  // rows 1 to 12
    ASSERT_EQ(Ship("a").exitCode, 0);
    // Row 6 (a payment of 1.20) made 0.20 behind the journal's back, its chain and head written
    // anew so that the journal alone still looks whole.
    kx::testing::TamperAndRechain(counters_.File("a"),
                                  "UPDATE journal_rows SET amount = 20 WHERE seq = 6");
    // The rewritten journal passes a local verify, since its chain and head were recomputed.
    EXPECT_EQ(Run({"verify", "--journal", counters_.Path("a")}).exitCode, 0);
    // Rows 13 to 16, chained on the rewritten row 12.
    Busy(a, 1, 3);  // rows 13 to 16, chained on the rewritten row 12
    const Outcome ship = Ship("a");
    // The ship exits 5 without shipping. It names row 6, the first row where the journal and the
    // central copy part, on one stderr line.
    EXPECT_EQ(ship.exitCode, 5);
    EXPECT_EQ(ship.out, "");
    EXPECT_NE(ship.err.find("(shop 0042 counter 07) and the central database's journal J1 of the "
                            "same id (shop 0042 counter 07) part at row 6"),
              std::string::npos)
        << ship.err;
    EXPECT_EQ(std::count(ship.err.begin(), ship.err.end(), '\n'), 1) << ship.err;
    // The central database keeps its 12 original rows, and the journal's shipped mark for this
    // central id stays at 12.
    EXPECT_EQ(Scalar("SELECT count(*) FROM kx_rows"), "12");
    EXPECT_EQ(
        JournalFile(counters_.File("a")).ShippedTo(Scalar("SELECT central_id FROM kx_central")),
        12);
    const Outcome verify = Run({"verify", "--central", "--db", ConnInfo()});
    // The central verify stays whole, since the central rows were never rewritten.
    EXPECT_EQ(verify.exitCode, 0) << verify.out;
}

// A counter that went on in a linked journal has one journal that goes on; a second journal of
// the same shop and counter that links to nothing is named.
TEST_F(CentralTest, TheCentralVerifyFollowsLinksAndNamesTwoJournalsGoingOnForOneCounter) {
    Busy(counters_.At("old"), 2);  // rows 1 to 8
    ASSERT_EQ(Ship("old").exitCode, 0);
    const JournalFile old(counters_.File("old"));
    // The link names the old journal's id, its last row 8 and that row's hash.
    const JournalLink link{{old.id(), 8, old.RowAt(8)->hash}, "moved to a new PC"};
    counters_.At("new").StartAfter(link);
    Busy(counters_.At("new"), 1);
    ASSERT_EQ(Ship("new").exitCode, 0);
    const Outcome linked = Run({"verify", "--central", "--db", ConnInfo()});
    EXPECT_EQ(linked.exitCode, 0) << linked.out;
    EXPECT_NE(linked.out.find("\nJ2: goes on from J1 after row 8\n"), std::string::npos)
        << linked.out;

    Busy(counters_.At("fresh"), 1);  // the same shop and counter, linked to nothing
    ASSERT_EQ(Ship("fresh").exitCode, 0);
    const Outcome twice = Run({"verify", "--central", "--db", ConnInfo()});
    // A second journal for shop 0042 counter 07 that links to nothing makes two journals go on for
    // one counter. verify exits 1 and names them.
    EXPECT_EQ(twice.exitCode, 1);
    EXPECT_NE(twice.out.find("shop 0042 counter 07: 2 journals go on for it (J2, J3): a copied "
                             "counter folder"),
              std::string::npos)
        << twice.out;
}

// Bound journals, each shipped as the counter's own role (add-counter's login), as a counter
// ships: a counter carried to another computer goes on in a journal linked to its old one, and
// verifies whole; a copy of its folder ships as a journal of its own, and the central verify
// names the two journals that then go on for one shop and counter.
TEST_F(CentralTest, ABoundJournalKeptElsewhereGoesOnLinkedAndACopyIsNamed) {
    ASSERT_EQ(
        Run({"central", "add-counter", "--shop", "0042", "--counter", "07", "--db", ConnInfo()})
            .exitCode,
        0);
    // Over the socket, which trusts the role without its password.
    const std::string asCounter = server().SocketConnInfo(kDatabase, "kx_counter_0042_07");
    const auto ship = [&](const fs::path& journal) {
        return Run({"ship", "--journal", journal.string(), "--db", asCounter});
    };
    CounterJournal& first = counters_.At("pc");
    // The binding is row 1, so Busy's rows are 2 to 9.
    first.BindTo({"machine-a", "/kx"});
    Busy(first, 2);  // the binding, then rows 2 to 9
    ASSERT_EQ(ship(counters_.File("pc")).exitCode, 0);

    // The same file opened again and bound to another machine. RebindIfKeptElsewhere sets the old
    // journal aside and starts one linked to it.
    CounterJournal moved(counters_.File("pc"), kx::testing::PayCounter(),
                         kx::testing::TickingClock());
    moved.BindTo({"machine-b", "/kx"});
    const auto rebound = moved.RebindIfKeptElsewhere();
    ASSERT_TRUE(rebound);
    EXPECT_EQ(rebound->why, "it is bound to another machine");
    Busy(moved, 1);  // after the binding and the link: rows 3 to 6
    // The set-aside journal, whose 9 rows went before, and the new one both ship under the
    // counter's role.
    ASSERT_EQ(ship(rebound->setAside).exitCode, 0);
    ASSERT_EQ(ship(counters_.File("pc")).exitCode, 0);
    const Outcome linked = Run({"verify", "--central", "--db", ConnInfo()});
    EXPECT_EQ(linked.exitCode, 0) << linked.out;
    // The new journal J2 goes on from J1 after its last row, 9.
    EXPECT_NE(linked.out.find("\nJ2: goes on from J1 after row 9\n"), std::string::npos)
        << linked.out;

    moved.Checkpoint();  // the copy takes the file alone
    fs::copy_file(counters_.File("pc"), counters_.File("copy"));
    CounterJournal copy(counters_.File("copy"), kx::testing::PayCounter(),
                        kx::testing::TickingClock());
    copy.BindTo({"machine-b", "/kx-copy"});
    ASSERT_TRUE(copy.RebindIfKeptElsewhere());
    Busy(copy, 1);
    // The first folder reaches row 10, past row 6 where the copy's link starts it, so J2 and J3
    // both go on.
    Busy(moved, 1, 1);  // the first folder goes on too, past the row the copy's link names
    ASSERT_EQ(ship(counters_.File("copy")).exitCode, 0);
    ASSERT_EQ(ship(counters_.File("pc")).exitCode, 0);
    const Outcome twice = Run({"verify", "--central", "--db", ConnInfo()});
    EXPECT_EQ(twice.exitCode, 1) << twice.out;
    // Named as two journals going on for one counter, exit 1, yet no chain is broken.
    EXPECT_NE(twice.out.find("J3: goes on from J2 after row 6, which went on as well, to row 10"),
              std::string::npos)
        << twice.out;
    EXPECT_NE(twice.out.find("shop 0042 counter 07: 2 journals go on for it (J2, J3)"),
              std::string::npos)
        << twice.out;
    EXPECT_EQ(twice.out.find("broken"), std::string::npos) << twice.out;
    // Every central journal still belongs to the one shop and counter.
    EXPECT_EQ(Scalar("SELECT string_agg(DISTINCT shop || '/' || counter, ' ') FROM kx_journals"),
              "0042/07");
}

// The installation's own ship, as the terminals start it in the background, sends the journals
// its journal goes on after, oldest first and each under its own lock: rows written before a
// journal was set aside reach the database though no one names the file.
TEST_F(CentralTest, APlainShipSendsTheSealedJournalsItsJournalGoesOnAfter) {
    const fs::path dist = folder_ / "dist";
    fs::create_directories(dist / "DataBase");
    fs::copy_file(KX_KXAUDIT, dist / "kxaudit");
    // No Central, database or login settings here: the ship gets its database from --db, and
    // Bind=1 is set.
    std::ofstream(dist / "DataBase" / "KXConF.ini")
        << "[KXOption]\r\nShopID=0042\r\nFrontID=07\r\n[KXJournal]\r\nFile=DataBase\\KXJournal.db"
           "\r\nBind=1\r\n";
    const fs::path file = dist / "DataBase" / "KXJournal.db";
    // No --journal is given: the ship finds the journal from the settings file, as the
    // installation's own ship does.
    const auto ship = [&](std::vector<std::string> more = {}) {
        std::vector<std::string> args{"ship", "--db", ConnInfo()};
        args.insert(args.end(), more.begin(), more.end());
        return RunAt(dist / "kxaudit", args);
    };
    CounterJournal first(file, kx::testing::PayCounter(), kx::testing::TickingClock());
    first.BindTo({"machine-a", "/kx"});
    Busy(first, 2);  // the binding, then rows 2 to 9
    ASSERT_EQ(ship().exitCode, 0);
    // Rows 10 to 13 are written but not shipped before the journal is set aside.
    Busy(first, 1, 2);  // rows 10 to 13, never shipped
    first.Checkpoint();

    CounterJournal moved(file, kx::testing::PayCounter(), kx::testing::TickingClock());
    moved.BindTo({"machine-b", "/kx"});
    const auto rebound = moved.RebindIfKeptElsewhere();
    ASSERT_TRUE(rebound);
    const fs::path sealed = rebound->setAside;
    Busy(moved, 1);  // after the binding and the link: rows 3 to 6

    // A sealed journal another ship holds: the journal goes on all the same, the exit code says
    // the sealed one was busy.
    {
        const auto lock = ShipLock::TryTake(sealed);
        ASSERT_TRUE(lock);
        const Outcome busy = ship();
        // With the sealed journal's lock held elsewhere, the ship still sends the current
        // journal's 6 rows. It exits 4 with one exact stderr line.
        EXPECT_EQ(busy.exitCode, 4) << busy.err;
        EXPECT_EQ(busy.err, "kxaudit ship: another ship of " + sealed.string() +
                                " is running; nothing done\n");
        EXPECT_EQ(busy.out.find("sealed"), std::string::npos) << busy.out;
        EXPECT_NE(busy.out.find(file.string() + ": shipped 6 rows in 1 batch"), std::string::npos)
            << busy.out;
    }
    const Outcome both = ship({"--format", "json"});
    EXPECT_EQ(both.exitCode, 0) << both.err;
    const size_t end = both.out.find('\n');
    ASSERT_NE(end, std::string::npos) << both.out;
    // In JSON the ship writes one line per journal: the sealed journal first, then the current
    // one.
    const std::string sealedLine = both.out.substr(0, end + 1);
    const std::string currentLine = both.out.substr(end + 1);
    EXPECT_TRUE(IsJsonObjectWith(sealedLine, {"journal", "sealed", "central_rows", "totals"}));
    EXPECT_NE(sealedLine.find("\"sealed\": true"), std::string::npos) << sealedLine;
    // The sealed journal reaches 13 central rows by sending rows 10 to 13, 4 rows in one batch.
    EXPECT_NE(sealedLine.find("\"central_rows\": 13"), std::string::npos) << sealedLine;
    EXPECT_NE(sealedLine.find("{\"rows\": 4, \"batches\": 1}"), std::string::npos) << sealedLine;
    EXPECT_TRUE(IsJsonObjectWith(currentLine, {"journal", "sealed", "card_list", "totals"}));
    EXPECT_NE(currentLine.find("\"sealed\": false"), std::string::npos) << currentLine;
    // The current journal's 6 rows went in the busy run, so now it sends none.
    EXPECT_NE(currentLine.find("{\"rows\": 0, \"batches\": 0}"), std::string::npos) << currentLine;

    // Gives "count max" of a journal's central rows; "13 13" means rows 1 to 13 are all there,
    // each once.
    const auto held = [&](const fs::path& journal) {
        return Scalar(
            "SELECT count(*) || ' ' || max(seq) FROM kx_rows JOIN kx_journals USING "
            "(journal_no) WHERE journal_id = '\\x" +
            HexText(JournalFile(journal).id()) + "'");
    };
    EXPECT_EQ(held(sealed), "13 13");
    EXPECT_EQ(held(file), "6 6");
    const Outcome verify = Run({"verify", "--central", "--db", ConnInfo()});
    EXPECT_EQ(verify.exitCode, 0) << verify.out;
    EXPECT_NE(verify.out.find("\nJ2: goes on from J1 after row 13\n"), std::string::npos)
        << verify.out;

    // Wholly shipped, the sealed journal is passed over: one line, the journal's.
    Busy(moved, 1, 1);
    const Outcome again = ship();
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out.find("sealed"), std::string::npos) << again.out;
    EXPECT_NE(again.out.find(file.string() + ": shipped 4 rows in 1 batch"), std::string::npos)
        << again.out;
}

TEST_F(CentralTest, TheBlocklistReachesACounterAsItsChangesSinceItsVersion) {
    Busy(counters_.At("a"), 1);
    // The card list file that pull keeps beside the journal.
    const fs::path list = CardListFileBeside(counters_.Path("a"));
    const auto pull = [&] {
        return Run({"pull", "--journal", counters_.Path("a"), "--db", ConnInfo()});
    };
    const auto blocked = [&] {
        // Lists the blocked serials of the pulled file as "serial:reason ", in the order the list
        // holds them.
        std::string serials;
        const CardList held = ReadCardListFile(list).list.value();
        for (const auto& [serial, reason] : held.blocked) {
            serials += serial + ":" + reason + " ";
        }
        return serials;
    };
    // The serial is given in lower case and written in upper case. Each change bumps the card list
    // version: 1 here, 2 for the next block.
    EXPECT_EQ(Run({"card", "block", "0a0b0c0d", "--reason", "挂失", "--db", ConnInfo()}).out,
              "card 0A0B0C0D blocked (card list version 1): 挂失\n");
    EXPECT_EQ(Run({"card", "block", "0A0B0C0E", "--reason", "raised", "--db", ConnInfo()}).exitCode,
              0);
    Outcome outcome = pull();
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(": card list version 2 from "), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find(": 2 changes since the start; 2 cards blocked\n"), std::string::npos)
        << outcome.out;
    EXPECT_EQ(blocked(), "0A0B0C0D:挂失 0A0B0C0E:raised ");

    EXPECT_EQ(Run({"card", "unblock", "0A0B0C0D", "--db", ConnInfo()}).out,
              "card 0A0B0C0D unblocked (card list version 3)\n");
    // Unblocking a card that is not blocked changes nothing and uses no version: the next pull
    // counts 1 change since version 2 and ends at version 3.
    EXPECT_EQ(Run({"card", "unblock", "0A0B0C0D", "--db", ConnInfo()}).out,
              "card 0A0B0C0D is not blocked: nothing changed\n");
    outcome = pull();
    EXPECT_NE(outcome.out.find(": 1 change since version 2; 1 card blocked\n"), std::string::npos)
        << outcome.out;
    EXPECT_EQ(blocked(), "0A0B0C0E:raised ");
    // A pull with nothing new says the list is current.
    EXPECT_NE(pull().out.find(": the card list is current (version 3, 1 card blocked)\n"),
              std::string::npos);

    // A copy that fails its check is fetched whole again.
    std::ofstream(list, std::ios::app) << "x";
    EXPECT_NE(pull().out.find(": 1 change since the start; 1 card blocked\n"), std::string::npos);
    EXPECT_EQ(blocked(), "0A0B0C0E:raised ");

    // A ship pulls after shipping.
    EXPECT_EQ(Run({"card", "block", "0A0B0C0F", "--reason", "copy", "--db", ConnInfo()}).exitCode,
              0);
    // The new block is version 4; the ship's pull brings 1 change since version 3.
    outcome = Ship("a");
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find(": 1 change since version 3; 2 cards blocked\n"), std::string::npos)
        << outcome.out;
    EXPECT_EQ(blocked(), "0A0B0C0E:raised 0A0B0C0F:copy ");
}

// A lost card's last balance the database knows goes to its replacement, once, as a credit every
// counter pulls beside the lost card's block; money paid in at the head office the same way.
TEST_F(CentralTest, AReplacementCardIsCreditedOnceWithTheLostCardsLastShippedBalance) {
    Busy(counters_.At("a"), 2);  // C1000000 and C1000001: 50.00, paid 1.20, read at 48.80
    ASSERT_EQ(Ship("a").exitCode, 0);
    const auto run = [&](std::vector<std::string> args) {
        args.insert(args.end(), {"--db", ConnInfo()});
        return Run(args);
    };
    // C1000000's last shipped balance is 48.80, 4880 cents. It is blocked at version 1 and its
    // balance becomes credit 1 for the new card.
    Outcome outcome = run({"card", "replace", "c1000000", "0D0D0D0D"});
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.out,
              "card C1000000 blocked (card list version 1): replaced by card 0D0D0D0D\n"
              "card 0D0D0D0D: credit 1 of 48.80 yuan, the last balance of card C1000000, waits "
              "for its next recharge counter\n");
    // A card already replaced cannot be replaced again: exit 2, nothing changed.
    outcome = run({"card", "replace", "C1000000", "0E0E0E0E"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("card C1000000 was replaced by card 0D0D0D0D before (credit 1): "
                               "nothing changed"),
              std::string::npos)
        << outcome.err;
    // A card with no shipped row has no known balance to pass on: exit 2.
    outcome = run({"card", "replace", "0F0F0F0F", "0E0E0E0E"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.err.find("no row shipped to the central database tells the balance of card "
                               "0F0F0F0F: nothing changed"),
              std::string::npos)
        << outcome.err;
    // 100.5 yuan is 10050 cents, credit 2; the serial is again given in lower case.
    outcome = run({"card", "credit", "0d0d0d0d", "100.5", "--reason", "总部充值"});
    EXPECT_EQ(outcome.out,
              "card 0D0D0D0D: credit 2 of 100.50 yuan waits for its next recharge counter: "
              "总部充值\n");
    EXPECT_EQ(Scalar("SELECT string_agg(serial || ' ' || cents, ',' ORDER BY id) FROM "
                     "kx_card_credits"),
              "0D0D0D0D 4880,0D0D0D0D 10050");
    EXPECT_EQ(Scalar("SELECT string_agg(serial, ',') FROM kx_card_blocks WHERE blocked"),
              "C1000000");

    outcome = Run({"pull", "--journal", counters_.Path("a"), "--db", ConnInfo()});
    EXPECT_NE(outcome.out.find("; 1 card blocked, 2 credits pending\n"), std::string::npos)
        << outcome.out;
    const CardList held = ReadCardListFile(CardListFileBeside(counters_.Path("a"))).list.value();
    // The pulled list holds both credits of the new card, in id order, beside the lost card's
    // block.
    EXPECT_EQ(held.CreditsOf("0D0D0D0D"),
              (std::vector<PendingCredit>{{1, "0D0D0D0D", 4880, "挂失补卡，原卡 C1000000"},
                                          {2, "0D0D0D0D", 10050, "总部充值"}}));
    EXPECT_EQ(held.BlockReason("C1000000"), "已补卡 0D0D0D0D");
}

TEST_F(CentralTest, ACardCommandThatDoesNotFitChangesNothing) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"card", "block", "0A0B0C0", "--reason", "x"}, "is not a member number"},
        {{"card", "block", "0A0B0C0D"}, "say why with --reason TEXT"},
        {{"card", "block", "0A0B0C0D", "--reason", "two\nlines"}, "without control characters"},
        {{"card", "block", "0A0B0C0D", "--reason", std::string(256, 'x')}, "at most 255 bytes"},
        {{"card", "unblock", "0A0B0C0D", "--reason", "x"}, "unknown option '--reason'"},
        {{"card", "lose", "0A0B0C0D"}, "unknown action 'lose'"},
        {{"card", "block"}, "missing argument SERIAL"},
        {{"card", "credit", "0A0B0C0D", "12.345", "--reason", "x"}, "is not an amount of yuan"},
        {{"card", "credit", "0A0B0C0D", "-5", "--reason", "x"}, "unknown option '-5'"},
        {{"card", "credit", "0A0B0C0D", "0.00", "--reason", "x"}, "from 0.01 to 42949672.95"},
        {{"card", "credit", "0A0B0C0D", "42949672.96", "--reason", "x"}, "is not an amount"},
        {{"card", "credit", "0A0B0C0D", "1,5", "--reason", "x"}, "is not an amount of yuan"},
        {{"card", "credit", "0A0B0C0D", "15"}, "say why with --reason TEXT"},
        {{"card", "credit", "0A0B0C0D"}, "missing argument SERIAL AMOUNT"},
        {{"card", "replace", "0A0B0C0D", "0a0b0c0d"}, "a card cannot replace itself"},
        {{"card", "replace", "0A0B0C0D", "0A0B0C0"}, "is not a member number"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--db", ConnInfo()});
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 2) << c.says;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
    }
    // None of the refused commands left a block or a credit behind.
    EXPECT_EQ(Scalar("SELECT count(*) FROM kx_card_blocks"), "0");
    EXPECT_EQ(Scalar("SELECT count(*) FROM kx_card_credits"), "0");
}

// Journals of three counters shipped in rounds, in small batches and out of the order of the
// cards' time line (a counter ships rows older than rows shipped before): after each round the
// ledger the ships kept is the one the full check makes of every row, and so is the report.
TEST_F(CentralTest, TheLedgerKeptAtEachShipIsWhatTheFullCheckMakesOfEveryRow) {
    CounterJournal& a = counters_.At("a");
    CounterJournal& b = counters_.At("b", "08");
    CounterJournal& c = counters_.At("c", "09");
    Read(a, "1A000001", 5000);
    Made(a, "1A000001", 5000, 1000, kPay);
    // J1's payment left 40.00, which J2 reads; J2 then reads 90.00, which is raised.
    Read(b, "1A000001", 4000);
    Read(b, "1A000001", 9000);  // raised by hand
    Made(a, "2B000002", 3000, 500, kPay);
    Made(b, "2B000002", 3000, 200, kPay);  // a copy of it spent: a conflict
    Read(c, "3C000003", 7000);
    // 70.00 then 60.00 with nothing between: lowered.
    Read(c, "3C000003", 6000);  // lowered
    const int64_t lost = a.BeginIntent("4D000004", 1000, 300, kPay);
    a.RecordOutcome(lost, MoneyOutcome::Unknown);
    Read(b, "4D000004", 700);
    Made(c, "5E000005", 100, 900, kRecharge);
    const int64_t open = a.BeginIntent("5E000005", 1000, 250, kPay);  // its outcome comes later
    // Read elsewhere before the payment's outcome arrives: a copy once it says done.
    const int64_t copied = a.BeginIntent("6F000006", 2000, 500, kPay);
    Read(b, "6F000006", 2000);
    Made(c, "7A000007", 5000, 1000, kPay);
    // Compares the ledger the ships kept with a --rebuild from every row. The CSV answers must
    // match, and the ledger tables must read the same before and after the rebuild.
    const auto check = [&](const std::string& round) {
        SCOPED_TRACE(round);
        const Outcome kept = Run({"cards", "--central", "--db", ConnInfo(), "--format", "csv"});
        EXPECT_EQ(kept.exitCode, 1) << kept.err;
        const std::string ledger = LedgerContents();
        const Outcome full =
            Run({"cards", "--central", "--rebuild", "--db", ConnInfo(), "--format", "csv"});
        EXPECT_EQ(full.exitCode, 1) << full.err;
        EXPECT_EQ(full.err, "");
        EXPECT_EQ(kept.out, full.out);
        EXPECT_EQ(ledger, LedgerContents());
    };
    ASSERT_EQ(Ship("b", {"--batch", "2"}).exitCode, 0);
    ASSERT_EQ(Ship("c", {"--batch", "3"}).exitCode, 0);
    // Journal a ships last, so its rows reach the central database after b's and c's later rows
    // for the same cards.
    ASSERT_EQ(Ship("a", {"--batch", "3"}).exitCode, 0);  // older than b's rows of its cards
    check("first round");
    const std::string first = Run({"cards", "--central", "--db", ConnInfo()}).out;
    for (const char* finding :
         {"card 1A000001\nraised (", "card 2B000002\nconflict (", "card 3C000003\nlowered ("}) {
        EXPECT_NE(first.find(finding), std::string::npos) << finding << "\n" << first;
    }
    EXPECT_NE(first.find("\n3 cards do not add up.\n"), std::string::npos) << first;
    // The raised and conflicting cards are blocked by the ledger; the lowered card 3C000003 is
    // only reported.
    EXPECT_EQ(Blocked(), "1A000001 ledger, 2B000002 ledger");

    a.RecordOutcome(open, MoneyOutcome::Done, 750);  // in a later batch than its intent
    a.RecordOutcome(copied, MoneyOutcome::Done, 1500);
    a.Confirm(lost, 700);
    Read(c, "5E000005", 750);
    Read(b, "1A000001", 9000);
    Read(c, "4D000004", 600);            // lowered
    Read(c, "7A000007", 4500);           // raised after a payment only the ledger's last row holds
    // On the shared clock the rows came 1000 ms apart. +4500 falls between J2's raised read at
    // +4000 and J1's first 2B000002 intent at +5000, before both payments of that card.
    counters_.SkipTo(kMay1At10 + 4500);  // between rows shipped before
    Read(c, "2B000002", 2500);
    ASSERT_EQ(Ship("c", {"--batch", "1"}).exitCode, 0);
    ASSERT_EQ(Ship("b").exitCode, 0);
    ASSERT_EQ(Ship("a", {"--batch", "1"}).exitCode, 0);
    check("second round");
    EXPECT_EQ(Scalar("SELECT balance || ' ' || state FROM kx_card_ledger WHERE serial = "
                     "'5E000005'"),
              "750 ok");
    // The seven cards of these rows, one ledger entry each.
    EXPECT_EQ(Scalar("SELECT count(*) FROM kx_card_ledger"), "7");
    EXPECT_EQ(Scalar("SELECT prev_basis2 IS NOT NULL FROM kx_ledger_findings WHERE serial = "
                     "'7A000007'"),
              "t");
    // 6F000006 was read at 20.00 elsewhere while its payment was open; once that payment is done
    // at 15.00 the read is a copy, and the card is in conflict.
    EXPECT_EQ(Scalar("SELECT state FROM kx_card_ledger WHERE serial = '6F000006'"), "conflict");
}

// The ledger blocks the cards it finds raised or in conflict as their rows arrive, unless the
// policy is off; a card found lowered is only reported, a card a person blocked keeps the
// person's reason, and a card unblocked by a person stays so until a new finding.
TEST_F(CentralTest, TheAutoBlockPolicySaysWhetherTheCardsTheLedgerFindsAreBlocked) {
    const auto policy = [&](std::vector<std::string> more) {
        std::vector<std::string> args{"central", "policy", "--db", ConnInfo()};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    };
    EXPECT_EQ(policy({}).out,
              "auto-block on: cards the card ledger finds raised or in conflict go on the "
              "blocklist as their rows arrive\n");
    EXPECT_EQ(policy({"--auto-block", "off"}).out,
              "auto-block off: the card ledger reports the cards it finds and blocks none\n");
    // Only on and off are accepted; anything else is a usage error.
    EXPECT_EQ(policy({"--auto-block", "maybe"}).exitCode, 2);
    CounterJournal& a = counters_.At("a");
    CounterJournal& b = counters_.At("b", "08");
    Read(a, "1A000001", 1000);
    Read(a, "1A000001", 5000);  // raised while the policy is off
    ASSERT_EQ(Ship("a").exitCode, 0);
    // Found raised while the policy was off, the card is reported by cards but not blocked.
    EXPECT_EQ(Blocked(), "");
    EXPECT_NE(Run({"cards", "--central", "--db", ConnInfo()}).out.find("card 1A000001\nraised ("),
              std::string::npos);

    EXPECT_EQ(policy({"--auto-block", "on", "--format", "json"}).out, "{\"auto_block\": true}\n");
    ASSERT_EQ(Run({"card", "block", "2B000002", "--reason", "挂失", "--db", ConnInfo()}).exitCode,
              0);
    Read(a, "2B000002", 1000);
    Read(a, "2B000002", 9000);  // raised, but a person blocked it before
    Read(a, "3C000003", 1000);
    Read(a, "3C000003", 500);  // lowered
    Made(a, "4D000004", 3000, 1000, kPay);
    Read(b, "4D000004", 3000);  // a copy
    ASSERT_EQ(Ship("b").exitCode, 0);
    // J2's read of 30.00 arrived first; J1's payment to 20.00 arrives now and shows the copy, so
    // 4D000004 is blocked by the ledger.
    const Outcome shipped = Ship("a");  // its payment comes after b's read: found now
    ASSERT_EQ(shipped.exitCode, 0) << shipped.err;
    EXPECT_NE(shipped.out.find("; 2 cards blocked\n"), std::string::npos) << shipped.out;
    // 2B000002 keeps the person's block and reason even though the ledger also finds it raised.
    EXPECT_EQ(Blocked(), "2B000002 person, 4D000004 ledger");
    EXPECT_EQ(Scalar("SELECT reason FROM kx_card_blocks WHERE serial = '2B000002'"), "挂失");
    EXPECT_EQ(Scalar("SELECT reason || ' by ' || changed_by FROM kx_card_blocks WHERE serial = "
                     "'4D000004'"),
              "a copy of the card in use (found at J2#1) by kx");

    ASSERT_EQ(Run({"card", "unblock", "4D000004", "--db", ConnInfo()}).exitCode, 0);
    // The card goes on from the copy's 30.00, which is nothing new, so the person's unblock holds.
    Read(a, "4D000004", 3000);  // goes on from the copy's balance: nothing new
    // 8.00 is above the 5.00 shipped before, so 3C000003, once only lowered, is now raised and
    // blocked.
    Read(a, "3C000003", 800);   // above the lowered balance shipped before
    ASSERT_EQ(Ship("a").exitCode, 0);
    EXPECT_EQ(Blocked(), "2B000002 person, 3C000003 ledger");

    // A recharge at a counter that ships late: the balance another counter read after it looks
    // raised, and the card is blocked until the recharge arrives; then the ledger lifts its block.
    Read(a, "5E000005", 1000);
    Made(b, "5E000005", 1000, 5000, kRecharge);
    Read(a, "5E000005", 6000);
    ASSERT_EQ(Ship("a").exitCode, 0);
    // J1's read of 60.00 looks raised until J2's recharge arrives. Once it does, the ledger lifts
    // its own block and the card's state is ok.
    EXPECT_EQ(Blocked(), "2B000002 person, 3C000003 ledger, 5E000005 ledger");
    ASSERT_EQ(Ship("b").exitCode, 0);
    EXPECT_EQ(Blocked(), "2B000002 person, 3C000003 ledger");
    EXPECT_EQ(Scalar("SELECT state FROM kx_card_ledger WHERE serial = '5E000005'"), "ok");
}

// Scripts written when ship and central init took the database as --to go on working.
TEST_F(CentralTest, TheOlderToOfShipAndCentralInitStillNamesTheDatabaseWithALineSayingSo) {
    Busy(counters_.At("a"), 1);
    const Outcome init = Run({"central", "init", "--to", ConnInfo()});
    EXPECT_EQ(init.exitCode, 0) << init.err;
    // --to still works for central init and ship, with one stderr line that names it as the older
    // name of --db.
    EXPECT_EQ(init.err,
              "kxaudit central: --to here is an older name of --db, which it stands for\n");
    const Outcome ship = Run({"ship", "--to", ConnInfo(), "--journal", counters_.Path("a")});
    EXPECT_EQ(ship.exitCode, 0) << ship.err;
    EXPECT_EQ(ship.err, "kxaudit ship: --to here is an older name of --db, which it stands for\n");
    ExpectAllShipped("a");
    // For report --to is a date, so a conninfo there is a usage error, exit 2.
    EXPECT_EQ(Run({"report", "--central", "--to", ConnInfo()}).exitCode, 2)
        << "report's --to is a date";
}

// A program reading any answer gets one JSON object, the totals an object of their own.
TEST_F(CentralTest, EveryCentralCommandAnswersInJsonWithItsTotals) {
    Busy(counters_.At("a"), 1);
    // The --db=VALUE form, given as one argument.
    const std::string db = "--db=" + ConnInfo();
    const std::string a = counters_.Path("a");
    const struct {
        std::vector<std::string> args;
        std::initializer_list<std::string_view> members;
    } cases[] = {
        {{"central", "init", db}, {"database", "schema_from", "schema_to"}},
        {{"ship", "--journal", a, db}, {"journal", "card_list", "totals"}},
        {{"card", "block", "0A0B0C0D", "--reason", "lost", db},
         {"card", "blocked", "card_list_version"}},
        {{"pull", "--journal", a, db}, {"file", "version", "changes", "blocked", "credits"}},
        {{"card", "credit", "0A0B0C0D", "5", "--reason", "paid in", db},
         {"card", "credit", "cents", "reason"}},
        {{"card", "unblock", "0A0B0C0D", db}, {"card", "blocked", "changed"}},
        {{"report", "--central", db}, {"rows", "totals"}},
        {{"cards", "--central", db}, {"findings", "totals"}},
        {{"pending", "--central", db}, {"pending", "totals"}},
        {{"verify", "--central", db}, {"verdicts", "totals"}},
        {{"central", "add-counter", "--shop", "0042", "--counter", "07", db}, {"role", "password"}},
        {{"central", "remove-counter", "--shop", "0042", "--counter", "07", db},
         {"shop", "counter", "removed"}},
        {{"central", "policy", "--auto-block", "off", db}, {"auto_block"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--format", "json"});
        // Traces each case by its first two arguments, the command and its first word or option.
        SCOPED_TRACE(args[0] + " " + args[1]);
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        // Each command's whole output is one JSON object with the listed members.
        EXPECT_TRUE(IsJsonObjectWith(outcome.out, c.members));
    }
}

}  // namespace
}  // namespace kx::test
