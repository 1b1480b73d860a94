/*
 * Turns dc-style MIFARE Classic operations into storage-card APDUs sent through a CardChannel,
 * accepting an exchange only on status word 90 00. Keys are remembered by type and sector in
 * keys_, and slotKeys_ tracks what the reader's two key slots hold, so Authenticate reloads a slot
 * only when it holds another key. CardConnected clears that tracking on each new card. Value
 * operations first try the reader's own value commands and remember whether the reader has them;
 * without them, the block is read, decoded and written back.
 */
#include "pcscreader/MifareSession.h"

#include <algorithm>

namespace kx::pcsc {

namespace {

// Key A lives in reader slot 0 and key B in slot 1, so a sector's two keys never evict each other.
uint8_t SlotOf(KeyType keyType) {
    return keyType == KeyType::A ? 0 : 1;
}

}  // namespace

// Sectors 0-31 have 4 blocks each and sectors 32-39 have 16 blocks each, starting at block 128.
// For example, sector 5 starts at 20, 33 at 144, 39 at 240, and 40 gives nullopt.
std::optional<uint8_t> FirstBlockOfSector(uint8_t sector) {
    if (sector < 32) {
        return static_cast<uint8_t>(sector * 4);
    }
    if (sector < 40) {
        return static_cast<uint8_t>(128 + (sector - 32) * 16);
    }
    return std::nullopt;
}

// A transport failure is returned unchanged; any answer whose status word is not 90 00 becomes
// kCardRefused.
DcStatus MifareSession::Exchange(std::span<const uint8_t> command, Answer& answer) {
    if (const DcStatus status = channel_.Transmit(command, answer); status != kOk) {
        return status;
    }
    return answer.statusWord == kSwOk ? kOk : kCardRefused;
}

DcStatus MifareSession::ReadSerial(uint32_t& serial) {
    Answer answer;
    if (const DcStatus status = Exchange(GetUidCommand(), answer); status != kOk) {
        return status;
    }
    if (answer.data.size() < 4) {
        return kBadAnswer;
    }
    // Little-endian: data 04 A1 B2 C3 gives 0xC3B2A104. Any bytes after the fourth are dropped.
    serial = uint32_t{answer.data[0]} | uint32_t{answer.data[1]} << 8 |
             uint32_t{answer.data[2]} << 16 | uint32_t{answer.data[3]} << 24;
    return kOk;
}

DcStatus MifareSession::PutKeyInSlot(KeyType keyType, const Key& key) {
    const uint8_t slot = SlotOf(keyType);
    // The slot is marked unknown before sending, so a failed load forces the next Authenticate to
    // load again instead of trusting stale contents.
    slotKeys_[slot].reset();
    Answer answer;
    if (const DcStatus status = Exchange(LoadKeyCommand(slot, key), answer); status != kOk) {
        return status;
    }
    slotKeys_[slot] = key;
    return kOk;
}

DcStatus MifareSession::LoadKey(uint8_t mode, uint8_t sector, const Key& key) {
    const std::optional<KeyType> keyType = mifare::KeyTypeOfDcMode(mode);
    if (!keyType || !FirstBlockOfSector(sector)) {
        return kBadArgument;
    }
    // Sent now, so that a reader refusing the key fails here as a vendor reader would.
    if (const DcStatus status = PutKeyInSlot(*keyType, key); status != kOk) {
        return status;
    }
    // The key is remembered only after the reader has accepted it.
    keys_[{*keyType, sector}] = key;
    return kOk;
}

DcStatus MifareSession::Authenticate(uint8_t mode, uint8_t sector) {
    const std::optional<KeyType> keyType = mifare::KeyTypeOfDcMode(mode);
    const std::optional<uint8_t> block = FirstBlockOfSector(sector);
    if (!keyType || !block) {
        return kBadArgument;
    }
    const auto key = keys_.find({*keyType, sector});
    if (key == keys_.end()) {
        // Only a successful LoadKey for this key type and sector makes Authenticate possible.
        return kNoKey;
    }
    // Another sector's key may have taken the slot since this one was loaded.
    if (slotKeys_[SlotOf(*keyType)] != key->second) {
        if (const DcStatus status = PutKeyInSlot(*keyType, key->second); status != kOk) {
            return status;
        }
    }
    Answer answer;
    // Authenticates against the sector's first block, using the slot that belongs to the key type.
    return Exchange(AuthenticateCommand(*block, *keyType, SlotOf(*keyType)), answer);
}

DcStatus MifareSession::Read(uint8_t block, BlockBytes& data) {
    Answer answer;
    if (const DcStatus status = Exchange(ReadBlockCommand(block), answer); status != kOk) {
        return status;
    }
    // Only an answer of exactly one block is accepted.
    if (answer.data.size() != data.size()) {
        return kBadAnswer;
    }
    std::copy(answer.data.begin(), answer.data.end(), data.begin());
    return kOk;
}

DcStatus MifareSession::Write(uint8_t block, const BlockBytes& data) {
    Answer answer;
    return Exchange(WriteBlockCommand(block, data), answer);
}

std::optional<DcStatus> MifareSession::TryValueCommand(std::span<const uint8_t> command,
                                                       std::size_t dataLength, Answer& answer) {
    // Once the reader has shown it lacks value commands, they are not tried again and callers go
    // straight to the fallback.
    if (valueCommands_ == ValueCommands::Absent) {
        return std::nullopt;
    }
    // A transport failure is returned as it is, without a fallback, and what is known about value
    // commands stays unchanged.
    if (const DcStatus status = channel_.Transmit(command, answer); status != kOk) {
        return status;
    }
    // Only a "not supported" status word switches to the read-and-write path; any other refusal
    // fails without a fallback.
    if (IsNotSupported(answer.statusWord)) {
        valueCommands_ = ValueCommands::Absent;
        return std::nullopt;
    }
    if (answer.statusWord != kSwOk) {
        return kCardRefused;
    }
    valueCommands_ = ValueCommands::Present;
    // The expected data length is 4 for reading a value and 0 for increment and decrement.
    return answer.data.size() == dataLength ? kOk : kBadAnswer;
}

DcStatus MifareSession::ReadValue(uint8_t block, uint32_t& value) {
    Answer answer;
    if (const std::optional<DcStatus> status =
            TryValueCommand(ReadValueCommand(block), 4, answer)) {
        if (*status == kOk) {
            // Big-endian, unlike the serial: 00 00 01 F4 gives 500.
            value = uint32_t{answer.data[0]} << 24 | uint32_t{answer.data[1]} << 16 |
                    uint32_t{answer.data[2]} << 8 | uint32_t{answer.data[3]};
        }
        return *status;
    }
    BlockBytes data{};
    if (const DcStatus status = Read(block, data); status != kOk) {
        return status;
    }
    const std::optional<mifare::ValueBlock> valueBlock = mifare::DecodeValueBlock(data);
    if (!valueBlock) {
        return kNotValueBlock;
    }
    // The signed block value is reinterpreted as unsigned, so -1 comes back as 0xFFFFFFFF.
    value = static_cast<uint32_t>(valueBlock->value);
    return kOk;
}

DcStatus MifareSession::Decrement(uint8_t block, uint32_t amount) {
    return ChangeValue(block, ValueOperation::Decrement, amount);
}

DcStatus MifareSession::Increment(uint8_t block, uint32_t amount) {
    return ChangeValue(block, ValueOperation::Increment, amount);
}

DcStatus MifareSession::ChangeValue(uint8_t block, ValueOperation operation, uint32_t amount) {
    Answer answer;
    if (const std::optional<DcStatus> status =
            TryValueCommand(ValueCommand(block, operation, amount), 0, answer)) {
        return *status;
    }
    return ChangeValueByWrite(block, operation, amount);
}

DcStatus MifareSession::ChangeValueByWrite(uint8_t block, ValueOperation operation,
                                           uint32_t amount) {
    BlockBytes data{};
    if (const DcStatus status = Read(block, data); status != kOk) {
        return status;
    }
    std::optional<mifare::ValueBlock> valueBlock = mifare::DecodeValueBlock(data);
    if (!valueBlock) {
        return kNotValueBlock;
    }
    // As the card computes it: signed 32-bit, wrapping, no stop at zero.
    const auto current = static_cast<uint32_t>(valueBlock->value);
    // For example, current 100 decremented by 250 gives 0xFFFFFF6A, which is stored as -150.
    const uint32_t changed =
        operation == ValueOperation::Increment ? current + amount : current - amount;
    valueBlock->value = static_cast<int32_t>(changed);
    // Only the value changes; the other decoded fields are encoded again as they were read.
    return Write(block, mifare::EncodeValueBlock(*valueBlock));
}

}  // namespace kx::pcsc
