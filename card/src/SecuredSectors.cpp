/*
 * Builds the trailer block of a secured sector from the given version's diversified key A, access
 * bytes and key B. The access bytes give one condition to all three data blocks and one to the
 * trailer. The data condition depends on the sector's role: value sector, purse sector or member
 * data.
 */
#include "card/SecuredSectors.h"

#include <algorithm>
#include <stdexcept>

#include "card/MemberCardLayout.h"
#include "mifare/AccessBits.h"

namespace kx {

namespace {

namespace layout = card_layout;

uint8_t DataCondition(int sector) {
    if (sector == layout::kValueSector) {
        return layout::kValueCondition;
    }
    if (std::find(layout::kPurseSectors.begin(), layout::kPurseSectors.end(), sector) !=
        layout::kPurseSectors.end()) {
        return layout::kPurseCondition;
    }
    return layout::kMemberDataCondition;
}

}  // namespace

std::array<uint8_t, 4> SecuredSectorConditions(int sector) {
    const uint8_t data = DataCondition(sector);
    return {data, data, data, layout::kSecuredTrailerCondition};
}

TrailerBytes SecuredTrailer(const SchemeKeySet& keys, const SchemeKeyVersion& version,
                            uint32_t serial, int sector) {
    const auto keyA = CardSectorKey(keys, version, serial, sector, KeyType::A);
    const auto keyB = CardSectorKey(keys, version, serial, sector, KeyType::B);
    // Key A is always derived; only a version without key B makes this throw, so a key set lacking
    // key B cannot key cards.
    if (!keyA || !keyB) {
        throw std::invalid_argument("keying a card needs key B: use the recharge key file");
    }
    TrailerBytes trailer{};
    std::copy(keyA->begin(), keyA->end(), trailer.begin() + layout::kTrailerKeyA);
    const auto access = mifare::EncodeAccessBytes(SecuredSectorConditions(sector));
    std::copy(access.begin(), access.end(), trailer.begin() + layout::kTrailerAccessBits);
    // The free byte sits right after the encoded access bytes.
    trailer[layout::kTrailerAccessBits + access.size()] = layout::kTrailerFreeByte;
    std::copy(keyB->begin(), keyB->end(), trailer.begin() + layout::kTrailerKeyB);
    return trailer;
}

}  // namespace kx
