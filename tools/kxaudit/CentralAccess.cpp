#include "CentralAccess.h"

#include "central/CentralSchema.h"
#include "platform/ProgramFolder.h"
#include "settings/CentralOptions.h"

namespace kx::audit {

std::string MoneyOutcomeCase(const std::string& o, const std::string& c) {
    return "CASE WHEN " + o + "[2] = 1 THEN 'done' WHEN " + o + "[2] = 2 THEN 'refused' WHEN " + o +
           "[2] = 3 THEN 'failed' WHEN " + c + " IS NOT NULL THEN CASE WHEN " + c +
           "[2] = 1 THEN 'done' ELSE 'failed' END ELSE 'unknown' END";
}

std::string SettlingColumns() {
    return "max(ARRAY[seq, outcome, coalesce(balance, -1)]) FILTER (WHERE kind = 3) AS o, "
           "max(ARRAY[seq, settlement, coalesce(balance, -1)]) FILTER (WHERE kind = 4) AS c";
}

std::string ActedCte() {
    return R"(
settling AS (
    SELECT journal_no, intent_seq, )" +
           SettlingColumns() + R"(
    FROM kx_rows WHERE intent_seq IS NOT NULL AND kind IN (3, 4)
    GROUP BY journal_no, intent_seq),
acted AS (
    SELECT r.*, )" +
           MoneyOutcomeCase("s.o", "s.c") + R"( AS state,
           CASE WHEN s.o[2] = 1 THEN nullif(s.o[3], -1)
                WHEN s.o[2] IS NULL OR s.o[2] = 4 THEN
                    CASE WHEN s.c[2] = 1 THEN nullif(s.c[3], -1) END END AS balance_after,
           coalesce(s.c[1], s.o[1]) AS settled_seq
    FROM kx_rows r
    LEFT JOIN settling s ON r.kind = 2 AND s.journal_no = r.journal_no AND s.intent_seq = r.seq)
)";
}

CentralTarget CentralTargetOf(const AuditArguments& arguments, bool needsSwitch) {
    if (arguments.database) {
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
    CentralId(db);
    return db;
}

std::string CentralRowName(const std::optional<std::string>& journalNo,
                           const std::optional<std::string>& seq) {
    return "J" + journalNo.value_or("?") + "#" + seq.value_or("?");
}

}  // namespace kx::audit
