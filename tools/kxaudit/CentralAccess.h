#pragma once
// What kxaudit's central commands share: the database to use, rows read back from it, and the SQL
// that settles each payment and recharge.

#include <optional>
#include <string>
#include <vector>

#include "AuditArguments.h"
#include "central/CentralDatabase.h"
#include "central/MoneyActionSql.h"
#include "journal/JournalRow.h"

namespace kx::audit {

// The database of --db, else the one the settings beside kxaudit name. With
// `needsSwitch`, settings with Central=0 are refused (UsageError).
CentralTarget CentralTargetOf(const AuditArguments& arguments, bool needsSwitch);
// Connected to a database with the current schema. Throws CentralError.
CentralDatabase OpenCentral(const AuditArguments& arguments, const std::string& application);

// kxaudit's exit code for a failure of the central database (KxauditCommandLine.cpp).
int ExitCodeOf(const CentralError& error);

// A row of the central database named the way kxaudit names rows: "J<journal_no>#<seq>".
std::string CentralRowName(const std::optional<std::string>& journalNo,
                           const std::optional<std::string>& seq);

// Two CTEs, the second "acted": every row of kx_rows, and for an intent what became of it, the
// columns of SettledColumns (central/MoneyActionSql.h).
std::string ActedCte();

}  // namespace kx::audit
