#pragma once
// kxcard's command line: its commands, options and exit codes (their meanings are in the table).

#include "CommandLine.h"

namespace kx::kxcard {

inline constexpr int kDoneExit = 0;
inline constexpr int kCardExit = 1;
inline constexpr int kUsageExit = 2;
inline constexpr int kInstallationExit = 3;
inline constexpr int kFileExit = 4;

const tool::ToolSpec& CommandLineTable();

}  // namespace kx::kxcard
