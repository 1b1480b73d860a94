/*
 * Tests SimReader against card dumps written into a fresh temporary folder, with the reader's own
 * folder under it. TransportCard builds a dump whose sector trailers all carry the transport key
 * and whose block 12 holds a value block with a chosen balance. Each test opens a handle and then
 * selects, loads a key and authenticates before it works a value block. Afterwards it checks both
 * the reader's status codes and the balance read back from the dump on disk. Other reader objects,
 * threads or forked processes on the same folder stand in for other programs sharing the reader.
 */
#include "simreader/SimReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "mifare/ValueBlock.h"
#include "simreader/DumpFile.h"
#include "testing/TempFolder.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace kx::sim {
namespace {

// The key that TransportCard writes as both key A and key B of every trailer.
constexpr Key kTransportKey{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// The serial goes into bytes 0..3 low byte first, so 0x1A2B3C4D is stored as 4D 3C 2B 1A.
CardBytes TransportCard(uint32_t serial, int32_t balance) {
    CardBytes bytes{};
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<uint8_t>(serial >> (8 * i));
    }
    for (int sector = 0; sector < kSectorCount; ++sector) {
        // TrailerOfSector gives a block number; multiplying by kBlockSize turns it into a byte
        // offset into the dump.
        const int trailer = TrailerOfSector(sector) * kBlockSize;
        std::fill_n(bytes.begin() + trailer, 6, 0xFF);
        // Bytes 6..9 between the two keys are the trailer's access bytes, the same for every
        // sector.
        bytes[trailer + 6] = 0xFF;
        bytes[trailer + 7] = 0x07;
        bytes[trailer + 8] = 0x80;
        bytes[trailer + 9] = 0x69;
        std::fill_n(bytes.begin() + trailer + 10, 6, 0xFF);
    }
    // Block 12 falls in sector 3, which is why the tests authenticate sector 3 before working
    // block 12.
    const Block value = mifare::EncodeValueBlock({balance, 12});
    std::copy(value.begin(), value.end(), bytes.begin() + 12 * kBlockSize);
    return bytes;
}

class SimReaderTest : public ::testing::Test {
  protected:
    // The reader's folder sits inside the test folder, so a listing of the test folder shows
    // "SimReader" beside the dump.
    SimReaderTest() : reader_(ReaderFolder(folder_.path() / "SimReader")) {}

    std::filesystem::path WriteCard(const std::string& name, uint32_t serial, int32_t balance) {
        const auto path = folder_.path() / name;
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions
        // returning void.
        EXPECT_TRUE(WriteDump(path, TransportCard(serial, balance)));
        return path;
    }

    std::filesystem::path PlaceCard(uint32_t serial = 0x1A2B3C4D, int32_t balance = 1000) {
        const auto path = WriteCard("card.mfd", serial, balance);
        reader_.Folder().PlaceCard(path);
        return path;
    }

    // Selects the card and opens sector 3 with the transport key A.
    SimStatus OpenSector3(int32_t handle) {
        // Stops at the first step that fails and returns its status, so a caller can tell which
        // step went wrong.
        uint32_t serial = 0;
        SimStatus status = reader_.SelectCard(handle, serial);
        if (status == kOk) {
            status = reader_.LoadKey(handle, KeyType::A, 3, kTransportKey);
        }
        return status == kOk ? reader_.Authenticate(handle, KeyType::A, 3) : status;
    }

    int32_t BalanceOnDisk(const std::filesystem::path& dump) {
        // Reads the file afresh on each call, so it shows what the reader last wrote to disk.
        const auto bytes = ReadDump(dump);
        return mifare::DecodeValueBlock(std::span<const uint8_t, kBlockSize>(
                                            bytes->data() + 12 * kBlockSize, kBlockSize))
            ->value;
    }

    testing::TempFolder folder_;
    SimReader reader_;
};

TEST_F(SimReaderTest, HandlesCountFromOneAndCloseOnce) {
    const int32_t first = reader_.Open();
    const int32_t second = reader_.Open();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(reader_.Close(first), kOk);
    // A second close of the same handle is refused, and so is any other call on it.
    EXPECT_EQ(reader_.Close(first), kBadHandle);
    EXPECT_EQ(reader_.Beep(first), kBadHandle);
    // With every handle closed, numbering starts at 1 again.
    EXPECT_EQ(reader_.Open(), 1);
}

// Another program (here another reader object on the same folder) waits while this one holds
// the reader from its first open to its last close, then finds it busy.
TEST_F(SimReaderTest, AReaderServesOneProgramFromOpenToClose) {
    PlaceCard();
    // This reader waits only 50 ms for the hold before it reports the reader busy.
    SimReader other(reader_.Folder(), std::chrono::milliseconds(50));
    const int32_t first = reader_.Open();
    const int32_t second = reader_.Open();  // its own handles share the hold
    EXPECT_EQ(second, 2);
    EXPECT_EQ(other.Open(), kBusyReader);
    uint32_t serial = 0;
    // The busy code returned by Open is not a handle that other calls accept.
    EXPECT_EQ(other.SelectCard(kBusyReader, serial), kBadHandle);
    EXPECT_EQ(reader_.Close(first), kOk);
    // The second handle still holds the reader, so closing the first does not release it.
    EXPECT_EQ(other.Open(), kBusyReader);

    // Closed within the other's wait: it gets the reader.
    SimReader patient(reader_.Folder(), std::chrono::seconds(10));
    // Closes the last handle 100 ms into patient's 10 s wait, so Open succeeds while it is still
    // waiting.
    std::thread closing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        reader_.Close(second);
    });
    const int32_t handle = patient.Open();
    closing.join();
    // Handle numbers belong to each reader object, so patient's first handle is 1.
    EXPECT_EQ(handle, 1);
    EXPECT_EQ(patient.SelectCard(handle, serial), kOk);
    EXPECT_EQ(other.Open(), kBusyReader);
    EXPECT_EQ(patient.Close(handle), kOk);
    EXPECT_EQ(other.Open(), 1);
}

TEST_F(SimReaderTest, NoCardMeansNoSelection) {
    const int32_t handle = reader_.Open();
    uint32_t serial = 7;
    EXPECT_EQ(reader_.SelectCard(handle, serial), kNoCard);
    // A failed selection leaves the serial argument untouched.
    EXPECT_EQ(serial, 7u);

    // A placed dump that is gone or not 1024 bytes answers no more than an empty field.
    reader_.Folder().PlaceCard(folder_.path() / "missing.mfd");
    EXPECT_EQ(reader_.SelectCard(handle, serial), kNoCard);
    std::ofstream(folder_.path() / "short.mfd") << "short";
    reader_.Folder().PlaceCard(folder_.path() / "short.mfd");
    EXPECT_EQ(reader_.SelectCard(handle, serial), kNoCard);
}

TEST_F(SimReaderTest, ThreeStepSelectionNeedsTheRightSerial) {
    PlaceCard(0x1A2B3C4D);
    const int32_t handle = reader_.Open();
    uint32_t serial = 0;
    // Anticollision before Request finds no card in the selection sequence.
    EXPECT_EQ(reader_.Anticollision(handle, serial), kNotSelected);
    ASSERT_EQ(reader_.Request(handle), kOk);
    ASSERT_EQ(reader_.Anticollision(handle, serial), kOk);
    EXPECT_EQ(serial, 0x1A2B3C4Du);
    // Select answers only to the serial that anticollision reported.
    EXPECT_EQ(reader_.Select(handle, serial + 1), kNoCard);
    EXPECT_EQ(reader_.Select(handle, serial), kOk);
}

TEST_F(SimReaderTest, AuthenticationNeedsALoadedKeyAndAFreshSelectionAfterFailing) {
    PlaceCard();
    const int32_t handle = reader_.Open();
    uint32_t serial = 0;
    EXPECT_EQ(reader_.Authenticate(handle, KeyType::A, 3), kNotSelected);
    ASSERT_EQ(reader_.SelectCard(handle, serial), kOk);
    EXPECT_EQ(reader_.Authenticate(handle, KeyType::A, 3), kNoKey);
    EXPECT_EQ(reader_.LoadKey(handle, std::nullopt, 3, kTransportKey), kBadArgument);
    ASSERT_EQ(reader_.LoadKey(handle, KeyType::A, 3, Key{1, 2, 3, 4, 5, 6}), kOk);
    EXPECT_EQ(reader_.Authenticate(handle, KeyType::A, 3), kAuthFailed);

    ASSERT_EQ(reader_.LoadKey(handle, KeyType::A, 3, kTransportKey), kOk);
    // The failed attempt dropped the selection, so even the right key is refused until the card is
    // selected again.
    EXPECT_EQ(reader_.Authenticate(handle, KeyType::A, 3), kNotSelected);
    ASSERT_EQ(reader_.SelectCard(handle, serial), kOk);
    EXPECT_EQ(reader_.Authenticate(handle, KeyType::A, 3), kOk);
}

TEST_F(SimReaderTest, ValueChangesReachTheDumpAtOnce) {
    const auto dump = PlaceCard(0x1A2B3C4D, 1000);
    const int32_t handle = reader_.Open();
    ASSERT_EQ(OpenSector3(handle), kOk);
    // The balance may go below zero: 1000 - 1250 = -250, and then -250 + 300 = 50.
    ASSERT_EQ(reader_.Decrement(handle, 12, 1250), kOk);
    EXPECT_EQ(BalanceOnDisk(dump), -250);
    ASSERT_EQ(reader_.Increment(handle, 12, 300), kOk);
    EXPECT_EQ(BalanceOnDisk(dump), 50);
    uint32_t value = 0;
    ASSERT_EQ(reader_.ReadValue(handle, 12, value), kOk);
    EXPECT_EQ(value, 50u);
    // Only the reader folder and the dump remain, so no temporary file is left after the writes.
    std::vector<std::string> left;  // no temporary file among them
    for (const auto& entry : std::filesystem::directory_iterator(dump.parent_path())) {
        left.push_back(entry.path().filename().string());
    }
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"SimReader", "card.mfd"}));
}

TEST_F(SimReaderTest, ADumpThatCannotBeWrittenLeavesTheCardAsItWas) {
    const auto dump = PlaceCard(0x1A2B3C4D, 1000);
    const int32_t handle = reader_.Open();
    ASSERT_EQ(OpenSector3(handle), kOk);
    // The dump cannot be locked for the change.
    std::filesystem::create_directory(reader_.Folder().DumpLockFile());
    EXPECT_EQ(reader_.Decrement(handle, 12, 10), kStorageError);
    // The failed change reaches neither the disk nor the value the reader reports.
    EXPECT_EQ(BalanceOnDisk(dump), 1000);
    uint32_t value = 0;
    ASSERT_EQ(reader_.ReadValue(handle, 12, value), kOk);
    EXPECT_EQ(value, 1000u);
}

TEST_F(SimReaderTest, HaltedCardSleepsUntilPlacedAgainOrTheReaderCloses) {
    const auto dump = PlaceCard();
    int32_t handle = reader_.Open();
    uint32_t serial = 0;
    EXPECT_EQ(reader_.Halt(handle), kNotSelected);
    ASSERT_EQ(reader_.SelectCard(handle, serial), kOk);
    ASSERT_EQ(reader_.Halt(handle), kOk);
    // A halted card stays silent to repeated selection until it is placed again.
    EXPECT_EQ(reader_.SelectCard(handle, serial), kNoCard);
    EXPECT_EQ(reader_.SelectCard(handle, serial), kNoCard);

    reader_.Folder().PlaceCard(dump);  // presented again
    ASSERT_EQ(reader_.SelectCard(handle, serial), kOk);
    ASSERT_EQ(reader_.Halt(handle), kOk);

    // Closing the last handle wakes the halted card, so a new handle can select it.
    ASSERT_EQ(reader_.Close(handle), kOk);  // the field goes off, the card wakes idle
    handle = reader_.Open();
    EXPECT_EQ(reader_.SelectCard(handle, serial), kOk);
}

TEST_F(SimReaderTest, ACardThatLeavesAnswersNothingMore) {
    const auto dump = PlaceCard(0x1A2B3C4D, 1000);
    const int32_t handle = reader_.Open();
    ASSERT_EQ(OpenSector3(handle), kOk);
    ASSERT_TRUE(reader_.Folder().RemoveCard());
    // RemoveCard reports true only when there was a card to remove.
    EXPECT_FALSE(reader_.Folder().RemoveCard());
    EXPECT_EQ(reader_.Decrement(handle, 12, 10), kNoCard);
    EXPECT_EQ(BalanceOnDisk(dump), 1000);

    // Placing it again is a new presentation: it must be selected and authenticated anew.
    reader_.Folder().PlaceCard(dump);
    // Placing the same dump again counts as a new card, so the earlier authentication no longer
    // holds.
    EXPECT_EQ(reader_.Decrement(handle, 12, 10), kNotSelected);
    ASSERT_EQ(OpenSector3(handle), kOk);
    EXPECT_EQ(reader_.Decrement(handle, 12, 10), kOk);
    EXPECT_EQ(BalanceOnDisk(dump), 990);
}

TEST_F(SimReaderTest, ReadsWhatTheDumpHoldsNow) {
    const auto dump = PlaceCard(0x1A2B3C4D, 1000);
    const int32_t handle = reader_.Open();
    ASSERT_EQ(OpenSector3(handle), kOk);
    // The dump is rewritten while the card is authenticated; ReadValue still reports 77, so it
    // reads the disk rather than a cached copy.
    ASSERT_TRUE(WriteDump(dump, TransportCard(0x1A2B3C4D, 77)));
    uint32_t value = 0;
    ASSERT_EQ(reader_.ReadValue(handle, 12, value), kOk);
    EXPECT_EQ(value, 77u);
}

#ifndef _WIN32
// Two programs debit the one card on the reader at the same time, a cent at a time: every debit
// is made on the dump as it is on disk at that moment, so no cent is lost.
TEST_F(SimReaderTest, TwoProcessesDebitingOneCardLoseNoCent) {
    const auto dump = PlaceCard(0x1A2B3C4D, 1000);
    constexpr int kDebits = 200;
    pid_t children[2];
    for (pid_t& child : children) {
        // Each child is a copy of this process, with its own copy of reader_ on the same folder.
        child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            const int32_t handle = reader_.Open();
            // A failed setup sets failed to kDebits, so the loop is skipped and the child reports
            // failure.
            int failed = OpenSector3(handle) == kOk ? 0 : kDebits;
            for (int i = 0; i < kDebits && failed == 0; ++i) {
                failed += reader_.Decrement(handle, 12, 1) == kOk ? 0 : 1;
            }
            // _exit ends the child at once, so it neither runs further tests nor removes the
            // shared test folder.
            _exit(failed == 0 ? 0 : 1);
        }
    }
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a debit failed";
    }
    // 200 debits from each of two children: 1000 - 400 = 600.
    EXPECT_EQ(BalanceOnDisk(dump), 1000 - 2 * kDebits);
}
#endif

}  // namespace
}  // namespace kx::sim
