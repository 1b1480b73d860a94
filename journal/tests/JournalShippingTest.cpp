/*
 * Tests the shipping side of a journal: a lock file beside the journal that one holder takes at a
 * time, and RecordShipped, which keeps for each central database name the last seq shipped there.
 * The lock test checks that taking is exclusive, that a move hands the lock over, and that
 * destroying the holder frees it. The RecordShipped tests check that each name keeps its own seq,
 * that the rows and hash chain are left as they were, and that a missing journal is refused with
 * JournalError rather than created.
 */
#include "journal/JournalShipping.h"

#include <gtest/gtest.h>

#include "JournalFixtures.h"
#include "journal/JournalFile.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::GoodRead;
using testing::PayCounter;
using testing::TempFolder;
using testing::TickingClock;

TEST(ShipLock, OneHolderAtATimeAndFreeAgainWhenLetGo) {
    TempFolder folder;
    const fs::path journal = folder.path() / "KXJournal.db";
    {
        auto first = ShipLock::TryTake(journal);
        ASSERT_TRUE(first);
        // While the first holder lives, a second TryTake gives an empty result instead of waiting
        // or throwing.
        EXPECT_FALSE(ShipLock::TryTake(journal));
        EXPECT_TRUE(fs::exists(ShipLockPath(journal)));
        const ShipLock moved(std::move(*first));
        // After the move only `moved` owns the lock, so resetting the moved-from optional must
        // leave it held, as the next TryTake shows.
        first.reset();  // a moved-from lock lets nothing go
        EXPECT_FALSE(ShipLock::TryTake(journal));
    }
    // Leaving the scope destroys `moved`, which lets the lock go.
    EXPECT_TRUE(ShipLock::TryTake(journal));
}

TEST(RecordShipped, KeepsTheLastSeqPerCentralDatabaseBesideTheChain) {
    TempFolder folder;
    const fs::path file = folder.path() / "KXJournal.db";
    CounterJournal journal(file, PayCounter(), TickingClock());
    journal.RecordObservation(GoodRead("1A2B3C4D", 100));
    journal.RecordObservation(GoodRead("1A2B3C4D", 100));
    // A name that was never shipped to reads as seq 0.
    EXPECT_EQ(JournalFile(file).ShippedTo("central-a"), 0);
    RecordShipped(file, "central-a", 1);
    RecordShipped(file, "central-a", 2);
    RecordShipped(file, "central-b", 1);
    // Each name keeps its own seq: central-a, written 1 then 2, reads 2, while central-b still
    // reads 1.
    EXPECT_EQ(JournalFile(file).ShippedTo("central-a"), 2);
    EXPECT_EQ(JournalFile(file).ShippedTo("central-b"), 1);
    // The shipping marks stay out of the chain: it still verifies whole, and the one row after seq
    // 1 is still there.
    EXPECT_TRUE(journal.VerifyIntegrity().whole());
    EXPECT_EQ(JournalFile(file).RowsAfter(1, 10).size(), 1u);
}

TEST(RecordShipped, NeverMakesAJournal) {
    TempFolder folder;
    try {
        // There is no file at this path; RecordShipped must throw, and the check below confirms it
        // left no file behind.
        RecordShipped(folder.path() / "KXJournal.db", "central-a", 1);
        FAIL() << "a journal was made";
    } catch (const JournalError&) {
    }
    EXPECT_FALSE(fs::exists(folder.path() / "KXJournal.db"));
}

}  // namespace
}  // namespace kx
