/*
 * Reads and writes key file bytes on POSIX systems, where the file mode alone guards the key file.
 * Reading refuses anything but a regular file closed to group and others, and writing goes through
 * WriteOwnerOnly. Machine protection is not available here and always throws.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "KeyFileStore.h"
#include "card/KeyFile.h"
#include "platform/SecretMemory.h"
#include "platform/Utf8Path.h"

namespace kx::key_file_store {

namespace {

KeyFileError SystemError(const std::string& what, const std::filesystem::path& file) {
    return KeyFileError(what + " '" + PathToUtf8(file) + "': " + std::strerror(errno));
}

// Owns a file descriptor and closes it when the scope ends, including when Read throws; a negative
// value is never closed.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

}  // namespace

std::string Read(const std::filesystem::path& file) {
    // O_CLOEXEC keeps the descriptor from leaking into child processes.
    const Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        throw SystemError("cannot open key file", file);
    }
    struct stat status {};
    if (::fstat(fd.get(), &status) != 0) {
        throw SystemError("cannot read key file", file);
    }
    if (!S_ISREG(status.st_mode)) {
        throw KeyFileError("'" + PathToUtf8(file) + "' is not a file");
    }
    // Any group or other permission bit refuses the file; a mode of 0644 is reported as such, with
    // the chmod hint.
    if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        char mode[8];
        std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(status.st_mode & 07777));
        throw KeyFileError("key file '" + PathToUtf8(file) + "' is open to other users (mode " +
                           mode + "); make it its owner's alone: chmod 600");
    }
    std::string text;
    text.reserve(static_cast<std::size_t>(status.st_size) + 1);  // no copy left behind by growth
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        // A read interrupted by a signal is retried.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw SystemError("cannot read key file", file);
        }
        if (got == 0) {
            break;
        }
        text.append(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(got));
    }
    // Only the stack buffer is wiped here; the returned text is wiped by its caller.
    WipeSecret(buffer);
    return text;
}

void Write(const std::filesystem::path& file, std::string_view text) {
    WriteOwnerOnly(file, text);
}

void ProtectForMachine(const std::filesystem::path& file) {
    throw KeyFileError("DPAPI is a Windows service; here '" + PathToUtf8(file) +
                       "' is protected by its mode: keep it 0600, owned by the counter's user");
}

}  // namespace kx::key_file_store
