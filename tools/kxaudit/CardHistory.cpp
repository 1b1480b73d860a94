/*
 * Builds each card's history from loaded journals and finds where its balance does not add up.
 * Every row except Link and Binding rows is grouped by serial, sorted by UTC time, then journal
 * position, then sequence, and walked through a BalanceCheck that carries the balance the earlier
 * rows lead to expect. Each intent is matched to its MoneyAction from MoneyActions, whose state
 * sets the next expectation. A shown balance that fits no expectation becomes a Finding built by
 * ExplainBalance, which the central check calls as well. The returned events point into `journals`
 * and its rows, so those must outlive the histories.
 */
#include "CardHistory.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "AuditText.h"

namespace kx::audit {
namespace {

// Refusal::None, and any value not listed, falls through to "no reason given".
const char* RefusalText(Refusal refusal) {
    switch (refusal) {
        case Refusal::OtherCard:
            return "another card on the reader";
        case Refusal::BalanceTooLow:
            return "balance too low";
        case Refusal::BalanceTooHigh:
            return "balance would overflow";
        case Refusal::JournalRefused:
            return "journal refused";
        case Refusal::None:
            break;
    }
    return "no reason given";
}

std::string Describe(const JournalRow& row) {
    switch (row.kind) {
        case RowKind::Observation:
            return "read " + row.check;
        case RowKind::Intent:
            return (row.direction == MoneyDirection::Credit ? "recharge " : "payment ") +
                   Yuan(row.amount) + CreditNote(row);
        case RowKind::Outcome:
            // An outcome row without an outcome value is described like an unknown one, as a lost
            // answer.
            switch (row.outcome.value_or(MoneyOutcome::Unknown)) {
                case MoneyOutcome::Done:
                    return "done";
                case MoneyOutcome::Refused:
                    return std::string("refused: ") + RefusalText(row.refusal);
                case MoneyOutcome::Failed:
                    return "failed";
                case MoneyOutcome::Unknown:
                    break;
            }
            return "unknown: the card's answer was lost";
        case RowKind::Confirmation:
            return row.settlement == Settlement::Applied ? "re-read: it was made"
                                                         : "re-read: it was not made";
        case RowKind::Link:
        case RowKind::Binding:
            break;
    }
    return "unknown row kind";
}

// What the card's balance should be by the rows so far, and which balances recorded changes
// have left behind.
class BalanceCheck {
  public:
    // A balance that row `shownBy` saw on the card; a finding when it does not fit.
    std::optional<Finding> Shown(uint32_t balance, const std::string& shownBy) {
        // With no expectation yet, as on the card's first balance, there is nothing to compare, so
        // the first row can never be a finding.
        std::optional<Finding> finding;
        if (!expected_.empty() &&
            std::find(expected_.begin(), expected_.end(), balance) == expected_.end()) {
            finding = Explain(balance, shownBy);
        }
        // The shown balance becomes the only expectation whether it fitted or not, so one wrong
        // balance yields one finding rather than one on every later row.
        Expect({balance}, {shownBy});
        return finding;
    }

    // A payment or recharge whose intent `intentRow` read `before`.
    void Apply(const MoneyAction& action, uint32_t before, const std::string& intentRow,
               const std::string& settledBy) {
        const JournalRow& intent = *action.intent;
        // Credit adds and any other direction subtracts: before 1000, a payment of 250 gives 750
        // and a recharge of 250 gives 1250.
        const int64_t sign = intent.direction == MoneyDirection::Credit ? 1 : -1;
        const auto computed = static_cast<uint32_t>(before + sign * intent.amount);
        // A done change leaves `before` behind, so a later row showing it again is a conflict
        // rather than raised. The recorded balanceAfter is preferred over the computed one.
        if (action.state == MoneyOutcome::Done) {
            leftBehind_[before] = {intentRow, settledBy};
            Expect({action.balanceAfter.value_or(computed)}, {intentRow, settledBy});
        } else if (action.state == MoneyOutcome::Unknown) {
            Expect({before, computed}, {intentRow});
        }
    }

  private:
    // Replaces the expectation instead of adding to it.
    void Expect(std::vector<uint32_t> balances, std::vector<std::string> basis) {
        expected_ = std::move(balances);
        basis_ = std::move(basis);
    }

    // Only an exact match with a left-behind balance makes it a conflict.
    Finding Explain(uint32_t balance, const std::string& shownBy) const {
        const auto left = leftBehind_.find(balance);
        return ExplainBalance(
            balance, shownBy, expected_, basis_,
            left == leftBehind_.end() ? std::nullopt : std::optional(left->second));
    }

    std::vector<uint32_t> expected_;  // two while an outcome is unknown
    std::vector<std::string> basis_;  // the rows the expectation rests on
    // Keyed by balance, so a later change away from the same balance overwrites the earlier pair
    // and the most recent change is cited.
    std::map<uint32_t, std::pair<std::string, std::string>> leftBehind_;  // shown by, changed by
};

struct Entry {
    // Position in `journals`, used to order rows of different journals that share a time.
    size_t journalIndex;
    const LoadedJournal* journal;
    const JournalRow* row;
};

}  // namespace

// A conflict takes precedence over raised or lowered. Otherwise only a balance above the largest
// expected one counts as raised: with 1000 or 750 expected, 800 is lowered. `expected` must not be
// empty, since its maximum is dereferenced.
Finding ExplainBalance(uint32_t balance, const std::string& shownBy,
                       const std::vector<uint32_t>& expected, const std::vector<std::string>& basis,
                       const std::optional<std::pair<std::string, std::string>>& leftBehind) {
    const std::string seen = "balance " + Yuan(balance) + " at " + shownBy;
    if (leftBehind) {
        const auto& [before, change] = *leftBehind;
        return {FindingKind::Conflict,
                {before, change, shownBy},
                seen + " is what " + before + " showed before " + change +
                    " changed it: both cannot be this card now (a copy made before " + change +
                    ", or the balance written back by hand)"};
    }
    std::string expectedText;
    for (const uint32_t e : expected) {
        expectedText += (expectedText.empty() ? "" : " or ") + Yuan(e);
    }
    // The row that showed the balance goes last, after the basis, so a finding's last row is
    // always the one that exposed it.
    std::vector<std::string> rows = basis;
    rows.push_back(shownBy);
    const bool higher = balance > *std::max_element(expected.begin(), expected.end());
    return {higher ? FindingKind::Raised : FindingKind::Lowered, rows,
            seen + (higher ? " is above" : " is below") + " the " + expectedText +
                " expected from " + CommaList(basis) +
                (higher ? ": raised by hand, or a copy of another card"
                        : ": a payment on a counter whose journal is not given, or two "
                          "copies of this card spent separately")};
}

const char* FindingName(FindingKind kind) {
    switch (kind) {
        case FindingKind::Raised:
            return "raised";
        case FindingKind::Lowered:
            return "lowered";
        case FindingKind::Conflict:
            break;
    }
    return "conflict";
}

std::vector<CardHistory> CardHistories(const std::vector<LoadedJournal>& journals) {
    // Keyed by journal and intent seq, so equal seqs in different journals stay apart.
    std::map<std::pair<const LoadedJournal*, int64_t>, MoneyAction> actions;
    std::map<std::string, std::vector<Entry>> bySerial;
    for (size_t i = 0; i < journals.size(); ++i) {
        for (const MoneyAction& action : MoneyActions(journals[i])) {
            actions[{&journals[i], action.intent->seq}] = action;
        }
        for (const JournalRow& row : journals[i].rows) {
            if (row.kind == RowKind::Link || row.kind == RowKind::Binding) {
                continue;  // names a journal or an installation, not a card
            }
            // A std::map by serial, so the histories come out in serial order.
            bySerial[row.serial].push_back({i, &journals[i], &row});
        }
    }
    std::vector<CardHistory> histories;
    for (auto& [serial, entries] : bySerial) {
        // The key orders every pair of rows, so the result does not depend on the order of the
        // journals' rows.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
            return std::tie(a.row->utcMillis, a.journalIndex, a.row->seq) <
                   std::tie(b.row->utcMillis, b.journalIndex, b.row->seq);
        });
        CardHistory history{serial, {}, {}};
        BalanceCheck check;
        for (const Entry& entry : entries) {
            const JournalRow& row = *entry.row;
            const std::string name = RowName(*entry.journal, row.seq);
            CardEvent event{entry.journal, &row, Describe(row), row.balance, std::nullopt};
            std::optional<Finding> finding;
            // Outcome rows are never checked, even when they carry a balance.
            if (row.kind != RowKind::Outcome && row.balance) {
                finding = check.Shown(*row.balance, name);
            }
            if (row.kind == RowKind::Intent) {
                // `at` throws std::out_of_range if MoneyActions gave no action for this intent.
                const MoneyAction& action = actions.at({entry.journal, row.seq});
                // The settling row cited is the confirmation when there is one, else the outcome,
                // else the intent itself.
                const JournalRow* settled =
                    action.confirmation ? action.confirmation : action.outcome;
                // Shown already ran for this intent, so its balance is first checked against the
                // past and then replaced by what the action leads to expect.
                check.Apply(action, row.balance.value_or(0), name,
                            settled ? RowName(*entry.journal, settled->seq) : name);
            }
            if (finding) {
                // The finding's index is what it is about to get in history.findings.
                event.finding = history.findings.size();
                history.findings.push_back(*finding);
            }
            history.events.push_back(event);
        }
        histories.push_back(std::move(history));
    }
    return histories;
}

}  // namespace kx::audit
