#include "AuditArguments.h"

#include <algorithm>
#include <cstdlib>

#include "card/MemberCard.h"
#include "settings/JournalOptions.h"
#include "simreader/Platform.h"

namespace kx::audit {
namespace {

std::string DateValue(std::string_view option, const std::string& value) {
    if (!ParseCivilDate(value)) {
        throw UsageError(std::string(option) + ": '" + value + "' is not a date (YYYY-MM-DD)");
    }
    return value;
}

void Store(std::string_view option, const std::string& value, ToOption to,
           AuditArguments& arguments) {
    if (option == "--journal") {
        arguments.journals.emplace_back(std::u8string(value.begin(), value.end()));
    } else if (option == "--from") {
        arguments.from = DateValue(option, value);
    } else if (option == "--to" && to == ToOption::Date) {
        arguments.to = DateValue(option, value);
    } else if (option == "--by") {
        if (value != "day" && value != "counter" && value != "card") {
            throw UsageError("--by: '" + value + "' is not one of day, counter, card");
        }
        arguments.by = value;
    } else if (option == "--to" || option == "--db") {
        arguments.database = value;
        arguments.databaseOption = option;
    } else if (option == "--batch") {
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
        const auto format = FormatNamed(value);
        if (!format) {
            throw UsageError("--format: '" + value + "' is not one of table, csv, json");
        }
        arguments.format = *format;
    }
}

}  // namespace

AuditArguments ParseAuditArguments(std::span<const std::string> args,
                                   std::initializer_list<std::string_view> allowed, ToOption to) {
    AuditArguments arguments;
    std::vector<std::string> seen;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& option = args[i];
        const bool known = option == "--journal" ||
                           std::find(allowed.begin(), allowed.end(), option) != allowed.end();
        if (!known) {
            throw UsageError(option.starts_with("--") ? "unknown option '" + option + "'"
                                                      : "unexpected argument '" + option + "'");
        }
        const bool repeatable = option == "--journal" || option == "--receipt";
        if (!repeatable && std::find(seen.begin(), seen.end(), option) != seen.end()) {
            throw UsageError(option + " given twice");
        }
        seen.push_back(option);
        if (option == "--central" || option == "--unverified") {
            (option == "--central" ? arguments.central : arguments.unverified) = true;
            continue;
        }
        if (i + 1 == args.size()) {
            throw UsageError(option + " needs a value");
        }
        Store(option, args[++i], to, arguments);
    }
    if (arguments.from && arguments.to && *arguments.from > *arguments.to) {
        throw UsageError("--from " + *arguments.from + " is after --to " + *arguments.to);
    }
    if (arguments.database && !arguments.central && to == ToOption::Date) {
        throw UsageError("--db goes with --central");
    }
    return arguments;
}

std::vector<std::filesystem::path> JournalPaths(const AuditArguments& arguments) {
    if (!arguments.journals.empty()) {
        return arguments.journals;
    }
    const JournalOptions options = LoadJournalOptions(sim::ProgramFolder());
    if (options.file.empty()) {
        throw UsageError(
            "the File key of [KXJournal] in DataBase/KXConF.ini is empty: name a journal with "
            "--journal FILE");
    }
    return {options.file};
}

}  // namespace kx::audit
