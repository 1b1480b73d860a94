// kxaudit COMMAND ...: reads counter journals, ships them to the central database and reads the
// same answers there (KxauditCommandLine.cpp says which commands, options and exit codes there
// are).

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "AuditArguments.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "central/CentralDatabase.h"
#include "platform/Utf8Arguments.h"

namespace {

using kx::audit::AuditArguments;

// Maps each full command name, with a space in two-word commands, to the function that runs it.
// Run matches the parsed name exactly against these entries.
constexpr struct {
    std::string_view name;
    int (*run)(const AuditArguments&);
} kRunners[] = {
    {"report", kx::audit::RunReport},
    {"cards", kx::audit::RunCards},
    {"pending", kx::audit::RunPending},
    {"keys", kx::audit::RunKeys},
    {"verify", kx::audit::RunVerify},
    {"ship", kx::audit::RunShip},
    {"central init", kx::audit::RunCentralInit},
    {"central add-counter", kx::audit::RunCentralAddCounter},
    {"central remove-counter", kx::audit::RunCentralRemoveCounter},
    {"central policy", kx::audit::RunCentralPolicy},
    {"journal seal", kx::audit::RunJournalSeal},
    {"card block", kx::audit::RunCardBlock},
    {"card unblock", kx::audit::RunCardUnblock},
    {"card credit", kx::audit::RunCardCredit},
    {"card replace", kx::audit::RunCardReplace},
    {"pull", kx::audit::RunPull},
};

// %.*s with the view's size prints the string_view without needing a terminating null. The result
// is one stderr line and the given exit code.
int Fail(std::string_view word, const char* message, int exitCode) {
    std::fprintf(stderr, "kxaudit %.*s: %s\n", static_cast<int>(word.size()), word.data(), message);
    return exitCode;
}

int Run(const kx::tool::ParsedCommand& parsed) {
    const std::string_view name = parsed.command->name;
    // The first word of the name, so "central init" reports as "kxaudit central". For a one-word
    // name, find gives npos and substr keeps the whole name.
    const std::string_view word = name.substr(0, name.find(' '));
    for (const auto& runner : kRunners) {
        if (runner.name != name) {
            continue;
        }
        // UsageError is rethrown for RunCommandLine to handle. CentralError brings its own exit
        // code through ExitCodeOf, and any other std::exception gets kFailureExit.
        try {
            return runner.run(kx::audit::ReadAuditArguments(parsed));
        } catch (const kx::tool::UsageError&) {
            throw;
        } catch (const kx::CentralError& error) {
            return Fail(word, error.what(), kx::audit::ExitCodeOf(error));
        } catch (const std::exception& error) {
            return Fail(word, error.what(), kx::audit::kFailureExit);
        }
    }
    // Reached only when the command table has a name that no entry of kRunners matches.
    return Fail(word, "is in the command table but kxaudit cannot run it", kx::audit::kFailureExit);
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = kx::Utf8Arguments(argc, argv);
    // RunCommandLine parses the arguments against CommandLineTable and hands the parsed command to
    // Run.
    return kx::tool::RunCommandLine(kx::audit::CommandLineTable(), args, Run);
}
