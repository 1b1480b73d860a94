// kxaudit pull: fetches the central blocklist into the card list file beside the journal, only
// the changes since the version that file holds, and every pending credit.

#include <cstdio>

#include "AuditArguments.h"
#include "AuditText.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "JsonObject.h"
#include "cardlist/CardListFile.h"
#include "central/CardBlocks.h"
#include "platform/Utf8Path.h"

namespace kx::audit {

// Reads the card list file beside the journal, fetches from the database what changed since the
// list it holds, and writes the file only when the fetched list differs. The version and counts
// come from the fetched list, so they are filled even when nothing is written.
CardListPulled PullCardListBeside(const std::filesystem::path& journal, const CentralDatabase& db) {
    CardListPulled pulled;
    pulled.file = CardListFileBeside(journal);
    pulled.database = db.target().Describe();
    // A copy that fails its check is fetched whole again.
    const CardListReading held = ReadCardListFile(pulled.file);
    const CardListPull pull = PullCardList(db, held.list);
    pulled.version = pull.list.version;
    pulled.blocked = static_cast<int64_t>(pull.list.blocked.size());
    pulled.credits = static_cast<int64_t>(pull.list.credits.size());
    // Current needs a held list that equals the fetched one; when current, since and changes keep
    // the defaults of CardListPulled.
    pulled.current = held.list && *held.list == pull.list;
    if (!pulled.current) {
        WriteCardListFile(pulled.file, pull.list);
        pulled.since = pull.since;
        pulled.changes = pull.changes;
    }
    return pulled;
}

// With 1 blocked and 2 credits this gives "1 card blocked, 2 credits pending"; with 0 credits the
// credits part is left out.
std::string CardListPulledText(const CardListPulled& pulled) {
    const std::string blocked =
        std::to_string(pulled.blocked) + (pulled.blocked == 1 ? " card" : " cards") + " blocked" +
        (pulled.credits == 0 ? ""
                             : ", " + std::to_string(pulled.credits) +
                                   (pulled.credits == 1 ? " credit" : " credits") + " pending");
    const std::string version = std::to_string(pulled.version);
    if (pulled.current) {
        return PathToUtf8(pulled.file) + ": the card list is current (version " + version + ", " +
               blocked + ")";
    }
    const std::string since =
        pulled.since == 0 ? "the start" : "version " + std::to_string(pulled.since);
    return PathToUtf8(pulled.file) + ": card list version " + version + " from " + pulled.database +
           ": " + std::to_string(pulled.changes) + (pulled.changes == 1 ? " change" : " changes") +
           " since " + since + "; " + blocked;
}

// Every field is written whether the list was current or not, so a program reads current before
// trusting since and changes.
std::string CardListPulledJson(const CardListPulled& pulled) {
    return JsonObject()
        .Text("file", PathToUtf8(pulled.file))
        .Text("database", pulled.database)
        .Number("version", pulled.version)
        .Bool("current", pulled.current)
        .Number("since", pulled.since)
        .Number("changes", pulled.changes)
        .Number("blocked", pulled.blocked)
        .Number("credits", pulled.credits)
        .Written();
}

// Only the first journal path is used. Nothing here catches, so any throw from reading, fetching
// or writing the list leaves RunPull before anything is printed.
int RunPull(const AuditArguments& arguments) {
    const std::filesystem::path journal = JournalPaths(arguments).front();
    const CentralDatabase db(CentralTargetOf(arguments, true), "kxaudit pull");
    const CardListPulled pulled = PullCardListBeside(journal, db);
    if (arguments.format == Format::Json) {
        std::printf("%s\n", CardListPulledJson(pulled).c_str());
    } else {
        std::printf("%s\n", CardListPulledText(pulled).c_str());
    }
    return kDoneExit;
}

}  // namespace kx::audit
