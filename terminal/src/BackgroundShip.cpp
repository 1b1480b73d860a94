#include "terminal/BackgroundShip.h"

#include "journal/JournalFile.h"
#include "journal/JournalShipping.h"
#include "settings/CentralOptions.h"
#include "settings/JournalOptions.h"
#include "settings/TerminalOptions.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;
#endif

namespace kx {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32

bool Spawn(const fs::path& program) {
    std::wstring commandLine = L"\"" + program.wstring() + L"\" ship";
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        return false;
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}

#else

bool Spawn(const fs::path& program) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A session of its own: a terminal closed from its console does not take the ship along.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    const std::string path = program.string();
    char* const argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("ship"), nullptr};
    pid_t pid = 0;
    const int result = posix_spawn(&pid, path.c_str(), &files, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (result != 0) {
        return false;
    }
    // Collected when it ends, so it leaves no zombie behind; nobody waits for it.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

#endif

}  // namespace

bool StartBackgroundShip(const fs::path& programFolder) {
    std::error_code error;
    if (!fs::exists(SettingsFilePath(programFolder), error)) {
        return false;
    }
    const JournalOptions journal = LoadJournalOptions(programFolder);
    if (!journal.enabled || journal.file.empty() || !fs::exists(journal.file, error) ||
        !LoadCentralOptions(programFolder).enabled) {
        return false;
    }
    try {
        if (!ShipLock::TryTake(journal.file)) {
            return false;  // a ship of this journal is running; it takes this row along
        }
    } catch (const JournalError&) {
        return false;  // the ship itself would fail the same way
    }
#ifdef _WIN32
    const fs::path program = programFolder / "kxaudit.exe";
#else
    const fs::path program = programFolder / "kxaudit";
#endif
    return Spawn(program);
}

}  // namespace kx
