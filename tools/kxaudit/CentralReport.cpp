// kxaudit report --central: the report's counts and sums computed in the central database.

#include <cstdio>

#include "CentralAccess.h"
#include "CentralCommands.h"
#include "ReportTable.h"

namespace kx::audit {
namespace {

// The counter's local date of an intent, as LocalDate writes it.
constexpr const char* kLocalDay =
    "to_char(timestamp 'epoch' + (floor(utc_ms / 1000.0) + utc_offset_s) * interval '1 second', "
    "'YYYY-MM-DD')";

// "card" maps to the serial column, and "day" to the alias the intents CTE computes; any other
// --by name is used as a column name as it stands.
std::string KeySql(const std::string& column) {
    return column == "card" ? "serial" : column == "day" ? "day" : column;
}

}  // namespace

int RunCentralReport(const AuditArguments& arguments) {
    const CentralDatabase db = OpenCentral(arguments, "kxaudit report");
    const std::vector<std::string> keys = KeyColumns(arguments.by);
    std::string keyList;
    for (const std::string& key : keys) {
        // Each key ends with ", " so the same list fits before "category" in both SELECT and GROUP
        // BY; with no keys both lists are empty and the query groups by category alone.
        keyList += KeySql(key) + ", ";
    }
    // Categories in the order of the Category enum: payments, recharges, refused, failed, unknown.
    const std::string sql = "WITH " + ActedCte() + R"(,
        intents AS (
            SELECT shop, counter, serial, amount, )" +
                            kLocalDay + R"( AS day,
                   CASE state WHEN 'done' THEN CASE WHEN direction = 2 THEN 1 ELSE 0 END
                              WHEN 'refused' THEN 2 WHEN 'failed' THEN 3 ELSE 4 END AS category
            FROM acted WHERE kind = 2)
        SELECT )" + keyList +
                            R"(category, count(*), sum(amount)
        FROM intents
        WHERE ($1::text IS NULL OR day >= $1) AND ($2::text IS NULL OR day <= $2)
        GROUP BY )" + keyList +
                            "category";
    // $1 and $2 bound as null drop their bound. Days compare as 'YYYY-MM-DD' text, which sorts the
    // same way as the dates.
    const QueryRows rows = db.Query(sql, {arguments.from, arguments.to});
    std::map<std::vector<std::string>, Tally> groups;
    for (const auto& row : rows.rows) {
        std::vector<std::string> key;
        for (size_t k = 0; k < keys.size(); ++k) {
            // A null key value becomes "", so those rows group together with rows whose key is
            // empty text.
            key.push_back(row[k].value_or(""));
        }
        Tally& tally = groups[key];
        // The number comes from the SQL CASE, whose order follows the Category enum: a done intent
        // with direction 2 is 1 (recharges), any other done one is 0, refused 2, failed 3, and
        // everything else 4 (unknown).
        const auto category = static_cast<Category>(FieldAs<int64_t>(row[keys.size()]));
        tally.count[category] += FieldAs<int64_t>(row[keys.size() + 1]);
        tally.cents[category] += FieldAs<int64_t>(row[keys.size() + 2]);
    }
    std::fputs(RenderTally(TallyTable(keys, groups), arguments.format).c_str(), stdout);
    return 0;
}

}  // namespace kx::audit
