#pragma once
// An exclusive lock on a file between processes (flock on POSIX, LockFileEx on Windows).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>

namespace kx {

// Holds the lock from construction to destruction; the system lets it go when the process ends
// in any way. Two FileLocks of one file exclude each other also within one process. The lock
// file is made when missing; an existing one is locked even where it cannot be written.
class FileLock {
  public:
    // Waits as long as another holder keeps the lock.
    explicit FileLock(const std::filesystem::path& path);
    // Waits no longer than `wait` (zero: not at all) for another holder to let go.
    FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&&) = delete;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool Held() const { return held_; }
    // Not held because another holder kept it for the whole wait.
    bool Busy() const { return !held_ && problem_.empty(); }
    // Not held because the file could not be opened or locked: the system's reason, else empty.
    const std::string& Problem() const { return problem_; }

  private:
    std::string problem_;        // first: opening the file may give the reason
    std::intptr_t handle_ = -1;  // the file descriptor, or the Windows HANDLE; -1 when none
    bool held_ = false;
};

}  // namespace kx
