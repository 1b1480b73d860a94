// A build without libpq (Windows without scripts/windows/libpq.sh) has no kxaudit either, so no
// pull ever brings a credit; should a card list hold one all the same, nothing is claimed.

#include "terminal/CreditClaims.h"

namespace kx {
namespace {

constexpr const char* kNoCentral = "this build of the terminal cannot reach a central database";

}  // namespace

CreditClaim ClaimPendingCredit(const std::filesystem::path&, const PendingCredit&) {
    return {CreditClaim::Result::Unreachable, 0, kNoCentral};
}

std::string ReleasePendingCredit(const std::filesystem::path&, int64_t) {
    return kNoCentral;
}

}  // namespace kx
