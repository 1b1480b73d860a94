// kxcard COMMAND ...: work with member cards from the command line.

#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "CommandTable.h"
#include "SimReaderCommands.h"
#include "Subcommands.h"
#include "Utf8Arguments.h"

namespace {

constexpr kx::tool::Subcommand kSubcommands[] = {
    {"decode", "DUMP [--today YYYY-MM-DD]", kx::RunDecode},
    {"issue",
     "OUT [--name TEXT] [--cer-no TEXT] [--cer-type N] [--sex N] [--address TEXT] "
     "[--phone DIGITS] [--birthday YYYY-MM-DD] [--balance YUAN] [--points N] [--serial HEX8] "
     "[--scheme N] [--issuer HEX4] [--keys FILE]",
     kx::RunIssue},
    {"place", "DUMP [--dist DIR]", kx::RunPlace},
    {"remove", "[--dist DIR]", kx::RunRemove},
    {"read", "[--dist DIR] [--port USB|COM1..COM6] [--model KXD100..KXD104] [--keys FILE]",
     kx::RunRead},
    {"keys", "new DIR [--scheme N] | show FILE | rotate FILE... | install FILE", kx::RunKeys},
};

constexpr int kUsageExit = 2;

int Usage() {
    kx::tool::PrintUsage("kxcard", kSubcommands);
    return kUsageExit;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = kx::tool::Utf8Arguments(argc, argv);
    if (args.empty()) {
        return Usage();
    }
    if (const auto* subcommand = kx::tool::FindSubcommand(kSubcommands, args[0])) {
        try {
            return subcommand->run(std::span(args).subspan(1));
        } catch (const std::exception& error) {
            std::fprintf(stderr, "kxcard %s: %s\n", args[0].c_str(), error.what());
            return 1;
        }
    }
    std::fprintf(stderr, "kxcard: unknown command '%s'\n", args[0].c_str());
    return Usage();
}
