/*
 * Claims and releases pending central credits for this counter. Each call reads the counter's shop
 * and counter numbers from the journal options and opens its own bounded connection. It then runs
 * one claim or release and turns a CentralError into Unreachable or a returned line.
 */
#include "central/CardCredits.h"
#include "central/CentralSchema.h"
#include "settings/JournalOptions.h"
#include "terminal/CreditClaims.h"

namespace kx {
namespace {

constexpr const char* kApplication = "KXNetIncTerminal credits";

// Connected to the installation's central database with the current schema, every wait bounded.
CentralDatabase OpenInstallationCentral(const std::filesystem::path& programFolder) {
    // Each call opens a fresh connection, so no state is shared between calls.
    CentralDatabase db(TargetFromOptions(LoadCentralOptions(programFolder)), kApplication);
    db.LimitEachWait();
    CentralId(db);
    return db;
}

}  // namespace

CreditClaim ClaimPendingCredit(const std::filesystem::path& programFolder,
                               const PendingCredit& credit) {
    // Shop and counter are the role the claim is held under; a release must name the same pair.
    const JournalOptions counter = LoadJournalOptions(programFolder);
    try {
        const CentralDatabase db = OpenInstallationCentral(programFolder);
        const std::optional<uint32_t> cents =
            ClaimCredit(db, credit.id, credit.serial, counter.shop, counter.counter);
        // No amount back means another counter holds the credit, or it is no longer this serial's,
        // so it is reported as Gone with 0 cents.
        if (!cents) {
            return {CreditClaim::Result::Gone, 0, {}};
        }
        return {CreditClaim::Result::Claimed, *cents, {}};
    } catch (const CentralError& error) {
        // A claim lost with the connection did not commit: nothing is claimed.
        return {CreditClaim::Result::Unreachable, 0, error.what()};
    }
}

std::string ReleasePendingCredit(const std::filesystem::path& programFolder, int64_t creditId) {
    const JournalOptions counter = LoadJournalOptions(programFolder);
    try {
        const CentralDatabase db = OpenInstallationCentral(programFolder);
        // False when this counter holds no claim on the id; that becomes the returned line, and
        // success returns empty.
        if (!ReleaseCredit(db, creditId, counter.shop, counter.counter)) {
            return "the central database holds no claim of this counter on credit " +
                   std::to_string(creditId);
        }
        return {};
    } catch (const CentralError& error) {
        // A lost connection is returned as its error text rather than thrown.
        return error.what();
    }
}

}  // namespace kx
