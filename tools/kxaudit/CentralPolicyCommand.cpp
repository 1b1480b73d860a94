// kxaudit central policy: shows, or sets with --auto-block on|off, whether the cards the card
// ledger finds raised or in conflict go on the central blocklist as their rows arrive.

#include <cstdio>

#include "AuditArguments.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "JsonObject.h"
#include "central/CardLedger.h"

namespace kx::audit {

int RunCentralPolicy(const AuditArguments& arguments) {
    const CentralDatabase db = OpenCentral(arguments, "kxaudit central policy");
    if (arguments.autoBlock) {
        SetAutoBlock(db, *arguments.autoBlock);
    }
    const bool on = AutoBlock(db);
    if (arguments.format == Format::Json) {
        std::printf("%s\n", JsonObject().Bool("auto_block", on).Written().c_str());
    } else {
        std::printf("auto-block %s: %s\n", on ? "on" : "off",
                    on ? "cards the card ledger finds raised or in conflict go on the blocklist "
                         "as their rows arrive"
                       : "the card ledger reports the cards it finds and blocks none");
    }
    return kDoneExit;
}

}  // namespace kx::audit
