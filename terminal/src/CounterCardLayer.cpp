/*
 * Builds the card layer a counter's settings ask for. The reader's base operations are bound
 * first. Security options are loaded next. Only when security is enabled are the write functions
 * bound as well. The result is then a plain layer with a notice when those cannot be bound, a
 * secured layer with the loaded keys, or a secured layer that refuses money and carries the
 * reason.
 */
#include "terminal/CounterCardLayer.h"

#include "card/CardSecurityOptions.h"
#include "card/KeyFile.h"
#include "card/SecuredCardAccess.h"
#include "settings/SecurityOptions.h"

namespace kx {

CounterCardLayer BindCounterCardLayer(const std::filesystem::path& programFolder, ReaderOps ops) {
    // Outside any try, so a failure to bind the base operations leaves as SdkBindError.
    BindReaderSdk(programFolder, ops);
    const SecurityOptions options = LoadSecurityOptions(programFolder);
    if (!options.enabled) {
        return {std::make_unique<CardAccess>(), {}};
    }
    try {
        BindReaderSdk(programFolder, ops | opWrite);
    } catch (const SdkBindError& error) {
        return {
            std::make_unique<CardAccess>(),
            std::string("[KXSecurity] Enabled=1, but card security stays off: ") + error.what()};
    }
    try {
        return {std::make_unique<SecuredCardAccess>(*LoadCardSecurity(options, LocalToday())), {}};
    } catch (const std::runtime_error& error) {  // KeyFileError, SecuritySettingError
        // The reason stays inside the unusable layer, so notice is left empty.
        return {std::make_unique<SecuredCardAccess>(SecuredCardAccess::Unusable(
                    std::string(error.what()) + "; no payment or recharge until it is mended")),
                {}};
    }
}

}  // namespace kx
