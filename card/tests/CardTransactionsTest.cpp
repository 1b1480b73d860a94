/*
 * Tests reading a member card and debiting or crediting its value against FakeReaderSdk, which
 * logs each SDK call as text and can be told what a named call returns. Each test builds the exact
 * call list a good transaction makes on each reader model. It then checks the logged calls, the
 * return code, the ValueChange outcome and the fake card's bytes. The failure tests derive their
 * expected lists from the good ones through FailedAt, so a change to the good call order shows in
 * every test at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "FakeReaderSdk.h"
#include "card/CardTransactions.h"

namespace kx::test {
namespace {

using Calls = std::vector<std::string>;

// The reader answers differently for each block, so misplaced bytes show.
void FillCard(FakeCard& card) {
    // i * 7 + i / 16 gives neighbouring bytes different values and shifts the pattern from block
    // to block; for example, byte 16 becomes 112 + 1 = 113.
    for (std::size_t i = 0; i < card.bytes.size(); ++i) {
        card.bytes[i] = static_cast<uint8_t>(i * 7 + i / 16);
    }
    // Blocks 12 to 14 are value blocks. Block 14 holds the largest 32-bit value, so its top bits
    // must come back as well.
    card.SetValue(12, 12345);
    card.SetValue(13, 678);
    card.SetValue(14, 0xFFFFFFFF);
}

// A good read on the dc_ model makes one init and one card call. Then, for each sector, it loads a
// key, authenticates and reads that sector's blocks. Sector 3 uses readval because blocks 12 to 14
// are value blocks. Sectors are visited in the order 0, 2, 4, 3.
Calls GoodReadOnKxd103() {
    Calls calls{"KXD103 dc_init(100,0)", "KXD103 dc_card(7,0)"};
    const struct {
        int sector;
        std::vector<int> blocks;
    } sectors[] = {{0, {1, 2}}, {2, {8, 9, 10}}, {4, {16, 17, 18}}, {3, {12, 13, 14}}};
    for (const auto& s : sectors) {
        const std::string sector = std::to_string(s.sector);
        calls.push_back("KXD103 dc_load_key(7,0," + sector + ",FFFFFFFFFFFF)");
        calls.push_back("KXD103 dc_authentication(7,0," + sector + ")");
        for (const int block : s.blocks) {
            calls.push_back(
                std::string(s.sector == 3 ? "KXD103 dc_readval(7," : "KXD103 dc_read(7,") +
                std::to_string(block) + ")");
        }
    }
    calls.push_back("KXD103 dc_beep(7,30)");
    calls.push_back("KXD103 dc_exit(7)");
    return calls;
}

// The same read through the rf_ family: COM2 is SDK port 1, key mode 0 becomes 1.
Calls GoodReadOnKxd101OverCom2() {
    Calls calls;
    // init becomes rf_init on SDK port 1, and the single dc_card call becomes request,
    // anticollision and select of the card's serial.
    for (std::string call : GoodReadOnKxd103()) {
        if (call == "KXD103 dc_init(100,0)") {
            calls.push_back("KXD101 rf_init(1,9600)");
        } else if (call == "KXD103 dc_card(7,0)") {
            calls.insert(calls.end(), {"KXD101 rf_request(7,1)", "KXD101 rf_anticoll(7,0)",
                                       "KXD101 rf_select(7,439041101)"});
        } else {
            // The first 10 characters, "KXD103 dc_", become "KXD101 rf_", and the rest of the call
            // is kept.
            call.replace(0, 10, "KXD101 rf_");
            if (call.find("load_key") != std::string::npos ||
                call.find("authentication") != std::string::npos) {
                // Only key loads and authentications carry the key mode, which changes from 0 to
                // 1.
                call.replace(call.find("(7,0,"), 5, "(7,1,");
            }
            calls.push_back(call);
        }
    }
    return calls;
}

// A good read on the dc_ reader over USB and on an rf_ reader over COM2.
struct GoodRead {
    const char* model;
    int portIndex;
    Calls calls;
};
std::vector<GoodRead> GoodReads() {
    // Port index 2 stands for COM2, which the KXD101 list expects as rf_init port 1.
    return {{"KXD103", 0, GoodReadOnKxd103()}, {"KXD101", 2, GoodReadOnKxd101OverCom2()}};
}

// What a transaction that failed at calls[failedAt] does: nothing more but the double beep.
Calls FailedAt(const Calls& good, std::size_t failedAt, const std::string& model) {
    const std::string beep = model == "KXD103" ? "KXD103 dc_beep(7,30)" : "KXD101 rf_beep(7,30)";
    const std::string exit = model == "KXD103" ? "KXD103 dc_exit(7)" : "KXD101 rf_exit(7)";
    // Keeps the good calls up to and including the failing one; for example, failedAt 4 keeps
    // calls 0 to 4. It then appends beep, pause, beep and exit, so no step after the failure runs.
    Calls calls(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(failedAt) + 1);
    calls.insert(calls.end(), {beep, "pause(50)", beep, exit});
    return calls;
}

// Steps whose failure ends a transaction: all but opening, beeping and closing.
bool CanFail(const std::string& call) {
    // halt is excluded as well, since HaltResultDoesNotFailTheChange shows that its result does
    // not fail a change.
    return call.find("init(") == std::string::npos && call.find("beep(") == std::string::npos &&
           call.find("exit(") == std::string::npos && call.find("halt(") == std::string::npos;
}

class CardTransactionsTest : public ::testing::Test {
  protected:
    void SetUp() override { FillCard(fake.card); }
    FakeReaderSdk fake;
};

TEST_F(CardTransactionsTest, GoodReadTakesTheWholeImageInOrder) {
    for (const GoodRead& c : GoodReads()) {
        SCOPED_TRACE(c.model);
        // The one fixture fake serves both models, so its log is cleared before each.
        fake.calls.clear();
        TMemberCardImage image;
        EXPECT_EQ(ReadMemberCard(c.portIndex, c.model, image), 0);
        EXPECT_EQ(fake.calls, c.calls);
        EXPECT_EQ(image.Serial, fake.card.serial);
        EXPECT_TRUE(std::equal(image.Sector0.begin(), image.Sector0.end(), fake.card.Block(1)));
        EXPECT_TRUE(std::equal(image.Sector2.begin(), image.Sector2.end(), fake.card.Block(8)));
        EXPECT_TRUE(std::equal(image.Sector4.begin(), image.Sector4.end(), fake.card.Block(16)));
        // The three value blocks come back as numbers in block order 12, 13, 14.
        EXPECT_EQ(image.Values, (std::array<uint32_t, 3>{12345, 678, 0xFFFFFFFF}));
    }
}

TEST_F(CardTransactionsTest, EachFailingReadStepStopsTheReadWithTwoBeepsAndClose) {
    for (const GoodRead& c : GoodReads()) {
        for (std::size_t step = 0; step < c.calls.size(); ++step) {
            if (!CanFail(c.calls[step])) {
                continue;
            }
            SCOPED_TRACE(c.calls[step]);
            // Each failable step gets a fresh fake and card, so only that one call returns 1.
            FakeReaderSdk failing;
            FillCard(failing.card);
            failing.Return(c.calls[step], 1);
            TMemberCardImage image;
            EXPECT_EQ(ReadMemberCard(c.portIndex, c.model, image), -1);
            EXPECT_EQ(failing.calls, FailedAt(c.calls, step, c.model));
        }
    }
}

TEST_F(CardTransactionsTest, SectorJoinsTheImageOnlyWhenAllItsBlocksWereRead) {
    // Recognisable bytes in every sector show which sectors the failed read overwrote.
    const TMemberCardImage untouched{{0x11}, {0x22}, {0x33}, {0x44, 0x55, 0x66}, 0x77};
    // A sector is copied into the image only after all its blocks were read. Because the order is
    // 0, 2, 4, 3, a failure inside sector 4 keeps sectors 0 and 2 and leaves sector 4 and the
    // values untouched.
    const struct {
        const char* failingCall;
        bool sector0, sector2, sector4, values;
    } cases[] = {
        {"KXD103 dc_load_key(7,0,0,FFFFFFFFFFFF)", false, false, false, false},
        {"KXD103 dc_read(7,2)", false, false, false, false},
        {"KXD103 dc_authentication(7,0,4)", true, true, false, false},
        {"KXD103 dc_read(7,17)", true, true, false, false},
        {"KXD103 dc_readval(7,13)", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failingCall);
        FakeReaderSdk failing;
        FillCard(failing.card);
        failing.Return(c.failingCall, 1);
        TMemberCardImage image = untouched;
        ASSERT_EQ(ReadMemberCard(0, "KXD103", image), -1);
        EXPECT_EQ(image.Sector0 != untouched.Sector0, c.sector0);
        EXPECT_EQ(image.Sector2 != untouched.Sector2, c.sector2);
        EXPECT_EQ(image.Sector4 != untouched.Sector4, c.sector4);
        EXPECT_EQ(image.Values != untouched.Values, c.values);
    }
}

TEST_F(CardTransactionsTest, ModelsThatCanOnlyBeepAndCloseFailEveryTransaction) {
    for (const char* model : {"KXD100", "KXD102", "KXD104"}) {
        // model[5] is the last digit, so KXD102 gets the qz_ prefix and the other two get rf_. The
        // beeps and exit go to handle -1, since no init runs.
        const std::string prefix = std::string(model) + (model[5] == '2' ? " qz_" : " rf_");
        const Calls failed{prefix + "beep(-1,30)", "pause(50)", prefix + "beep(-1,30)",
                           prefix + "exit(-1)"};
        TMemberCardImage image;
        fake.calls.clear();
        EXPECT_EQ(ReadMemberCard(0, model, image), -1);
        EXPECT_EQ(fake.calls, failed) << model;
        fake.calls.clear();
        EXPECT_EQ(DecMemberCard(1, model, 100, fake.card.serial), -1);
        EXPECT_EQ(fake.calls, failed) << model;
        fake.calls.clear();
        EXPECT_EQ(IncMemberCard(1, model, 100, fake.card.serial), -1);
        EXPECT_EQ(fake.calls, failed) << model;
    }
}

TEST_F(CardTransactionsTest, UnknownModelFailsWithoutAnySdkCall) {
    TMemberCardImage image;
    // Model names must match exactly: lowercase "kxd103" and an empty name are unknown. Each call
    // then logs only a pause(50), with no SDK call.
    EXPECT_EQ(ReadMemberCard(0, "kxd103", image), -1);
    EXPECT_EQ(DecMemberCard(0, "", 100, fake.card.serial), -1);
    EXPECT_EQ(fake.calls, (Calls{"pause(50)", "pause(50)"}));
}

using ValueTransaction = int (*)(int, std::string_view, uint32_t, uint32_t, ValueChange*);

struct ValueCase {
    const char* name;
    ValueTransaction run;
    const char* model;
    Calls calls;
};

// Each case moves 1250 cents. It authenticates sector 3, reads the balance of block 12 with
// readval, changes it, then halts, beeps once and closes.
std::vector<ValueCase> GoodValueCases() {
    return {
        {"debit 12.50 on KXD103",
         DecMemberCard,
         "KXD103",
         {"KXD103 dc_init(100,0)", "KXD103 dc_card(7,0)", "KXD103 dc_load_key(7,0,3,FFFFFFFFFFFF)",
          "KXD103 dc_authentication(7,0,3)", "KXD103 dc_readval(7,12)",
          "KXD103 dc_decrement(7,12,1250)", "KXD103 dc_halt(7)", "KXD103 dc_beep(7,30)",
          "KXD103 dc_exit(7)"}},
        {"debit 12.50 on KXD101",
         DecMemberCard,
         "KXD101",
         {"KXD101 rf_init(0,9600)", "KXD101 rf_request(7,1)", "KXD101 rf_anticoll(7,0)",
          "KXD101 rf_select(7,439041101)", "KXD101 rf_load_key(7,1,3,FFFFFFFFFFFF)",
          "KXD101 rf_authentication(7,1,3)", "KXD101 rf_readval(7,12)",
          "KXD101 rf_decrement(7,12,1250)", "KXD101 rf_halt(7)", "KXD101 rf_beep(7,30)",
          "KXD101 rf_exit(7)"}},
        {"credit 12.50 on KXD103",
         IncMemberCard,
         "KXD103",
         {"KXD103 dc_init(100,0)", "KXD103 dc_card(7,0)", "KXD103 dc_load_key(7,0,3,FFFFFFFFFFFF)",
          "KXD103 dc_authentication(7,0,3)", "KXD103 dc_readval(7,12)",
          "KXD103 dc_increment(7,12,1250)", "KXD103 dc_halt(7)", "KXD103 dc_beep(7,30)",
          "KXD103 dc_exit(7)"}},
    };
}

bool IsValueOperation(const std::string& call) {
    // "crement(" matches both increment and decrement.
    return call.find("crement(") != std::string::npos;
}

TEST_F(CardTransactionsTest, ValueChangeSelectsComparesReadsChangesHaltsBeepsCloses) {
    for (const ValueCase& c : GoodValueCases()) {
        SCOPED_TRACE(c.name);
        FakeReaderSdk good;
        FillCard(good.card);
        ValueChange change;
        // 12345 is the balance FillCard put in block 12. Block 13 must stay at 678, so only block
        // 12 is written.
        EXPECT_EQ(c.run(0, c.model, 1250, good.card.serial, &change), 0);
        EXPECT_EQ(good.calls, c.calls);
        EXPECT_EQ(change.outcome, CardOutcome::Done);
        EXPECT_EQ(change.balanceBefore, 12345u);
        EXPECT_EQ(good.card.Value(12), c.run == DecMemberCard ? 12345u - 1250 : 12345u + 1250);
        EXPECT_EQ(good.card.Value(13), 678u);
    }
}

// A step failing before the value operation leaves the card as it was; the value operation
// itself failing may have changed it, and only says so.
TEST_F(CardTransactionsTest, EachFailingValueStepEndsWithoutHaltAndWithTwoBeeps) {
    for (const ValueCase& c : GoodValueCases()) {
        for (std::size_t step = 0; step < c.calls.size(); ++step) {
            if (!CanFail(c.calls[step])) {
                continue;
            }
            SCOPED_TRACE(std::string(c.name) + ": " + c.calls[step]);
            FakeReaderSdk failing;
            FillCard(failing.card);
            failing.Return(c.calls[step], 1);
            ValueChange change;
            EXPECT_EQ(c.run(0, c.model, 1250, failing.card.serial, &change), -1);
            EXPECT_EQ(failing.calls, FailedAt(c.calls, step, c.model));
            // A failure before the value operation means nothing was written, so the outcome is
            // Failed. A failed increment or decrement may or may not have reached the card, so it
            // is Unknown.
            EXPECT_EQ(change.outcome,
                      IsValueOperation(c.calls[step]) ? CardOutcome::Unknown : CardOutcome::Failed);
        }
    }
}

TEST_F(CardTransactionsTest, AnotherCardOnTheReaderIsNotTouched) {
    // This serial differs from the fake card's, so the select finds another card.
    const uint32_t readSerial = 0x11111111;  // the card the window read before
    for (const ValueCase& c : GoodValueCases()) {
        SCOPED_TRACE(c.name);
        FakeReaderSdk other;
        FillCard(other.card);
        ValueChange change;
        EXPECT_EQ(c.run(0, c.model, 1250, readSerial, &change), -1);
        EXPECT_EQ(change.outcome, CardOutcome::OtherCard);
        // The select is call 1 on dc_ models (dc_card) and call 3 on rf_ models (rf_select). The
        // transaction ends right after it, and block 12 keeps its balance.
        const std::size_t selected = c.calls[1].find("dc_card") != std::string::npos ? 1 : 3;
        EXPECT_EQ(other.calls, FailedAt(c.calls, selected, c.model));
        EXPECT_EQ(other.card.Value(12), 12345u);
    }
}

// The value block wraps at 32 bits: a debit below zero or a credit past the top is refused in
// the session, after the balance was read and before anything is written.
TEST_F(CardTransactionsTest, ChangesThatWouldWrapAreRefusedInTheSession) {
    // Each pair sits on both sides of a limit. 1249 - 1250 would wrap to 4,294,967,295 and is
    // refused, while 1250 - 1250 = 0 is allowed. UINT32_MAX - 1249 + 1250 would wrap to 0 and is
    // refused, while UINT32_MAX - 1250 + 1250 = UINT32_MAX is allowed.
    const struct {
        const char* name;
        ValueTransaction run;
        uint32_t balance;
        uint32_t cents;
        CardOutcome outcome;
    } cases[] = {
        {"debit of one cent more than the balance", DecMemberCard, 1249, 1250,
         CardOutcome::BalanceTooLow},
        {"debit of the whole balance", DecMemberCard, 1250, 1250, CardOutcome::Done},
        {"debit from an empty card", DecMemberCard, 0, 1, CardOutcome::BalanceTooLow},
        {"credit one cent past the top", IncMemberCard, UINT32_MAX - 1249, 1250,
         CardOutcome::BalanceTooHigh},
        {"credit up to the top", IncMemberCard, UINT32_MAX - 1250, 1250, CardOutcome::Done},
    };
    // A refused change ends right after readval, so no decrement or increment is ever sent.
    const Calls upToBalance{"KXD103 dc_init(100,0)", "KXD103 dc_card(7,0)",
                            "KXD103 dc_load_key(7,0,3,FFFFFFFFFFFF)",
                            "KXD103 dc_authentication(7,0,3)", "KXD103 dc_readval(7,12)"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeReaderSdk sdk;
        sdk.card.SetValue(12, c.balance);
        ValueChange change;
        const int result = c.run(0, "KXD103", c.cents, sdk.card.serial, &change);
        EXPECT_EQ(change.outcome, c.outcome);
        // balanceBefore is filled for refused changes as well as for done ones.
        EXPECT_EQ(change.balanceBefore, c.balance);
        if (c.outcome == CardOutcome::Done) {
            EXPECT_EQ(result, 0);
            continue;
        }
        EXPECT_EQ(result, -1);
        EXPECT_EQ(sdk.calls, FailedAt(upToBalance, upToBalance.size() - 1, "KXD103"));
        EXPECT_EQ(sdk.card.Value(12), c.balance);
    }
}

TEST_F(CardTransactionsTest, HaltResultDoesNotFailTheChange) {
    // A nonzero halt result, here 5, still lets the debit return 0.
    fake.Return("KXD103 dc_halt(7)", 5);
    EXPECT_EQ(DecMemberCard(0, "KXD103", 100, fake.card.serial), 0);
}

}  // namespace
}  // namespace kx::test
