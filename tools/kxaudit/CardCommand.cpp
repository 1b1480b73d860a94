// kxaudit card block | unblock: changes the
// central blocklist, which the counters fetch with kxaudit pull.

#include <cstdio>

#include "AuditArguments.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "JsonObject.h"
#include "cardlist/CardList.h"
#include "central/CardBlocks.h"

namespace kx::audit {
namespace {

constexpr size_t kMaxReasonBytes = 255;

// The member number as the windows show it, in either case.
std::string SerialArgument(const std::string& given) {
    const auto serial = CardSerialText(given);
    if (!serial) {
        throw UsageError("'" + given + "' is not a member number (8 hexadecimal digits)");
    }
    return *serial;
}

void PrintChange(const AuditArguments& arguments, const std::string& serial, bool blocked,
                 const std::optional<int64_t>& version, const std::string& text) {
    if (arguments.format != Format::Json) {
        std::printf("%s\n", text.c_str());
        return;
    }
    JsonObject object;
    object.Text("card", serial).Bool("blocked", blocked).Bool("changed", version.has_value());
    if (version) {
        object.Number("card_list_version", *version);
    }
    if (blocked) {
        object.Text("reason", arguments.reason);
    }
    std::printf("%s\n", object.Written().c_str());
}

// The reason goes to every counter's list, one line each: no line breaks or other controls.
std::string ReasonArgument(const std::string& reason) {
    if (reason.empty()) {
        throw UsageError("say why with --reason TEXT");
    }
    for (const char c : reason) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            throw UsageError("--reason: one line of text, without control characters");
        }
    }
    if (reason.size() > kMaxReasonBytes) {
        throw UsageError("--reason: at most " + std::to_string(kMaxReasonBytes) + " bytes");
    }
    return reason;
}

}  // namespace

int RunCardBlock(const AuditArguments& arguments) {
    const std::string serial = SerialArgument(arguments.serial);
    const std::string reason = ReasonArgument(arguments.reason);
    const CentralDatabase db = OpenCentral(arguments, "kxaudit card");
    const int64_t version = BlockCard(db, serial, reason, "person");
    PrintChange(arguments, serial, true, version,
                "card " + serial + " blocked (card list version " + std::to_string(version) +
                    "): " + reason);
    return kDoneExit;
}

int RunCardUnblock(const AuditArguments& arguments) {
    const std::string serial = SerialArgument(arguments.serial);
    const CentralDatabase db = OpenCentral(arguments, "kxaudit card");
    const std::optional<int64_t> version = UnblockCard(db, serial);
    PrintChange(arguments, serial, false, version,
                version ? "card " + serial + " unblocked (card list version " +
                              std::to_string(*version) + ")"
                        : "card " + serial + " is not blocked: nothing changed");
    return kDoneExit;
}

}  // namespace kx::audit
