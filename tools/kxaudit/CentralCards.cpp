// kxaudit cards --central: the cards whose balance does not add up across every counter shipped to
// the central database, as the card ledger (central/CardLedger.h) found them when their rows
// arrived. With --rebuild, the full check runs in the database first and the ledger is made anew
// from it: each card's rows with a balance in time order, each compared with what the row before
// it leads to expect; only the rows that do not fit come back.

#include <cstdio>
#include <set>

#include "AuditText.h"
#include "CardHistory.h"
#include "CentralAccess.h"
#include "CentralCommands.h"
#include "JsonObject.h"
#include "central/CardLedger.h"
#include "central/CentralRows.h"
#include "central/MoneyActionSql.h"

namespace kx::audit {
namespace {

std::string FindingsSql() {
    return "WITH " + ActedCte() + R"(,
-- Each row with a balance (outcomes aside), and what it leads to expect next: its own balance,
-- or for a payment or recharge what became of it; only those look up their outcome.
shown AS (
    SELECT serial, utc_ms, journal_no, seq, balance, balance AS expect1, NULL::bigint AS expect2,
           NULL::bigint AS basis2
    FROM kx_rows WHERE kind <> 2 AND kind <> 3 AND balance IS NOT NULL
    UNION ALL
    SELECT serial, utc_ms, journal_no, seq, balance, )" +
           ExpectationColumnsSql("", "") + R"(
    FROM acted WHERE kind = 2 AND balance IS NOT NULL),
checked AS (
    SELECT *, lag(expect1) OVER w AS prev1, lag(expect2) OVER w AS prev2,
           lag(journal_no) OVER w AS prev_journal, lag(seq) OVER w AS prev_seq,
           lag(basis2) OVER w AS prev_basis2
    FROM shown WINDOW w AS (PARTITION BY serial ORDER BY utc_ms, journal_no, seq)),
found AS (
    SELECT * FROM checked
    WHERE prev1 IS NOT NULL AND balance <> prev1 AND balance IS DISTINCT FROM prev2)
SELECT f.journal_no, f.prev1, f.prev2, f.prev_journal, f.prev_seq, f.prev_basis2,
       behind.journal_no, behind.seq, behind.settled_seq, )" +
           CentralRowColumns("r") + R"(
FROM found f
JOIN kx_rows r ON r.journal_no = f.journal_no AND r.seq = f.seq
LEFT JOIN LATERAL ()" +
           LeftBehindSql("f") + R"() behind ON true
ORDER BY f.serial, f.utc_ms, f.journal_no, f.seq)";
}

struct CentralFinding {
    JournalRow row;  // the row that showed it
    std::string journalNo;
    Finding finding;
};

CentralFinding FindingOf(const std::vector<std::optional<std::string>>& fields) {
    CentralFinding found{CentralRowFrom(fields, 9), *fields[0], {}};
    std::vector<uint32_t> expected{static_cast<uint32_t>(FieldAs<int64_t>(fields[1]))};
    if (fields[2]) {
        expected.push_back(static_cast<uint32_t>(FieldAs<int64_t>(fields[2])));
    }
    std::vector<std::string> basis{CentralRowName(fields[3], fields[4])};
    if (fields[5]) {
        basis.push_back(CentralRowName(fields[3], fields[5]));
    }
    std::optional<std::pair<std::string, std::string>> behind;
    if (fields[7]) {
        behind = {CentralRowName(fields[6], fields[7]),
                  CentralRowName(fields[6], fields[8] ? fields[8] : fields[7])};
    }
    found.finding = ExplainBalance(found.row.balance.value_or(0),
                                   CentralRowName(found.journalNo, std::to_string(found.row.seq)),
                                   expected, basis, behind);
    return found;
}

Table FindingTable(const std::vector<CentralFinding>& findings) {
    Table table;
    for (const char* name : {"card", "finding", "row", "time", "shop", "counter", "program"}) {
        table.columns.push_back({name, ColumnKind::Text});
    }
    table.columns.push_back({"balance", ColumnKind::Money});
    table.columns.push_back({"rows", ColumnKind::Text});
    table.columns.push_back({"message", ColumnKind::Text});
    for (const CentralFinding& f : findings) {
        table.rows.push_back({f.row.serial, std::string(FindingName(f.finding.kind)),
                              f.finding.rows.back(), LocalTime(f.row), f.row.shop, f.row.counter,
                              f.row.program, int64_t{f.row.balance.value_or(0)},
                              CommaList(f.finding.rows), f.finding.message});
    }
    return table;
}

// "J3  shop 0042  counter 07  journal 5e1c...": each journal the findings name.
std::string JournalLegend(const CentralDatabase& db, const std::vector<CentralFinding>& findings) {
    std::set<std::string> cited;
    for (const CentralFinding& f : findings) {
        for (const std::string& row : f.finding.rows) {
            cited.insert(row.substr(1, row.find('#') - 1));
        }
    }
    std::string numbers;
    for (const std::string& number : cited) {
        numbers += (numbers.empty() ? "" : ",") + number;
    }
    std::string text;
    const QueryRows journals = db.Query(
        "SELECT journal_no, shop, counter, encode(journal_id, 'hex') FROM kx_journals "
        "WHERE journal_no = ANY (('{' || $1 || '}')::integer[]) ORDER BY journal_no",
        {numbers});
    for (const auto& j : journals.rows) {
        text += "J" + j[0].value_or("") + "  shop " + j[1].value_or("") + "  counter " +
                j[2].value_or("") + "  journal " + j[3].value_or("") + "\n";
    }
    return text;
}

// The full check, over every row shipped, made into the card ledger (which blocks what it newly
// finds, as the policy says). Its sorts and its merge of intents with their outcomes each keep to
// 64 MB in each of the (at most three) processes of the query, and spill the rest to disk: a hash
// table of every intent's outcome, built by each process for itself, took 750 MB apiece at 10
// million rows, and spilled hash tables are slower here than sorts. Compiling the long query
// (jit) costs more than its cheap rows save.
int64_t RebuildLedger(const CentralDatabase& db) {
    const std::string columns = "c0, c1, c2, c3, c4, c5, c6, c7, c8, " + CentralRowColumns("");
    return RebuildCardLedger(
        db,
        "SELECT c0, seq, serial, utc_ms, balance, c1, c2, c3, c4, c5, c6, c7, c8 FROM (" +
            FindingsSql() + ") AS f(" + columns + ")",
        "SET LOCAL work_mem = '64MB'; SET LOCAL enable_hashagg = off; "
        "SET LOCAL enable_hashjoin = off; SET LOCAL jit = off");
}

}  // namespace

int RunCentralCards(const AuditArguments& arguments) {
    const CentralDatabase db = OpenCentral(arguments, "kxaudit cards");
    if (arguments.rebuild || !CardLedgerWhole(db)) {
        if (!arguments.rebuild) {
            std::fputs(
                "kxaudit cards: the card ledger is made from every shipped row first (once "
                "after central init brought the schema to the ledger)\n",
                stderr);
        }
        const int64_t blocked = RebuildLedger(db);
        if (blocked > 0) {
            std::fprintf(stderr, "kxaudit cards: %lld %s put on the blocklist\n",
                         static_cast<long long>(blocked), blocked == 1 ? "card" : "cards");
        }
    }
    std::vector<CentralFinding> findings;
    std::set<std::string> cards;
    for (const auto& fields : db.Query(LedgerFindingsSql()).rows) {
        findings.push_back(FindingOf(fields));
        cards.insert(findings.back().row.serial);
    }
    if (arguments.format == Format::Table) {
        // As kxaudit cards writes them: each card, then its findings with the rows that prove them.
        std::string text = JournalLegend(db, findings);
        std::string card;
        for (const CentralFinding& f : findings) {
            if (f.row.serial != card) {
                card = f.row.serial;
                text += "\ncard " + card + "\n";
            }
            text += std::string(FindingName(f.finding.kind)) + " (" + CommaList(f.finding.rows) +
                    "): " + f.finding.message + "\n";
        }
        text += findings.empty()
                    ? std::string("Every card adds up.\n")
                    : "\n" + std::to_string(cards.size()) +
                          (cards.size() == 1 ? " card does" : " cards do") + " not add up.\n";
        std::fputs(text.c_str(), stdout);
    } else if (arguments.format == Format::Csv) {
        std::fputs(Render(FindingTable(findings), arguments.format).c_str(), stdout);
    } else {
        std::string rows = Render(FindingTable(findings), Format::Json);
        rows.pop_back();  // the line end
        const std::string totals = JsonObject()
                                       .Number("findings", static_cast<int64_t>(findings.size()))
                                       .Number("not_adding_up", static_cast<int64_t>(cards.size()))
                                       .Written();
        std::printf("{\"findings\": %s,\n\"totals\": %s}\n", rows.c_str(), totals.c_str());
    }
    return findings.empty() ? 0 : 1;
}

}  // namespace kx::audit
