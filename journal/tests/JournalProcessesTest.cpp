// Programs of one installation writing one journal at once, and a program that dies between
// committing its intent and calling the card.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

#include "../../settings/tests/TempFolder.h"
#include "JournalFixtures.h"
#include "journal/CounterJournal.h"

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
