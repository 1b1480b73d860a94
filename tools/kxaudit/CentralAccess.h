#pragma once
// What kxaudit's central commands share: the database to use, rows read back from it, and the SQL
// that settles each payment and recharge.

#include <optional>
#include <string>
#include <vector>

#include "AuditArguments.h"
#include "central/CentralDatabase.h"
#include "journal/JournalRow.h"

namespace kx::audit {

// The database of --db, else the one the settings beside kxaudit name. With
// `needsSwitch`, settings with Central=0 are refused (UsageError).
CentralTarget CentralTargetOf(const AuditArguments& arguments, bool needsSwitch);
// Connected to a database with the current schema. Throws CentralError.
CentralDatabase OpenCentral(const AuditArguments& arguments, const std::string& application);

// A row of the central database named the way kxaudit names rows: "J<journal_no>#<seq>".
std::string CentralRowName(const std::optional<std::string>& journalNo,
                           const std::optional<std::string>& seq);

// The state of an intent, 'done', 'refused', 'failed' or 'unknown', from `o` and `c` of
// SettlingColumns(): an unknown or missing outcome settled by a re-read counts as done or failed.
std::string MoneyOutcomeCase(const std::string& o, const std::string& c);
// Aggregates over the outcomes and confirmations of one intent: o and c, the last of each (the
// journal writes one at most) as arrays [seq, outcome or settlement, balance or -1].
std::string SettlingColumns();
// Two CTEs, the second "acted": every row of kx_rows, and for an intent what became of it:
//   state          MoneyOutcomeCase
//   balance_after  done: the new balance, when the outcome or confirmation gave it
//   settled_seq    the confirmation, else the outcome; NULL when there is neither
std::string ActedCte();
// The same three columns of the one intent row `intent` (an alias), for a LATERAL join: looked up
// through the index of outcomes by intent, without grouping every outcome first.
std::string SettledLateral(const std::string& intent);

}  // namespace kx::audit
