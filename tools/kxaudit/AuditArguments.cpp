/*
 * Turns the options and arguments that the command-line table accepted into an AuditArguments.
 * ReadAuditArguments passes each given option and value in turn to Store, which checks the value
 * and sets the matching field. It then takes the first two positional arguments as serial and
 * second and checks the rules that join options. JournalPaths later chooses the journals to read:
 * those named by --journal, or else the one file named in the installation's journal settings.
 * Refusals are thrown as UsageError, naming the option and the value.
 */
#include "AuditArguments.h"

#include <cstdlib>

#include "card/MemberCard.h"
#include "platform/ProgramFolder.h"
#include "platform/Utf8Path.h"
#include "settings/JournalOptions.h"

namespace kx::audit {
namespace {

// Returns the text unchanged once ParseCivilDate accepts it, so from and to keep the text given
// and are later compared as strings.
std::string DateValue(std::string_view option, const std::string& value) {
    if (!ParseCivilDate(value)) {
        throw UsageError(std::string(option) + ": '" + value + "' is not a date (YYYY-MM-DD)");
    }
    return value;
}

// Matches the option by exact name, and an option not named here is ignored. --journal and
// --receipt add to lists; for the other options a later pair overwrites what an earlier one
// stored. --rebuild, --central and --unverified are set true whatever their value.
void Store(std::string_view option, const std::string& value, AuditArguments& arguments) {
    if (option == "--journal") {
        arguments.journals.push_back(PathFromUtf8(value));
    } else if (option == "--from") {
        arguments.from = DateValue(option, value);
    } else if (option == "--to") {
        arguments.to = DateValue(option, value);
    } else if (option == "--by") {
        arguments.by = value;
    } else if (option == "--db") {
        arguments.database = value;
    } else if (option == "--rebuild") {
        arguments.rebuild = true;
    } else if (option == "--auto-block") {
        arguments.autoBlock = value == "on";  // the table lets only on and off through
    } else if (option == "--central" || option == "--unverified") {
        (option == "--central" ? arguments.central : arguments.unverified) = true;
    } else if (option == "--batch") {
        // strtoll leaves end at the first unread character, so 12x fails on *end. An empty value,
        // for which strtoll returns 0 with end at the terminator, is caught by the empty check,
        // and 0 or 1000001 fall outside 1 to 1000000.
        char* end = nullptr;
        const long long rows = std::strtoll(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || rows < 1 || rows > 1000000) {
            throw UsageError("--batch: '" + value + "' is not a number of rows from 1 to 1000000");
        }
        arguments.batchRows = rows;
    } else if (option == "--receipt") {
        const auto anchor = ParseReceiptAnchor(value);
        if (!anchor) {
            throw UsageError("--receipt: '" + value +
                             "' is not a row and hash as a receipt prints them (ROW:HASH, the "
                             "hash 8 hex digits)");
        }
        arguments.receipts.push_back(*anchor);
    } else if (option == "--reason") {
        if (value.empty()) {
            throw UsageError("--reason: say why");
        }
        arguments.reason = value;
    } else if (option == "--shop" || option == "--counter") {
        if (value.empty()) {
            throw UsageError(std::string(option) + " needs a value");
        }
        (option == "--shop" ? arguments.shop : arguments.counter) = value;
    } else if (option == "--format") {
        arguments.format = FormatNamed(value).value();  // the table lets only known names through
    }
}

// Whether the command's table lists the option at all, by exact name.
bool Takes(const tool::CommandSpec& command, std::string_view option) {
    for (const tool::OptionSpec& each : command.options) {
        if (each.name == option) {
            return true;
        }
    }
    return false;
}

}  // namespace

AuditArguments ReadAuditArguments(const tool::ParsedCommand& parsed) {
    AuditArguments arguments;
    // All options are stored first, in the order the parsed command gives them, before the
    // positional arguments and the checks below.
    for (const auto& [option, value] : parsed.given) {
        Store(option, value, arguments);
    }
    if (!parsed.arguments.empty()) {
        arguments.serial = parsed.arguments.front();
    }
    // Positional arguments past the second are not read.
    if (parsed.arguments.size() > 1) {
        arguments.second = parsed.arguments[1];
    }
    // The check applies only when both dates are given, and it compares them as text.
    if (arguments.from && arguments.to && *arguments.from > *arguments.to) {
        throw UsageError("--from " + *arguments.from + " is after --to " + *arguments.to);
    }
    // --db without --central is refused only on commands whose table offers --central. A command
    // such as central init, whose completion lists --db but not --central, may use --db alone.
    if (arguments.database && !arguments.central && Takes(*parsed.command, "--central")) {
        throw UsageError("--db goes with --central");
    }
    // Unlike --db, --rebuild needs --central on every command.
    if (arguments.rebuild && !arguments.central) {
        throw UsageError("--rebuild goes with --central");
    }
    return arguments;
}

std::vector<std::filesystem::path> JournalPaths(const AuditArguments& arguments) {
    if (!arguments.journals.empty()) {
        return arguments.journals;
    }
    // Reached only when no --journal was given. The settings are read from the program's folder,
    // and an empty File key ends the command with a UsageError asking for --journal.
    const JournalOptions options = LoadJournalOptions(ProgramFolder());
    if (options.file.empty()) {
        throw UsageError(
            "the File key of [KXJournal] in DataBase/KXConF.ini is empty: name a journal with "
            "--journal FILE");
    }
    return {options.file};
}

}  // namespace kx::audit
