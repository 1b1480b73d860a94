// kxaudit ship: sends the journal's rows that the central database does not hold yet, then pulls
// the blocklist beside the journal (kxaudit pull).

#include <cstdio>

#include "AuditArguments.h"
#include "AuditText.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "JsonObject.h"
#include "central/JournalShipper.h"
#include "journal/JournalShipping.h"
#include "platform/Utf8Path.h"

namespace kx::audit {

int RunShip(const AuditArguments& arguments) {
    const std::filesystem::path journal = JournalPaths(arguments).front();
    const CentralTarget target = CentralTargetOf(arguments, true);
    const std::optional<ShipLock> lock = ShipLock::TryTake(journal);
    if (!lock) {
        std::fprintf(stderr, "kxaudit ship: another ship of %s is running; nothing done\n",
                     PathToUtf8(journal).c_str());
        return kShipBusyExit;
    }
    const CentralDatabase db(target, "kxaudit ship");
    int64_t head = 0;
    ShipSettings settings;
    settings.batchRows = arguments.batchRows;
    settings.afterBatch = [&head](const ShipReport& soFar) { head = soFar.centralHead; };
    ShipReport report;
    try {
        report = ShipJournal(journal, db, settings);
        if (report.journalRemembered > report.centralHead) {
            std::fprintf(stderr,
                         "kxaudit ship: %s had recorded row %lld as shipped, but the central "
                         "database held rows up to %lld only (restored from a backup?): the rows "
                         "after it were shipped again\n",
                         PathToUtf8(journal).c_str(),
                         static_cast<long long>(report.journalRemembered),
                         static_cast<long long>(report.centralHead - report.rows));
        }
    } catch (const CentralError& error) {
        if (head == 0) {
            throw;
        }
        throw CentralError(error.reason(), std::string(error.what()) + "; rows up to " +
                                               std::to_string(head) +
                                               " are shipped: run kxaudit ship again");
    }
    // The counter's blocklist comes back on the same connection.
    if (arguments.format == Format::Json) {
        const CardListPulled pulled = PullCardListBeside(journal, db);
        const std::string totals =
            JsonObject().Number("rows", report.rows).Number("batches", report.batches).Written();
        std::printf("%s\n", JsonObject()
                                .Text("journal", PathToUtf8(journal))
                                .Text("database", target.Describe())
                                .Bool("encrypted", db.Encrypted())
                                .Number("central_rows", report.centralHead)
                                .Json("card_list", CardListPulledJson(pulled))
                                .Json("totals", totals)
                                .Written()
                                .c_str());
        return kDoneExit;
    }
    std::printf("%s: shipped %lld %s in %lld %s to %s (%s); it holds rows 1 to %lld\n",
                PathToUtf8(journal).c_str(), static_cast<long long>(report.rows),
                report.rows == 1 ? "row" : "rows", static_cast<long long>(report.batches),
                report.batches == 1 ? "batch" : "batches", target.Describe().c_str(),
                db.Encrypted() ? "TLS" : "not encrypted",
                static_cast<long long>(report.centralHead));
    std::printf("%s\n", CardListPulledText(PullCardListBeside(journal, db)).c_str());
    return kDoneExit;
}

}  // namespace kx::audit
