// The purse record's seal and the choice of its current slot, and the dump of a card issued
// secured: its keys, its access conditions and its first purse record.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "SampleCard.h"
#include "card/CardDump.h"
#include "card/CardSecurityOptions.h"
#include "card/KeyFile.h"
#include "card/MemberCardLayout.h"
#include "card/PurseRecord.h"
#include "card/SecuredSectors.h"
#include "mifare/AccessBits.h"
#include "testing/TempFolder.h"

namespace kx::test {
namespace {

namespace layout = card_layout;

// Two recharge versions, 1 and 2. Each call draws fresh keys, so a second call serves as another
// scheme's secret.
SchemeKeySet RechargeKeys() {
    return SchemeKeySet{100, {NewSchemeKeyVersion(1, true), NewSchemeKeyVersion(2, true)}};
}

TEST(PurseRecord, OpensOnlyAsSealedForThatCardAndSlot) {
    const SchemeKeySet keys = RechargeKeys();
    const PurseRecord record{41, 123456, 77, 2};
    // The record names key version 2, the newest. A record naming version 9, which the set lacks,
    // cannot be sealed.
    const PurseSlotBytes sealed = SealPurseRecord(record, keys, 0x1A2B3C4D, 1);
    EXPECT_EQ(OpenPurseSlot(sealed, keys, 0x1A2B3C4D, 1), record);

    // The seal covers the card serial and the slot index, so bytes copied to another card or slot
    // do not open.
    EXPECT_EQ(OpenPurseSlot(sealed, keys, 0x1A2B3C4E, 1), std::nullopt) << "another card";
    EXPECT_EQ(OpenPurseSlot(sealed, keys, 0x1A2B3C4D, 0), std::nullopt) << "the other slot";
    const SchemeKeySet withoutVersion2{100, {keys.versions[0]}};
    EXPECT_EQ(OpenPurseSlot(sealed, withoutVersion2, 0x1A2B3C4D, 1), std::nullopt)
        << "a version no longer accepted";
    EXPECT_EQ(OpenPurseSlot(sealed, RechargeKeys(), 0x1A2B3C4D, 1), std::nullopt)
        << "another scheme's secret";
    // Flipping the low bit of any single byte, data or seal, makes the slot fail to open.
    for (std::size_t i = 0; i < sealed.size(); ++i) {
        PurseSlotBytes changed = sealed;
        changed[i] ^= 0x01;
        EXPECT_EQ(OpenPurseSlot(changed, keys, 0x1A2B3C4D, 1), std::nullopt) << "byte " << i;
    }
    EXPECT_THROW(SealPurseRecord({1, 2, 3, 9}, keys, 1, 0), std::invalid_argument);
}

TEST(PurseRecord, TheCurrentSlotIsTheOneTheValueBlocksAgreeWith) {
    const PurseRecord older{7, 1000, 5, 1};
    const PurseRecord newer{8, 900, 5, 1};
    struct Case {
        const char* what;
        std::optional<PurseRecord> slot0;
        std::optional<PurseRecord> slot1;
        uint32_t balance;
        uint32_t points;
        std::optional<int> current;
    };
    // A slot is current only when its record's balance and points match the value blocks. If both
    // slots match, the higher counter wins; if neither matches, there is no current slot. In the
    // torn case the balance still reads 1000, so the older slot 0 is current.
    const Case cases[] = {
        {"after a debit", older, newer, 900, 5, 1},
        {"torn before the value changed", older, newer, 1000, 5, 0},
        {"a spoilt slot", std::nullopt, newer, 900, 5, 1},
        {"a raised balance", older, newer, 5000, 5, std::nullopt},
        {"points copied into the balance", older, newer, 5, 5, std::nullopt},
        {"changed points", older, newer, 900, 6, std::nullopt},
        {"nothing signed", std::nullopt, std::nullopt, 900, 5, std::nullopt},
        {"both agree: the higher counter", PurseRecord{9, 900, 5, 1}, newer, 900, 5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CurrentPurseSlot({c.slot0, c.slot1}, c.balance, c.points), c.current) << c.what;
    }
}

// Start of a 16-byte block. Blocks are numbered across the whole card, four per sector, so a
// sector's trailer is block sector*4+3.
const uint8_t* Block(const CardDump& dump, int number) {
    return dump.data() + number * kCardBlockSize;
}

TEST(SecuredMemberCardDump, KeysTheSecuredSectorsForTheCardAndSignsTheFirstRecord) {
    const SchemeKeySet keys = RechargeKeys();
    const TMemberCardImage image = EncodeMemberCard(GoodSampleRecord());
    const CardDump dump = SecuredMemberCardDump(image, keys);

    // The member data reads as before; only trailers and the purse differ from a plain card.
    EXPECT_EQ(MemberCardImageFromDump(dump)->Sector2, image.Sector2);
    EXPECT_EQ(MemberCardImageFromDump(dump)->Values, image.Values);
    const CardDump plain = MemberCardDump(image);
    for (int sector = 0; sector < 16; ++sector) {
        const int trailer = sector * 4 + 3;
        // Only secured sectors get new trailers. Each holds key A at offset 0, access bytes from
        // offset 6 and key B at offset 10, all from the newest version for this card's serial.
        const bool secured =
            std::find(layout::kSecuredSectors.begin(), layout::kSecuredSectors.end(), sector) !=
            layout::kSecuredSectors.end();
        const bool same =
            std::equal(Block(dump, trailer), Block(dump, trailer) + 16, Block(plain, trailer));
        EXPECT_EQ(same, !secured) << "sector " << sector;
        if (!secured) {
            continue;
        }
        const auto keyA = CardSectorKey(keys, keys.Newest(), image.Serial, sector, KeyType::A);
        const auto keyB = CardSectorKey(keys, keys.Newest(), image.Serial, sector, KeyType::B);
        EXPECT_TRUE(std::equal(keyA->begin(), keyA->end(), Block(dump, trailer)));
        EXPECT_TRUE(std::equal(keyB->begin(), keyB->end(), Block(dump, trailer) + 10));
        EXPECT_NE(keyA, keyB);
        const auto access = mifare::EncodeAccessBytes(SecuredSectorConditions(sector));
        EXPECT_TRUE(std::equal(access.begin(), access.end(), Block(dump, trailer) + 6));
    }
    // Value blocks: key A reads and decrements, only key B increments.
    EXPECT_EQ(SecuredSectorConditions(layout::kValueSector),
              (std::array<uint8_t, 4>{0b110, 0b110, 0b110, 0b011}));
    EXPECT_EQ(SecuredSectorConditions(layout::kSector2),
              (std::array<uint8_t, 4>{0b100, 0b100, 0b100, 0b011}));

    PurseSlotBytes slots[2];
    for (int slot = 0; slot < 2; ++slot) {
        // Each purse slot is the first 32 bytes, two blocks, of its purse sector.
        std::copy_n(Block(dump, layout::kPurseSectors[slot] * 4), 32, slots[slot].begin());
    }
    // Issuing seals slot 0 as record 1, with the image's two values and key version 2. Slot 1 is
    // left unopenable.
    EXPECT_EQ(OpenPurseSlot(slots[0], keys, image.Serial, 0),
              (PurseRecord{1, image.Values[0], image.Values[1], 2}));
    EXPECT_EQ(OpenPurseSlot(slots[1], keys, image.Serial, 1), std::nullopt);

    // A payment key set cannot key a card.
    SchemeKeySet pay = keys;
    for (SchemeKeyVersion& version : pay.versions) {
        version.keyB.reset();
    }
    // With key B cleared in every version the sectors cannot be keyed, so issuing throws.
    EXPECT_THROW(SecuredMemberCardDump(image, pay), std::invalid_argument);
}

TEST(SecuredMemberCardDump, TwoCardsOfOneSchemeShareNoKey) {
    const SchemeKeySet keys = RechargeKeys();
    TMemberCardImage first = EncodeMemberCard(GoodSampleRecord());
    TMemberCardImage second = first;
    // Flipping one serial bit changes key A and key B in every secured sector.
    second.Serial ^= 1;
    const CardDump a = SecuredMemberCardDump(first, keys);
    const CardDump b = SecuredMemberCardDump(second, keys);
    for (const int sector : layout::kSecuredSectors) {
        for (const int offset : {0, 10}) {
            EXPECT_FALSE(std::equal(Block(a, sector * 4 + 3) + offset,
                                    Block(a, sector * 4 + 3) + offset + 6,
                                    Block(b, sector * 4 + 3) + offset))
                << "sector " << sector << " offset " << offset;
        }
    }
}

TEST(LoadCardSecurity, TakesTheKeyFileAndTheTransportKeyDateFromTheSettings) {
    const testing::TempFolder temp;
    const std::filesystem::path& folder = temp.path();
    const SchemeKeySet keys = RechargeKeys();
    SaveKeyFile(folder / "k.kxkeys", keys);
    // A fixed day, so the date comparisons do not depend on the clock.
    const CivilDate today{2027, 3, 31};

    SecurityOptions options;
    options.keyFile = folder / "k.kxkeys";
    EXPECT_EQ(LoadCardSecurity(options, today), std::nullopt) << "off by default";
    options.enabled = true;
    struct Case {
        const char* until;
        bool accepted;
    };
    // The transport key stays accepted up to and including its until date. Empty, today or a later
    // date accept it; an earlier date refuses it. Every case still loads the key file.
    for (const Case& c : {Case{"", true}, Case{"2027-03-31", true}, Case{"2027-04-01", true},
                          Case{"2027-03-30", false}, Case{"2026-12-31", false}}) {
        options.transportKeyUntil = c.until;
        const auto security = LoadCardSecurity(options, today);
        ASSERT_TRUE(security);
        EXPECT_EQ(security->keys, keys);
        EXPECT_EQ(security->transportKeyAccepted, c.accepted) << c.until;
        EXPECT_FALSE(security->migrateTransportKeyCards);
    }
    options.migrate = true;
    EXPECT_TRUE(LoadCardSecurity(options, today)->migrateTransportKeyCards);

    // A date not in the year-month-day form used above is a settings error.
    options.transportKeyUntil = "31.03.2027";
    EXPECT_THROW(LoadCardSecurity(options, today), SecuritySettingError);
    options.transportKeyUntil = "";
    options.keyFile = folder / "missing.kxkeys";
    // An unreadable key file throws KeyFileError, and an enabled setting with no key file path is
    // a settings error.
    EXPECT_THROW(LoadCardSecurity(options, today), KeyFileError);
    options.keyFile.clear();
    EXPECT_THROW(LoadCardSecurity(options, today), SecuritySettingError);
}

}  // namespace
}  // namespace kx::test
