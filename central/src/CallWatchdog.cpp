/*
 * A background thread sleeps until the deadline that Arm sets, cuts the socket once that deadline
 * passes unchanged, and records the cut in fired_; the destructor sets stopping_, wakes the thread
 * and joins it.
 */
#include "CallWatchdog.h"

namespace kx::pq {

// thread_ is declared last, so every member the Watch lambda reads is built before the thread
// starts.
CallWatchdog::CallWatchdog(int socket, std::chrono::milliseconds limit)
    : socket_(socket), limit_(limit), thread_([this] { Watch(); }) {}

CallWatchdog::~CallWatchdog() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_one();
    thread_.join();
}

void CallWatchdog::Arm() {
    {
        const std::lock_guard lock(mutex_);
        deadline_ = std::chrono::steady_clock::now() + limit_;
    }
    changed_.notify_one();
}

void CallWatchdog::Disarm() {
    const std::lock_guard lock(mutex_);
    deadline_.reset();
}

bool CallWatchdog::Fired() const {
    const std::lock_guard lock(mutex_);
    return fired_;
}

void CallWatchdog::Watch() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!deadline_) {
            changed_.wait(lock);
        } else if (changed_.wait_until(lock, *deadline_) == std::cv_status::timeout && deadline_ &&
                   std::chrono::steady_clock::now() >= *deadline_) {
            // Checked again after waking, because Disarm may have cleared the deadline without a
            // wake-up, or Arm may have moved it later.
            CutSocket(socket_);
            fired_ = true;
            deadline_.reset();
        }
    }
}

}  // namespace kx::pq
