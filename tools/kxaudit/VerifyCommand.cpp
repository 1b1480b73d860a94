// kxaudit verify: SQLite's integrity check and the hash chain of each journal.

#include <cstdio>

#include "AuditArguments.h"
#include "AuditText.h"
#include "CentralCommands.h"
#include "Commands.h"
#include "journal/JournalFile.h"

namespace kx::audit {

int RunVerify(std::span<const std::string> args) {
    const AuditArguments arguments = ParseAuditArguments(args, {"--central", "--db"});
    if (arguments.central) {
        return RunCentralVerify(arguments);
    }
    const std::vector<std::filesystem::path> paths = JournalPaths(arguments);
    std::vector<JournalFile> journals;
    for (const auto& path : paths) {
        journals.emplace_back(path);  // every journal readable before any verdict
    }
    int exitCode = 0;
    for (const JournalFile& journal : journals) {
        const IntegrityReport report = journal.Verify();
        const std::string name = PathText(journal.path());
        if (report.whole()) {
            std::printf("%s: whole, %lld %s\n", name.c_str(), static_cast<long long>(report.rows),
                        report.rows == 1 ? "row" : "rows");
            continue;
        }
        exitCode = 1;
        if (report.firstBrokenSeq != 0) {
            std::printf("%s: broken at row %lld: %s\n", name.c_str(),
                        static_cast<long long>(report.firstBrokenSeq), report.problem.c_str());
        } else {
            std::printf("%s: broken: %s\n", name.c_str(), report.problem.c_str());
        }
    }
    return exitCode;
}

}  // namespace kx::audit
