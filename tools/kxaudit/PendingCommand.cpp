// kxaudit pending: payments and recharges whose outcome is unknown (or was never written) and that
// no re-read has settled, with what to do about each.

#include "AuditArguments.h"
#include "AuditJournals.h"
#include "CentralCommands.h"
#include "Commands.h"
#include "PendingTable.h"

namespace kx::audit {
namespace {

// Whether the row was written after the intent: in the intent's own journal by its row number
// (two rows may share a millisecond); in another journal by its time, a row of the same
// millisecond being neither before nor after.
bool WrittenAfter(const JournalRow& row, bool sameJournal, const JournalRow& intent) {
    return sameJournal ? row.seq > intent.seq : row.utcMillis > intent.utcMillis;
}

// The first balance of the card that any journal saw after the intent, other than its own rows.
std::optional<Sighting> SeenSince(const std::vector<LoadedJournal>& journals,
                                  const LoadedJournal& own, const JournalRow& intent) {
    const LoadedJournal* firstJournal = nullptr;
    const JournalRow* first = nullptr;
    for (const LoadedJournal& journal : journals) {
        const bool sameJournal = &journal == &own;
        for (const JournalRow& row : journal.rows) {
            const bool ownRow =
                sameJournal && (row.seq == intent.seq || row.intentSeq == intent.seq);
            if (row.serial == intent.serial && row.balance && !ownRow &&
                row.kind != RowKind::Outcome && WrittenAfter(row, sameJournal, intent) &&
                (!first || row.utcMillis < first->utcMillis)) {
                firstJournal = &journal;
                first = &row;
            }
        }
    }
    if (!first) {
        return std::nullopt;
    }
    return Sighting{RowName(*firstJournal, first->seq), int64_t{*first->balance}};
}

}  // namespace

int RunPending(const AuditArguments& arguments) {
    if (arguments.central) {
        return RunCentralPending(arguments);
    }
    const std::vector<LoadedJournal> journals =
        LoadJournals(JournalPaths(arguments), arguments.unverified);
    Table table = PendingTable();
    table.unverified = arguments.unverified;
    for (const LoadedJournal& journal : journals) {
        for (const MoneyAction& action : MoneyActions(journal)) {
            if (action.state == MoneyOutcome::Unknown) {
                table.rows.push_back(PendingLine(RowName(journal, action.intent->seq),
                                                 *action.intent, action.outcome != nullptr,
                                                 SeenSince(journals, journal, *action.intent)));
            }
        }
    }
    PrintPending(table, arguments.format);
    return 0;
}

}  // namespace kx::audit
