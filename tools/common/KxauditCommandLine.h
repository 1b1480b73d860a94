#pragma once
// kxaudit's command line: its commands, options and exit codes (their meanings are in the table).

#include "CommandLine.h"

namespace kx::audit {

inline constexpr int kDoneExit = 0;
inline constexpr int kFindingsExit = 1;
inline constexpr int kFailureExit = 2;
inline constexpr int kUnreachableExit = 3;
inline constexpr int kShipBusyExit = 4;
inline constexpr int kChainsPartExit = 5;

const tool::ToolSpec& CommandLineTable();

}  // namespace kx::audit
