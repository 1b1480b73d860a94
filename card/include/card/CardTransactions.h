#pragma once
// The three card transactions: open the reader, do the work, close it; 0 or -1.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "card/ActionOutcome.h"
#include "card/MemberCard.h"

namespace kx {

int ReadMemberCard(int portIndex, std::string_view model, TMemberCardImage& image);

// How a debit or credit ended (never Confirmed: only a read after it confirms).
struct ValueChange {
    CardOutcome outcome = CardOutcome::Failed;
    uint32_t balanceBefore = 0;  // block 12 as read in the transaction, when it got that far
    std::optional<uint32_t> purseCounter =
        std::nullopt;  // a secured card's, in the record it wrote
};

// Debit or credit block 12 of the card whose serial is readSerial (the serial of the read just
// before), within one authenticated session: select, compare the serial, read the balance, refuse
// what would wrap, change, halt. 0 when the card was changed, -1 otherwise; change, when given,
// says why.
int DecMemberCard(int portIndex, std::string_view model, uint32_t cents, uint32_t readSerial,
                  ValueChange* change = nullptr);
int IncMemberCard(int portIndex, std::string_view model, uint32_t cents, uint32_t readSerial,
                  ValueChange* change = nullptr);

// The pause between the two beeps of a failed transaction. Tests replace it so that the pause
// shows in the call order without waiting; nullptr restores the real sleep.
using PauseFn = void (*)(int milliseconds);
void SetTransactionPause(PauseFn pause);

// A card read but refused by the card layer: the message line (UTF-8) and the check the journal
// records.
struct CardRefusal {
    std::string message;
    std::string check;
    std::optional<uint32_t> purseCounter = std::nullopt;  // the card's, when its purse was read
};

// The purse counter this installation last saw on a card, by its serial; nothing if none.
using LastSeenCounter = std::function<std::optional<uint32_t>(uint32_t serial)>;

// The seam through which the windows reach the card, so that their tests can use a fake. This
// plain layer works every card with the transport key and refuses nothing.
class CardAccess {
  public:
    virtual ~CardAccess() = default;
    // Why no money action can be done at all (UTF-8), or empty.
    virtual std::string MoneyProblem() const { return {}; }
    // Whether a credit can be done with what this layer holds.
    virtual bool CanCredit() const { return true; }
    // The refusal of the card the last successful Read returned, or nothing.
    virtual std::optional<CardRefusal> LastReadRefusal() const { return std::nullopt; }
    // The purse counter of the card the last successful Read returned, when it has a signed one.
    virtual std::optional<uint32_t> LastPurseCounter() const { return std::nullopt; }
    // Where a read learns the purse counter last seen on the card, to refuse one written back.
    virtual void SetLastCounter(LastSeenCounter) {}
    virtual int Read(int portIndex, std::string_view model, TMemberCardImage& image) {
        return ReadMemberCard(portIndex, model, image);
    }
    virtual ValueChange Debit(int portIndex, std::string_view model, uint32_t cents,
                              uint32_t readSerial) {
        ValueChange change;
        DecMemberCard(portIndex, model, cents, readSerial, &change);
        return change;
    }
    virtual ValueChange Credit(int portIndex, std::string_view model, uint32_t cents,
                               uint32_t readSerial) {
        ValueChange change;
        IncMemberCard(portIndex, model, cents, readSerial, &change);
        return change;
    }
};

}  // namespace kx
