/*
 * Checks how SettleValueChange turns a reported card outcome, and an optional re-read of the card
 * after it, into a settled outcome and balance. Every row settles a change of 1250 cents on a card
 * read at 10000 cents with serial kReadSerial. The loop also checks that NeedsReRead asks for a
 * re-read just when the outcome is Failed or Unknown. When the answer was lost, the table expects
 * the re-read balance to decide: 8750 after a debit or 11250 after a credit is Confirmed, an
 * unchanged 10000 is Failed, and any other balance stays Unknown.
 */
#include <gtest/gtest.h>

#include "card/ValueSettlement.h"

namespace kx::test {
namespace {

// The serial the change is settled against. Rows that re-read serial 0x99 stand for another card
// on the reader.
constexpr uint32_t kReadSerial = 0x1A2B3C4D;

// The re-read balance goes in the first slot of Values; the other two entries are the same in
// every row.
TMemberCardImage ReReadOf(uint32_t serial, uint32_t balance) {
    TMemberCardImage image;
    image.Serial = serial;
    image.Values = {balance, 678, 0};
    return image;
}

// A payment of 12.50 from 100.00 (or a recharge of 12.50 to it), as the transaction reported it
// and as the card read right after it looked.
TEST(ValueSettlement, ToldFromTheOutcomeAndTheReadAfterIt) {
    const std::optional<TMemberCardImage> noCard;
    // Each row gives the direction and the outcome as reported, the card as read afterwards (or
    // none), and the settled outcome and balance expected. A balance of nullopt means no balance
    // can be told.
    const struct {
        const char* name;
        MoneyDirection direction;
        CardOutcome outcome;
        std::optional<TMemberCardImage> reRead;
        CardOutcome settlement;
        std::optional<uint32_t> balance;
    } cases[] = {
        {"debit done", MoneyDirection::Debit, CardOutcome::Done, noCard, CardOutcome::Done, 8750},
        {"credit done", MoneyDirection::Credit, CardOutcome::Done, noCard, CardOutcome::Done,
         11250},
        {"other card at selection", MoneyDirection::Debit, CardOutcome::OtherCard, noCard,
         CardOutcome::OtherCard, std::nullopt},
        {"balance too low", MoneyDirection::Debit, CardOutcome::BalanceTooLow, noCard,
         CardOutcome::BalanceTooLow, 10000},
        {"balance too high", MoneyDirection::Credit, CardOutcome::BalanceTooHigh, noCard,
         CardOutcome::BalanceTooHigh, 10000},
        {"failed before sending, same card", MoneyDirection::Debit, CardOutcome::Failed,
         ReReadOf(kReadSerial, 10000), CardOutcome::Failed, 10000},
        {"failed before sending, card gone", MoneyDirection::Debit, CardOutcome::Failed, noCard,
         CardOutcome::Failed, std::nullopt},
        {"failed before sending, other card now", MoneyDirection::Credit, CardOutcome::Failed,
         ReReadOf(0x99, 500), CardOutcome::OtherCard, std::nullopt},
        {"answer lost, debit on the card", MoneyDirection::Debit, CardOutcome::Unknown,
         ReReadOf(kReadSerial, 8750), CardOutcome::Confirmed, 8750},
        {"answer lost, credit on the card", MoneyDirection::Credit, CardOutcome::Unknown,
         ReReadOf(kReadSerial, 11250), CardOutcome::Confirmed, 11250},
        {"answer lost, card unchanged", MoneyDirection::Debit, CardOutcome::Unknown,
         ReReadOf(kReadSerial, 10000), CardOutcome::Failed, 10000},
        {"answer lost, card gone", MoneyDirection::Debit, CardOutcome::Unknown, noCard,
         CardOutcome::Unknown, std::nullopt},
        {"answer lost, other card now", MoneyDirection::Debit, CardOutcome::Unknown,
         ReReadOf(0x99, 8750), CardOutcome::Unknown, std::nullopt},
        {"answer lost, balance moved otherwise", MoneyDirection::Debit, CardOutcome::Unknown,
         ReReadOf(kReadSerial, 5000), CardOutcome::Unknown, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every row starts from 10000 cents. With the amount of 1250 passed below, a debit ends at
        // 8750 and a credit at 11250.
        const ValueChange change{c.outcome, 10000};
        EXPECT_EQ(NeedsReRead(change),
                  c.outcome == CardOutcome::Failed || c.outcome == CardOutcome::Unknown);
        // In this table, a re-read of another serial never confirms the change, not even at 8750.
        // After Failed it settles as OtherCard, and after Unknown it stays Unknown.
        const SettledChange settled =
            SettleValueChange(c.direction, change, 1250, kReadSerial, c.reRead);
        EXPECT_EQ(settled.outcome, c.settlement);
        EXPECT_EQ(settled.balance, c.balance);
    }
}

}  // namespace
}  // namespace kx::test
