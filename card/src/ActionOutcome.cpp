/*
 * Translates card transaction outcomes into journal outcomes, and settlements of a lost answer
 * back into card outcomes. Done and Confirmed both journal as done, the three refusals carry their
 * reason, and anything else ends as Unknown.
 */
#include "card/ActionOutcome.h"

namespace kx {

JournalOutcome JournalOutcomeOf(CardOutcome outcome) {
    switch (outcome) {
        case CardOutcome::Done:
        case CardOutcome::Confirmed:
            return {MoneyOutcome::Done};
        case CardOutcome::Failed:
            return {MoneyOutcome::Failed};
        case CardOutcome::OtherCard:
            return {MoneyOutcome::Refused, Refusal::OtherCard};
        case CardOutcome::BalanceTooLow:
            return {MoneyOutcome::Refused, Refusal::BalanceTooLow};
        case CardOutcome::BalanceTooHigh:
            return {MoneyOutcome::Refused, Refusal::BalanceTooHigh};
        case CardOutcome::Unknown:
            break;
    }
    // Reached for Unknown and for any value outside the listed cases.
    return {MoneyOutcome::Unknown};
}

CardOutcome CardOutcomeOf(Settlement settlement) {
    switch (settlement) {
        case Settlement::Applied:
            return CardOutcome::Confirmed;
        case Settlement::NotApplied:
            return CardOutcome::Failed;
        case Settlement::Unsettled:
            break;
    }
    return CardOutcome::Unknown;
}

}  // namespace kx
