// kxaudit central init | add-counter | remove-counter: makes the central database's schema and
// roles, or brings them up to date; gives a counter its own login role, or takes it away.

#include <cstdio>

#include "AuditArguments.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "OutputTable.h"
#include "central/CentralRoles.h"
#include "central/CentralSchema.h"

namespace kx::audit {
namespace {

int Init(const AuditArguments& arguments) {
    const CentralDatabase db(CentralTargetOf(arguments, false), "kxaudit central init");
    const SchemaChange change = InitCentralSchema(db);
    const std::string where = db.target().Describe();
    if (change.from == change.to) {
        std::printf("%s: the central schema is current (version %d)\n", where.c_str(), change.to);
    } else if (change.from == 0) {
        std::printf("%s: made the central schema, version %d\n", where.c_str(), change.to);
    } else {
        std::printf("%s: brought the central schema from version %d to %d\n", where.c_str(),
                    change.from, change.to);
    }
    return 0;
}

// The password is printed here once and nowhere else: the database keeps only its verifier.
int AddCounterRole(const AuditArguments& arguments) {
    const CentralDatabase db = OpenCentral(arguments, "kxaudit central add-counter");
    const CounterLogin login = AddCounter(db, arguments.shop, arguments.counter);
    if (arguments.format == Format::Json) {
        std::printf("{\"role\": %s, \"password\": %s}\n", JsonString(login.role).c_str(),
                    JsonString(login.password).c_str());
    } else {
        std::printf(
            "shop %s counter %s ships as role %s with password %s\n(shown this once: put "
            "both into the counter's DataBase/KXConF.ini, DBUserName and DBUserPWD)\n",
            arguments.shop.c_str(), arguments.counter.c_str(), login.role.c_str(),
            login.password.c_str());
    }
    return 0;
}

int RemoveCounterRole(const AuditArguments& arguments) {
    const CentralDatabase db = OpenCentral(arguments, "kxaudit central remove-counter");
    if (!RemoveCounter(db, arguments.shop, arguments.counter)) {
        std::printf("shop %s counter %s has no role\n", arguments.shop.c_str(),
                    arguments.counter.c_str());
        return 1;
    }
    std::printf("removed the role of shop %s counter %s; its journals stay\n",
                arguments.shop.c_str(), arguments.counter.c_str());
    return 0;
}

}  // namespace

int RunCentral(std::span<const std::string> args) {
    const std::string command = args.empty() ? "" : args[0];
    if (command != "init" && command != "add-counter" && command != "remove-counter") {
        throw UsageError(args.empty() ? "which central command?"
                                      : "unknown central command '" + args[0] + "'");
    }
    const AuditArguments arguments =
        command == "init"
            ? ParseAuditArguments(args.subspan(1), {"--to", "--db"}, ToOption::Database)
            : ParseAuditArguments(args.subspan(1),
                                  {"--to", "--db", "--shop", "--counter", "--format"},
                                  ToOption::Database);
    if (!arguments.journals.empty()) {
        throw UsageError("central " + command + " takes no journal");
    }
    if (command == "init") {
        return Init(arguments);
    }
    if (arguments.shop.empty() || arguments.counter.empty()) {
        throw UsageError("central " + command + " needs --shop and --counter");
    }
    return command == "add-counter" ? AddCounterRole(arguments) : RemoveCounterRole(arguments);
}

}  // namespace kx::audit
