/*
 * Turns the security settings into a loaded key set plus flags, or nothing when security is off;
 * an empty key file name or a transport-key date that does not parse throws SecuritySettingError.
 */
#include "card/CardSecurityOptions.h"

#include <tuple>

#include "card/KeyFile.h"

namespace kx {

std::optional<CardSecurity> LoadCardSecurity(const SecurityOptions& options, CivilDate today) {
    if (!options.enabled) {
        return std::nullopt;
    }
    if (options.keyFile.empty()) {
        throw SecuritySettingError("[KXSecurity] KeyFile is empty: security needs a key file");
    }
    bool transportAccepted = true;
    if (!options.transportKeyUntil.empty()) {
        const auto until = ParseCivilDate(options.transportKeyUntil);
        if (!until) {
            throw SecuritySettingError("[KXSecurity] TransportKeyUntil '" +
                                       options.transportKeyUntil + "' is not a date YYYY-MM-DD");
        }
        // The comparison is inclusive, so the transport key is still accepted on the day itself;
        // with no date given it stays accepted.
        transportAccepted = std::tie(today.year, today.month, today.day) <=
                            std::tie(until->year, until->month, until->day);
    }
    return CardSecurity{LoadKeyFile(options.keyFile), transportAccepted, options.migrate};
}

}  // namespace kx
