// kxaudit card block SERIAL --reason TEXT | card unblock SERIAL [--db CONNINFO]: changes the
// central blocklist, which the counters fetch with kxaudit pull.

#include <cstdio>

#include "AuditArguments.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "cardlist/CardList.h"
#include "central/CardBlocks.h"

namespace kx::audit {
namespace {

constexpr size_t kMaxReasonBytes = 255;

// The member number as the windows show it, in either case.
std::string SerialArgument(std::span<const std::string> args) {
    if (args.empty() || args[0].starts_with("--")) {
        throw UsageError("which card? give its member number (8 hexadecimal digits)");
    }
    const auto serial = CardSerialText(args[0]);
    if (!serial) {
        throw UsageError("'" + args[0] + "' is not a member number (8 hexadecimal digits)");
    }
    return *serial;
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

int RunCard(std::span<const std::string> args) {
    const std::string action = args.empty() ? std::string() : args[0];
    if (action != "block" && action != "unblock") {
        throw UsageError(action.empty() ? "which card command? block or unblock"
                                        : "unknown card command '" + action + "'");
    }
    const std::string serial = SerialArgument(args.subspan(1));
    const bool block = action == "block";
    const AuditArguments arguments =
        ParseAuditArguments(args.subspan(2),
                            block ? std::initializer_list<std::string_view>{"--db", "--reason"}
                                  : std::initializer_list<std::string_view>{"--db"},
                            ToOption::Database);
    if (!arguments.journals.empty()) {
        throw UsageError("card " + action + " takes no journal");
    }
    const std::string reason = block ? ReasonArgument(arguments.reason) : std::string();
    const CentralDatabase db = OpenCentral(arguments, "kxaudit card");
    if (block) {
        const int64_t version = BlockCard(db, serial, reason, "person");
        std::printf("card %s blocked (card list version %lld): %s\n", serial.c_str(),
                    static_cast<long long>(version), reason.c_str());
        return 0;
    }
    const std::optional<int64_t> version = UnblockCard(db, serial);
    if (!version) {
        std::printf("card %s is not blocked: nothing changed\n", serial.c_str());
        return 0;
    }
    std::printf("card %s unblocked (card list version %lld)\n", serial.c_str(),
                static_cast<long long>(*version));
    return 0;
}

}  // namespace kx::audit
