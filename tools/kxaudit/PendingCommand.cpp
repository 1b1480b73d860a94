// kxaudit pending: payments and recharges whose outcome is unknown (or was never written) and that
// no re-read has settled, with what to do about each.

#include <cstdio>

#include "AuditArguments.h"
#include "AuditJournals.h"
#include "AuditText.h"
#include "Commands.h"

namespace kx::audit {
namespace {

struct Sighting {
    const LoadedJournal* journal = nullptr;
    const JournalRow* row = nullptr;
};

// The first balance of the card that any journal saw after the intent, other than its own rows.
Sighting SeenSince(const std::vector<LoadedJournal>& journals, const LoadedJournal& own,
                   const JournalRow& intent) {
    Sighting first;
    for (const LoadedJournal& journal : journals) {
        for (const JournalRow& row : journal.rows) {
            const bool ownRow =
                &journal == &own && (row.seq == intent.seq || row.intentSeq == intent.seq);
            if (row.serial == intent.serial && row.balance && !ownRow &&
                row.utcMillis >= intent.utcMillis && row.kind != RowKind::Outcome &&
                (!first.row || row.utcMillis < first.row->utcMillis)) {
                first = {&journal, &row};
            }
        }
    }
    return first;
}

std::string WhatToDo(const std::vector<LoadedJournal>& journals, const LoadedJournal& own,
                     const JournalRow& intent) {
    const bool credit = intent.direction == MoneyDirection::Credit;
    const int64_t before = intent.balance.value_or(0);
    const int64_t after = before + (credit ? 1 : -1) * int64_t{intent.amount};
    const std::string action = credit ? "recharge" : "payment";
    std::string text = "read card " + intent.serial + " on the terminal of counter " +
                       intent.counter + ": " + Yuan(after) + " means the " + action +
                       " was made, " + Yuan(before) + " that it was not";
    if (const Sighting seen = SeenSince(journals, own, intent); seen.row) {
        const int64_t balance = *seen.row->balance;
        text += "; seen since at " + RowName(*seen.journal, seen.row->seq) + " with " +
                Yuan(balance) +
                (balance == after    ? ": it was made"
                 : balance == before ? ": it was not made"
                                     : ": neither, the card has changed since");
    }
    return text;
}

}  // namespace

int RunPending(std::span<const std::string> args) {
    const AuditArguments arguments = ParseAuditArguments(args, {"--format"});
    const std::vector<LoadedJournal> journals = LoadJournals(JournalPaths(arguments));
    Table table;
    for (const char* name : {"row", "time", "shop", "counter", "program", "card", "action"}) {
        table.columns.push_back({name, ColumnKind::Text});
    }
    table.columns.push_back({"amount", ColumnKind::Money});
    table.columns.push_back({"balance_read", ColumnKind::Money});
    table.columns.push_back({"outcome", ColumnKind::Text});
    table.columns.push_back({"to_do", ColumnKind::Text});
    for (const LoadedJournal& journal : journals) {
        for (const MoneyAction& action : MoneyActions(journal)) {
            if (action.state != ActionState::Unknown) {
                continue;
            }
            const JournalRow& intent = *action.intent;
            table.rows.push_back({
                RowName(journal, intent.seq),
                LocalTime(intent),
                intent.shop,
                intent.counter,
                intent.program,
                intent.serial,
                std::string(intent.direction == MoneyDirection::Credit ? "recharge" : "payment"),
                int64_t{intent.amount},
                int64_t{intent.balance.value_or(0)},
                std::string(action.outcome ? "unknown: the card's answer was lost"
                                           : "none written: the program stopped"),
                WhatToDo(journals, journal, intent),
            });
        }
    }
    if (arguments.format == Format::Table && table.rows.empty()) {
        std::fputs("Nothing pending.\n", stdout);
    } else {
        std::fputs(Render(table, arguments.format).c_str(), stdout);
    }
    return 0;
}

}  // namespace kx::audit
