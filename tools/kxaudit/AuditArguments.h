#pragma once
// The options of kxaudit's commands.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CommandLine.h"
#include "OutputTable.h"
#include "ReceiptAnchor.h"

namespace kx::audit {

using tool::UsageError;

struct AuditArguments {
    std::vector<std::filesystem::path> journals;  // as given; empty for the installation's own
    std::optional<std::string> from;              // YYYY-MM-DD, local date at the counter
    std::optional<std::string> to;
    std::string by;  // "", "day", "counter" or "card"
    Format format = Format::Table;
    bool central = false;                 // --central: the central database, not journals
    bool unverified = false;              // --unverified: the journals read without their check
    std::optional<std::string> database;  // --db: the central database by hand
    int64_t batchRows = 5000;             // --batch: rows a ship sends in one transaction
    std::vector<ReceiptAnchor> receipts;  // --receipt ROW:HASH (repeatable)
    std::string reason;                   // --reason: why a journal is sealed, a card blocked
    std::string shop;                     // --shop, --counter: a counter of the central database
    std::string counter;
    std::string serial;    // the SERIAL of card block, unblock and credit, OLD of card replace
    std::string second;    // AMOUNT of card credit, NEW of card replace
    bool rebuild = false;  // --rebuild: cards --central checks every row anew
    std::optional<bool> autoBlock;  // --auto-block on|off of central policy
};

// The options and arguments the command-line table let through, each value checked. Throws
// UsageError for a value that does not fit.
AuditArguments ReadAuditArguments(const tool::ParsedCommand& parsed);

// The journals given, or else the File key of DataBase/KXConF.ini beside kxaudit.
std::vector<std::filesystem::path> JournalPaths(const AuditArguments& arguments);

}  // namespace kx::audit
