// kxaudit pull [--journal FILE] [--db CONNINFO]: fetches the central blocklist into the card list
// file beside the journal, only the changes since the version that file holds.

#include <cstdio>

#include "AuditArguments.h"
#include "AuditText.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "cardlist/CardListFile.h"
#include "central/CardBlocks.h"

namespace kx::audit {
namespace {

std::string CardsBlocked(const CardList& list) {
    const size_t count = list.blocked.size();
    return std::to_string(count) + (count == 1 ? " card" : " cards") + " blocked";
}

}  // namespace

int PullCardListBeside(const std::filesystem::path& journal, const CentralDatabase& db) {
    const std::filesystem::path file = CardListFileBeside(journal);
    // A copy that fails its check is fetched whole again.
    const CardListReading held = ReadCardListFile(file);
    const CardListPull pull = PullCardList(db, held.list);
    if (held.list && *held.list == pull.list) {
        std::printf("%s: the card list is current (version %lld, %s)\n", PathText(file).c_str(),
                    static_cast<long long>(pull.list.version), CardsBlocked(pull.list).c_str());
        return 0;
    }
    WriteCardListFile(file, pull.list);
    const std::string since =
        pull.since == 0 ? "the start" : "version " + std::to_string(pull.since);
    std::printf("%s: card list version %lld from %s: %lld %s since %s; %s\n",
                PathText(file).c_str(), static_cast<long long>(pull.list.version),
                db.target().Describe().c_str(), static_cast<long long>(pull.changes),
                pull.changes == 1 ? "change" : "changes", since.c_str(),
                CardsBlocked(pull.list).c_str());
    return 0;
}

int RunPull(std::span<const std::string> args) {
    const AuditArguments arguments = ParseAuditArguments(args, {"--db"}, ToOption::Database);
    if (arguments.journals.size() > 1) {
        throw UsageError("one journal at a time");
    }
    const std::filesystem::path journal = JournalPaths(arguments).front();
    const CentralDatabase db(CentralTargetOf(arguments, true), "kxaudit pull");
    return PullCardListBeside(journal, db);
}

}  // namespace kx::audit
