/*
 * Turns each journal row into one line of text: its seq, a word for its kind with that kind's
 * fields (serial, check, amount or the seq of the intent it answers), then balance and points when
 * the row has them. Described reads every row of a file through JournalFile and maps each one with
 * Describe, so tests can compare whole journals as vectors of strings.
 */
#pragma once
// A journal's rows as one short line each, for tests that compare what was written.

#include <filesystem>
#include <string>
#include <vector>

#include "journal/JournalFile.h"
#include "journal/JournalRow.h"

namespace kx::testing {

inline std::string Describe(const JournalRow& row) {
    std::string text = std::to_string(row.seq) + " ";
    switch (row.kind) {
        case RowKind::Observation:
            text += "read " + row.serial + " " + row.check;
            break;
        case RowKind::Intent:
            text += "intent " + row.serial +
                    (row.direction == MoneyDirection::Debit ? " debit " : " credit ") +
                    std::to_string(row.amount);
            break;
        case RowKind::Outcome: {
            static const char* const kOutcomes[] = {"", "done", "refused", "failed", "unknown"};
            static const char* const kRefusals[] = {"", " another card", " too low", " overflow",
                                                    " journal"};
            // Outcome and refusal are cast to int and used as indexes into the two tables above,
            // so their enum values must stay inside the tables. Each refusal text carries its own
            // leading space.
            text += "outcome of " + std::to_string(row.intentSeq) + " " +
                    kOutcomes[static_cast<int>(row.outcome.value())] +
                    kRefusals[static_cast<int>(row.refusal)];
            break;
        }
        case RowKind::Confirmation:
            text += "confirmation of " + std::to_string(row.intentSeq) +
                    (row.settlement == Settlement::Applied ? " applied" : " not applied");
            break;
        case RowKind::Link:
            text += "link " + row.serial + " " + row.check;
            break;
        case RowKind::Binding:
            text += "binding " + row.serial + " " + row.check;
            break;
    }
    // Balance and points are added only when present, so a row without them ends after its kind's
    // fields; "2 read 1A2B3C4D ccOk balance 100 points 0" has both.
    if (row.balance) {
        text += " balance " + std::to_string(*row.balance);
    }
    if (row.points) {
        text += " points " + std::to_string(*row.points);
    }
    return text;
}

inline std::vector<std::string> Described(const std::filesystem::path& file) {
    std::vector<std::string> rows;
    for (const JournalRow& row : JournalFile(file).Rows()) {
        rows.push_back(Describe(row));
    }
    return rows;
}

}  // namespace kx::testing
