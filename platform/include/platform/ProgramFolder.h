#pragma once
// Where the running code lies on the disk: the installation's LibaryDir/ and DataBase/ are found
// from there.

#include <filesystem>

namespace kx {

// The folder of the running program's file, links resolved. Empty when the system cannot tell.
std::filesystem::path ProgramFolder();

// The folder of the shared library (or program) this code is linked into, as it was loaded: a
// library reached through a symbolic link keeps the link's folder. Empty when the system cannot
// tell.
std::filesystem::path ThisModuleFolder();

}  // namespace kx
