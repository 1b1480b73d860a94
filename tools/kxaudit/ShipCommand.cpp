// kxaudit ship: sends the journal's rows that the central database does not hold yet, then pulls
// the blocklist beside the journal (kxaudit pull).
//
// The installation's own journal (no --journal) goes after the sealed journals beside it that it
// goes on after (journal/JournalSeal.h), so rows a counter wrote before its journal was set aside
// reach the database without anyone naming the file. Each ships under its own lock and says so on
// its own line; one that fails does not stop the next, and the exit code is the worst of them.

#include <algorithm>
#include <cstdio>

#include "AuditArguments.h"
#include "AuditJournals.h"
#include "AuditText.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "JsonObject.h"
#include "central/CentralSchema.h"
#include "central/JournalShipper.h"
#include "journal/JournalShipping.h"
#include "platform/Utf8Path.h"

namespace kx::audit {
namespace {

namespace fs = std::filesystem;

struct Shipping {
    const AuditArguments& arguments;
    const CentralTarget& target;
    const CentralDatabase& db;
};

// Ships one journal whose lock is held. A ship stopped mid-way says how far it got.
ShipReport ShipHeld(const fs::path& journal, const Shipping& to, std::optional<int64_t> sealedAt) {
    int64_t head = 0;
    ShipSettings settings;
    settings.batchRows = to.arguments.batchRows;
    settings.afterBatch = [&head](const ShipReport& soFar) { head = soFar.centralHead; };
    try {
        const ShipReport report = ShipJournal(journal, to.db, settings, sealedAt);
        if (report.journalRemembered > report.centralHead) {
            std::fprintf(stderr,
                         "kxaudit ship: %s had recorded row %lld as shipped, but the central "
                         "database held rows up to %lld only (restored from a backup?): the rows "
                         "after it were shipped again\n",
                         PathToUtf8(journal).c_str(),
                         static_cast<long long>(report.journalRemembered),
                         static_cast<long long>(report.centralHead - report.rows));
        }
        return report;
    } catch (const CentralError& error) {
        if (head == 0) {
            throw;
        }
        throw CentralError(error.reason(), std::string(error.what()) + "; rows up to " +
                                               std::to_string(head) +
                                               " are shipped: run kxaudit ship again");
    }
}

// The line of a journal shipped: text, or a JSON object with the card list's pull when there was
// one (a sealed journal's has none).
void SayShipped(const fs::path& journal, const ShipReport& report, const Shipping& to,
                const CardListPulled* pulled) {
    if (to.arguments.format == Format::Json) {
        const std::string totals =
            JsonObject().Number("rows", report.rows).Number("batches", report.batches).Written();
        JsonObject line;
        line.Text("journal", PathToUtf8(journal))
            .Bool("sealed", pulled == nullptr)
            .Text("database", to.target.Describe())
            .Bool("encrypted", to.db.Encrypted())
            .Number("central_rows", report.centralHead);
        if (pulled) {
            line.Json("card_list", CardListPulledJson(*pulled));
        }
        std::printf("%s\n", line.Json("totals", totals).Written().c_str());
        return;
    }
    std::printf("%s: shipped %lld %s in %lld %s to %s (%s); it holds rows 1 to %lld\n",
                PathToUtf8(journal).c_str(), static_cast<long long>(report.rows),
                report.rows == 1 ? "row" : "rows", static_cast<long long>(report.batches),
                report.batches == 1 ? "batch" : "batches", to.target.Describe().c_str(),
                to.db.Encrypted() ? "TLS" : "not encrypted",
                static_cast<long long>(report.centralHead));
}

int Busy(const fs::path& journal) {
    std::fprintf(stderr, "kxaudit ship: another ship of %s is running; nothing done\n",
                 PathToUtf8(journal).c_str());
    return kShipBusyExit;
}

// The journals the installation's journal goes on after, oldest first, each with the row its
// history goes on after. Those whose files are gone are verify's to report.
std::vector<std::pair<fs::path, int64_t>> SealedBefore(const fs::path& journal) {
    std::vector<HistoryNote> notes;
    std::vector<std::pair<fs::path, int64_t>> sealed;
    for (const JournalSource& source : OpenHistory({journal}, notes)) {
        if (source.sealedAt) {
            sealed.emplace(sealed.begin(), source.path, source.sealedAt->sealed.seq);
        }
    }
    return sealed;
}

// A sealed journal's rows up to `sealedAt` that the database does not hold yet. One its shipped
// mark says the database holds (this run asked the database's id already) is passed over
// without a word.
int ShipSealed(const fs::path& journal, int64_t sealedAt, const Shipping& to,
               const std::string& central) {
    if (JournalFile(journal).ShippedTo(central) >= sealedAt) {
        return kDoneExit;
    }
    const std::optional<ShipLock> lock = ShipLock::TryTake(journal);
    if (!lock) {
        return Busy(journal);
    }
    SayShipped(journal, ShipHeld(journal, to, sealedAt), to, nullptr);
    return kDoneExit;
}

// Runs one journal's ship: its exit code, its failure said on stderr as kxaudit says any.
template <typename Ship>
int ExitOf(Ship&& ship) {
    try {
        return ship();
    } catch (const CentralError& error) {
        std::fprintf(stderr, "kxaudit ship: %s\n", error.what());
        return ExitCodeOf(error);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kxaudit ship: %s\n", error.what());
        return kFailureExit;
    }
}

}  // namespace

int RunShip(const AuditArguments& arguments) {
    const fs::path journal = JournalPaths(arguments).front();
    const CentralTarget target = CentralTargetOf(arguments, true);
    const std::optional<ShipLock> lock = ShipLock::TryTake(journal);
    if (!lock) {
        return Busy(journal);
    }
    const CentralDatabase db(target, "kxaudit ship");
    const Shipping to{arguments, target, db};
    int worst = kDoneExit;
    if (arguments.journals.empty()) {
        const std::string central = CentralId(db);
        for (const auto& [sealed, sealedAt] : SealedBefore(journal)) {
            worst =
                std::max(worst, ExitOf([&] { return ShipSealed(sealed, sealedAt, to, central); }));
        }
    }
    return std::max(
        worst, ExitOf([&] {
            const ShipReport report = ShipHeld(journal, to, std::nullopt);
            // The counter's blocklist comes back on the same connection.
            if (arguments.format == Format::Json) {
                const CardListPulled pulled = PullCardListBeside(journal, db);
                SayShipped(journal, report, to, &pulled);
            } else {
                SayShipped(journal, report, to, nullptr);
                std::printf("%s\n", CardListPulledText(PullCardListBeside(journal, db)).c_str());
            }
            return kDoneExit;
        }));
}

}  // namespace kx::audit
