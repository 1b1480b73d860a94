// The usage lines, help and version of a tool, written from its table.

#include <algorithm>

#include "CommandLine.h"
#include "central/SchemaVersion.h"
#include "journal/JournalFormat.h"

namespace kx::tool {
namespace {

// Wrapped never lets a word that fits end beyond this column.
constexpr std::size_t kLineWidth = 79;

// The words of `text` in lines of kLineWidth at most, the first going on after `at` characters
// already written, the others indented by `indent`.
std::string Wrapped(std::string_view text, std::size_t at, std::size_t indent) {
    std::string wrapped;
    std::size_t column = at;
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view word = text.substr(start, end - start);
        // A word moves to a new line only if something past the indent is already on this line. So
        // a word longer than the whole width is written intact on its own line rather than
        // wrapping forever.
        if (column > indent && column + 1 + word.size() > kLineWidth) {
            wrapped += "\n" + std::string(indent, ' ');
            column = indent;
        } else if (column > at || (column > indent && start > 0)) {
            wrapped += ' ';
            ++column;
        }
        wrapped += word;
        column += word.size();
        start = end + 1;
    }
    // The result always ends in a newline; empty text gives just "\n".
    return wrapped + "\n";
}

// Two columns: the names padded to the widest, the help wrapped beside them.
std::string Columns(const std::vector<std::pair<std::string, std::string_view>>& rows) {
    // The help column starts at width + 4: two spaces of indent, the padded name, then two spaces.
    std::size_t width = 0;
    for (const auto& row : rows) {
        width = std::max(width, row.first.size());
    }
    std::string text;
    for (const auto& [name, help] : rows) {
        // For example, with "-h, --help" (10 characters) as the widest name, every help text
        // starts at column 14 and its wrapped lines are indented to 14.
        text += "  " + name + std::string(width - name.size() + 2, ' ') +
                Wrapped(help, width + 4, width + 4);
    }
    return text;
}

// Exit codes are listed in table order under "exit status:", shared by tool and command help.
std::string ExitStatus(const ToolSpec& tool) {
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const ExitSpec& exit : tool.exits) {
        rows.emplace_back(std::to_string(exit.code), exit.meaning);
    }
    return "\nexit status:\n" + Columns(rows);
}

std::string OptionName(const OptionSpec& option) {
    // Gives "--png DIR" for an option with a value, and just the name for a switch.
    return std::string(option.name) + (option.value.empty() ? "" : " " + std::string(option.value));
}

bool WithCommands(const ToolSpec& tool) {
    // A tool whose only command has an empty name has no command words; CommandLine.cpp repeats
    // this same test.
    return !(tool.commands.size() == 1 && tool.commands.front().name.empty());
}

std::string CommandHelp(const ToolSpec& tool, const CommandSpec& command) {
    // A tool without commands has only that one command, so its help shows the tool's description
    // instead of the command summary.
    std::string text = "usage: " + UsageLine(tool, command) + "\n\n" +
                       Wrapped(WithCommands(tool) ? command.summary : tool.description, 0, 0) +
                       "\noptions:\n";
    std::vector<std::pair<std::string, std::string_view>> rows;
    for (const OptionSpec& option : command.options) {
        rows.emplace_back(OptionName(option) + (option.repeatable ? " (repeatable)" : ""),
                          option.help);
    }
    rows.emplace_back("-h, --help", "show this help");
    // For a tool with commands, --version is described in the tool's overall help instead.
    if (!WithCommands(tool)) {
        rows.emplace_back("--version",
                          "show the version, the journal format and the central "
                          "schema version");
    }
    return text + Columns(rows) + ExitStatus(tool);
}

}  // namespace

std::string UsageLine(const ToolSpec& tool, const CommandSpec& command) {
    std::string line = std::string(tool.name);
    if (!command.name.empty()) {
        line += " " + std::string(command.name);
    }
    if (!command.arguments.empty()) {
        line += " " + std::string(command.arguments);
    }
    for (const OptionSpec& option : command.options) {
        // Aliases stay out of the usage line but are still listed among the options in the command
        // help.
        if (option.aliasOf.empty()) {
            line += " [" + OptionName(option) + "]" + (option.repeatable ? "..." : "");
        }
    }
    return line;
}

std::string HelpText(const ToolSpec& tool, const CommandSpec* command) {
    // A null command for a tool without commands shows the help of its only command.
    if (command != nullptr || !WithCommands(tool)) {
        return CommandHelp(tool, command != nullptr ? *command : tool.commands.front());
    }
    std::string text = std::string(tool.name) + ": " + std::string(tool.summary) + "\n\n" +
                       Wrapped(tool.description, 0, 0) + "\nusage:\n";
    std::vector<std::pair<std::string, std::string_view>> commands;
    for (const CommandSpec& each : tool.commands) {
        text += "  " + UsageLine(tool, each) + "\n";
        commands.emplace_back(std::string(each.name), each.summary);
    }
    const std::string name(tool.name);
    // The tool help ends with the command table, how to get one command's help, the --version hint
    // and the exit codes.
    return text + "\ncommands:\n" + Columns(commands) + "\n  " + name + " COMMAND --help (or " +
           name + " help COMMAND) explains one command.\n  " + name +
           " --version shows the version, the journal format and the central schema version.\n" +
           ExitStatus(tool);
}

std::string VersionText(const ToolSpec& tool) {
    return std::string(tool.name) + " " + KX_VERSION + "\njournal format " +
           std::to_string(kJournalFormat) + "\ncentral schema " +
           std::to_string(kCentralSchemaVersion) + "\n";
}

}  // namespace kx::tool
