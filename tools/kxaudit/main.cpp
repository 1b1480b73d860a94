// kxaudit COMMAND ...: reads counter journals: totals, card histories, pending outcomes, and the
// integrity of each journal; seals a broken journal; ships a journal to the central database and
// reads the same answers there. Exit 0 done, 1 findings (cards, verify), 2 bad arguments, settings
// or a journal that can't be read, 3 the central database out of reach, 4 another ship of the
// journal running, 5 a journal that does not continue the central chain of its id.

#include <cstdio>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "AuditArguments.h"
#include "CommandTable.h"
#include "Commands.h"
#include "Utf8Arguments.h"
#include "central/CentralDatabase.h"

namespace {

constexpr kx::tool::Subcommand kSubcommands[] = {
    {"report",
     "[--journal FILE]... | --central [--db CONNINFO]] [--from YYYY-MM-DD] [--to YYYY-MM-DD] "
     "[--by day|counter|card] [--format table|csv|json] [--unverified]",
     kx::audit::RunReport},
    {"cards",
     "[--journal FILE]... | --central [--db CONNINFO]] [--format table|csv|json] [--unverified]",
     kx::audit::RunCards},
    {"pending",
     "[--journal FILE]... | --central [--db CONNINFO]] [--format table|csv|json] [--unverified]",
     kx::audit::RunPending},
    {"verify", "[--journal FILE]... [--receipt ROW:HASH]... | --central [--db CONNINFO]]",
     kx::audit::RunVerify},
    {"ship", "[--journal FILE] [--to CONNINFO] [--batch ROWS]", kx::audit::RunShip},
    {"central",
     "init [--to CONNINFO] | add-counter --shop S --counter C [--db CONNINFO] [--format json] | "
     "remove-counter --shop S --counter C [--db CONNINFO]",
     kx::audit::RunCentral},
    {"journal", "seal [--journal FILE] --reason TEXT", kx::audit::RunJournal},
    {"card", "block SERIAL --reason TEXT [--db CONNINFO] | unblock SERIAL [--db CONNINFO]",
     kx::audit::RunCard},
    {"pull", "[--journal FILE] [--db CONNINFO]", kx::audit::RunPull},
};

using kx::audit::kFailureExit;

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = kx::tool::Utf8Arguments(argc, argv);
    if (args.empty()) {
        kx::tool::PrintUsage("kxaudit", kSubcommands);
        std::fputs(
            "Without --journal: the File key of [KXJournal] in DataBase/KXConF.ini beside "
            "kxaudit.\n",
            stderr);
        return kFailureExit;
    }
    const auto* subcommand = kx::tool::FindSubcommand(kSubcommands, args[0]);
    if (!subcommand) {
        std::fprintf(stderr,
                     "kxaudit: unknown command '%s'; commands: report, cards, pending, verify, "
                     "ship, central, journal, card, pull\n",
                     args[0].c_str());
        return kFailureExit;
    }
    try {
        return subcommand->run(std::span(args).subspan(1));
    } catch (const kx::audit::UsageError& error) {
        std::fprintf(stderr, "kxaudit %s: %s; usage: kxaudit %s %.*s\n", args[0].c_str(),
                     error.what(), args[0].c_str(), static_cast<int>(subcommand->arguments.size()),
                     subcommand->arguments.data());
    } catch (const kx::CentralError& error) {
        std::fprintf(stderr, "kxaudit %s: %s\n", args[0].c_str(), error.what());
        switch (error.reason()) {
            case kx::CentralError::Reason::Unreachable:
            case kx::CentralError::Reason::Lost:
                return kx::audit::kUnreachableExit;
            case kx::CentralError::Reason::ChainsPart:
                return kx::audit::kChainsPartExit;
            default:
                return kFailureExit;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kxaudit %s: %s\n", args[0].c_str(), error.what());
    }
    return kFailureExit;
}
