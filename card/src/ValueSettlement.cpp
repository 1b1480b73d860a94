/*
 * Works out what a debit or credit finally did to the card's balance, from the outcome the
 * transaction reported and, when that outcome leaves the matter open, a later read of the card.
 * NeedsReRead tells the caller when such a read is wanted. SettleValueChange maps certain outcomes
 * straight to a result. For Failed and Unknown it checks the re-read card's serial and first value
 * against the balance before and the expected balance after, through SettleByBalance.
 */
#include "card/ValueSettlement.h"

namespace kx {

bool NeedsReRead(const ValueChange& change) {
    return change.outcome == CardOutcome::Failed || change.outcome == CardOutcome::Unknown;
}

// Compares the balance read now with the expected balance after the change. For example, a debit
// of 1250 from 12345 expects 11095: a read of 11095 is Confirmed, 12345 is Failed, and anything
// else is Unknown. A zero amount is never Confirmed, because before and after are equal; it
// settles as Failed or Unknown.
CardOutcome SettleByBalance(MoneyDirection direction, uint32_t balanceBefore, uint32_t cents,
                            uint32_t balanceNow) {
    const uint32_t after =
        direction == MoneyDirection::Debit ? balanceBefore - cents : balanceBefore + cents;
    if (balanceNow == after && cents != 0) {
        return CardOutcome::Confirmed;
    }
    return balanceNow == balanceBefore ? CardOutcome::Failed : CardOutcome::Unknown;
}

SettledChange SettleValueChange(MoneyDirection direction, const ValueChange& change, uint32_t cents,
                                uint32_t readSerial,
                                const std::optional<TMemberCardImage>& reRead) {
    const uint32_t before = change.balanceBefore;
    // The transaction refused anything that would wrap, so this cannot wrap once it ran.
    const uint32_t after = direction == MoneyDirection::Debit ? before - cents : before + cents;
    switch (change.outcome) {
        case CardOutcome::Done:
        case CardOutcome::Confirmed:  // a transaction never says so; a read after it does
            return {CardOutcome::Done, after};
        case CardOutcome::OtherCard:
            return {CardOutcome::OtherCard, std::nullopt};
        case CardOutcome::BalanceTooLow:
            return {CardOutcome::BalanceTooLow, before};
        case CardOutcome::BalanceTooHigh:
            return {CardOutcome::BalanceTooHigh, before};
        case CardOutcome::Failed:
        case CardOutcome::Unknown:
            break;
    }
    // Only a re-read of the same card, one whose serial equals readSerial, supplies a balance, and
    // Values[0] is taken as that balance.
    const bool sameCard = reRead && reRead->Serial == readSerial;
    const std::optional<uint32_t> now =
        sameCard ? std::optional<uint32_t>(reRead->Values[0]) : std::nullopt;
    if (change.outcome == CardOutcome::Failed) {
        // Nothing was sent: the card is as it was, whichever card the reader holds now.
        if (reRead && !sameCard) {
            return {CardOutcome::OtherCard, std::nullopt};
        }
        return {CardOutcome::Failed, now};
    }
    const CardOutcome outcome =
        now ? SettleByBalance(direction, before, cents, *now) : CardOutcome::Unknown;
    return {outcome, outcome == CardOutcome::Unknown ? std::nullopt : now};
}

}  // namespace kx
