#pragma once
// The subcommands of kxcard. Each gets the arguments after its name and returns the exit code.

#include <span>
#include <string>

namespace kx {

// decode DUMP [--today YYYY-MM-DD]: the member record of a 1024-byte card dump, as JSON.
int RunDecode(std::span<const std::string> args);

// keys new DIR [--scheme N] | show FILE | rotate FILE... | install FILE: the scheme's key files.
int RunKeys(std::span<const std::string> args);

}  // namespace kx
