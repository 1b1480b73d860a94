/*
 * Turns grouped tallies into a table: the key columns as text, then a count and a sum column for
 * each category, one line per group and a total line last. RenderTally passes the table to Render
 * as is, except in JSON, where it splits the total line off into its own member.
 */
#include "ReportTable.h"

namespace kx::audit {

// Any other value of by, the empty one included, gives the three default keys.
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

namespace {

// Cells go in pairs, count then cents, for each category, matching the columns TallyTable adds.
std::vector<Cell> TallyCells(std::vector<Cell> cells, const Tally& tally) {
    for (int c = 0; c < kCategories; ++c) {
        cells.emplace_back(tally.count[c]);
        cells.emplace_back(tally.cents[c]);
    }
    return cells;
}

}  // namespace

Table TallyTable(const std::vector<std::string>& keys,
                 const std::map<std::vector<std::string>, Tally>& groups) {
    Table table;
    for (const std::string& column : keys) {
        table.columns.push_back({column, ColumnKind::Text});
    }
    for (const char* name : kCategoryNames) {
        table.columns.push_back({name, ColumnKind::Count});
        table.columns.push_back({std::string(name) + "_sum", ColumnKind::Money});
    }
    Tally total;
    for (const auto& [key, tally] : groups) {
        table.rows.push_back(TallyCells(std::vector<Cell>(key.begin(), key.end()), tally));
        for (int c = 0; c < kCategories; ++c) {
            total.count[c] += tally.count[c];
            total.cents[c] += tally.cents[c];
        }
    }
    // KeyColumns never returns an empty list, so totalKey[0] exists; with no groups the total line
    // still appears, all zeros.
    std::vector<Cell> totalKey(keys.size(), std::monostate{});
    totalKey[0] = std::string("total");
    table.rows.push_back(TallyCells(totalKey, total));
    return table;
}

std::string RenderTally(const Table& tally, Format format) {
    if (format != Format::Json) {
        return Render(tally, format);
    }
    // The total is cut from a copy so that rows lists only the groups.
    Table groups = tally;
    groups.rows.pop_back();
    std::string rows = Render(groups, Format::Json);
    rows.pop_back();  // the line end
    size_t keys = 0;
    // The leading text columns are the key columns; the first count column ends the loop.
    while (tally.columns[keys].kind == ColumnKind::Text) {
        ++keys;
    }
    // The totals start after the key columns, so the "total" label stays out of that object.
    return std::string("{") + (tally.unverified ? "\"unverified\": true, " : "") +
           "\"rows\": " + rows + ",\n\"totals\": " + JsonRow(tally, tally.rows.back(), keys) +
           "}\n";
}

}  // namespace kx::audit
