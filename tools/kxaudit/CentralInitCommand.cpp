// kxaudit central init: makes the central database's schema, or brings it up to date.

#include <cstdio>

#include "AuditArguments.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "central/CentralSchema.h"

namespace kx::audit {

int RunCentral(std::span<const std::string> args) {
    if (args.empty() || args[0] != "init") {
        throw UsageError(args.empty() ? "which central command?"
                                      : "unknown central command '" + args[0] + "'");
    }
    const AuditArguments arguments =
        ParseAuditArguments(args.subspan(1), {"--to"}, ToOption::Database);
    if (!arguments.journals.empty()) {
        throw UsageError("central init takes no journal");
    }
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

}  // namespace kx::audit
