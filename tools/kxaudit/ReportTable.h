#pragma once
// The table of kxaudit report, whether its counts come from journals or from the central
// database: per group, the count and sum of each category, and a total line.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "OutputTable.h"

namespace kx::audit {

enum Category { kPayments, kRecharges, kRefused, kFailed, kUnknown, kCategories };
inline constexpr std::array<const char*, kCategories> kCategoryNames{
    "payments", "recharges", "refused", "failed", "unknown"};

struct Tally {
    std::array<int64_t, kCategories> count{};
    std::array<int64_t, kCategories> cents{};

    void Add(Category category, int64_t amount) {
        ++count[category];
        cents[category] += amount;
    }
};

// The key columns of --by: "" (shop, counter, day), "day", "counter" (shop, counter) or "card".
std::vector<std::string> KeyColumns(const std::string& by);

// One line per group in key order, then the total.
Table TallyTable(const std::vector<std::string>& keys,
                 const std::map<std::vector<std::string>, Tally>& groups);

// The table as Render writes it, but in JSON an object: {"rows": [the groups], "totals": {the
// counts and sums of the total line}}.
std::string RenderTally(const Table& tally, Format format);

}  // namespace kx::audit
