#pragma once
// Paths as UTF-8 text, the program's own text, on every system: a narrow path string is in the
// ANSI code page on Windows, which holds neither every member's name nor every folder's.

#include <filesystem>
#include <string>
#include <string_view>

namespace kx {

std::string PathToUtf8(const std::filesystem::path& path);

// The absolute path when the system can tell it, else the path as given: for messages.
std::string FullPathToUtf8(const std::filesystem::path& path);

std::filesystem::path PathFromUtf8(std::string_view text);

}  // namespace kx
