#pragma once
// One table per tool says its whole command line: the commands, their arguments, their options
// with value names and help, and the exit codes. The parser, -h/--help, --version, the man page
// and the bash completion are all read from it, so a usage is never written twice.
//
// Conventions: "--opt value" and "--opt=value"; options before or after the arguments; "--" ends
// the options; "-h"/"--help" anywhere shows the help of the command named so far.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kx::tool {

struct OptionSpec {
    std::string_view name;   // "--db"
    std::string_view value;  // "CONNINFO"; "a|b|c" for one of a list; empty for a switch
    std::string_view help;
    bool repeatable = false;
    // An older name of another option: read as that one, with a line on stderr saying so.
    std::string_view aliasOf = {};
};

inline constexpr std::size_t kAnyCount = static_cast<std::size_t>(-1);

struct CommandSpec {
    std::string_view name;       // the words that name it: "report", "central init"; "" for a
                                 // tool without commands
    std::string_view arguments;  // the positional arguments as usage shows them: "DUMP", "FILE..."
    std::size_t minArguments = 0;
    std::size_t maxArguments = 0;  // kAnyCount: no limit
    std::string_view summary;      // one line
    std::vector<OptionSpec> options;
};

struct ExitSpec {
    int code;
    std::string_view meaning;
};

struct ToolSpec {
    std::string_view name;
    std::string_view summary;      // one line
    std::string_view description;  // a paragraph for the help and the man page
    std::vector<CommandSpec> commands;
    std::vector<ExitSpec> exits;
    int usageExit = 2;  // bad arguments: one of `exits`
};

// Bad arguments; what() is the one line to show.
class UsageError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Bad arguments found by the parser, with the word of the command they belong to ("" for the
// tool) and the command, when it is known, whose usage goes with the message.
class CommandLineError : public UsageError {
  public:
    CommandLineError(const std::string& problem, std::string_view commandWord,
                     const CommandSpec* command)
        : UsageError(problem), word(commandWord), command(command) {}

    std::string word;
    const CommandSpec* command;
};

// The arguments of one command, as the table allowed them.
class ParsedCommand {
  public:
    const CommandSpec* command = nullptr;
    std::vector<std::string> arguments;  // positional, in order
    // Every option given, in order, under its own (not an alias's) name; a switch has "".
    std::vector<std::pair<std::string, std::string>> given;

    bool Has(std::string_view option) const;
    // The value of an option that is given once at most.
    std::optional<std::string> Value(std::string_view option) const;
    std::vector<std::string> Values(std::string_view option) const;
};

struct CommandLine {
    enum class Ask { Run, Help, Version };
    Ask ask = Ask::Run;
    // Run: the command; Help: the command to explain, nullptr for the tool.
    ParsedCommand parsed;
    std::vector<std::string> notes;  // lines for stderr, such as an old option name used
};

// Throws UsageError for an unknown command or option, a missing or repeated value, a value not
// in its list, a switch given a value, or a count of arguments the command does not take.
CommandLine ParseCommandLine(const ToolSpec& tool, std::span<const std::string> args);

// "kxaudit report [--journal FILE]... [--central] ..." on one line.
std::string UsageLine(const ToolSpec& tool, const CommandSpec& command);
// The help of the tool (command nullptr) or of one command, for stdout.
std::string HelpText(const ToolSpec& tool, const CommandSpec* command);
// The program's version, the journal format and the central schema version.
std::string VersionText(const ToolSpec& tool);
// The first word of the command names, in table order, each once: "report", "central", ...
std::vector<std::string_view> CommandWords(const ToolSpec& tool);

// Answers help, --version and bad arguments (one line on stderr, the usage exit); otherwise runs
// `run` and returns its exit code. A UsageError thrown by `run` (a value that does not fit) is
// answered like one from the parser.
int RunCommandLine(const ToolSpec& tool, std::span<const std::string> args,
                   const std::function<int(const ParsedCommand&)>& run);

}  // namespace kx::tool
