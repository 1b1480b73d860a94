#pragma once
// The sector trailers of a secured card: the card's own keys under one scheme version and the
// access conditions card_layout gives each block. Issuing and re-keying both write these.

#include <array>
#include <cstdint>

#include "card/SchemeKeys.h"

namespace kx {

using TrailerBytes = std::array<uint8_t, 16>;

// The four blocks' conditions (0bC1C2C3, trailer last) of one of card_layout::kSecuredSectors.
std::array<uint8_t, 4> SecuredSectorConditions(int sector);

// Key A, access bytes, the free byte and key B of the secured sector. Throws
// std::invalid_argument when the version holds no key B: only a recharge key set can key a card.
TrailerBytes SecuredTrailer(const SchemeKeySet& keys, const SchemeKeyVersion& version,
                            uint32_t serial, int sector);

}  // namespace kx
