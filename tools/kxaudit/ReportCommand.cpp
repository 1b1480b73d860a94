// kxaudit report: count and sum of payments, recharges, refused, failed and unknown outcomes per
// shop, counter and day (or per day, counter or card).

#include <cstdio>
#include <map>

#include "AuditArguments.h"
#include "AuditJournals.h"
#include "AuditText.h"
#include "CentralCommands.h"
#include "Commands.h"
#include "ReportTable.h"

namespace kx::audit {
namespace {

// A done action counts as a recharge or a payment by its direction; Unknown falls through to
// kUnknown, as would any state not listed.
Category CategoryOf(const MoneyAction& action) {
    switch (action.state) {
        case MoneyOutcome::Done:
            return action.intent->direction == MoneyDirection::Credit ? kRecharges : kPayments;
        case MoneyOutcome::Refused:
            return kRefused;
        case MoneyOutcome::Failed:
            return kFailed;
        case MoneyOutcome::Unknown:
            break;
    }
    return kUnknown;
}

// Any column other than shop, counter or card, here "day", takes the intent's local date.
std::string KeyValue(const std::string& column, const JournalRow& intent) {
    if (column == "shop") {
        return intent.shop;
    }
    if (column == "counter") {
        return intent.counter;
    }
    if (column == "card") {
        return intent.serial;
    }
    return LocalDate(intent);
}

// The map keys groups by the list of key values, and its lexicographic order is the order of the
// lines TallyTable writes.
Table ReportTable(const std::vector<LoadedJournal>& journals, const AuditArguments& arguments) {
    const std::vector<std::string> keys = KeyColumns(arguments.by);
    std::map<std::vector<std::string>, Tally> groups;
    for (const LoadedJournal& journal : journals) {
        for (const MoneyAction& action : MoneyActions(journal)) {
            // The day is compared with --from and --to as text, both bounds inclusive.
            const std::string day = LocalDate(*action.intent);
            if ((arguments.from && day < *arguments.from) ||
                (arguments.to && day > *arguments.to)) {
                continue;
            }
            std::vector<std::string> key;
            for (const std::string& column : keys) {
                key.push_back(KeyValue(column, *action.intent));
            }
            // Each action counts once in its category and adds its amount, refused and failed ones
            // included.
            groups[key].Add(CategoryOf(action), action.intent->amount);
        }
    }
    return TallyTable(keys, groups);
}

}  // namespace

// With --central the report comes from the database instead; this path always returns 0.
int RunReport(const AuditArguments& arguments) {
    if (arguments.central) {
        return RunCentralReport(arguments);
    }
    const std::vector<LoadedJournal> journals =
        LoadJournals(JournalPaths(arguments), arguments.unverified);
    Table table = ReportTable(journals, arguments);
    table.unverified = arguments.unverified;
    std::fputs(RenderTally(table, arguments.format).c_str(), stdout);
    return 0;
}

}  // namespace kx::audit
