/*
 * Packs a purse record (counter, balance, points, key version) into slot bytes and seals it with
 * an AES-CMAC tag. It also reads such bytes back, returning a record only when the tag verifies
 * under the key version the record names. The tag covers the card serial and slot number as well
 * as the signed bytes, so a slot's bytes checked under another serial or the other slot do not
 * verify. CurrentPurseSlot then picks, among the verified slots, the one that agrees with the
 * card's value blocks.
 */
#include "card/PurseRecord.h"

#include <algorithm>
#include <stdexcept>

#include "card/MemberCardLayout.h"
#include "crypto/AesCmac.h"

namespace kx {

namespace {

namespace layout = card_layout;

// First input byte of every purse tag; key diversification inputs in SchemeKeys start with a
// different byte, so the two kinds of CMAC input never coincide.
constexpr uint8_t kPurseMacInput = 0x02;

// Least significant byte first over field.size bytes: a counter of 0x0102 in a four-byte field
// becomes 02 01 00 00. Bits above field.size bytes are dropped.
void PutLittleEndian(PurseSlotBytes& bytes, layout::Field field, uint32_t value) {
    for (std::size_t i = 0; i < field.size; ++i) {
        bytes[field.offset + i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t LittleEndian(const PurseSlotBytes& bytes, layout::Field field) {
    uint32_t value = 0;
    for (std::size_t i = 0; i < field.size; ++i) {
        value |= static_cast<uint32_t>(bytes[field.offset + i]) << (8 * i);
    }
    return value;
}

const SchemeKeyVersion* FindVersion(const SchemeKeySet& keys, uint16_t number) {
    const auto found = std::find_if(
        keys.versions.begin(), keys.versions.end(),
        [number](const SchemeKeyVersion& version) { return version.version == number; });
    return found == keys.versions.end() ? nullptr : &*found;
}

crypto::AesCmacTag PurseMac(const SchemeSecret& secret, const PurseSlotBytes& bytes,
                            uint32_t serial, int slot) {
    // Input layout: the tag byte, the serial low byte first, the slot as one byte, then the signed
    // region copied from bytes. Serial 0x11223344 in slot 1 gives 02 44 33 22 11 01 ahead of the
    // record.
    std::array<uint8_t, 6 + layout::kPurseSigned.size> input{
        kPurseMacInput,
        static_cast<uint8_t>(serial),
        static_cast<uint8_t>(serial >> 8),
        static_cast<uint8_t>(serial >> 16),
        static_cast<uint8_t>(serial >> 24),
        static_cast<uint8_t>(slot),
    };
    std::copy_n(bytes.begin() + layout::kPurseSigned.offset, layout::kPurseSigned.size,
                input.begin() + 6);
    return crypto::AesCmac(secret, input);
}

}  // namespace

PurseSlotBytes SealPurseRecord(const PurseRecord& record, const SchemeKeySet& keys, uint32_t serial,
                               int slot) {
    // The record's own key version picks the MAC key, so it must be a version the key set holds.
    const SchemeKeyVersion* version = FindVersion(keys, record.keyVersion);
    if (version == nullptr) {
        throw std::invalid_argument("no key version " + std::to_string(record.keyVersion) +
                                    " to sign the purse with");
    }
    PurseSlotBytes bytes{};
    PutLittleEndian(bytes, layout::kPurseCounter, record.counter);
    PutLittleEndian(bytes, layout::kPurseBalance, record.balance);
    PutLittleEndian(bytes, layout::kPursePoints, record.points);
    PutLittleEndian(bytes, layout::kPurseKeyVersion, record.keyVersion);
    // The tag is computed over the bytes as filled so far, and only then copied in at kPurseMac.
    const crypto::AesCmacTag mac = PurseMac(version->mac, bytes, serial, slot);
    std::copy(mac.begin(), mac.end(), bytes.begin() + layout::kPurseMac.offset);
    return bytes;
}

std::optional<PurseRecord> OpenPurseSlot(const PurseSlotBytes& bytes, const SchemeKeySet& keys,
                                         uint32_t serial, int slot) {
    PurseRecord record;
    record.counter = LittleEndian(bytes, layout::kPurseCounter);
    record.balance = LittleEndian(bytes, layout::kPurseBalance);
    record.points = LittleEndian(bytes, layout::kPursePoints);
    record.keyVersion = static_cast<uint16_t>(LittleEndian(bytes, layout::kPurseKeyVersion));
    // An unknown key version and a wrong tag both give nothing, so callers cannot tell the two
    // apart.
    const SchemeKeyVersion* version = FindVersion(keys, record.keyVersion);
    if (version == nullptr) {
        return std::nullopt;
    }
    const crypto::AesCmacTag mac = PurseMac(version->mac, bytes, serial, slot);
    // Every byte compared, whatever the first difference: the time taken tells nothing.
    uint8_t difference = 0;
    for (std::size_t i = 0; i < mac.size(); ++i) {
        difference |= static_cast<uint8_t>(mac[i] ^ bytes[layout::kPurseMac.offset + i]);
    }
    return difference == 0 ? std::optional<PurseRecord>(record) : std::nullopt;
}

std::optional<int> CurrentPurseSlot(const std::array<std::optional<PurseRecord>, 2>& slots,
                                    uint32_t balance, uint32_t points) {
    std::optional<int> current;
    for (int slot = 0; slot < 2; ++slot) {
        const auto& record = slots[static_cast<std::size_t>(slot)];
        if (!record || record->balance != balance || record->points != points) {
            continue;
        }
        // The comparison is strictly greater, so with two matching slots of equal counter slot 0
        // is kept; matching slots at counters 4 and 5 give slot 1.
        if (!current || record->counter > slots[static_cast<std::size_t>(*current)]->counter) {
            current = slot;
        }
    }
    return current;
}

}  // namespace kx
