#include "journal/JournalRow.h"

#include <gtest/gtest.h>

namespace kx {
namespace {

JournalId SomeJournal() {
    JournalId id{};
    for (size_t i = 0; i < id.size(); ++i) {
        id[i] = static_cast<uint8_t>(0xA0 + i);
    }
    return id;
}

std::string Hex(const std::string& bytes) {
    return HexText({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

// The documented layout, byte by byte, for an intent and an outcome: what another program
// recomputes.
TEST(CanonicalRowBytes, FollowTheDocumentedLayout) {
    JournalRow intent;
    intent.seq = 0x0102;
    intent.kind = RowKind::Intent;
    intent.utcMillis = 1714528800000;
    intent.utcOffsetSeconds = -3600;
    intent.shop = "0042";
    intent.counter = "柜";  // 3 bytes of UTF-8
    intent.program = "P";
    intent.serial = "1A2B3C4D";
    intent.balance = 10000;
    intent.amount = 1250;
    intent.direction = MoneyDirection::Debit;

    const std::string expected =
        "01"                                // format
        "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf"  // journal id
        "0201000000000000"                  // seq
        "02"                                // kind: intent
        "004de1318f010000"                  // utc millis
        "f0f1ffff"                          // offset -3600
        "04000000"
        "30303432"  // shop
        "03000000"
        "e69f9c"  // counter
        "01000000"
        "50"  // program
        "08000000"
        "3141324233433444"  // serial
        "00000000"          // check: empty
        "01"
        "10270000"  // balance 10000
        "00"
        "00000000"          // no points
        "e2040000"          // amount 1250
        "01"                // debit
        "0000000000000000"  // no intent seq
        "00"
        "00"
        "00";  // no outcome, no refusal, no settlement
    EXPECT_EQ(Hex(CanonicalRowBytes(SomeJournal(), intent)), expected);

    JournalRow outcome;
    outcome.seq = 0x0103;
    outcome.kind = RowKind::Outcome;
    outcome.intentSeq = 0x0102;
    outcome.outcome = MoneyOutcome::Refused;
    outcome.refusal = Refusal::BalanceTooLow;
    const std::string afterProgram = Hex(CanonicalRowBytes(SomeJournal(), outcome)).substr(2 * 50);
    EXPECT_EQ(afterProgram,
              "00000000"
              "00000000"  // serial and check empty
              "00"
              "00000000"
              "00"
              "00000000"  // no balance, no points
              "00000000"
              "00"  // no amount, no direction
              "0201000000000000"
              "02"
              "02"
              "00");  // intent, refused, balance too low
}

// Known answers, computed apart with Python's hashlib from the documented layout:
// sha256(b"KXJournal chain start" + id) and sha256(start + canonical bytes of the row).
TEST(ChainHash, IsSha256OfThePreviousHashAndTheRowsBytes) {
    const JournalId journal = SomeJournal();
    JournalRow row;
    row.seq = 1;
    row.serial = "1A2B3C4D";
    row.check = "ccOk";

    const RowHash start = ChainStart(journal);
    EXPECT_EQ(HexText(start), "c8b0689421f6d191db5352a163089c4baa2aac5dc60dc00ca9932ae083419779");
    const RowHash first = ChainHash(start, journal, row);
    EXPECT_EQ(HexText(first), "38c6821fb1a5d38f7336b184e8199e6cbb011dc5427a800637ae3058abc2d82b");

    JournalId other = journal;
    other[0] ^= 1;
    EXPECT_NE(ChainStart(other), start) << "two journals never share a chain";
    row.balance = 0;
    EXPECT_NE(ChainHash(start, journal, row), first) << "a zero balance is not a missing one";
}

// A row without a purse counter has the bytes (and so the hash above) it had before the column
// existed; one with a counter has them followed by a u8 1 and the counter.
TEST(CanonicalRowBytes, APurseCounterIsAddedAtTheEndAndOnlyWhenHeld) {
    JournalRow row;
    row.seq = 1;
    row.serial = "1A2B3C4D";
    row.check = "ccOk";
    const std::string without = Hex(CanonicalRowBytes(SomeJournal(), row));
    EXPECT_EQ(HexText(ChainHash(ChainStart(SomeJournal()), SomeJournal(), row)),
              "38c6821fb1a5d38f7336b184e8199e6cbb011dc5427a800637ae3058abc2d82b");
    row.purseCounter = 0x01020304;
    EXPECT_EQ(Hex(CanonicalRowBytes(SomeJournal(), row)), without + "01" + "04030201");
    row.purseCounter = 0;
    EXPECT_EQ(Hex(CanonicalRowBytes(SomeJournal(), row)), without + "01" + "00000000");
}

TEST(LinkRow, NamesTheSealedJournalItsKeptHeadAndTheReason) {
    RowHash head{};
    head.fill(0xCD);
    const JournalLink link{{SomeJournal(), 4711, head}, "behind its remembered head"};
    const JournalRow row = LinkRow(link);
    EXPECT_EQ(row.kind, RowKind::Link);
    std::string headHex;
    for (size_t i = 0; i < head.size(); ++i) {
        headHex += "cd";
    }
    EXPECT_EQ(row.serial, "a0a1a2a3a4a5a6a7a8a9aaabacadaeaf 4711 " + headHex);
    EXPECT_EQ(row.check, "behind its remembered head");
    EXPECT_EQ(LinkOf(row), link);
}

TEST(LinkRow, OnlyAWellFormedLinkNamesAJournal) {
    const std::string id(32, 'a');
    const std::string hash(64, 'b');
    const std::pair<RowKind, std::string> cases[] = {
        {RowKind::Observation, id + " 1 " + hash},  // not a link
        {RowKind::Link, "1A2B3C4D"},
        {RowKind::Link, id + " 1"},
        {RowKind::Link, id + "  " + hash},
        {RowKind::Link, id + " -1 " + hash},
        {RowKind::Link, id + " 01 " + hash},
        {RowKind::Link, id + " 1x " + hash},
        {RowKind::Link, id + " 1 2 " + hash},
        {RowKind::Link, id + " 1000000000000000000 " + hash},
        {RowKind::Link, id.substr(1) + " 1 " + hash},
        {RowKind::Link, id + " 1 " + hash + "0"},
        {RowKind::Link, id + " 1 " + hash.substr(1) + "g"},
    };
    for (const auto& [kind, serial] : cases) {
        JournalRow row;
        row.kind = kind;
        row.serial = serial;
        EXPECT_FALSE(LinkOf(row)) << serial;
    }
    JournalRow zero;
    zero.kind = RowKind::Link;
    zero.serial = id + " 0 " + hash;
    ASSERT_TRUE(LinkOf(zero));
    EXPECT_EQ(LinkOf(zero)->sealed.seq, 0);
}

}  // namespace
}  // namespace kx
