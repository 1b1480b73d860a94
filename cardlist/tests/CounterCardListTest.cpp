/*
 * Tests how CounterCardList reads a card list from a temporary installation folder and answers
 * Check with a blocked reason and a problem text. Each test writes DataBase/KXConF.ini through
 * Settings, writes the list file with WriteCardListFile or raw bytes, and then calls Check through
 * ForProgram.
 */
#include "cardlist/CounterCardList.h"

#include <gtest/gtest.h>

#include "cardlist/CardListFile.h"
#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::WriteBytes;

const char* kCentralOn = "[KXJournal]\r\nCentral=1\r\n";

// A list at `version` that blocks one serial; the version shows up later in the problem text
// ("version 3").
CardList Blocking(int64_t version, const std::string& serial, const std::string& reason) {
    CardList list;
    list.version = version;
    list.blocked[serial] = reason;
    return list;
}

class CounterCardListTest : public ::testing::Test {
  protected:
    void Settings(const std::string& text) const {
        // Makes DataBase first so that writing the settings file has a folder to go into.
        fs::create_directories(folder_.path() / "DataBase");
        WriteBytes(folder_.path() / "DataBase" / "KXConF.ini", text);
    }
    fs::path ListFile() const { return CardListFilePath(folder_.path()); }

    TempFolder folder_;
};

// Without Central=1, a list on disk blocks nothing. With File=Logs\J.db, the list file moves into
// that journal's folder.
TEST_F(CounterCardListTest, OnOnlyWhereTheInstallationShipsToTheCentralDatabase) {
    Settings(kCentralOn);
    WriteCardListFile(ListFile(), Blocking(3, "0A0B0C0D", "挂失"));
    EXPECT_EQ(ListFile(), folder_.path() / "DataBase" / "KXCardList.txt");
    EXPECT_EQ(CounterCardList::ForProgram(folder_.path()).Check("0A0B0C0D").blockedReason, "挂失");
    EXPECT_EQ(CounterCardList::ForProgram(folder_.path()).Check("0A0B0C0E").blockedReason,
              std::nullopt);
    for (const char* off : {"", "[KXJournal]\r\nCentral=0\r\n"}) {
        // Each pass overwrites the settings, so the list file from before stays in place.
        Settings(off);
        EXPECT_EQ(CounterCardList::ForProgram(folder_.path()).Check("0A0B0C0D").blockedReason,
                  std::nullopt)
            << off;
    }
    // Beside a journal elsewhere.
    Settings(std::string(kCentralOn) + "File=Logs\\J.db\r\n");
    EXPECT_EQ(ListFile(), folder_.path() / "Logs" / "KXCardList.txt");
}

TEST_F(CounterCardListTest, NothingPulledYetBlocksNothingAndSaysNothing) {
    Settings(kCentralOn);
    // With no list file at all, nothing is blocked and no problem is reported.
    const CounterCardList::Verdict verdict =
        CounterCardList::ForProgram(folder_.path()).Check("0A0B0C0D");
    EXPECT_EQ(verdict.blockedReason, std::nullopt);
    EXPECT_EQ(verdict.problem, "");
}

TEST_F(CounterCardListTest, CopyThatFailsItsCheckLeavesTheLastGoodOneInUse) {
    Settings(kCentralOn);
    // Made before any list file exists, so it picks up the file at each Check.
    CounterCardList list = CounterCardList::ForProgram(folder_.path());
    WriteCardListFile(ListFile(), Blocking(3, "0A0B0C0D", "挂失"));
    ASSERT_EQ(list.Check("0A0B0C0D").blockedReason, "挂失");

    // Edited by hand: unblocked without a matching hash.
    std::string text = CardListText(Blocking(4, "0A0B0C0E", "other"));
    // Swaps one 8-character serial for another of the same length, so the file still parses and
    // only its hash check fails.
    text.replace(text.find("0A0B0C0E"), 8, "11111111");
    WriteBytes(ListFile(), text);
    CounterCardList::Verdict verdict = list.Check("0A0B0C0D");
    EXPECT_EQ(verdict.blockedReason, "挂失");
    EXPECT_NE(verdict.problem.find("failed its check (its hash does not match its contents)"),
              std::string::npos)
        << verdict.problem;
    EXPECT_NE(verdict.problem.find("version 3 read before stays in use"), std::string::npos);
    // The bad copy's serial is not blocked, because the version 3 list stays in use.
    EXPECT_EQ(list.Check("11111111").blockedReason, std::nullopt);

    // A program started after the bad copy has no good one.
    verdict = CounterCardList::ForProgram(folder_.path()).Check("0A0B0C0D");
    EXPECT_EQ(verdict.blockedReason, std::nullopt);
    EXPECT_NE(verdict.problem.find("no card is refused until kxaudit pull brings a good one"),
              std::string::npos)
        << verdict.problem;

    // The next good pull is taken up at the next check.
    WriteCardListFile(ListFile(), Blocking(5, "0A0B0C0E", "挂失"));
    verdict = list.Check("0A0B0C0E");
    EXPECT_EQ(verdict.blockedReason, "挂失");
    EXPECT_EQ(verdict.problem, "");
    // Version 5 replaces the whole list, so 0A0B0C0D is no longer blocked.
    EXPECT_EQ(list.Check("0A0B0C0D").blockedReason, std::nullopt);
}

}  // namespace
}  // namespace kx
