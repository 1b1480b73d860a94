// Programs of one installation writing one journal at once, and a program that dies between
// committing its intent and calling the card.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "JournalFixtures.h"
#include "journal/CounterJournal.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::GoodRead;
using testing::TempFolder;
using testing::TickingClock;

// Runs `work` in a child process; its exit status, as waitpid gives it.
template <typename Work>
int InChild(Work&& work) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        work();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return status;
}

TEST(JournalProcesses, TwoProgramsWriteAThousandRowsEachIntoOneChain) {
    TempFolder temp;
    const fs::path file = temp.path() / "KXJournal.db";  // created by whichever comes first
    constexpr int kRows = 1000;
    auto writer = [&](const std::string& program) {
        return [&file, program] {
            try {
                CounterJournal journal(file, {"0042", "07", program}, SystemJournalTime);
                for (int i = 0; i < kRows / 2; ++i) {
                    const int64_t intent = journal.BeginIntent(
                        program, 100000, static_cast<uint32_t>(i), MoneyDirection::Debit);
                    journal.RecordOutcome(intent, MoneyOutcome::Done,
                                          100000 - static_cast<uint32_t>(i));
                }
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
                _exit(1);
            }
        };
    };
    std::fflush(nullptr);
    const pid_t first = fork();
    if (first == 0) {
        writer("KXNetPayTerminal")();
        _exit(0);
    }
    const int second = InChild(writer("KXNetIncTerminal"));
    int firstStatus = 0;
    waitpid(first, &firstStatus, 0);
    ASSERT_TRUE(WIFEXITED(firstStatus) && WEXITSTATUS(firstStatus) == 0);
    ASSERT_TRUE(WIFEXITED(second) && WEXITSTATUS(second) == 0);

    const JournalFile journal(file);
    const IntegrityReport report = journal.Verify();
    EXPECT_TRUE(report.whole()) << report.problem;
    EXPECT_EQ(report.rows, 2 * kRows);
    std::map<std::string, int> perProgram;
    for (const JournalRow& row : journal.Rows()) {
        ++perProgram[row.program];
    }
    EXPECT_EQ(perProgram["KXNetPayTerminal"], kRows);
    EXPECT_EQ(perProgram["KXNetIncTerminal"], kRows);
}

// Both programs of a counter started at once on a journal not made yet: each one's first row is
// taken, whichever of them turns the new file's write-ahead log on. Repeated on new files, as
// the two openings meet only now and then.
TEST(JournalProcesses, TwoProgramsStartingOnANewJournalBothWrite) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        SCOPED_TRACE("new journal " + std::to_string(attempt));
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        auto firstRow = [&file](const std::string& serial) {
            try {
                CounterJournal(file, testing::PayCounter(), TickingClock())
                    .RecordObservation(GoodRead(serial, 1000));
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s\n", error.what());
                _exit(1);
            }
        };
        int go[2];
        ASSERT_EQ(pipe(go), 0);
        std::fflush(nullptr);
        pid_t programs[2];
        for (int i = 0; i < 2; ++i) {
            programs[i] = fork();
            if (programs[i] == 0) {
                close(go[1]);
                char byte = 0;
                if (read(go[0], &byte, 1) != 1) {
                    _exit(2);
                }
                firstRow("0000000" + std::to_string(i));
                _exit(0);
            }
        }
        close(go[0]);
        const bool started = write(go[1], "gg", 2) == 2;  // both go at once
        close(go[1]);
        for (const pid_t program : programs) {
            int status = 0;
            waitpid(program, &status, 0);
            EXPECT_TRUE(started && WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        EXPECT_EQ(JournalFile(file).Rows().size(), 2u);
    }
}

TEST(JournalProcesses, AnIntentCommittedBeforeACrashIsThereAndPending) {
    for (const bool killed : {false, true}) {
        SCOPED_TRACE(killed ? "kill -9" : "_exit");
        TempFolder temp;
        const fs::path file = temp.path() / "KXJournal.db";
        const int status = InChild([&] {
            CounterJournal journal(file, testing::PayCounter(), TickingClock());
            journal.RecordObservation(GoodRead("1A2B3C4D", 10000));
            journal.BeginIntent("1A2B3C4D", 10000, 1250, MoneyDirection::Debit);
            if (killed) {
                raise(SIGKILL);
            }
            _exit(0);  // before the card call: no outcome, no clean close
        });
        EXPECT_EQ(killed, WIFSIGNALED(status));

        CounterJournal restarted(file, testing::PayCounter(), TickingClock());
        EXPECT_TRUE(restarted.VerifyIntegrity().whole());
        const auto pending = restarted.PendingIntents("1A2B3C4D");
        ASSERT_EQ(pending.size(), 1u);
        EXPECT_EQ(pending[0].intent, 2);
        EXPECT_EQ(pending[0].cents, 1250u);
    }
}

}  // namespace
}  // namespace kx
