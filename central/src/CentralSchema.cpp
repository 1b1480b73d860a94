#include "central/CentralSchema.h"

#include <array>

namespace kx {
namespace {

using Reason = CentralError::Reason;

// Version 1. The canonical bytes of a row as journal/JournalRow.h lays them out, rebuilt in SQL:
// integers little-endian, text as a u32 byte count and its UTF-8.
constexpr const char* kVersion1 = R"(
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
CREATE TABLE kx_rows (
    journal_no integer NOT NULL REFERENCES kx_journals,
    seq bigint NOT NULL,
    kind smallint NOT NULL,
    utc_ms bigint NOT NULL,
    utc_offset_s integer NOT NULL,
    shop text NOT NULL,
    counter text NOT NULL,
    program text NOT NULL,
    serial text NOT NULL,
    card_check text NOT NULL,
    balance bigint,
    points bigint,
    amount bigint NOT NULL,
    direction smallint,
    intent_seq bigint,
    outcome smallint,
    refusal smallint NOT NULL,
    settlement smallint,
    hash bytea NOT NULL,
    PRIMARY KEY (journal_no, seq)
);
-- cards: each card's rows in time order; report: money actions by day; outcomes by their intent.
CREATE INDEX kx_rows_by_card ON kx_rows (serial, utc_ms, journal_no, seq);
CREATE INDEX kx_rows_by_intent ON kx_rows (journal_no, intent_seq) WHERE intent_seq IS NOT NULL;

CREATE FUNCTION kx_le(v bigint, width integer) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE AS $$
    SELECT substring(int8send(
        ((v & 255) << 56) | (((v >> 8) & 255) << 48) | (((v >> 16) & 255) << 40) |
        (((v >> 24) & 255) << 32) | (((v >> 32) & 255) << 24) | (((v >> 40) & 255) << 16) |
        (((v >> 48) & 255) << 8) | ((v >> 56) & 255)) FROM 1 FOR width)
$$;
CREATE FUNCTION kx_text(t text) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT PARALLEL SAFE AS $$
    SELECT kx_le(octet_length(convert_to(t, 'UTF8')), 4) || convert_to(t, 'UTF8')
$$;
CREATE FUNCTION kx_chain_start(journal_id bytea) RETURNS bytea LANGUAGE sql IMMUTABLE STRICT
PARALLEL SAFE AS $$
    SELECT sha256(convert_to('KXJournal chain start', 'UTF8') || journal_id)
$$;
CREATE FUNCTION kx_row_hash(previous bytea, journal_id bytea, r kx_rows) RETURNS bytea
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT sha256(previous || '\x01'::bytea || journal_id || kx_le(r.seq, 8) ||
        kx_le(r.kind, 1) || kx_le(r.utc_ms, 8) || kx_le(r.utc_offset_s, 4) || kx_text(r.shop) ||
        kx_text(r.counter) || kx_text(r.program) || kx_text(r.serial) || kx_text(r.card_check) ||
        kx_le((r.balance IS NOT NULL)::integer, 1) || kx_le(coalesce(r.balance, 0), 4) ||
        kx_le((r.points IS NOT NULL)::integer, 1) || kx_le(coalesce(r.points, 0), 4) ||
        kx_le(r.amount, 4) || kx_le(coalesce(r.direction, 0), 1) ||
        kx_le(coalesce(r.intent_seq, 0), 8) || kx_le(coalesce(r.outcome, 0), 1) ||
        kx_le(r.refusal, 1) || kx_le(coalesce(r.settlement, 0), 1))
$$;
)";

// Migrations[i] takes the schema from version i + 1 to i + 2.
constexpr std::array<const char*, kCentralSchemaVersion - 1> kMigrations{};

std::optional<int> InstalledVersion(const CentralDatabase& db) {
    const QueryRows table = db.Query("SELECT to_regclass('kx_central') IS NOT NULL");
    if (table.rows[0][0] != "t") {
        return std::nullopt;
    }
    const QueryRows version = db.Query("SELECT max(version) FROM kx_central");
    return version.rows[0][0] ? std::stoi(*version.rows[0][0]) : 0;
}

}  // namespace

SchemaChange InitCentralSchema(const CentralDatabase& db) {
    const QueryRows encoding = db.Query(
        "SELECT pg_encoding_to_char(encoding) FROM pg_database "
        "WHERE datname = current_database()");
    if (encoding.rows.empty() || encoding.rows[0][0] != "UTF8") {
        throw CentralError(Reason::Refused,
                           "the central database must use the UTF8 encoding (createdb -E UTF8 "
                           "--locale=C.UTF-8 ...)");
    }
    // Two inits at once: the second waits for the first and then finds the schema current.
    db.Execute("BEGIN; SELECT pg_advisory_xact_lock(7306, 1)");
    try {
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
            db.Execute(kVersion1);
            db.Query(
                "INSERT INTO kx_central (version, central_id) VALUES ($1, "
                "gen_random_uuid()::text)",
                {std::to_string(kCentralSchemaVersion)});
            change.to = kCentralSchemaVersion;
        }
        for (int version = change.to; version < kCentralSchemaVersion; ++version) {
            db.Execute(kMigrations[static_cast<size_t>(version - 1)]);
            db.Query("UPDATE kx_central SET version = $1", {std::to_string(version + 1)});
            change.to = version + 1;
        }
        db.Execute("COMMIT");
        return change;
    } catch (...) {
        try {
            db.Execute("ROLLBACK");
        } catch (const CentralError&) {  // the connection is gone: so is the transaction
        }
        throw;
    }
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
    return *db.Query("SELECT central_id FROM kx_central").rows[0][0];
}

}  // namespace kx
