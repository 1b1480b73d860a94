// kxaudit verify --central: the hash chain of every journal shipped to the central database,
// recomputed there from the rows as they arrived.

#include <cstdio>

#include "CentralAccess.h"
#include "CentralCommands.h"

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
    const int64_t held = std::stoll(j[5].value_or("0"));
    const int64_t shipped = std::stoll(j[4].value_or("0"));
    // Seqs count from 1: 0 is none.
    const int64_t firstOutOfPlace = std::stoll(j[6].value_or("0"));
    const int64_t firstBadHash = std::stoll(j[7].value_or("0"));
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

}  // namespace

int RunCentralVerify(const AuditArguments& arguments) {
    const CentralDatabase db = OpenCentral(arguments, "kxaudit verify");
    int exitCode = 0;
    for (const auto& j : db.Query(kChains).rows) {
        const std::string name = "J" + j[0].value_or("") + " shop " + j[1].value_or("") +
                                 " counter " + j[2].value_or("") + " journal " + j[3].value_or("");
        int64_t brokenAt = 0;
        const std::string problem = Problem(j, brokenAt);
        if (problem.empty()) {
            const std::string rows = j[5].value_or("0");
            std::printf("%s: whole, %s %s\n", name.c_str(), rows.c_str(),
                        rows == "1" ? "row" : "rows");
        } else {
            exitCode = 1;
            std::printf("%s: broken at row %lld: %s\n", name.c_str(),
                        static_cast<long long>(brokenAt), problem.c_str());
        }
    }
    return exitCode;
}

}  // namespace kx::audit
