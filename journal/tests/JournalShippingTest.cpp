#include "journal/JournalShipping.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "../../settings/tests/TempFolder.h"
#include "JournalFixtures.h"
#include "journal/BackgroundShip.h"
#include "journal/JournalFile.h"
#include "journal/RememberedHead.h"
#include "journal/TerminalJournal.h"
#include "settings/TerminalOptions.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::GoodRead;
using testing::PayCounter;
using testing::TempFolder;
using testing::TickingClock;

TEST(ShipLock, OneHolderAtATimeAndFreeAgainWhenLetGo) {
    TempFolder folder;
    const fs::path journal = folder.path() / "KXJournal.db";
    {
        auto first = ShipLock::TryTake(journal);
        ASSERT_TRUE(first);
        EXPECT_FALSE(ShipLock::TryTake(journal));
        EXPECT_TRUE(fs::exists(ShipLockPath(journal)));
        const ShipLock moved(std::move(*first));
        first.reset();  // a moved-from lock lets nothing go
        EXPECT_FALSE(ShipLock::TryTake(journal));
    }
    EXPECT_TRUE(ShipLock::TryTake(journal));
}

TEST(RecordShipped, KeepsTheLastSeqPerCentralDatabaseBesideTheChain) {
    TempFolder folder;
    const fs::path file = folder.path() / "KXJournal.db";
    CounterJournal journal(file, PayCounter(), TickingClock());
    journal.RecordObservation(GoodRead("1A2B3C4D", 100));
    journal.RecordObservation(GoodRead("1A2B3C4D", 100));
    EXPECT_EQ(JournalFile(file).ShippedTo("central-a"), 0);
    RecordShipped(file, "central-a", 1);
    RecordShipped(file, "central-a", 2);
    RecordShipped(file, "central-b", 1);
    EXPECT_EQ(JournalFile(file).ShippedTo("central-a"), 2);
    EXPECT_EQ(JournalFile(file).ShippedTo("central-b"), 1);
    EXPECT_TRUE(journal.VerifyIntegrity().whole());
    EXPECT_EQ(JournalFile(file).RowsAfter(1, 10).size(), 1u);
}

TEST(RecordShipped, NeverMakesAJournal) {
    TempFolder folder;
    try {
        RecordShipped(folder.path() / "KXJournal.db", "central-a", 1);
        FAIL() << "a journal was made";
    } catch (const JournalError&) {
    }
    EXPECT_FALSE(fs::exists(folder.path() / "KXJournal.db"));
}

#ifndef _WIN32

// A program folder whose "kxaudit" only notes that it ran, and with what.
class BackgroundShipTest : public ::testing::Test {
  protected:
    void SetUp() override {
        fs::create_directories(folder_.path() / "DataBase");
        std::ofstream(folder_.path() / "kxaudit")
            << "#!/bin/sh\necho \"$@\" >> '" << Ran().string() << "'\n";
        fs::permissions(folder_.path() / "kxaudit", fs::perms::owner_all);
    }
    void Settings(const std::string& journalSection) {
        std::ofstream(SettingsFilePath(folder_.path()))
            << "[KXOption]\r\nShopID=0042\r\n[KXJournal]\r\n"
            << journalSection;
    }
    void MakeJournal() {
        CounterJournal(Journal(), PayCounter()).RecordObservation(GoodRead("1A2B3C4D", 1));
    }
    fs::path Journal() const { return folder_.path() / "DataBase" / "KXJournal.db"; }
    fs::path Ran() const { return folder_.path() / "ran"; }
    // What the background kxaudit wrote, once it has had time to run.
    std::string WhatRan() const {
        for (int i = 0; i < 100 && !fs::exists(Ran()); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return testing::ReadBytes(Ran());
    }

    TempFolder folder_;
};

TEST_F(BackgroundShipTest, StartsKxauditShipWhenShippingIsOn) {
    Settings("Central=1\r\n");
    MakeJournal();
    EXPECT_TRUE(StartBackgroundShip(folder_.path()));
    EXPECT_EQ(WhatRan(), "ship\n");
}

TEST_F(BackgroundShipTest, ATerminalStartsAShipAfterEachPaymentOrRechargeItRecords) {
    for (const char* central : {"0", "1"}) {
        Settings(std::string("Central=") + central + "\r\n");
        TerminalJournal terminal = TerminalJournal::ForProgram(folder_.path(), "KXNetPayTerminal");
        EXPECT_EQ(terminal.RecordRead(TCardCheck::ccOk, TMemberRecord{}, false), "");
        const auto intent = terminal.BeginIntent("1A2B3C4D", 1000, 100, ValueDirection::Debit);
        EXPECT_EQ(
            terminal.RecordChange(intent, {ValueOutcome::Done, 1000}, {CardSettlement::Done, 900}),
            "");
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
        fs::remove(SettingsFilePath(folder_.path()));
        fs::remove(Journal());
        fs::remove(RememberedHeadFile(Journal()));  // a new installation
        if (c.journalSection) {
            Settings(c.journalSection);
        }
        if (c.journal) {
            MakeJournal();
        }
        const std::optional<ShipLock> lock = c.locked ? ShipLock::TryTake(Journal()) : std::nullopt;
        EXPECT_FALSE(StartBackgroundShip(folder_.path())) << c.name;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(fs::exists(Ran()));
}

#endif

}  // namespace
}  // namespace kx
