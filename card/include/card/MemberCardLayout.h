#pragma once
// Where a member card keeps what: the one place that names its blocks and byte offsets. The
// decoder, the encoder, the transactions and the tools all take them from here.

#include <array>
#include <cstddef>
#include <cstdint>

namespace kx::card_layout {

// A run of bytes within a sector's data.
struct Field {
    std::size_t offset;
    std::size_t size;
};

// A byte that must hold a fixed value.
struct Mark {
    std::size_t offset;
    uint8_t value;
};

inline constexpr std::size_t kBlockSize = 16;
inline constexpr int kBlockCount = 64;
inline constexpr int kBlocksPerSector = 4;  // the last of them the sector trailer

// Block 0, written by the maker: the serial (UID) least significant byte first, its check byte
// (the XOR of the four), then SAK and ATQA of a Classic 1K.
inline constexpr Field kSerial{0, 4};
inline constexpr std::size_t kSerialCheck = 4;
inline constexpr std::array<Mark, 3> kMakerMarks{{{5, 0x08}, {6, 0x04}, {7, 0x00}}};

// Sector 0, blocks 1 and 2 (32 bytes): the shop's marks.
inline constexpr int kSector0 = 0;
inline constexpr int kSector0FirstBlock = 1;
inline constexpr std::array<Mark, 3> kShopMarks{{{0, 0x00}, {1, 0x08}, {8, 0x6F}}};

// Sector 2, blocks 8 to 10 (48 bytes): the member.
inline constexpr int kSector2 = 2;
inline constexpr int kSector2FirstBlock = 8;
inline constexpr Field kCerNO{0, 20};        // GBK, padded with zero bytes
inline constexpr Field kMemberName{20, 20};  // GBK
inline constexpr std::size_t kCerType = 40;
inline constexpr std::size_t kMemberSex = 41;
inline constexpr std::size_t kSchemeCode = 43;
inline constexpr Field kIssuerCode{44, 2};  // 16 bits, least significant byte first
inline constexpr uint16_t kExpectedIssuerCode = 0x9999;

// Sector 4, blocks 16 to 18 (48 bytes): address, phone and birthday.
inline constexpr int kSector4 = 4;
inline constexpr int kSector4FirstBlock = 16;
inline constexpr Field kCerNewAddr{0, 34};   // GBK
inline constexpr Field kMobilePhone{34, 8};  // 16 packed BCD digits, right-aligned
inline constexpr Field kMemBirthday{42, 4};  // packed BCD: century, year, month, day

// Each data sector's last byte is the CRC-8 of the bytes before it.

// Sector 3: value blocks, value, ~value, value (least significant byte first), then the address.
inline constexpr int kValueSector = 3;
inline constexpr int kStoreMoneyBlock = 12;  // cents
inline constexpr int kMemberPointsBlock = 13;
inline constexpr int kSpareValueBlock = 14;

// Every sector trailer: the factory transport key as key A and key B, access bits FF 07 80 69
// (key A may do everything). The transactions open every sector with this key A.
inline constexpr std::array<uint8_t, 6> kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
inline constexpr std::array<uint8_t, 4> kAccessBits{0xFF, 0x07, 0x80, 0x69};
inline constexpr std::size_t kTrailerKeyA = 0;        // 6 bytes
inline constexpr std::size_t kTrailerAccessBits = 6;  // 4 bytes, the last one free
inline constexpr std::size_t kTrailerKeyB = 10;       // 6 bytes

// A secured card ([KXSecurity]): the sectors below carry keys derived for the card (key A and key
// B of one scheme version), and access conditions (C1 C2 C3 per block) under which a phone with
// the transport key opens nothing and key A cannot add value. Sector 0 stays on the transport key.
//
// The purse record: two slots written alternately, each of two blocks in its own sector, so that
// a write torn between the blocks spoils only the slot being written.
inline constexpr std::array<int, 2> kPurseSectors{5, 6};
inline constexpr int kPurseSlotBlocks = 2;  // the sector's first two blocks
inline constexpr std::array<int, 5> kSecuredSectors{kSector2, kValueSector, kSector4,
                                                    kPurseSectors[0], kPurseSectors[1]};
inline constexpr Field kPurseCounter{0, 4};      // transactions, least significant byte first
inline constexpr Field kPurseBalance{4, 4};      // cents, as block 12 must hold
inline constexpr Field kPursePoints{8, 4};       // as block 13 must hold
inline constexpr Field kPurseKeyVersion{12, 2};  // the scheme version whose MAC secret signed it
inline constexpr Field kPurseSigned{0, 16};      // what the MAC covers, after the serial and slot
inline constexpr Field kPurseMac{16, 16};        // AES-CMAC of the MAC secret

inline constexpr uint8_t kMemberDataCondition = 0b100;  // read with A or B, write with B
inline constexpr uint8_t kValueCondition = 0b110;       // read, decrement with A; increment with B
inline constexpr uint8_t kPurseCondition = 0b000;       // read and write with A (the MAC guards)
inline constexpr uint8_t kSecuredTrailerCondition = 0b011;  // keys and access bits written with B
inline constexpr uint8_t kTrailerFreeByte = 0x69;

}  // namespace kx::card_layout
