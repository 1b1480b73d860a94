// kxaudit pending --central: the unsettled payments and recharges of every counter, found in the
// central database, each with the first balance of its card seen since on any counter.

#include "CentralAccess.h"
#include "CentralCommands.h"
#include "PendingTable.h"
#include "central/CentralRows.h"

namespace kx::audit {

int RunCentralPending(const AuditArguments& arguments) {
    const CentralDatabase db = OpenCentral(arguments, "kxaudit pending");
    // Takes from acted only intents (kind 2) whose state is still 'unknown'. For each, the lateral
    // join finds the earliest row with a balance for the same serial: a later seq in the intent's
    // own journal or a later utc_ms in any other journal, skipping kind 3 rows, the intent itself
    // and its outcome rows (intent_seq equal to its seq).
    const std::string sql = "WITH " + ActedCte() + R"(
        SELECT a.journal_no, a.settled_seq IS NOT NULL, seen.journal_no, seen.seq, seen.balance, )" +
                            CentralRowColumns("a") + R"(
        FROM acted a
        LEFT JOIN LATERAL (
            SELECT r.journal_no, r.seq, r.balance FROM kx_rows r
            WHERE r.serial = a.serial AND r.balance IS NOT NULL
              AND CASE WHEN r.journal_no = a.journal_no THEN r.seq > a.seq
                       ELSE r.utc_ms > a.utc_ms END
              AND r.kind <> 3
              AND NOT (r.journal_no = a.journal_no AND (r.seq = a.seq OR r.intent_seq = a.seq))
            ORDER BY r.utc_ms, r.journal_no, r.seq LIMIT 1) seen ON true
        WHERE a.kind = 2 AND a.state = 'unknown'
        ORDER BY a.journal_no, a.seq)";
    Table table = PendingTable();
    for (const auto& row : db.Query(sql).rows) {
        // Columns 0 to 4 are the fixed selects, so the intent's own row columns start at index 5.
        const JournalRow intent = CentralRowFrom(row, 5);
        std::optional<Sighting> seen;
        // seen.seq is null when the lateral join found no row, and the line then has no sighting.
        if (row[3]) {
            seen = Sighting{CentralRowName(row[2], row[3]), FieldAs<int64_t>(row[4])};
        }
        // row[1] is PostgreSQL's boolean text, "t" when the intent has a settled_seq.
        table.rows.push_back(PendingLine(CentralRowName(row[0], std::to_string(intent.seq)), intent,
                                         row[1] == "t", seen));
    }
    PrintPending(table, arguments.format);
    return 0;
}

}  // namespace kx::audit
