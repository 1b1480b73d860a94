#pragma once
// The system's part of a file lock, one implementation per operating system. A file is a file
// descriptor or a Windows HANDLE; the reasons are the system's own words.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kx::lock_steps {

inline constexpr std::intptr_t kNoFile = -1;  // also INVALID_HANDLE_VALUE

// Opens the lock file, making it when missing; kNoFile and the reason when it cannot.
std::intptr_t Open(const std::filesystem::path& path, std::string& problem);

enum class Attempt { Taken, Busy, Failed };
// Takes the lock if nobody holds it; the reason when it Failed.
Attempt TryLock(std::intptr_t file, std::string& problem);

// Waits as long as another holder keeps the lock; false and the reason when it cannot be taken.
bool Lock(std::intptr_t file, std::string& problem);

// Lets the lock go (when held) and closes the file.
void Close(std::intptr_t file, bool held);

}  // namespace kx::lock_steps
