#pragma once
// The commands of kxaudit. Each gets the arguments after its name, writes its answer on stdout
// and returns the exit code: 0 done, 1 findings. Bad arguments throw UsageError and a journal that
// can't be read throws JournalError (exit 2 for both).

#include <filesystem>
#include <span>
#include <string>

#include "central/CentralDatabase.h"

namespace kx::audit {

// report [--from DATE] [--to DATE] [--by day|counter|card] [--format table|csv|json]
// (and report, cards, pending, verify with --central [--db CONNINFO]: in the central database)
int RunReport(std::span<const std::string> args);
// cards [--format table|csv|json]
int RunCards(std::span<const std::string> args);
// pending [--format table|csv|json]
int RunPending(std::span<const std::string> args);
// verify [--receipt ROW:HASH]...
int RunVerify(std::span<const std::string> args);
// ship [--journal FILE] [--to CONNINFO] [--batch ROWS]
int RunShip(std::span<const std::string> args);
// central init [--to CONNINFO]; central add-counter|remove-counter --shop S --counter C
// [--db CONNINFO] [--format json]
int RunCentral(std::span<const std::string> args);
// journal seal [--journal FILE] --reason TEXT
int RunJournal(std::span<const std::string> args);
// card block SERIAL --reason TEXT [--db CONNINFO] | card unblock SERIAL [--db CONNINFO]
int RunCard(std::span<const std::string> args);
// pull [--journal FILE] [--db CONNINFO]
int RunPull(std::span<const std::string> args);
// The pull of a ship or of pull itself: the central blocklist into the card list file beside the
// journal, one line on stdout. Throws CentralError, IniWriteError.
int PullCardListBeside(const std::filesystem::path& journal, const CentralDatabase& db);

// Exit codes beside 0 and 1: bad arguments or an unreadable journal, a central database out of
// reach (or lost mid-way), another ship of the journal running, a journal that does not continue
// the central database's chain of its id.
inline constexpr int kFailureExit = 2;
inline constexpr int kUnreachableExit = 3;
inline constexpr int kShipBusyExit = 4;
inline constexpr int kChainsPartExit = 5;

}  // namespace kx::audit
