/*
 * Starts a program with its standard output sent into a pipe and collects that output as a string.
 * The loop reads until the child and any process it passed the handle to have closed their ends.
 * Only then does it wait for the exit code. Standard input and standard error are this process's
 * own.
 */
#include "RunProgram.h"

#include <stdexcept>

namespace kx::wintest {

namespace fs = std::filesystem;

ProgramRun RunProgram(const fs::path& program, const std::wstring& arguments) {
    // The pipe handles are made inheritable so that the child can receive the write end as its
    // standard output.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        throw std::runtime_error("no pipe");
    }
    // Only the write end is meant to reach the child; the read end stays with this process.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::wstring commandLine = L"\"" + program.wstring() + L"\" " + arguments;
    PROCESS_INFORMATION process{};
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0,
                                        nullptr, nullptr, &startup, &process);
    // This process's copy of the write end is closed so that ReadFile fails, or returns 0 bytes,
    // once the child's copy is gone; otherwise the loop below would block forever.
    CloseHandle(writeEnd);
    ProgramRun run;
    if (started) {
        char buffer[512];
        DWORD n = 0;
        // Output is drained before waiting, because a child that fills the pipe buffer would block
        // while this process waits for it to exit.
        while (ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr) && n > 0) {
            run.output.append(buffer, n);
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &run.status);
        CloseHandle(process.hProcess);
        CloseHandle(process.hThread);
    }
    // The read end is closed on both paths, before the throw as well.
    CloseHandle(readEnd);
    if (!started) {
        throw std::runtime_error("cannot start " + program.string());
    }
    return run;
}

}  // namespace kx::wintest
