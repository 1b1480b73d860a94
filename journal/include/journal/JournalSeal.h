#pragma once
// Setting a journal aside and going on in a new one: the old file keeps its rows under a dated
// name beside it, and the new journal's first row links to it, so the two read as one history.

#include <filesystem>
#include <optional>

#include "journal/CounterJournal.h"
#include "journal/JournalRow.h"

namespace kx {

struct SealedJournal {
    std::filesystem::path setAside;  // where the old file went; empty when there was none
    int64_t linkSeq = 0;             // the new journal's link row: 1, or 2 after a binding
};

// "KXJournal.db" -> "KXJournal.sealed-20241201-093000.db" at the local time of `now`.
std::filesystem::path SealedName(const std::filesystem::path& file, const JournalTime& now);

// Moves `file` with its -wal and -shm files to its sealed name (with "-2", "-3" ... when taken)
// and starts a new journal in `file` whose first row is `link` (second, after the binding row,
// when `binding` is given). Throws JournalError when a file can't be moved or the new journal
// can't be written.
SealedJournal SealJournal(const std::filesystem::path& file, const JournalLink& link,
                          const JournalIdentity& who, JournalClock clock = SystemJournalTime,
                          const std::optional<InstallationBinding>& binding = std::nullopt);

}  // namespace kx
