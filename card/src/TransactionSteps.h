#pragma once
// The steps the plain and the secured card transactions share: how a transaction ends, and the
// balance rules of a debit and a credit.

#include <cstdint>
#include <string_view>

#include "card/CardTransactions.h"

namespace kx::transaction_steps {

// The reader sounds twice for a failed transaction, once for a good one; both close the reader.
int FailTransaction(std::string_view model, int32_t handle);
int FinishTransaction(std::string_view model, int32_t handle);

// Selects the card on the reader: Done when it is the card read before (readSerial); otherwise
// the transaction has failed (Failed, or OtherCard).
CardOutcome SelectReadCard(std::string_view model, int32_t handle, uint32_t readSerial);

using ValueOperation = int32_t (*)(std::string_view model, int32_t handle, int block,
                                   uint32_t amount);
// Whether the change of balance by cents stays within 0 .. 4,294,967,295: the value block wraps.
using BalanceRule = CardOutcome (*)(uint32_t balance, uint32_t cents);
CardOutcome DebitRule(uint32_t balance, uint32_t cents);
CardOutcome CreditRule(uint32_t balance, uint32_t cents);

}  // namespace kx::transaction_steps
