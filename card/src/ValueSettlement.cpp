#include "card/ValueSettlement.h"

namespace kx {

bool NeedsReRead(const ValueChange& change) {
    return change.outcome == ValueOutcome::Failed ||
           change.outcome == ValueOutcome::NotAcknowledged;
}

CardSettlement SettleByBalance(ValueDirection direction, uint32_t balanceBefore, uint32_t cents,
                               uint32_t balanceNow) {
    const uint32_t after =
        direction == ValueDirection::Debit ? balanceBefore - cents : balanceBefore + cents;
    if (balanceNow == after && cents != 0) {
        return CardSettlement::Confirmed;
    }
    return balanceNow == balanceBefore ? CardSettlement::Failed : CardSettlement::Unknown;
}

SettledChange SettleValueChange(ValueDirection direction, const ValueChange& change, uint32_t cents,
                                uint32_t readSerial,
                                const std::optional<TMemberCardImage>& reRead) {
    const uint32_t before = change.balanceBefore;
    // The transaction refused anything that would wrap, so this cannot wrap once it ran.
    const uint32_t after = direction == ValueDirection::Debit ? before - cents : before + cents;
    switch (change.outcome) {
        case ValueOutcome::Done:
            return {CardSettlement::Done, after};
        case ValueOutcome::OtherCard:
            return {CardSettlement::OtherCard, std::nullopt};
        case ValueOutcome::BalanceTooLow:
            return {CardSettlement::BalanceTooLow, before};
        case ValueOutcome::BalanceTooHigh:
            return {CardSettlement::BalanceTooHigh, before};
        case ValueOutcome::Failed:
        case ValueOutcome::NotAcknowledged:
            break;
    }
    const bool sameCard = reRead && reRead->Serial == readSerial;
    const std::optional<uint32_t> now =
        sameCard ? std::optional<uint32_t>(reRead->Values[0]) : std::nullopt;
    if (change.outcome == ValueOutcome::Failed) {
        // Nothing was sent: the card is as it was, whichever card the reader holds now.
        if (reRead && !sameCard) {
            return {CardSettlement::OtherCard, std::nullopt};
        }
        return {CardSettlement::Failed, now};
    }
    const CardSettlement settlement =
        now ? SettleByBalance(direction, before, cents, *now) : CardSettlement::Unknown;
    return {settlement, settlement == CardSettlement::Unknown ? std::nullopt : now};
}

}  // namespace kx
