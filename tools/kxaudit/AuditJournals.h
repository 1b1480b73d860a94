#pragma once
// The journals kxaudit reads, their rows, and what became of each payment and recharge.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "journal/JournalFile.h"

namespace kx::audit {

struct LoadedJournal {
    std::string name;  // "J1", "J2" ... in the order given
    std::filesystem::path path;
    JournalId id{};
    std::vector<JournalRow> rows;  // in seq order
};

// Throws JournalError when a journal can't be read.
std::vector<LoadedJournal> LoadJournals(const std::vector<std::filesystem::path>& paths);

// "J1#12": a row named by its journal and seq.
std::string RowName(const LoadedJournal& journal, int64_t seq);

enum class ActionState { Done, Refused, Failed, Unknown };

// A payment or recharge: its intent, the rows about it, and its state after both: an Unknown
// (or missing) outcome settled by a confirmation counts as Done or Failed.
struct MoneyAction {
    const JournalRow* intent = nullptr;
    const JournalRow* outcome = nullptr;
    const JournalRow* confirmation = nullptr;
    ActionState state = ActionState::Unknown;
    std::optional<uint32_t> balanceAfter;  // Done: the card's new balance
};

// The money actions of one journal, in seq order.
std::vector<MoneyAction> MoneyActions(const LoadedJournal& journal);

}  // namespace kx::audit
