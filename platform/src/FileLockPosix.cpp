#include "simreader/Platform.h"

#include <system_error>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>
#endif

namespace kx::sim {

namespace {
// How often a bounded wait for a lock looks again.
constexpr std::chrono::milliseconds kLockPoll{2};
}  // namespace

#ifdef _WIN32

namespace {

std::filesystem::path ModuleFileName(HMODULE module) {
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

}  // namespace

std::filesystem::path ThisModuleFolder() {
    HMODULE module = nullptr;
    const auto flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&ThisModuleFolder), &module)) {
        return {};
    }
    return ModuleFileName(module).parent_path();
}

std::filesystem::path ProgramFolder() {
    return ModuleFileName(nullptr).parent_path();
}

NewFile WriteNewFileDurably(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return GetLastError() == ERROR_FILE_EXISTS ? NewFile::Exists : NewFile::Failed;
    }
    DWORD written = 0;
    const bool ok =
        WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
        written == bytes.size() && FlushFileBuffers(file);
    if (CloseHandle(file) && ok) {
        return NewFile::Written;
    }
    DeleteFileW(path.c_str());
    return NewFile::Failed;
}

bool RenameOver(const std::filesystem::path& source, const std::filesystem::path& target) {
    return MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

namespace {

HANDLE OpenLockFile(const std::filesystem::path& path) {
    return CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

bool LockWholeFile(HANDLE file, DWORD flags) {
    OVERLAPPED whole{};
    return LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0, &whole) != 0;
}

}  // namespace

FileLock::FileLock(const std::filesystem::path& path) {
    HANDLE file = OpenLockFile(path);
    handle_ = reinterpret_cast<std::intptr_t>(file);
    held_ = file != INVALID_HANDLE_VALUE && LockWholeFile(file, 0);
}

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait) {
    HANDLE file = OpenLockFile(path);
    handle_ = reinterpret_cast<std::intptr_t>(file);
    if (file == INVALID_HANDLE_VALUE) {
        return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    while (!(held_ = LockWholeFile(file, LOCKFILE_FAIL_IMMEDIATELY)) &&
           std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(kLockPoll);
    }
}

FileLock::~FileLock() {
    HANDLE file = reinterpret_cast<HANDLE>(handle_);
    if (file != INVALID_HANDLE_VALUE) {
        // Closing releases the lock too, but only when Windows gets round to it.
        if (held_) {
            OVERLAPPED whole{};
            UnlockFileEx(file, 0, 1, 0, &whole);
        }
        CloseHandle(file);
    }
}

#else

std::filesystem::path ThisModuleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ThisModuleFolder), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    std::error_code error;
    return std::filesystem::absolute(info.dli_fname, error).parent_path();
}

std::filesystem::path ProgramFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

NewFile WriteNewFileDurably(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        return errno == EEXIST ? NewFile::Exists : NewFile::Failed;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    const bool synced = done == bytes.size() && ::fsync(fd) == 0;
    if (::close(fd) == 0 && synced) {
        return NewFile::Written;
    }
    ::unlink(path.c_str());
    return NewFile::Failed;
}

bool RenameOver(const std::filesystem::path& source, const std::filesystem::path& target) {
    return ::rename(source.c_str(), target.c_str()) == 0;
}

FileLock::FileLock(const std::filesystem::path& path)
    : handle_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (handle_ < 0) {
        return;
    }
    int result;
    while ((result = ::flock(static_cast<int>(handle_), LOCK_EX)) != 0 && errno == EINTR) {
    }
    held_ = result == 0;
}

FileLock::FileLock(const std::filesystem::path& path, std::chrono::milliseconds wait)
    : handle_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (handle_ < 0) {
        return;
    }
    const auto giveUp = std::chrono::steady_clock::now() + wait;
    while (!(held_ = ::flock(static_cast<int>(handle_), LOCK_EX | LOCK_NB) == 0) &&
           (errno == EINTR || errno == EWOULDBLOCK) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(kLockPoll);
    }
}

FileLock::~FileLock() {
    if (handle_ >= 0) {
        ::close(static_cast<int>(handle_));  // releases the lock
    }
}

#endif

}  // namespace kx::sim
