#include "central/CentralSchema.h"

#include <array>

#include "central/CardBlocks.h"
#include "central/CardCredits.h"
#include "central/CardLedger.h"
#include "central/CentralRoles.h"
#include "central/CentralRows.h"

namespace kx {
namespace {

using Reason = CentralError::Reason;

// The schema as made today; a database made by an older kxaudit is brought here by kMigrations.
// The rows' table and hash come from the column table (CentralRows.h).
constexpr const char* kTablesBeforeRows = R"(
CREATE TABLE kx_central (
    version integer NOT NULL,
    central_id text NOT NULL,
    created timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE kx_journals (
    journal_no integer GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    journal_id bytea NOT NULL UNIQUE CHECK (length(journal_id) = 16),
    shipped_seq bigint NOT NULL DEFAULT 0,
    shipped_hash bytea,
    shop text,
    counter text,
    first_shipped timestamptz NOT NULL DEFAULT now(),
    last_shipped timestamptz
);
)";

constexpr const char* kIndexes = R"(
-- cards: each card's rows in time order; report: money actions by day; outcomes by their intent.
CREATE INDEX kx_rows_by_card ON kx_rows (serial, utc_ms, journal_no, seq);
CREATE INDEX kx_rows_by_intent ON kx_rows (journal_no, intent_seq) WHERE intent_seq IS NOT NULL;

CREATE FUNCTION kx_chain_start(journal_id bytea) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE AS $$
    SELECT sha256(convert_to('KXJournal chain start', 'UTF8') || journal_id)
$$;
)";

// What version 9 dropped: the one encoder for every width (its byte swaps cost the ship's check of
// each row more than the rest of it), and the foreign key from kx_rows to kx_journals, which the
// server checked row by row at a cost as high as the rest of the insert. Rows only arrive through
// kx_ship_staged, which takes their journal number from the journal's row it holds locked.
constexpr const char* kDroppedForShipSpeed = R"(
ALTER TABLE kx_rows DROP CONSTRAINT IF EXISTS kx_rows_journal_no_fkey;
DROP FUNCTION IF EXISTS kx_le(bigint, integer);
)";

std::string CurrentSchema() {
    return kTablesBeforeRows + CentralRowsTableSql() + kIndexes + CentralRowHashSql() +
           CardBlocksSchemaSql() + CentralRolesSql() + CardCreditsTableSql() +
           CardCreditsAccessSql() + CardLedgerSchemaSql();
}

// Migrations[i] takes the schema from version i + 1 to i + 2.
const std::array<std::string (*)(), kCentralSchemaVersion - 1> kMigrations{
    // 2: a range check on every column, and a hash over every byte of each (version 1 hashed
    // only the low bytes of some, so a changed amount could keep its hash).
    [] { return CentralRangeChecksSql() + CentralRowHashSql(ColumnsBeforePurseCounter()); },
    // 3: the blocklist.
    CardBlocksSchemaSql,
    // 4: the reporting and shipping roles; counters ship through functions that check them.
    CentralRolesSql,
    // 5: the same text bytes, made by a function the planner can inline.
    [] { return CentralRowHashSql(ColumnsBeforePurseCounter()); },
    // 6: the binding row, a sixth kind.
    [] { return CentralRangeCheckAgainSql("kind"); },
    // 7: the purse counter of secured cards.
    CentralPurseCounterSql,
    // 8: credits waiting for their card, and the functions counters claim them through.
    [] { return CardCreditsTableSql() + CardCreditsAccessSql(); },
    // 9: the same bytes by an encoder for each width, and no foreign key checked row by row.
    [] { return std::string(kDroppedForShipSpeed) + CentralRowHashSql(); },
    // 10: the card ledger and the auto-block policy; a database with rows has it built by the
    // first kxaudit cards --central.
    CardLedgerSchemaSql,
    // 11: the same ledger, kept by look-ups that go by key whatever the planner's statistics of
    // a journal being shipped.
    CardLedgerUpkeepSql,
};

std::optional<int> InstalledVersion(const CentralDatabase& db) {
    if (!db.QueryValue<bool>("SELECT to_regclass('kx_central') IS NOT NULL")) {
        return std::nullopt;
    }
    return static_cast<int>(
        db.QueryValue<std::optional<int64_t>>("SELECT max(version) FROM kx_central").value_or(0));
}

}  // namespace

SchemaChange InitCentralSchema(const CentralDatabase& db) {
    const std::string encoding = db.QueryValue<std::string>(
        "SELECT pg_encoding_to_char(encoding) FROM pg_database "
        "WHERE datname = current_database()");
    if (encoding != "UTF8") {
        throw CentralError(Reason::Refused,
                           "the central database must use the UTF8 encoding (createdb -E UTF8 "
                           "--locale=C.UTF-8 ...)");
    }
    // Two inits at once: the second waits for the first and then finds the schema current.
    CentralTransaction transaction(db);
    db.Query("SELECT pg_advisory_xact_lock(7306, 1)");
    SchemaChange change;
    change.from = InstalledVersion(db).value_or(0);
    change.to = change.from;
    if (change.from > kCentralSchemaVersion) {
        throw CentralError(Reason::NotReady, "the central database has schema version " +
                                                 std::to_string(change.from) +
                                                 ", newer than this kxaudit's " +
                                                 std::to_string(kCentralSchemaVersion));
    }
    if (change.from == 0) {
        db.Execute(CurrentSchema());
        db.Query(
            "INSERT INTO kx_central (version, central_id) VALUES ($1, "
            "gen_random_uuid()::text)",
            {std::to_string(kCentralSchemaVersion)});
        change.to = kCentralSchemaVersion;
    }
    for (int version = change.to; version < kCentralSchemaVersion; ++version) {
        db.Execute(kMigrations[static_cast<size_t>(version - 1)]());
        db.Query("UPDATE kx_central SET version = $1", {std::to_string(version + 1)});
        change.to = version + 1;
    }
    if (change.from == kCentralSchemaVersion) {
        // Roles dropped by hand, or a cluster restored without them.
        db.Execute(CentralRolesSql() + CardCreditsAccessSql());
    }
    transaction.Commit();
    return change;
}

std::string CentralId(const CentralDatabase& db) {
    const std::optional<int> version = InstalledVersion(db);
    if (!version || *version != kCentralSchemaVersion) {
        throw CentralError(
            Reason::NotReady,
            "the central database (" + db.target().Describe() + ") " +
                (version ? "has schema version " + std::to_string(*version) + ", this kxaudit " +
                               std::to_string(kCentralSchemaVersion)
                         : std::string("has no central schema")) +
                ": run kxaudit central init");
    }
    return db.QueryValue<std::string>("SELECT central_id FROM kx_central");
}

}  // namespace kx
