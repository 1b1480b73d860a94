// kxcard read: the card on the reader of an installation, through its reader libraries.

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "Installation.h"
#include "KxcardCommandLine.h"
#include "RecordJson.h"
#include "SimReaderCommands.h"
#include "card/CardTransactions.h"
#include "card/KeyFile.h"
#include "card/MemberCard.h"
#include "card/ReaderSdk.h"
#include "card/SdkBinding.h"
#include "card/SecuredTransactions.h"
#include "platform/Utf8Path.h"

namespace kx {

namespace {

// Port index is the position in this list, as in the terminals' port lists.
constexpr std::array<std::string_view, 7> kPortNames{"USB",  "COM1", "COM2", "COM3",
                                                     "COM4", "COM5", "COM6"};

// The port name must match exactly and case-sensitively: the default "USB" gives 0, "COM3" gives
// 3.
int PortIndex(const tool::ParsedCommand& options) {
    const std::string port = options.Value("--port").value_or("USB");
    const auto found = std::find(kPortNames.begin(), kPortNames.end(), port);
    if (found == kPortNames.end()) {
        throw UsageError("--port: '" + port + "' is not one of USB, COM1 ... COM6");
    }
    return static_cast<int>(found - kPortNames.begin());
}

// The name is checked through ModelFromName but returned as the text given; KXD103 is the default.
std::string ModelName(const tool::ParsedCommand& options) {
    const std::string model = options.Value("--model").value_or("KXD103");
    if (!ModelFromName(model)) {
        throw UsageError("--model: '" + model + "' is not one of KXD100 ... KXD104");
    }
    return model;
}

// The record's JSON with what the secured read found: "purse" (the check), "purseMessage" for a
// refused card, "counter" and "keyVersion" for a signed one.
std::string WithPurse(std::string json, const SecuredCardRead& read) {
    // The json is taken to end with its closing brace; the fields go just before it, so {"a":1}
    // becomes {"a":1,"purse":"..."}.
    std::string purse = ",\"purse\":\"" + std::string(PurseCheckName(read.check)) + "\"";
    if (const char* message = PurseCheckMessage(read.check)) {
        purse += ",\"purseMessage\":" + JsonString(message);
    }
    // counter and keyVersion appear only when the read carries a purse.
    if (read.purse) {
        purse += ",\"counter\":" + std::to_string(read.purse->counter) +
                 ",\"keyVersion\":" + std::to_string(read.purse->keyVersion);
    }
    json.insert(json.size() - 1, purse);
    return json;
}

}  // namespace

int RunRead(const tool::ParsedCommand& options) {
    const int port = PortIndex(options);
    const std::string model = ModelName(options);
    // Port and model are checked before the installation folder, and the key file is loaded after
    // it. A bad option is reported without touching the installation.
    const std::filesystem::path installation = InstallationFolder(options);
    const auto keyFile = options.Value("--keys");
    std::optional<CardSecurity> security;
    if (keyFile) {
        security = CardSecurity{LoadKeyFile(PathFromUtf8(*keyFile))};
    }
    // The installation's reader libraries are bound before any read call is made.
    BindReaderSdk(installation, kReadOps);
    TMemberCardImage image;
    SecuredCardRead secured;
    // The secured read is used only when --keys is given; otherwise secured stays unused.
    const int read =
        security ? ReadSecuredMemberCard(port, model, *security, std::nullopt, image, secured)
                 : ReadMemberCard(port, model, image);
    // Any nonzero result prints one fixed message and returns kCardExit, with no JSON.
    if (read != 0) {
        std::fprintf(stderr, "%s\n", kReadFailedMessage);
        return kxcard::kCardExit;
    }
    TMemberRecord record;
    // The record is decoded against kExpectedSchemeCode, as in decode.
    const TCardCheck check = DecodeMemberCard(image, kExpectedSchemeCode, record);
    const std::string json = RecordJson(check, record, LocalToday());
    // Purse fields are added only for a keyed read.
    std::printf("%s\n", security ? WithPurse(json, secured).c_str() : json.c_str());
    return kxcard::kDoneExit;
}

}  // namespace kx
