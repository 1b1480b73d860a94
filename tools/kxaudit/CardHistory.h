#pragma once
// Each card's rows across all journals in time order, and the places where its balance does not
// add up.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "AuditJournals.h"

namespace kx::audit {

enum class FindingKind {
    Raised,    // higher than the last known balance and the changes recorded since
    Lowered,   // lower than that
    Conflict,  // a balance the card had before a recorded change took it elsewhere
};

const char* FindingName(FindingKind kind);  // "raised", "lowered", "conflict"

struct Finding {
    FindingKind kind = FindingKind::Raised;
    std::vector<std::string> rows;  // the rows that prove it, the one that showed it last
    std::string message;
};

struct CardEvent {
    const LoadedJournal* journal = nullptr;
    const JournalRow* row = nullptr;
    std::string what;                 // "read ccOk", "payment 12.50", "done", ...
    std::optional<uint32_t> balance;  // the balance the row shows, if any
    std::optional<size_t> finding;    // index in findings of what this row exposed
};

struct CardHistory {
    std::string serial;
    std::vector<CardEvent> events;
    std::vector<Finding> findings;
};

// The finding of a balance `shownBy` saw that is none of `expected` (resting on the rows
// `basis`). `leftBehind`: the rows (before, change) of a recorded change that took the card away
// from this very balance, when there was one: then it is a conflict.
Finding ExplainBalance(uint32_t balance, const std::string& shownBy,
                       const std::vector<uint32_t>& expected, const std::vector<std::string>& basis,
                       const std::optional<std::pair<std::string, std::string>>& leftBehind);

// One history per card serial, in serial order.
std::vector<CardHistory> CardHistories(const std::vector<LoadedJournal>& journals);

}  // namespace kx::audit
