#pragma once
// Ships a counter journal's rows to the central database: the rows the database does not hold
// yet, in batches, each batch one transaction that also moves the journal's shipped head there;
// after each commit the journal records what the database confirmed. Stopped anywhere (killed,
// server stopped, connection broken), a ship leaves whole batches behind, and the next one goes
// on from the database's head: no row twice, none left out.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "central/CentralDatabase.h"

namespace kx {

struct ShipReport {
    int64_t rows = 0;         // shipped now
    int64_t batches = 0;      // committed now
    int64_t centralHead = 0;  // the last seq the central database holds after this ship
    // Set when the journal remembered a later row than the database holds (a database restored
    // from a backup): the rows after the head were shipped again.
    int64_t journalRemembered = 0;
};

struct ShipSettings {
    int64_t batchRows = 5000;
    // Called after each batch is committed and recorded in the journal.
    std::function<void(const ShipReport& soFar)> afterBatch;
};

// Throws JournalError when the journal can't be read or its shipped mark can't be written (the
// batches before stay shipped), CentralError when the database fails.
//
// `sealedAt`: the journal was sealed, its history going on after this row (journal/JournalSeal.h).
// The rows after it are not shipped, and a central chain of its id that goes on past it, carrying
// its hash, holds it wholly (another copy of the journal went on). Without it, a central chain
// longer than the journal is one the journal is behind, and nothing is shipped.
ShipReport ShipJournal(const std::filesystem::path& journal, const CentralDatabase& db,
                       const ShipSettings& settings = {},
                       std::optional<int64_t> sealedAt = std::nullopt);

}  // namespace kx
