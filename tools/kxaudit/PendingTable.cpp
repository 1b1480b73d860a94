/*
 * Builds the pending table: a fixed list of columns, one line of cells for each intent whose
 * outcome is unknown, and the printing of both. PendingLine fills its cells in the order
 * PendingTable lays out the columns, so a column added or moved in one must be added or moved in
 * the other. WhatToDo turns the intent's balance and amount into the two balances a new read of
 * the card can show. PrintPending gives people one line when nothing is pending, and wraps the
 * JSON rows in an object with their count.
 */
#include "PendingTable.h"

#include <cstdio>

#include "AuditText.h"
#include "JsonObject.h"

namespace kx::audit {
namespace {

// A missing balance counts as 0. For a payment of 350 cents on a balance of 1000, after is 650, so
// the text says a card holding 650 cents was charged and one still holding 1000 was not.
std::string WhatToDo(const JournalRow& intent, const std::optional<Sighting>& seen) {
    const bool credit = intent.direction == MoneyDirection::Credit;
    const int64_t before = intent.balance.value_or(0);
    const int64_t after = before + (credit ? 1 : -1) * int64_t{intent.amount};
    const std::string action = credit ? "recharge" : "payment";
    std::string text = "read card " + intent.serial + " on the terminal of counter " +
                       intent.counter + ": " + Yuan(after) + " means the " + action +
                       " was made, " + Yuan(before) + " that it was not";
    if (seen) {
        // A later balance is matched against both expected values; any third value means the card
        // was used again, so that reading settles nothing.
        text += "; seen since at " + seen->row + " with " + Yuan(seen->balance) +
                (seen->balance == after    ? ": it was made"
                 : seen->balance == before ? ": it was not made"
                                           : ": neither, the card has changed since");
    }
    return text;
}

}  // namespace

Table PendingTable() {
    Table table;
    // Seven text columns come first, then the money and the two text columns; PendingLine must
    // give its cells in this same order.
    for (const char* name : {"row", "time", "shop", "counter", "program", "card", "action"}) {
        table.columns.push_back({name, ColumnKind::Text});
    }
    table.columns.push_back({"amount", ColumnKind::Money});
    table.columns.push_back({"balance_read", ColumnKind::Money});
    table.columns.push_back({"outcome", ColumnKind::Text});
    table.columns.push_back({"to_do", ColumnKind::Text});
    return table;
}

std::vector<Cell> PendingLine(const std::string& rowName, const JournalRow& intent,
                              bool outcomeWritten, const std::optional<Sighting>& seen) {
    // The amount and the balance read go in as integer cells that the money columns show as yuan;
    // a missing balance shows as 0.
    return {
        rowName,
        LocalTime(intent),
        intent.shop,
        intent.counter,
        intent.program,
        intent.serial,
        std::string(intent.direction == MoneyDirection::Credit ? "recharge" : "payment") +
            CreditNote(intent),
        int64_t{intent.amount},
        int64_t{intent.balance.value_or(0)},
        std::string(outcomeWritten ? "unknown: the card's answer was lost"
                                   : "none written: the program stopped"),
        WhatToDo(intent, seen),
    };
}

void PrintPending(const Table& table, Format format) {
    // Only the people's table gets the single line; an empty CSV or JSON answer still goes through
    // Render.
    if (format == Format::Table && table.rows.empty()) {
        std::fputs(
            (std::string(table.unverified ? kUnverifiedLine : "") + "Nothing pending.\n").c_str(),
            stdout);
    } else if (format != Format::Json) {
        std::fputs(Render(table, format).c_str(), stdout);
    } else {
        std::string rows = Render(table, Format::Json);
        // Dropping it lets the rows array sit inside the enclosing object, right before the comma.
        rows.pop_back();  // the line end
        const std::string totals =
            JsonObject().Number("pending", static_cast<int64_t>(table.rows.size())).Written();
        // The unverified flag is the object's first member; the totals hold only the number of
        // pending lines.
        std::printf("{%s\"pending\": %s,\n\"totals\": %s}\n",
                    table.unverified ? "\"unverified\": true, " : "", rows.c_str(), totals.c_str());
    }
}

}  // namespace kx::audit
