#pragma once
// The tools' arguments as UTF-8 on every system. On Windows the narrow argv is in the ANSI code
// page, which holds neither every member's name nor every folder's; the wide command line does.

#include <filesystem>
#include <string>
#include <vector>

namespace kx::tool {

// The arguments after the program's name.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

// A path named in UTF-8 (a narrow path is read in the ANSI code page on Windows).
std::filesystem::path PathFromUtf8(const std::string& text);

}  // namespace kx::tool
