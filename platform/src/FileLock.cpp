/*
 * Holds an exclusive lock on a lock file for as long as the object lives. Both constructors open
 * the file through the system's lock steps. One waits without limit; the other polls every 2 ms
 * until its deadline. The destructor lets the lock go and closes the file, and problem_ carries
 * the reason whenever opening or locking fails.
 */
#include "platform/FileLock.h"

#include <thread>

#include "LockSteps.h"

namespace kx {

using lock_steps::kNoFile;

namespace {

// How often a bounded wait for a lock looks again.
constexpr std::chrono::milliseconds kLockPoll{2};

}  // namespace

FileLock::FileLock(const std::filesystem::path& path) : handle_(lock_steps::Open(path, problem_)) {
    // held_ stays false when the file could not be opened.
    held_ = handle_ != kNoFile && lock_steps::Lock(handle_, problem_);
}

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait)
    : handle_(lock_steps::Open(path, problem_)) {
    if (handle_ == kNoFile) {
        return;
    }
    // A zero wait still gets one attempt, because the deadline is checked only after a Busy
    // result.
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    for (;;) {
        switch (lock_steps::TryLock(handle_, problem_)) {
            case lock_steps::Attempt::Taken:
                held_ = true;
                return;
            case lock_steps::Attempt::Failed:
                return;
            case lock_steps::Attempt::Busy:
                break;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            return;
        }
        std::this_thread::sleep_for(kLockPoll);
    }
}

// The moved-from object gets kNoFile, so its destructor closes nothing.
FileLock::FileLock(FileLock&& other) noexcept
    : problem_(std::move(other.problem_)), handle_(other.handle_), held_(other.held_) {
    other.handle_ = kNoFile;
    other.held_ = false;
}

FileLock::~FileLock() {
    if (handle_ != kNoFile) {
        lock_steps::Close(handle_, held_);
    }
}

}  // namespace kx
