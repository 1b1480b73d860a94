// A journal set aside under a dated name and a new one that links to it.

#include "journal/JournalSeal.h"

#include <gtest/gtest.h>

#include "JournalFixtures.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::GoodRead;
using testing::PayCounter;
using testing::TempFolder;
using testing::TickingClock;

// The sealed name keeps the journal's folder, stem and extension and puts "sealed-" with a local
// date and time in between; the pair holds milliseconds since the epoch and the offset from UTC in
// seconds.
TEST(SealedName, CarriesTheCountersLocalDateAndTime) {
    // 2024-05-01 10:00:00 UTC+8 is 02:00:00 UTC.
    EXPECT_EQ(SealedName("/x/KXJournal.db", {1714528800000, 8 * 3600}),
              fs::path("/x/KXJournal.sealed-20240501-100000.db"));
    // The 999 milliseconds are dropped, not rounded up, and an offset of minus three hours moves
    // the name back across midnight to the day before.
    EXPECT_EQ(SealedName("KXJournal.db", {1714528800999, -3 * 3600}).filename(),
              "KXJournal.sealed-20240430-230000.db");
}

// Two observations are recorded and the journal is closed by leaving the scope, so the file is
// complete before it is opened again.
TEST(SealJournal, KeepsTheOldRowsAsideAndStartsWithTheLink) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    {
        CounterJournal journal(file, PayCounter(), TickingClock());
        journal.RecordObservation(GoodRead("1A2B3C4D", 100));
        journal.RecordObservation(GoodRead("1A2B3C4D", 90));
    }
    {
        const JournalId oldId = JournalFile(file).id();
        const IntegrityReport report = JournalFile(file).Verify();
        // The link carries the old id, its row count and last hash from Verify, so the new
        // journal's first row names where the old chain ended.
        const JournalLink link{{oldId, report.rows, report.lastHash}, "moved to a new PC"};
        const SealedJournal sealed = SealJournal(file, link, PayCounter(), TickingClock());
        EXPECT_EQ(sealed.setAside.filename(), "KXJournal.sealed-20240501-100000.db");
        // The link is the new journal's first row.
        EXPECT_EQ(sealed.linkSeq, 1);

        // The set-aside file keeps the old id and both observation rows.
        const JournalFile setAside(sealed.setAside);
        EXPECT_EQ(setAside.id(), oldId);
        EXPECT_EQ(setAside.Rows().size(), 2u);
        const std::vector<JournalRow> rows = JournalFile(file).Rows();
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(LinkOf(rows[0]), link);
        // The new journal gets its own id, so the two files can't be taken for one another.
        EXPECT_NE(JournalFile(file).id(), oldId);
    }
    // A second seal in the same second takes the next free name.
    const SealedJournal again = SealJournal(file, {}, PayCounter(), TickingClock());
    // The name without a suffix is taken, so "-2" goes before the extension; an empty link is
    // accepted too.
    EXPECT_EQ(again.setAside.filename(), "KXJournal.sealed-20240501-100000-2.db");
}

TEST(SealJournal, StartsTheNewJournalWhenTheOldFileIsGone) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    // With no file at the path nothing is set aside and setAside stays empty, but the new journal
    // still starts with its one link row.
    const SealedJournal sealed = SealJournal(file, {{JournalId{1}, 5, RowHash{2}}, "vanished"},
                                             PayCounter(), TickingClock());
    EXPECT_TRUE(sealed.setAside.empty());
    EXPECT_EQ(JournalFile(file).Rows().size(), 1u);
}

}  // namespace
}  // namespace kx
