/*
 * Builds the kxcaptureprinter command-line table on first use and hands out a reference to it, so
 * the shared parser and the help and version text all read this one table.
 */
#include "CapturePrinterCommandLine.h"

namespace kx::captureprinter {
namespace {

// The single command has an empty name, so the tool takes no command word; minimum and maximum of
// 2 require exactly PORT and FILE, and the value "58|80" makes the parser refuse any other --paper
// value.
tool::ToolSpec MakeTable() {
    return {
        .name = "kxcaptureprinter",
        .summary = "a stand-in network receipt printer on the loopback interface",
        .description =
            "Listens on 127.0.0.1:PORT (0: any free port), appends every byte received to FILE, "
            "shows what it got as readable commands and text, and with --png draws each job "
            "(initialise to cut) as the printer would print it. Ctrl+C stops it.",
        .commands = {{"",
                      "PORT FILE",
                      2,
                      2,
                      "",
                      {{"--connections", "N",
                        "stop after N connections have closed (default: run until interrupted)"},
                       {"--png", "DIR", "also draw each job as DIR/job-NNNN.png at 203 dpi"},
                       {"--paper", "58|80",
                        "paper width for the pictures: 58 mm (384 dots, default) or 80 mm "
                        "(576)"}}}},
        .exits =
            {
                {kDoneExit, "stopped: the connections asked for were served, or interrupted"},
                {kFailureExit, "FILE cannot be written, or the port cannot be listened on"},
                {kUsageExit, "bad arguments"},
            },
        .usageExit = kUsageExit,
    };
}

}  // namespace

const tool::ToolSpec& CommandLineTable() {
    // A function-local static is built once, on the first call, so every caller gets a reference
    // to the same table for the whole run.
    static const tool::ToolSpec table = MakeTable();
    return table;
}

}  // namespace kx::captureprinter
