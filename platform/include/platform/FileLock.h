#pragma once
// The few system calls the simulated reader needs, each behind one function, for POSIX and Windows.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <span>

namespace kx::sim {

// The folder of the shared library (or program) this code is linked into, as it was loaded:
// a library reached through a symbolic link keeps the link's folder.
std::filesystem::path ThisModuleFolder();

// The folder of the running program's executable.
std::filesystem::path ProgramFolder();

enum class NewFile { Written, Exists, Failed };

// Creates the file, which must not exist yet, writes it whole and flushes it to the disk before
// returning. On a failure after creating it the file is removed again.
NewFile WriteNewFileDurably(const std::filesystem::path& path, std::span<const uint8_t> bytes);

// Replaces target by source in one step (both in the same folder); false on failure.
bool RenameOver(const std::filesystem::path& source, const std::filesystem::path& target);

// An exclusive advisory lock on a file, created when missing, from construction to destruction
// (flock on POSIX, LockFileEx on Windows). Waits while another process holds it; other locks on
// the same file in this process wait too.
class FileLock {
  public:
    explicit FileLock(const std::filesystem::path& path);
    // Waits no longer than `wait` for another holder; not Held() when it did not let go.
    FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // False when the file could not be opened or locked.
    bool Held() const { return held_; }

  private:
    std::intptr_t handle_;  // the file descriptor, or the Windows HANDLE
    bool held_ = false;
};

}  // namespace kx::sim
