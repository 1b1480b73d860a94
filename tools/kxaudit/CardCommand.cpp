// kxaudit card block | unblock | credit | replace: changes the central blocklist and the credits
// waiting for their cards, which the counters fetch with kxaudit pull.

#include <cstdio>

#include "AuditArguments.h"
#include "AuditText.h"
#include "CentralAccess.h"
#include "Commands.h"
#include "JsonObject.h"
#include "YuanText.h"
#include "cardlist/CardList.h"
#include "central/CardBlocks.h"
#include "central/CardCredits.h"

namespace kx::audit {
namespace {

constexpr size_t kMaxReasonBytes = 255;

// The member number as the windows show it, in either case.
std::string SerialArgument(const std::string& given) {
    if (given.empty()) {
        throw UsageError("name the card by its member number (8 hexadecimal digits)");
    }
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

// A credit of at least 0.01 yuan that a card can hold.
uint32_t AmountArgument(const std::string& given) {
    const auto cents = tool::CentsOfYuanText(given);
    if (!cents || *cents == 0) {
        throw UsageError("'" + given +
                         "' is not an amount of yuan with at most two decimals, from 0.01 to "
                         "42949672.95");
    }
    return *cents;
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

int RunCardCredit(const AuditArguments& arguments) {
    const std::string serial = SerialArgument(arguments.serial);
    const uint32_t cents = AmountArgument(arguments.second);
    const std::string reason = ReasonArgument(arguments.reason);
    const CentralDatabase db = OpenCentral(arguments, "kxaudit card");
    const int64_t id = AddCredit(db, serial, cents, reason);
    if (arguments.format == Format::Json) {
        std::printf("%s\n", JsonObject()
                                .Text("card", serial)
                                .Number("credit", id)
                                .Number("cents", cents)
                                .Text("reason", reason)
                                .Written()
                                .c_str());
    } else {
        std::printf("card %s: credit %lld of %s yuan waits for its next recharge counter: %s\n",
                    serial.c_str(), static_cast<long long>(id), Yuan(cents).c_str(),
                    reason.c_str());
    }
    return kDoneExit;
}

int RunCardReplace(const AuditArguments& arguments) {
    const std::string lost = SerialArgument(arguments.serial);
    const std::string replacement = SerialArgument(arguments.second);
    if (lost == replacement) {
        throw UsageError("a card cannot replace itself");
    }
    const CentralDatabase db = OpenCentral(arguments, "kxaudit card");
    const Replacement done = ReplaceCard(db, lost, replacement);
    if (arguments.format == Format::Json) {
        JsonObject object;
        object.Text("lost", lost)
            .Text("card", replacement)
            .Number("card_list_version", done.cardListVersion)
            .Number("cents", done.cents);
        if (done.creditId) {
            object.Number("credit", *done.creditId);
        }
        std::printf("%s\n", object.Written().c_str());
        return kDoneExit;
    }
    std::printf("card %s blocked (card list version %lld): replaced by card %s\n", lost.c_str(),
                static_cast<long long>(done.cardListVersion), replacement.c_str());
    if (done.creditId) {
        std::printf(
            "card %s: credit %lld of %s yuan, the last balance of card %s, waits for its "
            "next recharge counter\n",
            replacement.c_str(), static_cast<long long>(*done.creditId), Yuan(done.cents).c_str(),
            lost.c_str());
    } else {
        std::printf("card %s: nothing to carry, the last balance of card %s was 0.00\n",
                    replacement.c_str(), lost.c_str());
    }
    return kDoneExit;
}

}  // namespace kx::audit
