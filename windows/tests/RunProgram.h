#pragma once
// Runs a program of the installation, as a Windows program starts another.

#include <windows.h>

#include <filesystem>
#include <string>

namespace kx::wintest {

struct ProgramRun {
    DWORD status = 0;
    std::string output;  // standard output
};

// Runs `program` with the command-line `arguments` and waits for it; its standard error goes to
// this program's. Throws std::runtime_error when it can't be started.
ProgramRun RunProgram(const std::filesystem::path& program, const std::wstring& arguments);

}  // namespace kx::wintest
