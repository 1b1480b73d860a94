#pragma once
// The card security a counter works with, from its [KXSecurity] settings: the key file named by
// KeyFile, whether transport-key cards are still accepted today (TransportKeyUntil) and whether a
// credit migrates them (Migrate).

#include <optional>
#include <stdexcept>

#include "card/MemberCard.h"
#include "card/SecuredTransactions.h"
#include "settings/SecurityOptions.h"

namespace kx {

// A setting that cannot be used; what() names the key and what it holds.
class SecuritySettingError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Nothing when security is off. Throws KeyFileError for the key file and SecuritySettingError for
// a TransportKeyUntil that is not a date YYYY-MM-DD or an empty KeyFile.
std::optional<CardSecurity> LoadCardSecurity(const SecurityOptions& options, CivilDate today);

}  // namespace kx
