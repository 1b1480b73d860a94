#include "ToolDocs.h"

#include <algorithm>
#include <cctype>

namespace kx::tool {
namespace {

bool WithCommands(const ToolSpec& tool) {
    return !(tool.commands.size() == 1 && tool.commands.front().name.empty());
}

// Text as roff shows it: a backslash and a minus escaped, no line taken for a request.
std::string Roff(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        escaped += c == '\\' ? "\\e" : c == '-' ? "\\-" : std::string(1, c);
    }
    if (!escaped.empty() && (escaped[0] == '.' || escaped[0] == '\'')) {
        escaped.insert(0, "\\&");
    }
    return escaped;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper;
}

std::string OptionItem(const OptionSpec& option) {
    std::string item = ".TP\n\\fB" + Roff(option.name) + "\\fR";
    if (!option.value.empty()) {
        item += " \\fI" + Roff(option.value) + "\\fR";
    }
    return item + "\n" + Roff(option.help) + (option.repeatable ? " May be given again." : "") +
           "\n";
}

std::string CommandOptions(const CommandSpec& command) {
    std::string text;
    for (const OptionSpec& option : command.options) {
        text += OptionItem(option);
    }
    return text;
}

// "a|b|c" as "a b c"; empty when the value is not one of a list.
std::string ChoiceWords(std::string_view value) {
    if (value.find('|') == std::string_view::npos || value.find("..") != std::string_view::npos) {
        return {};
    }
    std::string words(value);
    std::replace(words.begin(), words.end(), '|', ' ');
    return words;
}

bool NamesFile(std::string_view value) {
    return value == "FILE" || value == "DUMP" || value == "OUT";
}

// The completion after one option of the command: its listed values, files or folders; nothing
// to offer for a free value.
std::string ValueCases(const CommandSpec& command) {
    std::string cases;
    for (const OptionSpec& option : command.options) {
        if (option.value.empty()) {
            continue;
        }
        const std::string name(option.name);
        const std::string choices = ChoiceWords(option.value);
        std::string reply;
        if (!choices.empty()) {
            reply = "COMPREPLY=($(compgen -W \"" + choices + "\" -- \"$cur\"))";
        } else if (NamesFile(option.value)) {
            reply = "COMPREPLY=($(compgen -f -- \"$cur\"))";
        } else if (option.value == "DIR") {
            reply = "COMPREPLY=($(compgen -d -- \"$cur\"))";
        } else {
            reply = "COMPREPLY=()";
        }
        cases += "                " + name + ") " + reply + "; return ;;\n";
    }
    return cases;
}

std::string OptionWords(const CommandSpec& command) {
    std::string words;
    for (const OptionSpec& option : command.options) {
        words += std::string(option.name) + " ";
    }
    return words + "--help";
}

}  // namespace

std::string ManPage(const ToolSpec& tool) {
    const std::string name(tool.name);
    std::string page = ".TH " + Upper(name) +
                       " 1 \"\" \"KXCounter " KX_VERSION "\" \"User Commands\"\n.SH NAME\n" +
                       Roff(name) + " \\- " + Roff(tool.summary) + "\n.SH SYNOPSIS\n";
    for (const CommandSpec& command : tool.commands) {
        page += ".PP\n" + Roff(UsageLine(tool, command)) + "\n";
    }
    page += ".SH DESCRIPTION\n" + Roff(tool.description) + "\n";
    if (WithCommands(tool)) {
        page += ".SH COMMANDS\n";
        for (const CommandSpec& command : tool.commands) {
            page += ".TP\n\\fB" + Roff(command.name) + "\\fR" +
                    (command.arguments.empty() ? "" : " \\fI" + Roff(command.arguments) + "\\fR") +
                    "\n" + Roff(command.summary) + "\n";
            if (!command.options.empty()) {
                page += ".RS\n" + CommandOptions(command) + ".RE\n";
            }
        }
        page += ".SH OPTIONS\n";
    } else {
        page += ".SH OPTIONS\n" + CommandOptions(tool.commands.front());
    }
    page +=
        ".TP\n\\fB\\-h\\fR, \\fB\\-\\-help\\fR\nShow the help of the tool, or of the command "
        "it follows, on standard output.\n"
        ".TP\n\\fB\\-\\-version\\fR\nShow the version, the journal format and the central "
        "schema version.\n"
        ".TP\n\\fB\\-\\-\\fR\nEnd the options: the words after it are arguments.\n"
        ".PP\nAn option's value follows it as the next word or after \\fB=\\fR; options may "
        "stand before or after the arguments.\n"
        ".SH \"EXIT STATUS\"\n";
    for (const ExitSpec& exit : tool.exits) {
        page += ".TP\n.B " + std::to_string(exit.code) + "\n" + Roff(exit.meaning) + "\n";
    }
    return page;
}

std::string BashCompletion(const ToolSpec& tool) {
    const std::string name(tool.name);
    const std::string function = "_" + name;
    std::string script =
        "# bash completion for " + name + ", written from its command-line table: do not edit\n" +
        function +
        "() {\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local options=\"\"\n";
    if (WithCommands(tool)) {
        std::string words;
        for (const std::string_view word : CommandWords(tool)) {
            words += std::string(word) + " ";
        }
        script +=
            "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
            "        COMPREPLY=($(compgen -W \"" +
            words +
            "help --help --version\" -- \"$cur\"))\n"
            "        return\n    fi\n    case \"$COMP_CWORD ${COMP_WORDS[1]}\" in\n";
        for (const std::string_view word : CommandWords(tool)) {
            std::string actions;
            for (const CommandSpec& command : tool.commands) {
                if (command.name.starts_with(std::string(word) + " ")) {
                    actions += std::string(command.name.substr(word.size() + 1)) + " ";
                }
            }
            if (!actions.empty()) {
                actions.pop_back();
                script += "        \"2 " + std::string(word) + "\") COMPREPLY=($(compgen -W \"" +
                          actions + "\" -- \"$cur\")); return ;;\n";
            }
        }
        script += "    esac\n    case \"${COMP_WORDS[1]} ${COMP_WORDS[2]}\" in\n";
    } else {
        script += "    case \"\" in\n";
    }
    for (const CommandSpec& command : tool.commands) {
        const std::string pattern = command.name.empty() ? "*"
                                    : command.name.find(' ') != std::string_view::npos
                                        ? "\"" + std::string(command.name) + "\""
                                        : "\"" + std::string(command.name) + " \"*";
        script += "        " + pattern + ")\n            options=\"" + OptionWords(command) +
                  "\"\n            case $prev in\n" + ValueCases(command) +
                  "            esac\n            ;;\n";
    }
    script +=
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "    else\n"
        "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        "    fi\n"
        "}\n"
        "complete -F " +
        function + " " + name + "\n";
    return script;
}

}  // namespace kx::tool
