/*
 * Keeps a per-card ledger in the central database: for each serial, the expected next balance
 * after the last row on its balance line, and findings wherever a row's balance matches neither
 * expectation of the row before it. kx_ledger_keep updates this incrementally for one journal's
 * seq range, while RebuildCardLedger recomputes everything in one locked transaction. Findings are
 * classed lowered, raised or conflict, and a card's state follows its worst finding. When
 * auto_block is on, kx_ledger_block lists raised or conflicting cards, and kx_ledger_lift takes
 * the ledger's own blocks off cards no longer in those states.
 */
#include "central/CardLedger.h"

#include "central/CentralRows.h"
#include "central/MoneyActionSql.h"

namespace kx {
namespace {

// ledger_whole starts true only when kx_rows is empty, since a ledger created over existing rows
// lacks them until RebuildCardLedger runs. balance and balance_if_made hold expect1 and expect2 of
// the row at row_*, and change_* holds the card's last done intent. Each finding is keyed by the
// row it concerns.
constexpr const char* kTables = R"(
ALTER TABLE kx_central ADD COLUMN auto_block boolean NOT NULL DEFAULT true,
    ADD COLUMN ledger_whole boolean NOT NULL DEFAULT true;
UPDATE kx_central SET ledger_whole = NOT EXISTS (SELECT FROM kx_rows);

CREATE TABLE kx_card_ledger (
    serial text PRIMARY KEY,
    first_seen bigint NOT NULL,
    last_seen bigint NOT NULL,
    balance bigint,
    balance_if_made bigint,
    row_utc_ms bigint,
    row_journal integer,
    row_seq bigint,
    purse_counter bigint,
    change_utc_ms bigint,
    change_journal integer,
    change_seq bigint,
    state text NOT NULL DEFAULT 'ok' CHECK (state IN ('ok', 'lowered', 'raised', 'conflict'))
);
CREATE TABLE kx_ledger_findings (
    journal_no integer NOT NULL,
    seq bigint NOT NULL,
    serial text NOT NULL,
    utc_ms bigint NOT NULL,
    kind text NOT NULL CHECK (kind IN ('lowered', 'raised', 'conflict')),
    balance bigint NOT NULL,
    prev1 bigint NOT NULL,
    prev2 bigint,
    prev_journal integer NOT NULL,
    prev_seq bigint NOT NULL,
    prev_basis2 bigint,
    behind_journal integer,
    behind_seq bigint,
    behind_settled bigint,
    found timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (journal_no, seq)
);
CREATE INDEX kx_ledger_findings_by_card ON kx_ledger_findings (serial, utc_ms, journal_no, seq);
)";

// "CROSS JOIN LATERAL (...) st": what became of the intent `r` (MoneyActionSql.h).
std::string SettledLateralSt(const std::string& r) {
    // Every look-up of what became of a row goes through this, so the lateral alias is always st.
    return "CROSS JOIN LATERAL " + SettledLateral(r) + " st";
}

// `columns` of the rows `from` (a FROM clause whose alias r has kx_rows' kind, journal_no, seq,
// balance, amount and direction) with what each leads to expect next: its own balance, or for a
// payment or recharge what became of it; while its outcome is unknown, either.
std::string ExpectedSql(const std::string& columns, const std::string& from) {
    // Output columns are `columns`, then state, then the expectation columns; the expected CTE of
    // kx_ledger_keep lines a hand-built row up against this order in a UNION ALL, eleven columns
    // each.
    return "SELECT " + columns + ", st.state,\n    " + ExpectationColumnsSql("r", "st") +
           "\nFROM " + from + "\n" + SettledLateralSt("r");
}

// The rows of `placed` (serial, utc_ms, journal_no, seq, ...) with the balance each shows and
// what it leads to expect next.
std::string ExpectedOfPlacedSql(const std::string& placed) {
    // `placed` must carry journal_no and seq to find each row; the balance and kind come from
    // kx_rows, not from `placed`.
    return ExpectedSql("p.*, r.balance, r.kind", placed +
                                                     " p JOIN kx_rows r ON r.journal_no = "
                                                     "p.journal_no AND r.seq = p.seq");
}

// A row of the card's balance line: outcomes aside, each row that shows a balance.
constexpr const char* kShown = "r.kind <> 3 AND r.balance IS NOT NULL";
// What the upkeep carries of each row of r on a card's balance line.
constexpr const char* kLineColumns =
    "r.serial, r.utc_ms, r.journal_no, r.seq, r.kind, r.balance, r.amount, r.direction";

// The finding's kind: a conflict when a recorded change took the card away from this very
// balance (`behind` is not NULL), else above or below what was expected; `f.` qualifies the
// finding's columns.
std::string KindSql(const std::string& behind, const std::string& f = "") {
    // greatest ignores NULL, so a missing prev2 compares with prev1 alone: with prev1 500 and
    // prev2 NULL, 800 is raised and 300 lowered; with prev1 500 and prev2 200, 300 is still
    // lowered. kx_ledger_keep passes NULL here, so its conflicts come only from RestateSql.
    return "CASE WHEN " + behind + " IS NOT NULL THEN 'conflict' WHEN " + f +
           "balance > greatest(" + f + "prev1, " + f + "prev2) THEN 'raised' ELSE 'lowered' END";
}

// Each finding of the cards `cards` classified again and each card's state from its findings.
std::string RestateSql(const std::string& cards) {
    // The first UPDATE reads each finding again as f2, joined by key, because the lateral look-up
    // cannot refer to the UPDATE's target f; a finding with no earlier done intent at its balance
    // gets NULL behind columns. The second UPDATE gives each card its worst kind (conflict, then
    // raised, then lowered), and 'ok' when it has no findings left, since max over no rows is
    // NULL.
    return "UPDATE kx_ledger_findings f SET behind_journal = b.journal_no, behind_seq = b.seq, "
           "behind_settled = b.settled_seq, kind = " +
           KindSql("b.seq", "f.") +
           "\n"
           "    FROM kx_ledger_findings f2 LEFT JOIN LATERAL (" +
           LeftBehindSql("f2") + R"() b ON true
    WHERE f.serial = ANY ()" +
           cards + R"() AND f2.journal_no = f.journal_no AND f2.seq = f.seq;
    UPDATE kx_card_ledger l SET state = coalesce((
        SELECT CASE max(CASE kind WHEN 'conflict' THEN 3 WHEN 'raised' THEN 2 ELSE 1 END)
               WHEN 3 THEN 'conflict' WHEN 2 THEN 'raised' WHEN 1 THEN 'lowered' END
        FROM kx_ledger_findings f WHERE f.serial = l.serial), 'ok')
    WHERE l.serial = ANY ()" +
           cards + ");\n";
}

// kx_ledger_keep: the batch's rows, the rows right after them in their cards' lines, and the
// intents shipped before whose outcome came now, checked against the row before each; then each
// card's standing, and the blocklist as the policy says.
std::string KeepFunctionSql() {
    // kx_ledger_keep works on the rows of journal `number` with seq from first_seq to last_seq.
    // Cards already in a state other than ok are restated even without a new finding, as is every
    // card whose findings were dropped, added or updated. Only newly inserted findings, told apart
    // by xmax = 0, reach kx_ledger_block.
    const std::string columns = kLineColumns;
    // `before` opens a look-up of the same card's rows on its balance line by t.serial; the
    // function appends the position test and ordering twice, once for the nearest row before a
    // touched row and once for the nearest after.
    const std::string before = "\n            (SELECT " + columns +
                               " FROM kx_rows r\n             WHERE r.serial = t.serial AND " +
                               kShown;
    // After the cards are upserted in serial order, one chained statement does the work. Touched
    // rows are the batch's rows on a balance line, plus intents shipped earlier whose kind 3 or 4
    // row came in this batch. A card whose touched rows all follow the ledger's last row is
    // compared against one row built from the ledger's stored expectations; for the rest, each
    // touched row's nearest neighbours come from kx_rows. lag gives every row the expectations
    // before it. Touched rows and the rows after them are rechecked, findings are dropped or
    // written, and the ledger's last row and change only move forward.
    return R"(
CREATE OR REPLACE FUNCTION kx_ledger_keep(number integer, first_seq bigint, last_seq bigint)
RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    restate text[];
    added_j integer[];
    added_s bigint[];
    stood_any boolean;
BEGIN
    -- Each card of the batch, locked in serial order: ships of one card take turns, and the later
    -- one sees the rows of the earlier.
    WITH seen AS (
        INSERT INTO kx_card_ledger AS l (serial, first_seen, last_seen, purse_counter)
        SELECT serial, min(utc_ms), max(utc_ms), max(purse_counter) FROM kx_rows
        WHERE journal_no = number AND seq BETWEEN first_seq AND last_seq AND kind < 5
        GROUP BY serial ORDER BY serial
        ON CONFLICT (serial) DO UPDATE SET first_seen = least(l.first_seen, EXCLUDED.first_seen),
            last_seen = greatest(l.last_seen, EXCLUDED.last_seen),
            purse_counter = greatest(l.purse_counter, EXCLUDED.purse_counter)
        RETURNING l.serial, l.state)
    SELECT coalesce(array_agg(serial) FILTER (WHERE state <> 'ok'), '{}') INTO restate FROM seen;

    -- The statistics of a journal shipping now lag behind it, so the look-ups below are written
    -- to go by key (OFFSET 0 keeps a subquery from being joined some other way): with a join, the
    -- planner scanned the whole journal once per late outcome, and the whole ledger per batch.
    WITH batch AS MATERIALIZED (
        SELECT )" +
           columns + R"(, r.intent_seq FROM kx_rows r
        WHERE r.journal_no = number AND r.seq BETWEEN first_seq AND last_seq),
    touched AS (
        SELECT )" +
           columns + R"( FROM batch r WHERE )" + kShown + R"(
        UNION
        SELECT )" +
           columns + R"( FROM batch s
        CROSS JOIN LATERAL (SELECT * FROM kx_rows r
                            WHERE r.journal_no = number AND r.seq = s.intent_seq OFFSET 0) r
        WHERE s.kind IN (3, 4) AND s.intent_seq < first_seq AND r.kind = 2 AND )" +
           kShown + R"(),
    -- A card all of whose touched rows come after the last row the ledger holds of it (a counter
    -- shipping as it goes), or that has no such row (a card seen first now), has that row before
    -- them and none between or after; for any other, the rows right before and after each
    -- touched row are looked up.
    -- (Window functions rather than joins between these CTEs: the planner cannot size them.)
    ordered AS (
        SELECT t.*, k.row_utc_ms, k.row_journal, k.row_seq, k.balance AS row_expect1,
               k.balance_if_made AS row_expect2,
               bool_and(k.row_seq IS NULL OR (t.utc_ms, t.journal_no, t.seq)
                        > (k.row_utc_ms, k.row_journal, k.row_seq)) OVER card AS in_order,
               row_number() OVER card AS nth
        FROM touched t
        CROSS JOIN LATERAL (SELECT * FROM kx_card_ledger k WHERE k.serial = t.serial OFFSET 0) k
        WINDOW card AS (PARTITION BY t.serial)),
    around AS (
        SELECT )" +
           columns + R"(, true AS touched FROM ordered r
        UNION ALL
        SELECT n.*, false FROM ordered t
        CROSS JOIN LATERAL ()" +
           before + R"(
               AND (r.utc_ms, r.journal_no, r.seq) < (t.utc_ms, t.journal_no, t.seq)
             ORDER BY r.utc_ms DESC, r.journal_no DESC, r.seq DESC LIMIT 1)
            UNION ALL)" +
           before + R"(
               AND (r.utc_ms, r.journal_no, r.seq) > (t.utc_ms, t.journal_no, t.seq)
             ORDER BY r.utc_ms, r.journal_no, r.seq LIMIT 1)) n
        WHERE NOT t.in_order),
    placed AS (
        SELECT )" +
           columns + R"(, bool_or(r.touched) AS touched FROM around r
        GROUP BY )" +
           columns + R"(),
    -- The last row the ledger holds of a card in order leads to expect what the ledger says; what
    -- settled it (basis2) is looked up only for a finding that rests on it.
    expected AS ()" +
           ExpectedSql("r.serial, r.utc_ms, r.journal_no, r.seq, r.touched, r.balance, r.kind",
                       "placed r") +
           R"(
        UNION ALL
        SELECT serial, row_utc_ms, row_journal, row_seq, false, NULL, NULL, NULL, row_expect1,
               row_expect2, NULL FROM ordered
        WHERE in_order AND nth = 1 AND row_seq IS NOT NULL),
    -- In `placed`, the row before a touched row and before the row right after one is the row
    -- before it in the card's whole line.
    checked AS (
        SELECT *, lag(expect1) OVER w AS prev1, lag(expect2) OVER w AS prev2,
               lag(journal_no) OVER w AS prev_journal, lag(seq) OVER w AS prev_seq,
               lag(basis2) OVER w AS prev_basis2, lag(touched) OVER w AS prev_touched,
               lag(kind) OVER w IS NULL AS prev_from_ledger
        FROM expected WINDOW w AS (PARTITION BY serial ORDER BY utc_ms, journal_no, seq)),
    rechecked AS (
        SELECT *, prev1 IS NOT NULL AND balance <> prev1 AND balance IS DISTINCT FROM prev2
                  AS mismatch
        FROM checked WHERE touched OR prev_touched),
    dropped AS (
        DELETE FROM kx_ledger_findings f USING rechecked c
        WHERE f.journal_no = c.journal_no AND f.seq = c.seq AND NOT c.mismatch RETURNING f.serial),
    kept AS (
        INSERT INTO kx_ledger_findings AS f (journal_no, seq, serial, utc_ms, kind, balance, prev1,
            prev2, prev_journal, prev_seq, prev_basis2)
        SELECT journal_no, seq, serial, utc_ms, )" +
           KindSql("NULL") +
           R"(, balance, prev1, prev2, prev_journal, prev_seq,
            CASE WHEN prev_from_ledger THEN (
                SELECT CASE WHEN p.kind = 2 AND st.state = 'done' THEN st.settled_seq END
                FROM kx_rows p )" +
           SettledLateralSt("p") + R"(
                WHERE p.journal_no = prev_journal AND p.seq = prev_seq) ELSE prev_basis2 END
        FROM rechecked WHERE mismatch
        ON CONFLICT (journal_no, seq) DO UPDATE SET prev1 = EXCLUDED.prev1,
            prev2 = EXCLUDED.prev2, prev_journal = EXCLUDED.prev_journal,
            prev_seq = EXCLUDED.prev_seq, prev_basis2 = EXCLUDED.prev_basis2
        RETURNING f.serial, f.journal_no, f.seq, f.xmax = 0 AS added),
    -- Each card's last row here, and its last done change here.
    last AS (
        SELECT serial,
               (array_agg(ARRAY[utc_ms, journal_no, seq, expect1, expect2]
                          ORDER BY utc_ms DESC, journal_no DESC, seq DESC))[1:1] AS r,
               (array_agg(ARRAY[utc_ms, journal_no, seq]
                          ORDER BY utc_ms DESC, journal_no DESC, seq DESC)
                    FILTER (WHERE kind = 2 AND state = 'done'))[1:1] AS c
        FROM expected GROUP BY serial),
    newer AS (
        SELECT serial, r[1][1] AS utc_ms, r[1][2] AS journal_no, r[1][3] AS seq,
               r[1][4] AS expect1, r[1][5] AS expect2, c[1][1] AS c_utc_ms, c[1][2] AS c_journal,
               c[1][3] AS c_seq,
               (r[1][1], r[1][2], r[1][3]) >= (k.row_utc_ms, k.row_journal, k.row_seq)
                   IS NOT FALSE AS row_newer,
               c IS NOT NULL AND (c[1][1], c[1][2], c[1][3])
                   >= (k.change_utc_ms, k.change_journal, k.change_seq) IS NOT FALSE
                   AS change_newer
        FROM last JOIN kx_card_ledger k USING (serial)),
    stood AS (
        UPDATE kx_card_ledger l SET
            balance = CASE WHEN n.row_newer THEN n.expect1 ELSE l.balance END,
            balance_if_made = CASE WHEN n.row_newer THEN n.expect2 ELSE l.balance_if_made END,
            row_utc_ms = CASE WHEN n.row_newer THEN n.utc_ms ELSE l.row_utc_ms END,
            row_journal = CASE WHEN n.row_newer THEN n.journal_no ELSE l.row_journal END,
            row_seq = CASE WHEN n.row_newer THEN n.seq ELSE l.row_seq END,
            change_utc_ms = CASE WHEN n.change_newer THEN n.c_utc_ms ELSE l.change_utc_ms END,
            change_journal = CASE WHEN n.change_newer THEN n.c_journal ELSE l.change_journal END,
            change_seq = CASE WHEN n.change_newer THEN n.c_seq ELSE l.change_seq END
        FROM newer n WHERE l.serial = n.serial RETURNING l.serial)
    SELECT ARRAY(SELECT serial FROM dropped UNION SELECT serial FROM kept
                 UNION SELECT unnest(restate)),
           ARRAY(SELECT journal_no FROM kept WHERE added ORDER BY journal_no, seq),
           ARRAY(SELECT seq FROM kept WHERE added ORDER BY journal_no, seq),
           (SELECT count(*) FROM stood) > 0
        INTO restate, added_j, added_s, stood_any;
    IF cardinality(restate) > 0 THEN
        )" +
           RestateSql("restate") + R"(
        PERFORM kx_ledger_lift(restate);
    END IF;
    IF cardinality(added_j) > 0 AND (SELECT auto_block FROM kx_central) THEN
        PERFORM kx_ledger_block(added_j, added_s);
    END IF;
END $$;
)";
}

// kx_ledger_block: the cards of these findings that are raised or in conflict go on the
// blocklist, each a version of its own, unless they are on it already; returns how many.
constexpr const char* kBlockFunction = R"(
CREATE OR REPLACE FUNCTION kx_ledger_block(js integer[], ss bigint[]) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
    blocked bigint;
BEGIN
    -- The lock of every change of the list (central/CardBlocks.cpp): versions commit in order.
    PERFORM pg_advisory_xact_lock(7306, 2);
    WITH blockable AS (
        SELECT DISTINCT ON (f.serial) f.serial, f.kind, f.journal_no, f.seq
        FROM unnest(js, ss) AS a(journal_no, seq)
        JOIN kx_ledger_findings f USING (journal_no, seq)
        WHERE f.kind IN ('raised', 'conflict') AND f.serial ~ '^[0-9A-F]{8}$'
          AND NOT EXISTS (SELECT FROM kx_card_blocks b WHERE b.serial = f.serial AND b.blocked)
        ORDER BY f.serial, f.utc_ms, f.journal_no, f.seq),
    put AS (
        INSERT INTO kx_card_blocks AS b (serial, blocked, reason, source, version, changed_by)
        SELECT serial, true,
               CASE kind WHEN 'raised' THEN 'balance raised by hand' ELSE 'a copy of the card in use'
               END || ' (found at J' || journal_no || '#' || seq || ')', 'ledger',
               (SELECT coalesce(max(version), 0) FROM kx_card_blocks)
                   + row_number() OVER (ORDER BY serial), session_user
        FROM blockable
        ON CONFLICT (serial) DO UPDATE SET blocked = true, reason = EXCLUDED.reason,
            source = 'ledger', version = EXCLUDED.version, changed = now(),
            changed_by = EXCLUDED.changed_by
        RETURNING 1)
    SELECT count(*) INTO blocked FROM put;
    RETURN blocked;
END $$;
)";

// kx_ledger_lift: the ledger's own blocks of these cards that are raised or in conflict no more
// (the rows of a counter that shipped late explained them) come off the blocklist; a person's
// stay. Returns how many.
constexpr const char* kLiftFunction = R"(
CREATE OR REPLACE FUNCTION kx_ledger_lift(cards text[]) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
    lifted bigint := 0;
BEGIN
    IF EXISTS (SELECT FROM kx_card_blocks b JOIN kx_card_ledger l USING (serial)
               WHERE b.serial = ANY (cards) AND b.blocked AND b.source = 'ledger'
                 AND l.state NOT IN ('raised', 'conflict')) THEN
        PERFORM pg_advisory_xact_lock(7306, 2);
        WITH explained AS (
            SELECT b.serial, row_number() OVER (ORDER BY b.serial) AS n
            FROM kx_card_blocks b JOIN kx_card_ledger l USING (serial)
            WHERE b.serial = ANY (cards) AND b.blocked AND b.source = 'ledger'
              AND l.state NOT IN ('raised', 'conflict')),
        lift AS (
            UPDATE kx_card_blocks b SET blocked = false, changed = now(),
                changed_by = session_user,
                version = (SELECT max(version) FROM kx_card_blocks) + e.n
            FROM explained e WHERE b.serial = e.serial RETURNING 1)
        SELECT count(*) INTO lifted FROM lift;
    END IF;
    RETURN lifted;
END $$;
)";

// Re-applies the search_path pins and revokes each time it runs. The three functions are not
// SECURITY DEFINER, so whoever calls them needs rights on the tables they touch. kRights names
// kx_ledger_block and kx_ledger_lift, so both must already exist wherever it runs.
constexpr const char* kRights = R"(
REVOKE ALL ON kx_card_ledger, kx_ledger_findings FROM PUBLIC;
GRANT SELECT ON kx_card_ledger, kx_ledger_findings TO kx_reporting;
DO $$ BEGIN
    EXECUTE format('ALTER FUNCTION kx_ledger_keep(integer, bigint, bigint) SET search_path = %I, '
        'pg_temp', current_schema());
    EXECUTE format('ALTER FUNCTION kx_ledger_block(integer[], bigint[]) SET search_path = %I, '
        'pg_temp', current_schema());
    EXECUTE format('ALTER FUNCTION kx_ledger_lift(text[]) SET search_path = %I, pg_temp',
        current_schema());
END $$;
REVOKE ALL ON FUNCTION kx_ledger_keep(integer, bigint, bigint), kx_ledger_block(integer[], bigint[]),
    kx_ledger_lift(text[]) FROM PUBLIC;
)";

}  // namespace

// Finds the latest earlier intent of the same card whose balance equals the finding's and whose
// outcome is done, together with what settled it: the finding shows a balance that a done change
// had already moved the card away from. For a finding at 300, a done intent at 300 earlier in line
// order makes it a conflict, whatever prev1 and prev2 say.
std::string LeftBehindSql(const std::string& f) {
    return "SELECT i.journal_no, i.seq, st.settled_seq FROM kx_rows i " + SettledLateralSt("i") +
           "\n    WHERE i.serial = " + f + ".serial AND i.kind = 2 AND i.balance = " + f +
           ".balance\n      AND (i.utc_ms, i.journal_no, i.seq) < (" + f + ".utc_ms, " + f +
           ".journal_no, " + f +
           ".seq)\n      AND st.state = 'done'\n    ORDER BY i.utc_ms DESC, i.journal_no DESC, "
           "i.seq DESC LIMIT 1";
}

// Builds the full migration: tables, the three functions and rights. kx_ledger_block gives each
// newly blocked card its own version, the current maximum plus its rank by serial (a maximum of 12
// and two cards give 13 and 14). It skips cards already blocked and serials that are not eight hex
// digits, which kx_card_blocks would refuse. kx_ledger_lift takes the advisory lock only when some
// ledger block is to be lifted.
std::string CardLedgerSchemaSql() {
    return kTables + KeepFunctionSql() + kBlockFunction + kLiftFunction + kRights;
}

// Replaces only kx_ledger_keep, for a schema whose ledger tables and block and lift functions
// already exist, since kRights names them all.
std::string CardLedgerUpkeepSql() {
    return KeepFunctionSql() + kRights;
}

// Returns one row per finding in card and line order, with its recorded expectations and behind
// columns before the row's own central columns.
std::string LedgerFindingsSql() {
    return "SELECT f.journal_no, f.prev1, f.prev2, f.prev_journal, f.prev_seq, f.prev_basis2, "
           "f.behind_journal, f.behind_seq, f.behind_settled, " +
           CentralRowColumns("r") +
           " FROM kx_ledger_findings f JOIN kx_rows r ON r.journal_no = f.journal_no AND r.seq "
           "= f.seq ORDER BY f.serial, f.utc_ms, f.journal_no, f.seq";
}

// False while the ledger lacks rows shipped before it was created; LastKnownBalance then reads
// kx_rows instead.
bool CardLedgerWhole(const CentralDatabase& db) {
    return db.QueryValue<bool>("SELECT ledger_whole FROM kx_central");
}

// findingsSql must return the thirteen columns named below in that order, and kind is computed
// from them. settings, when not empty, runs first inside the same transaction. Returns how many
// cards kx_ledger_block put on the list, or 0 when auto_block is off.
int64_t RebuildCardLedger(const CentralDatabase& db, const std::string& findingsSql,
                          const std::string& settings) {
    CentralTransaction rebuild(db);
    if (!settings.empty()) {
        db.Execute(settings);
    }
    // Ships wait while the ledger is made anew, and then keep it from the rows made whole here.
    db.Execute(
        "LOCK TABLE kx_card_ledger, kx_ledger_findings IN EXCLUSIVE MODE;\n"
        "CREATE TEMP TABLE kx_ledger_before ON COMMIT DROP AS "
        "SELECT journal_no, seq, kind FROM kx_ledger_findings;\n"
        "TRUNCATE kx_ledger_findings, kx_card_ledger;");
    // Rebuilds in order: the findings; a ledger row for every serial seen with kind below 5; each
    // card's last shown row with its expectations; each card's last done intent; ledger_whole set
    // true; the states of cards with findings; then ledger blocks lifted from every ledger card
    // whose state is neither raised nor conflict. Cards without findings keep the default state
    // ok, so their ledger blocks come off.
    db.Execute(
        "INSERT INTO kx_ledger_findings (journal_no, seq, serial, utc_ms, balance, prev1, prev2, "
        "prev_journal, prev_seq, prev_basis2, behind_journal, behind_seq, behind_settled, kind) "
        "SELECT *, " +
        KindSql("behind_seq") + " FROM (" + findingsSql +
        ") AS f(journal_no, seq, serial, utc_ms, balance, prev1, prev2, prev_journal, prev_seq, "
        "prev_basis2, behind_journal, behind_seq, behind_settled);\n" +
        "INSERT INTO kx_card_ledger (serial, first_seen, last_seen, purse_counter) "
        "SELECT serial, min(utc_ms), max(utc_ms), max(purse_counter) FROM kx_rows WHERE kind < 5 "
        "GROUP BY serial;\n"
        "WITH placed AS (SELECT l.serial, r.utc_ms, r.journal_no, r.seq FROM kx_card_ledger l "
        "CROSS JOIN LATERAL (SELECT r.utc_ms, r.journal_no, r.seq FROM kx_rows r WHERE r.serial "
        "= l.serial AND " +
        kShown +
        " ORDER BY r.utc_ms DESC, r.journal_no DESC, r.seq DESC LIMIT 1) r),\n"
        "expected AS (" +
        ExpectedOfPlacedSql("placed") +
        ")\nUPDATE kx_card_ledger l SET balance = e.expect1, balance_if_made = e.expect2, "
        "row_utc_ms = e.utc_ms, row_journal = e.journal_no, row_seq = e.seq FROM expected e "
        "WHERE l.serial = e.serial;\n"
        "UPDATE kx_card_ledger l SET change_utc_ms = c.utc_ms, change_journal = c.journal_no, "
        "change_seq = c.seq FROM kx_card_ledger l2 CROSS JOIN LATERAL (SELECT i.utc_ms, "
        "i.journal_no, i.seq FROM kx_rows i " +
        SettledLateralSt("i") +
        " WHERE i.serial = l2.serial AND i.kind = 2 AND st.state = 'done' ORDER BY i.utc_ms "
        "DESC, i.journal_no DESC, i.seq DESC LIMIT 1) c WHERE l.serial = l2.serial;\n" +
        "UPDATE kx_central SET ledger_whole = true;\n" +
        RestateSql("ARRAY(SELECT DISTINCT serial FROM kx_ledger_findings)") +
        "SELECT kx_ledger_lift(ARRAY(SELECT serial FROM kx_card_blocks WHERE blocked AND source "
        "= 'ledger'));");
    // Blocks only cards with findings that are new, or whose kind changed, against
    // kx_ledger_before, so a card with an unchanged finding is not blocked again even if it was
    // unblocked since. The aggregate always yields one row; with no such findings kx_ledger_block
    // gets NULL arrays, unnests no rows and returns 0.
    const int64_t blocked = db.QueryValue<int64_t>(
        "SELECT CASE WHEN (SELECT auto_block FROM kx_central) THEN kx_ledger_block("
        "array_agg(f.journal_no ORDER BY f.journal_no, f.seq), "
        "array_agg(f.seq ORDER BY f.journal_no, f.seq)) ELSE 0 END "
        "FROM kx_ledger_findings f WHERE NOT EXISTS (SELECT FROM kx_ledger_before b WHERE "
        "b.journal_no = f.journal_no AND b.seq = f.seq AND b.kind = f.kind)");
    // The commit drops kx_ledger_before and releases the table locks, letting waiting ships go on.
    rebuild.Commit();
    return blocked;
}

bool AutoBlock(const CentralDatabase& db) {
    return db.QueryValue<bool>("SELECT auto_block FROM kx_central");
}

// kx_ledger_keep and RebuildCardLedger read this flag each time they run; changing it neither adds
// nor lifts any block by itself.
void SetAutoBlock(const CentralDatabase& db, bool on) {
    db.Query("UPDATE kx_central SET auto_block = $1", {on ? "true" : "false"});
}

}  // namespace kx
