/*
 * Keeps the card blocklist as versioned rows. Every block or unblock takes a serialising lock and
 * gives the card the next version. A counter pulls either the whole list or, when its held copy
 * came from this same database and is not ahead of it, only the changes since its version,
 * together with the pending credits, all read in one snapshot.
 */
#include "central/CardBlocks.h"

#include "central/CardCredits.h"
#include "central/CentralSchema.h"

namespace kx {
namespace {

// One above the highest version, so 1 on an empty table; the value stays unique only because
// ListChange holds its lock until the commit.
constexpr const char* kNextVersion = "(SELECT coalesce(max(version), 0) + 1 FROM kx_card_blocks)";

// A change of the list. It takes this lock until it commits, so versions commit in their order and
// a counter that fetched up to version n never misses a change numbered n or below.
class ListChange : public CentralTransaction {
  public:
    explicit ListChange(const CentralDatabase& db) : CentralTransaction(db) {
        db.Query("SELECT pg_advisory_xact_lock(7306, 2)");
    }
};

}  // namespace

std::string CardBlocksSchemaSql() {
    return R"(
CREATE TABLE kx_card_blocks (
    serial text PRIMARY KEY CHECK (serial ~ '^[0-9A-F]{8}$'),
    blocked boolean NOT NULL,
    reason text NOT NULL CHECK (reason <> '' AND reason !~ '[[:cntrl:]]'
                                AND octet_length(reason) <= 255),
    source text NOT NULL CHECK (source IN ('person', 'ledger')),
    version bigint NOT NULL UNIQUE,
    changed timestamptz NOT NULL DEFAULT now(),
    changed_by text NOT NULL DEFAULT current_user
);
)";
}

// A card already listed, blocked or not, is updated in place and moved to a fresh version, so a
// pull made since its old version sees it again.
int64_t BlockCard(const CentralDatabase& db, const std::string& serial, const std::string& reason,
                  const std::string& source) {
    ListChange change(db);
    const int64_t version = db.QueryValue<int64_t>(
        std::string("INSERT INTO kx_card_blocks (serial, blocked, reason, source, version) "
                    "VALUES ($1, true, $2, $3, ") +
            kNextVersion +
            ") ON CONFLICT (serial) DO UPDATE SET blocked = true, reason = EXCLUDED.reason, "
            "source = EXCLUDED.source, version = EXCLUDED.version, changed = now(), "
            "changed_by = current_user RETURNING version",
        {serial, reason, source});
    change.Commit();
    return version;
}

// Returns nullopt, and changes nothing, when the card is not listed or is already unblocked; the
// empty transaction still commits.
std::optional<int64_t> UnblockCard(const CentralDatabase& db, const std::string& serial) {
    ListChange change(db);
    const QueryRows version = db.Query(
        std::string("UPDATE kx_card_blocks SET blocked = false, version = ") + kNextVersion +
            ", changed = now(), changed_by = current_user WHERE serial = $1 AND blocked "
            "RETURNING version",
        {serial});
    change.Commit();
    if (version.rows.empty()) {
        return std::nullopt;
    }
    return FieldAs<int64_t>(version.rows[0][0]);
}

CardListPull PullCardList(const CentralDatabase& db, const std::optional<CardList>& held) {
    // One snapshot: the changes and the version they lead to.
    CentralTransaction snapshot(db, "ISOLATION LEVEL REPEATABLE READ READ ONLY");
    CardListPull pull;
    const std::string database = CentralId(db);
    const int64_t current =
        db.QueryValue<int64_t>("SELECT coalesce(max(version), 0) FROM kx_card_blocks");
    // A held list from another database id, or with a version above the current one, is not
    // continued and the whole list is sent instead: for example, held version 9 against a current
    // 7 starts over.
    const bool continues = held && held->database == database && held->version <= current;
    if (continues) {
        pull.list = *held;
        pull.since = held->version;
    }
    pull.list.database = database;
    pull.list.version = current;
    // The whole list leaves unblocked cards out; changes since a version bring them too.
    const QueryRows changes = db.Query(
        "SELECT serial, blocked, reason FROM kx_card_blocks WHERE version > $1 AND "
        "(blocked OR $1 > 0) ORDER BY version",
        {std::to_string(pull.since)});
    // Applied in version order, so a card blocked at version 8 and unblocked at 9 ends up absent;
    // a text field of "t" is PostgreSQL's true.
    for (const auto& change : changes.rows) {
        if (change[1] == "t") {
            pull.list.blocked[*change[0]] = *change[2];
        } else {
            pull.list.blocked.erase(*change[0]);
        }
    }
    pull.changes = static_cast<int64_t>(changes.rows.size());
    // Read inside the same snapshot, so the credits belong to the same moment as the list version
    // sent.
    pull.list.credits = PendingCredits(db);
    snapshot.Commit();
    return pull;
}

}  // namespace kx
