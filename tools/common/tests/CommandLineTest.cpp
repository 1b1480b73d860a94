// The parser of the command-line tools, on a table of its own.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommandLine.h"

namespace kx::tool {
namespace {

// A table with one case of each kind. copy has a choice value, a repeatable option, a flag, a free
// value and an older name. list takes any number of arguments. "key" is a group with the actions
// new and show. Being static, it lets a command pointer from a parse be compared with
// &TestTool().commands[0].
const ToolSpec& TestTool() {
    static const ToolSpec tool{
        .name = "kxtest",
        .summary = "a tool for the tests",
        .description = "Tries the parser.",
        .commands = {{"copy",
                      "FROM TO",
                      2,
                      2,
                      "copies",
                      {{"--mode", "fast|safe", "how"},
                       {"--note", "TEXT", "a note", true},
                       {"--dry", "", "only say"},
                       {"--db", "CONNINFO", "where"},
                       {"--to", "CONNINFO", "old name", false, "--db"}}},
                     {"list", "DIR...", 0, kAnyCount, "lists", {}},
                     {"key new", "DIR", 1, 1, "makes a key", {}},
                     {"key show", "FILE", 1, 1, "shows a key", {}}},
        .exits = {{0, "done"}, {2, "bad arguments"}},
    };
    return tool;
}

// Parses against the test table. Errors come back as CommandLineError exceptions.
CommandLine Parse(const std::vector<std::string>& args) {
    return ParseCommandLine(TestTool(), args);
}

// Options may come before, between or after the arguments. "=" splits at its first sign, so "x=y"
// stays whole, and an empty value is kept. "--" ends the options and a lone "-" is an argument. A
// word after an option that needs a value is taken as that value even when it starts with "--".
// given keeps the order and any repeats.
TEST(CommandLineTest, OptionsAndArgumentsInAnyOrderAndForm) {
    const struct {
        std::vector<std::string> args;
        std::vector<std::string> arguments;
        std::vector<std::pair<std::string, std::string>> given;
    } cases[] = {
        {{"copy", "a", "b"}, {"a", "b"}, {}},
        {{"copy", "--mode", "fast", "a", "b"}, {"a", "b"}, {{"--mode", "fast"}}},
        {{"copy", "a", "b", "--mode", "fast"}, {"a", "b"}, {{"--mode", "fast"}}},
        {{"copy", "a", "--mode=safe", "b"}, {"a", "b"}, {{"--mode", "safe"}}},
        {{"copy", "a", "b", "--note=x=y", "--note", ""},
         {"a", "b"},
         {{"--note", "x=y"}, {"--note", ""}}},
        {{"copy", "--dry", "a", "b"}, {"a", "b"}, {{"--dry", ""}}},
        {{"copy", "--", "--mode", "-h"}, {"--mode", "-h"}, {}},
        {{"copy", "-", "b"}, {"-", "b"}, {}},
        {{"copy", "a", "b", "--note", "--dry"}, {"a", "b"}, {{"--note", "--dry"}}},
        {{"list"}, {}, {}},
        {{"list", "a", "b", "c"}, {"a", "b", "c"}, {}},
        {{"key", "new", "d"}, {"d"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CommandLine line = Parse(c.args);
        EXPECT_EQ(line.ask, CommandLine::Ask::Run);
        EXPECT_EQ(line.parsed.arguments, c.arguments);
        EXPECT_EQ(line.parsed.given, c.given);
        EXPECT_TRUE(line.notes.empty());
    }
}

// The value given under --to is stored only under --db, and one note names the tool and the
// command.
TEST(CommandLineTest, AnOlderNameStandsForTheOptionWithANote) {
    const CommandLine line = Parse({"copy", "a", "b", "--to", "host=x"});
    EXPECT_EQ(line.parsed.Value("--db"), "host=x");
    EXPECT_FALSE(line.parsed.Has("--to"));
    ASSERT_EQ(line.notes.size(), 1u);
    EXPECT_EQ(line.notes[0],
              "kxtest copy: --to here is an older name of --db, which it stands for");
    EXPECT_THROW(Parse({"copy", "a", "b", "--to", "x", "--db", "y"}), CommandLineError);
}

// word is the command word the error belongs to, empty while no command is known. A first word
// such as "--mode" is read as an unknown command, not as an option. Errors found after the command
// is known carry that command, and the missing-argument message quotes the whole argument word.
TEST(CommandLineTest, BadArgumentsSayWhatIsWrongAndWhere) {
    const struct {
        std::vector<std::string> args;
        std::string message;
        std::string word;
        bool withUsage;
    } cases[] = {
        {{"move"}, "unknown command 'move'; commands: copy, list, key", "", false},
        {{"--mode"}, "unknown command '--mode'; commands: copy, list, key", "", false},
        {{"key"}, "missing action: one of new, show", "key", false},
        {{"key", "drop"}, "unknown action 'drop': one of new, show", "key", false},
        {{"copy", "a", "b", "--colour", "red"}, "unknown option '--colour'", "copy", true},
        {{"copy", "a", "b", "-x"}, "unknown option '-x'", "copy", true},
        {{"copy", "a", "b", "--mode"}, "--mode needs a value", "copy", true},
        {{"copy", "a", "b", "--mode", "slow"},
         "--mode: 'slow' is not one of fast, safe",
         "copy",
         true},
        {{"copy", "a", "b", "--dry=yes"}, "--dry takes no value", "copy", true},
        {{"copy", "a", "b", "--dry", "--dry"}, "--dry given twice", "copy", true},
        {{"copy", "a"}, "missing argument FROM TO", "copy", true},
        {{"copy", "a", "b", "c"}, "unexpected argument 'c'", "copy", true},
        {{"key", "show"}, "missing argument FILE", "key", true},
    };
    // ADD_FAILURE records an accepted line. An exception of any other type escapes and fails the
    // test.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            Parse(c.args);
            ADD_FAILURE() << "accepted";
        } catch (const CommandLineError& error) {
            EXPECT_EQ(error.what(), c.message);
            EXPECT_EQ(error.word, c.word);
            EXPECT_EQ(error.command != nullptr, c.withUsage);
        }
    }
}

// A help word still wins after an unknown option, so "-h" there asks for help rather than raising
// an error. "help key show" resolves the two-word command. After "--", "-h" is an argument and the
// ask stays Run.
TEST(CommandLineTest, HelpAndVersionAreAskedForAnywhereBeforeTheEndOfOptions) {
    const struct {
        std::vector<std::string> args;
        CommandLine::Ask ask;
        const char* command;  // nullptr: the tool's own help
    } cases[] = {
        {{"--help"}, CommandLine::Ask::Help, nullptr},
        {{"-h"}, CommandLine::Ask::Help, nullptr},
        {{"help"}, CommandLine::Ask::Help, nullptr},
        {{"help", "key", "show"}, CommandLine::Ask::Help, "key show"},
        {{"copy", "--help"}, CommandLine::Ask::Help, "copy"},
        {{"copy", "a", "--colour", "-h"}, CommandLine::Ask::Help, "copy"},
        {{"key", "new", "-h"}, CommandLine::Ask::Help, "key new"},
        {{"--version"}, CommandLine::Ask::Version, nullptr},
        {{"list", "--", "-h"}, CommandLine::Ask::Run, "list"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.back());
        const CommandLine line = Parse(c.args);
        EXPECT_EQ(line.ask, c.ask);
        if (c.command == nullptr) {
            EXPECT_EQ(line.parsed.command, nullptr);
        } else {
            ASSERT_NE(line.parsed.command, nullptr);
            EXPECT_EQ(line.parsed.command->name, c.command);
        }
    }
}

// A command's usage line lists its options in table order, marks a repeatable one with "..." and
// leaves the older name --to out. rfind(text, 0) == 0 checks a prefix.
TEST(CommandLineTest, HelpShowsEveryOptionAndExitCodeOfTheTable) {
    const std::string copy = HelpText(TestTool(), &TestTool().commands[0]);
    EXPECT_EQ(copy.rfind("usage: kxtest copy FROM TO [--mode fast|safe] [--note TEXT]... [--dry] "
                         "[--db CONNINFO]\n",
                         0),
              0u)
        << copy;
    EXPECT_NE(copy.find("  --note TEXT (repeatable)  a note\n"), std::string::npos) << copy;
    EXPECT_NE(copy.find("exit status:\n  0  done\n  2  bad arguments\n"), std::string::npos);

    const std::string tool = HelpText(TestTool(), nullptr);
    // The tool's help gives each command's usage line and a command column, which for "key show"
    // is followed by two spaces.
    for (const char* line : {"  kxtest list DIR...\n", "  kxtest key new DIR\n", "  key show  "}) {
        EXPECT_NE(tool.find(line), std::string::npos) << line << "\n" << tool;
    }
    // The version text starts with the tool's name and a space.
    EXPECT_EQ(VersionText(TestTool()).rfind("kxtest ", 0), 0u);
}

}  // namespace
}  // namespace kx::tool
