/*
 * Runs member card transactions through the reader driver. Each one opens the reader, checks the
 * card, authenticates sectors with the transport key, reads or changes values, and closes with one
 * beep for success or two for failure. Debit and credit share RunValueChange, which selects the
 * card and checks it is the one read before, then reads the balance and applies the balance rule,
 * and only after that runs the value operation. Its outcome and the balance before it reach the
 * caller through ValueChange, so a lost answer from the value operation can be settled later.
 */
#include "card/CardTransactions.h"

#include <chrono>
#include <thread>

#include "TransactionSteps.h"
#include "card/MemberCardLayout.h"
#include "card/ReaderDriver.h"

namespace kx {

namespace {

namespace layout = card_layout;
using namespace transaction_steps;

constexpr int kKeyMode = 0;
constexpr int kFailureBeepGapMs = 50;
constexpr int kValueSector = layout::kValueSector;
constexpr int kStoreMoneyBlock = layout::kStoreMoneyBlock;
constexpr std::size_t kBlockSize = layout::kBlockSize;

// Set through SetTransactionPause; when it is null, Pause sleeps the thread instead.
PauseFn gPause = nullptr;

void Pause(int milliseconds) {
    if (gPause != nullptr) {
        gPause(milliseconds);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
}

bool OpenSector(std::string_view model, int32_t handle, int sector) {
    // Member cards keep the factory transport key in every sector.
    return ReaderLoadKey(model, handle, kKeyMode, sector, layout::kTransportKey.data()) == 0 &&
           ReaderAuthentication(model, handle, kKeyMode, sector) == 0;
}

// The sector's blocks from firstBlock on; target changes only when every block was read.
template <std::size_t N>
bool ReadDataSector(std::string_view model, int32_t handle, int sector, int firstBlock,
                    std::array<uint8_t, N>& target) {
    static_assert(N % kBlockSize == 0);
    if (!OpenSector(model, handle, sector)) {
        return false;
    }
    std::array<uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N / kBlockSize; ++i) {
        if (ReaderRead(model, handle, firstBlock + static_cast<int>(i),
                       bytes.data() + i * kBlockSize) != 0) {
            return false;
        }
    }
    target = bytes;
    return true;
}

// Reads the three value blocks from the store money block on; target changes only when all three
// were read.
bool ReadValueSector(std::string_view model, int32_t handle, std::array<uint32_t, 3>& target) {
    if (!OpenSector(model, handle, kValueSector)) {
        return false;
    }
    std::array<uint32_t, 3> values{};
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (ReaderReadVal(model, handle, kStoreMoneyBlock + static_cast<int>(i), values[i]) != 0) {
            return false;
        }
    }
    target = values;
    return true;
}

// balance receives the store money read before the change and stays as it was when selection
// fails. Unknown is returned only when the value operation itself fails, since the card may or may
// not have changed.
CardOutcome RunValueChange(int portIndex, std::string_view model, uint32_t cents,
                           uint32_t readSerial, ValueOperation change, BalanceRule rule,
                           uint32_t& balance) {
    const int32_t handle = ReaderInit(portIndex, model);
    if (const CardOutcome selected = SelectReadCard(model, handle, readSerial);
        selected != CardOutcome::Done) {
        return selected;
    }
    if (!OpenSector(model, handle, kValueSector) ||
        ReaderReadVal(model, handle, kStoreMoneyBlock, balance) != 0) {
        FailTransaction(model, handle);
        return CardOutcome::Failed;
    }
    // The rule sees the balance just read, so a refusal happens before the card is touched.
    if (const CardOutcome refusal = rule(balance, cents); refusal != CardOutcome::Done) {
        FailTransaction(model, handle);
        return refusal;
    }
    if (change(model, handle, kStoreMoneyBlock, cents) != 0) {
        FailTransaction(model, handle);
        return CardOutcome::Unknown;
    }
    // The card is halted only after a successful change; every failure path goes straight to
    // FailTransaction.
    ReaderHalt(model, handle);
    FinishTransaction(model, handle);
    return CardOutcome::Done;
}

int ChangeStoreMoney(int portIndex, std::string_view model, uint32_t cents, uint32_t readSerial,
                     ValueOperation operation, BalanceRule rule, ValueChange* report) {
    // balanceBefore is filled by RunValueChange, and the report is copied whether or not the
    // change went through.
    ValueChange change;
    change.outcome =
        RunValueChange(portIndex, model, cents, readSerial, operation, rule, change.balanceBefore);
    if (report != nullptr) {
        *report = change;
    }
    // Any outcome other than Done gives -1; the caller reads the reason from the report.
    return change.outcome == CardOutcome::Done ? 0 : -1;
}

}  // namespace

namespace transaction_steps {

// The reader sounds twice for a failed transaction, once for a good one.
int FailTransaction(std::string_view model, int32_t handle) {
    ReaderBeep(model, handle);
    Pause(kFailureBeepGapMs);
    ReaderBeep(model, handle);
    ReaderExit(handle, model);
    return -1;
}

int FinishTransaction(std::string_view model, int32_t handle) {
    ReaderBeep(model, handle);
    ReaderExit(handle, model);
    return 0;
}

// An equal balance and amount are allowed: a balance of 500 debited by 500 leaves 0.
CardOutcome DebitRule(uint32_t balance, uint32_t cents) {
    return balance < cents ? CardOutcome::BalanceTooLow : CardOutcome::Done;
}

// Checks for overflow without adding: with a balance of 4294967000 only 295 cents fit, so 300 is
// refused.
CardOutcome CreditRule(uint32_t balance, uint32_t cents) {
    return cents > UINT32_MAX - balance ? CardOutcome::BalanceTooHigh : CardOutcome::Done;
}

CardOutcome SelectReadCard(std::string_view model, int32_t handle, uint32_t readSerial) {
    uint32_t serial = 0;
    // A card that cannot be selected fails the transaction before any sector is opened.
    if (ReaderCard(model, handle, serial) != 0) {
        FailTransaction(model, handle);
        return CardOutcome::Failed;
    }
    // With two cards in the field, anticollision may pick another card than the read did.
    if (serial != readSerial) {
        FailTransaction(model, handle);
        return CardOutcome::OtherCard;
    }
    return CardOutcome::Done;
}

}  // namespace transaction_steps

void SetTransactionPause(PauseFn pause) {
    gPause = pause;
}

// Stops at the first failing step; the serial and any sector read before it stay written in image.
int ReadMemberCard(int portIndex, std::string_view model, TMemberCardImage& image) {
    const int32_t handle = ReaderInit(portIndex, model);
    const bool read = ReaderCard(model, handle, image.Serial) == 0 &&
                      ReadDataSector(model, handle, layout::kSector0, layout::kSector0FirstBlock,
                                     image.Sector0) &&
                      ReadDataSector(model, handle, layout::kSector2, layout::kSector2FirstBlock,
                                     image.Sector2) &&
                      ReadDataSector(model, handle, layout::kSector4, layout::kSector4FirstBlock,
                                     image.Sector4) &&
                      ReadValueSector(model, handle, image.Values);
    // Returns 0 after a full read and -1 otherwise, each with its beeps.
    return read ? FinishTransaction(model, handle) : FailTransaction(model, handle);
}

int DecMemberCard(int portIndex, std::string_view model, uint32_t cents, uint32_t readSerial,
                  ValueChange* change) {
    return ChangeStoreMoney(portIndex, model, cents, readSerial, ReaderDecrement, DebitRule,
                            change);
}

int IncMemberCard(int portIndex, std::string_view model, uint32_t cents, uint32_t readSerial,
                  ValueChange* change) {
    return ChangeStoreMoney(portIndex, model, cents, readSerial, ReaderIncrement, CreditRule,
                            change);
}

}  // namespace kx
