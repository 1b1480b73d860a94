/*
 * Starts a program in a new session, with its standard input, output and error on /dev/null, and
 * returns as soon as it is running. A detached thread then reaps the child whenever it exits. The
 * program path is also the child's argv[0].
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

#include "platform/DetachedProcess.h"

extern char** environ;

namespace kx {

bool StartDetached(const std::filesystem::path& program,
                   const std::vector<std::string>& arguments) {
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // Descriptor 0 opens for reading and 1 and 2 for writing. The child's reads therefore see end
    // of file, and its output is thrown away.
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    }
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // POSIX_SPAWN_SETSID puts the child in a session of its own, apart from the caller's terminal.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    // posix_spawn reads argv up to this null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int result =
        posix_spawn(&pid, program.c_str(), &files, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    if (result != 0) {
        return false;
    }
    // Collected when it ends, so it leaves no zombie behind; nobody waits for it.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
    return true;
}

}  // namespace kx
