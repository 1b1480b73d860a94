// The tables of kxcard, kxaudit and kxcaptureprinter, and the man pages and bash completions
// written from them.

#ifndef _WIN32
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "CapturePrinterCommandLine.h"
#include "KxauditCommandLine.h"
#include "KxcardCommandLine.h"
#include "ToolDocs.h"

namespace kx::tool {
namespace {

// Checks the command-line tables of the three tools and the man page and bash completion text
// generated from them. Most tests walk every table in kTools and look in the output of ManPage,
// UsageLine, BashCompletion and CommandWords for the fragment each command, option and exit code
// must leave there; one test holds kxaudit's table alone to extra rules about --format and
// database options. Outside Windows a real bash sources the generated script and is asked what it
// offers. When the build defines KX_DIST_DIR, the installed files must equal freshly generated
// text byte for byte.
const ToolSpec* const kTools[] = {&kxcard::CommandLineTable(), &audit::CommandLineTable(),
                                  &captureprinter::CommandLineTable()};

// Linear search of one command's options by exact name. The pointer is into command.options and is
// null when the command does not list the name, so callers must check it before use.
const OptionSpec* Option(const CommandSpec& command, std::string_view name) {
    for (const OptionSpec& option : command.options) {
        if (option.name == name) {
            return &option;
        }
    }
    return nullptr;
}

// Roff's minus.
std::string Escaped(std::string_view text) {
    // Every '-' becomes backslash and minus, so --db turns into \-\-db. The searches below expect
    // names and usage lines to appear in the page in this escaped form.
    std::string escaped;
    for (const char c : text) {
        escaped += c == '-' ? "\\-" : std::string(1, c);
    }
    return escaped;
}

// Every kxaudit command must list --format with a value list ending in json, as text|json does.
// Any option whose value is a connection string must be --db or an alias of it.
TEST(ToolTablesTest, EveryKxauditCommandAnswersInJsonAndNamesItsDatabaseWithDb) {
    for (const CommandSpec& command : audit::CommandLineTable().commands) {
        SCOPED_TRACE(command.name);
        const OptionSpec* format = Option(command, "--format");
        // ASSERT rather than EXPECT: a command without --format ends the whole test here, since
        // the next line would dereference null.
        ASSERT_NE(format, nullptr);
        EXPECT_TRUE(std::string_view(format->value).ends_with("|json"));
        for (const OptionSpec& option : command.options) {
            if (option.value == "CONNINFO") {
                EXPECT_TRUE(option.name == "--db" || option.aliasOf == "--db") << option.name;
            }
            // --to and --from must take a date, except where the table makes them another name for
            // --db.
            if (option.name == "--to" || option.name == "--from") {
                EXPECT_TRUE(option.value == "YYYY-MM-DD" || option.aliasOf == "--db");
            }
        }
    }
}

// Each exit code is compared with every earlier one, so each pair is checked once. The code the
// tool uses for usage errors must also be among the listed exits.
TEST(ToolTablesTest, ExitCodesAreDistinctAndTheUsageExitIsOneOfThem) {
    for (const ToolSpec* tool : kTools) {
        SCOPED_TRACE(tool->name);
        bool usageListed = false;
        for (std::size_t i = 0; i < tool->exits.size(); ++i) {
            usageListed = usageListed || tool->exits[i].code == tool->usageExit;
            for (std::size_t j = 0; j < i; ++j) {
                EXPECT_NE(tool->exits[i].code, tool->exits[j].code);
            }
        }
        EXPECT_TRUE(usageListed);
    }
}

TEST(ToolTablesTest, TheManPageShowsEveryCommandOptionAndExitCode) {
    for (const ToolSpec* tool : kTools) {
        SCOPED_TRACE(tool->name);
        const std::string page = ManPage(*tool);
        // rfind from position 0 can only match at the start, so this requires the page to begin
        // with the .TH title macro.
        EXPECT_EQ(page.rfind(".TH ", 0), 0u);
        for (const CommandSpec& command : tool->commands) {
            // Each usage line must stand as a paragraph of its own: .PP, the escaped line, then a
            // newline.
            EXPECT_NE(page.find(".PP\n" + Escaped(UsageLine(*tool, command)) + "\n"),
                      std::string::npos)
                << command.name;
            // A command with an empty name has no name to show in bold, so only its usage line is
            // checked.
            EXPECT_TRUE(command.name.empty() ||
                        page.find("\\fB" + Escaped(command.name) + "\\fR") != std::string::npos)
                << command.name;
            for (const OptionSpec& option : command.options) {
                EXPECT_NE(page.find("\\fB" + Escaped(option.name) + "\\fR"), std::string::npos)
                    << option.name;
            }
        }
        for (const ExitSpec& exit : tool->exits) {
            // Each exit code is expected as a .B line with the number, followed on the next line
            // by its escaped meaning.
            EXPECT_NE(
                page.find(".B " + std::to_string(exit.code) + "\n" + Escaped(exit.meaning) + "\n"),
                std::string::npos)
                << exit.code;
        }
    }
}

TEST(ToolTablesTest, TheCompletionOffersEveryCommandAndOption) {
    for (const ToolSpec* tool : kTools) {
        SCOPED_TRACE(tool->name);
        const std::string script = BashCompletion(*tool);
        // The script must register a function named _ plus the tool's name for that tool; it is
        // the same function that Completed calls directly.
        EXPECT_NE(script.find("complete -F _" + std::string(tool->name) + " " +
                              std::string(tool->name) + "\n"),
                  std::string::npos);
        for (const CommandSpec& command : tool->commands) {
            for (const OptionSpec& option : command.options) {
                // Each name must be followed by a space, as words in a space-separated list are.
                EXPECT_NE(script.find(std::string(option.name) + " "), std::string::npos)
                    << option.name;
            }
        }
        // CommandWords gives the table's command and action words, and each must likewise appear
        // followed by a space.
        for (const std::string_view word : CommandWords(*tool)) {
            EXPECT_NE(script.find(std::string(word) + " "), std::string::npos) << word;
        }
    }
}

#ifndef _WIN32
// What bash offers after the words typed, with the completion script loaded.
std::string Completed(const ToolSpec& tool, const std::string& words, int cword) {
    // The file name carries the process id and the tool name, so concurrent test processes and the
    // three tools never share a file. It is removed once bash has run.
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() /
        ("kx_completion_" + std::to_string(::getpid()) + "_" + std::string(tool.name));
    std::ofstream(script) << BashCompletion(tool);
    // COMP_WORDS and COMP_CWORD are set by hand, the function is called directly, and COMPREPLY is
    // echoed space-joined with echo's trailing newline, which is why every expected answer ends in
    // a newline. The words are pasted inside single quotes, so the cases write an empty word as
    // two double quotes.
    const std::string command = "bash -c 'source \"" + script.string() + "\"; COMP_WORDS=(" +
                                words + "); COMP_CWORD=" + std::to_string(cword) + "; _" +
                                std::string(tool.name) + "; echo \"${COMPREPLY[*]}\"'";
    std::string out;
    // If popen fails, the answer is empty text, which no expected case equals.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            out += buffer;
        }
        pclose(pipe);
    }
    std::filesystem::remove(script);
    return out;
}

TEST(ToolTablesTest, BashCompletesCommandsActionsOptionsAndListedValues) {
    const ToolSpec& kxaudit = audit::CommandLineTable();
    // Each case gives the typed words, the index of the word being completed (the tool name is 0)
    // and bash's expected answer. For example, kxaudit report --by with an empty word 3 must offer
    // day counter card.
    const struct {
        std::string words;
        int cword;
        std::string offered;
    } cases[] = {
        {"kxaudit re \"\"", 1, "report\n"},
        {"kxaudit central \"\"", 2, "init add-counter remove-counter policy\n"},
        {"kxaudit report --b", 2, "--by\n"},
        {"kxaudit report --by \"\"", 3, "day counter card\n"},
        {"kxaudit verify --format \"\"", 3, "text json\n"},
        {"kxaudit central init --", 3, "--db --to --format --help\n"},
        {"kxaudit card block 0A0B0C0D --re", 4, "--reason\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Completed(kxaudit, c.words, c.cword), c.offered) << c.words;
    }
    // kxcaptureprinter is completed with no command word, so word 2 is the value of --paper.
    EXPECT_EQ(Completed(captureprinter::CommandLineTable(), "kxcaptureprinter --paper \"\"", 2),
              "58 80\n");
}
#endif

#ifdef KX_DIST_DIR
// The build writes the same pages into the installation.
TEST(ToolTablesTest, TheBuildInstallsThePagesOfTheTables) {
    const std::filesystem::path dist = KX_DIST_DIR;
    for (const ToolSpec* tool : kTools) {
        const std::string name(tool->name);
        std::stringstream page;
        // Each installed page and completion file is read whole through its buffer and must equal
        // the text generated now from the same table.
        page << std::ifstream(dist / "man" / "man1" / (name + ".1")).rdbuf();
        EXPECT_EQ(page.str(), ManPage(*tool)) << name;
        std::stringstream completion;
        completion
            << std::ifstream(dist / "share" / "bash-completion" / "completions" / name).rdbuf();
        EXPECT_EQ(completion.str(), BashCompletion(*tool)) << name;
    }
}
#endif

}  // namespace
}  // namespace kx::tool
