/*
 * Converts between a raw card dump and the member card image. Reading copies the three data
 * sectors, decodes each value block and assembles the serial. Writing builds a fresh dump with the
 * maker block, the data, encoded value blocks and transport-key trailers. SecuredMemberCardDump
 * starts from that plain dump, then replaces the trailers of the secured sectors and seals the
 * first purse record, both with the newest key version.
 */
#include "card/CardDump.h"

#include <algorithm>
#include <span>

#include "card/MemberCardLayout.h"
#include "card/PurseRecord.h"
#include "card/SecuredSectors.h"
#include "mifare/ValueBlock.h"

namespace kx {

namespace {

namespace layout = card_layout;

// The block number times the block size gives the block's first byte; no bound is checked, so
// number must lie below the dump's block count.
uint8_t* BlockOf(CardDump& dump, int number) {
    return dump.data() + number * kCardBlockSize;
}

const uint8_t* BlockOf(const CardDump& dump, int number) {
    return dump.data() + number * kCardBlockSize;
}

// Value index 0 is the store money block, and the rest follow it in block order.
int ValueBlockOf(std::size_t index) {
    return layout::kStoreMoneyBlock + static_cast<int>(index);
}

}  // namespace

std::optional<TMemberCardImage> MemberCardImageFromDump(const CardDump& dump) {
    TMemberCardImage image;
    // Each sector's data blocks lie together, before the sector trailer.
    std::copy_n(BlockOf(dump, layout::kSector0FirstBlock), image.Sector0.size(),
                image.Sector0.begin());
    std::copy_n(BlockOf(dump, layout::kSector2FirstBlock), image.Sector2.size(),
                image.Sector2.begin());
    std::copy_n(BlockOf(dump, layout::kSector4FirstBlock), image.Sector4.size(),
                image.Sector4.begin());
    for (std::size_t i = 0; i < image.Values.size(); ++i) {
        const auto value = mifare::DecodeValueBlock(std::span<const uint8_t, kCardBlockSize>(
            BlockOf(dump, ValueBlockOf(i)), kCardBlockSize));
        // A single value block that fails to decode rejects the whole dump.
        if (!value) {
            return std::nullopt;
        }
        image.Values[i] = static_cast<uint32_t>(value->value);
    }
    // The serial is stored least significant byte first, at its offset in block 0.
    for (std::size_t i = 0; i < layout::kSerial.size; ++i) {
        image.Serial |= static_cast<uint32_t>(dump[layout::kSerial.offset + i]) << (8 * i);
    }
    return image;
}

CardDump MemberCardDump(const TMemberCardImage& image) {
    // The dump starts all zero, so the check byte ends as the XOR of the serial bytes.
    CardDump dump{};
    uint8_t* maker = BlockOf(dump, 0);
    for (std::size_t i = 0; i < layout::kSerial.size; ++i) {
        maker[layout::kSerial.offset + i] = static_cast<uint8_t>(image.Serial >> (8 * i));
        maker[layout::kSerialCheck] ^= maker[layout::kSerial.offset + i];
    }
    for (const layout::Mark& mark : layout::kMakerMarks) {
        maker[mark.offset] = mark.value;
    }
    std::copy(image.Sector0.begin(), image.Sector0.end(),
              BlockOf(dump, layout::kSector0FirstBlock));
    std::copy(image.Sector2.begin(), image.Sector2.end(),
              BlockOf(dump, layout::kSector2FirstBlock));
    std::copy(image.Sector4.begin(), image.Sector4.end(),
              BlockOf(dump, layout::kSector4FirstBlock));
    for (std::size_t i = 0; i < image.Values.size(); ++i) {
        const int number = ValueBlockOf(i);
        // Each value block carries its own block number as its address byte.
        const auto block = mifare::EncodeValueBlock(
            {static_cast<int32_t>(image.Values[i]), static_cast<uint8_t>(number)});
        std::copy(block.begin(), block.end(), BlockOf(dump, number));
    }
    // Every sector's last block is its trailer: transport key, access bits, then the transport key
    // again.
    for (int trailer = layout::kBlocksPerSector - 1; trailer < layout::kBlockCount;
         trailer += layout::kBlocksPerSector) {
        uint8_t* bytes = BlockOf(dump, trailer);
        bytes = std::copy(layout::kTransportKey.begin(), layout::kTransportKey.end(), bytes);
        bytes = std::copy(layout::kAccessBits.begin(), layout::kAccessBits.end(), bytes);
        std::copy(layout::kTransportKey.begin(), layout::kTransportKey.end(), bytes);
    }
    return dump;
}

CardDump SecuredMemberCardDump(const TMemberCardImage& image, const SchemeKeySet& keys) {
    CardDump dump = MemberCardDump(image);
    const SchemeKeyVersion& version = keys.Newest();
    for (const int sector : layout::kSecuredSectors) {
        const TrailerBytes trailer = SecuredTrailer(keys, version, image.Serial, sector);
        std::copy(trailer.begin(), trailer.end(),
                  BlockOf(dump, sector * layout::kBlocksPerSector + layout::kBlocksPerSector - 1));
    }
    // The purse record gets 1 in its first field, with the store money, the points and the newest
    // version number, and is sealed into slot 0 at the first block of the first purse sector.
    const PurseRecord first{1, image.Values[0],
                            image.Values[layout::kMemberPointsBlock - layout::kStoreMoneyBlock],
                            static_cast<uint16_t>(version.version)};
    const PurseSlotBytes slot = SealPurseRecord(first, keys, image.Serial, 0);
    std::copy(slot.begin(), slot.end(),
              BlockOf(dump, layout::kPurseSectors[0] * layout::kBlocksPerSector));
    return dump;
}

}  // namespace kx
