#pragma once
// A recharge counter's claims on the pending credits of the central database (central/
// CardCredits.h): a credit is claimed there, by this counter's role, before its card is touched,
// so that it is applied once however many counters see the card. Each call connects to the
// database the installation's settings name and waits at most their Timeout.

#include <cstdint>
#include <filesystem>
#include <string>

#include "cardlist/CardList.h"

namespace kx {

struct CreditClaim {
    enum class Result {
        Claimed,      // this counter holds it now: apply `cents` to the card
        Gone,         // claimed by another counter meanwhile, or no longer the card's
        Unreachable,  // the database did not answer: nothing was claimed
    };
    Result result = Result::Unreachable;
    uint32_t cents = 0;   // Claimed: the amount the database holds for it
    std::string problem;  // Unreachable: why, one line (UTF-8)
};

// Claims `credit` for the counter of the installation in `programFolder` (its ShopID and
// FrontID).
CreditClaim ClaimPendingCredit(const std::filesystem::path& programFolder,
                               const PendingCredit& credit);

// Gives a claimed credit back when its card was certainly not changed. Empty, or why it stays
// claimed by this counter.
std::string ReleasePendingCredit(const std::filesystem::path& programFolder, int64_t creditId);

}  // namespace kx
