#pragma once
// A program's arguments as UTF-8 on every system. On Windows the narrow argv is in the ANSI code
// page; the wide command line holds every name.

#include <string>
#include <vector>

namespace kx {

// The arguments after the program's name.
std::vector<std::string> Utf8Arguments(int argc, char** argv);

}  // namespace kx
