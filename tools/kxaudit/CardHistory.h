#pragma once
// Each card's rows across all journals in time order, and the places where its balance does not
// add up.

#include <cstdint>
#include <optional>
#include <string>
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

// One history per card serial, in serial order.
std::vector<CardHistory> CardHistories(const std::vector<LoadedJournal>& journals);

}  // namespace kx::audit
