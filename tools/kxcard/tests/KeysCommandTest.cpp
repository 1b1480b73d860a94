// kxcard keys new, show, rotate and install, run as the program itself: the files they leave, and
// that no secret reaches the output.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KxcardProgramTest.h"
#include "card/KeyFile.h"

namespace kx {
namespace {

namespace fs = std::filesystem;
using test::Outcome;

// Runs the keys commands as the program itself, and checks the files they write and that no key
// text reaches stdout.
class KxcardKeysTest : public test::KxcardProgramTest {
  protected:
    // Every secret of the file, in the hexadecimal form a leak would most likely take.
    std::vector<std::string> SecretTexts(const fs::path& file) const {
        std::vector<std::string> texts;
        const std::string text = KeyFileText(LoadKeyFile(file));
        // Starts at the first space after the word version and takes each space- or
        // newline-delimited word, keeping the 32-character ones as secrets. If version is absent,
        // find returns npos and the list stays empty.
        for (std::size_t at = text.find(' ', text.find("version")); at != std::string::npos;
             at = text.find(' ', at + 1)) {
            // At the last word find_first_of gives npos, and substr then takes the rest of the
            // text.
            const std::string word =
                text.substr(at + 1, text.find_first_of(" \n", at + 1) - at - 1);
            if (word.size() == 32) {
                texts.push_back(word);
            }
        }
        return texts;
    }
};

TEST_F(KxcardKeysTest, NewWritesAPaymentAndARechargeFileOfOneSetForTheOwnerOnly) {
    // --scheme 7 should come back as scheme 7 in the payment file and on the first line of show's
    // output.
    const Outcome made = Run({"keys", "new", Path("keys"), "--scheme", "7"});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const SchemeKeySet pay = LoadKeyFile(Path("keys/pay.kxkeys"));
    const SchemeKeySet recharge = LoadKeyFile(Path("keys/recharge.kxkeys"));
    EXPECT_EQ(pay.scheme, 7);
    EXPECT_FALSE(pay.CanRecharge());
    EXPECT_TRUE(recharge.CanRecharge());
    // The two files share one key set, with the same newest key A and MAC key; only the recharge
    // file can recharge.
    EXPECT_EQ(pay.Newest().keyA, recharge.Newest().keyA);
    EXPECT_EQ(pay.Newest().mac, recharge.Newest().mac);
    for (const char* name : {"keys/pay.kxkeys", "keys/recharge.kxkeys"}) {
        // Both files must be readable and writable by their owner alone, mode 0600.
        EXPECT_EQ(fs::status(Path(name)).permissions(),
                  fs::perms::owner_read | fs::perms::owner_write)
            << name;
    }
    EXPECT_NE(made.out.find(KeyFingerprint(recharge.Newest())), std::string::npos) << made.out;

    const Outcome shown = Run({"keys", "show", Path("keys/pay.kxkeys")});
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.out,
              "scheme 7\nrights payment (key A, MAC): reads and pays, cannot recharge\n"
              "version 1  fingerprint " +
                  KeyFingerprint(pay.Newest()) + "  (newest: cards move to it at recharge)\n");
    // Every 32-character word of the recharge file, the file that also holds key B, must be absent
    // from both outputs.
    for (const std::string& secret : SecretTexts(Path("keys/recharge.kxkeys"))) {
        EXPECT_EQ(made.out.find(secret), std::string::npos);
        EXPECT_EQ(shown.out.find(secret), std::string::npos);
    }

    // A second set would lock out every card the first one keyed.
    const std::string before = test::Contents(Path("keys/recharge.kxkeys"));
    // Runs new on the same folder again, without --scheme, and expects a file error with the
    // recharge file left byte-for-byte unchanged.
    const Outcome again = Run({"keys", "new", Path("keys")});
    EXPECT_EQ(again.exitCode, kxcard::kFileExit);
    EXPECT_NE(again.err.find("exists: a new key set never replaces one"), std::string::npos)
        << again.err;
    EXPECT_EQ(test::Contents(Path("keys/recharge.kxkeys")), before);
}

TEST_F(KxcardKeysTest, RotateAddsOneVersionToEveryFileOfTheSetAndKeepsTheOldOnes) {
    ASSERT_EQ(Run({"keys", "new", Path("keys")}).exitCode, 0);
    const SchemeKeySet first = LoadKeyFile(Path("keys/recharge.kxkeys"));
    const Outcome rotated =
        Run({"keys", "rotate", Path("keys/pay.kxkeys"), Path("keys/recharge.kxkeys")});
    ASSERT_EQ(rotated.exitCode, 0) << rotated.err;
    const SchemeKeySet pay = LoadKeyFile(Path("keys/pay.kxkeys"));
    const SchemeKeySet recharge = LoadKeyFile(Path("keys/recharge.kxkeys"));
    // Rotation appends version 2 and leaves version 1 exactly as it was.
    ASSERT_EQ(recharge.versions.size(), 2u);
    EXPECT_EQ(recharge.versions[0], first.versions[0]);
    EXPECT_EQ(recharge.Newest().version, 2);
    EXPECT_TRUE(recharge.CanRecharge());
    EXPECT_FALSE(pay.CanRecharge());
    // The payment file's new key A matches the recharge file's, and differs from the first
    // version's.
    EXPECT_EQ(pay.Newest().keyA, recharge.Newest().keyA);
    EXPECT_NE(recharge.Newest().keyA, first.Newest().keyA);
    // Rewriting the file must keep its owner-only mode.
    EXPECT_EQ(fs::status(Path("keys/pay.kxkeys")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // Files of two sets are never given one version.
    ASSERT_EQ(Run({"keys", "new", Path("other")}).exitCode, 0);
    const std::string before = test::Contents(Path("keys/pay.kxkeys"));
    // Mixing files of two sets is refused before anything is written, so the first set's payment
    // file stays unchanged.
    const Outcome mixed =
        Run({"keys", "rotate", Path("keys/pay.kxkeys"), Path("other/pay.kxkeys")});
    EXPECT_EQ(mixed.exitCode, kxcard::kFileExit);
    EXPECT_NE(mixed.err.find("holds another key set"), std::string::npos) << mixed.err;
    EXPECT_EQ(test::Contents(Path("keys/pay.kxkeys")), before);
}

TEST_F(KxcardKeysTest, AFileOpenToOthersAndBadArgumentsAreRefusedClearly) {
    ASSERT_EQ(Run({"keys", "new", Path("keys")}).exitCode, 0);
    // Adding group read makes the mode 0640, which show must refuse with a file error and no
    // output.
    fs::permissions(Path("keys/pay.kxkeys"), fs::perms::group_read, fs::perm_options::add);
    const Outcome open = Run({"keys", "show", Path("keys/pay.kxkeys")});
    EXPECT_EQ(open.exitCode, kxcard::kFileExit);
    EXPECT_NE(open.err.find("is open to other users (mode 0640); make it its owner's alone"),
              std::string::npos)
        << open.err;
    EXPECT_EQ(open.out, "");

    // Install relies on DPAPI, which this test expects to be refused here as a Windows-only
    // service.
    const Outcome install = Run({"keys", "install", Path("keys/recharge.kxkeys")});
    EXPECT_EQ(install.exitCode, kxcard::kFileExit);
    EXPECT_NE(install.err.find("DPAPI is a Windows service"), std::string::npos) << install.err;

    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    // Malformed keys commands exit 2; the --scheme case also shows that a refused new creates no
    // folder.
    const Case cases[] = {
        {{"keys"}, "missing action"},
        {{"keys", "burn"}, "unknown action 'burn'"},
        {{"keys", "new", Path("x"), "--scheme", "256"}, "--scheme: '256' is not a number 0-255"},
        {{"keys", "show"}, "missing argument"},
        {{"keys", "rotate"}, "missing argument"},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.args);
        EXPECT_EQ(outcome.exitCode, 2) << c.error;
        EXPECT_NE(outcome.err.find(c.error), std::string::npos) << outcome.err;
    }
    EXPECT_FALSE(fs::exists(Path("x")));
}

TEST_F(KxcardKeysTest, IssueWithTheRechargeFileKeysTheCardAndAPaymentFileCannotIssue) {
    ASSERT_EQ(Run({"keys", "new", Path("keys")}).exitCode, 0);
    const Outcome issued = Run({"issue", Path("card.mfd"), "--serial", "1A2B3C4D", "--balance",
                                "12.34", "--keys", Path("keys/recharge.kxkeys")});
    ASSERT_EQ(issued.exitCode, 0) << issued.err;
    const std::string dump = test::Contents(Path("card.mfd"));
    ASSERT_EQ(dump.size(), 1024u);
    // Sectors 2 to 6 must no longer carry this trailer once keyed, while every other sector keeps
    // it.
    const std::string transportTrailer(
        "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x07\x80\x69\xFF\xFF\xFF\xFF\xFF\xFF", 16);
    for (int sector = 0; sector < 16; ++sector) {
        const bool secured = sector >= 2 && sector <= 6;
        EXPECT_EQ(dump.substr((sector * 4 + 3) * 16, 16) == transportTrailer, !secured)
            << "sector " << sector;
    }
    const Outcome decoded = Run({"decode", Path("card.mfd")});
    // --balance 12.34 is stored as 1234 cents, and decode reads it from the dump without any key
    // file.
    EXPECT_NE(decoded.out.find("\"StoreMoney\":1234}"), std::string::npos) << decoded.out;

    // A payment file lacks key B, so issuing with it is a file error and no dump is written.
    const Outcome refused = Run({"issue", Path("pay.mfd"), "--keys", Path("keys/pay.kxkeys")});
    EXPECT_EQ(refused.exitCode, kxcard::kFileExit);
    EXPECT_NE(refused.err.find("holds no key B (a payment key file): issuing needs the recharge"),
              std::string::npos)
        << refused.err;
    EXPECT_FALSE(fs::exists(Path("pay.mfd")));
}

}  // namespace
}  // namespace kx
