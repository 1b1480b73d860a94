#pragma once
// Bounds each wait for the server. A server that is frozen (stopped, swapped out, its machine
// hung) still has its TCP acknowledged by the kernel, so neither keepalives nor a user timeout
// end a call that waits for its answer: the watchdog cuts the socket when a call outlasts the
// limit, and the blocked libpq call fails at once as a broken connection.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace kx::pq {

class CallWatchdog {
  public:
    CallWatchdog(int socket, std::chrono::milliseconds limit);
    CallWatchdog(const CallWatchdog&) = delete;
    CallWatchdog& operator=(const CallWatchdog&) = delete;
    ~CallWatchdog();

    // Between Arm and Disarm a call runs; past the limit its socket is cut.
    void Arm();
    void Disarm();
    // The socket was cut: the connection is useless from now on.
    bool Fired() const;
    std::chrono::milliseconds limit() const { return limit_; }

  private:
    void Watch();

    const int socket_;
    const std::chrono::milliseconds limit_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<std::chrono::steady_clock::time_point> deadline_;
    bool fired_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

// Shuts both directions of the socket down (it stays open for libpq to close).
void CutSocket(int socket);

}  // namespace kx::pq
