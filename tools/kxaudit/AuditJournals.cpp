#include "AuditJournals.h"

#include <map>

namespace kx::audit {

std::vector<LoadedJournal> LoadJournals(const std::vector<std::filesystem::path>& paths) {
    std::vector<LoadedJournal> journals;
    for (const std::filesystem::path& path : paths) {
        const JournalFile file(path);
        journals.push_back(
            {"J" + std::to_string(journals.size() + 1), path, file.id(), file.Rows()});
    }
    return journals;
}

std::string RowName(const LoadedJournal& journal, int64_t seq) {
    return journal.name + "#" + std::to_string(seq);
}

std::vector<MoneyAction> MoneyActions(const LoadedJournal& journal) {
    std::map<int64_t, MoneyAction> actions;
    for (const JournalRow& row : journal.rows) {
        if (row.kind == RowKind::Intent) {
            actions[row.seq].intent = &row;
        } else if (row.kind == RowKind::Outcome && actions.contains(row.intentSeq)) {
            actions[row.intentSeq].outcome = &row;
        } else if (row.kind == RowKind::Confirmation && actions.contains(row.intentSeq)) {
            actions[row.intentSeq].confirmation = &row;
        }
    }
    std::vector<MoneyAction> list;
    for (auto& [seq, action] : actions) {
        const std::optional<MoneyOutcome> outcome =
            action.outcome ? action.outcome->outcome : std::nullopt;
        if (outcome == MoneyOutcome::Done) {
            action.state = ActionState::Done;
            action.balanceAfter = action.outcome->balance;
        } else if (outcome == MoneyOutcome::Refused) {
            action.state = ActionState::Refused;
        } else if (outcome == MoneyOutcome::Failed) {
            action.state = ActionState::Failed;
        } else if (action.confirmation) {
            const bool applied = action.confirmation->settlement == Settlement::Applied;
            action.state = applied ? ActionState::Done : ActionState::Failed;
            action.balanceAfter = applied ? action.confirmation->balance : std::nullopt;
        }
        list.push_back(action);
    }
    return list;
}

}  // namespace kx::audit
