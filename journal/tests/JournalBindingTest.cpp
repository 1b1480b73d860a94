// A journal bound to the machine, folder, shop and counter that keep it, and one found kept
// elsewhere: set aside, and a new journal linked to it.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <latch>
#include <thread>

#include "DescribedRows.h"
#include "JournalFixtures.h"
#include "journal/CounterJournal.h"
#include "platform/MachineId.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::GoodRead;
using testing::PayCounter;
using testing::TempFolder;
using testing::TickingClock;

// Machine and folder of this installation; Describe prints a binding row as these two, as in "1
// binding machine-a /kx/counter".
const InstallationBinding kHere{"machine-a", "/kx/counter"};

// Two rows written by the installation `kHere` under PayCounter().
void WriteBound(const fs::path& file) {
    CounterJournal journal(file, PayCounter(), TickingClock());
    journal.BindTo(kHere);
    // The binding row takes seq 1 ahead of the first written row, so this read comes back as seq
    // 2.
    EXPECT_EQ(journal.RecordObservation(GoodRead("1A2B3C4D", 100)), 2);
}

TEST(JournalBinding, ABoundJournalBeginsWithItsBindingAndAnUnboundOneAsBefore) {
    TempFolder temp;
    WriteBound(temp.path() / "bound.db");
    EXPECT_EQ(testing::Described(temp.path() / "bound.db"),
              (std::vector<std::string>{"1 binding machine-a /kx/counter",
                                        "2 read 1A2B3C4D ccOk balance 100 points 0"}));
    // A binding row still leaves the journal whole under the full check, and it carries the shop
    // and counter of the identity it was written under.
    EXPECT_TRUE(JournalFile(temp.path() / "bound.db").Verify().whole());
    const JournalRow first = JournalFile(temp.path() / "bound.db").Rows().front();
    EXPECT_EQ(first.shop, "0042");
    EXPECT_EQ(first.counter, "07");

    // Unbound, the first row is the card's, as journals always were.
    CounterJournal(temp.path() / "plain.db", PayCounter(), TickingClock())
        .RecordObservation(GoodRead("1A2B3C4D", 100));
    EXPECT_EQ(testing::Described(temp.path() / "plain.db"),
              (std::vector<std::string>{"1 read 1A2B3C4D ccOk balance 100 points 0"}));
}

TEST(JournalBinding, AJournalKeptElsewhereIsSetAsideAndANewOneGoesOnAfterIt) {
    struct Case {
        const char* what;
        InstallationBinding binding;
        JournalIdentity who;
        const char* why;  // "" when the journal is this installation's own
    };
    const Case cases[] = {
        {"the same", kHere, PayCounter(), ""},
        {"the same, another program", kHere, {"0042", "07", "KXNetInfoTerminal"}, ""},
        {"a copied folder", {"machine-a", "/kx/copy"}, PayCounter(), "another folder"},
        {"a new PC", {"machine-b", "/kx/counter"}, PayCounter(), "another machine"},
        {"another shop", kHere, {"0043", "07", "KXNetPayTerminal"}, "another shop"},
        {"another counter", kHere, {"0042", "08", "KXNetPayTerminal"}, "another counter"},
        {"everything",
         {"machine-b", "/x"},
         {"1", "2", "KXNetPayTerminal"},
         "another machine, another folder, another shop, another counter"},
        {"an unbound journal", kHere, PayCounter(), "no installation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        // Only the unbound case writes without BindTo; every other case starts from the journal
        // WriteBound leaves, bound to kHere.
        if (std::string(c.why) == "no installation") {
            CounterJournal(file, PayCounter(), TickingClock())
                .RecordObservation(GoodRead("1A2B3C4D", 100));
        } else {
            WriteBound(file);
        }
        // Read and closed before the rebind: Windows can't move a file that is open.
        std::vector<JournalRow> old;
        JournalHead head;
        {
            const JournalFile before(file);
            old = before.Rows();
            // The head of the old journal as the link must record it: its id, its row count (for
            // these journals equal to its last seq) and its last row's hash.
            head = {before.id(), static_cast<int64_t>(old.size()), old.back().hash};
        }

        CounterJournal journal(file, c.who, TickingClock());
        journal.BindTo(c.binding);
        const auto rebound = journal.RebindIfKeptElsewhere();
        // An empty why means the journal is this installation's own: nothing is returned, and the
        // file keeps its id, so it was not replaced.
        if (*c.why == '\0') {
            EXPECT_FALSE(rebound);
            EXPECT_EQ(JournalFile(file).id(), head.id);
            continue;
        }
        ASSERT_TRUE(rebound);
        // The reason is "it is bound to " followed by the differences, joined in the order
        // machine, folder, shop, counter, as the everything case shows.
        EXPECT_EQ(rebound->why, "it is bound to " + std::string(c.why));
        EXPECT_EQ(rebound->setAside.filename(), "KXJournal.sealed-20240501-100000.db");
        // The set-aside file holds exactly the rows read before the rebind.
        EXPECT_EQ(JournalFile(rebound->setAside).Rows(), old);

        // In the new journal the binding and the link take seqs 1 and 2, so the first read is seq
        // 3.
        EXPECT_EQ(journal.RecordObservation(GoodRead("1A2B3C4D", 90)), 3);
        const JournalFile now(file);
        EXPECT_TRUE(now.Verify().whole()) << now.Verify().problem;
        const std::vector<JournalRow> rows = now.Rows();
        ASSERT_EQ(rows.size(), 3u);
        EXPECT_EQ(BindingOf(rows[0]), c.binding);
        EXPECT_EQ(rows[0].shop, c.who.shop);
        EXPECT_EQ(rows[0].counter, c.who.counter);
        // The link row names the sealed journal by the head taken before the rebind and repeats
        // the reason that was returned.
        EXPECT_EQ(LinkOf(rows[1]), (JournalLink{head, rebound->why}));
        EXPECT_FALSE(journal.RebindIfKeptElsewhere()) << "now it is this installation's own";
    }
}

// The three programs of a copied folder started at the same moment: one of them sets the journal
// aside, and all three go on in the one new journal linked to it.
TEST(JournalBinding, ProgramsStartingTogetherSetTheJournalAsideOnceAndShareTheNewOne) {
    const char* const programs[] = {"KXNetPayTerminal", "KXNetInfoTerminal", "KXNetIncTerminal"};
    constexpr int kPrograms = 3;
    // Ten rounds, each in a fresh folder, give the race between the three threads more chances to
    // show.
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        WriteBound(file);
        // The latch holds every thread until all three have opened and bound the journal, so their
        // rebinds start together.
        std::latch start(kPrograms);
        std::atomic<int> rebound = 0;
        std::vector<std::string> problems(kPrograms);
        std::vector<std::thread> threads;
        for (int i = 0; i < kPrograms; ++i) {
            threads.emplace_back([&, i] {
                CounterJournal journal(file, {"0042", "07", programs[i]}, TickingClock());
                journal.BindTo({"machine-a", "/kx/copy"});
                start.arrive_and_wait();
                try {
                    // A thread counts 1 only when its own call set the journal aside; an exception
                    // from either call is kept for that thread instead of ending it.
                    rebound += journal.RebindIfKeptElsewhere() ? 1 : 0;
                    journal.RecordObservation(GoodRead("1A2B3C4" + std::to_string(i), 100));
                } catch (const std::exception& error) {
                    problems[i] = error.what();
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(problems, std::vector<std::string>(kPrograms));
        // Exactly one thread may set the journal aside; the other two must find the new journal
        // already bound to the copied folder.
        EXPECT_EQ(rebound, 1);
        std::vector<std::string> files;
        for (const auto& entry : fs::directory_iterator(temp.path())) {
            files.push_back(entry.path().filename().string());
        }
        std::sort(files.begin(), files.end());
        // Only names ending in .db are counted, so other files in the folder are ignored; two
        // means the new journal and the sealed one, with no second sealed copy.
        EXPECT_EQ(std::count_if(files.begin(), files.end(),
                                [](const std::string& name) { return name.ends_with(".db"); }),
                  2)
            << ::testing::PrintToString(files);
        const JournalFile now(file);
        EXPECT_TRUE(now.Verify().whole()) << now.Verify().problem;
        const std::vector<JournalRow> rows = now.Rows();
        // The binding, the link, and one read from each of the three threads.
        ASSERT_EQ(rows.size(), 2u + kPrograms);
        EXPECT_EQ(BindingOf(rows[0]), (InstallationBinding{"machine-a", "/kx/copy"}));
        ASSERT_TRUE(LinkOf(rows[1]));
        const JournalFile sealed(temp.path() / "KXJournal.sealed-20240501-100000.db");
        EXPECT_EQ(LinkOf(rows[1])->sealed.id, sealed.id());
        // The sealed journal still ends at WriteBound's two rows, so no thread wrote into it after
        // it was set aside.
        EXPECT_EQ(sealed.HeadSeq(), 2);
    }
}

// Bound to this computer's own id, as the terminals bind: the journal stays this installation's,
// and one a computer of another id wrote is set aside.
TEST(JournalBinding, ThisComputersIdKeepsItsJournalAndAnothersIsSetAside) {
    const std::string here = MachineId();
    if (here.empty()) {
        GTEST_SKIP() << "this system gives no machine id";
    }
    // ThisMachine must give the same id as MachineId, the id the terminals bind to.
    ASSERT_EQ(ThisMachine(), here);
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    // Each call opens the file anew, binds it to the given machine, tries the rebind and records
    // one read, then returns the rebind's result.
    const auto start = [&](const std::string& machine) {
        CounterJournal journal(file, PayCounter(), TickingClock());
        journal.BindTo({machine, "/kx"});
        auto rebound = journal.RebindIfKeptElsewhere();
        journal.RecordObservation(GoodRead("1A2B3C4D", 100));
        return rebound;
    };
    // No file exists yet, so nothing is set aside, and the journal is created bound to the other
    // machine's id.
    EXPECT_FALSE(start("0a1b2c3d-another-machine"));
    // The file is now bound to a machine other than this one, so it is set aside.
    const auto moved = start(ThisMachine());
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->why, "it is bound to another machine");
    EXPECT_FALSE(start(ThisMachine()));
    const std::vector<JournalRow> rows = JournalFile(file).Rows();
    ASSERT_EQ(rows.size(), 4u);  // the binding, the link, two reads
    EXPECT_EQ(BindingOf(rows[0]), (InstallationBinding{here, "/kx"}));
}

TEST(JournalBinding, NothingToBindInAMissingOrEmptyJournalNorWhenUnbound) {
    TempFolder temp;
    CounterJournal bound(temp.path() / "KXJournal.db", PayCounter(), TickingClock());
    bound.BindTo(kHere);
    // The file does not exist yet, so there is nothing to set aside.
    EXPECT_FALSE(bound.RebindIfKeptElsewhere());
    CounterJournal(temp.path() / "KXJournal.db", PayCounter(), TickingClock())
        .RecordObservation(GoodRead("1A2B3C4D", 100));
    CounterJournal unbound(temp.path() / "KXJournal.db", PayCounter(), TickingClock());
    // Without BindTo there is no binding to compare against, and the one-row file is left as it
    // was.
    EXPECT_FALSE(unbound.RebindIfKeptElsewhere());
    EXPECT_EQ(testing::Described(temp.path() / "KXJournal.db").size(), 1u);
}

// A binding or a link where no journal writes one is found even with the chain written anew.
TEST(JournalBinding, ABindingOnlyFirstAndALinkOnlyFirstOrRightAfterIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"UPDATE journal_rows SET kind = 6, serial = 'm', card_check = '/f', balance = NULL, "
         "points = NULL WHERE seq = 2",
         "a binding that is not the first row"},
        {"UPDATE journal_rows SET serial = '' WHERE seq = 1",
         "a binding without its machine or folder"},
        {"UPDATE journal_rows SET kind = 5, serial = '00000000000000000000000000000000 0 "
         "0000000000000000000000000000000000000000000000000000000000000000', card_check = '', "
         "balance = NULL, points = NULL WHERE seq = 2",
         ""},
    };
    for (const auto& [sql, problem] : cases) {
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        WriteBound(file);
        // TamperAndRechain changes a row with the given SQL and rewrites the hash chain, so only
        // the rules on where a binding or a link may stand can catch the change.
        testing::TamperAndRechain(file, sql);
        const IntegrityReport report = JournalFile(file).Verify();
        // An empty problem marks the one case Verify must accept as whole; each other case must
        // have its problem named in the report.
        if (*problem == '\0') {
            EXPECT_TRUE(report.whole()) << sql << ": " << report.problem;
        } else {
            EXPECT_NE(report.problem.find(problem), std::string::npos) << report.problem;
        }
    }
}

}  // namespace
}  // namespace kx
