/*
 * Looks up a command in a table by exact name, the first match winning, and prints a usage line
 * per table entry to stderr. The table is borrowed through a span and never copied.
 */
#include "CommandTable.h"

#include <cstdio>

namespace kx::tool {

const Subcommand* FindSubcommand(std::span<const Subcommand> commands, std::string_view name) {
    for (const Subcommand& command : commands) {
        if (command.name == name) {
            return &command;
        }
    }
    return nullptr;
}

void PrintUsage(std::string_view tool, std::span<const Subcommand> commands) {
    std::fputs("usage:\n", stderr);
    for (const Subcommand& command : commands) {
        // `%.*s` takes the length as an int because a string_view need not end in a null byte.
        std::fprintf(stderr, "  %.*s %.*s %.*s\n", static_cast<int>(tool.size()), tool.data(),
                     static_cast<int>(command.name.size()), command.name.data(),
                     static_cast<int>(command.arguments.size()), command.arguments.data());
    }
}

}  // namespace kx::tool
