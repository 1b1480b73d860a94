#pragma once
// The table of kxaudit pending, whether it comes from journals or from the central database.

#include <cstdint>
#include <optional>
#include <string>

#include "OutputTable.h"
#include "journal/JournalRow.h"

namespace kx::audit {

// The first balance of the card seen after a pending intent, other than on the intent's own rows.
struct Sighting {
    std::string row;  // "J2#5"
    int64_t balance = 0;
};

// The columns, with no line yet.
Table PendingTable();
// One line: the intent, named `rowName`; `outcomeWritten` when its outcome says unknown (else the
// program stopped before writing one).
std::vector<Cell> PendingLine(const std::string& rowName, const JournalRow& intent,
                              bool outcomeWritten, const std::optional<Sighting>& seen);
// The table, or "Nothing pending." for people.
void PrintPending(const Table& table, Format format);

}  // namespace kx::audit
