#pragma once
// The central blocklist: cards blocked by a person (kxaudit card block) or by the card checks,
// each change numbered by a version that only grows, so that a counter fetches only what changed
// since the version it holds.
//
//   kx_card_blocks   one row per card ever blocked: serial, blocked (false once unblocked),
//                    reason, source ('person', 'ledger'), the version of its last change, when
//                    and by which database user

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cardlist/CardList.h"
#include "central/CentralDatabase.h"

namespace kx {

// The SQL that makes the blocklist's table.
std::string CardBlocksSchemaSql();

// Blocks the card (a member number as the windows show it), or gives a blocked card a new
// reason. Returns the list's version that holds the change. Throws CentralError.
int64_t BlockCard(const CentralDatabase& db, const std::string& serial, const std::string& reason,
                  const std::string& source);
// Unblocks the card: the version that holds the change, or nothing when it was not blocked.
std::optional<int64_t> UnblockCard(const CentralDatabase& db, const std::string& serial);

struct CardListPull {
    CardList list;        // the list as of the database's version, with every pending credit
    int64_t since = 0;    // the version the changes were fetched from (0: the whole list)
    int64_t changes = 0;  // cards blocked, reblocked or unblocked since then
};
// Brings `held` (the counter's list, nothing when it has none it can use) to the database's
// current version: only the changes since its version when it came from this database and that
// version is not ahead of it, else the whole list.
CardListPull PullCardList(const CentralDatabase& db, const std::optional<CardList>& held);

}  // namespace kx
