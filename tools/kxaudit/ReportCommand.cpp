// kxaudit report: count and sum of payments, recharges, refused, failed and unknown outcomes per
// shop, counter and day (or per day, counter or card).

#include <array>
#include <cstdio>
#include <map>

#include "AuditArguments.h"
#include "AuditJournals.h"
#include "AuditText.h"
#include "Commands.h"

namespace kx::audit {
namespace {

enum Category { kPayments, kRecharges, kRefused, kFailed, kUnknown, kCategories };
constexpr std::array<const char*, kCategories> kCategoryNames{"payments", "recharges", "refused",
                                                              "failed", "unknown"};

struct Tally {
    std::array<int64_t, kCategories> count{};
    std::array<int64_t, kCategories> cents{};

    void Add(Category category, int64_t amount) {
        ++count[category];
        cents[category] += amount;
    }
};

Category CategoryOf(const MoneyAction& action) {
    switch (action.state) {
        case ActionState::Done:
            return action.intent->direction == MoneyDirection::Credit ? kRecharges : kPayments;
        case ActionState::Refused:
            return kRefused;
        case ActionState::Failed:
            return kFailed;
        case ActionState::Unknown:
            break;
    }
    return kUnknown;
}

std::vector<std::string> KeyColumns(const std::string& by) {
    if (by == "day") {
        return {"day"};
    }
    if (by == "counter") {
        return {"shop", "counter"};
    }
    if (by == "card") {
        return {"card"};
    }
    return {"shop", "counter", "day"};
}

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

std::vector<Cell> TallyCells(std::vector<Cell> cells, const Tally& tally) {
    for (int c = 0; c < kCategories; ++c) {
        cells.emplace_back(tally.count[c]);
        cells.emplace_back(tally.cents[c]);
    }
    return cells;
}

Table ReportTable(const std::vector<LoadedJournal>& journals, const AuditArguments& arguments) {
    const std::vector<std::string> keys = KeyColumns(arguments.by);
    std::map<std::vector<std::string>, Tally> groups;
    Tally total;
    for (const LoadedJournal& journal : journals) {
        for (const MoneyAction& action : MoneyActions(journal)) {
            const std::string day = LocalDate(*action.intent);
            if ((arguments.from && day < *arguments.from) ||
                (arguments.to && day > *arguments.to)) {
                continue;
            }
            std::vector<std::string> key;
            for (const std::string& column : keys) {
                key.push_back(KeyValue(column, *action.intent));
            }
            const Category category = CategoryOf(action);
            groups[key].Add(category, action.intent->amount);
            total.Add(category, action.intent->amount);
        }
    }
    Table table;
    for (const std::string& column : keys) {
        table.columns.push_back({column, ColumnKind::Text});
    }
    for (const char* name : kCategoryNames) {
        table.columns.push_back({name, ColumnKind::Count});
        table.columns.push_back({std::string(name) + "_sum", ColumnKind::Money});
    }
    for (const auto& [key, tally] : groups) {
        table.rows.push_back(TallyCells(std::vector<Cell>(key.begin(), key.end()), tally));
    }
    std::vector<Cell> totalKey(keys.size(), std::monostate{});
    totalKey[0] = std::string("total");
    table.rows.push_back(TallyCells(totalKey, total));
    return table;
}

}  // namespace

int RunReport(std::span<const std::string> args) {
    const AuditArguments arguments =
        ParseAuditArguments(args, {"--from", "--to", "--by", "--format"});
    const std::vector<LoadedJournal> journals = LoadJournals(JournalPaths(arguments));
    std::fputs(Render(ReportTable(journals, arguments), arguments.format).c_str(), stdout);
    return 0;
}

}  // namespace kx::audit
