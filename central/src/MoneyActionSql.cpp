/*
 * Builds SQL text that settles each kind-2 row of kx_rows from the kind-3 outcome and kind-4
 * settlement rows naming it by intent_seq, then derives the balances to expect after it. Callers
 * pass table aliases as plain strings pasted into the text.
 */
#include "central/MoneyActionSql.h"

namespace kx {

std::string MoneyOutcomeCase(const std::string& o, const std::string& c) {
    // An outcome of 1, 2 or 3 decides; any other outcome, or none, falls back to the settlement,
    // where 1 is done and anything else failed; neither gives 'unknown'.
    return "CASE WHEN " + o + "[2] = 1 THEN 'done' WHEN " + o + "[2] = 2 THEN 'refused' WHEN " + o +
           "[2] = 3 THEN 'failed' WHEN " + c + " IS NOT NULL THEN CASE WHEN " + c +
           "[2] = 1 THEN 'done' ELSE 'failed' END ELSE 'unknown' END";
}

std::string SettlingColumns() {
    // Arrays compare element by element, so max keeps the highest seq's row; a NULL balance
    // becomes -1, undone by nullif later.
    return "max(ARRAY[seq, outcome, coalesce(balance, -1)]) FILTER (WHERE kind = 3) AS o, "
           "max(ARRAY[seq, settlement, coalesce(balance, -1)]) FILTER (WHERE kind = 4) AS c";
}

std::string SettledColumns(const std::string& o, const std::string& c) {
    return MoneyOutcomeCase(o, c) + " AS state,\n    CASE WHEN " + o + "[2] = 1 THEN nullif(" + o +
           "[3], -1) WHEN " + o + "[2] IS NULL OR " + o + "[2] = 4 THEN CASE WHEN " + c +
           "[2] = 1 THEN nullif(" + c + "[3], -1) END END AS balance_after,\n    coalesce(" + c +
           "[1], " + o + "[1]) AS settled_seq";
}

std::string SettledLateral(const std::string& intent) {
    return "(SELECT " + SettledColumns("x.o", "x.c") + "\n    FROM (SELECT " + SettlingColumns() +
           " FROM kx_rows WHERE " + intent + ".kind = 2 AND journal_no = " + intent +
           ".journal_no AND intent_seq = " + intent + ".seq AND kind IN (3, 4)) x)";
}

std::string ChangedBalanceSql(const std::string& r) {
    const std::string p = r.empty() ? "" : r + ".";
    // Wraps into 0..4294967295: balance 10 less amount 30 gives -20 % 4294967296 = -20, plus
    // 4294967296 is 4294967276.
    return "((" + p + "balance + CASE WHEN " + p + "direction = 2 THEN " + p + "amount ELSE -" + p +
           "amount END) % 4294967296 + 4294967296) % 4294967296";
}

std::string ExpectationColumnsSql(const std::string& r, const std::string& st) {
    const std::string p = r.empty() ? "" : r + ".";
    const std::string s = st.empty() ? "" : st + ".";
    const std::string changed = ChangedBalanceSql(r);
    const std::string done = p + "kind = 2 AND " + s + "state = 'done'";
    // expect2 is only set when the intent's state is unknown; basis2 only when done.
    return "CASE WHEN " + done + " THEN coalesce(" + s + "balance_after, " + changed + ") ELSE " +
           p + "balance END AS expect1,\n    CASE WHEN " + p + "kind = 2 AND " + s +
           "state = 'unknown' THEN " + changed + " END AS expect2,\n    CASE WHEN " + done +
           " THEN " + s + "settled_seq END AS basis2";
}

}  // namespace kx
