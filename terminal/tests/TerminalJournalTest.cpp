// The journal as the terminal windows use it, and the background ship it starts.

#include "terminal/TerminalJournal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "DescribedRows.h"
#include "JournalFixtures.h"
#include "journal/JournalShipping.h"
#include "journal/RememberedHead.h"
#include "settings/TerminalOptions.h"
#include "terminal/BackgroundShip.h"
#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// The information terminal's read between a payment's intent and its card call, or after its
// answer was lost, settles nothing: only the payment's own outcome, or its own window's read.
TEST(TerminalJournal, AnotherProgramsReadNeverSettlesAnIntent) {
    const char* const kSerial = "1A2B3C4D";
    testing::TempFolder folder;
    const fs::path file = folder.path() / "KXJournal.db";
    // Two counters with different identities write into one shared file, each with its own ticking
    // clock.
    TerminalJournal pay(CounterJournal(file, testing::PayCounter(), testing::TickingClock()));
    TerminalJournal info(
        CounterJournal(file, {"0042", "07", "KXNetInfoTerminal"}, testing::TickingClock()));
    TMemberRecord card;
    card.MemberCode = kSerial;
    card.StoreMoney = 10000;
    // Becomes row 1: a debit of 1000 from a read balance of 10000.
    const auto made = pay.BeginIntent(kSerial, 10000, 1000, MoneyDirection::Debit);
    // The info terminal's read lands between the intent and its outcome as row 2, and it settles
    // nothing.
    EXPECT_EQ(info.RecordRead(TCardCheck::ccOk, card, true), "");
    // Done with a settled balance of 9000 gives row 3, "outcome of 1 done balance 9000".
    EXPECT_EQ(pay.RecordChange(made, {CardOutcome::Done, 10000}, {CardOutcome::Done, 9000}), "");

    const auto lost = pay.BeginIntent(kSerial, 9000, 1000, MoneyDirection::Debit);
    // The answer is lost and nothing settled it, so only row 5, "outcome of 4 unknown", is written
    // and no confirmation follows.
    EXPECT_EQ(
        pay.RecordChange(lost, {CardOutcome::Unknown, 9000}, {CardOutcome::Unknown, std::nullopt}),
        "");
    card.StoreMoney = 8000;
    // The info terminal sees the expected 9000 - 1000 = 8000 as row 6, yet intent 4 is still open.
    EXPECT_EQ(info.RecordRead(TCardCheck::ccOk, card, false), "");
    // Only the paying window's own ConfirmHeld writes row 7, "applied balance 8000".
    EXPECT_EQ(pay.ConfirmHeld(lost, 8000).settlement, Settlement::Applied);
    EXPECT_EQ(testing::Described(file),
              (std::vector<std::string>{
                  "1 intent 1A2B3C4D debit 1000 balance 10000",
                  "2 read 1A2B3C4D ccOk balance 10000 points 0", "3 outcome of 1 done balance 9000",
                  "4 intent 1A2B3C4D debit 1000 balance 9000", "5 outcome of 4 unknown",
                  "6 read 1A2B3C4D ccOk balance 8000 points 0",
                  "7 confirmation of 4 applied balance 8000"}));
}

// A counter folder bound to its journal (Bind=1): its copy, or the same folder on another
// machine, sets the journal aside and goes on in a linked one, and says so; switched off, the
// journal is as it always was.
TEST(TerminalJournal, ABoundCounterFolderCopiedOrMovedGoesOnInALinkedJournal) {
    testing::TempFolder temp;
    // Writes a counter folder's settings with ShopID and FrontID and the given [KXJournal] lines.
    const auto counterFolder = [&](const char* name, const char* journalSection) {
        const fs::path folder = temp.path() / name;
        fs::create_directories(folder / "DataBase");
        // Binary: a text stream on Windows would write each \r\n as \r\r\n.
        std::ofstream(SettingsFilePath(folder), std::ios::binary)
            << "[KXOption]\r\nShopID=0042\r\nFrontID=07\r\n[KXJournal]\r\n"
            << journalSection;
        return folder;
    };
    TMemberRecord card;
    card.MemberCode = "1A2B3C4D";
    card.StoreMoney = 100;

    const fs::path first = counterFolder("first", "Bind=1\r\n");
    // The first write creates the journal and binds it to folder "first" on machine-a.
    TerminalJournal::ForProgram(first, "KXNetPayTerminal", "machine-a")
        .RecordRead(TCardCheck::ccOk, card, false);
    const fs::path copied = temp.path() / "copied";
    // Copied after binding, so the copy carries a journal bound to "first".
    fs::copy(first, copied, fs::copy_options::recursive);
    // Same folder and same machine: nothing is reported.
    EXPECT_EQ(TerminalJournal::ForProgram(first, "KXNetPayTerminal", "machine-a").ProblemAtStart(),
              "");

    // The copied folder finds a journal bound elsewhere, sets it aside and continues in a linked
    // journal.
    const std::string copy =
        TerminalJournal::ForProgram(copied, "KXNetPayTerminal", "machine-a").ProblemAtStart();
    EXPECT_NE(copy.find("was kept by another installation (it is bound to another folder): it is "
                        "set aside as KXJournal.sealed-"),
              std::string::npos)
        << copy;
    EXPECT_NE(copy.find("goes on in a new journal linked to it."), std::string::npos) << copy;
    const fs::path journal = first / "DataBase" / "KXJournal.db";
    // The original folder opened on machine-b is rebound too, and the message leaves the old
    // machine's name out.
    const std::string moved =
        TerminalJournal::ForProgram(first, "KXNetInfoTerminal", "machine-b").ProblemAtStart();
    EXPECT_NE(moved.find("(it is bound to another machine)"), std::string::npos) << moved;
    EXPECT_EQ(moved.find("machine-a"), std::string::npos) << "the machine's id stays off screen";
    // The new journal in "first" starts with exactly two rows.
    EXPECT_EQ(testing::Described(journal).size(), 2u) << "the binding and the link";

    // Without Bind=1 no binding rows are written: the journal holds the read alone.
    const fs::path unbound = counterFolder("unbound", "");
    TerminalJournal::ForProgram(unbound, "KXNetPayTerminal", "machine-a")
        .RecordRead(TCardCheck::ccOk, card, false);
    EXPECT_EQ(testing::Described(unbound / "DataBase" / "KXJournal.db"),
              (std::vector<std::string>{"1 read 1A2B3C4D ccOk balance 100 points 0"}));
}

#ifndef _WIN32

// A program folder whose "kxaudit" only notes that it ran, and with what.
class BackgroundShipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_.path() / "DataBase");
        std::ofstream(folder_.path() / "kxaudit")
            << "#!/bin/sh\necho \"$@\" >> '" << Ran().string() << "'\n";
        // Sets the owner's permission bits, including execute, so the script can run.
        fs::permissions(folder_.path() / "kxaudit", fs::perms::owner_all);
    }
    void Settings(const std::string& journalSection) {
        // No binary mode is needed here, because this fixture only builds off Windows.
        std::ofstream(SettingsFilePath(folder_.path()))
            << "[KXOption]\r\nShopID=0042\r\n[KXJournal]\r\n"
            << journalSection;
    }
    void MakeJournal() {
        // Writes one read, so a journal file exists for a ship to find.
        CounterJournal(Journal(), testing::PayCounter())
            .RecordObservation(testing::GoodRead("1A2B3C4D", 1));
    }
    fs::path Journal() const { return folder_.path() / "DataBase" / "KXJournal.db"; }
    fs::path Ran() const { return folder_.path() / "ran"; }
    // What the background kxaudit wrote, once it has had time to run.
    std::string WhatRan() const {
        // Waits up to 100 × 20 ms = 2 s for the script to write.
        for (int i = 0; i < 100 && !fs::exists(Ran()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return testing::ReadBytes(Ran());
    }

    testing::TempFolder folder_;
};

TEST_F(BackgroundShipTest, StartsKxauditShipWhenShippingIsOn) {
    Settings("Central=1\r\n");
    MakeJournal();
    // Returns true when a ship was started.
    EXPECT_TRUE(StartBackgroundShip(folder_.path()));
    EXPECT_EQ(WhatRan(), "ship\n");
}

TEST_F(BackgroundShipTest, ATerminalStartsAShipAfterEachPaymentOrRechargeItRecords) {
    // Both settings run in the same folder and journal. With Central=0 no ship starts, so exactly
    // one "ship" line is expected.
    for (const char* central : {"0", "1"}) {
        Settings(std::string("Central=") + central + "\r\n");
        // Built through ForProgram, so programFolder_ is set and RecordChange can start a ship.
        TerminalJournal terminal = TerminalJournal::ForProgram(folder_.path(), "KXNetPayTerminal");
        EXPECT_EQ(terminal.RecordRead(TCardCheck::ccOk, TMemberRecord{}, false), "");
        const auto intent = terminal.BeginIntent("1A2B3C4D", 1000, 100, MoneyDirection::Debit);
        EXPECT_EQ(
            terminal.RecordChange(intent, {CardOutcome::Done, 1000}, {CardOutcome::Done, 900}), "");
    }
    EXPECT_EQ(WhatRan(), "ship\n");  // Central=1 only
}

TEST_F(BackgroundShipTest, StartsNothingWhenShippingIsOffOrAShipRuns) {
    struct Case {
        const char* name;
        const char* journalSection;
        bool journal;
        bool locked;
    };
    const Case cases[] = {
        {"no settings file", nullptr, true, false},
        {"Central missing", "", true, false},
        {"Central=0", "Central=0\r\n", true, false},
        {"journal off", "Central=1\r\nEnabled=0\r\n", true, false},
        {"no journal yet", "Central=1\r\n", false, false},
        {"a ship running", "Central=1\r\n", true, true},
    };
    for (const Case& c : cases) {
        // Each case starts from a new installation: no settings, no journal and no remembered
        // head.
        fs::remove(SettingsFilePath(folder_.path()));
        fs::remove(Journal());
        fs::remove(RememberedHeadFile(Journal()));  // a new installation
        if (c.journalSection) {
            Settings(c.journalSection);
        }
        if (c.journal) {
            MakeJournal();
        }
        // The lock stays held until the end of the iteration, covering the StartBackgroundShip
        // call.
        const std::optional<ShipLock> lock = c.locked ? ShipLock::TryTake(Journal()) : std::nullopt;
        EXPECT_FALSE(StartBackgroundShip(folder_.path())) << c.name;
    }
    // Gives any script that was started 200 ms to leave its mark before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(Ran()));
}

#endif

}  // namespace
}  // namespace kx
