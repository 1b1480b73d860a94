#pragma once
// The options of kxaudit's commands.

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "OutputTable.h"
#include "ReceiptAnchor.h"

namespace kx::audit {

// Bad arguments; what() is the one line to show.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct AuditArguments {
    std::vector<std::filesystem::path> journals;  // as given; empty for the installation's own
    std::optional<std::string> from;              // YYYY-MM-DD, local date at the counter
    std::optional<std::string> to;
    std::string by;  // "", "day", "counter" or "card"
    Format format = Format::Table;
    bool central = false;                 // --central: the central database, not journals
    bool unverified = false;              // --unverified: the journals read without their check
    std::optional<std::string> database;  // the central database by hand: --db, or ship's --to
    std::string databaseOption;           // which of the two named it, for messages
    int64_t batchRows = 5000;             // --batch: rows a ship sends in one transaction
    std::vector<ReceiptAnchor> receipts;  // --receipt ROW:HASH (repeatable)
    std::string reason;                   // --reason: why a journal is sealed, a card blocked
    std::string shop;                     // --shop, --counter: a counter of the central database
    std::string counter;
};

// What --to names: the last day of a report, or the database a ship sends to.
enum class ToOption { Date, Database };

// --journal FILE (repeatable) and the options of `allowed`, each with its value but --central and
// --unverified.
// Throws UsageError for anything else, a value that does not fit, or an option given twice.
AuditArguments ParseAuditArguments(std::span<const std::string> args,
                                   std::initializer_list<std::string_view> allowed,
                                   ToOption to = ToOption::Date);

// The journals given, or else the File key of DataBase/KXConF.ini beside kxaudit.
std::vector<std::filesystem::path> JournalPaths(const AuditArguments& arguments);

}  // namespace kx::audit
