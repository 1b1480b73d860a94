/*
 * Tests CardHistories on journals written through Counters. The first test is a table of cases;
 * each writes journal "a" (J1) and usually "b" (J2), then compares the findings about kCard as
 * "kind: rows" strings. The second test checks that a card's events from both journals are merged
 * in time order. Each case has its own temp folder and Counters, so journal numbers and the shared
 * clock start afresh.
 */
#include "CardHistory.h"

#include <gtest/gtest.h>

#include <functional>

#include "AuditFixtures.h"
#include "AuditText.h"
#include "testing/TempFolder.h"

namespace kx::audit {
namespace {

using test::Counters;
using test::Made;
using test::Read;

constexpr auto kPay = MoneyDirection::Debit;
constexpr auto kRecharge = MoneyDirection::Credit;
const char* const kCard = "1A2B3C4D";

// "kind: rows" of every finding about kCard.
std::vector<std::string> FindingsOf(const std::vector<CardHistory>& cards) {
    std::vector<std::string> found;
    for (const CardHistory& card : cards) {
        for (const Finding& finding : card.findings) {
            EXPECT_EQ(card.serial, kCard);
            found.push_back(std::string(FindingName(finding.kind)) + ": " +
                            CommaList(finding.rows));
        }
    }
    return found;
}

TEST(CardHistories, FindWhereABalanceDoesNotAddUpAndTheRowsThatShowIt) {
    struct Case {
        const char* name;
        // Counters shares one clock among its journals, so the order of calls here is the order in
        // time across J1 and J2.
        std::function<void(Counters&)> write;  // journals "a" (J1) and "b" (J2)
        std::vector<std::string> findings;
    };
    const Case cases[] = {
        {"reads, payments and recharges across two counters add up",
         [](Counters& c) {
             // 100.00 read, paid 20.00 to 80.00, read 80.00 at J2, recharged 50.00 to 130.00, read
             // 130.00 at J1. Every balance follows from the one before.
             Read(c.At("a"), kCard, 10000);
             Made(c.At("a"), kCard, 10000, 2000, kPay);
             Read(c.At("b", "08"), kCard, 8000);
             Made(c.At("b", "08"), kCard, 8000, 5000, kRecharge);
             Read(c.At("a"), kCard, 13000);
         },
         {}},
        {"raised by hand after a payment",
         [](Counters& c) {
             Read(c.At("a"), kCard, 10000);
             Made(c.At("a"), kCard, 10000, 2000, kPay);  // J1#2, J1#3
             // After J1's payment the card should hold 80.00; J2 reads 150.00. The finding names
             // the intent, the outcome and the read that shows the rise.
             Read(c.At("b", "08"), kCard, 15000);
         },
         {"raised: J1#2, J1#3, J2#1"}},
        {"lower: a payment at a counter whose journal is not given",
         [](Counters& c) {
             // 100.00 then 60.00 with no row between explains the drop, so it is lowered.
             Read(c.At("a"), kCard, 10000);
             Read(c.At("b", "08"), kCard, 6000);
         },
         {"lowered: J1#1, J2#1"}},
        {"a copy made before a payment turns up with the old balance",
         [](Counters& c) {
             // Both payments start from 100.00, so they conflict. J1#4 then reads 80.00, above the
             // 70.00 the copy's payment left, so it is also raised.
             Read(c.At("a"), kCard, 10000);
             Made(c.At("a"), kCard, 10000, 2000, kPay);        // J1#2, J1#3: 100 -> 80
             Made(c.At("b", "08"), kCard, 10000, 3000, kPay);  // the copy: J2#1, J2#2
             Read(c.At("a"), kCard, 8000);                     // the original again: J1#4
         },
         {"conflict: J1#2, J1#3, J2#1", "raised: J2#1, J2#2, J1#4"}},
        {"an unknown outcome allows either balance",
         [](Counters& c) {
             // An unknown outcome leaves 100.00 or 80.00 possible, so a read of 80.00 finds
             // nothing.
             const int64_t intent = c.At("a").BeginIntent(kCard, 10000, 2000, kPay);
             c.At("a").RecordOutcome(intent, MoneyOutcome::Unknown);
             Read(c.At("b", "08"), kCard, 8000);
         },
         {}},
        {"an unknown outcome and a third balance",
         [](Counters& c) {
             // 90.00 fits neither 100.00 nor 80.00. It is below the start, and the finding names
             // the intent J1#1 and the read J2#1.
             const int64_t intent = c.At("a").BeginIntent(kCard, 10000, 2000, kPay);
             c.At("a").RecordOutcome(intent, MoneyOutcome::Unknown);
             Read(c.At("b", "08"), kCard, 9000);
         },
         {"lowered: J1#1, J2#1"}},
        {"refused and failed payments leave the balance",
         [](Counters& c) {
             // A refusal and a failure both leave 10.00, so the later read of 10.00 agrees.
             CounterJournal& a = c.At("a");
             a.RecordOutcome(a.BeginIntent(kCard, 1000, 2000, kPay), MoneyOutcome::Refused,
                             std::nullopt, Refusal::BalanceTooLow);
             a.RecordOutcome(a.BeginIntent(kCard, 1000, 500, kPay), MoneyOutcome::Failed);
             Read(c.At("b", "08"), kCard, 1000);
         },
         {}},
        {"a re-read that settled a lost answer counts as the change",
         [](Counters& c) {
             // Confirm settles the unknown recharge at 15.00 as J1#3. J2's read of 10.00, the
             // balance before it, conflicts with J1#1 and J1#3.
             CounterJournal& a = c.At("a");
             const int64_t intent = a.BeginIntent(kCard, 1000, 500, kRecharge);
             a.RecordOutcome(intent, MoneyOutcome::Unknown);
             a.Confirm(intent, 1500);
             Read(c.At("b", "08"), kCard, 1000);  // J2#1: the card went back
         },
         {"conflict: J1#1, J1#3, J2#1"}},
        {"reads that failed their checks carry no balance and prove nothing",
         [](Counters& c) {
             Read(c.At("a"), kCard, 10000);
             // A read with a failed check has no balance, so it neither breaks nor supports the
             // two reads of 100.00 around it.
             c.At("b", "08").RecordObservation(
                 {kCard, TCardCheck::ccSector2Crc, std::nullopt, std::nullopt});
             Read(c.At("a"), kCard, 10000);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps each case's journals, numbers and clock apart from the
        // others.
        kx::testing::TempFolder folder;
        Counters counters(folder.path());
        c.write(counters);
        std::vector<std::filesystem::path> paths{counters.File("a")};
        // "b" is loaded only if its file exists, so a case that never touches it loads J1 alone.
        if (std::filesystem::exists(counters.File("b"))) {
            paths.push_back(counters.File("b"));
        }
        EXPECT_EQ(FindingsOf(CardHistories(LoadJournals(paths))), c.findings);
    }
}

TEST(CardHistories, ListEachCardsRowsInTimeOrderAcrossJournals) {
    kx::testing::TempFolder folder;
    Counters counters(folder.path());
    Read(counters.At("a"), kCard, 10000);
    Read(counters.At("b", "08"), "99999999", 5);
    // J2#1 is the other card's read, so the payment is J2#2 and J2#3. 1250 cents shows as "12.50".
    Made(counters.At("b", "08"), kCard, 10000, 1250, kPay);
    Read(counters.At("a"), kCard, 8750);

    const std::vector<LoadedJournal> journals =
        LoadJournals({counters.File("a"), counters.File("b")});
    const std::vector<CardHistory> cards = CardHistories(journals);
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0].serial, kCard);
    std::vector<std::string> events;
    for (const CardEvent& event : cards[0].events) {
        events.push_back(RowName(*event.journal, event.row->seq) + " " + event.what);
    }
    // The events alternate between journals in time order (J1, J2, J2, J1), not grouped by
    // journal.
    EXPECT_EQ(events, (std::vector<std::string>{"J1#1 read ccOk", "J2#2 payment 12.50", "J2#3 done",
                                                "J1#2 read ccOk"}));
    EXPECT_EQ(cards[1].serial, "99999999");
}

}  // namespace
}  // namespace kx::audit
