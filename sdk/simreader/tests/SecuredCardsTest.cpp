// Secured cards through the simulated reader libraries: paid and recharged exactly, a payment
// counter's keys adding nothing, a raised or written-back balance refused, older key versions and
// transport-key cards, and a fault after every SDK call of a debit and a credit.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "card/CardDump.h"
#include "card/MemberCardLayout.h"
#include "card/ReaderDriver.h"
#include "card/ReaderSdk.h"
#include "card/SdkBinding.h"
#include "card/SecuredSectors.h"
#include "card/SecuredTransactions.h"
#include "simreader/DumpFile.h"
#include "simreader/ReaderFolder.h"
#include "testing/TempFolder.h"

namespace kx::sim {
namespace {

namespace layout = card_layout;

// The same card values as the plain suite: serial 1A2B3C4D, 10050 cents and 20 points. Every call
// uses the dc_ model KXD103.
constexpr uint32_t kSerial = 0x1A2B3C4D;
constexpr uint32_t kBalance = 10050;
constexpr uint32_t kPoints = 20;
constexpr const char* kModel = "KXD103";

// Takes the key set by value and clears key B in each version, so the caller's set keeps its B
// keys. APaymentCountersKeysCannotAddValue shows a counter holding only these keys cannot credit.
SchemeKeySet PaymentKeys(SchemeKeySet keys) {
    for (SchemeKeyVersion& version : keys.versions) {
        version.keyB.reset();
    }
    return keys;
}

class SecuredCardsTest : public ::testing::Test {
  protected:
    // Unlike the plain suite, only the KXD101, KXD102 and KXD103 builds are used here. The same
    // KXD101 file is installed under three model names.
    static void SetUpTestSuite() {
        // A name of its own: the same test may run in another build tree at the same moment.
        installation_ = std::filesystem::path(::testing::TempDir()) /
                        ("kxsim_secured_" + std::to_string(std::random_device()()));
        std::filesystem::remove_all(installation_);
        std::filesystem::create_directories(installation_ / "LibaryDir");
        // KXD100 and KXD104 are rf_ libraries like KXD101.
        for (const auto& [model, path] :
             {std::pair{"KXD100", KX_SIM_KXD101}, std::pair{"KXD101", KX_SIM_KXD101},
              std::pair{"KXD102", KX_SIM_KXD102}, std::pair{"KXD103", KX_SIM_KXD103},
              std::pair{"KXD104", KX_SIM_KXD101}}) {
            std::filesystem::copy_file(path,
                                       installation_ / "LibaryDir" / (std::string(model) + ".so"));
        }
        BindReaderSdk(installation_, kPayTerminalOps | kIncTerminalOps | opWrite);
        SetTransactionPause([](int) {});
    }
    static void TearDownTestSuite() {
        SetTransactionPause(nullptr);
        std::filesystem::remove_all(installation_);
    }

    // recharge_ must hold its keys before Issue, because SecuredDump reads recharge_.keys. Every
    // test starts with scheme 100 and a single key version 1, and pay_ holds the same keys without
    // key B. The secured card is written and placed before the test body runs.
    SecuredCardsTest() : reader_(ReaderFolder::OfInstallation(installation_)) {
        std::filesystem::remove_all(reader_.Path());
        recharge_.keys = SchemeKeySet{100, {NewSchemeKeyVersion(1, true)}};
        pay_.keys = PaymentKeys(recharge_.keys);
        dump_ = folder_.path() / "member.mfd";
        Issue(SecuredDump());
    }

    // The member code is the serial as hexadecimal text, with the same balance and points the
    // purse checks expect.
    TMemberCardImage Image() const {
        TMemberRecord record;
        record.MemberCode = "1A2B3C4D";
        record.MemberName = "张三";
        record.StoreMoney = kBalance;
        record.MemberPoints = kPoints;
        return EncodeMemberCard(record);
    }
    // Reads recharge_.keys at each call, so reassigning those keys and issuing again keys the card
    // differently, as the older-key-version test does.
    CardDump SecuredDump() const { return SecuredMemberCardDump(Image(), recharge_.keys); }

    // A failed WriteDump returns from Issue only, so the card is not placed and the test is
    // already marked failed.
    void Issue(const CardDump& dump) const {
        ASSERT_TRUE(WriteDump(dump_, dump));
        reader_.PlaceCard(dump_);
    }
    // Dereferences the read without a check, so a missing dump is not tolerated here.
    CardBytes OnCard() const { return *ReadDump(dump_); }

    // The read is expected to succeed. If it fails, the failure is recorded and a default read is
    // returned. lastCounter is the purse counter the caller last saw and is given to
    // ReadSecuredMemberCard.
    SecuredCardRead Read(const CardSecurity& security,
                         std::optional<uint32_t> lastCounter = std::nullopt) const {
        TMemberCardImage image;
        SecuredCardRead read;
        EXPECT_EQ(ReadSecuredMemberCard(0, kModel, security, lastCounter, image, read), 0);
        return read;
    }

    // recharge_ may credit, and pay_ is built from the same keys without key B.
    static inline std::filesystem::path installation_;
    testing::TempFolder folder_;
    ReaderFolder reader_;
    std::filesystem::path dump_;
    CardSecurity recharge_;
    CardSecurity pay_;
};

// The purse reads as {counter, balance, points, version}, and the counter rises once per change:
// 10050 - 1250 = 8800 at 2, + 5000 = 13800 at 3, - 13800 = 0 at 4. A further 1-cent debit of the
// empty purse is refused as BalanceTooLow.
TEST_F(SecuredCardsTest, ACardIsPaidAndRechargedExactlyWithTheCounterRising) {
    TMemberCardImage image;
    SecuredCardRead read;
    ASSERT_EQ(ReadSecuredMemberCard(0, kModel, pay_, std::nullopt, image, read), 0);
    EXPECT_EQ(read.check, PurseCheck::Signed);
    EXPECT_EQ(read.purse, (PurseRecord{1, kBalance, kPoints, 1}));
    EXPECT_EQ(image.Values[0], kBalance);
    TMemberRecord record;
    EXPECT_EQ(DecodeMemberCard(image, kExpectedSchemeCode, record), TCardCheck::ccOk);
    EXPECT_EQ(record.MemberName, "张三");

    ValueChange change;
    ASSERT_EQ(DecSecuredMemberCard(0, kModel, pay_, 1250, kSerial, &change), 0);
    EXPECT_EQ(change.balanceBefore, kBalance);
    EXPECT_EQ(Read(pay_).purse, (PurseRecord{2, 8800, kPoints, 1}));
    ASSERT_EQ(IncSecuredMemberCard(0, kModel, recharge_, 5000, kSerial, &change), 0);
    EXPECT_EQ(Read(pay_).purse, (PurseRecord{3, 13800, kPoints, 1}));
    ASSERT_EQ(DecSecuredMemberCard(0, kModel, pay_, 13800, kSerial, &change), 0);
    EXPECT_EQ(Read(recharge_).purse, (PurseRecord{4, 0, kPoints, 1}));
    EXPECT_EQ(DecSecuredMemberCard(0, kModel, pay_, 1, kSerial, &change), -1);
    EXPECT_EQ(change.outcome, CardOutcome::BalanceTooLow);
}

// The credit under pay_ fails before touching the card. Loading key A as key type 0 authenticates
// the value sector, but the card refuses both the increment and a raw write of the balance block.
TEST_F(SecuredCardsTest, APaymentCountersKeysCannotAddValue) {
    const CardBytes before = OnCard();
    ValueChange change;
    EXPECT_EQ(IncSecuredMemberCard(0, kModel, pay_, 5000, kSerial, &change), -1);
    EXPECT_EQ(change.outcome, CardOutcome::Failed);
    EXPECT_EQ(OnCard(), before);

    // Nor does the card let key A add value, whoever holds it.
    const auto keyA =
        CardSectorKey(pay_.keys, pay_.keys.Newest(), kSerial, layout::kValueSector, KeyType::A);
    const int32_t handle = ReaderInit(0, kModel);
    uint32_t serial = 0;
    ASSERT_EQ(ReaderCard(kModel, handle, serial), 0);
    ASSERT_EQ(ReaderLoadKey(kModel, handle, 0, layout::kValueSector, keyA->data()), 0);
    ASSERT_EQ(ReaderAuthentication(kModel, handle, 0, layout::kValueSector), 0);
    EXPECT_NE(ReaderIncrement(kModel, handle, layout::kStoreMoneyBlock, 5000), 0);
    const uint8_t raised[16] = {0x88, 0x13};
    EXPECT_NE(ReaderWrite(kModel, handle, layout::kStoreMoneyBlock, raised), 0);
    ReaderExit(handle, kModel);
    EXPECT_EQ(OnCard(), before);
}

// Someone who cracked this card's keys raises its balance with key B, or copies the points block
// into the balance block with key A: the purse's MAC does not cover it.
TEST_F(SecuredCardsTest, ABalanceChangedByAHolderOfTheCardsKeysIsRefusedAndLeftAlone) {
    // Key type 1 loads key B, and with it the card accepts an increment of 1000000. The signed
    // purse no longer matches, so reads report NotSigned, and both the debit and the credit refuse
    // the card and write nothing. The dump stays exactly as raised.
    const auto keyB = CardSectorKey(recharge_.keys, recharge_.keys.Newest(), kSerial,
                                    layout::kValueSector, KeyType::B);
    const int32_t handle = ReaderInit(0, kModel);
    uint32_t serial = 0;
    ASSERT_EQ(ReaderCard(kModel, handle, serial), 0);
    ASSERT_EQ(ReaderLoadKey(kModel, handle, 1, layout::kValueSector, keyB->data()), 0);
    ASSERT_EQ(ReaderAuthentication(kModel, handle, 1, layout::kValueSector), 0);
    ASSERT_EQ(ReaderIncrement(kModel, handle, layout::kStoreMoneyBlock, 1000000), 0);
    ReaderExit(handle, kModel);
    const CardBytes raised = OnCard();

    const SecuredCardRead read = Read(pay_);
    EXPECT_EQ(read.check, PurseCheck::NotSigned);
    EXPECT_STREQ(PurseCheckMessage(read.check), "卡内余额校验失败，请联系发卡方！");
    ValueChange change;
    PurseCheck check = PurseCheck::Signed;
    EXPECT_EQ(DecSecuredMemberCard(0, kModel, pay_, 100, kSerial, &change, &check), -1);
    EXPECT_EQ(check, PurseCheck::NotSigned);
    EXPECT_EQ(change.outcome, CardOutcome::Failed);
    EXPECT_EQ(IncSecuredMemberCard(0, kModel, recharge_, 100, kSerial, &change, &check), -1);
    EXPECT_EQ(OnCard(), raised);
}

// The snapshot holds counter 1, and after the debit the card holds 2. Writing the snapshot back is
// caught only when the caller passes the counter it last saw, 2. A caller that remembers 1 sees a
// signed card.
TEST_F(SecuredCardsTest, ACardWrittenBackFromAnEarlierDumpIsRefused) {
    const CardBytes earlier = OnCard();
    ASSERT_EQ(DecSecuredMemberCard(0, kModel, pay_, 1250, kSerial), 0);
    const SecuredCardRead after = Read(pay_);
    ASSERT_EQ(after.purse->counter, 2u);

    ASSERT_TRUE(WriteDump(dump_, earlier));
    const SecuredCardRead written = Read(pay_, after.purse->counter);
    EXPECT_EQ(written.check, PurseCheck::WrittenBack);
    EXPECT_NE(PurseCheckMessage(written.check), nullptr);
    EXPECT_EQ(Read(pay_, 1).check, PurseCheck::Signed) << "as far as this installation knows";
}

// The second initialiser of CardSecurity is true here and false in strict below. It decides
// whether transport-key cards open. The card keeps key version 1 after a debit, as the fourth
// purse value shows.
TEST_F(SecuredCardsTest, OlderKeyVersionsAndTransportKeyCardsOpenWhileAccepted) {
    // Keys rotated since the card was issued: the newest is tried first, then version 1.
    SchemeKeySet rotated = recharge_.keys;
    rotated.versions.push_back(NewSchemeKeyVersion(2, true));
    const CardSecurity afterRotation{PaymentKeys(rotated), true};
    const SecuredCardRead read = Read(afterRotation);
    EXPECT_EQ(read.check, PurseCheck::Signed);
    EXPECT_EQ(read.keyVersion, 1);
    EXPECT_EQ(DecSecuredMemberCard(0, kModel, afterRotation, 50, kSerial), 0);
    EXPECT_EQ(Read(pay_).purse, (PurseRecord{2, kBalance - 50, kPoints, 1}));

    // A card another scheme keyed opens with none of these keys.
    recharge_.keys = SchemeKeySet{100, {NewSchemeKeyVersion(1, true)}};
    Issue(SecuredDump());
    TMemberCardImage image;
    SecuredCardRead other;
    EXPECT_EQ(ReadSecuredMemberCard(0, kModel, pay_, std::nullopt, image, other), -1);

    // A card still on the transport key reads and pays as before while accepted.
    Issue(MemberCardDump(Image()));
    EXPECT_EQ(Read(pay_).check, PurseCheck::TransportKey);
    EXPECT_EQ(DecSecuredMemberCard(0, kModel, pay_, 50, kSerial), 0);
    // With transport-key cards refused, reading reports NotAccepted and the debit is refused
    // before anything is written.
    const CardSecurity strict{pay_.keys, false};
    const CardBytes before = OnCard();
    EXPECT_EQ(Read(strict).check, PurseCheck::NotAccepted);
    PurseCheck check = PurseCheck::Signed;
    EXPECT_EQ(DecSecuredMemberCard(0, kModel, strict, 50, kSerial, nullptr, &check), -1);
    EXPECT_EQ(check, PurseCheck::NotAccepted);
    EXPECT_EQ(OnCard(), before);
}

// A recharge without migrateTransportKeyCards credits the card and leaves it on the transport key.
// With the flag set, the next recharge writes every secured sector's trailer, at block sector * 4
// + 3, and signs a first purse: counter 1, 10050 + 5000 + 1000 = 16050.
TEST_F(SecuredCardsTest, ATransportKeyCardIsMovedToTheSchemesKeysAtARechargeThenPaid) {
    Issue(MemberCardDump(Image()));
    ASSERT_EQ(IncSecuredMemberCard(0, kModel, recharge_, 5000, kSerial), 0);
    EXPECT_EQ(Read(pay_).check, PurseCheck::TransportKey) << "not without Migrate";

    recharge_.migrateTransportKeyCards = true;
    ASSERT_EQ(IncSecuredMemberCard(0, kModel, recharge_, 1000, kSerial), 0);
    const SecuredCardRead migrated = Read(pay_);
    EXPECT_EQ(migrated.check, PurseCheck::Signed);
    EXPECT_EQ(migrated.keyVersion, 1);
    EXPECT_EQ(migrated.purse, (PurseRecord{1, kBalance + 6000, kPoints, 1}));
    const CardBytes card = OnCard();
    for (const int sector : layout::kSecuredSectors) {
        const TrailerBytes expected =
            SecuredTrailer(recharge_.keys, recharge_.keys.Newest(), kSerial, sector);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               card.begin() + (sector * 4 + 3) * kBlockSize))
            << "sector " << sector;
    }
    // Paying back 6000 leaves 10050 at counter 2.
    ASSERT_EQ(DecSecuredMemberCard(0, kModel, pay_, 6000, kSerial), 0);
    EXPECT_EQ(Read(pay_).purse, (PurseRecord{2, kBalance, kPoints, 1}));

    // After a rotation the next recharge moves the card to the new version.
    recharge_.keys.versions.push_back(NewSchemeKeyVersion(2, true));
    ASSERT_EQ(IncSecuredMemberCard(0, kModel, recharge_, 1, kSerial), 0);
    const SecuredCardRead rotated = Read(recharge_);
    EXPECT_EQ(rotated.keyVersion, 2);
    EXPECT_EQ(rotated.purse, (PurseRecord{3, kBalance + 1, kPoints, 2}));
}

// The reader's answer to the call numbered `at` (counting the card calls of one transaction) is
// lost, the call having taken effect or not, and the card is gone for every call after it.
struct Tearing {
    // at is the index of the call to tear, with -1 for none. tookEffect says whether that call
    // reaches the library. calls counts the wrapped calls since the last TearAt. real holds the
    // bound functions that are forwarded to and put back.
    int at = -1;
    bool tookEffect = false;
    int calls = 0;
    ModelSdk real;
};
Tearing gTearing;

// Only the specialisation is defined. It matches a ModelSdk member that is a plain function
// pointer, so Call has that slot's exact signature and can be stored in it.
template <typename T, T Member>
struct Torn;
template <typename R, typename... A, R (*ModelSdk::*Member)(A...)>
struct Torn<R (*ModelSdk::*)(A...), Member> {
    // With at = 3 and tookEffect true, calls 0 to 2 behave normally, call 3 runs but reports 1,
    // and calls 4 onward return 1 without reaching the library. With tookEffect false, call 3 does
    // not run either.
    static R Call(A... arguments) {
        const int index = gTearing.calls++;
        if (gTearing.at >= 0 &&
            (index > gTearing.at || (index == gTearing.at && !gTearing.tookEffect))) {
            return R(1);
        }
        const R result = (gTearing.real.*Member)(arguments...);
        return index == gTearing.at ? R(1) : result;
    }
};
// Expects a local ModelSdk named sdk and points the named slot at its wrapper.
#define KX_TORN(slot) sdk.slot = &Torn<decltype(&ModelSdk::slot), &ModelSdk::slot>::Call

// Installs the tearing in front of KXD103's bound functions for the test's life. Opening, beeping
// and closing the reader are never torn: the reader itself stays.
class TornReader {
  public:
    // Copies the bound KXD103 functions and swaps in nine card-call wrappers, leaving the open,
    // beep and exit slots as bound. The destructor reinstalls the saved functions. Copying is
    // deleted because every instance shares gTearing.
    TornReader() {
        gTearing = Tearing{};
        gTearing.real = ReaderSdkOf(ReaderModel::KXD103);
        ModelSdk sdk = gTearing.real;
        KX_TORN(dc_card);
        KX_TORN(load_key);
        KX_TORN(authentication);
        KX_TORN(read);
        KX_TORN(write);
        KX_TORN(readval);
        KX_TORN(decrement);
        KX_TORN(increment);
        KX_TORN(halt);
        InstallReaderSdk(ReaderModel::KXD103, sdk);
    }
    ~TornReader() { InstallReaderSdk(ReaderModel::KXD103, gTearing.real); }
    TornReader(const TornReader&) = delete;
    TornReader& operator=(const TornReader&) = delete;

    // Resetting the count makes indexes start at the next transaction's first wrapped call.
    void TearAt(int at, bool tookEffect) {
        gTearing.at = at;
        gTearing.tookEffect = tookEffect;
        gTearing.calls = 0;
    }
    int Calls() const { return gTearing.calls; }
};

// For each walk, an untorn run counts the wrapped calls. Each call is then torn both before and
// after it takes effect on a fresh card. The card must still read, with the balance unchanged or
// moved by exactly 1250, and the counter raised only in the second case. A later debit of 50 and a
// migrating credit of 50 must work, ending signed at the torn run's balance.
TEST_F(SecuredCardsTest, AFaultAfterAnyCallLeavesTheCardUnchangedOrChangedOnceAndReadable) {
    CardSecurity migrating = recharge_;
    migrating.migrateTransportKeyCards = true;
    struct Walk {
        const char* what;
        CardDump issued;
        const CardSecurity& security;
        bool credit;
        // Holds a reference, so pay_, recharge_ and migrating must outlive the loop, which they
        // do.
        uint32_t counterBefore;  // of the current slot; 0 for a transport-key card
    };
    const Walk walks[] = {
        {"debit", SecuredDump(), pay_, false, 1},
        {"credit", SecuredDump(), recharge_, true, 1},
        {"migration", MemberCardDump(Image()), migrating, true, 0},
    };
    TornReader torn;
    for (const Walk& walk : walks) {
        const uint32_t after = walk.credit ? kBalance + 1250 : kBalance - 1250;
        const auto run = [&] {
            return walk.credit ? IncSecuredMemberCard(0, kModel, walk.security, 1250, kSerial)
                               : DecSecuredMemberCard(0, kModel, walk.security, 1250, kSerial);
        };
        Issue(walk.issued);
        torn.TearAt(-1, false);
        ASSERT_EQ(run(), 0) << walk.what;
        const int steps = torn.Calls();
        ASSERT_GT(steps, 10);
        for (int at = 0; at < steps; ++at) {
            for (const bool tookEffect : {false, true}) {
                SCOPED_TRACE(std::string(walk.what) + " torn at call " + std::to_string(at) +
                             (tookEffect ? " after it took effect" : " before it took effect"));
                Issue(walk.issued);
                torn.TearAt(at, tookEffect);
                // The result is ignored, because a torn transaction may report failure even when
                // the card changed.
                run();
                torn.TearAt(-1, false);
                TMemberCardImage image;
                SecuredCardRead read;
                ASSERT_EQ(ReadSecuredMemberCard(0, kModel, pay_, std::nullopt, image, read), 0);
                ASSERT_TRUE(read.check == PurseCheck::Signed ||
                            read.check == PurseCheck::TransportKey);
                const uint32_t balance = image.Values[0];
                ASSERT_TRUE(balance == kBalance || balance == after) << balance;
                if (read.check == PurseCheck::Signed) {
                    EXPECT_EQ(read.purse->balance, balance);
                    EXPECT_EQ(read.purse->counter,
                              walk.counterBefore + (balance == kBalance ? 0 : 1));
                }
                // And the card goes on working: paid, and recharged to the end of a migration.
                EXPECT_EQ(DecSecuredMemberCard(0, kModel, pay_, 50, kSerial), 0);
                ASSERT_EQ(IncSecuredMemberCard(0, kModel, migrating, 50, kSerial), 0);
                const SecuredCardRead next = Read(pay_);
                EXPECT_EQ(next.check, PurseCheck::Signed);
                if (next.purse) {
                    EXPECT_EQ(next.purse->balance, balance);
                }
            }
        }
    }
}

}  // namespace
}  // namespace kx::sim
