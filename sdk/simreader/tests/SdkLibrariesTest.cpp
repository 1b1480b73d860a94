// End to end: the five simulated reader libraries, copied into a temporary installation, bound
// by the card layer's real binding and driven by the real card transactions; cards are issued
// and placed with kxcard.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "card/CardTransactions.h"
#include "card/MemberCard.h"
#include "card/ReaderDriver.h"
#include "card/SdkBinding.h"
#include "mifare/ValueBlock.h"
#include "simreader/DumpFile.h"
#include "simreader/MifareCard.h"
#include "simreader/ReaderFolder.h"
#include "testing/TempFolder.h"

namespace kx::sim {
namespace {

// One simulated reader library: the model name is both the stem of its installed file and the
// model string given to the card calls, path is the built library copied from, and functions is
// the exact set of dynamic symbols the export test requires it to define.
struct BuiltLibrary {
    const char* model;
    const char* path;
    std::set<std::string> functions;
};

// Shared by KXD100, KXD101 and KXD104. KXD103 uses the dc_ names, and KXD102 exports only a beep
// and an exit.
const std::set<std::string> kRfFunctions{
    "rf_init",      "rf_beep",           "rf_request", "rf_anticoll", "rf_select",
    "rf_load_key",  "rf_authentication", "rf_read",    "rf_write",    "rf_readval",
    "rf_decrement", "rf_increment",      "rf_halt",    "rf_exit"};
// Each path macro comes from the build. The suite copies every entry into its installation, and
// the export test checks every entry's built file.
const std::vector<BuiltLibrary> kLibraries{
    {"KXD100", KX_SIM_KXD100, kRfFunctions},
    {"KXD101", KX_SIM_KXD101, kRfFunctions},
    {"KXD102", KX_SIM_KXD102, {"qz_beep", "qz_exit"}},
    {"KXD103",
     KX_SIM_KXD103,
     {"dc_init", "dc_beep", "dc_card", "dc_load_key", "dc_authentication", "dc_read", "dc_write",
      "dc_readval", "dc_decrement", "dc_increment", "dc_halt", "dc_exit"}},
    {"KXD104", KX_SIM_KXD104, kRfFunctions},
};

// Single quotes make the shell pass a path with spaces or non-ASCII text, such as the Chinese
// issue fields, as one argument.
std::string Quote(const std::string& text) {
    return "'" + text + "'";
}

// popen runs the command and pclose, as the deleter, closes the pipe when the function returns. If
// popen fails, the null pipe stops the loop and the output is empty. fgets takes at most 255
// characters at a time, so a longer line arrives in pieces, and appending the pieces joins it
// again.
std::string RunOutput(const std::string& command) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string output;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get()) != nullptr) {
        output += buffer;
    }
    return output;
}

// These match the issue arguments: --serial 1A2B3C4D, --balance 100.50 held as 10050 cents, and
// --points 20.
constexpr uint32_t kSerial = 0x1A2B3C4D;
constexpr uint32_t kBalance = 10050;
constexpr uint32_t kPoints = 20;

// One installation for the whole suite: a library stays loaded once bound, so every test uses
// the same copies and starts from an empty reader folder.
class SdkLibrariesTest : public ::testing::Test {
  protected:
    // The random suffix keeps runs that share a temp directory apart, and remove_all clears
    // anything left under that name. Every library is copied as LibaryDir/<model>.so before the
    // one BindReaderSdk call. The no-op pause hook replaces whatever pause the transactions would
    // otherwise take.
    static void SetUpTestSuite() {
        installation_ = std::filesystem::path(::testing::TempDir()) /
                        ("kxsim_installation_" + std::to_string(std::random_device()()));
        std::filesystem::remove_all(installation_);
        std::filesystem::create_directories(installation_ / "LibaryDir");
        for (const BuiltLibrary& library : kLibraries) {
            std::filesystem::copy_file(
                library.path, installation_ / "LibaryDir" / (std::string(library.model) + ".so"));
        }
        // The mask joins the payment and recharge terminal operations with opWrite. The
        // block-write test calls ReaderWrite directly.
        BindReaderSdk(installation_, kPayTerminalOps | kIncTerminalOps | opWrite);
        SetTransactionPause([](int) {});
    }
    // Puts the default pause hook back before the shared installation is deleted.
    static void TearDownTestSuite() {
        SetTransactionPause(nullptr);
        std::filesystem::remove_all(installation_);
    }

    // reader_ can be built from installation_ because SetUpTestSuite has already set it. Removing
    // the reader folder drops the previous test's trace, faults and card. Each test then issues a
    // fresh dump into its own temp folder and places it. The empty trace file created last
    // switches tracing on, as NothingIsTracedWithoutTheTraceFile shows.
    SdkLibrariesTest() : reader_(ReaderFolder::OfInstallation(installation_)) {
        std::filesystem::remove_all(reader_.Path());
        dump_ = folder_.path() / "member.mfd";
        Kxcard("issue " + Quote(dump_.string()) +
               " --name 张三 --cer-no 110101198507150011 --address 北京市东城区 --phone 01088886666"
               " --birthday 1985-07-15 --balance 100.50 --points 20 --serial 1A2B3C4D");
        Kxcard("place " + Quote(dump_.string()) + " --dist " + Quote(installation_.string()));
        std::ofstream(reader_.TraceFile());
    }

    // ASSERT_EQ in a void function returns only from Kxcard, so a failed kxcard run marks the test
    // failed and the caller carries on. The command text appears in the failure message, and
    // kxcard's own output is discarded.
    static void Kxcard(const std::string& arguments) {
        const std::string command = Quote(KX_KXCARD) + " " + arguments + " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Replaces the whole fault script, so only the lines given here apply. The lines take the
    // forms used below: "fail <function> <code>", "lose <function> <code>" and "leave <function>".
    void Script(const std::string& faults) const { std::ofstream(reader_.FaultsFile()) << faults; }

    // A missing trace file opens as a failed stream and yields an empty vector.
    std::vector<std::string> Trace() const {
        std::ifstream in(reader_.TraceFile());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // The value of block 12, 13 or 14 in the dump; fails the test if the block is corrupt.
    std::optional<int32_t> ValueOnCard(int block) const {
        // Block n starts at n * kBlockSize in the dump. A dump that cannot be read and a block
        // that does not decode as a value block both yield nullopt, which makes any comparison
        // with a number fail.
        const auto bytes = ReadDump(dump_);
        const auto value = bytes ? mifare::DecodeValueBlock(std::span<const uint8_t, kBlockSize>(
                                       bytes->data() + block * kBlockSize, kBlockSize))
                                 : std::nullopt;
        if (!value) {
            return std::nullopt;
        }
        return value->value;
    }

    // Every write test checks all three value blocks: 12 holds the balance in cents, 13 the
    // points, which no transaction here changes, and 14 stays 0. The casts are there because value
    // blocks decode as signed 32-bit values.
    void ExpectBalance(uint32_t cents) const {
        EXPECT_EQ(ValueOnCard(12), static_cast<int32_t>(cents));
        EXPECT_EQ(ValueOnCard(13), static_cast<int32_t>(kPoints));
        EXPECT_EQ(ValueOnCard(14), 0);
    }

    // The installation is shared by the whole suite. folder_, reader_ and dump_ belong to one
    // test, and folder_ is declared before reader_, so it exists before the constructor body uses
    // it.
    static inline std::filesystem::path installation_;
    testing::TempFolder folder_;
    ReaderFolder reader_;
    std::filesystem::path dump_;
};

// The calls of a good read, as the trace shows them: prefix rf or dc, the key mode the library
// receives, and the lines that open the reader and select the card.
std::vector<std::string> GoodReadTrace(const std::string& prefix, int keyMode,
                                       const std::vector<std::string>& openAndSelect) {
    // The expected order opens sectors 0, 2 and 4 and reads their data blocks, skipping block 0 in
    // sector 0. It then opens sector 3 and reads its three value blocks with readval. A read ends
    // with one beep and the exit, with no halt, unlike the debit trace below.
    std::vector<std::string> lines = openAndSelect;
    const auto mode = std::to_string(keyMode);
    // Captures lines by reference, so each call appends a load_key and an authentication for that
    // sector with the same key mode.
    const auto openSector = [&](int sector) {
        const auto s = std::to_string(sector);
        lines.push_back(prefix + "_load_key(1, " + mode + ", " + s + ", FFFFFFFFFFFF) = 0");
        lines.push_back(prefix + "_authentication(1, " + mode + ", " + s + ") = 0");
    };
    // The function name is appended to the prefix: "dc" with ("_readval", 12, 3) gives
    // dc_readval(1, 12), dc_readval(1, 13) and dc_readval(1, 14).
    const auto read = [&](const char* function, int first, int count) {
        for (int block = first; block < first + count; ++block) {
            lines.push_back(prefix + function + "(1, " + std::to_string(block) + ") = 0");
        }
    };
    openSector(0);
    read("_read", 1, 2);
    openSector(2);
    read("_read", 8, 3);
    openSector(4);
    read("_read", 16, 3);
    openSector(3);
    read("_readval", 12, 3);
    lines.push_back(prefix + "_beep(1, 30)");
    lines.push_back(prefix + "_exit(1) = 0");
    return lines;
}

// Port 0 on KXD103 shows up as dc_init(100, 0), which returns handle 1, and the key mode the
// library receives is 0.
TEST_F(SdkLibrariesTest, GoodReadOnKxd103OverUsb) {
    TMemberCardImage image;
    ASSERT_EQ(ReadMemberCard(0, "KXD103", image), 0);
    EXPECT_EQ(Trace(), GoodReadTrace("dc", 0, {"dc_init(100, 0) = 1", "dc_card(1, 0) = 0"}));
    EXPECT_EQ(image.Serial, kSerial);
    EXPECT_EQ(image.Values, (std::array<uint32_t, 3>{kBalance, kPoints, 0}));
    TMemberRecord record;
    // The record decoded from the image carries the name given to kxcard issue, so the text fields
    // read back intact.
    EXPECT_EQ(DecodeMemberCard(image, kExpectedSchemeCode, record), TCardCheck::ccOk);
    EXPECT_EQ(record.MemberName, "张三");
}

// Port 2 on KXD101 shows up as rf_init(1, 9600) with key mode 1. The rf_ model selects the card
// through request, anticoll and select, and the serial is traced in decimal.
TEST_F(SdkLibrariesTest, GoodReadOnKxd101OverCom2) {
    TMemberCardImage image;
    ASSERT_EQ(ReadMemberCard(2, "KXD101", image), 0);
    EXPECT_EQ(Trace(), GoodReadTrace(
                           "rf", 1,
                           {"rf_init(1, 9600) = 1", "rf_request(1, 1) = 0", "rf_anticoll(1, 0) = 0",
                            "rf_select(1, " + std::to_string(kSerial) + ") = 0"}));
    EXPECT_EQ(image.Serial, kSerial);
    EXPECT_EQ(image.Values[0], kBalance);
}

// A debit opens only sector 3, reads block 12 and then decrements it. 10050 - 1250 leaves 8800 on
// the card, and halt, beep and exit follow the write.
TEST_F(SdkLibrariesTest, DebitTakesExactlyTheAmountOffTheBalance) {
    ASSERT_EQ(DecMemberCard(0, "KXD103", 1250, kSerial), 0);
    ExpectBalance(kBalance - 1250);
    const std::vector<std::string> expected{"dc_init(100, 0) = 1",
                                            "dc_card(1, 0) = 0",
                                            "dc_load_key(1, 0, 3, FFFFFFFFFFFF) = 0",
                                            "dc_authentication(1, 0, 3) = 0",
                                            "dc_readval(1, 12) = 0",
                                            "dc_decrement(1, 12, 1250) = 0",
                                            "dc_halt(1) = 0",
                                            "dc_beep(1, 30)",
                                            "dc_exit(1) = 0"};
    EXPECT_EQ(Trace(), expected);
}

// Both models act on the same placed dump, so the credits add up: 10050 + 2000 + 1 = 12051.
TEST_F(SdkLibrariesTest, CreditAddsTheAmountOnBothCardModels) {
    ASSERT_EQ(IncMemberCard(2, "KXD101", 2000, kSerial), 0);
    ASSERT_EQ(IncMemberCard(0, "KXD103", 1, kSerial), 0);
    ExpectBalance(kBalance + 2001);
}

// The expected results show the meaning of each fault. "fail" returns the code and the call has no
// effect. "lose" lets the decrement run but reports an error, so the call returns -1 while 1250 is
// still gone. A "leave" after the decrement keeps the debit and a result of 0. A failed halt or
// beep does not undo a completed debit.
TEST_F(SdkLibrariesTest, ScriptedFaultsChangeTheBalanceOnceOrNotAtAll) {
    struct Case {
        const char* faults;
        int result;
        uint32_t balance;
    };
    const Case cases[] = {
        {"fail dc_init -5\n", -1, kBalance},  // the reader does not open
        {"fail dc_card 1\n", -1, kBalance},
        {"fail dc_load_key 5\n", -1, kBalance},
        {"fail dc_authentication 6\n", -1, kBalance},
        {"fail dc_readval 9\n", -1, kBalance},
        {"fail dc_decrement 8\n", -1, kBalance},
        {"lose dc_decrement 1\n", -1, kBalance - 1250},  // ran, its answer lost
        {"leave dc_card\n", -1, kBalance},
        {"leave dc_authentication\n", -1, kBalance},   // torn before the value call
        {"leave dc_decrement\n", 0, kBalance - 1250},  // torn after it: halt misses, debit stands
        {"fail dc_halt 1\n", 0, kBalance - 1250},
        {"fail dc_beep 1\n", 0, kBalance - 1250},
    };
    // Each case reissues and re-places the card, so no case sees an earlier case's debit. Script
    // overwrites the faults file, so only one fault is active at a time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faults);
        Kxcard("issue " + Quote(dump_.string()) +
               " --balance 100.50 --points 20 --serial 1A2B3C4D");
        Kxcard("place " + Quote(dump_.string()) + " --dist " + Quote(installation_.string()));
        Script(c.faults);
        EXPECT_EQ(DecMemberCard(0, "KXD103", 1250, kSerial), c.result);
        ExpectBalance(c.balance);
    }
}

// The first rf_read, of block 1, returns 3. The read stops there and ends with two beeps and the
// exit. A successful read beeps once, so the double beep marks the failure.
TEST_F(SdkLibrariesTest, AReadFailsWhenAScriptedFaultHitsIt) {
    Script("fail rf_read 3\n");
    TMemberCardImage image;
    EXPECT_EQ(ReadMemberCard(1, "KXD101", image), -1);
    const auto trace = Trace();
    ASSERT_GE(trace.size(), 4u);
    EXPECT_EQ(trace[trace.size() - 4], "rf_read(1, 1) = 3");
    EXPECT_EQ(trace[trace.size() - 3], "rf_beep(1, 30)");
    EXPECT_EQ(trace[trace.size() - 2], "rf_beep(1, 30)");
    EXPECT_EQ(trace.back(), "rf_exit(1) = 0");
}

// For these three models the trace holds only two beeps and an exit on handle -1, with the exit
// returning 2. No open or card call reaches their libraries, and every read returns -1. The trace
// is truncated for each model so that each model's lines are compared alone.
TEST_F(SdkLibrariesTest, BeepAndCloseModelsFailEveryReadThroughTheirOwnLibrary) {
    for (const auto& [model, beep, exit] :
         {std::tuple{"KXD100", "rf_beep(-1, 30)", "rf_exit(-1) = 2"},
          std::tuple{"KXD102", "qz_beep(-1, 30)", "qz_exit(-1) = 2"},
          std::tuple{"KXD104", "rf_beep(-1, 30)", "rf_exit(-1) = 2"}}) {
        SCOPED_TRACE(model);
        std::ofstream(reader_.TraceFile(), std::ios::trunc);
        TMemberCardImage image;
        EXPECT_EQ(ReadMemberCard(0, model, image), -1);
        EXPECT_EQ(Trace(), (std::vector<std::string>{beep, beep, exit}));
    }
}

// With no card placed, dc_card returns 1. The read gives up with the same two beeps and exit as
// other failed reads.
TEST_F(SdkLibrariesTest, NoCardOnTheReader) {
    Kxcard("remove --dist " + Quote(installation_.string()));
    TMemberCardImage image;
    EXPECT_EQ(ReadMemberCard(0, "KXD103", image), -1);
    const std::vector<std::string> expected{"dc_init(100, 0) = 1", "dc_card(1, 0) = 1",
                                            "dc_beep(1, 30)", "dc_beep(1, 30)", "dc_exit(1) = 0"};
    EXPECT_EQ(Trace(), expected);
}

// Changing the first byte of sector 3's trailer, where key A begins, makes authentication with the
// all-F key fail with 6. The trace shows sectors 0, 2 and 4 read first, since block 18 is read
// once, and one attempt on sector 3 with no retry. The debit then fails at the same sector and
// leaves the balance as issued.
TEST_F(SdkLibrariesTest, ACardWhoseSector3AnswersAnotherKey) {
    auto bytes = *ReadDump(dump_);
    bytes[TrailerOfSector(3) * kBlockSize] = 0xA0;  // key A no longer the transport key
    ASSERT_TRUE(WriteDump(dump_, bytes));

    TMemberCardImage image;
    EXPECT_EQ(ReadMemberCard(0, "KXD103", image), -1);
    const auto trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "dc_authentication(1, 0, 3) = 6"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "dc_read(1, 18) = 0"), 1);
    EXPECT_EQ(DecMemberCard(0, "KXD103", 1250, kSerial), -1);
    ExpectBalance(kBalance);
}

// Sector 5 covers blocks 20 to 23, so after authenticating it block 20 can be written, while block
// 24 is in sector 6 and its write returns 7. The load of secretKey into sector 6 is traced with
// its key masked as asterisks. Earlier traces show the all-F key in clear.
TEST_F(SdkLibrariesTest, ABlockWriteChangesTheDumpAndItsTraceShowsNoSecret) {
    const uint8_t data[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const uint8_t secretKey[6] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    const int32_t handle = ReaderInit(0, "KXD103");
    uint32_t serial = 0;
    ASSERT_EQ(ReaderCard("KXD103", handle, serial), 0);
    EXPECT_EQ(ReaderLoadKey("KXD103", handle, 0, 6, secretKey), 0);
    ASSERT_EQ(ReaderLoadKey("KXD103", handle, 0, 5, card_layout::kTransportKey.data()), 0);
    ASSERT_EQ(ReaderAuthentication("KXD103", handle, 0, 5), 0);
    EXPECT_EQ(ReaderWrite("KXD103", handle, 20, data), 0);
    EXPECT_NE(ReaderWrite("KXD103", handle, 24, data), 0) << "outside the open sector";
    ReaderExit(handle, "KXD103");

    const auto bytes = ReadDump(dump_);
    ASSERT_TRUE(bytes);
    // The 16 written bytes must appear at block 20's offset in the dump file.
    EXPECT_TRUE(std::equal(std::begin(data), std::end(data), bytes->begin() + 20 * kBlockSize));
    const auto trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "dc_load_key(1, 0, 6, ************) = 0"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "dc_write(1, 20) = 0"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "dc_write(1, 24) = 7"), 1);
}

// The card is keyed from recharge.kxkeys, and the plain transactions offer it the all-F key. The
// read stops at sector 2 and the credit at sector 3, each with one failed authentication. The dump
// after both is byte-for-byte the one that was issued.
TEST_F(SdkLibrariesTest, ATransportKeyOpensNoSecuredSectorOfACardIssuedWithKeys) {
    Kxcard("keys new " + Quote((folder_.path() / "keys").string()));
    const auto secured = folder_.path() / "secured.mfd";
    Kxcard("issue " + Quote(secured.string()) + " --serial 1A2B3C4D --balance 100.50 --keys " +
           Quote((folder_.path() / "keys" / "recharge.kxkeys").string()));
    Kxcard("place " + Quote(secured.string()) + " --dist " + Quote(installation_.string()));
    const auto issued = ReadDump(secured);

    TMemberCardImage image;
    EXPECT_EQ(ReadMemberCard(0, "KXD103", image), -1);
    EXPECT_EQ(IncMemberCard(0, "KXD103", 100000, kSerial), -1);
    const auto trace = Trace();
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "dc_authentication(1, 0, 2) = 6"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "dc_authentication(1, 0, 3) = 6"), 1);
    EXPECT_EQ(ReadDump(secured), issued);
}

// With the trace file gone the read still succeeds and no trace file is created, so tracing
// depends on the file already existing.
TEST_F(SdkLibrariesTest, NothingIsTracedWithoutTheTraceFile) {
    std::filesystem::remove(reader_.TraceFile());
    TMemberCardImage image;
    ASSERT_EQ(ReadMemberCard(0, "KXD103", image), 0);
    EXPECT_FALSE(std::filesystem::exists(reader_.TraceFile()));
}

// nm -D --defined-only --format=posix prints one "name type value size" line per defined dynamic
// symbol, and the text before the first space is the name. Set equality means an extra export
// fails the test as much as a missing one. This plain TEST needs no installation.
TEST(SdkLibraryExports, EachLibraryExportsExactlyItsModelsFunctions) {
    for (const BuiltLibrary& library : kLibraries) {
        SCOPED_TRACE(library.model);
        const std::string symbols =
            RunOutput("nm -D --defined-only --format=posix " + Quote(library.path));
        std::set<std::string> exported;
        std::istringstream lines(symbols);
        for (std::string line; std::getline(lines, line);) {
            exported.insert(line.substr(0, line.find(' ')));
        }
        EXPECT_EQ(exported, library.functions);
    }
}

}  // namespace
}  // namespace kx::sim
