/*
 * Opens the lock file as a descriptor and locks it with flock. The lock is exclusive and covers
 * the whole file, and calls cut short by a signal are retried.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "LockSteps.h"

namespace kx::lock_steps {

std::intptr_t Open(const std::filesystem::path& path, std::string& problem) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    // Saved here, so the reason reported is the first open's, even when the read-only retry fails
    // differently.
    const int openError = errno;
    // A read-only folder or file still lets an existing lock file be locked.
    if (fd < 0 && (openError == EACCES || openError == EROFS)) {
        // flock needs no write access, so a read-only descriptor can still take the lock.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (fd < 0) {
        problem = std::strerror(openError);
    }
    return fd;
}

Attempt TryLock(std::intptr_t file, std::string& problem) {
    int result;
    while ((result = ::flock(static_cast<int>(file), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (result == 0) {
        return Attempt::Taken;
    }
    // EWOULDBLOCK means another holder has the lock. Any other error is a Failed attempt with the
    // system's reason.
    if (errno == EWOULDBLOCK) {
        return Attempt::Busy;
    }
    problem = std::strerror(errno);
    return Attempt::Failed;
}

bool Lock(std::intptr_t file, std::string& problem) {
    int result;
    while ((result = ::flock(static_cast<int>(file), LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
        problem = std::strerror(errno);
    }
    return result == 0;
}

void Close(std::intptr_t file, bool) {
    ::close(static_cast<int>(file));  // lets the lock go
}

}  // namespace kx::lock_steps
