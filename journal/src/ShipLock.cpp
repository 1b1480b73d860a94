#include <cerrno>
#include <cstring>

#include "JournalStore.h"
#include "journal/JournalShipping.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace kx {

namespace fs = std::filesystem;

namespace {

JournalError LockFailure(const fs::path& journal, const std::string& why) {
    return journal::Failure(
        journal::Access::Read, journal, JournalError::Reason::Failed,
        "its ship lock " + ShipLockPath(journal).string() + " can't be opened: " + why);
}

}  // namespace

fs::path ShipLockPath(const fs::path& journal) {
    fs::path lock = journal;
    lock += ".ship-lock";
    return lock;
}

#ifdef _WIN32

std::optional<ShipLock> ShipLock::TryTake(const fs::path& journal) {
    HANDLE file = CreateFileW(ShipLockPath(journal).c_str(), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        throw LockFailure(journal, "Windows error " + std::to_string(GetLastError()));
    }
    OVERLAPPED at{};
    if (!LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        CloseHandle(file);
        return std::nullopt;
    }
    return ShipLock(reinterpret_cast<intptr_t>(file));
}

ShipLock::~ShipLock() {
    if (handle_ != -1) {
        CloseHandle(reinterpret_cast<HANDLE>(handle_));  // lets the lock go
    }
}

#else

std::optional<ShipLock> ShipLock::TryTake(const fs::path& journal) {
    const fs::path path = ShipLockPath(journal);
    // A read-only folder still lets an existing lock file be locked.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        throw LockFailure(journal, std::strerror(errno));
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            return std::nullopt;
        }
        throw LockFailure(journal, std::strerror(error));
    }
    return ShipLock(fd);
}

ShipLock::~ShipLock() {
    if (handle_ != -1) {
        close(static_cast<int>(handle_));  // lets the lock go
    }
}

#endif

ShipLock::ShipLock(ShipLock&& other) noexcept : handle_(other.handle_) {
    other.handle_ = -1;
}

}  // namespace kx
