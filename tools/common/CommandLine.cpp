/*
 * Turns a tool's argument list into a ParsedCommand by reading its ToolSpec table.
 * ParseCommandLine first picks out help and --version requests; FindCommand matches one or two
 * leading words to a command; ReadArguments sorts the rest into positional arguments and options
 * and checks each value against the table. Every problem is thrown as a CommandLineError carrying
 * the command word and, when known, the command, so RunCommandLine can print one line with the
 * matching usage and return the tool's usage exit. Otherwise RunCommandLine prints alias notes to
 * stderr and calls the tool's run function, answering a UsageError from it the same way.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cstdio>

namespace kx::tool {
namespace {

// Returns the whole name when it has no space; "central init" gives "central".
std::string_view FirstWord(std::string_view name) {
    return name.substr(0, name.find(' '));
}

std::string Joined(const std::vector<std::string_view>& words) {
    std::string text;
    for (const std::string_view word : words) {
        text += (text.empty() ? "" : ", ") + std::string(word);
    }
    return text;
}

// "table|csv|json": the value is one of these; "USB|COM1..COM6" names a range, checked by its
// command.
std::optional<std::vector<std::string_view>> Choices(std::string_view value) {
    // Returns nothing for a switch (an empty value has no '|'), for a plain value name, and for a
    // range containing "..", so only true lists are checked against.
    if (value.find('|') == std::string_view::npos || value.find("..") != std::string_view::npos) {
        return std::nullopt;
    }
    std::vector<std::string_view> choices;
    // Looping while at <= size keeps the last choice after the final '|': "a|b" gives a and b.
    for (std::size_t at = 0; at <= value.size();) {
        const std::size_t bar = std::min(value.find('|', at), value.size());
        choices.push_back(value.substr(at, bar - at));
        at = bar + 1;
    }
    return choices;
}

bool IsHelp(std::string_view arg) {
    return arg == "-h" || arg == "--help";
}

// The command the first words name; `used` is how many words they are.
const CommandSpec& FindCommand(const ToolSpec& tool, std::span<const std::string> args,
                               std::size_t& used) {
    // A tool without commands consumes no words, so its arguments start at the first one.
    if (tool.commands.size() == 1 && tool.commands.front().name.empty()) {
        used = 0;
        return tool.commands.front();
    }
    // args is not empty here: with commands, ParseCommandLine answers an empty list as a help
    // request, and it passes "help COMMAND" only with at least one word after "help".
    const std::string& word = args.front();
    std::vector<std::string_view> actions;
    for (const CommandSpec& command : tool.commands) {
        if (command.name == word) {
            used = 1;
            return command;
        }
        // Collects the actions of a two-word group; for the word "central" and the command
        // "central init", it records "init".
        if (FirstWord(command.name) == word) {
            actions.push_back(command.name.substr(word.size() + 1));
        }
    }
    if (actions.empty()) {
        throw CommandLineError(
            "unknown command '" + word + "'; commands: " + Joined(CommandWords(tool)), "", nullptr);
    }
    // An option right after the group word means no action was named.
    if (args.size() < 2 || args[1].starts_with("-")) {
        throw CommandLineError("missing action: one of " + Joined(actions), word, nullptr);
    }
    for (const CommandSpec& command : tool.commands) {
        if (FirstWord(command.name) == word && command.name.substr(word.size() + 1) == args[1]) {
            used = 2;
            return command;
        }
    }
    throw CommandLineError("unknown action '" + args[1] + "': one of " + Joined(actions), word,
                           nullptr);
}

const OptionSpec* FindOption(const CommandSpec& command, std::string_view name) {
    for (const OptionSpec& option : command.options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

void ReadArguments(const ToolSpec& tool, std::span<const std::string> rest, CommandLine& line) {
    ParsedCommand& parsed = line.parsed;
    const CommandSpec& command = *parsed.command;
    const std::string_view word = FirstWord(command.name);
    const auto fail = [&](const std::string& problem) {
        return CommandLineError(problem, word, &command);
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const std::string& arg = rest[i];
        // After "--", a lone "-", or anything not starting with '-', the word is positional.
        if (optionsEnded || arg == "-" || !arg.starts_with("-")) {
            parsed.arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        // "--db=x" splits at the first '='; without '=' the whole word is the option name.
        const std::size_t equals = arg.find('=');
        const std::string name = arg.substr(0, equals);
        const OptionSpec* option = FindOption(command, name);
        if (option == nullptr) {
            throw fail("unknown option '" + name + "'");
        }
        std::string value;
        if (option->value.empty()) {
            if (equals != std::string::npos) {
                throw fail(name + " takes no value");
            }
        } else if (equals != std::string::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < rest.size()) {
            // The next word is taken as the value even if it starts with '-': "--db -x" gives
            // "-x".
            value = rest[++i];
        } else {
            throw fail(name + " needs a value");
        }
        // Only list-valued options are checked; a switch's "" is never compared, because Choices
        // returns nothing for it.
        if (const auto choices = Choices(option->value);
            choices && std::find(choices->begin(), choices->end(), value) == choices->end()) {
            throw fail(name + ": '" + value + "' is not one of " + Joined(*choices));
        }
        // An alias is recorded under the option it stands for, so Has and Value find it by the
        // current name, and giving both names counts as a repeat.
        const std::string_view own = option->aliasOf.empty() ? option->name : option->aliasOf;
        if (!option->aliasOf.empty()) {
            line.notes.push_back(std::string(tool.name) + " " + std::string(word) + ": " + name +
                                 " here is an older name of " + std::string(own) +
                                 ", which it stands for");
        }
        if (!option->repeatable && parsed.Has(own)) {
            throw fail(std::string(own) + " given twice");
        }
        parsed.given.emplace_back(own, std::move(value));
    }
    // Counts are checked only after every word is read; with kAnyCount as maximum, the second
    // check never fails.
    if (parsed.arguments.size() < command.minArguments) {
        throw fail("missing argument " + std::string(command.arguments));
    }
    if (parsed.arguments.size() > command.maxArguments) {
        // Names the first argument beyond the maximum.
        throw fail("unexpected argument '" + parsed.arguments[command.maxArguments] + "'");
    }
}

void PrintError(const ToolSpec& tool, std::string_view word, const CommandSpec* command,
                const std::string& problem) {
    // For example: "kxcaptureprinter: missing argument PORT FILE; usage: kxcaptureprinter PORT
    // FILE [--connections N] [--png DIR] [--paper 58|80]". The word part is empty for a tool
    // without commands.
    std::string line =
        std::string(tool.name) + (word.empty() ? "" : " " + std::string(word)) + ": " + problem;
    if (command != nullptr) {
        line += "; usage: " + UsageLine(tool, *command);
    }
    std::fprintf(stderr, "%s\n", line.c_str());
}

}  // namespace

bool ParsedCommand::Has(std::string_view option) const {
    return std::any_of(given.begin(), given.end(),
                       [option](const auto& pair) { return pair.first == option; });
}

// Returns the first value given; for a repeatable option, Values gives them all.
std::optional<std::string> ParsedCommand::Value(std::string_view option) const {
    for (const auto& [name, value] : given) {
        if (name == option) {
            return value;
        }
    }
    return std::nullopt;
}

std::vector<std::string> ParsedCommand::Values(std::string_view option) const {
    std::vector<std::string> values;
    for (const auto& [name, value] : given) {
        if (name == option) {
            values.push_back(value);
        }
    }
    return values;
}

std::vector<std::string_view> CommandWords(const ToolSpec& tool) {
    std::vector<std::string_view> words;
    for (const CommandSpec& command : tool.commands) {
        const std::string_view word = FirstWord(command.name);
        // Keeps the first appearance of each word, so the table order is preserved.
        if (std::find(words.begin(), words.end(), word) == words.end()) {
            words.push_back(word);
        }
    }
    return words;
}

CommandLine ParseCommandLine(const ToolSpec& tool, std::span<const std::string> args) {
    CommandLine line;
    const bool withCommands = !(tool.commands.size() == 1 && tool.commands.front().name.empty());
    // An empty list, a leading -h/--help or a bare "help" asks for the tool's help (command left
    // null); this applies only to tools with commands.
    if (withCommands && (args.empty() || IsHelp(args.front()) || args.front() == "help")) {
        // "help COMMAND" is "COMMAND --help".
        if (args.size() < 2) {
            line.ask = CommandLine::Ask::Help;
            return line;
        }
        std::size_t used = 0;
        // Only the command is resolved, and an unknown one throws; words after it are ignored.
        line.parsed.command = &FindCommand(tool, args.subspan(1), used);
        line.ask = CommandLine::Ask::Help;
        return line;
    }
    // --version is recognised only as the first word.
    if (!args.empty() && args.front() == "--version") {
        line.ask = CommandLine::Ask::Version;
        return line;
    }
    std::size_t used = 0;
    line.parsed.command = &FindCommand(tool, args, used);
    const std::span<const std::string> rest = args.subspan(used);
    // A -h or --help after "--" is positional, so help is looked for only before it.
    const auto end = std::find(rest.begin(), rest.end(), "--");
    // Help is checked before ReadArguments, so "--help" works even when the other arguments would
    // be rejected.
    if (std::any_of(rest.begin(), end, [](const std::string& arg) { return IsHelp(arg); })) {
        line.ask = CommandLine::Ask::Help;
        return line;
    }
    ReadArguments(tool, rest, line);
    return line;
}

int RunCommandLine(const ToolSpec& tool, std::span<const std::string> args,
                   const std::function<int(const ParsedCommand&)>& run) {
    const bool withCommands = !(tool.commands.size() == 1 && tool.commands.front().name.empty());
    // An empty list is caught here before parsing, so with commands it prints the usages to stderr
    // with the usage exit instead of the help that ParseCommandLine would ask for.
    if (withCommands && args.empty()) {
        std::string usage = "usage:\n";
        for (const CommandSpec& command : tool.commands) {
            usage += "  " + UsageLine(tool, command) + "\n";
        }
        std::fprintf(stderr, "%s%.*s --help explains each command\n", usage.c_str(),
                     static_cast<int>(tool.name.size()), tool.name.data());
        return tool.usageExit;
    }
    CommandLine line;
    try {
        line = ParseCommandLine(tool, args);
    } catch (const CommandLineError& error) {
        PrintError(tool, error.word, error.command, error.what());
        return tool.usageExit;
    }
    switch (line.ask) {
        case CommandLine::Ask::Help:
            std::fputs(HelpText(tool, line.parsed.command).c_str(), stdout);
            // Help and version always exit 0, whatever the tool's table says.
            return 0;
        case CommandLine::Ask::Version:
            std::fputs(VersionText(tool).c_str(), stdout);
            return 0;
        case CommandLine::Ask::Run:
            break;
    }
    // Alias notes are printed only when the command actually runs.
    for (const std::string& note : line.notes) {
        std::fprintf(stderr, "%s\n", note.c_str());
    }
    const CommandSpec& command = *line.parsed.command;
    try {
        return run(line.parsed);
    } catch (const UsageError& error) {
        PrintError(tool, FirstWord(command.name), &command, error.what());
        return tool.usageExit;
    }
}

}  // namespace kx::tool
