// kxaudit pending: payments and recharges whose outcome is unknown (or was never written) and that
// no re-read has settled, with what to do about each.

#include "AuditArguments.h"
#include "AuditJournals.h"
#include "CentralCommands.h"
#include "Commands.h"
#include "PendingTable.h"

namespace kx::audit {
namespace {

// The first balance of the card that any journal saw after the intent, other than its own rows.
std::optional<Sighting> SeenSince(const std::vector<LoadedJournal>& journals,
                                  const LoadedJournal& own, const JournalRow& intent) {
    const LoadedJournal* firstJournal = nullptr;
    const JournalRow* first = nullptr;
    for (const LoadedJournal& journal : journals) {
        for (const JournalRow& row : journal.rows) {
            const bool ownRow =
                &journal == &own && (row.seq == intent.seq || row.intentSeq == intent.seq);
            if (row.serial == intent.serial && row.balance && !ownRow &&
                row.utcMillis >= intent.utcMillis && row.kind != RowKind::Outcome &&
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

int RunPending(std::span<const std::string> args) {
    const AuditArguments arguments = ParseAuditArguments(args, {"--format", "--central", "--db"});
    if (arguments.central) {
        return RunCentralPending(arguments);
    }
    const std::vector<LoadedJournal> journals = LoadJournals(JournalPaths(arguments));
    Table table = PendingTable();
    for (const LoadedJournal& journal : journals) {
        for (const MoneyAction& action : MoneyActions(journal)) {
            if (action.state == ActionState::Unknown) {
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
