#pragma once
// The installation the simulated-reader commands work on, and the errors of kxcard's commands
// that are not bad arguments.

#include <filesystem>
#include <stdexcept>

#include "CommandLine.h"

namespace kx {

using tool::UsageError;

// The installation is not one: no LibaryDir, or a reader library missing or not loadable.
class InstallationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The installation --dist names, or the folder of kxcard itself (it lives in the installation).
// Throws InstallationError when the folder has no "LibaryDir".
std::filesystem::path InstallationFolder(const tool::ParsedCommand& options);

}  // namespace kx
