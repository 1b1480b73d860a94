// kxaudit ship: sends the journal's rows that the central database does not hold yet, then pulls
// the blocklist beside the journal (kxaudit pull). Exit 0
// shipped (or nothing to ship), 2 bad arguments, settings or journal, 3 the database could not be
// reached or the connection broke (what was committed before stays), 4 another ship of this
// journal is running, 5 the journal does not continue what the database holds of it (nothing
// shipped).

#include <cstdio>

#include "AuditArguments.h"
#include "AuditText.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "central/JournalShipper.h"
#include "journal/JournalShipping.h"

namespace kx::audit {

int RunShip(std::span<const std::string> args) {
    const AuditArguments arguments =
        ParseAuditArguments(args, {"--to", "--batch"}, ToOption::Database);
    if (arguments.journals.size() > 1) {
        throw UsageError("one journal at a time");
    }
    const std::filesystem::path journal = JournalPaths(arguments).front();
    const CentralTarget target = CentralTargetOf(arguments, true);
    const std::optional<ShipLock> lock = ShipLock::TryTake(journal);
    if (!lock) {
        std::fprintf(stderr, "kxaudit ship: another ship of %s is running; nothing done\n",
                     PathText(journal).c_str());
        return kShipBusyExit;
    }
    const CentralDatabase db(target, "kxaudit ship");
    int64_t head = 0;
    ShipSettings settings;
    settings.batchRows = arguments.batchRows;
    settings.afterBatch = [&head](const ShipReport& soFar) { head = soFar.centralHead; };
    try {
        const ShipReport report = ShipJournal(journal, db, settings);
        if (report.journalRemembered > report.centralHead) {
            std::fprintf(stderr,
                         "kxaudit ship: %s had recorded row %lld as shipped, but the central "
                         "database held rows up to %lld only (restored from a backup?): the rows "
                         "after it were shipped again\n",
                         PathText(journal).c_str(),
                         static_cast<long long>(report.journalRemembered),
                         static_cast<long long>(report.centralHead - report.rows));
        }
        std::printf("%s: shipped %lld %s in %lld %s to %s (%s); it holds rows 1 to %lld\n",
                    PathText(journal).c_str(), static_cast<long long>(report.rows),
                    report.rows == 1 ? "row" : "rows", static_cast<long long>(report.batches),
                    report.batches == 1 ? "batch" : "batches", target.Describe().c_str(),
                    db.Encrypted() ? "TLS" : "not encrypted",
                    static_cast<long long>(report.centralHead));
    } catch (const CentralError& error) {
        if (head == 0) {
            throw;
        }
        throw CentralError(error.reason(), std::string(error.what()) + "; rows up to " +
                                               std::to_string(head) +
                                               " are shipped: run kxaudit ship again");
    }
    // The counter's blocklist comes back on the same connection.
    return PullCardListBeside(journal, db);
}

}  // namespace kx::audit
