/*
 * Names and takes the lock file that sits beside a journal, its path plus ".ship-lock". TryTake
 * never waits: it returns the lock when it gets it, returns nothing when another holder has it,
 * and throws when the file can't be opened at all.
 */
#include "JournalStore.h"
#include "journal/JournalShipping.h"
#include "platform/Utf8Path.h"

namespace kx {

namespace fs = std::filesystem;

fs::path ShipLockPath(const fs::path& journal) {
    fs::path lock = journal;
    lock += ".ship-lock";
    return lock;
}

std::optional<ShipLock> ShipLock::TryTake(const fs::path& journal) {
    FileLock lock(ShipLockPath(journal), std::chrono::milliseconds(0));
    if (lock.Held()) {
        return ShipLock(std::move(lock));
    }
    if (lock.Busy()) {
        return std::nullopt;
    }
    throw journal::Failure(journal::Access::Read, journal, JournalError::Reason::Failed,
                           "its ship lock " + PathToUtf8(ShipLockPath(journal)) +
                               " can't be opened: " + lock.Problem());
}

}  // namespace kx
