#pragma once
// Credits waiting for their card: money paid in at the head office (kxaudit card credit) and a
// lost card's balance carried to its replacement (kxaudit card replace). The counters pull the
// pending ones with the card list; a recharge counter claims each in the database before it
// touches the card, so a credit reaches its card once however many counters see the card.
//
//   kx_card_credits  one row per credit: serial, cents, reason, the lost card it replaces (at
//                    most one credit per lost card), when and by whom it was made, and the
//                    counter (role, shop, counter) that claimed it, and when; unclaimed: pending
//
// A counter claims and gives back only through kx_claim_credit and kx_release_credit.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cardlist/CardList.h"
#include "central/CentralDatabase.h"

namespace kx {

// The table.
std::string CardCreditsTableSql();
// The functions a counter claims and releases through, and who may read and call what; run
// again, it changes nothing.
std::string CardCreditsAccessSql();

// A new pending credit for the card; its id. Throws CentralError.
int64_t AddCredit(const CentralDatabase& db, const std::string& serial, uint32_t cents,
                  const std::string& reason);

// The card's balance as the rows shipped from every counter last knew it (a read, a change, or the
// re-read that settled one), from the card ledger when it is whole; nothing when no shipped row
// tells it.
std::optional<uint32_t> LastKnownBalance(const CentralDatabase& db, const std::string& serial);

struct Replacement {
    int64_t cardListVersion = 0;      // the list's version that blocks the lost card
    uint32_t cents = 0;               // the lost card's last known balance
    std::optional<int64_t> creditId;  // the new card's credit; nothing for a balance of 0
};
// Blocks the lost card and credits the new one with its last known balance. Throws CentralError
// (Refused) when no shipped row tells the lost card's balance, or when it was replaced before;
// then nothing is credited.
Replacement ReplaceCard(const CentralDatabase& db, const std::string& lost,
                        const std::string& replacement);

// Every pending credit, in id order.
std::vector<PendingCredit> PendingCredits(const CentralDatabase& db);

// Claims the pending credit `id` of the card `serial` for the calling counter (a counter's role
// claims as its own shop and counter, the schema's owner as `shop` and `counter`). The cents to
// apply; nothing when it is no longer pending (another counter claimed it), or is not the card's.
std::optional<uint32_t> ClaimCredit(const CentralDatabase& db, int64_t id,
                                    const std::string& serial, const std::string& shop,
                                    const std::string& counter);
// Makes a credit this counter claimed pending again: the card was never changed. False when it
// was not claimed by this counter.
bool ReleaseCredit(const CentralDatabase& db, int64_t id, const std::string& shop,
                   const std::string& counter);

}  // namespace kx
