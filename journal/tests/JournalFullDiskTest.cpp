// A full disk: a tmpfs of 512 KB in a mount namespace of this test process only (root, Linux).

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "JournalFixtures.h"
#include "journal/CounterJournal.h"
#include "testing/FileBytes.h"
#include "testing/TempFolder.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using testing::IntentFailure;
using testing::PayCounter;
using testing::TempFolder;
using testing::TickingClock;
using testing::WriteBytes;
using Reason = JournalError::Reason;

// A small file system of its own, in a mount namespace of this test process only.
class SmallDisk {
  public:
    // If any of the three steps fails, the reason and errno text are kept in skip_ rather than
    // thrown, so the test can skip itself on a machine that does not allow them.
    explicit SmallDisk(const fs::path& where) : where_(where) {
        fs::create_directories(where);
        // unshare moves the whole test process into a new mount namespace. "/" is then made
        // recursively private, so the tmpfs mounted next is not propagated back to the namespace
        // the process came from.
        if (unshare(CLONE_NEWNS) != 0) {
            skip_ = std::string("no private mount namespace: ") + std::strerror(errno);
        } else if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                   mount("tmpfs", where.c_str(), "tmpfs", 0, "size=512k") != 0) {
            skip_ = std::string("no tmpfs in the private namespace: ") + std::strerror(errno);
        } else {
            // Set only when both mounts succeeded, so the destructor never unmounts something this
            // object did not mount.
            mounted_ = true;
        }
    }
    ~SmallDisk() {
        if (mounted_) {
            umount(where_.c_str());
        }
    }
    const std::string& skipReason() const { return skip_; }

  private:
    fs::path where_;
    std::string skip_;
    bool mounted_ = false;
};

TEST(JournalFailure, AFullDiskRefusesTheIntentAndLosesNoCommittedRow) {
    TempFolder temp;
    const SmallDisk disk(temp.path() / "disk");
    if (!disk.skipReason().empty()) {
        GTEST_SKIP() << disk.skipReason();
    }
    const fs::path file = temp.path() / "disk" / "KXJournal.db";
    const fs::path ballast = temp.path() / "disk" / "ballast";
    // The ballast takes 128 KB of the 512 KB disk. Deleting it later frees room without touching
    // the journal's own file.
    WriteBytes(ballast, std::string(128 * 1024, '\0'));

    CounterJournal journal(file, PayCounter(), TickingClock());
    size_t written = 0;
    std::optional<JournalError> full;
    // Writes intents until one throws. The 100000 bound ends the loop if the disk never fills.
    // written counts only the intents that succeeded.
    while (!full && written < 100000) {
        full = IntentFailure(journal);
        written += full ? 0 : 1;
    }
    ASSERT_TRUE(full) << "the disk never filled";
    EXPECT_EQ(full->reason(), Reason::DiskFull) << full->what();
    EXPECT_NE(std::string(full->what()).find("the disk is full"), std::string::npos);
    EXPECT_GT(written, 0u);

    fs::remove(ballast);
    EXPECT_FALSE(IntentFailure(journal)) << "writes again once there is room";
    const JournalFile reread(file);
    // Each intent committed before the disk filled, plus the one written after the ballast went,
    // must be there. With 300 successes, for example, 301 rows are expected. The failed write must
    // leave no partial row behind.
    EXPECT_EQ(reread.Rows().size(), written + 1);
    EXPECT_TRUE(reread.Verify().whole()) << reread.Verify().problem;
}

}  // namespace
}  // namespace kx
