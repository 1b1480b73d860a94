/*
 * Builds kxcard's command table once. It covers commands for card dumps, the simulated reader and
 * the scheme's key files, each with an argument word, minimum and maximum argument counts, a
 * summary and options, together with exit codes 0 to 4 and their meanings. CommandLineTable makes
 * the table on its first call and then returns the same static object.
 */
#include "KxcardCommandLine.h"

namespace kx::kxcard {
namespace {

// Shared by place, remove and read. The DIR value makes the completion offer folders after --dist.
constexpr tool::OptionSpec kDist{"--dist", "DIR",
                                 "the installation (its LibaryDir holds the reader libraries); "
                                 "default: the folder of kxcard"};
// Only read uses this constant. issue declares its own --keys with a different help text. The FILE
// value makes the completion offer files.
constexpr tool::OptionSpec kKeys{"--keys", "FILE", "the scheme's key file (kxcard keys new)"};

// Values such as "0-255" or "HEX8" contain no '|', so no value list is completed for them.
// "USB|COM1..COM6" contains "..", so it is not split into choices either. The "keys rotate" range
// of 1 to kAnyCount means one file or more with no upper bound. Commands with empty option lists
// complete only --help. usageExit is kUsageExit, 2.
tool::ToolSpec MakeTable() {
    using tool::kAnyCount;
    return {
        .name = "kxcard",
        .summary = "member cards from the command line",
        .description =
            "Decodes card dumps, issues member cards as dumps, puts them on and takes them off "
            "the simulated reader of an installation, reads the card on the reader through the "
            "installation's reader libraries, and makes and rotates the scheme's key files. "
            "Cards are printed as one JSON object.",
        .commands =
            {
                {"decode",
                 "DUMP",
                 1,
                 1,
                 "the member record of a 1024-byte card dump, as JSON",
                 {{"--today", "YYYY-MM-DD", "the date the age is counted to (default: today)"}}},
                {"issue",
                 "OUT",
                 1,
                 1,
                 "writes a member card dump to OUT",
                 {{"--name", "TEXT", "the member's name"},
                  {"--cer-no", "TEXT", "the certificate number"},
                  {"--cer-type", "N", "the certificate type, 0-255"},
                  {"--sex", "N", "0-255"},
                  {"--address", "TEXT", "the address"},
                  {"--phone", "DIGITS", "up to 16 digits"},
                  {"--birthday", "YYYY-MM-DD", "the birthday"},
                  {"--balance", "YUAN", "the balance, at most two decimals (default 0)"},
                  {"--points", "N", "the points (default 0)"},
                  {"--serial", "HEX8", "the member number (default: random)"},
                  {"--scheme", "N", "the scheme code, 0-255 (default 100)"},
                  {"--issuer", "HEX4", "the issuer code"},
                  {"--keys", "FILE", "key the card with this recharge key file"}}},
                {"place", "DUMP", 1, 1, "puts the card of DUMP on the simulated reader", {kDist}},
                {"remove", "", 0, 0, "takes the card off the simulated reader", {kDist}},
                {"read",
                 "",
                 0,
                 0,
                 "reads the card on the reader and prints it as decode does; with a key file, as "
                 "a secured card, with what its purse says",
                 {kDist,
                  {"--port", "USB|COM1..COM6", "the reader's port (default USB)"},
                  {"--model", "KXD100..KXD104", "the reader's model (default KXD103)"},
                  kKeys}},
                {"keys new",
                 "DIR",
                 1,
                 1,
                 "makes a key set: DIR/pay.kxkeys and DIR/recharge.kxkeys",
                 {{"--scheme", "N", "the scheme code, 0-255 (default 100)"}}},
                {"keys show",
                 "FILE",
                 1,
                 1,
                 "the scheme, rights and key versions of a key file",
                 {}},
                {"keys rotate",
                 "FILE...",
                 1,
                 kAnyCount,
                 "adds a new key version to every file of one key set",
                 {}},
                {"keys install",
                 "FILE",
                 1,
                 1,
                 "protects a key file for this machine (Windows)",
                 {}},
            },
        .exits =
            {
                {kDoneExit, "done"},
                {kCardExit,
                 "no card on the reader, or a card that could not be read or failed its checks"},
                {kUsageExit, "bad arguments, or a DUMP that is no card dump"},
                {kInstallationExit,
                 "the installation: no LibaryDir, or a reader library missing or not loadable"},
                {kFileExit, "a key file that cannot be used, or a file that cannot be written"},
            },
        .usageExit = kUsageExit,
    };
}

}  // namespace

// Built on the first call only. Later calls return the same object, so command pointers into it
// remain valid.
const tool::ToolSpec& CommandLineTable() {
    static const tool::ToolSpec table = MakeTable();
    return table;
}

}  // namespace kx::kxcard
