// kxaudit verify --central: the hash chain of every journal shipped to the central database,
// recomputed there from the rows as they arrived; the links from each journal to the one it goes
// on from; and two journals that both go on for one shop and counter.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AuditText.h"
#include "CentralAccess.h"
#include "CentralCommands.h"
#include "Verdicts.h"

namespace kx::audit {
namespace {

// Per journal: the rows held, the first place whose row is missing, and the first
// row whose hash does not follow from the row before it as held here.
constexpr const char* kChains = R"(
WITH chained AS (
    SELECT r.journal_no, r.seq, r.hash,
           row_number() OVER w AS place,
           kx_row_hash(coalesce(lag(r.hash) OVER w, kx_chain_start(j.journal_id)), j.journal_id, r)
               AS recomputed
    FROM kx_rows r JOIN kx_journals j USING (journal_no)
    WINDOW w AS (PARTITION BY r.journal_no ORDER BY r.seq))
SELECT j.journal_no, j.shop, j.counter, encode(j.journal_id, 'hex'), j.shipped_seq,
       count(c.seq), min(c.place) FILTER (WHERE c.seq <> c.place),
       min(c.seq) FILTER (WHERE c.recomputed <> c.hash), max(c.seq),
       bool_or(c.seq = j.shipped_seq AND c.hash = j.shipped_hash)
FROM kx_journals j LEFT JOIN chained c USING (journal_no)
GROUP BY j.journal_no ORDER BY j.journal_no)";

std::string Problem(const std::vector<std::optional<std::string>>& j, int64_t& brokenAt) {
    const int64_t held = FieldAs<std::optional<int64_t>>(j[5]).value_or(0);
    const int64_t shipped = FieldAs<std::optional<int64_t>>(j[4]).value_or(0);
    // Seqs count from 1: 0 is none.
    const int64_t firstOutOfPlace = FieldAs<std::optional<int64_t>>(j[6]).value_or(0);
    const int64_t firstBadHash = FieldAs<std::optional<int64_t>>(j[7]).value_or(0);
    if (firstOutOfPlace != 0 && (firstBadHash == 0 || firstOutOfPlace <= firstBadHash)) {
        brokenAt = firstOutOfPlace;
        return "row " + std::to_string(brokenAt) + " is missing";
    }
    if (firstBadHash != 0) {
        brokenAt = firstBadHash;
        return "row " + std::to_string(brokenAt) + " does not follow from row " +
               std::to_string(brokenAt - 1) +
               " as shipped: the counter's journal was changed (its chain written anew) after "
               "row " +
               std::to_string(brokenAt - 1) + " was shipped, or the row was changed here";
    }
    if (held != shipped || (shipped > 0 && j[9] != "t")) {
        brokenAt = held + 1;
        return "the journal's shipped head (row " + std::to_string(shipped) +
               ") does not match the " + std::to_string(held) + " rows held";
    }
    return {};
}

// The links a journal starts with (its first row, or its second after a binding): the journal,
// and the journal and row it goes on from.
constexpr const char* kLinks = R"(
SELECT r.journal_no, r.serial FROM kx_rows r
WHERE r.kind = 5 AND (r.seq = 1 OR (r.seq = 2 AND EXISTS (SELECT 1 FROM kx_rows b
    WHERE b.journal_no = r.journal_no AND b.seq = 1 AND b.kind = 6)))
ORDER BY r.journal_no)";

// Checks each link against the rows the database holds of the journal it names: a verdict per
// link. The ids (hex) of the journals named that no longer go on: a journal that holds rows past
// the one its link names went on as well (the folder was copied), and is still live.
void CheckLinks(const CentralDatabase& db, std::set<std::string>& continued, Verdicts& verdicts) {
    for (const auto& link : db.Query(kLinks).rows) {
        const std::string name = "J" + link[0].value_or("");
        const std::optional<JournalHead> sealed = ParseHeadText(link[1].value_or(""));
        if (!sealed) {
            verdicts.Add(name, false, "broken at row 1: a malformed link");
            continue;
        }
        const std::string id = HexText(sealed->id);
        const std::string after = " after row " + std::to_string(sealed->seq);
        const QueryRows held = db.Query(
            "SELECT j.journal_no, encode(r.hash, 'hex'), j.shipped_seq FROM kx_journals j LEFT "
            "JOIN kx_rows r ON r.journal_no = j.journal_no AND r.seq = $2 WHERE j.journal_id = "
            "decode($1, 'hex')",
            {id, std::to_string(sealed->seq)});
        const int64_t heldUpTo = held.rows.empty() ? 0 : std::stoll(held.rows[0][2].value_or("0"));
        if (heldUpTo > sealed->seq) {
            verdicts.Add(name, true,
                         "goes on from J" + held.rows[0][0].value_or("") + after +
                             ", which went "
                             "on as well, to row " +
                             std::to_string(heldUpTo));
            continue;
        }
        continued.insert(id);
        if (held.rows.empty() || !held.rows[0][1]) {
            verdicts.Add(
                name, true,
                "goes on from journal " + id + after + ", which the database does not hold yet");
        } else if (*held.rows[0][1] != HexText(sealed->hash)) {
            verdicts.Add(name, false,
                         "broken at row 1: it goes on from J" + *held.rows[0][0] + after +
                             ", but that row has another hash here");
        } else {
            verdicts.Add(name, true, "goes on from J" + *held.rows[0][0] + after);
        }
    }
}

}  // namespace

int RunCentralVerify(const AuditArguments& arguments) {
    const CentralDatabase db = OpenCentral(arguments, "kxaudit verify");
    Verdicts verdicts;
    const QueryRows journals = db.Query(kChains);
    for (const auto& j : journals.rows) {
        const std::string name = "J" + j[0].value_or("") + " shop " + j[1].value_or("") +
                                 " counter " + j[2].value_or("") + " journal " + j[3].value_or("");
        int64_t brokenAt = 0;
        const std::string problem = Problem(j, brokenAt);
        if (problem.empty()) {
            const std::string rows = j[5].value_or("0");
            verdicts.Add(name, true, "whole, " + rows + (rows == "1" ? " row" : " rows"));
        } else {
            verdicts.Add(name, false, "broken at row " + std::to_string(brokenAt) + ": " + problem);
        }
    }
    std::set<std::string> continued;
    CheckLinks(db, continued, verdicts);
    // The journals no link names go on; one shop and counter should have one of them.
    std::map<std::string, std::vector<std::string>> live;
    for (const auto& j : journals.rows) {
        if (!continued.contains(j[3].value_or(""))) {
            live["shop " + j[1].value_or("") + " counter " + j[2].value_or("")].push_back(
                "J" + j[0].value_or(""));
        }
    }
    for (const auto& [counter, names] : live) {
        if (names.size() > 1) {
            verdicts.Add(counter, false,
                         std::to_string(names.size()) + " journals go on for it (" +
                             CommaList(names) +
                             "): a copied counter folder, or a journal started anew without a "
                             "link");
        }
    }
    return verdicts.Print(arguments.format);
}

}  // namespace kx::audit
