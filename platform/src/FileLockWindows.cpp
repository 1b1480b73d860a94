#include "LockSteps.h"
#include "WindowsText.h"

namespace kx::lock_steps {

namespace {

bool LockWholeFile(std::intptr_t file, DWORD flags) {
    OVERLAPPED whole{};
    return LockFileEx(reinterpret_cast<HANDLE>(file), LOCKFILE_EXCLUSIVE_LOCK | flags, 0, 1, 0,
                      &whole) != 0;
}

}  // namespace

std::intptr_t Open(const std::filesystem::path& path, std::string& problem) {
    constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    const DWORD openError = GetLastError();
    // A read-only folder or file still lets an existing lock file be locked.
    if (file == INVALID_HANDLE_VALUE && openError == ERROR_ACCESS_DENIED) {
        file = CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    if (file == INVALID_HANDLE_VALUE) {
        problem = WindowsErrorText(openError);
    }
    return reinterpret_cast<std::intptr_t>(file);
}

Attempt TryLock(std::intptr_t file, std::string&) {
    // Any refusal counts as another holder's: Wine's codes for it differ from Windows'.
    return LockWholeFile(file, LOCKFILE_FAIL_IMMEDIATELY) ? Attempt::Taken : Attempt::Busy;
}

bool Lock(std::intptr_t file, std::string& problem) {
    if (LockWholeFile(file, 0)) {
        return true;
    }
    problem = WindowsErrorText(GetLastError());
    return false;
}

void Close(std::intptr_t file, bool held) {
    HANDLE handle = reinterpret_cast<HANDLE>(file);
    // Closing lets the lock go too, but only when Windows gets round to it.
    if (held) {
        OVERLAPPED whole{};
        UnlockFileEx(handle, 0, 1, 0, &whole);
    }
    CloseHandle(handle);
}

}  // namespace kx::lock_steps
