/*
 * Tests the fault script and trace formatting. ParseFault turns one line into a fail, leave, lose
 * or place fault, and FaultScript hands out matching faults from a file one at a time, removing
 * each taken line from it. The last test checks how trace lines join arguments, mask keys and
 * append results.
 */
#include "simreader/FaultScript.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "simreader/TraceLine.h"
#include "testing/TempFolder.h"

namespace kx::sim {
namespace {

TEST(ParseFault, ReadsEveryKindAndRejectsTheRest) {
    // A fail line carries a function and a non-zero status; extra blanks around the words are
    // allowed.
    const auto fail = ParseFault("fail dc_read 3");
    ASSERT_TRUE(fail);
    EXPECT_EQ(fail->kind, Fault::Kind::Fail);
    EXPECT_EQ(fail->function, "dc_read");
    EXPECT_EQ(fail->status, 3);
    EXPECT_EQ(ParseFault("  fail   rf_select   -2 ")->status, -2);
    const auto leave = ParseFault("leave dc_decrement");
    ASSERT_TRUE(leave);
    EXPECT_EQ(leave->kind, Fault::Kind::Leave);
    EXPECT_EQ(leave->function, "dc_decrement");

    const auto lose = ParseFault("lose dc_decrement 1");
    ASSERT_TRUE(lose);
    EXPECT_EQ(lose->kind, Fault::Kind::Lose);
    EXPECT_EQ(lose->function, "dc_decrement");
    EXPECT_EQ(lose->status, 1);
    // The dump's path may hold blanks; the last " after " ends it.
    const auto place = ParseFault("place /tmp/my cards/b after all.mfd after dc_card");
    ASSERT_TRUE(place);
    EXPECT_EQ(place->kind, Fault::Kind::Place);
    EXPECT_EQ(place->dump, "/tmp/my cards/b after all.mfd");
    EXPECT_EQ(place->function, "dc_card");
    // A trailing carriage return is dropped, so files with Windows line ends parse.
    EXPECT_EQ(ParseFault("place b.mfd after dc_card\r")->function, "dc_card");

    // Refused: empty and comment lines, missing, zero or non-numeric statuses, 40000 although -2
    // is accepted, unknown kinds, extra words, and place lines lacking a dump or a function.
    for (const char* bad :
         {"", "# fail dc_read 3", "fail dc_read", "fail dc_read 0", "fail dc_read x",
          "fail dc_read 3x", "fail dc_read 40000", "leave", "leave dc_read 3", "crash dc_read 3",
          "fail dc_read 3 4", "lose dc_read", "lose dc_read 0", "place b.mfd", "place b.mfd after",
          "place after dc_card", "place  after dc_card", "place b.mfd after dc_card x"}) {
        EXPECT_FALSE(ParseFault(bad)) << "'" << bad << "'";
    }
}

std::string Contents(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(FaultScript, EachFaultFiresOnceInOrderAndLeavesTheOthers) {
    testing::TempFolder folder;
    const auto file = folder.path() / "faults";
    // Faults for one function are taken in file order, each kind by its own Take call; comments
    // and unparsable lines are kept when taken lines are removed.
    std::ofstream(file) << "# torn debit\nfail dc_read 4\nleave dc_read\nfail dc_read 5\nbogus\n";
    const FaultScript script(file);

    EXPECT_EQ(script.TakeFailure("dc_card"), std::nullopt);
    EXPECT_EQ(script.TakeFailure("dc_read"), 4);
    EXPECT_TRUE(script.TakeLeave("dc_read"));
    EXPECT_FALSE(script.TakeLeave("dc_read"));
    EXPECT_EQ(script.TakeFailure("dc_read"), 5);
    EXPECT_EQ(script.TakeFailure("dc_read"), std::nullopt);
    // Only the three taken lines are gone from the file.
    EXPECT_EQ(Contents(file), "# torn debit\nbogus\n");
}

TEST(FaultScript, LossesAndPlacementsAreTakenByTheirOwnKind) {
    testing::TempFolder folder;
    const auto file = folder.path() / "faults";
    std::ofstream(file) << "place b.mfd after dc_card\nlose dc_card 1\nfail dc_card 2\n";
    const FaultScript script(file);

    // TakeLoss passes over the place line before it, and the fail line is left for TakeFailure.
    EXPECT_EQ(script.TakeLoss("dc_card"), 1);
    EXPECT_EQ(script.TakeLoss("dc_card"), std::nullopt);
    EXPECT_EQ(script.TakePlacement("dc_card"), std::filesystem::path("b.mfd"));
    EXPECT_EQ(script.TakePlacement("dc_card"), std::nullopt);
    EXPECT_EQ(Contents(file), "fail dc_card 2\n");
}

TEST(FaultScript, NoFileNoFaults) {
    testing::TempFolder folder;
    // A missing file yields no faults of any kind.
    const FaultScript script(folder.path() / "faults");
    EXPECT_EQ(script.TakeFailure("dc_read"), std::nullopt);
    EXPECT_FALSE(script.TakeLeave("dc_read"));
}

TEST(TraceLine, FormatsArgumentsKeysAndResults) {
    const uint8_t key[6] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    const uint8_t mixed[6] = {0x00, 0x1A, 0xB2, 0x3c, 0x09, 0xF0};
    // Arguments are joined with ", ", a uint8 prints as a number, and a missing result drops the "
    // = " part.
    EXPECT_EQ(TraceLine("dc_init", TraceArguments(int16_t{100}, int32_t{0}), 7),
              "dc_init(100, 0) = 7");
    EXPECT_EQ(TraceLine("dc_load_key",
                        TraceArguments(int32_t{7}, uint8_t{0}, uint8_t{0}, TraceKey{key}), 0),
              "dc_load_key(7, 0, 0, FFFFFFFFFFFF) = 0");
    // Any key but the public transport key is a secret: the trace masks it.
    EXPECT_EQ(TraceArguments(TraceKey{mixed}), "************");
    EXPECT_EQ(TraceLine("dc_beep", TraceArguments(int32_t{7}, uint16_t{30}), std::nullopt),
              "dc_beep(7, 30)");
    // A negative value and the full unsigned range print in decimal.
    EXPECT_EQ(TraceLine("rf_select", TraceArguments(int32_t{-1}, uint32_t{4294967295u}), -2),
              "rf_select(-1, 4294967295) = -2");
    // A null key prints as NULL, as TraceArgument does.
    EXPECT_EQ(TraceArguments(TraceKey{nullptr}), "NULL");
}

}  // namespace
}  // namespace kx::sim
