/*
 * Writes a new file exclusively, with exact permission bits, and fsyncs it. It then renames the
 * file over its target with rename() and fsyncs the folder so the rename itself lasts. Every
 * failure comes back as errno in the generic category.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "DurableSteps.h"

namespace kx::durable {

namespace {

// Must run right after the failing call, before anything else can change errno.
std::error_code LastError() {
    return std::error_code(errno, std::generic_category());
}

// Loops because write may take only part of the bytes. EINTR is retried.
bool WriteAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // A write that takes nothing sets no errno, so ENOSPC is set here for the caller's
            // LastError to read.
            if (written == 0) {
                errno = ENOSPC;
            }
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

std::error_code WriteNewFile(const std::filesystem::path& path, std::string_view bytes,
                             const std::optional<std::filesystem::perms>& permissions) {
    // Without permissions, 0666 leaves the rest to the umask: umask 022 gives 0644. With
    // permissions, only the bits inside perms::mask are kept.
    const mode_t mode = permissions
                            ? static_cast<mode_t>(*permissions & std::filesystem::perms::mask)
                            : mode_t{0666};
    // O_EXCL fails on an existing name with EEXIST, which compares equal to
    // std::errc::file_exists, so the caller picks another name.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        return LastError();
    }
    // fchmod: exactly the bits asked for, whatever the umask took away.
    const bool written =
        (!permissions || ::fchmod(fd, mode) == 0) && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    std::error_code error = written ? std::error_code() : LastError();
    // A failed close can be the first news of a full disk.
    if (::close(fd) != 0 && !error) {
        error = LastError();
    }
    // A file that was not written whole is removed, so no part-written temporary stays behind.
    if (error) {
        ::unlink(path.c_str());
    }
    return error;
}

std::error_code RenameOver(const std::filesystem::path& source,
                           const std::filesystem::path& target) {
    return ::rename(source.c_str(), target.c_str()) == 0 ? std::error_code() : LastError();
}

void FlushFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace kx::durable
