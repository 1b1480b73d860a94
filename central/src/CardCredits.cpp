/*
 * Keeps credits owed to cards: an amount of cents, for a serial, that a counter claims once and
 * applies. Credits are added by hand or by ReplaceCard, which blocks the lost card and moves its
 * last known balance to the replacement. Counters list the pending credits, then claim or release
 * them through SECURITY DEFINER functions that resolve the calling role to its shop and counter. A
 * claim is a conditional UPDATE on an unclaimed row, so of two claims of one credit only one gets
 * the cents.
 */
#include "central/CardCredits.h"

#include "central/CardBlocks.h"
#include "central/CardLedger.h"

namespace kx {
namespace {

using Reason = CentralError::Reason;

// cents spans 1 to 2^32-1, the range the uint32_t casts below assume. replaces is unique, so each
// lost card can be replaced once. The last CHECK keeps claimed, claimed_by and claim_shop all set
// or all NULL, while claim_counter may stay NULL.
constexpr const char* kTableSql = R"(
CREATE TABLE kx_card_credits (
    id bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    serial text NOT NULL CHECK (serial ~ '^[0-9A-F]{8}$'),
    cents bigint NOT NULL CHECK (cents BETWEEN 1 AND 4294967295),
    reason text NOT NULL CHECK (reason <> '' AND reason !~ '[[:cntrl:]]'
                                AND octet_length(reason) <= 255),
    replaces text UNIQUE CHECK (replaces ~ '^[0-9A-F]{8}$' AND replaces <> serial),
    created timestamptz NOT NULL DEFAULT now(),
    created_by text NOT NULL DEFAULT current_user,
    claimed timestamptz,
    claimed_by text,
    claim_shop text,
    claim_counter text,
    CHECK ((claimed IS NULL) = (claimed_by IS NULL) AND (claimed IS NULL) = (claim_shop IS NULL))
);
CREATE INDEX kx_card_credits_pending ON kx_card_credits (id) WHERE claimed IS NULL;
)";

// As the ship's functions do: they run as the schema's owner and check who calls them. A
// counter's role claims as its own shop and counter, the owner as the ones it names.
constexpr const char* kAccessSql = R"(
CREATE OR REPLACE FUNCTION kx_credit_caller(given_shop text, given_counter text, OUT shop text,
    OUT counter text)
LANGUAGE plpgsql AS $$
BEGIN
    SELECT c.shop, c.counter INTO shop, counter FROM kx_counters c WHERE c.role = session_user;
    IF NOT FOUND THEN
        IF NOT pg_has_role(session_user, current_user, 'USAGE') THEN
            RAISE EXCEPTION 'the role % is no counter of this central database (kxaudit central '
                'add-counter)', session_user USING ERRCODE = 'insufficient_privilege';
        END IF;
        shop := given_shop;
        counter := given_counter;
    END IF;
END $$;

-- Claims a pending credit of the card: the cents to apply, or NULL when it is not pending (a
-- second claim of it waits for the first to commit, then finds it claimed).
CREATE OR REPLACE FUNCTION kx_claim_credit(credit bigint, card text, given_shop text,
    given_counter text) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    me record;
    claimed_cents bigint;
BEGIN
    SELECT * INTO me FROM kx_credit_caller(given_shop, given_counter);
    UPDATE kx_card_credits k SET claimed = now(), claimed_by = session_user,
        claim_shop = me.shop, claim_counter = me.counter
        WHERE k.id = credit AND k.serial = card AND k.claimed IS NULL
        RETURNING k.cents INTO claimed_cents;
    RETURN claimed_cents;
END $$;

-- Makes a credit the calling counter claimed pending again.
CREATE OR REPLACE FUNCTION kx_release_credit(credit bigint, given_shop text, given_counter text)
RETURNS boolean
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    me record;
BEGIN
    SELECT * INTO me FROM kx_credit_caller(given_shop, given_counter);
    UPDATE kx_card_credits k SET claimed = NULL, claimed_by = NULL, claim_shop = NULL,
        claim_counter = NULL
        WHERE k.id = credit AND k.claimed_by = session_user AND k.claim_shop = me.shop
            AND k.claim_counter IS NOT DISTINCT FROM me.counter;
    RETURN FOUND;
END $$;

DO $$ BEGIN
    EXECUTE format('ALTER FUNCTION kx_credit_caller(text, text) SET search_path = %I, pg_temp',
        current_schema());
    EXECUTE format('ALTER FUNCTION kx_claim_credit(bigint, text, text, text) SET search_path = '
        '%I, pg_temp', current_schema());
    EXECUTE format('ALTER FUNCTION kx_release_credit(bigint, text, text) SET search_path = %I, '
        'pg_temp', current_schema());
END $$;
REVOKE ALL ON kx_card_credits FROM PUBLIC;
REVOKE ALL ON FUNCTION kx_credit_caller(text, text), kx_claim_credit(bigint, text, text, text),
    kx_release_credit(bigint, text, text) FROM PUBLIC;
GRANT SELECT ON kx_card_credits TO kx_reporting, kx_shipping;
GRANT EXECUTE ON FUNCTION kx_claim_credit(bigint, text, text, text),
    kx_release_credit(bigint, text, text) TO kx_shipping;
)";

}  // namespace

std::string CardCreditsTableSql() {
    return kTableSql;
}

std::string CardCreditsAccessSql() {
    return kAccessSql;
}

// A credit of 0 cents fails the table's CHECK and throws; otherwise the new credit is pending at
// once, and its generated id is returned.
int64_t AddCredit(const CentralDatabase& db, const std::string& serial, uint32_t cents,
                  const std::string& reason) {
    return db.QueryValue<int64_t>(
        "INSERT INTO kx_card_credits (serial, cents, reason) VALUES ($1, $2, $3) RETURNING id",
        {serial, std::to_string(cents), reason});
}

std::optional<uint32_t> LastKnownBalance(const CentralDatabase& db, const std::string& serial) {
    // The ledger holds it when it holds every shipped row. Else the rows tell it: reads, done
    // outcomes and confirmations carry the balance the card held then; an intent's is the one
    // read before it, which a read row already tells.
    const QueryRows last = db.Query(
        CardLedgerWhole(db)
            ? "SELECT balance FROM kx_card_ledger WHERE serial = $1 AND balance IS NOT NULL"
            : "SELECT balance FROM kx_rows WHERE serial = $1 AND kind IN (1, 3, 4) AND balance IS "
              "NOT NULL ORDER BY utc_ms DESC, journal_no DESC, seq DESC LIMIT 1",
        {serial});
    // A card with no row carrying a balance, or a ledger row whose balance is NULL, gives nullopt;
    // the ledger query needs no ordering because serial is its key.
    if (last.rows.empty()) {
        return std::nullopt;
    }
    // The bigint column is narrowed to the card's 32-bit value.
    return static_cast<uint32_t>(FieldAs<int64_t>(last.rows[0][0]));
}

// These are three separate steps, not one transaction: the duplicate check, the block (committed
// by BlockCard), then the credit insert.
Replacement ReplaceCard(const CentralDatabase& db, const std::string& lost,
                        const std::string& replacement) {
    const QueryRows before =
        db.Query("SELECT serial, id FROM kx_card_credits WHERE replaces = $1", {lost});
    // Refuses before anything is written when a credit already replaces this card, putting that
    // replacement's serial and credit id into the message.
    if (!before.rows.empty()) {
        throw CentralError(Reason::Refused,
                           "card " + lost + " was replaced by card " +
                               FieldAs<std::string>(before.rows[0][0]) + " before (credit " +
                               FieldAs<std::string>(before.rows[0][1]) + "): nothing changed");
    }
    const std::optional<uint32_t> balance = LastKnownBalance(db, lost);
    // Checked before the block, so a card whose balance is unknown is neither blocked nor
    // credited.
    if (!balance) {
        throw CentralError(Reason::Refused,
                           "no row shipped to the central database tells the "
                           "balance of card " +
                               lost + ": nothing changed");
    }
    // Blocked first: a run cut short after it only needs running again, and a second credit is
    // refused by the table.
    Replacement done;
    done.cardListVersion = BlockCard(db, lost, "已补卡 " + replacement, "person");
    done.cents = *balance;
    // A zero balance blocks the card but adds no credit, which the cents CHECK would refuse, and
    // creditId keeps its initial value. A rerun then finds no replacing credit and blocks the card
    // again under a new version.
    if (*balance > 0) {
        done.creditId = db.QueryValue<int64_t>(
            "INSERT INTO kx_card_credits (serial, cents, reason, replaces) VALUES ($1, $2, $3, "
            "$4) RETURNING id",
            {replacement, std::to_string(*balance), "挂失补卡，原卡 " + lost, lost});
    }
    return done;
}

std::vector<PendingCredit> PendingCredits(const CentralDatabase& db) {
    // The partial index kx_card_credits_pending serves this filter; ordering by id lists credits
    // in the order the identity column numbered them.
    const QueryRows rows = db.Query(
        "SELECT id, serial, cents, reason FROM kx_card_credits WHERE claimed IS NULL ORDER BY id");
    std::vector<PendingCredit> credits;
    for (const auto& row : rows.rows) {
        credits.push_back({FieldAs<int64_t>(row[0]), FieldAs<std::string>(row[1]),
                           static_cast<uint32_t>(FieldAs<int64_t>(row[2])),
                           FieldAs<std::string>(row[3])});
    }
    return credits;
}

std::optional<uint32_t> ClaimCredit(const CentralDatabase& db, int64_t id,
                                    const std::string& serial, const std::string& shop,
                                    const std::string& counter) {
    // kx_claim_credit returns NULL, read here as nullopt, when the credit is already claimed or
    // belongs to another serial. It raises when the caller is neither a listed counter role nor a
    // member of the owner's role.
    const auto cents = db.QueryValue<std::optional<int64_t>>(
        "SELECT kx_claim_credit($1, $2, $3, $4)", {std::to_string(id), serial, shop, counter});
    if (!cents) {
        return std::nullopt;
    }
    return static_cast<uint32_t>(*cents);
}

bool ReleaseCredit(const CentralDatabase& db, int64_t id, const std::string& shop,
                   const std::string& counter) {
    // True only when the credit was claimed by this same session role for the same shop and
    // counter, with a NULL counter matching a NULL one; any other credit is left as it is.
    return db.QueryValue<bool>("SELECT kx_release_credit($1, $2, $3)",
                               {std::to_string(id), shop, counter});
}

}  // namespace kx
