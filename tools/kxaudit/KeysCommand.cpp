// kxaudit keys: how many of the cards the journals saw are on the scheme's keys (secured), and
// how many of those a recharge counter moved from the transport key, for a fleet being migrated.

#include <cstdio>
#include <map>

#include "AuditArguments.h"
#include "AuditJournals.h"
#include "Commands.h"
#include "JsonObject.h"

namespace kx::audit {
namespace {

struct CardKeys {
    int64_t lastMillis = 0;
    bool secured = false;   // its last row holds a purse counter
    bool migrated = false;  // a done outcome with a counter, of an intent without one
};

std::string Share(int64_t part, int64_t whole) {
    if (whole == 0) {
        return "-";
    }
    char text[16];
    std::snprintf(text, sizeof text, "%.1f%%", 100.0 * static_cast<double>(part) / whole);
    return text;
}

struct KeysCount {
    int64_t cards = 0;
    int64_t secured = 0;
    int64_t migrated = 0;
};

KeysCount CountKeys(const std::vector<LoadedJournal>& journals) {
    std::map<std::string, CardKeys> cards;
    for (const LoadedJournal& journal : journals) {
        std::map<int64_t, const JournalRow*> intents;
        for (const JournalRow& row : journal.rows) {
            // Links and bindings name journals and machines, not cards.
            if (row.kind == RowKind::Link || row.kind == RowKind::Binding || row.serial.empty()) {
                continue;
            }
            CardKeys& card = cards[row.serial];
            if (row.utcMillis >= card.lastMillis) {
                card.lastMillis = row.utcMillis;
                card.secured = row.purseCounter.has_value();
            }
            if (row.kind == RowKind::Intent) {
                intents[row.seq] = &row;
            }
            const auto intent = intents.find(row.intentSeq);
            if (row.outcome == MoneyOutcome::Done && row.purseCounter && intent != intents.end() &&
                !intent->second->purseCounter) {
                card.migrated = true;
            }
        }
    }
    KeysCount count;
    count.cards = static_cast<int64_t>(cards.size());
    for (const auto& [serial, card] : cards) {
        count.secured += card.secured ? 1 : 0;
        count.migrated += card.migrated ? 1 : 0;
    }
    return count;
}

std::string Rendered(const KeysCount& count, Format format, bool unverified) {
    if (format == Format::Json) {
        JsonObject object;
        if (unverified) {
            object.Bool("unverified", true);
        }
        return object.Number("cards", count.cards)
                   .Number("secured", count.secured)
                   .Number("migrated", count.migrated)
                   .Written() +
               "\n";
    }
    Table table;
    table.columns = {{"cards", ColumnKind::Count},
                     {"secured", ColumnKind::Count},
                     {"share", ColumnKind::Text},
                     {"migrated", ColumnKind::Count}};
    table.rows.push_back(
        {count.cards, count.secured, Share(count.secured, count.cards), count.migrated});
    table.unverified = unverified;
    return Render(table, format);
}

}  // namespace

int RunKeys(const AuditArguments& arguments) {
    const std::vector<LoadedJournal> journals =
        LoadJournals(JournalPaths(arguments), arguments.unverified);
    std::fputs(Rendered(CountKeys(journals), arguments.format, arguments.unverified).c_str(),
               stdout);
    return kDoneExit;
}

}  // namespace kx::audit
