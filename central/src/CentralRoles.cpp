/*
 * Sets up the central database's roles and the functions through which counters ship journal rows,
 * and manages one login role per counter. CentralRolesSql returns a script that makes the
 * kx_reporting and kx_shipping group roles if missing, creates kx_counters mapping a role to its
 * shop and counter, grants read access, and defines kx_ship_* functions that check the calling
 * session's role against kx_counters before touching a journal. AddCounter creates or renews a
 * counter's login role with a fresh password and records it in kx_counters, and RemoveCounter
 * drops the recorded role and its row.
 */
#include "central/CentralRoles.h"

#include <array>

#include "crypto/SystemCrypto.h"

namespace kx {
namespace {

// The roles are the cluster's, so they are made only where missing; the tables' rights are the
// database's. A counter reaches the rows only through the functions below, which run as the
// schema's owner and check who calls them.
constexpr const char* kRolesSql = R"(
DO $$ BEGIN
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kx_reporting') THEN
        CREATE ROLE kx_reporting NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT FROM pg_roles WHERE rolname = 'kx_shipping') THEN
        CREATE ROLE kx_shipping NOLOGIN;
    END IF;
END $$;

CREATE TABLE IF NOT EXISTS kx_counters (
    role name PRIMARY KEY,
    shop text NOT NULL,
    counter text NOT NULL,
    UNIQUE (shop, counter)
);

REVOKE ALL ON kx_central, kx_journals, kx_rows, kx_counters, kx_card_blocks FROM PUBLIC;
GRANT SELECT ON kx_central, kx_journals, kx_rows, kx_counters TO kx_reporting;
GRANT SELECT ON kx_card_blocks TO kx_reporting;
-- The blocklist is every counter's to pull.
GRANT SELECT ON kx_central, kx_card_blocks TO kx_shipping;

-- The journal as the caller may ship it: a counter's role only journals of its own shop and
-- counter (a journal it ships first is bound to them), the owner any. Locks the journal's row
-- until the transaction ends, so two ships of one journal take turns.
CREATE OR REPLACE FUNCTION kx_ship_journal(id bytea, number integer) RETURNS kx_journals
LANGUAGE plpgsql AS $$
DECLARE
    my_shop text;
    my_counter text;
    is_counter boolean;
    j kx_journals;
BEGIN
    SELECT c.shop, c.counter INTO my_shop, my_counter FROM kx_counters c
        WHERE c.role = session_user;
    is_counter := FOUND;
    IF NOT is_counter AND NOT pg_has_role(session_user, current_user, 'USAGE') THEN
        RAISE EXCEPTION 'the role % is no counter of this central database (kxaudit central '
            'add-counter)', session_user USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF id IS NOT NULL THEN
        INSERT INTO kx_journals (journal_id, shop, counter)
            SELECT id, my_shop, my_counter
            WHERE NOT EXISTS (SELECT FROM kx_journals k WHERE k.journal_id = id)
            ON CONFLICT DO NOTHING;
        SELECT * INTO j FROM kx_journals k WHERE k.journal_id = id FOR NO KEY UPDATE;
    ELSE
        SELECT * INTO j FROM kx_journals k WHERE k.journal_no = number FOR NO KEY UPDATE;
    END IF;
    IF is_counter AND j.shop IS NULL THEN
        UPDATE kx_journals SET shop = my_shop, counter = my_counter
            WHERE journal_no = j.journal_no RETURNING * INTO j;
    END IF;
    IF is_counter AND (j.shop <> my_shop OR j.counter IS DISTINCT FROM my_counter) THEN
        RAISE EXCEPTION 'journal J% belongs to shop % counter %, not to shop % counter % of '
            'the role %', j.journal_no, j.shop, j.counter, my_shop, my_counter, session_user
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    RETURN j;
END $$;

-- A ship's staging table, the session's own, owned here so that nothing the caller hangs on it
-- runs with the owner's rights. The caller may only COPY rows into it.
CREATE OR REPLACE FUNCTION kx_ship_open() RETURNS void
LANGUAGE plpgsql SECURITY DEFINER AS $$
BEGIN
    CREATE TEMP TABLE IF NOT EXISTS kx_staging (LIKE kx_rows) ON COMMIT DELETE ROWS;
    IF (SELECT relowner FROM pg_class WHERE oid = 'pg_temp.kx_staging'::regclass)
            <> (SELECT oid FROM pg_roles WHERE rolname = current_user) THEN
        RAISE EXCEPTION 'a staging table kx_staging of the session''s own is in the way'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    -- To the group, not the caller: the table is the session's alone all the same, and a
    -- counter's role can be dropped while a session of it is still ending.
    GRANT INSERT ON pg_temp.kx_staging TO kx_shipping;
END $$;

-- The journal's head, for a ship to go on from: journal_no, shipped_seq, shipped_hash and who
-- shipped it so far.
CREATE OR REPLACE FUNCTION kx_ship_head(id bytea, OUT journal_no integer, OUT shipped_seq bigint,
    OUT shipped_hash bytea, OUT holder text)
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    j kx_journals := kx_ship_journal(id, NULL);
BEGIN
    journal_no := j.journal_no;
    shipped_seq := j.shipped_seq;
    shipped_hash := j.shipped_hash;
    holder := 'shop ' || coalesce(j.shop, '?') || ' counter ' || coalesce(j.counter, '?');
END $$;

-- The hash of one row of a journal the caller may ship: where a journal parts from its central
-- chain.
CREATE OR REPLACE FUNCTION kx_ship_row_hash(number integer, row_seq bigint) RETURNS bytea
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    j kx_journals := kx_ship_journal(NULL, number);
BEGIN
    RETURN (SELECT r.hash FROM kx_rows r WHERE r.journal_no = j.journal_no AND r.seq = row_seq);
END $$;

-- Appends the staged rows to the journal `number`: they must go on from its head, one seq after
-- the other, each hash following from the row before, all of the caller's shop and counter.
-- Returns the new head.
CREATE OR REPLACE FUNCTION kx_ship_staged(number integer) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER AS $$
DECLARE
    j kx_journals := kx_ship_journal(NULL, number);
    first_seq bigint;
    last_seq bigint;
    staged bigint;
    wrong bigint;
BEGIN
    IF (SELECT relowner FROM pg_class WHERE oid = 'pg_temp.kx_staging'::regclass)
            <> (SELECT oid FROM pg_roles WHERE rolname = current_user) THEN
        RAISE EXCEPTION 'the staging table is not the one kx_ship_open made'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    SELECT min(s.seq), max(s.seq), count(*) INTO first_seq, last_seq, staged
        FROM pg_temp.kx_staging s;
    IF staged = 0 THEN
        RETURN j.shipped_seq;
    END IF;
    IF j.shop IS NOT NULL AND EXISTS (SELECT FROM pg_temp.kx_staging s
            WHERE s.shop <> j.shop OR s.counter IS DISTINCT FROM j.counter)
            AND NOT pg_has_role(session_user, current_user, 'USAGE') THEN
        RAISE EXCEPTION 'rows of another shop or counter than journal J%''s', number
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF first_seq <> j.shipped_seq + 1 OR last_seq - first_seq + 1 <> staged
            OR EXISTS (SELECT FROM pg_temp.kx_staging s WHERE s.journal_no <> number) THEN
        RAISE EXCEPTION 'rows % to % (% of them) do not go on from row % of journal J%',
            first_seq, last_seq, staged, j.shipped_seq, number
            USING ERRCODE = 'data_exception';
    END IF;
    SELECT c.seq INTO wrong FROM (
        SELECT s.seq, s.hash, kx_row_hash(coalesce(lag(s.hash) OVER (ORDER BY s.seq),
            j.shipped_hash, kx_chain_start(j.journal_id)), j.journal_id, ROW(s.*)::kx_rows)
            AS recomputed
        FROM pg_temp.kx_staging s) c
        WHERE c.hash <> c.recomputed ORDER BY c.seq LIMIT 1;
    IF FOUND THEN
        RAISE EXCEPTION 'row % of journal J% does not follow from the row before it', wrong,
            number USING ERRCODE = 'data_exception';
    END IF;
    INSERT INTO kx_rows SELECT * FROM pg_temp.kx_staging;
    -- The card ledger (central/CardLedger.h) checks each row now, in this transaction.
    PERFORM kx_ledger_keep(number, first_seq, last_seq);
    UPDATE kx_journals k SET shipped_seq = last_seq, last_shipped = now(),
        shipped_hash = (SELECT s.hash FROM pg_temp.kx_staging s WHERE s.seq = last_seq),
        shop = coalesce(k.shop, (SELECT s.shop FROM pg_temp.kx_staging s WHERE s.seq = last_seq)),
        counter = coalesce(k.counter,
            (SELECT s.counter FROM pg_temp.kx_staging s WHERE s.seq = last_seq))
        WHERE k.journal_no = number;
    RETURN last_seq;
END $$;

DO $$ BEGIN
    EXECUTE format('ALTER FUNCTION kx_ship_journal(bytea, integer) SET search_path = %I, pg_temp',
        current_schema());
    EXECUTE format('ALTER FUNCTION kx_ship_open() SET search_path = %I, pg_temp',
        current_schema());
    EXECUTE format('ALTER FUNCTION kx_ship_head(bytea) SET search_path = %I, pg_temp',
        current_schema());
    EXECUTE format('ALTER FUNCTION kx_ship_row_hash(integer, bigint) SET search_path = %I, '
        'pg_temp', current_schema());
    EXECUTE format('ALTER FUNCTION kx_ship_staged(integer) SET search_path = %I, pg_temp',
        current_schema());
END $$;
REVOKE ALL ON FUNCTION kx_ship_journal(bytea, integer), kx_ship_open(), kx_ship_head(bytea),
    kx_ship_row_hash(integer, bigint), kx_ship_staged(integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION kx_ship_open(), kx_ship_head(bytea), kx_ship_row_hash(integer, bigint),
    kx_ship_staged(integer) TO kx_shipping;
)";

// 18 random bytes as 24 letters and digits of base64's URL alphabet: no quoting anywhere.
std::string NewPassword() {
    // Exactly 64 characters, so every six-bit index masked with 63 falls inside.
    constexpr std::string_view kAlphabet =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::array<uint8_t, 18> bytes{};
    crypto::RandomBytes(bytes);
    std::string password;
    // 18 bytes make six three-byte groups of four characters each, 24 in all, with no padding
    // since 18 divides by 3.
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t group =
            (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | uint32_t{bytes[i + 2]};
        // Shifts 18, 12, 6 and 0 take the group's six-bit pieces from the top: bytes 00 00 3F give
        // indices 0, 0, 0 and 63, that is "AAA_".
        for (int shift = 18; shift >= 0; shift -= 6) {
            password += kAlphabet[(group >> shift) & 63];
        }
    }
    return password;
}

}  // namespace

// Returns the whole setup script as one string. Each statement tolerates objects that already
// exist: roles are made only when missing, kx_counters only if absent, functions with OR REPLACE.
// It revokes and grants on kx_central, kx_journals, kx_rows and kx_card_blocks without creating
// them, so those tables must exist before it runs. kx_ship_journal gets no EXECUTE grant; counters
// reach it only through the SECURITY DEFINER functions, each with its search_path pinned to the
// current schema and pg_temp.
std::string CentralRolesSql() {
    // kx_ship_staged accepts staged rows only when their seqs run on from the journal's shipped
    // head without gaps or repeats: head 7 with rows 8, 9, 10 gives first 8 = 7 + 1 and 10 - 8 + 1
    // = 3 rows, while rows 8 and 10 alone give 3 against 2 and fail. Each row's hash must equal
    // kx_row_hash of the row before it, of the head's hash, or of the chain start when the journal
    // has none; then the rows are inserted, kx_ledger_keep runs on them and the head moves to the
    // last seq.
    return kRolesSql;
}

std::string CounterRoleName(const std::string& shop, const std::string& counter) {
    return "kx_counter_" + shop + "_" + counter;
}

CounterLogin AddCounter(const CentralDatabase& db, const std::string& shop,
                        const std::string& counter) {
    // Checked before any password is made or statement sent.
    if (shop.empty() || counter.empty()) {
        throw CentralError(CentralError::Reason::Refused, "a counter needs a shop and a counter");
    }
    CounterLogin login{CounterRoleName(shop, counter), NewPassword()};
    // PostgreSQL keeps identifiers to 63 bytes and would shorten a longer name, so such a name is
    // refused instead of created under another; size() counts bytes, not characters.
    if (login.role.size() > 63) {
        throw CentralError(CentralError::Reason::Refused,
                           "the role name " + login.role + " is longer than 63 bytes");
    }
    // Only the SCRAM verifier goes to the server, so no statement log can show the password.
    const std::string verifier = db.EncryptPassword(login.password, login.role);
    // The role, its grant and its kx_counters row commit together; an exception from any step
    // leaves the transaction's destructor to roll all of them back.
    CentralTransaction transaction(db);
    // An existing role is altered instead of created, so adding a counter again gives its role a
    // new password.
    const bool exists =
        db.Query("SELECT 1 FROM pg_roles WHERE rolname = $1", {login.role}).rows.size() == 1;
    db.Execute(db.QueryValue<std::string>(
        exists ? "SELECT format('ALTER ROLE %I LOGIN PASSWORD %L', $1::text, $2::text)"
               : "SELECT format('CREATE ROLE %I LOGIN PASSWORD %L', $1::text, $2::text)",
        {login.role, verifier}));
    // Same two-step build for the grant into kx_shipping, the group the kx_ship_* functions are
    // granted to.
    db.Execute(db.QueryValue<std::string>("SELECT format('GRANT kx_shipping TO %I', $1::text)",
                                          {login.role}));
    // Deleting by role or by shop and counter clears any row that would clash with the primary key
    // or the UNIQUE pair, so the insert below replaces an earlier mapping of either.
    db.Query("DELETE FROM kx_counters WHERE role = $1 OR (shop = $2 AND counter = $3)",
             {login.role, shop, counter});
    db.Query("INSERT INTO kx_counters (role, shop, counter) VALUES ($1, $2, $3)",
             {login.role, shop, counter});
    // The login is returned only after the commit, so the password handed back belongs to a
    // committed role.
    transaction.Commit();
    return login;
}

bool RemoveCounter(const CentralDatabase& db, const std::string& shop, const std::string& counter) {
    // Takes the role name recorded in kx_counters rather than rebuilding it with CounterRoleName;
    // no row means no such counter, and false is returned with nothing changed.
    const QueryRows role =
        db.Query("SELECT role FROM kx_counters WHERE shop = $1 AND counter = $2", {shop, counter});
    if (role.rows.empty()) {
        return false;
    }
    const std::string name = FieldAs<std::string>(role.rows[0][0]);
    // Opens no transaction itself, so the DROP ROLE and the DELETE each commit alone unless the
    // caller holds one open; IF EXISTS lets a role that is already gone still have its row
    // removed.
    db.Execute(
        db.QueryValue<std::string>("SELECT format('DROP ROLE IF EXISTS %I', $1::text)", {name}));
    db.Query("DELETE FROM kx_counters WHERE role = $1", {name});
    return true;
}

}  // namespace kx
