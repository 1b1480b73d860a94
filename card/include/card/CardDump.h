#pragma once
// A raw MIFARE Classic 1K dump (64 blocks of 16 bytes, block 0 first) and the member card image
// a read of that card would give.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "card/MemberCard.h"
#include "card/SchemeKeys.h"

namespace kx {

inline constexpr std::size_t kCardBlockSize = 16;
inline constexpr std::size_t kCardDumpSize = 64 * kCardBlockSize;

using CardDump = std::array<uint8_t, kCardDumpSize>;

// Sectors 0, 2, 4 and the value blocks 12-14 as ReadMemberCard takes them; Serial is UID bytes
// 0-3 of block 0 as a little-endian number, as the readers report it. Nothing when one of the
// value blocks is not in value-block format: a reader refuses to read it, so a read fails.
std::optional<TMemberCardImage> MemberCardImageFromDump(const CardDump& dump);

// The card that reads as image: block 0 with the serial, the sectors, the value blocks in
// value-block format, and every trailer with the transport keys.
CardDump MemberCardDump(const TMemberCardImage& image);

// The same card issued secured under the newest version of keys (a recharge key set): the secured
// sectors keyed for the card with their access conditions, and purse slot 0 signed with counter 1,
// the balance and the points (slot 1 left empty). Throws std::invalid_argument without key B.
CardDump SecuredMemberCardDump(const TMemberCardImage& image, const SchemeKeySet& keys);

}  // namespace kx
