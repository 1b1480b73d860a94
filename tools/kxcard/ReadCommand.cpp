// kxcard read [--dist DIR] [--port USB|COM1..COM6] [--model KXD100..KXD104] [--keys FILE]

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "CommandOptions.h"
#include "RecordJson.h"
#include "SimReaderCommands.h"
#include "Utf8Arguments.h"
#include "card/CardTransactions.h"
#include "card/KeyFile.h"
#include "card/MemberCard.h"
#include "card/ReaderSdk.h"
#include "card/SdkBinding.h"
#include "card/SecuredTransactions.h"

namespace kx {

namespace {

// Port index is the position in this list, as in the terminals' port lists.
constexpr std::array<std::string_view, 7> kPortNames{"USB",  "COM1", "COM2", "COM3",
                                                     "COM4", "COM5", "COM6"};

int PortIndex(const CommandOptions& options) {
    const std::string port = options.Value("--port").value_or("USB");
    const auto found = std::find(kPortNames.begin(), kPortNames.end(), port);
    if (found == kPortNames.end()) {
        throw UsageError("--port: '" + port + "' is not one of USB, COM1 ... COM6");
    }
    return static_cast<int>(found - kPortNames.begin());
}

std::string ModelName(const CommandOptions& options) {
    const std::string model = options.Value("--model").value_or("KXD103");
    if (!ModelFromName(model)) {
        throw UsageError("--model: '" + model + "' is not one of KXD100 ... KXD104");
    }
    return model;
}

// The record's JSON with what the secured read found: "purse" (the check), "purseMessage" for a
// refused card, "counter" and "keyVersion" for a signed one.
std::string WithPurse(std::string json, const SecuredCardRead& read) {
    std::string purse = ",\"purse\":\"" + std::string(PurseCheckName(read.check)) + "\"";
    if (const char* message = PurseCheckMessage(read.check)) {
        purse += ",\"purseMessage\":" + JsonString(message);
    }
    if (read.purse) {
        purse += ",\"counter\":" + std::to_string(read.purse->counter) +
                 ",\"keyVersion\":" + std::to_string(read.purse->keyVersion);
    }
    json.insert(json.size() - 1, purse);
    return json;
}

}  // namespace

int RunRead(std::span<const std::string> args) {
    constexpr std::string_view kCommand = "read";
    int port = 0;
    std::string model;
    std::filesystem::path installation;
    std::optional<std::string> keyFile;
    try {
        const CommandOptions options(args, {"--dist", "--port", "--model", "--keys"}, 0,
                                     "usage: kxcard read [--dist DIR] [--port USB|COM1..COM6] "
                                     "[--model KXD100..KXD104] [--keys FILE]");
        port = PortIndex(options);
        model = ModelName(options);
        installation = InstallationFolder(options);
        keyFile = options.Value("--keys");
    } catch (const UsageError& error) {
        return UsageFailure(kCommand, error.what());
    }
    std::optional<CardSecurity> security;
    if (keyFile) {
        try {
            security = CardSecurity{LoadKeyFile(tool::PathFromUtf8(*keyFile))};
        } catch (const KeyFileError& error) {
            std::fprintf(stderr, "kxcard read: %s\n", error.what());
            return 1;
        }
    }
    try {
        BindReaderSdk(installation, kReadOps);
    } catch (const SdkBindError& error) {
        std::fprintf(stderr, "kxcard read: %s\n", error.what());
        return 1;
    }
    TMemberCardImage image;
    SecuredCardRead secured;
    const int read =
        security ? ReadSecuredMemberCard(port, model, *security, std::nullopt, image, secured)
                 : ReadMemberCard(port, model, image);
    if (read != 0) {
        std::fprintf(stderr, "%s\n", kReadFailedMessage);
        return 1;
    }
    TMemberRecord record;
    const TCardCheck check = DecodeMemberCard(image, kExpectedSchemeCode, record);
    const std::string json = RecordJson(check, record, LocalToday());
    std::printf("%s\n", security ? WithPurse(json, secured).c_str() : json.c_str());
    return 0;
}

}  // namespace kx
