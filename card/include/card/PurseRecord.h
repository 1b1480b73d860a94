#pragma once
// The signed purse of a secured card: two slots, each with the transaction counter, the balance,
// the points and a MAC from a secret that is not on the card. A balance raised by someone holding
// the card's keys carries no valid MAC; a card written back from an old dump shows a counter lower
// than the journal last saw.

#include <array>
#include <cstdint>
#include <optional>

#include "card/SchemeKeys.h"

namespace kx {

struct PurseRecord {
    uint32_t counter = 0;
    uint32_t balance = 0;  // cents
    uint32_t points = 0;
    uint16_t keyVersion = 1;  // the scheme version whose MAC secret signs the record

    bool operator==(const PurseRecord&) const = default;
};

using PurseSlotBytes = std::array<uint8_t, 32>;  // the slot's two blocks

// The slot's bytes, signed with the MAC secret of the record's key version: AES-CMAC(secret, 02 |
// serial | slot | record bytes 0-15). Throws std::invalid_argument when the set lacks that version.
PurseSlotBytes SealPurseRecord(const PurseRecord& record, const SchemeKeySet& keys, uint32_t serial,
                               int slot);
// The record a slot holds, when its MAC is good under a version the set still accepts.
std::optional<PurseRecord> OpenPurseSlot(const PurseSlotBytes& bytes, const SchemeKeySet& keys,
                                         uint32_t serial, int slot);

// Which slot the card's value blocks agree with: a valid slot whose balance and points equal
// blocks 12 and 13, the higher counter when both do. Nothing: the balance is not signed.
std::optional<int> CurrentPurseSlot(const std::array<std::optional<PurseRecord>, 2>& slots,
                                    uint32_t balance, uint32_t points);

}  // namespace kx
