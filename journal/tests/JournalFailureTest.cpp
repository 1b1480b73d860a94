// A journal that can't take a row: the call throws JournalError naming the file and why, and
// every row committed before stays whole.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>

#include "JournalFixtures.h"
#include "journal/CounterJournal.h"
#include "testing/FileBytes.h"
#include "testing/PosixOnly.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::GoodRead;
using testing::IntentFailure;
using testing::PayCounter;
using testing::ReadBytes;
using testing::TempFolder;
using testing::TickingClock;
using testing::WriteBytes;
using Reason = JournalError::Reason;

const char* const kSerial = "1A2B3C4D";

// Passes only when IntentFailure returns an error whose reason matches and whose message starts
// with the fixed phrase and the journal's path (rfind at 0 tests the start) and contains why
// anywhere.
void ExpectFailure(CounterJournal& journal, Reason reason, const std::string& why) {
    const auto error = IntentFailure(journal);
    ASSERT_TRUE(error) << "the intent was written";
    EXPECT_EQ(error->reason(), reason) << error->what();
    const std::string expectedStart = "Unable to write to the journal " + journal.file().string();
    EXPECT_EQ(std::string(error->what()).rfind(expectedStart, 0), 0u) << error->what();
    EXPECT_NE(std::string(error->what()).find(why), std::string::npos) << error->what();
}

// Root could write them all: the bits decide, for every user alike.
TEST(JournalFailure, AReadOnlyFileOrFolderRefusesTheIntentAndKeepsTheRows) {
    KX_POSIX_ONLY("permission bits");
    struct Case {
        const char* name;
        fs::perms file;
        fs::perms folder;
        const char* why;
    };
    const Case cases[] = {
        {"read-only file", fs::perms(0444), fs::perms(0755), "the file is read-only"},
        {"read-only folder", fs::perms(0644), fs::perms(0555), "is read-only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path folder = temp.path() / "DataBase";
        fs::create_directory(folder);
        const fs::path file = folder / "KXJournal.db";
        CounterJournal journal(file, PayCounter(), TickingClock());
        journal.RecordObservation(GoodRead(kSerial, 1000));  // the connection stays open

        // The bits change only after the connection is open, so the refusal must come from the
        // write itself and not from opening the file.
        fs::permissions(file, c.file);
        fs::permissions(folder, c.folder);
        ExpectFailure(journal, Reason::ReadOnly, c.why);
        // A read is refused too while the file or its folder is read-only.
        EXPECT_THROW(journal.RecordObservation(GoodRead(kSerial, 1000)), JournalError);

        fs::permissions(folder, fs::perms(0755));
        fs::permissions(file, fs::perms(0644));
        // Only the first read is in the file; the refused intent left no row.
        EXPECT_EQ(JournalFile(file).Rows().size(), 1u);
        // The same journal object writes again once the bits are restored, without being reopened.
        EXPECT_FALSE(IntentFailure(journal)) << "usable again once writable";
    }
}

TEST(JournalFailure, ANewJournalInAReadOnlyFolderIsNotCreated) {
    KX_POSIX_ONLY("permission bits");
    TempFolder temp;
    // Nothing can be created in a 0555 folder.
    fs::permissions(temp.path(), fs::perms(0555));
    CounterJournal journal(temp.path() / "KXJournal.db", PayCounter(), TickingClock());
    ExpectFailure(journal, Reason::ReadOnly, "is read-only");
    fs::permissions(temp.path(), fs::perms(0755));
    // The refused open left no file behind.
    EXPECT_EQ(temp.Listing(), "");
}

TEST(JournalFailure, AMissingFolderOrNoFileNamedIsSaid) {
    TempFolder temp;
    CounterJournal missing(temp.path() / "DataBase" / "KXJournal.db", PayCounter(), TickingClock());
    // A missing folder is reported as NoFile, not as read-only.
    ExpectFailure(missing, Reason::NoFile, "does not exist");

    // An empty path is refused with its own message, which names the setting the path came from.
    CounterJournal unnamed({}, PayCounter(), TickingClock());
    const auto error = IntentFailure(unnamed);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->reason(), Reason::NoFile);
    EXPECT_STREQ(error->what(),
                 "Unable to write to the journal: no file is named (the File key of [KXJournal] "
                 "is empty).");
}

TEST(JournalFailure, ALockHeldLongerThanASecondRefusesAShorterOneIsWaitedFor) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    CounterJournal journal(file, PayCounter(), TickingClock());
    journal.RecordObservation(GoodRead(kSerial, 1000));

    sqlite::Connection other(file, SQLITE_OPEN_READWRITE);
    {
        // This transaction holds the lock for longer than the journal's one-second wait, so the
        // intent is refused.
        sqlite::Transaction held(other);
        const auto start = std::chrono::steady_clock::now();
        ExpectFailure(journal, Reason::Locked, "locked for more than 1 s");
        // At least 900 ms passed, so the journal waited before refusing rather than failing at
        // once.
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
    }

    sqlite::Transaction held(other);
    // This lock ends after 300 ms, inside the one-second wait, so the intent below goes through.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        held.Commit();
    });
    EXPECT_FALSE(IntentFailure(journal));
    release.join();
    // The first read plus the intent that IntentFailure wrote.
    EXPECT_EQ(JournalFile(file).Rows().size(), 2u);
}

// A reader (kxaudit, a ship) opening the journal while a program holds it, as SQLite's last
// connection does for a moment when it closes: waited for as a writer waits.
TEST(JournalFailure, AReaderWaitsForAShortLockToo) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";
    CounterJournal(file, PayCounter(), TickingClock()).RecordObservation(GoodRead(kSerial, 1000));

    auto other = std::make_unique<sqlite::Connection>(file, SQLITE_OPEN_READWRITE);
    // In exclusive locking mode SQLite keeps the lock taken by BEGIN EXCLUSIVE after COMMIT, until
    // the connection closes 300 ms later.
    other->Execute("PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; COMMIT");
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.reset();
    });
    std::optional<JournalError> error;
    try {
        EXPECT_EQ(JournalFile(file).Rows().size(), 1u);
    } catch (const JournalError& failure) {
        error = failure;
    }
    release.join();
    // gtest evaluates the streamed message only when the expectation fails, which is when error
    // holds a value, so error->what() is read only then.
    EXPECT_FALSE(error) << error->what();
}

// A reader of every row in seq order goes without SQLite's check of the file: a damaged page of the
// rows still refuses it, while a damaged index, which it never reads, fails only the full check.
TEST(JournalFailure, ReadingEveryRowFindsADamagedRowPageButLeavesIndexesToTheFullCheck) {
    struct Case {
        const char* btree;
        bool readerRefuses;
    };
    // The rows' own b-tree and the index on them are damaged in turn.
    for (const Case& c : {Case{"journal_rows", true}, Case{"journal_rows_by_card", false}}) {
        SCOPED_TRACE(c.btree);
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        {
            CounterJournal journal(file, PayCounter(), TickingClock());
            for (int i = 0; i < 200; ++i) {
                journal.RecordObservation(GoodRead(kSerial, 1000 + i));
            }
        }  // closed: the rows are in the file itself now
        int64_t pageSize = 0;
        int64_t root = 0;
        {
            sqlite::Connection db(file, SQLITE_OPEN_READONLY);
            sqlite::Statement size(db, "PRAGMA page_size");
            ASSERT_TRUE(size.Step());
            pageSize = size.Integer(0);
            sqlite::Statement page(db, "SELECT rootpage FROM sqlite_schema WHERE name = ?");
            page.Bind(1, std::string_view(c.btree));
            ASSERT_TRUE(page.Step());
            root = page.Integer(0);
        }
        {
            // The cells at the end of the page, not its header.
            std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
            // SQLite numbers pages from 1, so the root page begins at (root - 1) * pageSize. With
            // 4096-byte pages and root 2, the write starts at 4096 + 2048 = 6144 and covers the
            // page's second half.
            bytes.seekp((root - 1) * pageSize + pageSize / 2);
            bytes << std::string(static_cast<size_t>(pageSize / 2), '\xA5');
        }

        const JournalFile journal(file);
        // The full check finds either kind of damage.
        EXPECT_FALSE(journal.Verify().whole());
        std::vector<JournalRow> rows;
        // RowsOnly skips SQLite's own check and reads the rows in seq order, so it touches only
        // pages of the row b-tree.
        const IntegrityReport read = journal.VerifyAndRead(rows, SqliteCheck::RowsOnly);
        EXPECT_EQ(!read.whole(), c.readerRefuses) << read.problem;
        if (!c.readerRefuses) {
            // With only the index damaged, all 200 rows still come back.
            EXPECT_EQ(rows.size(), 200u);
        }
    }
}

TEST(JournalFailure, ADamagedFileRefusesAndItsCheckSaysWhy) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> damage;
        const char* why;
    };
    const Case cases[] = {
        {"not a database", [](const fs::path& file) { WriteBytes(file, std::string(8192, 'x')); },
         "it is not a journal"},
        {"a database of something else",
         [](const fs::path& file) {
             // A valid SQLite file whose only table is not the journal's; it is reported the same
             // way.
             sqlite::Connection(file, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
                 .Execute("CREATE TABLE members (name TEXT)");
         },
         "it is not a journal"},
        {"a page overwritten",
         [](const fs::path& file) {
             {
                 CounterJournal journal(file, PayCounter(), TickingClock());
                 for (int i = 0; i < 200; ++i) {
                     journal.RecordObservation(GoodRead(kSerial, 1000 + i));
                 }
             }  // closed: the rows are in the file itself now
             std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
             // Overwrites 2000 bytes starting at offset 3 * 4096 + 8 = 12296, while the journal is
             // closed.
             bytes.seekp(3 * 4096 + 8);
             bytes << std::string(2000, '\xA5');
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        c.damage(file);
        CounterJournal journal(file, PayCounter(), TickingClock());
        // VerifyIntegrity on the open journal reports each damage and says why.
        const IntegrityReport report = journal.VerifyIntegrity();
        EXPECT_FALSE(report.whole());
        EXPECT_NE(report.problem.find(c.why), std::string::npos) << report.problem;
        const auto error = IntentFailure(journal);
        ASSERT_TRUE(error);
        // Either reason is accepted for any of the three damages.
        EXPECT_TRUE(error->reason() == Reason::Damaged || error->reason() == Reason::BrokenChain)
            << error->what();
    }
}

}  // namespace
}  // namespace kx
