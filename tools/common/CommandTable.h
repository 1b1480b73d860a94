#pragma once
// The command tables of the command-line tools: "<tool> COMMAND [arguments]".

#include <span>
#include <string>
#include <string_view>

namespace kx::tool {

struct Subcommand {
    std::string_view name;
    std::string_view arguments;  // for the usage line
    int (*run)(std::span<const std::string> args);
};

// The command named `name`, or nullptr.
const Subcommand* FindSubcommand(std::span<const Subcommand> commands, std::string_view name);

// "usage:" and one line "  <tool> <name> <arguments>" per command, on stderr.
void PrintUsage(std::string_view tool, std::span<const Subcommand> commands);

}  // namespace kx::tool
