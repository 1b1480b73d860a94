#pragma once
// The card ledger: each card's standing, kept by every ship in the transaction of its batch, so
// that each row is checked once, when it arrives, and the cards that do not add up are known
// without reading every shipped row again.
//
//   kx_card_ledger      one row per card: first and last seen (utc_ms), the balance its last
//                       row leads to expect (and the balance had its change been made, while
//                       that change's outcome is unknown), the highest purse counter its rows
//                       show, its last confirmed change, and its state: 'ok', or the gravest
//                       kind of its findings ('conflict', then 'raised', then 'lowered')
//   kx_ledger_findings  one row per row of a card whose balance is none the row before it
//                       leads to expect: the expectation and the rows it rests on, and for a
//                       conflict the recorded change that took the card away from this balance
//
// A row compares only with the row before it in its card's time order, so a batch checks its own
// rows and the one row after each of them when they arrive out of order; an intent whose outcome
// comes in a later batch is checked again then. Unless the policy says otherwise (`auto_block`
// in kx_central), the cards a batch finds raised or in conflict go on the blocklist
// (central/CardBlocks.h) in the same transaction; when later rows explain them (a counter that
// shipped late), the ledger takes its own blocks off again.

#include <string>

#include "central/CentralDatabase.h"

namespace kx {

// The SQL that makes the ledger's tables, the policy and kx_ledger_keep(journal_no, first seq,
// last seq), which the ship function runs over each batch it appends. For a database that
// already holds rows, the ledger is marked as not whole until RebuildCardLedger.
std::string CardLedgerSchemaSql();

// kx_ledger_keep alone, made anew: the migration of a database whose ledger is kept by an older
// one.
std::string CardLedgerUpkeepSql();

// The last change of the finding `f`'s card (an alias with serial, balance, utc_ms, journal_no
// and seq) before it, done, that read the very balance `f` shows: journal_no, seq and
// settled_seq, no row when there is none. Such a change took the card away from that balance, so
// the finding is a conflict.
std::string LeftBehindSql(const std::string& f);

// The findings of a row, in the order a report lists them: card, time, journal, row.
// Columns: journal_no, prev1, prev2, prev_journal, prev_seq, prev_basis2, behind_journal,
// behind_seq, behind_settled, then the row's columns (CentralRowColumns).
std::string LedgerFindingsSql();

// Whether the ledger holds every shipped row (false on a database migrated with rows in it).
bool CardLedgerWhole(const CentralDatabase& db);

// Replaces the ledger by one computed from every shipped row: the findings from `findingsSql`
// (a query giving the columns of LedgerFindingsSql but the card's own ones after journal_no and
// seq of the row: journal_no, seq, serial, utc_ms, balance, prev1, prev2, prev_journal,
// prev_seq, prev_basis2, behind_journal, behind_seq, behind_settled), each card's standing
// anew. Cards found raised or in conflict that were not found so before go on the blocklist as
// the policy says; the ledger's own blocks of cards found so no more come off. `settings` (SET
// LOCAL ...) go first, for the full check. Returns the cards it blocked.
int64_t RebuildCardLedger(const CentralDatabase& db, const std::string& findingsSql,
                          const std::string& settings = "");

// The auto-block policy: on unless switched off.
bool AutoBlock(const CentralDatabase& db);
void SetAutoBlock(const CentralDatabase& db, bool on);

}  // namespace kx
