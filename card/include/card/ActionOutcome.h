#pragma once
// What became of a payment or recharge: the one set of words the card transactions, the windows,
// the journal and kxaudit share. The journal stores MoneyDirection, MoneyOutcome, Refusal and
// Settlement by their numbers, so those numbers never change.

#include <cstdint>

namespace kx {

enum class MoneyDirection : uint8_t {
    Debit = 1,   // payment
    Credit = 2,  // recharge
};

// What a debit or credit did to the card, as its transaction tells it (card/CardTransactions.h)
// and as the read after it settles that (card/ValueSettlement.h). Only Done and Confirmed changed
// the card.
enum class CardOutcome {
    Done,            // changed, the transaction said so
    Confirmed,       // changed: the transaction did not say so, the read after it shows it
    Failed,          // not changed: a step before the value operation failed, or the read shows
                     // the balance before it
    OtherCard,       // not changed: the card on the reader is not the one read
    BalanceTooLow,   // not changed: the debit is more than the balance
    BalanceTooHigh,  // not changed: the credit would pass 4,294,967,295 cents
    Unknown,         // the value operation was sent and did not report success: it may have
                     // changed the card, and only a new read tells
};

// What a journal row records of an action, and what kxaudit reports of it.
enum class MoneyOutcome : uint8_t {
    Done = 1,     // the card holds the new balance
    Refused = 2,  // stopped before the card was changed; the refusal says why
    Failed = 3,   // the card call failed and the card was not changed
    Unknown = 4,  // the value operation was sent and its answer was lost
};

enum class Refusal : uint8_t {
    None = 0,
    OtherCard = 1,       // not the card that was read before
    BalanceTooLow = 2,   // payment above the balance
    BalanceTooHigh = 3,  // recharge would take the balance past the largest value
    JournalRefused = 4,  // the journal stopped the action (for instance a broken chain)
};

// What a read of the card after an Unknown outcome showed.
enum class Settlement : uint8_t {
    Applied = 1,     // the read shows the balance after the operation
    NotApplied = 2,  // the read shows the balance before it
    Unsettled = 3,   // neither: something else changed the card (never written to a row)
};

// A card outcome in the journal's words: Confirmed is Done, and the three refusals are Refused
// with their refusal.
struct JournalOutcome {
    MoneyOutcome outcome = MoneyOutcome::Unknown;
    Refusal refusal = Refusal::None;
};
JournalOutcome JournalOutcomeOf(CardOutcome outcome);
// What a read after an Unknown outcome makes of it: Confirmed, Failed or still Unknown.
CardOutcome CardOutcomeOf(Settlement settlement);

}  // namespace kx
