#pragma once
// What a journal keeps of its shipping to a central database: the last row each central database
// confirmed, and the lock that lets one ship of a journal run at a time.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "platform/FileLock.h"

namespace kx {

// Records that the central database `central` (its id) holds the journal's rows up to `seq`. A
// write like any other: throws JournalError when the journal can't be written (read-only, disk
// full, locked for more than a second, no such journal).
void RecordShipped(const std::filesystem::path& journal, const std::string& central, int64_t seq);

// An exclusive lock on "<journal>.ship-lock" beside the journal. The system lets it go when the
// process ends in any way, so a ship killed mid-way never blocks the next.
class ShipLock {
  public:
    // Takes the lock without waiting; nothing when another process (or another ShipLock of this
    // one) holds it. Throws JournalError when the lock file can't be opened or made.
    static std::optional<ShipLock> TryTake(const std::filesystem::path& journal);

  private:
    explicit ShipLock(FileLock lock) : lock_(std::move(lock)) {}
    FileLock lock_;
};

// The path of the lock file of `journal`.
std::filesystem::path ShipLockPath(const std::filesystem::path& journal);

}  // namespace kx
