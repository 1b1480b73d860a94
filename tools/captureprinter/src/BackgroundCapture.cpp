/*
 * Runs a capture server on its own thread and keeps each connection's bytes as one string, so
 * another thread can wait until a number of connections have closed and then read what they sent.
 * The server thread calls Connected, Received and Closed on this object; one mutex guards the
 * strings and the close count, and the condition variable wakes waiters on each close. The
 * destructor stops the server and joins the thread before the members go away.
 */
#include "captureprinter/BackgroundCapture.h"

namespace kx {

BackgroundCapture::BackgroundCapture(size_t abortAfter, uint16_t port) : server_(port) {
    server_.AbortAfter(abortAfter);
    thread_ = std::thread([this] { server_.Serve(*this); });
}

BackgroundCapture::~BackgroundCapture() {
    server_.Stop();
    thread_.join();
}

std::optional<std::vector<std::string>> BackgroundCapture::WaitForClosed(
    size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // The wait ends early once `count` connections have closed; on timeout nothing is returned.
    if (!changed_.wait_for(lock, timeout, [&] { return closed_ >= count; })) {
        return std::nullopt;
    }
    return std::vector<std::string>(connections_.begin(), connections_.begin() + count);
}

void BackgroundCapture::Connected() {
    std::lock_guard lock(mutex_);
    connections_.emplace_back();
}

void BackgroundCapture::Received(std::string_view bytes) {
    std::lock_guard lock(mutex_);
    // Bytes are appended to the connection opened most recently.
    connections_.back().append(bytes);
}

void BackgroundCapture::Closed() {
    std::lock_guard lock(mutex_);
    ++closed_;
    changed_.notify_all();
}

}  // namespace kx
