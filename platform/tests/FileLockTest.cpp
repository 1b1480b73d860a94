/*
 * Tests FileLock through what Held, Busy and Problem report. Two handles in one process exclude
 * each other, and a move carries the lock to the new object. A waiter built without a timeout
 * blocks until the holder's destructor lets go. A path that cannot be made into a file is a
 * Problem, not Busy. On POSIX a forked child cannot take a lock the parent holds. A wait of 0ms
 * tries once.
 */
#include "platform/FileLock.h"

#include <gtest/gtest.h>

#include <thread>

#include "testing/TempFolder.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(FileLock, OneHolderAtATimeAmongHandlesOfOneProcess) {
    const testing::TempFolder folder;
    const fs::path file = folder.path() / "KXJournal.db.ship-lock";
    {
        FileLock first(file);
        ASSERT_TRUE(first.Held()) << first.Problem();
        EXPECT_TRUE(fs::exists(file));

        // Refused even though this same process holds the lock, so the exclusion is per handle.
        // Busy with an empty Problem sets this case apart from a failure.
        const FileLock second(file, 0ms);
        EXPECT_FALSE(second.Held());
        EXPECT_TRUE(second.Busy());
        EXPECT_EQ(second.Problem(), "");

        // Moving keeps the lock held.
        const FileLock moved(std::move(first));
        EXPECT_TRUE(moved.Held());
        EXPECT_FALSE(first.Held());
        // Still busy after waiting 20 ms, because moved keeps the lock until the block ends.
        EXPECT_TRUE(FileLock(file, 20ms).Busy());
    }
    // Every handle has been destroyed by now, so a single try succeeds: destruction releases the
    // lock.
    EXPECT_TRUE(FileLock(file, 0ms).Held());
}

TEST(FileLock, AWaiterTakesTheLockWhenTheHolderLetsGo) {
    const testing::TempFolder folder;
    const fs::path file = folder.path() / "reader.lock";
    auto holder = std::make_unique<FileLock>(file);
    ASSERT_TRUE(holder->Held());
    std::thread letGo([&] {
        // The 50 ms gives the main thread time to start waiting. The reset destroys the holder
        // from this thread, which is why holder is captured by reference.
        std::this_thread::sleep_for(50ms);
        holder.reset();
    });
    const FileLock waiter(file);  // waits as long as it takes
    letGo.join();
    EXPECT_TRUE(waiter.Held());
}

TEST(FileLock, AFileThatCannotBeMadeIsAProblemNotABusyLock) {
    const testing::TempFolder folder;
    // A folder already sits at this lock path, and the other path's parent folder does not exist,
    // so neither can be opened as a file.
    fs::create_directory(folder.path() / "card.mfd.lock");
    for (const fs::path& file :
         {folder.path() / "missing" / "x.lock", folder.path() / "card.mfd.lock"}) {
        const FileLock lock(file, 0ms);
        EXPECT_FALSE(lock.Held()) << file;
        EXPECT_FALSE(lock.Busy()) << file;
        EXPECT_NE(lock.Problem(), "") << file;
    }
}

TEST(FileLock, RefusedToAnotherProcessUntilLetGo) {
#ifdef _WIN32
    GTEST_SKIP() << "fork() is POSIX's";
#else
    const testing::TempFolder folder;
    const fs::path file = folder.path() / "KXJournal.db.ship-lock";
    // Exit status 0 when another process gets the lock without waiting.
    const auto otherProcessTakes = [&] {
        const pid_t child = fork();
        if (child == 0) {
            // _exit leaves the child without running atexit handlers or static destructors copied
            // from the parent, and its status carries the answer.
            _exit(FileLock(file, 0ms).Held() ? 0 : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        // A child that did not exit normally counts as not having taken the lock.
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    };
    {
        const FileLock held(file);
        ASSERT_TRUE(held.Held());
        EXPECT_FALSE(otherProcessTakes());
    }
    EXPECT_TRUE(otherProcessTakes());
#endif
}

}  // namespace
}  // namespace kx
