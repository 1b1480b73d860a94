// kxaudit journal seal: sets a broken journal aside under a dated name and starts the
// installation's journal anew, its first row linking to the whole part of the old one, so that
// the terminals take money again and the evidence stays.

#include <cstdio>

#include "AuditArguments.h"
#include "AuditText.h"
#include "Commands.h"
#include "JsonObject.h"
#include "journal/CounterJournal.h"
#include "journal/JournalSeal.h"
#include "journal/RememberedHead.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf8Path.h"
#include "settings/JournalOptions.h"

namespace kx::audit {
namespace {

namespace fs = std::filesystem;

// The terminals' own check: what keeps them from taking money; empty when nothing does.
std::string WhatIsWrong(const fs::path& journal, const JournalIdentity& who) {
    CounterJournal check(journal, who);
    return check.VerifyIntegrity().problem;
}

// The row the new journal goes on from: the last whole row of the journal in the file, or the
// remembered head when the file holds none that can be read.
JournalHead KeptHead(const fs::path& journal) {
    try {
        const JournalFile file(journal);
        const IntegrityReport report = file.Verify();
        return {file.id(), report.rows, report.lastHash};
    } catch (const JournalError&) {
        if (const auto remembered = ReadRememberedHead(journal)) {
            return *remembered;
        }
        throw;
    }
}

}  // namespace

int RunJournalSeal(const AuditArguments& arguments) {
    if (arguments.reason.empty()) {
        throw UsageError("--reason is needed: say why the journal is sealed");
    }
    const fs::path journal = JournalPaths(arguments).front();
    const JournalOptions options = LoadJournalOptions(ProgramFolder());
    const JournalIdentity who{options.shop, options.counter, "kxaudit"};

    const std::string problem = WhatIsWrong(journal, who);
    if (problem.empty()) {
        std::fprintf(stderr,
                     "kxaudit journal seal: %s is whole and is the journal the installation "
                     "remembers: nothing to seal\n",
                     PathToUtf8(journal).c_str());
        return kFailureExit;
    }
    const JournalHead kept = KeptHead(journal);
    // A bound installation's new journal is bound at once, not sealed again at the next start.
    const std::optional<InstallationBinding> binding =
        options.bind
            ? std::optional(InstallationBinding{ThisMachine(), PathToUtf8(ProgramFolder())})
            : std::nullopt;
    const SealedJournal sealed = SealJournal(
        journal, {kept, arguments.reason + " (" + problem + ")"}, who, SystemJournalTime, binding);
    const std::string newId = HexText(JournalFile(journal).id());
    if (arguments.format == Format::Json) {
        std::printf("%s\n", JsonObject()
                                .Text("journal", PathToUtf8(journal))
                                .Text("set_aside", PathToUtf8(sealed.setAside))
                                .Text("problem", problem)
                                .Text("new_journal", newId)
                                .Number("after_row", kept.seq)
                                .Text("of_journal", HexText(kept.id))
                                .Written()
                                .c_str());
        return kDoneExit;
    }
    const std::string setAside =
        sealed.setAside.empty() ? "" : " as " + PathToUtf8(sealed.setAside);
    const std::string line = PathToUtf8(journal) + ": sealed" + setAside + " (" + problem +
                             "); the new journal " + newId + " goes on after row " +
                             std::to_string(kept.seq) + " of journal " + HexText(kept.id);
    std::printf("%s\n", Printable(line).c_str());
    return kDoneExit;
}

}  // namespace kx::audit
