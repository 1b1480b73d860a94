#pragma once
// The kxcard commands that issue card dumps and work the simulated reader of an installation.
// Each gets its arguments as the command-line table allowed them and returns the exit code; bad
// values throw UsageError, an installation that is none InstallationError.

#include "CommandLine.h"

namespace kx {

// Writes a member card dump.
int RunIssue(const tool::ParsedCommand& args);
// Puts the card on the simulated reader.
int RunPlace(const tool::ParsedCommand& args);
// Takes the card off the simulated reader.
int RunRemove(const tool::ParsedCommand& args);
// Reads the card on the reader through the installation's reader libraries and prints it as
// decode does; with a key file, as a secured card, with what its purse says.
int RunRead(const tool::ParsedCommand& args);

}  // namespace kx
