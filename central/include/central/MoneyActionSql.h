#pragma once
// SQL over kx_rows that settles a payment or recharge: what became of an intent, and the balance
// it leads to. The central reports and checks, and the card ledger the ship keeps, read intents
// through these.

#include <string>

namespace kx {

// The state of an intent, 'done', 'refused', 'failed' or 'unknown', from `o` and `c` of
// SettlingColumns(): an unknown or missing outcome settled by a re-read counts as done or failed.
std::string MoneyOutcomeCase(const std::string& o, const std::string& c);
// Aggregates over the outcomes and confirmations of one intent: o and c, the last of each (the
// journal writes one at most) as arrays [seq, outcome or settlement, balance or -1].
std::string SettlingColumns();
// state, balance_after and settled_seq of an intent from `o` and `c` of SettlingColumns():
//   state          MoneyOutcomeCase
//   balance_after  done: the new balance, when the outcome or confirmation gave it
//   settled_seq    the confirmation, else the outcome; NULL when there is neither
std::string SettledColumns(const std::string& o, const std::string& c);
// The same three columns of the one intent row `intent` (an alias), for a LATERAL join: looked up
// through the index of outcomes by intent, without grouping every outcome first. A row that is
// no intent gets the state 'unknown' and looks nothing up.
std::string SettledLateral(const std::string& intent);
// The balance the intent of the row `r` (an alias, or "" for none) leads to from the balance it
// read, wrapping as the card's 32-bit value does.
std::string ChangedBalanceSql(const std::string& r);
// What the row `r` leads to expect of its card's next balance, with `st` (aliases, or "" for
// none) the state, balance_after and settled_seq of what became of it: expect1, its own balance,
// or for a payment or recharge done the balance it made; expect2, while its outcome is unknown,
// the balance had it been made; basis2, the row that settled a change done.
std::string ExpectationColumnsSql(const std::string& r, const std::string& st);

}  // namespace kx
