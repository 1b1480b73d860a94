#pragma once
// kxcaptureprinter's command line: its arguments, options and exit codes (their meanings are in
// the table).

#include "CommandLine.h"

namespace kx::captureprinter {

inline constexpr int kDoneExit = 0;
inline constexpr int kFailureExit = 1;
inline constexpr int kUsageExit = 2;

const tool::ToolSpec& CommandLineTable();

}  // namespace kx::captureprinter
