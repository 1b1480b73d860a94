/*
 * Checks each journal row, given in seq order, against the fields its kind may carry and then
 * against what earlier rows already said about intents. Problem runs ShapeProblem first and runs
 * ReferenceProblem only when the shape passes. Either way it appends one facts byte, so facts_[n]
 * always belongs to row n. ReferenceProblem reads and updates the byte of the intent that an
 * outcome or confirmation names, which is how a second outcome or a late confirmation is caught.
 * Problem must be called once per row, from seq 1, with no gaps.
 */
#include "RowRules.h"

#include <utility>

namespace kx::journal {
namespace {

// Bits of a facts_ byte: kIntent and kBinding describe the row itself, while kHasOutcome and
// kSettled are set on an intent's byte by later rows.
constexpr uint8_t kIntent = 1;
constexpr uint8_t kHasOutcome = 2;
constexpr uint8_t kSettled = 4;  // an outcome other than unknown, or a confirmation
constexpr uint8_t kBinding = 8;

// Never means the field must be absent, Must means it must be present, and May allows either.
enum Need { Never, May, Must };

// Which fields each kind carries (the check text: observations' check result, the pending credit
// an intent applies, links' reason, bindings' folder).
struct Fields {
    Need balance, points, amount, direction, intent, outcome, settlement, text, purseCounter;
};
// ShapeProblem indexes this by the kind's value minus one, so the entries follow the kinds in that
// order, starting at value 1.
constexpr Fields kFields[] = {
    {May, May, Never, Never, Never, Never, Never, May, May},         // observation
    {Must, Never, May, Must, Never, Never, Never, May, May},         // intent
    {May, Never, Never, Never, Must, Must, Never, Never, May},       // outcome
    {Must, Never, Never, Never, Must, Never, Must, Never, May},      // confirmation
    {Never, Never, Never, Never, Never, Never, Never, May, Never},   // link
    {Never, Never, Never, Never, Never, Never, Never, Must, Never},  // binding
};

}  // namespace

std::optional<std::string> RowRules::Problem(const JournalRow& row) {
    auto problem = ShapeProblem(row);
    if (!problem) {
        problem = ReferenceProblem(row);
    }
    // Pushed whatever the verdict, so the index stays aligned with seq; the byte depends only on
    // kind, so even a malformed intent can be named by later rows.
    facts_.push_back(row.kind == RowKind::Intent    ? kIntent
                     : row.kind == RowKind::Binding ? kBinding
                                                    : 0);
    if (problem) {
        return "row " + std::to_string(row.seq) + " holds what no journal writes: " + *problem;
    }
    return std::nullopt;
}

std::optional<std::string> RowRules::ShapeProblem(const JournalRow& row) const {
    const Fields& fields = kFields[static_cast<int>(row.kind) - 1];
    // Each pair holds what the kind needs of a field and whether the row has it; amount and
    // intentSeq count as absent when zero, and check text when empty.
    const std::pair<Need, bool> present[] = {
        {fields.balance, row.balance.has_value()},
        {fields.points, row.points.has_value()},
        {fields.amount, row.amount != 0},
        {fields.direction, row.direction.has_value()},
        {fields.intent, row.intentSeq != 0},
        {fields.outcome, row.outcome.has_value()},
        {fields.settlement, row.settlement.has_value()},
        {fields.text, !row.check.empty()},
        {fields.purseCounter, row.purseCounter.has_value()},
    };
    for (const auto& [need, has] : present) {
        if ((need == Must && !has) || (need == Never && has)) {
            return std::string("fields its kind does not carry, or lacks");
        }
    }
    // Outcomes may omit the balance in kFields, so this tightens the rule for Done alone.
    if (row.outcome == MoneyOutcome::Done && !row.balance) {
        return std::string("a done outcome without the new balance");
    }
    // Both sides must agree: Refused with Refusal::None fails, and so does any other outcome, or
    // none, with a reason.
    if ((row.outcome == MoneyOutcome::Refused) != (row.refusal != Refusal::None)) {
        return std::string("a refusal reason without a refused outcome, or the reverse");
    }
    // facts_[1] is read only at seq 2, when row 1 has already been pushed; a binding at seq 1 lets
    // a link stand at seq 2, while a link at seq 3 fails.
    const bool afterBinding = row.seq == 2 && (facts_[1] & kBinding) != 0;
    if (row.kind == RowKind::Link && row.seq != 1 && !afterBinding) {
        return std::string("a link that is not the first row, nor right after the binding");
    }
    if (row.kind == RowKind::Binding && row.seq != 1) {
        return std::string("a binding that is not the first row");
    }
    if (row.kind == RowKind::Binding && !BindingOf(row)) {
        return std::string("a binding without its machine or folder");
    }
    if (row.kind == RowKind::Link && !LinkOf(row)) {
        return std::string("a malformed link");
    }
    return std::nullopt;
}

std::optional<std::string> RowRules::ReferenceProblem(const JournalRow& row) {
    if (row.kind != RowKind::Outcome && row.kind != RowKind::Confirmation) {
        return std::nullopt;
    }
    const int64_t intent = row.intentSeq;
    // The range test runs first, so facts_ is indexed only at an earlier, already pushed row; at
    // seq 5, naming 0 or 5 fails before any lookup.
    if (intent < 1 || intent >= row.seq || (facts_[intent] & kIntent) == 0) {
        return "it names row " + std::to_string(intent) + " as its intent, which is none before it";
    }
    uint8_t& facts = facts_[intent];
    if (row.kind == RowKind::Outcome) {
        if (facts & kHasOutcome) {
            return "a second outcome of intent " + std::to_string(intent);
        }
        // An unknown outcome marks the intent as answered but leaves it open to one confirmation;
        // any other outcome settles it at once.
        facts |= kHasOutcome | (row.outcome == MoneyOutcome::Unknown ? 0 : kSettled);
        return std::nullopt;
    }
    // A confirmation is allowed with no outcome at all or after an unknown one, and only once.
    if (facts & kSettled) {
        return "a confirmation of intent " + std::to_string(intent) + ", which was settled before";
    }
    facts |= kSettled;
    return std::nullopt;
}

}  // namespace kx::journal
