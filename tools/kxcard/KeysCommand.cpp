// kxcard keys new | show | rotate | install: the scheme's key files.
//
// The scheme's secrets never pass the command line or the output: they go from the system's
// random source straight into files that only their owner reads.

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Installation.h"
#include "Subcommands.h"
#include "card/KeyFile.h"
#include "card/SchemeKeys.h"
#include "platform/Utf8Path.h"

namespace kx {

namespace {

constexpr const char* kPayFile = "pay.kxkeys";
constexpr const char* kRechargeFile = "recharge.kxkeys";

namespace fs = std::filesystem;

// The same versions without key B: what a payment or information counter holds.
SchemeKeySet PaymentSet(SchemeKeySet set) {
    for (SchemeKeyVersion& version : set.versions) {
        version.keyB.reset();
    }
    return set;
}

const char* RightsText(const SchemeKeySet& set) {
    return set.CanRecharge() ? "recharge (key A, key B, MAC): reads, pays and recharges"
                             : "payment (key A, MAC): reads and pays, cannot recharge";
}

}  // namespace

int RunKeysNew(const tool::ParsedCommand& options) {
    const fs::path folder = PathFromUtf8(options.arguments.front());
    int scheme = kExpectedSchemeCode;
    if (const auto text = options.Value("--scheme")) {
        std::size_t used = 0;
        try {
            scheme = std::stoi(*text, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used != text->size() || scheme < 0 || scheme > 255) {
            throw UsageError("--scheme: '" + *text + "' is not a number 0-255");
        }
    }
    std::error_code error;
    fs::create_directories(folder, error);
    for (const char* name : {kPayFile, kRechargeFile}) {
        if (fs::exists(folder / name, error)) {
            // Another set would lock out every card the old one keyed.
            throw KeyFileError("'" + PathToUtf8(folder / name) +
                               "' exists: a new key set never replaces one; use rotate");
        }
    }
    const SchemeKeySet recharge{static_cast<uint8_t>(scheme), {NewSchemeKeyVersion(1, true)}};
    SaveKeyFile(folder / kRechargeFile, recharge);
    SaveKeyFile(folder / kPayFile, PaymentSet(recharge));
    std::printf(
        "key set %s (scheme %d, version 1):\n  %s  for payment and information counters\n"
        "  %s  for recharge counters only\n",
        KeyFingerprint(recharge.Newest()).c_str(), scheme, PathToUtf8(folder / kPayFile).c_str(),
        PathToUtf8(folder / kRechargeFile).c_str());
    return 0;
}

int RunKeysShow(const tool::ParsedCommand& options) {
    const SchemeKeySet set = LoadKeyFile(PathFromUtf8(options.arguments.front()));
    std::printf("scheme %d\nrights %s\n", set.scheme, RightsText(set));
    for (const SchemeKeyVersion& version : set.versions) {
        std::printf("version %d  fingerprint %s%s\n", version.version,
                    KeyFingerprint(version).c_str(),
                    &version == &set.Newest() ? "  (newest: cards move to it at recharge)" : "");
    }
    return 0;
}

// One new version for every file given, all of one key set: the payment files get it without
// key B.
int RunKeysRotate(const tool::ParsedCommand& options) {
    std::vector<fs::path> files;
    std::vector<SchemeKeySet> sets;
    for (const std::string& name : options.arguments) {
        files.push_back(PathFromUtf8(name));
        sets.push_back(LoadKeyFile(files.back()));
        if (PaymentSet(sets.back()) != PaymentSet(sets.front())) {
            throw KeyFileError("'" + name + "' holds another key set than '" +
                               options.arguments.front() + "': each is rotated on its own");
        }
    }
    const SchemeKeyVersion next = NewSchemeKeyVersion(sets.front().Newest().version + 1, true);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SchemeKeySet rotated = sets[i];
        rotated.versions.push_back(next);
        SaveKeyFile(files[i], rotated.CanRecharge() ? rotated : PaymentSet(rotated));
    }
    std::printf("version %d  fingerprint %s added to %zu file(s); earlier versions stay accepted\n",
                next.version, KeyFingerprint(next).c_str(), files.size());
    return 0;
}

int RunKeysInstall(const tool::ParsedCommand& options) {
    ProtectKeyFileForMachine(PathFromUtf8(options.arguments.front()));
    std::printf("'%s' is protected with DPAPI for this machine\n",
                options.arguments.front().c_str());
    return 0;
}

}  // namespace kx
