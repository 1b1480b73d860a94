// kxaudit run as a child process on journals made through the journal library.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "../../../journal/tests/JournalFixtures.h"
#include "AuditFixtures.h"
#include "JsonShape.h"
#include "ProgramTest.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;
// Runs the kxaudit program as a child process against journals written through the journal
// library's CounterJournal fixtures, and checks its exit status, standard output and standard
// error. KxauditTest keeps a Counters set in the test folder: At creates or returns a counter's
// journal, Path and File name its file, and SkipTo moves the recorded clock. Most tests write
// rows, sometimes edit the SQLite file directly, then run one of report, cards, pending, keys,
// verify or journal seal. Across these tests exit 0 means done, 1 means findings, and 2 means
// unusable arguments or an unreadable journal.
constexpr auto kPay = MoneyDirection::Debit;
constexpr auto kRecharge = MoneyDirection::Credit;

// Fixture that starts the kxaudit binary named by KX_KXAUDIT; the shown tests reach it through Run
// and RunAt, while Path, Contents and folder_ give them files in the test folder.
class KxauditTest : public ProgramTest {
  protected:
    KxauditTest() : ProgramTest(KX_KXAUDIT, "kxaudit") {}

    // Counter 07 (journal a) on May 1 and 2, counter 08 (journal b) on May 1.
    void WriteTwoDaysOfTwoCounters() {
        // Each Made call gives the balance the card held before and the amount, so the balances
        // chain: 10000 - 1250 = 8750, 8750 - 300 = 8450, then counter 08 recharges 8450 + 5000 =
        // 13450, the balance that day two starts from.
        CounterJournal& a = counters_.At("a");
        Made(a, "1A2B3C4D", 10000, 1250, kPay);
        Made(a, "1A2B3C4D", 8750, 300, kPay);
        Made(a, "99999999", 0, 10000, kRecharge);
        Made(counters_.At("b", "08"), "1A2B3C4D", 8450, 5000, kRecharge);
        // Moves the clock one day past May 1 at 10:00, so the three rows below fall on 2024-05-02
        // and the report groups them as a separate day.
        counters_.SkipTo(kMay1At10 + kDayMillis);
        // Each outcome kind gets one row on day two: refused 50000 cents (500.00), failed 700
        // (7.00) and unknown 125 (1.25), so each of those columns has exactly one row to count.
        a.RecordOutcome(a.BeginIntent("1A2B3C4D", 13450, 50000, kPay), MoneyOutcome::Refused,
                        std::nullopt, Refusal::BalanceTooLow);
        a.RecordOutcome(a.BeginIntent("1A2B3C4D", 13450, 700, kPay), MoneyOutcome::Failed);
        a.RecordOutcome(a.BeginIntent("1A2B3C4D", 13450, 125, kPay), MoneyOutcome::Unknown);
    }

    // Every report reads both journals a and b; the options are appended after them, which works
    // because options may come in any order (see OptionsReadTheSameInEveryPlaceAndForm).
    Outcome Report(std::vector<std::string> options) {
        std::vector<std::string> args{"report", "--journal", counters_.Path("a"), "--journal",
                                      counters_.Path("b")};
        args.insert(args.end(), options.begin(), options.end());
        return Run(args);
    }

    // Built from folder_, so every journal the fixture makes lives in the test's own folder.
    Counters counters_{folder_};
};

// The expected sums come from the amounts in WriteTwoDaysOfTwoCounters: payments 1250 + 300 = 1550
// cents print as 15.50, and recharges 10000 + 5000 = 15000 cents as 150.00, with no rounding drift
// in either.
TEST_F(KxauditTest, ReportCountsAndSumsPerShopCounterAndDayExactToTheCent) {
    WriteTwoDaysOfTwoCounters();
    const std::string header =
        ",payments,payments_sum,recharges,recharges_sum,refused,refused_sum,failed,failed_sum,"
        "unknown,unknown_sum\n";
    struct Case {
        std::vector<std::string> options;
        std::string csv;
    };
    // By card, 1A2B3C4D's recharge is counter 08's 5000 cents (50.00) and 99999999's is counter
    // 07's 10000 (100.00); both dates in --from and --to are inclusive, and a range holding no
    // rows still prints a zero total row.
    const Case cases[] = {
        {{},
         "shop,counter,day" + header +
             "0042,07,2024-05-01,2,15.50,1,100.00,0,0.00,0,0.00,0,0.00\n"
             "0042,07,2024-05-02,0,0.00,0,0.00,1,500.00,1,7.00,1,1.25\n"
             "0042,08,2024-05-01,0,0.00,1,50.00,0,0.00,0,0.00,0,0.00\n"
             "total,,,2,15.50,2,150.00,1,500.00,1,7.00,1,1.25\n"},
        {{"--by", "day"},
         "day" + header +
             "2024-05-01,2,15.50,2,150.00,0,0.00,0,0.00,0,0.00\n"
             "2024-05-02,0,0.00,0,0.00,1,500.00,1,7.00,1,1.25\n"
             "total,2,15.50,2,150.00,1,500.00,1,7.00,1,1.25\n"},
        {{"--by", "counter"},
         "shop,counter" + header +
             "0042,07,2,15.50,1,100.00,1,500.00,1,7.00,1,1.25\n"
             "0042,08,0,0.00,1,50.00,0,0.00,0,0.00,0,0.00\n"
             "total,,2,15.50,2,150.00,1,500.00,1,7.00,1,1.25\n"},
        {{"--by", "card"},
         "card" + header +
             "1A2B3C4D,2,15.50,1,50.00,1,500.00,1,7.00,1,1.25\n"
             "99999999,0,0.00,1,100.00,0,0.00,0,0.00,0,0.00\n"
             "total,2,15.50,2,150.00,1,500.00,1,7.00,1,1.25\n"},
        {{"--by", "day", "--from", "2024-05-02"},
         "day" + header +
             "2024-05-02,0,0.00,0,0.00,1,500.00,1,7.00,1,1.25\n"
             "total,0,0.00,0,0.00,1,500.00,1,7.00,1,1.25\n"},
        {{"--by", "day", "--to", "2024-05-01", "--from", "2024-05-01"},
         "day" + header +
             "2024-05-01,2,15.50,2,150.00,0,0.00,0,0.00,0,0.00\n"
             "total,2,15.50,2,150.00,0,0.00,0,0.00,0,0.00\n"},
        {{"--from", "2024-06-01"},
         "shop,counter,day" + header + "total,,,0,0.00,0,0.00,0,0.00,0,0.00,0,0.00\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> options = c.options;
        // Every case is checked as CSV so the expected text has no column padding to match.
        options.insert(options.end(), {"--format", "csv"});
        const Outcome outcome = Report(options);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, c.csv);
    }
}

// The table right-aligns each number under its header, and the JSON gives sums in whole cents
// (payments_sum_cents 1550) rather than as decimal text like CSV and the table.
TEST_F(KxauditTest, ReportAsATableAndAsJson) {
    WriteTwoDaysOfTwoCounters();
    const Outcome table = Report({"--by", "day"});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    EXPECT_EQ(table.out,
              "day         payments  payments_sum  recharges  recharges_sum  refused  refused_sum"
              "  failed  failed_sum  unknown  unknown_sum\n"
              "2024-05-01         2         15.50          2         150.00        0         0.00"
              "       0        0.00        0         0.00\n"
              "2024-05-02         0          0.00          0           0.00        1       500.00"
              "       1        7.00        1         1.25\n"
              "total              2         15.50          2         150.00        1       500.00"
              "       1        7.00        1         1.25\n");

    const Outcome json = Report({"--by", "counter", "--format", "json"});
    EXPECT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(
        json.out,
        "{\"rows\": [\n"
        "  {\"shop\": \"0042\", \"counter\": \"07\", \"payments\": 2, \"payments_sum_cents\": "
        "1550, \"recharges\": 1, \"recharges_sum_cents\": 10000, \"refused\": 1, "
        "\"refused_sum_cents\": 50000, \"failed\": 1, \"failed_sum_cents\": 700, \"unknown\": "
        "1, \"unknown_sum_cents\": 125},\n"
        "  {\"shop\": \"0042\", \"counter\": \"08\", \"payments\": 0, \"payments_sum_cents\": "
        "0, \"recharges\": 1, \"recharges_sum_cents\": 5000, \"refused\": 0, "
        "\"refused_sum_cents\": 0, \"failed\": 0, \"failed_sum_cents\": 0, \"unknown\": 0, "
        "\"unknown_sum_cents\": 0}\n"
        "],\n"
        "\"totals\": {\"payments\": 2, \"payments_sum_cents\": 1550, \"recharges\": 2, "
        "\"recharges_sum_cents\": 15000, \"refused\": 1, \"refused_sum_cents\": 50000, "
        "\"failed\": 1, \"failed_sum_cents\": 700, \"unknown\": 1, \"unknown_sum_cents\": "
        "125}}\n");
}

// Read records what a terminal saw on the card; Made writes a payment as two rows, the intent and
// its outcome, which is why J1#2 is the payment and J1#3 is done.
TEST_F(KxauditTest, CardsListsEachCardAndExitsOneForACardThatDoesNotAddUp) {
    Read(counters_.At("a"), "1A2B3C4D", 10000);
    Made(counters_.At("a"), "1A2B3C4D", 10000, 2000, kPay);
    Read(counters_.At("a"), "99999999", 500);
    const std::vector<std::string> justA{"cards", "--journal", counters_.Path("a")};
    // With only journal a, 1A2B3C4D goes 100.00 to 80.00 after a 20.00 payment and 99999999 is
    // only read once, so both add up and the exit is 0.
    const Outcome clean = Run(justA);
    EXPECT_EQ(clean.exitCode, 0) << clean.err;
    EXPECT_NE(clean.out.find("2 cards, all add up.\n"), std::string::npos) << clean.out;

    // A later read of 150.00 at another counter's KXNetInfoTerminal is above the 80.00 that J1#2
    // and J1#3 leave, so this card becomes a finding and the exit becomes 1.
    Read(counters_.At("b", "08", "KXNetInfoTerminal"), "1A2B3C4D", 15000);
    std::vector<std::string> both = justA;
    both.insert(both.end(), {"--journal", counters_.Path("b")});
    const Outcome table = Run(both);
    EXPECT_EQ(table.exitCode, 1) << table.err;
    // The text output begins with a legend that names each journal J1, J2 in the order given,
    // which the row labels such as J1#2 refer to.
    const std::string head = "J1  " + counters_.Path("a") + "  journal ";
    EXPECT_EQ(table.out.rfind(head, 0), 0u) << table.out;
    const std::string card =
        "card 1A2B3C4D\n"
        "time                        row   shop  counter  program            event          "
        "balance\n"
        "2024-05-01 10:00:00 +08:00  J1#1  0042  07       KXNetPayTerminal   read ccOk       "
        "100.00\n"
        "2024-05-01 10:00:01 +08:00  J1#2  0042  07       KXNetPayTerminal   payment 20.00   "
        "100.00\n"
        "2024-05-01 10:00:02 +08:00  J1#3  0042  07       KXNetPayTerminal   done             "
        "80.00\n"
        "2024-05-01 10:00:04 +08:00  J2#1  0042  08       KXNetInfoTerminal  read ccOk       "
        "150.00\n"
        "raised (J1#2, J1#3, J2#1): balance 150.00 at J2#1 is above the 80.00 expected from "
        "J1#2, J1#3: raised by hand, or a copy of another card\n";
    EXPECT_NE(table.out.find(card), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\n2 cards, 1 does not add up.\n"), std::string::npos);

    // The CSV puts the finding on the row where it shows, quoted because the message holds commas.
    both.insert(both.end(), {"--format", "csv"});
    const Outcome csv = Run(both);
    EXPECT_EQ(csv.exitCode, 1);
    EXPECT_EQ(csv.out.substr(0, csv.out.find('\n')),
              "card,time,row,shop,counter,program,event,balance,finding");
    EXPECT_NE(csv.out.find("\n1A2B3C4D,2024-05-01 10:00:04 +08:00,J2#1,0042,08,KXNetInfoTerminal,"
                           "read ccOk,150.00,\"raised: balance 150.00 at J2#1 is above"),
              std::string::npos)
        << csv.out;

    // Replaces the value after the last --format, turning csv into json with the other arguments
    // unchanged.
    both.back() = "json";
    const Outcome json = Run(both);
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.out.rfind("{\"journals\": [{\"name\": \"J1\", \"path\": ", 0), 0u) << json.out;
    EXPECT_NE(json.out.find("\"findings\": [{\"kind\": \"raised\", \"rows\": [\"J1#2\", \"J1#3\", "
                            "\"J2#1\"], \"message\": \"balance 150.00 at J2#1"),
              std::string::npos)
        << json.out;
    // JSON gives the balance in cents, so 80.00 after the done row appears as 8000.
    EXPECT_NE(json.out.find("\"event\": \"done\", \"balance_cents\": 8000}"), std::string::npos);
}

TEST_F(KxauditTest, PendingListsWhatNoOutcomeOrReReadSettledWithWhatToDo) {
    const fs::path a = counters_.File("a");
    // A journal file that does not exist yet is an unreadable journal, which exits 2 rather than
    // reporting nothing pending.
    EXPECT_EQ(Run({"pending", "--journal", a.string()}).exitCode, 2) << "no journal yet";

    CounterJournal& journal = counters_.At("a");
    // Rows of journal a in order: intent 1 and its unknown outcome 2, intent 3 and outcome 4, the
    // confirmation 5, and later the child's intent 6.
    const int64_t lost = journal.BeginIntent("1A2B3C4D", 10000, 1250, kPay);
    journal.RecordOutcome(lost, MoneyOutcome::Unknown);
    const int64_t settled = journal.BeginIntent("99999999", 500, 100, kPay);
    journal.RecordOutcome(settled, MoneyOutcome::Unknown);
    // The balance after confirmation is 500 - 100 = 400, so this unknown payment is settled and
    // must not be listed.
    journal.Confirm(settled, 400);
    // Counter 08 then reads 1A2B3C4D at 8750, which is 10000 - 1250: this later read is what lets
    // kxaudit say the lost payment was made.
    Read(counters_.At("b", "08"), "1A2B3C4D", 8750);

    // A program that dies between committing its intent and calling the card.
    std::fflush(nullptr);
    const pid_t child = fork();
    // The child opens its own CounterJournal on the same file, commits an intent and kills itself
    // with SIGKILL, so no outcome row and no destructor runs; 17 shows up below as the credit
    // number.
    if (child == 0) {
        CounterJournal dying(a, {"0042", "07", "KXNetIncTerminal"});
        dying.BeginIntent("55555555", 0, 5000, kRecharge, std::nullopt, 17);  // a pending credit
        raise(SIGKILL);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // Only a child killed by a signal leaves the intent with no outcome as the case needs.
    ASSERT_TRUE(WIFSIGNALED(status));

    const Outcome pending = Run(
        {"pending", "--journal", a.string(), "--journal", counters_.Path("b"), "--format", "csv"});
    EXPECT_EQ(pending.exitCode, 0) << pending.err;
    std::vector<std::string> lines;
    // Splits the CSV at each newline; the output ends with one, so the header and exactly two
    // pending rows give three lines.
    for (size_t at = 0, end; (end = pending.out.find('\n', at)) != std::string::npos;
         at = end + 1) {
        lines.push_back(pending.out.substr(at, end - at));
    }
    ASSERT_EQ(lines.size(), 3u) << pending.out;
    EXPECT_EQ(lines[0],
              "row,time,shop,counter,program,card,action,amount,balance_read,outcome,to_do");
    // The to-do line gives both balances the card may show, 100.00 - 12.50 = 87.50 if the payment
    // was made, and cites the later read at J2#1.
    EXPECT_EQ(lines[1],
              "J1#1,2024-05-01 10:00:00 +08:00,0042,07,KXNetPayTerminal,1A2B3C4D,payment,12.50,"
              "100.00,unknown: the card's answer was lost,\"read card 1A2B3C4D on the terminal "
              "of counter 07: 87.50 means the payment was made, 100.00 that it was not; seen "
              "since at J2#1 with 87.50: it was made\"");
    EXPECT_EQ(lines[2].substr(0, 5), "J1#6,");
    // A recharge of 5000 from balance 0 gives the 50.00 and 0.00 choices; the outcome says none
    // was written because the program stopped.
    EXPECT_NE(lines[2].find(",KXNetIncTerminal,55555555,recharge (credit 17),50.00,0.00,none "
                            "written: the "
                            "program stopped,\"read card 55555555 on the terminal of counter 07: "
                            "50.00 means the recharge was made, 0.00 that it was not"),
              std::string::npos)
        << lines[2];

    // Confirming both open intents, row 6 through a fresh journal on the same file with a balance
    // of 0, leaves nothing for pending to list.
    journal.Confirm(lost, 8750);
    CounterJournal(a, {"0042", "07", "KXNetIncTerminal"}).Confirm(6, 0);
    const Outcome nothing = Run({"pending", "--journal", a.string()});
    EXPECT_EQ(nothing.exitCode, 0) << nothing.err;
    EXPECT_EQ(nothing.out, "Nothing pending.\n");
}

// A read and an intent written in the same millisecond: the journal's row numbers say that the
// read came first, so it tells nothing of the payment.
TEST_F(KxauditTest, PendingOrdersTheRowsOfOneJournalByTheirNumber) {
    CounterJournal& a = counters_.At("a");
    // This read is row 1; SkipTo then puts the clock back to May 1 at 10:00 so the intent and
    // outcome, rows 2 and 3, carry the read's millisecond.
    Read(a, "1A2B3C4D", 10000);
    counters_.SkipTo(kMay1At10);
    const int64_t lost = a.BeginIntent("1A2B3C4D", 10000, 1250, kPay);
    a.RecordOutcome(lost, MoneyOutcome::Unknown);
    // Runs pending on journal a alone and returns its text, also expecting exit 0 on each call.
    const auto toDo = [&] {
        const Outcome pending = Run({"pending", "--journal", counters_.Path("a")});
        EXPECT_EQ(pending.exitCode, 0) << pending.err;
        return pending.out;
    };
    // With equal times only the row numbers order the read before the intent, so no "seen since"
    // note may appear.
    EXPECT_EQ(toDo().find("seen since"), std::string::npos) << toDo();
    // A read after the intent, at row 4 and at 10000 - 1250 = 8750, is later evidence that the
    // payment was made.
    Read(a, "1A2B3C4D", 8750);
    EXPECT_NE(toDo().find("seen since at J1#4 with 87.50: it was made"), std::string::npos)
        << toDo();
}

TEST_F(KxauditTest, VerifySaysWhetherEachJournalIsWholeOrWhereItBroke) {
    // Each journal gets one read and one payment of two rows, hence the 3 rows in each verdict.
    for (const char* name : {"a", "b"}) {
        Read(counters_.At(name), "1A2B3C4D", 100);
        Made(counters_.At(name), "1A2B3C4D", 100, 10, kPay);
    }
    const std::vector<std::string> both{"verify", "--journal", counters_.Path("a"), "--journal",
                                        counters_.Path("b")};
    const Outcome whole = Run(both);
    EXPECT_EQ(whole.exitCode, 0) << whole.err;
    EXPECT_EQ(whole.out, counters_.Path("a") + ": whole, 3 rows\n" + counters_.Path("b") +
                             ": whole, 3 rows\n");

    // Editing row 2's amount behind the library's back leaves its stored hash stale, so verify
    // exits 1 and names row 2 while journal a still reads whole.
    kx::testing::TamperWith(counters_.File("b"),
                            "UPDATE journal_rows SET amount = 1 WHERE seq = 2");
    const Outcome broken = Run(both);
    EXPECT_EQ(broken.exitCode, 1) << broken.err;
    EXPECT_EQ(broken.out, counters_.Path("a") + ": whole, 3 rows\n" + counters_.Path("b") +
                              ": broken at row 2: row 2 does not match its hash: it, or the row "
                              "before it with its hash, was changed after it was written\n");
}

TEST_F(KxauditTest, BadArgumentsAndUnreadableJournalsExitTwoWithOneLine) {
    Read(counters_.At("a"), "1A2B3C4D", 100);
    const std::string good = counters_.Path("a");
    const std::string missing = Path("missing.db");
    const std::string garbage = Path("garbage.db");
    // A file of 5000 'x' bytes exists but is not a SQLite journal, to test the "not a journal"
    // message.
    std::ofstream(garbage) << std::string(5000, 'x');
    struct Case {
        std::vector<std::string> args;
        // Only a prefix is compared, since some messages go on with usage or library text.
        std::string err;  // the start of the one line
    };
    // Each case is a different way of being unusable: unknown command or option, a bad option
    // value, an impossible date such as February 30, a reversed range, a repeated option, a stray
    // argument, or a journal path that is missing, not a journal or a folder.
    const Case cases[] = {
        {{"audit"},
         "kxaudit: unknown command 'audit'; commands: report, cards, pending, keys, verify"},
        {{"report", "--by", "week"},
         "kxaudit report: --by: 'week' is not one of day, counter, card; usage: kxaudit report"},
        {{"report", "--format", "xml"}, "kxaudit report: --format: 'xml' is not one of table"},
        {{"report", "--from", "2024-02-30"},
         "kxaudit report: --from: '2024-02-30' is not a date (YYYY-MM-DD)"},
        {{"report", "--from", "2024-05-02", "--to", "2024-05-01"},
         "kxaudit report: --from 2024-05-02 is after --to 2024-05-01"},
        {{"report", "--journal"}, "kxaudit report: --journal needs a value"},
        {{"cards", "--format", "csv", "--format", "json"}, "kxaudit cards: --format given twice"},
        {{"verify", "--format", "csv"}, "kxaudit verify: --format: 'csv' is not one of text, json"},
        {{"verify", "--colour"}, "kxaudit verify: unknown option '--colour'"},
        {{"pending", "now"}, "kxaudit pending: unexpected argument 'now'"},
        {{"verify", "--journal", missing},
         "kxaudit verify: Unable to read the journal " + missing + ": there is no such file."},
        {{"cards", "--journal", good, "--journal", garbage},
         "kxaudit cards: Unable to read the journal " + garbage + ": it is not a journal"},
        {{"verify", "--receipt", "12"},
         "kxaudit verify: --receipt: '12' is not a row and hash as a receipt prints them"},
        {{"verify", "--journal", good, "--journal", good, "--receipt", "1:0a1b2c3d"},
         "kxaudit verify: --receipt goes with one journal"},
        {{"journal", "seal", "--journal", good}, "kxaudit journal: --reason is needed"},
        {{"report", "--central", "--db", "host=x dbname"}, "kxaudit report: --db: "},
        {{"verify", "--journal", folder_.string()},
         "kxaudit verify: Unable to read the journal " + folder_.string() +
             ": it is not a regular file."},
    };
    // Every case must exit 2 with nothing on stdout and exactly one newline on stderr, starting
    // with the expected text.
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, 2) << c.args[0];
        EXPECT_EQ(outcome.err.rfind(c.err, 0), 0u) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        EXPECT_EQ(outcome.out, "");
    }
    // With no arguments at all the usage goes to stderr and the exit is 2, unlike --help in
    // HelpAndVersionGoToStandardOutput.
    const Outcome usage = Run({});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_NE(usage.err.find("kxaudit report [--journal FILE]..."), std::string::npos);
}

// A journal brought from another counter into a folder the reader can't write: read as it is on
// disk, or refused when rows wait in a -wal file that can't be read there.
TEST_F(KxauditTest, AJournalCopiedIntoAReadOnlyFolderIsReadOrRefusedNeverCut) {
    const fs::path copies = folder_ / "copies";
    for (const char* name : {"closed", "open"}) {
        fs::create_directories(copies / name);
    }
    Read(counters_.At("a"), "1A2B3C4D", 100);
    // Journal a stays open in counters_, so its newest row is still in a.db-wal; copying both
    // files gives an "open" copy whose rows the main file alone lacks.
    fs::copy_file(counters_.File("a"), copies / "open" / "a.db");  // the rows still in a.db-wal
    fs::copy_file(counters_.Path("a") + "-wal", copies / "open" / "a.db-wal");
    {
        // This journal is closed at the end of the block, before the folder is made read-only, and
        // the closed copy then verifies as whole with its 1 row.
        CounterJournal closed(copies / "closed" / "a.db", {"0042", "07", "KXNetPayTerminal"});
        Read(closed, "1A2B3C4D", 100);
    }
    // The folders are given 0755 and then 0555 so another user can get in and read but can't
    // create files such as the -shm file beside the copy.
    fs::permissions(folder_, fs::perms(0755));
    for (const char* name : {"closed", "open"}) {
        fs::permissions(copies / name, fs::perms(0555));
    }
    // Root could make the -shm file anyway; another user can't, as on a read-only share.
    const std::string asUser = geteuid() == 0 ? "runuser -u nobody -- " : "";
    // Runs through the shell so runuser can switch user; the paths are single-quoted for the
    // shell, stderr is joined to stdout in one file, and WEXITSTATUS takes the exit code out of
    // std::system's wait status.
    const auto verify = [&](const char* name) {
        const fs::path out = folder_ / "verify.out";
        const std::string command = asUser + "'" + std::string(KX_KXAUDIT) +
                                    "' verify --journal '" + (copies / name / "a.db").string() +
                                    "' >'" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return std::make_pair(WEXITSTATUS(status), Contents(out));
    };
    const auto [closedExit, closedOut] = verify("closed");
    EXPECT_EQ(closedExit, 0) << closedOut;
    EXPECT_NE(closedOut.find("whole, 1 row"), std::string::npos) << closedOut;

    const auto [openExit, openOut] = verify("open");
    // The open copy must exit 2 with a message about its -wal file rather than verify only the
    // rows in a.db.
    EXPECT_EQ(openExit, 2) << openOut;
    EXPECT_NE(openOut.find("its latest rows are in its -wal file"), std::string::npos) << openOut;
    // Gives write permission back to the copies' folders; without it their files could not be
    // deleted.
    for (const char* name : {"closed", "open"}) {
        fs::permissions(copies / name, fs::perms(0755));
    }
}

TEST_F(KxauditTest, WithoutJournalOptionsItReadsTheFileNamedBesideIt) {
    const fs::path installation = folder_ / "installation";
    fs::create_directories(installation / "DataBase");
    // A copy of the binary in its own folder shows the default path is found beside the program,
    // not in the working directory.
    fs::copy_file(KX_KXAUDIT, installation / "kxaudit");
    const Outcome noJournal = RunAt(installation / "kxaudit", {"verify"});
    EXPECT_EQ(noJournal.exitCode, 2);
    EXPECT_EQ(noJournal.err, "kxaudit verify: Unable to read the journal " +
                                 (installation / "DataBase" / "KXJournal.db").string() +
                                 ": there is no such file.\n");

    // The configuration file uses CRLF line ends and a backslash path; kxaudit reads it and finds
    // Logs/Shop.db under the installation folder.
    std::ofstream(installation / "DataBase" / "KXConF.ini")
        << "[KXJournal]\r\nFile=Logs\\Shop.db\r\n";
    fs::create_directories(installation / "Logs");
    CounterJournal shop(installation / "Logs" / "Shop.db", {"0042", "07", "KXNetPayTerminal"});
    Read(shop, "1A2B3C4D", 100);
    const Outcome named = RunAt(installation / "kxaudit", {"verify"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, (installation / "Logs" / "Shop.db").string() + ": whole, 1 row\n");
}

// The chain checked before any total: a journal edited behind its back is refused, naming the
// row, unless --unverified is given, and then the answer says so.
TEST_F(KxauditTest, ReportsRefuseAJournalThatFailsItsCheckUnlessToldUnverified) {
    // Changing row 1's amount in journal b breaks its chain; each reading command must refuse it
    // with exit 2, nothing on stdout and one line that names the row.
    WriteTwoDaysOfTwoCounters();
    kx::testing::TamperWith(counters_.File("b"),
                            "UPDATE journal_rows SET amount = 500000 WHERE seq = 1");
    for (const char* command : {"report", "cards", "pending"}) {
        SCOPED_TRACE(command);
        const std::vector<std::string> args{command, "--journal", counters_.Path("a"), "--journal",
                                            counters_.Path("b")};
        const Outcome refused = Run(args);
        EXPECT_EQ(refused.exitCode, 2);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, std::string("kxaudit ") + command + ": Unable to read the journal " +
                                   counters_.Path("b") +
                                   ": it is broken at row 1: row 1 does not match its hash: it, or "
                                   "the row before it with its hash, was changed after it was "
                                   "written; kxaudit verify says more, and --unverified reads it "
                                   "unchecked.\n");
        std::vector<std::string> unverified = args;
        unverified.push_back("--unverified");
        // With --unverified the same journals are read, and the answer begins by saying it was
        // read without checking.
        const Outcome table = Run(unverified);
        EXPECT_EQ(table.out.rfind("unverified: read without checking", 0), 0u) << table.out;
        unverified.insert(unverified.end(), {"--format", "json"});
        const Outcome json = Run(unverified);
        EXPECT_NE(json.out.find("\"unverified\": true"), std::string::npos) << json.out;
    }
}

// Recomputed after the edit, the chain passes; what the rows say does not.
TEST_F(KxauditTest, ImpossibleValuesAreRefusedLikeABrokenChain) {
    WriteTwoDaysOfTwoCounters();
    // TamperAndRechain recomputes the hashes after the edit, so the chain matches, but outcome 77
    // is outside 1 to 4 and verify still exits 1 for row 2.
    kx::testing::TamperAndRechain(counters_.File("a"),
                                  "UPDATE journal_rows SET outcome = 77 WHERE seq = 2");
    const Outcome verify = Run({"verify", "--journal", counters_.Path("a")});
    EXPECT_EQ(verify.exitCode, 1);
    EXPECT_EQ(verify.out, counters_.Path("a") +
                              ": broken at row 2: row 2 holds what no journal writes: outcome 77 "
                              "is outside 1 to 4\n");
    // Report refuses such a journal with exit 2, as it does a broken chain.
    EXPECT_EQ(Report({}).exitCode, 2);
}

TEST_F(KxauditTest, AJournalGivenTwiceOrCopiedIsReadOnce) {
    WriteTwoDaysOfTwoCounters();
    // The copy keeps journal b's id, so giving it as well must change nothing in the report, only
    // add one note on stderr.
    fs::copy_file(counters_.File("b"), Path("copy-of-b.db"));
    const Outcome once = Report({"--format", "csv"});
    const Outcome twice = Report({"--format", "csv", "--journal", Path("copy-of-b.db")});
    EXPECT_EQ(twice.exitCode, 0) << twice.err;
    EXPECT_EQ(twice.out, once.out);
    EXPECT_EQ(twice.err, "kxaudit: " + Path("copy-of-b.db") + " is journal " +
                             HexText(JournalFile(counters_.File("b")).id()) +
                             ", given before: read once.\n");
}

// Someone who can write the file cuts its last rows and rewrites its head: the journal alone
// still looks whole; a kept receipt does not agree.
TEST_F(KxauditTest, VerifyChecksAJournalAgainstTheRowsKeptReceiptsName) {
    CounterJournal& a = counters_.At("a");
    // Made returns the sequence number of its intent row, so first is row 1 and second is row 3,
    // the rows after each payment's outcome being 2 and 4.
    const int64_t first = Made(a, "1A2B3C4D", 1000, 100, kPay);
    const int64_t second = Made(a, "1A2B3C4D", 900, 100, kPay);
    const std::vector<JournalRow> rows = JournalFile(counters_.File("a")).Rows();
    // A receipt is "seq:" followed by the first 8 hex digits of that row's hash; rows is indexed
    // from 0 while sequence numbers start at 1.
    const auto receipt = [&](int64_t seq) {
        return std::to_string(seq) + ":" +
               HexText(rows[static_cast<size_t>(seq - 1)].hash).substr(0, 8);
    };
    const std::vector<std::string> kept{"verify",       "--journal",    counters_.Path("a"),
                                        "--receipt",    receipt(first), "--receipt",
                                        receipt(second)};
    const Outcome holds = Run(kept);
    EXPECT_EQ(holds.exitCode, 0) << holds.out;
    EXPECT_NE(holds.out.find("receipt " + receipt(second) + ": the journal holds it"),
              std::string::npos);

    // Deleting rows 3 and 4 and setting the head back to row 2 and its hash leaves a chain that
    // checks out on its own, so verify without receipts still exits 0.
    kx::testing::TamperWith(counters_.File("a"),
                            "DELETE FROM journal_rows WHERE seq > 2; UPDATE journal_meta SET "
                            "head_seq = 2, head_hash = x'" +
                                HexText(rows[1].hash) + "'");
    EXPECT_EQ(Run({"verify", "--journal", counters_.Path("a")}).exitCode, 0)
        << "the chain alone can't tell";
    // The receipt for row 3 shows the cut: the journal holds no such row, so verify exits 1.
    const Outcome cut = Run(kept);
    EXPECT_EQ(cut.exitCode, 1);
    EXPECT_NE(cut.out.find("receipt " + receipt(second) + ": broken: the journal holds no row 3"),
              std::string::npos)
        << cut.out;

    // Editing row 1 and rechaining gives row 1 a new hash, which no longer starts with the 8
    // digits the first receipt kept.
    kx::testing::TamperAndRechain(counters_.File("a"),
                                  "UPDATE journal_rows SET amount = 10 WHERE seq = 1");
    const Outcome rewritten = Run(kept);
    EXPECT_EQ(rewritten.exitCode, 1);
    EXPECT_NE(rewritten.out.find("receipt " + receipt(first) +
                                 ": broken: row 1 of the journal "
                                 "has the hash"),
              std::string::npos)
        << rewritten.out;
}

TEST_F(KxauditTest, WhatAJournalHoldsIsShownSafely) {
    // A file name that is no UTF-8, a serial with a terminal's escape sequence, one like a formula.
    const fs::path odd = folder_ / "odd\xff.db";
    CounterJournal journal(odd, {"0042", "07", "KXNetPayTerminal"});
    Read(journal, "\x1b[2J1A2B", 100);
    Read(journal, "=HYPERLINK(\"x\")", 100);
    const Outcome table = Run({"cards", "--journal", odd.string()});
    // The table prints no raw ESC byte: the escape and the 0xff byte come out as \x1b and \xff
    // text.
    EXPECT_EQ(table.out.find('\x1b'), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("\\x1b[2J1A2B"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("odd\\xff.db"), std::string::npos) << table.out;
    const Outcome csv = Run({"cards", "--journal", odd.string(), "--format", "csv"});
    // In CSV the formula cell gets a leading ' and its inner quotes doubled, inside quotes.
    EXPECT_NE(csv.out.find("\n\"'=HYPERLINK(\"\"x\"\")\""), std::string::npos) << csv.out;
    const Outcome json = Run({"cards", "--journal", odd.string(), "--format", "json"});
    EXPECT_EQ(json.out.find('\xff'), std::string::npos);
    EXPECT_NE(json.out.find("odd\\ufffd.db"), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\\u001b[2J1A2B"), std::string::npos) << json.out;
}

TEST_F(KxauditTest, AFileMadeToHangItIsRefusedWithOneLine) {
    Read(counters_.At("a"), "1A2B3C4D", 100);
    // Replaces the rows table with a recursive view that never ends; kxaudit must refuse the file
    // as not a journal rather than read it.
    kx::sqlite::Connection(counters_.File("a"), SQLITE_OPEN_READWRITE)
        .Execute(
            "DROP TABLE journal_rows; CREATE VIEW journal_rows AS WITH RECURSIVE r(n) AS "
            "(SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT n AS seq FROM r");
    for (const char* command : {"verify", "report"}) {
        const Outcome outcome = Run({command, "--journal", counters_.Path("a")});
        EXPECT_EQ(outcome.exitCode, 2) << command;
        EXPECT_EQ(outcome.err, std::string("kxaudit ") + command + ": Unable to read the journal " +
                                   counters_.Path("a") +
                                   ": it is not a journal (SQLite: it holds the view journal_rows, "
                                   "which a journal does not).\n");
    }
}

// Break, seal, pay, verify both: the broken journal kept aside as evidence, the new one linked to
// its whole part, and the two read as one history.
TEST_F(KxauditTest, ABrokenJournalSealedGoesOnInANewOneReadWithIt) {
    CounterJournal& a = counters_.At("a");
    Read(a, "1A2B3C4D", 1000);
    Made(a, "1A2B3C4D", 1000, 100, kPay);
    // Breaks row 2 of journal a, so only row 1 is whole.
    kx::testing::TamperWith(counters_.File("a"),
                            "UPDATE journal_rows SET amount = 1 WHERE seq = 2");
    const JournalId old = JournalFile(counters_.File("a")).id();
    // Sealing the broken journal succeeds; sealing again exits 2 because the journal at that path
    // is then whole.
    EXPECT_EQ(Run({"journal", "seal", "--journal", counters_.Path("a"), "--reason", "x"}).exitCode,
              0);
    const Outcome whole =
        Run({"journal", "seal", "--journal", counters_.Path("a"), "--reason", "x"});
    EXPECT_EQ(whole.exitCode, 2) << "nothing to seal: " << whole.out;
    fs::path sealed;  // a.sealed-<date>-<time>.db, at the time of the seal
    // The sealed file's name holds the time of the seal, so it is found by prefix and extension
    // rather than by name.
    for (const auto& entry : fs::directory_iterator(folder_)) {
        if (entry.path().filename().string().starts_with("a.sealed-") &&
            entry.path().extension() == ".db") {
            sealed = entry.path();
        }
    }
    ASSERT_FALSE(sealed.empty());
    // The set-aside file keeps the broken journal's id, as evidence of the old journal.
    EXPECT_EQ(JournalFile(sealed).id(), old);

    // Reopening the path gives a journal that verifies whole, and a payment of 200 is written to
    // it.
    CounterJournal restarted(counters_.File("a"), {"0042", "07", "KXNetPayTerminal"});
    EXPECT_TRUE(restarted.VerifyIntegrity().whole());
    Made(restarted, "1A2B3C4D", 1000, 200, kPay);

    // Verify reads both files as one history: the new journal is whole, and the sealed one is
    // whole up to row 1, where the new one goes on, and broken after.
    const Outcome verify = Run({"verify", "--journal", counters_.Path("a")});
    EXPECT_EQ(verify.exitCode, 0) << verify.out;
    EXPECT_EQ(verify.out,
              counters_.Path("a") + ": whole, 3 rows\n" + sealed.string() +
                  ": sealed (x (row 2 does not match its hash: it, or the row before it with its "
                  "hash, was changed after it was written)): whole up to row 1, where " +
                  counters_.Path("a") +
                  " goes on; after it, set aside by the seal, broken at row 2: row 2 does not "
                  "match its hash: it, or the row before it with its hash, was changed after it "
                  "was written\n");
    const Outcome report =
        Run({"report", "--journal", counters_.Path("a"), "--by", "counter", "--format", "csv"});
    EXPECT_EQ(report.exitCode, 0) << report.err;
    // The counter's only payment is the new one, 1 of 2.00; the broken payment after row 1 of the
    // sealed journal is not counted.
    EXPECT_NE(report.out.find("0042,07,1,2.00,"), std::string::npos)
        << "the new payment, and none of the sealed part after its last whole row: " << report.out;
    EXPECT_EQ(Run({"cards", "--journal", counters_.Path("a")}).exitCode, 0);
}

// A program reading any answer gets one JSON object, the totals an object of their own.
TEST_F(KxauditTest, EveryJournalCommandAnswersInJsonWithItsTotals) {
    WriteTwoDaysOfTwoCounters();
    const std::string a = counters_.Path("a");
    // Counter 09's journal c is broken at row 2, so verify on it exits 1 and the seal case has
    // something to seal.
    CounterJournal& broken = counters_.At("c", "09");
    Read(broken, "1A2B3C4D", 1000);
    Made(broken, "1A2B3C4D", 1000, 100, kPay);
    kx::testing::TamperWith(counters_.File("c"),
                            "UPDATE journal_rows SET amount = 1 WHERE seq = 2");
    const struct {
        std::vector<std::string> args;
        std::initializer_list<std::string_view> members;
    } cases[] = {
        {{"report", "--journal", a, "--format", "json"}, {"rows", "totals"}},
        {{"report", "--by=card", "--journal", a, "--format=json"}, {"rows", "totals"}},
        {{"cards", "--journal", a, "--format", "json"}, {"journals", "cards", "totals"}},
        {{"pending", "--journal", a, "--format", "json"}, {"pending", "totals"}},
        {{"verify", "--journal", a, "--format", "json"}, {"verdicts", "totals"}},
        {{"verify", "--journal", counters_.Path("c"), "--format", "json"}, {"verdicts", "totals"}},
        {{"journal", "seal", "--journal", counters_.Path("c"), "--reason", "x", "--format", "json"},
         {"journal", "set_aside", "new_journal", "after_row"}},
    };
    // Findings give exit 1, so only exit 2 is a failure here; each answer must be one JSON object
    // with the members listed.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const Outcome outcome = Run(c.args);
        EXPECT_LT(outcome.exitCode, 2) << outcome.err;
        EXPECT_TRUE(IsJsonObjectWith(outcome.out, c.members));
    }
}

// A card is on the scheme's keys when its last row holds a purse counter; it was migrated here when
// a done credit wrote the first counter of an intent that had none.
TEST_F(KxauditTest, KeysCountsTheCardsOnTheSchemesKeysAndThoseMigrated) {
    CounterJournal& a = counters_.At("a");
    // The card read here has no purse counter, so it counts as a card but not as secured.
    Read(a, "00000001", 100);  // never secured
    CounterJournal& recharge = counters_.At("b", "08", "KXNetIncTerminal");
    // A done recharge that writes purse counter 1 for an intent that had none counts this card
    // both as secured and as migrated.
    recharge.RecordOutcome(recharge.BeginIntent("00000002", 100, 50, kRecharge), MoneyOutcome::Done,
                           150, Refusal::None, 1);  // migrated
    // This card is read with purse counter 1 and no intent, so it is secured but not migrated.
    CardObservation issued{"00000003", TCardCheck::ccOk, 500, 0};
    issued.purseCounter = 1;  // issued secured
    a.RecordObservation(issued);
    const std::vector<std::string> journals{"--journal", counters_.Path("a"), "--journal",
                                            counters_.Path("b")};
    auto keys = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "keys");
        args.insert(args.end(), journals.begin(), journals.end());
        return Run(args);
    };
    const Outcome table = keys({});
    EXPECT_EQ(table.exitCode, 0) << table.err;
    // Two secured cards of three print as 66.7%; the JSON form gives only the counts, without the
    // share.
    EXPECT_EQ(table.out,
              "cards  secured  share  migrated\n"
              "    3        2  66.7%         1\n");
    EXPECT_EQ(keys({"--format", "json"}).out, "{\"cards\": 3, \"secured\": 2, \"migrated\": 1}\n");
}

// Options before or after the arguments, and --opt=value, mean what they mean apart.
TEST_F(KxauditTest, OptionsReadTheSameInEveryPlaceAndForm) {
    WriteTwoDaysOfTwoCounters();
    const std::string a = counters_.Path("a");
    // The answer with the options in their plain order is the one every other form must match.
    const std::string expected = Run({"report", "--journal", a, "--by", "day"}).out;
    // The forms are options after the journal, --opt=value for both, and a trailing "--", which
    // must end the options without changing the report.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"report", "--by", "day", "--journal", a},
                                               {"report", "--journal=" + a, "--by=day"},
                                               {"report", "--by=day", "--journal", a, "--"}}) {
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
        EXPECT_EQ(outcome.out, expected) << args[1];
    }
}

// Help and the version go to stdout with exit 0, from the same table as the usage.
TEST_F(KxauditTest, HelpAndVersionGoToStandardOutput) {
    // Help asked for in any place, for a command or a subcommand, and --version must each exit 0
    // with text on stdout and nothing on stderr.
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"--help"},
                                               {"-h"},
                                               {"report", "--help"},
                                               {"help", "report"},
                                               {"central", "init", "-h"},
                                               {"--version"}}) {
        const Outcome outcome = Run(args);
        EXPECT_EQ(outcome.exitCode, 0) << args[0];
        EXPECT_EQ(outcome.err, "") << args[0];
        EXPECT_FALSE(outcome.out.empty()) << args[0];
    }
    EXPECT_NE(Run({"report", "--help"}).out.find("--by day|counter|card"), std::string::npos);
    EXPECT_NE(Run({"verify", "-h"}).out.find("exit status:\n  0  done\n  1  findings"),
              std::string::npos);
    // The version text includes the journal format and the central schema.
    EXPECT_NE(Run({"--version"}).out.find("\njournal format 1\ncentral schema "),
              std::string::npos);
}

}  // namespace
}  // namespace kx::test
