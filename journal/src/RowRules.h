#pragma once
// What each row of a journal must be beside its hash, checked in seq order: the fields its kind
// carries, and the intent an outcome or confirmation names. A chain recomputed after an edit
// passes the hashes; it does not pass these.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "journal/JournalRow.h"

namespace kx::journal {

class RowRules {
  public:
    // What is wrong with the next row (seq 1, 2, 3 ...), or nothing. Its values are in the
    // ranges of RowColumns(), checked before.
    std::optional<std::string> Problem(const JournalRow& row);

  private:
    std::optional<std::string> ShapeProblem(const JournalRow& row) const;
    std::optional<std::string> ReferenceProblem(const JournalRow& row);

    // Per seq: what the rows so far say of it (kIntent, kHasOutcome ...).
    std::vector<uint8_t> facts_{0};
};

}  // namespace kx::journal
