// kxaudit central init | add-counter | remove-counter: makes the central database's schema and
// roles, or brings them up to date; gives a counter its own login role, or takes it away.

#include <cstdio>

#include "AuditArguments.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "JsonObject.h"
#include "OutputTable.h"
#include "central/CentralRoles.h"
#include "central/CentralSchema.h"

namespace kx::audit {
namespace {

// Reads both fields as given, so it is only called after NeedCounter has checked that both are
// set.
std::string CounterText(const AuditArguments& arguments) {
    return "shop " + arguments.shop + " counter " + arguments.counter;
}

// Both, or bad arguments.
void NeedCounter(const AuditArguments& arguments, const std::string& command) {
    // Either one missing is a usage error, so a role is never made or dropped for half a counter;
    // the message names the subcommand passed in.
    if (arguments.shop.empty() || arguments.counter.empty()) {
        throw UsageError("central " + command + " needs --shop and --counter");
    }
}

}  // namespace

int RunCentralInit(const AuditArguments& arguments) {
    // Unlike the other central commands, this builds its target with CentralTargetOf and
    // constructs the database itself instead of calling OpenCentral.
    const CentralDatabase db(CentralTargetOf(arguments, false), "kxaudit central init");
    // The branches below read from == to as nothing done and from == 0 as a schema made from
    // nothing: from 0 to 3 prints "made the central schema, version 3", from 2 to 3 prints
    // "brought the central schema from version 2 to 3".
    const SchemaChange change = InitCentralSchema(db);
    const std::string where = db.target().Describe();
    // The JSON answer carries both versions in every case and leaves the caller to tell the three
    // cases apart.
    if (arguments.format == Format::Json) {
        std::printf("%s\n", JsonObject()
                                .Text("database", where)
                                .Number("schema_from", change.from)
                                .Number("schema_to", change.to)
                                .Written()
                                .c_str());
    } else if (change.from == change.to) {
        std::printf("%s: the central schema is current (version %d)\n", where.c_str(), change.to);
    } else if (change.from == 0) {
        std::printf("%s: made the central schema, version %d\n", where.c_str(), change.to);
    } else {
        std::printf("%s: brought the central schema from version %d to %d\n", where.c_str(),
                    change.from, change.to);
    }
    return kDoneExit;
}

// The password is printed here once and nowhere else: the database keeps only its verifier.
int RunCentralAddCounter(const AuditArguments& arguments) {
    // Checked before the database is opened, so bad arguments throw UsageError without any
    // connection being made.
    NeedCounter(arguments, "add-counter");
    const CentralDatabase db = OpenCentral(arguments, "kxaudit central add-counter");
    const CounterLogin login = AddCounter(db, arguments.shop, arguments.counter);
    if (arguments.format == Format::Json) {
        // Both values go through JsonString, so a quote or control character in either one cannot
        // break the object.
        std::printf("{\"role\": %s, \"password\": %s}\n", JsonString(login.role).c_str(),
                    JsonString(login.password).c_str());
    } else {
        std::printf(
            "%s ships as role %s with password %s\n(shown this once: put both into the "
            "counter's DataBase/KXConF.ini, DBUserName and DBUserPWD)\n",
            CounterText(arguments).c_str(), login.role.c_str(), login.password.c_str());
    }
    return kDoneExit;
}

int RunCentralRemoveCounter(const AuditArguments& arguments) {
    NeedCounter(arguments, "remove-counter");
    const CentralDatabase db = OpenCentral(arguments, "kxaudit central remove-counter");
    // False when the counter had no role to take away.
    const bool removed = RemoveCounter(db, arguments.shop, arguments.counter);
    if (arguments.format == Format::Json) {
        std::printf("%s\n", JsonObject()
                                .Text("shop", arguments.shop)
                                .Text("counter", arguments.counter)
                                .Bool("removed", removed)
                                .Written()
                                .c_str());
    } else if (removed) {
        std::printf("removed the role of %s; its journals stay\n", CounterText(arguments).c_str());
    } else {
        std::printf("%s has no role\n", CounterText(arguments).c_str());
    }
    // A counter with no role exits with kFindingsExit rather than kDoneExit, so a script can tell
    // a removal from nothing to remove without parsing the output.
    return removed ? kDoneExit : kFindingsExit;
}

}  // namespace kx::audit
