/*
 * Provides what the central commands share: the database target, a connection, exit codes for
 * central failures, row names, and a SQL fragment. The target comes from --db when given, else
 * from the settings beside the program. OpenCentral connects and calls CentralId before handing
 * the connection back. ActedCte groups rows of kinds 3 and 4 per intent and joins them onto kind-2
 * rows only.
 */
#include "CentralAccess.h"

#include "KxauditCommandLine.h"
#include "central/CentralSchema.h"
#include "platform/ProgramFolder.h"
#include "settings/CentralOptions.h"

namespace kx::audit {

std::string ActedCte() {
    return R"(
settling AS (
    SELECT journal_no, intent_seq, )" +
           SettlingColumns() + R"(
    FROM kx_rows WHERE intent_seq IS NOT NULL AND kind IN (3, 4)
    GROUP BY journal_no, intent_seq),
acted AS (
    SELECT r.*, )" +
           SettledColumns("s.o", "s.c") + R"(
    FROM kx_rows r
    LEFT JOIN settling s ON r.kind = 2 AND s.journal_no = r.journal_no AND s.intent_seq = r.seq)
)";
}

CentralTarget CentralTargetOf(const AuditArguments& arguments, bool needsSwitch) {
    if (arguments.database) {
        // --db wins, so the settings are not read and Central=0 cannot refuse it.
        return TargetFromConnInfo(*arguments.database, "--db");
    }
    const CentralOptions options = LoadCentralOptions(ProgramFolder());
    if (needsSwitch && !options.enabled) {
        throw UsageError(
            "shipping is switched off ([KXJournal] Central=0 in DataBase/KXConF.ini beside "
            "kxaudit): set Central=1, or name the database with --db CONNINFO");
    }
    return TargetFromOptions(options);
}

CentralDatabase OpenCentral(const AuditArguments& arguments, const std::string& application) {
    CentralDatabase db(CentralTargetOf(arguments, false), application);
    // Run on every open, before any command uses the connection.
    CentralId(db);
    return db;
}

int ExitCodeOf(const CentralError& error) {
    switch (error.reason()) {
        // A database never reached and one lost midway give the same exit code.
        case CentralError::Reason::Unreachable:
        case CentralError::Reason::Lost:
            return kUnreachableExit;
        case CentralError::Reason::ChainsPart:
            return kChainsPartExit;
        default:
            return kFailureExit;
    }
}

std::string CentralRowName(const std::optional<std::string>& journalNo,
                           const std::optional<std::string>& seq) {
    // A missing part becomes "?", e.g. "J?#12".
    return "J" + journalNo.value_or("?") + "#" + seq.value_or("?");
}

}  // namespace kx::audit
