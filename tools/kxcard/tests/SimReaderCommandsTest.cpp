// kxcard issue, place, remove and read, run as the program itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "KxcardProgramTest.h"

namespace kx {
namespace {

using test::Contents;
using test::Outcome;

// Adds to the program fixture a way to build an installation folder for the reader commands.
class KxcardTest : public test::KxcardProgramTest {
  protected:
    // A runnable installation with the simulated reader libraries, for place, read and remove.
    std::string MakeInstallation() const {
        // The folder is spelled LibaryDir because the commands look it up by that name; the
        // missing-installation cases expect that name in the error.
        const auto libraries = folder_ / "dist" / "LibaryDir";
        std::filesystem::create_directories(libraries);
        // Copies the five simulated reader libraries whose paths the build supplies, keeping their
        // file names.
        for (const char* library :
             {KX_SIM_KXD100, KX_SIM_KXD101, KX_SIM_KXD102, KX_SIM_KXD103, KX_SIM_KXD104}) {
            std::filesystem::copy_file(library,
                                       libraries / std::filesystem::path(library).filename());
        }
        return (folder_ / "dist").string();
    }
};

// Fills every issue option to its limit. The name and address fill their fields exactly, points is
// the largest value a 32-bit unsigned number holds, and the lower-case serial should decode in
// upper case.
const std::vector<std::string> kFullCard{
    "--name",     "欧阳明月张三李四王五",  // 10 characters, 20 bytes in GBK: the whole field
    "--cer-no",   "11010119850715001X",
    "--cer-type", "2",
    "--sex",      "2",
    "--address",  "广东省深圳市南山区科技园南区一号楼",  // 17 characters, 34 bytes: the whole field
    "--phone",    "01088886666",
    "--birthday", "1985-07-15",
    "--balance",  "12345678.9",
    "--points",   "4294967295",
    "--serial",   "0000abcd"};

TEST_F(KxcardTest, IssuedCardDecodesToEveryFieldGiven) {
    std::vector<std::string> args{"issue", Path("card.mfd")};
    args.insert(args.end(), kFullCard.begin(), kFullCard.end());
    ASSERT_EQ(Run(args).exitCode, 0);
    const Outcome decoded = Run({"decode", Path("card.mfd"), "--today", "2024-07-14"});
    EXPECT_EQ(decoded.exitCode, 0);
    // The balance of 12345678.9 comes back as StoreMoney 1234567890, in cents.
    EXPECT_EQ(
        decoded.out,
        "{\"check\":\"ccOk\",\"message\":\"读取会员数据成功！\",\"MemberCode\":\"0000ABCD\","
        "\"CerNO\":\"11010119850715001X\",\"MemberName\":\"欧阳明月张三李四王五\","
        "\"CerType\":2,\"MemberSex\":2,"
        "\"CerNewAddr\":\"广东省深圳市南山区科技园南区一号楼\",\"MobilePhone\":\"01088886666\","
        "\"MemBirthday\":\"1985-07-15\",\"MemberAge\":39,\"MemberPoints\":4294967295,"
        "\"StoreMoney\":1234567890}\n");
}

TEST_F(KxcardTest, IssuedDumpIsAFactoryFreshClassic1K) {
    // No --keys is given, so the dump keeps its factory layout.
    ASSERT_EQ(Run({"issue", Path("card.mfd"), "--serial", "1A2B3C4D", "--balance", "1"}).exitCode,
              0);
    const std::string dump = Contents(Path("card.mfd"));
    ASSERT_EQ(dump.size(), 1024u);
    const auto block = [&dump](int number) { return dump.substr(number * 16, 16); };
    // UID least significant byte first, BCC, SAK 08, ATQA 04 00.
    EXPECT_EQ(block(0).substr(0, 8), std::string("\x4D\x3C\x2B\x1A\x40\x08\x04\x00", 8));
    const std::string trailer("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x07\x80\x69\xFF\xFF\xFF\xFF\xFF\xFF",
                              16);
    // Without keys, each of the 16 sector trailers must equal the same transport trailer.
    for (int sector = 0; sector < 16; ++sector) {
        EXPECT_EQ(block(sector * 4 + 3), trailer) << "sector " << sector;
    }
    // Blocks 12 and 14 must hold these exact bytes, which checks the value-block layout that issue
    // writes.
    EXPECT_EQ(block(12), std::string("\x64\0\0\0\x9B\xFF\xFF\xFF\x64\0\0\0\x0C\xF3\x0C\xF3", 16));
    EXPECT_EQ(block(14), std::string("\0\0\0\0\xFF\xFF\xFF\xFF\0\0\0\0\x0E\xF1\x0E\xF1", 16));
}

TEST_F(KxcardTest, BalanceIsConvertedToCentsExactly) {
    // Each pair is the amount in yuan as typed and the cents decode must show. 0.01, 19.99 and
    // 1.10 have no exact binary floating-point form, so they catch any rounding. 0042949672.95
    // shows that leading zeros are accepted, up to the largest amount.
    const std::pair<const char*, const char*> cases[] = {
        {"0", "0"},      {"12.5", "1250"},  {"12.50", "1250"},
        {"0.01", "1"},   {"19.99", "1999"}, {"0042949672.95", "4294967295"},
        {"1.10", "110"},
    };
    for (const auto& [yuan, cents] : cases) {
        // Each issue overwrites card.mfd, so every decode reads the dump just written.
        ASSERT_EQ(Run({"issue", Path("card.mfd"), "--balance", yuan}).exitCode, 0) << yuan;
        EXPECT_NE(Run({"decode", Path("card.mfd")})
                      .out.find("\"StoreMoney\":" + std::string(cents) + "}"),
                  std::string::npos)
            << yuan;
    }
}

TEST_F(KxcardTest, BadIssueArgumentsGetOneLineAndNoCard) {
    // Each case breaks one rule: a name or address longer than its field, text that is not
    // allowed, a date that does not exist (2023 is no leap year), a badly padded date, more than
    // two decimals, one cent over 42949672.95, points over the limit, a serial short by one or not
    // hex, an unknown option, a missing value or a repeated option.
    const std::vector<std::vector<std::string>> cases{
        {"--name", "欧阳明月张三李四王五赵"},  // 22 bytes
        {"--cer-no", "110101198507150011123"},
        {"--address", "广东省深圳市南山区科技园南区一号楼A"},
        {"--name", "😀"},
        {"--name", "tab\there"},
        {"--phone", "01234567890123456"},
        {"--phone", "138-0013"},
        {"--birthday", "2023-02-29"},
        {"--birthday", "1985-7-15"},
        {"--balance", "12.345"},
        {"--balance", "-1"},
        {"--balance", "1e3"},
        {"--balance", "12."},
        {"--balance", ".5"},
        {"--balance", "42949672.96"},
        {"--balance", "99999999999"},
        {"--points", "4294967296"},
        {"--points", "-1"},
        {"--serial", "1A2B3C4"},
        {"--serial", "1A2B3C4G"},
        {"--issuer", "999"},
        {"--cer-type", "256"},
        {"--sex", "x"},
        {"--scheme", "300"},
        {"--colour", "red"},
        {"--name"},
        {"--name", "a", "--name", "b"},
    };
    for (const auto& options : cases) {
        std::vector<std::string> args{"issue", Path("card.mfd")};
        args.insert(args.end(), options.begin(), options.end());
        const Outcome outcome = Run(args);
        SCOPED_TRACE(options.front() + " " + options.back());
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.err.starts_with("kxcard issue: ")) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
        // A refused issue must leave no dump behind, so no later case sees a card from an earlier
        // one.
        EXPECT_FALSE(std::filesystem::exists(Path("card.mfd")));
    }
    // Issue without a path is a usage error too.
    EXPECT_EQ(Run({"issue"}).exitCode, 2);
}

TEST_F(KxcardTest, PlacedCardReadsAsItDecodes) {
    const std::string dist = MakeInstallation();
    std::vector<std::string> issue{"issue", Path("card.mfd")};
    issue.insert(issue.end(), kFullCard.begin(), kFullCard.end());
    ASSERT_EQ(Run(issue).exitCode, 0);
    // place puts the issued dump on the installation's simulated reader, which read then reads
    // through the copied libraries.
    ASSERT_EQ(Run({"place", Path("card.mfd"), "--dist", dist}).exitCode, 0);

    const std::string decoded = Run({"decode", Path("card.mfd")}).out;
    // Read with the default port and model, then on COM2 as a KXD101, must each print exactly what
    // decode prints.
    const Outcome usb = Run({"read", "--dist", dist});
    EXPECT_EQ(usb.exitCode, 0) << usb.err;
    EXPECT_EQ(usb.out, decoded);
    const Outcome com2 = Run({"read", "--dist", dist, "--port", "COM2", "--model", "KXD101"});
    EXPECT_EQ(com2.exitCode, 0) << com2.err;
    EXPECT_EQ(com2.out, decoded);
}

TEST_F(KxcardTest, ASecuredCardReadsOnlyWithItsSchemesKeysAndShowsItsPurse) {
    const std::string dist = MakeInstallation();
    ASSERT_EQ(Run({"keys", "new", Path("keys")}).exitCode, 0);
    std::vector<std::string> issue{"issue", Path("card.mfd"), "--keys",
                                   Path("keys/recharge.kxkeys")};
    issue.insert(issue.end(), kFullCard.begin(), kFullCard.end());
    ASSERT_EQ(Run(issue).exitCode, 0);
    // The card was issued with the recharge file, so its secured sectors need that set's keys.
    ASSERT_EQ(Run({"place", Path("card.mfd"), "--dist", dist}).exitCode, 0);

    // What a phone with the transport key gets: nothing.
    const Outcome plain = Run({"read", "--dist", dist});
    // Without a key file, read fails with exit 1 and prints no record at all.
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_EQ(plain.out, "");

    std::string expected = Run({"decode", Path("card.mfd")}).out;
    // Inserting at size() - 2 places the purse fields just before the final brace and newline that
    // decode's line ends with.
    expected.insert(expected.size() - 2, ",\"purse\":\"signed\",\"counter\":1,\"keyVersion\":1");
    const Outcome secured = Run({"read", "--dist", dist, "--keys", Path("keys/pay.kxkeys")});
    EXPECT_EQ(secured.exitCode, 0) << secured.err;
    EXPECT_EQ(secured.out, expected);

    ASSERT_EQ(Run({"keys", "new", Path("other")}).exitCode, 0);
    // A payment file of another set reads nothing and exits 1, while a key file that does not
    // exist is a file error.
    EXPECT_EQ(Run({"read", "--dist", dist, "--keys", Path("other/pay.kxkeys")}).exitCode, 1);
    const Outcome missing = Run({"read", "--dist", dist, "--keys", Path("none.kxkeys")});
    EXPECT_EQ(missing.exitCode, kxcard::kFileExit);
    EXPECT_NE(missing.err.find("cannot open key file"), std::string::npos) << missing.err;
}

TEST_F(KxcardTest, FailedReadsSayWhyOnStderr) {
    const std::string dist = MakeInstallation();
    // A failed read prints only this message to stderr, with no kxcard prefix.
    const std::string failed = "读卡失败，请确认是否正确放卡！\n";
    const Outcome empty = Run({"read", "--dist", dist});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_EQ(empty.err, failed);
    EXPECT_EQ(empty.out, "");

    ASSERT_EQ(Run({"issue", Path("card.mfd")}).exitCode, 0);
    ASSERT_EQ(Run({"place", Path("card.mfd"), "--dist", dist}).exitCode, 0);
    // The KXD104 model fails to read even with a card placed, and gives the same message.
    const Outcome beepOnly = Run({"read", "--dist", dist, "--model", "KXD104"});
    EXPECT_EQ(beepOnly.exitCode, 1);
    EXPECT_EQ(beepOnly.err, failed);

    ASSERT_EQ(Run({"remove", "--dist", dist}).exitCode, 0);
    // Once the card is removed, read fails again.
    EXPECT_EQ(Run({"read", "--dist", dist}).exitCode, 1);
}

// A script tells what to do next from the exit code alone: try another card, or fix the
// installation.
TEST_F(KxcardTest, ExitCodesTellNoCardFromAnInstallationProblem) {
    const std::string dist = MakeInstallation();
    // The library is removed only for its own case, which comes after the cases that need a
    // working installation.
    const std::string library = (std::filesystem::path(dist) / "LibaryDir" / "KXD102.so").string();
    const struct {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string says;
    } cases[] = {
        {"no card", {"read", "--dist", dist}, kxcard::kCardExit, "读卡失败"},
        {"no key file",
         {"read", "--dist", dist, "--keys", Path("none.kxkeys")},
         kxcard::kFileExit,
         "cannot open key file"},
        {"no installation",
         {"read", "--dist", folder_.string()},
         kxcard::kInstallationExit,
         "has no LibaryDir folder"},
        {"no installation to place on",
         {"remove", "--dist", folder_.string()},
         kxcard::kInstallationExit,
         "has no LibaryDir folder"},
        {"reader library missing",
         {"read", "--dist", dist},
         kxcard::kInstallationExit,
         "KXD102.so"},
        {"bad port", {"read", "--dist", dist, "--port", "COM7"}, kxcard::kUsageExit, "COM7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Cases run in array order, so removing the library here leaves the earlier cases intact;
        // the bad-port case that follows still expects a usage exit.
        if (std::string(c.what) == "reader library missing") {
            std::filesystem::remove(library);
        }
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err;
        EXPECT_NE(outcome.err.find(c.says), std::string::npos) << outcome.err;
        // No case may print to stdout, whatever the exit code.
        EXPECT_EQ(outcome.out, "");
    }
}

TEST_F(KxcardTest, BadReaderArgumentsAreRefused) {
    const std::string dist = MakeInstallation();
    // A ten-byte text file, far short of a 1024-byte dump.
    std::ofstream(Path("short.mfd")) << "not a card";
    // A short dump, a missing dump, no dump path, an unknown port, a model in lower case and a
    // stray argument must each be refused with exit 2.
    const std::vector<std::vector<std::string>> cases{
        {"place", Path("short.mfd"), "--dist", dist},
        {"place", Path("missing.mfd"), "--dist", dist},
        {"place", "--dist", dist},
        {"read", "--dist", dist, "--port", "COM7"},
        {"read", "--dist", dist, "--model", "kxd103"},
        {"read", "--dist", dist, "extra"},
    };
    for (const auto& args : cases) {
        const Outcome outcome = Run(args);
        SCOPED_TRACE(args.front() + " " + args[1]);
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_TRUE(outcome.err.starts_with("kxcard " + args.front() + ": ")) << outcome.err;
        EXPECT_EQ(std::count(outcome.err.begin(), outcome.err.end(), '\n'), 1) << outcome.err;
    }
    // No refusal may create the simulated reader's folder inside LibaryDir.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(dist) / "LibaryDir" / "SimReader"));
}

}  // namespace
}  // namespace kx
