// kxcard COMMAND ...: work with member cards from the command line (KxcardCommandLine.cpp says
// which commands and options there are).

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "Installation.h"
#include "KxcardCommandLine.h"
#include "SimReaderCommands.h"
#include "Subcommands.h"
#include "card/SdkBinding.h"
#include "platform/Utf8Arguments.h"

namespace {

using kx::tool::ParsedCommand;

// Maps each command name the parser reports, including the two-word keys actions, to its runner.
// Run scans the table in order and stops at the first exact match.
constexpr struct {
    std::string_view name;
    int (*run)(const ParsedCommand&);
} kRunners[] = {
    {"decode", kx::RunDecode},
    {"issue", kx::RunIssue},
    {"place", kx::RunPlace},
    {"remove", kx::RunRemove},
    {"read", kx::RunRead},
    {"keys new", kx::RunKeysNew},
    {"keys show", kx::RunKeysShow},
    {"keys rotate", kx::RunKeysRotate},
    {"keys install", kx::RunKeysInstall},
};

int Fail(std::string_view command, const char* message, int exitCode) {
    // Only the first word is named, so a failing "keys rotate" prints "kxcard keys: <message>"; a
    // name without a space is used whole because find returns npos.
    const std::string_view word = command.substr(0, command.find(' '));
    std::fprintf(stderr, "kxcard %.*s: %s\n", static_cast<int>(word.size()), word.data(), message);
    return exitCode;
}

int Run(const ParsedCommand& parsed) {
    namespace exits = kx::kxcard;
    const std::string_view name = parsed.command->name;
    for (const auto& runner : kRunners) {
        if (runner.name != name) {
            continue;
        }
        try {
            return runner.run(parsed);
        } catch (const kx::tool::UsageError&) {
            throw;
        } catch (const kx::InstallationError& error) {
            return Fail(name, error.what(), exits::kInstallationExit);
        } catch (const kx::SdkBindError& error) {
            return Fail(name, error.what(), exits::kInstallationExit);
        } catch (const std::exception& error) {
            // Any other standard exception, such as a key file that cannot be opened, is reported
            // with the file exit code.
            return Fail(name, error.what(), exits::kFileExit);
        }
    }
    // Reached only when the command table names a command that kRunners lacks.
    return Fail(name, "is in the command table but kxcard cannot run it", exits::kUsageExit);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = kx::Utf8Arguments(argc, argv);
    return kx::tool::RunCommandLine(kx::kxcard::CommandLineTable(), args, Run);
}
