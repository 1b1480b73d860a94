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

namespace {

// state, balance_after and settled_seq of an intent from `o` and `c` of SettlingColumns().
std::string SettledColumns(const std::string& o, const std::string& c) {
    return MoneyOutcomeCase(o, c) + " AS state,\n    CASE WHEN " + o + "[2] = 1 THEN nullif(" + o +
           "[3], -1) WHEN " + o + "[2] IS NULL OR " + o + "[2] = 4 THEN CASE WHEN " + c +
           "[2] = 1 THEN nullif(" + c + "[3], -1) END END AS balance_after,\n    coalesce(" + c +
           "[1], " + o + "[1]) AS settled_seq";
}

}  // namespace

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

std::string SettledLateral(const std::string& intent) {
    return "(SELECT " + SettledColumns("x.o", "x.c") + "\n    FROM (SELECT " + SettlingColumns() +
           " FROM kx_rows WHERE " + intent + ".kind = 2 AND journal_no = " + intent +
           ".journal_no AND intent_seq = " + intent + ".seq AND kind IN (3, 4)) x)";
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
