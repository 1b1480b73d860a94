/*
 * Stores, in the journal file itself, the seq that a central store has received, stamped with the
 * current UTC time in milliseconds, in one write transaction. Any SQLite failure becomes a write
 * Failure for that journal.
 */
#include <chrono>

#include "JournalStore.h"
#include "Sqlite.h"
#include "journal/JournalShipping.h"

namespace kx {

using journal::Access;

void RecordShipped(const std::filesystem::path& journal, const std::string& central, int64_t seq) {
    journal::CheckWritable(journal);
    try {
        // The journal must exist: shipping never makes one.
        sqlite::Connection db(journal, SQLITE_OPEN_READWRITE);
        db.WaitForLocks(journal::kLockWait);
        // FULL makes the commit below sync the mark to disk before it returns.
        db.Execute("PRAGMA synchronous=FULL");
        sqlite::Transaction write(db);
        const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::system_clock::now().time_since_epoch());
        journal::SetShippedSeq(db, central, seq, now.count());
        write.Commit();
    } catch (const sqlite::Error& failure) {
        throw journal::Failure(Access::Write, journal, failure);
    }
}

}  // namespace kx
