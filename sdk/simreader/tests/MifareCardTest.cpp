/*
 * Tests the simulated MIFARE card against its access conditions. The fixture builds card bytes in
 * which every sector has a transport trailer; tests then re-key or re-condition single sectors and
 * load fresh MifareCard objects from those bytes. They check authentication, block and trailer
 * reads and writes, value operations with their wraparound, and the serial taken from block 0.
 */
#include "simreader/MifareCard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>

#include "mifare/ValueBlock.h"

namespace kx::sim {
namespace {

// Key A written into every fixture trailer.
constexpr Key kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// Key B written into every fixture trailer.
constexpr Key kKeyB{0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};

// A card in transport configuration, with value blocks in sector 3.
class MifareCardTest : public ::testing::Test {
  protected:
    MifareCardTest() {
        for (int sector = 0; sector < kSectorCount; ++sector) {
            // Condition 0 for the data blocks and 0b001 for the trailer is the transport setting,
            // encoded as FF 07 80.
            SetTrailer(sector, {0, 0, 0, 0b001});
        }
        // EncodeValueBlock takes the value and the address byte; blocks 12 and 13 hold 1000 and
        // 50, while block 14 stays all zero.
        PutBlock(12, mifare::EncodeValueBlock({1000, 12}));
        PutBlock(13, mifare::EncodeValueBlock({50, 13}));
        bytes_[8 * kBlockSize] = 0x42;  // plain data in block 8
    }

    void PutBlock(int block, const Block& data) {
        std::copy(data.begin(), data.end(), bytes_.begin() + block * kBlockSize);
    }

    // Key A transport, key B kKeyB, access conditions per block (0bC1C2C3, trailer last).
    void SetTrailer(int sector, const std::array<uint8_t, 4>& conditions) {
        Block trailer{};
        std::copy(kTransportKey.begin(), kTransportKey.end(), trailer.begin());
        // Access bytes go at offsets 6 to 8, between key A at 0 to 5 and key B at 10 to 15.
        const auto access = EncodeAccessBytes(conditions);
        std::copy(access.begin(), access.end(), trailer.begin() + 6);
        trailer[9] = 0x69;
        std::copy(kKeyB.begin(), kKeyB.end(), trailer.begin() + 10);
        PutBlock(TrailerOfSector(sector), trailer);
    }

    MifareCard Card() const { return MifareCard(bytes_); }

    int32_t ValueIn(const MifareCard& card, int block) const {
        const auto bytes = card.Bytes();
        // Decodes straight from the card's bytes, bypassing access checks, so a denied operation
        // can be shown to leave the value alone.
        return mifare::DecodeValueBlock(std::span<const uint8_t, kBlockSize>(
                                            bytes.data() + block * kBlockSize, kBlockSize))
            ->value;
    }

    CardBytes bytes_{};
};

TEST(AccessBits, TransportConfigurationIsFF0780) {
    EXPECT_EQ(EncodeAccessBytes({0, 0, 0, 0b001}), (std::array<uint8_t, 3>{0xFF, 0x07, 0x80}));
}

TEST(AccessBits, EveryConditionDecodesAsEncoded) {
    for (uint8_t condition = 0; condition < 8; ++condition) {
        CardBytes bytes{};
        // Block 0 takes each condition while the other blocks keep fixed ones, so a decode that
        // mixes up blocks fails; sector 0's access bytes sit at 3 * 16 + 6 = 54.
        const auto encoded = EncodeAccessBytes({condition, 0b010, 0b111, 0b001});
        std::copy(encoded.begin(), encoded.end(), bytes.begin() + 3 * kBlockSize + 6);
        EXPECT_EQ(AccessConditionOf(bytes, 0), condition);
        EXPECT_EQ(AccessConditionOf(bytes, 1), 0b010);
        EXPECT_EQ(AccessConditionOf(bytes, 2), 0b111);
        EXPECT_EQ(AccessConditionOf(bytes, 3), 0b001);
    }
}

TEST_F(MifareCardTest, BrokenAccessBytesMakeTheSectorUnusable) {
    bytes_[TrailerOfSector(3) * kBlockSize + 7] = 0x08;  // C1 of block 3 set, inverse not cleared
    // Block 12 lies in sector 3, whose access bytes no longer check, so it has no condition at
    // all.
    EXPECT_FALSE(AccessConditionOf(bytes_, 12));
    MifareCard card = Card();
    EXPECT_EQ(card.Authenticate(KeyType::A, 3, kTransportKey), kAuthFailed);
}

TEST_F(MifareCardTest, AuthenticatesAgainstTheTrailerKeys) {
    MifareCard card = Card();
    // Each key must match its own half of the trailer: key B's bytes do not pass as key A, nor the
    // reverse.
    EXPECT_EQ(card.Authenticate(KeyType::A, 3, kKeyB), kAuthFailed);
    EXPECT_EQ(card.Authenticate(KeyType::B, 3, kTransportKey), kAuthFailed);
    EXPECT_EQ(card.Authenticate(KeyType::A, 16, kTransportKey), kBadArgument);
    EXPECT_EQ(card.Authenticate(KeyType::A, 3, kTransportKey), kOk);
    EXPECT_EQ(card.Authenticate(KeyType::B, 3, kKeyB), kOk);
}

TEST_F(MifareCardTest, ReadsOnlyTheAuthenticatedSector) {
    MifareCard card = Card();
    Block data{};
    // Block 8 is in sector 2 (8 / 4), block 12 in sector 3, and block 64 is past the last block.
    EXPECT_EQ(card.Read(8, data), kNotAuthenticated);
    ASSERT_EQ(card.Authenticate(KeyType::A, 2, kTransportKey), kOk);
    EXPECT_EQ(card.Read(8, data), kOk);
    EXPECT_EQ(data[0], 0x42);
    EXPECT_EQ(card.Read(12, data), kNotAuthenticated);
    EXPECT_EQ(card.Read(64, data), kBadArgument);

    // A failed authentication closes the sector that was open.
    EXPECT_EQ(card.Authenticate(KeyType::A, 2, kKeyB), kAuthFailed);
    EXPECT_EQ(card.Read(8, data), kNotAuthenticated);
}

TEST_F(MifareCardTest, TrailerReadHidesKeyAAndWhatTheKeyMayNotSee) {
    MifareCard card = Card();
    ASSERT_EQ(card.Authenticate(KeyType::A, 0, kTransportKey), kOk);
    Block trailer{};
    ASSERT_EQ(card.Read(3, trailer), kOk);
    // Key A always reads back as zeros; in the transport trailer key B is readable and shows.
    const Block expected{0,    0,    0,    0,    0,    0,    0xFF, 0x07,
                         0x80, 0x69, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5};
    EXPECT_EQ(trailer, expected);

    SetTrailer(1, {0, 0, 0, 0b011});  // key B secret: A reads the access bits only
    card.ReplaceBytes(bytes_);
    ASSERT_EQ(card.Authenticate(KeyType::A, 1, kTransportKey), kOk);
    ASSERT_EQ(card.Read(7, trailer), kOk);
    // Key B now reads as zeros too, and 7F 07 88 are the encoded conditions {0, 0, 0, 0b011}.
    EXPECT_EQ(trailer, (Block{0, 0, 0, 0, 0, 0, 0x7F, 0x07, 0x88, 0x69}));
}

TEST_F(MifareCardTest, KeyBThatCanBeReadGrantsNothing) {
    MifareCard card = Card();  // transport trailer: key B is readable data
    // Key B authenticates, yet a readable key B gets kAccessDenied for both reading and changing
    // values.
    ASSERT_EQ(card.Authenticate(KeyType::B, 3, kKeyB), kOk);
    int32_t value = 0;
    EXPECT_EQ(card.ReadValue(12, value), kAccessDenied);
    EXPECT_EQ(card.Decrement(12, 1), kAccessDenied);
}

TEST_F(MifareCardTest, ValueOperationsFollowTheAccessConditions) {
    struct Case {
        const char* what;
        uint8_t condition;
        KeyType key;
        SimStatus decrement;
        SimStatus increment;
    };
    const Case cases[] = {
        {"transport, key A", 0b000, KeyType::A, kOk, kOk},
        {"decrement only", 0b001, KeyType::A, kOk, kAccessDenied},
        {"read only", 0b010, KeyType::A, kAccessDenied, kAccessDenied},
        {"recharge needs key B: A", 0b110, KeyType::A, kOk, kAccessDenied},
        {"recharge needs key B: B", 0b110, KeyType::B, kOk, kOk},
        {"never", 0b111, KeyType::A, kAccessDenied, kAccessDenied},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTrailer(3, {c.condition, c.condition, c.condition, 0b011});  // key B secret
        MifareCard card = Card();
        ASSERT_EQ(card.Authenticate(c.key, 3, c.key == KeyType::A ? kTransportKey : kKeyB), kOk);
        // With key B secret the data-block condition decides: 990 and 55 come from 1000 - 10 and
        // 50 + 5, and a denied operation leaves 1000 or 50.
        EXPECT_EQ(card.Decrement(12, 10), c.decrement);
        EXPECT_EQ(ValueIn(card, 12), c.decrement == kOk ? 990 : 1000);
        EXPECT_EQ(card.Increment(13, 5), c.increment);
        EXPECT_EQ(ValueIn(card, 13), c.increment == kOk ? 55 : 50);
    }
}

TEST_F(MifareCardTest, BlockWritesFollowTheAccessConditions) {
    struct Case {
        const char* what;
        uint8_t condition;
        KeyType key;
        SimStatus write;
    };
    const Case cases[] = {
        {"transport, key A", 0b000, KeyType::A, kOk},
        {"member data: A", 0b100, KeyType::A, kAccessDenied},
        {"member data: B", 0b100, KeyType::B, kOk},
        {"value block: A", 0b110, KeyType::A, kAccessDenied},
        {"value block: B", 0b110, KeyType::B, kOk},
        {"decrement only: B", 0b001, KeyType::B, kAccessDenied},
        {"key B only: A", 0b011, KeyType::A, kAccessDenied},
        {"never: B", 0b111, KeyType::B, kAccessDenied},
    };
    const Block written{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTrailer(2, {c.condition, c.condition, c.condition, 0b011});  // key B secret
        MifareCard card = Card();
        ASSERT_EQ(card.Authenticate(c.key, 2, c.key == KeyType::A ? kTransportKey : kKeyB), kOk);
        // Block 9 lies in sector 2, the one authenticated; block 12 in sector 3 is refused as not
        // authenticated before any access check.
        EXPECT_EQ(card.Write(9, written), c.write);
        const bool changed =
            std::equal(written.begin(), written.end(), card.Bytes().begin() + 9 * kBlockSize);
        // A refused write must not leave the block holding the written bytes.
        EXPECT_EQ(changed, c.write == kOk);
        EXPECT_EQ(card.Write(12, written), kNotAuthenticated);
    }
}

TEST_F(MifareCardTest, TrailerWritesChangeOnlyWhatTheKeyMayChange) {
    const Key newA{0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6};
    const Key newB{0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6};
    const auto trailerWith = [](const Key& a, const std::array<uint8_t, 3>& access, const Key& b) {
        Block trailer{};
        std::copy(a.begin(), a.end(), trailer.begin());
        std::copy(access.begin(), access.end(), trailer.begin() + 6);
        trailer[9] = 0x69;
        std::copy(b.begin(), b.end(), trailer.begin() + 10);
        return trailer;
    };
    // secured lets only key B write data blocks and makes key B secret; transport is the fixture's
    // default setting.
    const auto secured = EncodeAccessBytes({0b100, 0b100, 0b100, 0b011});
    const auto transport = EncodeAccessBytes({0, 0, 0, 0b001});
    struct Case {
        const char* what;
        std::array<uint8_t, 4> before;  // the sector's conditions
        KeyType key;
        Block written;
        SimStatus status;
    };
    // Under transport, key A may rewrite the whole trailer; once secured, only key B may change
    // either key or the access bits, and a key A write touching any of them is refused.
    const Case cases[] = {
        {"transport: key A re-keys the sector",
         {0, 0, 0, 0b001},
         KeyType::A,
         trailerWith(newA, secured, newB),
         kOk},
        {"secured: key A cannot change key A",
         {0b100, 0b100, 0b100, 0b011},
         KeyType::A,
         trailerWith(newA, secured, kKeyB),
         kAccessDenied},
        {"secured: key A cannot change key B",
         {0b100, 0b100, 0b100, 0b011},
         KeyType::A,
         trailerWith(kTransportKey, secured, newB),
         kAccessDenied},
        {"secured: key A cannot open the access bits",
         {0b100, 0b100, 0b100, 0b011},
         KeyType::A,
         trailerWith(kTransportKey, transport, kKeyB),
         kAccessDenied},
        {"secured: key B changes both keys and the bits",
         {0b100, 0b100, 0b100, 0b011},
         KeyType::B,
         trailerWith(newA, transport, newB),
         kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetTrailer(4, c.before);
        MifareCard card = Card();
        ASSERT_EQ(card.Authenticate(c.key, 4, c.key == KeyType::A ? kTransportKey : kKeyB), kOk);
        EXPECT_EQ(card.Write(TrailerOfSector(4), c.written), c.status);
        const bool changed = std::equal(c.written.begin(), c.written.end(),
                                        card.Bytes().begin() + TrailerOfSector(4) * kBlockSize);
        EXPECT_EQ(changed, c.status == kOk);
    }

    // Block 0 carries the UID: never written, whatever its access bits say.
    MifareCard card = Card();
    ASSERT_EQ(card.Authenticate(KeyType::A, 0, kTransportKey), kOk);
    EXPECT_EQ(card.Write(0, Block{}), kAccessDenied);
}

TEST_F(MifareCardTest, ValuesWrapAsSigned32BitAndKeepTheirAddress) {
    PutBlock(12, mifare::EncodeValueBlock({5, 12}));
    PutBlock(13, mifare::EncodeValueBlock({std::numeric_limits<int32_t>::max(), 13}));
    MifareCard card = Card();
    ASSERT_EQ(card.Authenticate(KeyType::A, 3, kTransportKey), kOk);

    ASSERT_EQ(card.Decrement(12, 6), kOk);  // no stop at zero
    int32_t value = 0;
    ASSERT_EQ(card.ReadValue(12, value), kOk);
    // 5 - 6 gives -1, and byte 12, the value block's address byte, still holds 12.
    EXPECT_EQ(value, -1);
    EXPECT_EQ(card.Bytes()[12 * kBlockSize + 12], 12);

    ASSERT_EQ(card.Increment(13, 1), kOk);
    // INT32_MAX + 1 wraps to INT32_MIN.
    EXPECT_EQ(ValueIn(card, 13), std::numeric_limits<int32_t>::min());

    ASSERT_EQ(card.Decrement(12, 0xFFFFFFFFu), kOk);  // an amount beyond 2^31 wraps too
    // -1 minus 0xFFFFFFFF is -1 - (-1) modulo 2^32, which is 0.
    EXPECT_EQ(ValueIn(card, 12), 0);
}

TEST_F(MifareCardTest, ValueOperationsNeedValueFormat) {
    MifareCard card = Card();
    ASSERT_EQ(card.Authenticate(KeyType::A, 3, kTransportKey), kOk);
    int32_t value = 0;
    EXPECT_EQ(card.ReadValue(14, value), kNotValueBlock);  // all zero
    EXPECT_EQ(card.Decrement(14, 1), kNotValueBlock);
    EXPECT_EQ(card.Increment(14, 1), kNotValueBlock);
    EXPECT_EQ(card.ReadValue(15, value), kNotValueBlock);  // the trailer
    // The trailer reads as no value block, yet incrementing it reports kAccessDenied.
    EXPECT_EQ(card.Increment(15, 1), kAccessDenied);

    // Block 0 carries the UID: never changed, whatever its access bits say.
    PutBlock(0, mifare::EncodeValueBlock({7, 0}));
    card.ReplaceBytes(bytes_);
    ASSERT_EQ(card.Authenticate(KeyType::A, 0, kTransportKey), kOk);
    // Reading block 0 as a value is allowed; only changing it is refused.
    EXPECT_EQ(card.ReadValue(0, value), kOk);
    EXPECT_EQ(card.Decrement(0, 1), kAccessDenied);
}

TEST_F(MifareCardTest, SerialIsTheUidLittleEndian) {
    PutBlock(0, Block{0x4D, 0x3C, 0x2B, 0x1A});
    // UID bytes 4D 3C 2B 1A read little-endian give 0x1A2B3C4D.
    EXPECT_EQ(Card().Serial(), 0x1A2B3C4Du);
}

}  // namespace
}  // namespace kx::sim
