// kxaudit cards: each card's rows in time order across the journals, and the cards whose balance
// does not add up.

#include <cstdio>

#include "AuditArguments.h"
#include "AuditText.h"
#include "CardHistory.h"
#include "CentralCommands.h"
#include "Commands.h"
#include "JsonObject.h"
#include "platform/Utf8Path.h"

namespace kx::audit {
namespace {

// One row per event. `withCardAndFinding` adds a leading card column and a trailing finding
// column, for CSV, where all cards share one table; each row then has 9 cells, otherwise 7,
// matching the columns.
Table EventTable(const CardHistory& card, bool withCardAndFinding) {
    Table table;
    if (withCardAndFinding) {
        table.columns.push_back({"card", ColumnKind::Text});
    }
    for (const char* name : {"time", "row", "shop", "counter", "program", "event"}) {
        table.columns.push_back({name, ColumnKind::Text});
    }
    table.columns.push_back({"balance", ColumnKind::Money});
    if (withCardAndFinding) {
        table.columns.push_back({"finding", ColumnKind::Text});
    }
    for (const CardEvent& event : card.events) {
        const JournalRow& row = *event.row;
        std::vector<Cell> cells;
        if (withCardAndFinding) {
            cells.emplace_back(card.serial);
        }
        for (const std::string& text : {LocalTime(row), RowName(*event.journal, row.seq), row.shop,
                                        row.counter, row.program, event.what}) {
            cells.emplace_back(text);
        }
        // The empty cell is pushed first, so the balance keeps its column even when the row shows
        // none.
        cells.emplace_back();  // no balance
        if (event.balance) {
            cells.back() = int64_t{*event.balance};
        }
        if (withCardAndFinding) {
            cells.emplace_back();
            if (event.finding) {
                const Finding& finding = card.findings[*event.finding];
                // The finding's text appears only on the event that exposed it.
                cells.back() = std::string(FindingName(finding.kind)) + ": " + finding.message;
            }
        }
        table.rows.push_back(std::move(cells));
    }
    return table;
}

std::string AsTable(const std::vector<LoadedJournal>& journals,
                    const std::vector<CardHistory>& cards, bool unverified) {
    std::string text = unverified ? kUnverifiedLine : "";
    for (const LoadedJournal& journal : journals) {
        // Paths go through Printable because they are written to a terminal as-is.
        text += journal.name + "  " + Printable(PathToUtf8(journal.path)) + "  journal " +
                HexText(journal.id) + "\n";
    }
    size_t wrong = 0;
    for (const CardHistory& card : cards) {
        // The serial comes from journal rows, so it is made printable too.
        text += "\ncard " + Printable(card.serial) + "\n" +
                Render(EventTable(card, false), Format::Table);
        for (const Finding& finding : card.findings) {
            text += std::string(FindingName(finding.kind)) + " (" + CommaList(finding.rows) +
                    "): " + finding.message + "\n";
        }
        // Counts cards that have findings, not findings: 2 findings on one card count once.
        wrong += card.findings.empty() ? 0 : 1;
    }
    // E.g. 3 cards with one wrong gives "3 cards, 1 does not add up."
    text += "\n" + std::to_string(cards.size()) + (cards.size() == 1 ? " card, " : " cards, ") +
            (wrong == 0 ? std::string("all add up")
                        : std::to_string(wrong) + (wrong == 1 ? " does" : " do") + " not add up") +
            ".\n";
    return text;
}

std::string AsCsv(const std::vector<CardHistory>& cards, bool unverified) {
    // An empty history gives only the columns, with card and finding included, and every card's
    // rows are appended under them.
    Table all = EventTable(CardHistory{}, true);
    all.unverified = unverified;
    for (const CardHistory& card : cards) {
        for (auto& row : EventTable(card, true).rows) {
            all.rows.push_back(std::move(row));
        }
    }
    return Render(all, Format::Csv);
}

std::string AsJson(const std::vector<LoadedJournal>& journals,
                   const std::vector<CardHistory>& cards, bool unverified) {
    int64_t wrong = 0;
    // Assembled by hand: each card's events use the table without card and finding columns, and
    // its findings are listed separately with their rows.
    std::string text =
        std::string(unverified ? "{\"unverified\": true, " : "{") + "\"journals\": [";
    for (size_t i = 0; i < journals.size(); ++i) {
        text += std::string(i == 0 ? "" : ", ") + "{\"name\": " + JsonString(journals[i].name) +
                ", \"path\": " + JsonString(PathToUtf8(journals[i].path)) +
                ", \"id\": " + JsonString(HexText(journals[i].id)) + "}";
    }
    text += "],\n\"cards\": [";
    for (size_t c = 0; c < cards.size(); ++c) {
        text += std::string(c == 0 ? "\n" : ",\n") + "{\"card\": " + JsonString(cards[c].serial) +
                ", \"events\": " + Render(EventTable(cards[c], false), Format::Json) +
                ", \"findings\": [";
        for (size_t f = 0; f < cards[c].findings.size(); ++f) {
            const Finding& finding = cards[c].findings[f];
            text += std::string(f == 0 ? "" : ", ") +
                    "{\"kind\": " + JsonString(FindingName(finding.kind)) + ", \"rows\": [";
            for (size_t r = 0; r < finding.rows.size(); ++r) {
                text += (r == 0 ? "" : ", ") + JsonString(finding.rows[r]);
            }
            text += "], \"message\": " + JsonString(finding.message) + "}";
        }
        text += "]}";
        wrong += cards[c].findings.empty() ? 0 : 1;
    }
    // not_adding_up counts cards with findings, as in the table output.
    const std::string totals = JsonObject()
                                   .Number("cards", static_cast<int64_t>(cards.size()))
                                   .Number("not_adding_up", wrong)
                                   .Written();
    return text + "\n],\n\"totals\": " + totals + "}\n";
}

}  // namespace

int RunCards(const AuditArguments& arguments) {
    // --central reads the central database instead of journal files.
    if (arguments.central) {
        return RunCentralCards(arguments);
    }
    const std::vector<LoadedJournal> journals =
        LoadJournals(JournalPaths(arguments), arguments.unverified);
    const std::vector<CardHistory> cards = CardHistories(journals);
    switch (arguments.format) {
        case Format::Table:
            std::fputs(AsTable(journals, cards, arguments.unverified).c_str(), stdout);
            break;
        case Format::Csv:
            std::fputs(AsCsv(cards, arguments.unverified).c_str(), stdout);
            break;
        case Format::Json:
            std::fputs(AsJson(journals, cards, arguments.unverified).c_str(), stdout);
            break;
    }
    // Exit 1 once any card has a finding, after all output is written; 0 when every card adds up.
    for (const CardHistory& card : cards) {
        if (!card.findings.empty()) {
            return 1;
        }
    }
    return 0;
}

}  // namespace kx::audit
