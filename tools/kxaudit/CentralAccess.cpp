#include "CentralAccess.h"

#include "central/CentralSchema.h"
#include "settings/CentralOptions.h"
#include "simreader/Platform.h"

namespace kx::audit {
namespace {

template <typename T>
std::optional<T> OptionalNumber(const std::optional<std::string>& text) {
    return text ? std::optional(static_cast<T>(std::stoll(*text))) : std::nullopt;
}

}  // namespace

std::string ActionState(const std::string& o, const std::string& c) {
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
           ActionState("s.o", "s.c") + R"( AS state,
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
        return TargetFromConnInfo(*arguments.database);
    }
    const CentralOptions options = LoadCentralOptions(sim::ProgramFolder());
    if (needsSwitch && !options.enabled) {
        throw UsageError(
            "shipping is switched off ([KXJournal] Central=0 in DataBase/KXConF.ini beside "
            "kxaudit): set Central=1, or name the database with --to CONNINFO");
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

std::string RowColumns(const std::string& prefix) {
    std::string columns;
    for (const char* name : {"seq", "kind", "utc_ms", "utc_offset_s", "shop", "counter", "program",
                             "serial", "card_check", "balance", "points", "amount", "direction",
                             "intent_seq", "outcome", "refusal", "settlement"}) {
        columns += (columns.empty() ? "" : ", ") + prefix + "." + name;
    }
    return columns;
}

JournalRow RowFrom(const std::vector<std::optional<std::string>>& fields, size_t first) {
    const auto at = [&](size_t i) { return fields.at(first + i); };
    JournalRow row;
    row.seq = std::stoll(at(0).value_or("0"));
    row.kind = static_cast<RowKind>(std::stoi(at(1).value_or("0")));
    row.utcMillis = std::stoll(at(2).value_or("0"));
    row.utcOffsetSeconds = std::stoi(at(3).value_or("0"));
    row.shop = at(4).value_or("");
    row.counter = at(5).value_or("");
    row.program = at(6).value_or("");
    row.serial = at(7).value_or("");
    row.check = at(8).value_or("");
    row.balance = OptionalNumber<uint32_t>(at(9));
    row.points = OptionalNumber<uint32_t>(at(10));
    row.amount = static_cast<uint32_t>(std::stoll(at(11).value_or("0")));
    row.direction = OptionalNumber<MoneyDirection>(at(12));
    row.intentSeq = OptionalNumber<int64_t>(at(13)).value_or(0);
    row.outcome = OptionalNumber<MoneyOutcome>(at(14));
    row.refusal = static_cast<Refusal>(std::stoi(at(15).value_or("0")));
    row.settlement = OptionalNumber<Settlement>(at(16));
    return row;
}

}  // namespace kx::audit
