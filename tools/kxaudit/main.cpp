// kxaudit COMMAND ...: reads counter journals: totals, card histories, pending outcomes, and the
// integrity of each journal. Exit 0 done, 1 findings (cards, verify), 2 bad arguments or a journal
// that can't be read.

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

namespace {

constexpr kx::tool::Subcommand kSubcommands[] = {
    {"report",
     "[--journal FILE]... [--from YYYY-MM-DD] [--to YYYY-MM-DD] [--by day|counter|card] "
     "[--format table|csv|json]",
     kx::audit::RunReport},
    {"cards", "[--journal FILE]... [--format table|csv|json]", kx::audit::RunCards},
    {"pending", "[--journal FILE]... [--format table|csv|json]", kx::audit::RunPending},
    {"verify", "[--journal FILE]...", kx::audit::RunVerify},
};

constexpr int kFailureExit = 2;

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
                     "kxaudit: unknown command '%s'; commands: report, cards, pending, verify\n",
                     args[0].c_str());
        return kFailureExit;
    }
    try {
        return subcommand->run(std::span(args).subspan(1));
    } catch (const kx::audit::UsageError& error) {
        std::fprintf(stderr, "kxaudit %s: %s; usage: kxaudit %s %.*s\n", args[0].c_str(),
                     error.what(), args[0].c_str(), static_cast<int>(subcommand->arguments.size()),
                     subcommand->arguments.data());
    } catch (const std::exception& error) {
        std::fprintf(stderr, "kxaudit %s: %s\n", args[0].c_str(), error.what());
    }
    return kFailureExit;
}
