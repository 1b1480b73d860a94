/*
 * Builds kxaudit's command table once. Each command has an argument word, a minimum and maximum
 * argument count, a summary and its options, and the table also lists the exit codes with their
 * meanings. Options that several commands share are defined once as constants and reused in their
 * lists. CommandLineTable is the only way in: it makes the table on its first call and afterwards
 * returns the same static object, which GenerateToolDocs turns into a man page and a bash
 * completion.
 */
#include "KxauditCommandLine.h"

namespace kx::audit {
namespace {

using tool::OptionSpec;

// Repeatable, so the man page adds "May be given again." and the reading commands can take several
// journals. ship, journal seal and pull use kJournal instead, because they act on one journal.
constexpr OptionSpec kJournals{"--journal", "FILE",
                               "a journal to read (default: the installation's)", true};
// The single-journal form of --journal, given at most once.
constexpr OptionSpec kJournal{"--journal", "FILE", "the journal (default: the installation's)"};
// An empty value word makes this a flag that takes no value: it is written without an italic value
// in the man page and gets no value completion.
constexpr OptionSpec kCentral{"--central", "",
                              "the central database, not journals: every shop and counter "
                              "shipped there"};
// CONNINFO is neither a list, a file word nor DIR, so the completion offers nothing after --db.
constexpr OptionSpec kDb{"--db", "CONNINFO",
                         "the central database (default: the settings beside kxaudit); "
                         "a password goes in ~/.pgpass, never here"};
// The fifth field names the option this one stands for. The parser records the value under --db
// with a note, and giving both names is an error. Only ship and central init accept it, and there
// it means --db. Report's own "--to" is a different option, because each command has its own
// option list.
constexpr OptionSpec kToDb{"--to", "CONNINFO", "the older name of --db", false, "--db"};
// A flag with no value.
constexpr OptionSpec kUnverified{"--unverified", "",
                                 "read the journals without checking their chains and rows "
                                 "(said in the answer)"};
// The '|' list becomes "table csv json" for completion, and the parser takes only those words.
constexpr OptionSpec kTableFormat{"--format", "table|csv|json", "how to write the answer"};
// The same option name with a shorter list, for commands whose answer is not a table.
constexpr OptionSpec kTextFormat{"--format", "text|json", "how to write the answer"};
// S and C are free values, so completion offers nothing after --shop or --counter.
constexpr OptionSpec kShop{"--shop", "S", "the counter's shop"};
constexpr OptionSpec kCounter{"--counter", "C", "the counter"};

// A two-word name such as "central init" is a command word followed by an action, and the
// completion offers the actions as the second word. Commands whose counts are 0 and 0 refuse any
// argument. "card credit" and "card replace" need exactly two. usageExit picks kFailureExit, the
// code whose meaning covers bad arguments.
tool::ToolSpec MakeTable() {
    return {
        .name = "kxaudit",
        .summary = "counter journals and the central database",
        .description =
            "Reads counter journals: totals, card histories, pending outcomes, and the "
            "integrity of each journal; seals a broken journal; ships a journal to the central "
            "database and reads the same answers there; keeps the central blocklist, the credits "
            "waiting for their cards and the counters' roles. Without --journal a command reads "
            "the File key of [KXJournal] in "
            "DataBase/KXConF.ini beside kxaudit; without --db the central database is the one "
            "those settings name.",
        .commands =
            {
                {"report",
                 "",
                 0,
                 0,
                 "count and sum of payments, recharges, refused, failed and unknown outcomes per "
                 "shop, counter and day",
                 {kJournals,
                  kCentral,
                  kDb,
                  {"--from", "YYYY-MM-DD", "the first day (the counter's local date)"},
                  {"--to", "YYYY-MM-DD", "the last day"},
                  {"--by", "day|counter|card", "one line per day, per counter or per card"},
                  kTableFormat,
                  kUnverified}},
                {"cards",
                 "",
                 0,
                 0,
                 "each card's rows in time order, and the cards whose balance does not add up",
                 {kJournals,
                  kCentral,
                  kDb,
                  {"--rebuild", "",
                   "with --central: check every shipped row anew and make the card ledger from "
                   "them"},
                  kTableFormat,
                  kUnverified}},
                {"pending",
                 "",
                 0,
                 0,
                 "payments and recharges whose outcome is unknown, with what to do about each",
                 {kJournals, kCentral, kDb, kTableFormat, kUnverified}},
                {"keys",
                 "",
                 0,
                 0,
                 "how many of the cards seen are on the scheme's keys, and how many a recharge "
                 "moved there from the transport key",
                 {kJournals, kTableFormat, kUnverified}},
                {"verify",
                 "",
                 0,
                 0,
                 "whether each journal is whole, or where it broke; a journal against the row "
                 "and hash printed on kept receipts",
                 {kJournals,
                  {"--receipt", "ROW:HASH", "a receipt's row and hash (with one journal)", true},
                  kCentral,
                  kDb,
                  kTextFormat}},
                {"ship",
                 "",
                 0,
                 0,
                 "sends the journal's rows the central database does not hold yet, then pulls "
                 "the card list",
                 {kJournal,
                  kDb,
                  kToDb,
                  {"--batch", "ROWS", "rows sent in one transaction, 1 to 1000000 (default 5000)"},
                  kTextFormat}},
                {"central init",
                 "",
                 0,
                 0,
                 "makes the central database's schema and roles, or brings them up to date",
                 {kDb, kToDb, kTextFormat}},
                {"central add-counter",
                 "",
                 0,
                 0,
                 "gives a counter its login role and a password, shown once",
                 {kShop, kCounter, kDb, kTextFormat}},
                {"central remove-counter",
                 "",
                 0,
                 0,
                 "takes a counter's role away; its journals stay",
                 {kShop, kCounter, kDb, kTextFormat}},
                {"central policy",
                 "",
                 0,
                 0,
                 "shows or sets whether the cards the card ledger finds raised or in conflict go "
                 "on the blocklist as their rows arrive",
                 {{"--auto-block", "on|off", "block them (on, the default) or only report them"},
                  kDb,
                  kTextFormat}},
                {"journal seal",
                 "",
                 0,
                 0,
                 "sets a broken journal aside and starts the installation's journal anew, "
                 "linked to the whole part of the old one",
                 {kJournal, {"--reason", "TEXT", "why the journal is sealed"}, kTextFormat}},
                {"card block",
                 "SERIAL",
                 1,
                 1,
                 "puts a card (its member number) on the central blocklist",
                 {{"--reason", "TEXT", "why, one line the counters show"}, kDb, kTextFormat}},
                {"card unblock",
                 "SERIAL",
                 1,
                 1,
                 "takes a card off the central blocklist",
                 {kDb, kTextFormat}},
                {"card credit",
                 "SERIAL AMOUNT",
                 2,
                 2,
                 "money paid in at the head office for a card (AMOUNT in yuan, at most two "
                 "decimals): a credit its next recharge counter applies with F6",
                 {{"--reason", "TEXT", "what for, one line the counters show"}, kDb, kTextFormat}},
                {"card replace",
                 "OLD NEW",
                 2,
                 2,
                 "a lost card: blocks OLD and credits NEW with OLD's last balance the central "
                 "database knows",
                 {kDb, kTextFormat}},
                {"pull",
                 "",
                 0,
                 0,
                 "fetches the central blocklist and the pending credits into the card list file "
                 "beside the journal",
                 {kJournal, kDb, kTextFormat}},
            },
        .exits =
            {
                {kDoneExit, "done"},
                {kFindingsExit,
                 "findings: a card that does not add up (cards), a journal that is not whole "
                 "(verify), no role to remove (central remove-counter)"},
                {kFailureExit,
                 "bad arguments or settings, a journal that cannot be read, nothing to seal"},
                {kUnreachableExit,
                 "the central database out of reach, or lost mid-way (what was committed "
                 "stays)"},
                {kShipBusyExit, "another ship of the journal is running"},
                {kChainsPartExit,
                 "the journal does not continue the central database's chain of its id "
                 "(nothing shipped)"},
            },
        .usageExit = kFailureExit,
    };
}

}  // namespace

// A function-local static is built once, even when several threads call at the same time. Every
// caller gets the same object, so pointers to its commands stay valid for the whole run.
const tool::ToolSpec& CommandLineTable() {
    static const tool::ToolSpec table = MakeTable();
    return table;
}

}  // namespace kx::audit
