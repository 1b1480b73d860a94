#pragma once
// What a debit or credit did to the card, settled from the transaction's own outcome and, when
// that leaves doubt, from one more read of the card: the clerk is told what the card holds.

#include <cstdint>
#include <optional>

#include "card/CardTransactions.h"
#include "card/MemberCard.h"

namespace kx {

struct SettledChange {
    CardOutcome outcome = CardOutcome::Unknown;
    std::optional<uint32_t> balance;  // block 12 of the card read, when it is known
};

// A transaction that failed before or during its value operation: read the card once more.
bool NeedsReRead(const ValueChange& change);

// A value operation whose answer was lost, judged by a balance read after it: Confirmed (the
// balance after it; a zero amount never counts as changed), Failed (the balance before it) or
// Unknown (neither: the card changed otherwise).
CardOutcome SettleByBalance(MoneyDirection direction, uint32_t balanceBefore, uint32_t cents,
                            uint32_t balanceNow);

// reRead: the image of the read made after the transaction, nothing when that read failed.
SettledChange SettleValueChange(MoneyDirection direction, const ValueChange& change, uint32_t cents,
                                uint32_t readSerial, const std::optional<TMemberCardImage>& reRead);

}  // namespace kx
