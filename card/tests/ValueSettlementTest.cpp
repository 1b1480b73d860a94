#include <gtest/gtest.h>

#include "card/ValueSettlement.h"

namespace kx::test {
namespace {

constexpr uint32_t kReadSerial = 0x1A2B3C4D;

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
    const struct {
        const char* name;
        ValueDirection direction;
        ValueOutcome outcome;
        std::optional<TMemberCardImage> reRead;
        CardSettlement settlement;
        std::optional<uint32_t> balance;
    } cases[] = {
        {"debit done", ValueDirection::Debit, ValueOutcome::Done, noCard, CardSettlement::Done,
         8750},
        {"credit done", ValueDirection::Credit, ValueOutcome::Done, noCard, CardSettlement::Done,
         11250},
        {"other card at selection", ValueDirection::Debit, ValueOutcome::OtherCard, noCard,
         CardSettlement::OtherCard, std::nullopt},
        {"balance too low", ValueDirection::Debit, ValueOutcome::BalanceTooLow, noCard,
         CardSettlement::BalanceTooLow, 10000},
        {"balance too high", ValueDirection::Credit, ValueOutcome::BalanceTooHigh, noCard,
         CardSettlement::BalanceTooHigh, 10000},
        {"failed before sending, same card", ValueDirection::Debit, ValueOutcome::Failed,
         ReReadOf(kReadSerial, 10000), CardSettlement::Failed, 10000},
        {"failed before sending, card gone", ValueDirection::Debit, ValueOutcome::Failed, noCard,
         CardSettlement::Failed, std::nullopt},
        {"failed before sending, other card now", ValueDirection::Credit, ValueOutcome::Failed,
         ReReadOf(0x99, 500), CardSettlement::OtherCard, std::nullopt},
        {"answer lost, debit on the card", ValueDirection::Debit, ValueOutcome::NotAcknowledged,
         ReReadOf(kReadSerial, 8750), CardSettlement::Confirmed, 8750},
        {"answer lost, credit on the card", ValueDirection::Credit, ValueOutcome::NotAcknowledged,
         ReReadOf(kReadSerial, 11250), CardSettlement::Confirmed, 11250},
        {"answer lost, card unchanged", ValueDirection::Debit, ValueOutcome::NotAcknowledged,
         ReReadOf(kReadSerial, 10000), CardSettlement::Failed, 10000},
        {"answer lost, card gone", ValueDirection::Debit, ValueOutcome::NotAcknowledged, noCard,
         CardSettlement::Unknown, std::nullopt},
        {"answer lost, other card now", ValueDirection::Debit, ValueOutcome::NotAcknowledged,
         ReReadOf(0x99, 8750), CardSettlement::Unknown, std::nullopt},
        {"answer lost, balance moved otherwise", ValueDirection::Debit,
         ValueOutcome::NotAcknowledged, ReReadOf(kReadSerial, 5000), CardSettlement::Unknown,
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ValueChange change{c.outcome, 10000};
        EXPECT_EQ(NeedsReRead(change),
                  c.outcome == ValueOutcome::Failed || c.outcome == ValueOutcome::NotAcknowledged);
        const SettledChange settled =
            SettleValueChange(c.direction, change, 1250, kReadSerial, c.reRead);
        EXPECT_EQ(settled.settlement, c.settlement);
        EXPECT_EQ(settled.balance, c.balance);
    }
}

}  // namespace
}  // namespace kx::test
