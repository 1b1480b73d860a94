// The card layer on Windows: kxcard.exe issues a member card and puts it on the simulated
// reader, then the real binding loads "LibaryDir\KXD101.dll" and "KXD103.dll" with LoadLibrary
// and the transactions read, debit and credit the card through them.

#include <windows.h>

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>

#include "DistFolder.h"
#include "RunProgram.h"
#include "card/CardDump.h"
#include "card/CardTransactions.h"
#include "card/SdkBinding.h"

namespace kx::wintest {
namespace {

namespace fs = std::filesystem;

// These match the issue command in SetUp: serial 1A2B3C4D, balance 100.50 stored as 10050, and 20
// points.
constexpr uint32_t kSerial = 0x1A2B3C4D;
constexpr uint32_t kBalance = 10050;
constexpr uint32_t kPoints = 20;

// Double quotes keep a path containing spaces as one word on a Windows command line.
std::wstring Quoted(const fs::path& path) {
    return L"\"" + path.wstring() + L"\"";
}

// A temporary installation: kxcard.exe and a copy of dist\LibaryDir, with its own reader.
class CardThroughDlls : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        installation_ = fs::temp_directory_path() / "kx_card_through_dlls";
        // copy_file with default options throws when the target already exists, so any earlier
        // copy is removed first.
        fs::remove_all(installation_);
        fs::create_directories(installation_ / "LibaryDir");
        // Copies KXD100.dll through KXD104.dll, the five model libraries.
        for (int model = 0; model <= 4; ++model) {
            const auto dll = "KXD10" + std::to_string(model) + ".dll";
            fs::copy_file(DistFolder() / "LibaryDir" / dll, installation_ / "LibaryDir" / dll);
        }
        fs::copy_file(DistFolder() / "kxcard.exe", installation_ / "kxcard.exe");
        // Binds the reader libraries for both terminal kinds, so the tests can both debit and
        // credit.
        BindReaderSdk(installation_, kPayTerminalOps | kIncTerminalOps);
        SetTransactionPause([](int) {});
    }

    static void TearDownTestSuite() {
        // Clears the pause set in SetUpTestSuite, so suites that run later do not inherit it.
        SetTransactionPause(nullptr);
        std::error_code ignored;
        fs::remove_all(installation_, ignored);
    }

    // Every test issues a fresh card and puts it on the reader, so a debit in one test never
    // changes the next test's balance.
    void SetUp() override {
        dump_ = installation_ / "member.mfd";
        ASSERT_EQ(Kxcard(L"issue " + Quoted(dump_) +
                         L" --name Zhang --balance 100.50 --points 20 --serial 1A2B3C4D")
                      .status,
                  0u);
        ASSERT_EQ(Kxcard(L"place " + Quoted(dump_) + L" --dist " + Quoted(installation_)).status,
                  0u);
    }

    static ProgramRun Kxcard(const std::wstring& arguments) {
        return RunProgram(installation_ / "kxcard.exe", arguments);
    }

    // The value blocks 12-14 of the card file, as a read of the card would give them.
    std::array<uint32_t, 3> ValuesOnCard() const {
        // Reads the card file straight from disk, so the check does not depend on the reader path
        // under test.
        std::ifstream in(dump_, std::ios::binary);
        CardDump dump{};
        in.read(reinterpret_cast<char*>(dump.data()), dump.size());
        // A short file leaves part of the dump zeroed; the short read is reported here.
        EXPECT_EQ(in.gcount(), static_cast<std::streamsize>(dump.size()));
        return MemberCardImageFromDump(dump).value().Values;
    }

    // There is one installation per suite, shared by every test and created once in
    // SetUpTestSuite.
    static inline fs::path installation_;
    fs::path dump_;
};

TEST_F(CardThroughDlls, KxcardReadsTheMemberThroughTheDlls) {
    // Reads the card through kxcard itself, with a port and model chosen on the command line.
    const ProgramRun read =
        Kxcard(L"read --dist " + Quoted(installation_) + L" --port COM2 --model KXD101");
    EXPECT_EQ(read.status, 0u);
    EXPECT_NE(read.output.find("\"MemberName\":\"Zhang\""), std::string::npos) << read.output;
    // The balance is printed in hundredths: 100.50 appears as 10050.
    EXPECT_NE(read.output.find("\"StoreMoney\":10050"), std::string::npos) << read.output;
}

TEST_F(CardThroughDlls, ReadsOnBothCardModels) {
    // Reads the same placed card through two models on different ports. Each must give the issued
    // serial and values.
    for (const auto& [port, model] : {std::pair{0, "KXD103"}, std::pair{2, "KXD101"}}) {
        SCOPED_TRACE(model);
        TMemberCardImage image;
        ASSERT_EQ(ReadMemberCard(port, model, image), 0);
        EXPECT_EQ(image.Serial, kSerial);
        EXPECT_EQ(image.Values, (std::array<uint32_t, 3>{kBalance, kPoints, 0}));
        TMemberRecord record;
        // Decoding the image must recover the name the card was issued with.
        EXPECT_EQ(DecodeMemberCard(image, kExpectedSchemeCode, record), TCardCheck::ccOk);
        EXPECT_EQ(record.MemberName, "Zhang");
    }
}

TEST_F(CardThroughDlls, DebitAndCreditChangeTheCardFile) {
    // Debits 1250 from 10050, leaving 8800 in the first value block.
    ASSERT_EQ(DecMemberCard(0, "KXD103", 1250, kSerial), 0);
    EXPECT_EQ(ValuesOnCard(), (std::array<uint32_t, 3>{kBalance - 1250, kPoints, 0}));
    // The debit halted the card: it must be presented again.
    ASSERT_EQ(Kxcard(L"place " + Quoted(dump_) + L" --dist " + Quoted(installation_)).status, 0u);
    // Credits 300 through the other model: 8800 + 300 = 9100. The points block stays at 20.
    ASSERT_EQ(IncMemberCard(2, "KXD101", 300, kSerial), 0);
    EXPECT_EQ(ValuesOnCard(), (std::array<uint32_t, 3>{kBalance - 1250 + 300, kPoints, 0}));
}

TEST_F(CardThroughDlls, NoCardOnTheReader) {
    // Empties the simulated reader, so both the library call and kxcard have nothing to read.
    ASSERT_EQ(Kxcard(L"remove --dist " + Quoted(installation_)).status, 0u);
    TMemberCardImage image;
    // Without a card, the read returns -1.
    EXPECT_EQ(ReadMemberCard(0, "KXD103", image), -1);
    const ProgramRun read = Kxcard(L"read --dist " + Quoted(installation_));
    // kxcard reports a failed read with exit status 1.
    EXPECT_EQ(read.status, 1u);
}

}  // namespace
}  // namespace kx::wintest
