#pragma once
// The commands of kxcard that need no installation. Each gets its arguments as the command-line
// table allowed them and returns the exit code; bad values throw UsageError, unusable key files
// KeyFileError.

#include "CommandLine.h"

namespace kx {

// The member record of a 1024-byte card dump, as JSON.
int RunDecode(const tool::ParsedCommand& args);

// The scheme's key files: a new set, what one holds, a new version, protection for the machine.
int RunKeysNew(const tool::ParsedCommand& args);
int RunKeysShow(const tool::ParsedCommand& args);
int RunKeysRotate(const tool::ParsedCommand& args);
int RunKeysInstall(const tool::ParsedCommand& args);

}  // namespace kx
