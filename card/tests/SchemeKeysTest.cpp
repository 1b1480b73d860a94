// Per-card keys against vectors computed by an independent AES-CMAC (python3-cryptography), and
// key files: their text, their refusals, and their protection on each system.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#ifndef _WIN32
#include <sys/resource.h>
#endif
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include "card/KeyFile.h"
#include "card/SchemeKeys.h"
#include "testing/TempFolder.h"

namespace kx::test {
namespace {

namespace fs = std::filesystem;

// Takes exactly N bytes from the first 2N hex digits, two digits at a time, through std::stoi in
// base 16, so "0A0B" gives {0x0A, 0x0B}. Digits after the first 2N are ignored.
template <std::size_t N>
std::array<uint8_t, N> FromHex(std::string_view hex) {
    std::array<uint8_t, N> bytes{};
    for (std::size_t i = 0; i < N; ++i) {
        bytes[i] = static_cast<uint8_t>(std::stoi(std::string(hex.substr(2 * i, 2)), nullptr, 16));
    }
    return bytes;
}

TEST(DiversifiedKey, MatchesAnIndependentImplementation) {
    struct Case {
        const char* secret;
        uint32_t serial;
        int sector;
        KeyType keyType;
        uint8_t scheme;
        uint16_t issuer;
        const char* key;
    };
    // Each case after the first changes one input of it: every input reaches the key.
    const Case cases[] = {
        {"000102030405060708090A0B0C0D0E0F", 0x1A2B3C4D, 3, KeyType::A, 100, 0x9999,
         "8A91086E11A7"},
        {"000102030405060708090A0B0C0D0E0F", 0x1A2B3C4D, 3, KeyType::B, 100, 0x9999,
         "843378982D7D"},
        {"000102030405060708090A0B0C0D0E0F", 0x1A2B3C4E, 3, KeyType::A, 100, 0x9999,
         "BE323145DA1B"},
        {"000102030405060708090A0B0C0D0E0F", 0x1A2B3C4D, 2, KeyType::A, 100, 0x9999,
         "2EE003592A88"},
        {"000102030405060708090A0B0C0D0E0F", 0x1A2B3C4D, 3, KeyType::A, 101, 0x9999,
         "431EAFB98754"},
        {"000102030405060708090A0B0C0D0E0F", 0x1A2B3C4D, 3, KeyType::A, 100, 0x1234,
         "CC115B8D1A28"},
        {"FFEEDDCCBBAA99887766554433221100", 0x00000000, 15, KeyType::B, 0, 0x0000, "6BC02C6D2B77"},
        {"2B7E151628AED2A6ABF7158809CF4F3C", 0xFFFFFFFF, 0, KeyType::A, 255, 0xFFFF,
         "A0161233256E"},
    };
    // The first six cases share one secret. The last two use other secrets and put serial, sector,
    // scheme and issuer at their extremes: zeros with sector 15, or all ones with sector 0. The
    // streamed key names the case that fails.
    for (const Case& c : cases) {
        EXPECT_EQ(DiversifiedKey(FromHex<16>(c.secret), c.serial, c.sector, c.keyType, c.scheme,
                                 c.issuer),
                  FromHex<6>(c.key))
            << c.key;
    }
}

// A payment version is a recharge version with keyB cleared. It cannot recharge and yields no key
// B, yet it derives the same key A. Both versions show the same 19-character fingerprint, so key B
// does not enter it.
TEST(SchemeKeys, APaymentSetHasNoKeyBAndBothFilesShowOneFingerprint) {
    const SchemeKeyVersion recharge = NewSchemeKeyVersion(1, true);
    SchemeKeyVersion pay = recharge;
    pay.keyB.reset();
    const SchemeKeySet paySet{100, {pay}};
    const SchemeKeySet rechargeSet{100, {recharge}};
    EXPECT_FALSE(paySet.CanRecharge());
    EXPECT_TRUE(rechargeSet.CanRecharge());
    EXPECT_EQ(CardSectorKey(paySet, pay, 1, 3, KeyType::B), std::nullopt);
    EXPECT_EQ(CardSectorKey(paySet, pay, 1, 3, KeyType::A),
              CardSectorKey(rechargeSet, recharge, 1, 3, KeyType::A));
    EXPECT_EQ(KeyFingerprint(pay), KeyFingerprint(recharge));
    EXPECT_EQ(KeyFingerprint(pay).size(), 19u);
    // A second new version with the same number differs in key A and fingerprint, so a version
    // number alone does not decide the keys.
    const SchemeKeyVersion other = NewSchemeKeyVersion(1, true);
    EXPECT_NE(other.keyA, recharge.keyA);
    EXPECT_NE(KeyFingerprint(other), KeyFingerprint(recharge));
}

// A fresh folder per test.
class KeyFileTest : public ::testing::Test {
  protected:
    // Reads the whole file as raw bytes. A file that cannot be opened reads as empty text.
    std::string Contents(const fs::path& file) const {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Binary mode keeps newlines untranslated. The temporary stream flushes and closes at the end
    // of the statement.
    void Write(const fs::path& file, std::string_view text) const {
        std::ofstream(file, std::ios::binary) << text;
    }

    testing::TempFolder temp_;
    // A reference into temp_. It is valid because temp_ is declared, and so built, before it.
    const fs::path& folder_ = temp_.path();
};

// Two versions, 1 and 3, each with keys A, B and MAC as 32 upper-case hex digits. KeyFileText must
// reproduce this text byte for byte.
const char* const kRechargeText =
    "KXKEYS 1\n"
    "scheme 100\n"
    "version 1 A 000102030405060708090A0B0C0D0E0F B 101112131415161718191A1B1C1D1E1F "
    "MAC 202122232425262728292A2B2C2D2E2F\n"
    "version 3 A 303132333435363738393A3B3C3D3E3F B 404142434445464748494A4B4C4D4E4F "
    "MAC 505152535455565758595A5B5C5D5E5F\n";

TEST_F(KeyFileTest, TextRoundTripsAndSavedFilesLoadAgain) {
    const SchemeKeySet set = ParseKeyFile(kRechargeText, "recharge.kxkeys");
    ASSERT_EQ(set.versions.size(), 2u);
    EXPECT_EQ(set.scheme, 100);
    EXPECT_EQ(set.Newest().version, 3);
    EXPECT_EQ(set.versions[0].keyB, FromHex<16>("101112131415161718191A1B1C1D1E1F"));
    // Printing the parsed set gives back the exact text, newline after every line included.
    EXPECT_EQ(KeyFileText(set), kRechargeText);

    SchemeKeySet pay{42, {NewSchemeKeyVersion(1, false)}};
    SaveKeyFile(folder_ / "pay.kxkeys", pay);
    EXPECT_EQ(LoadKeyFile(folder_ / "pay.kxkeys"), pay);
    pay.versions.push_back(NewSchemeKeyVersion(2, false));
    SaveKeyFile(folder_ / "pay.kxkeys", pay);
    EXPECT_EQ(LoadKeyFile(folder_ / "pay.kxkeys"), pay);
    // Saving twice to one path leaves a single entry in the folder, so saving leaves no temporary
    // or backup file behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
}

TEST_F(KeyFileTest, ABadFileIsRefusedByLineWithoutShowingIt) {
    const std::string good = kRechargeText;
    // The version 3 line with its newline. Its key A begins with the digits 3031, which every
    // error text is checked not to contain.
    const std::string secretLine = good.substr(good.find("version 3"));
    struct Case {
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"", "it is empty"},
        {"KXKEYS 2\n", "does not begin with"},
        {"KXKEYS 1\nscheme 100\n", "no version"},
        {"KXKEYS 1\n" + secretLine, "no scheme"},
        {"KXKEYS 1\nscheme 300\n", "line 2 is not one scheme code"},
        {"KXKEYS 1\nscheme 100\n" + secretLine + secretLine, "line 4 has a version number"},
        {"KXKEYS 1\nscheme 100\nversion 1 A 00 MAC 00\n", "line 3 is not \"version"},
        {"KXKEYS 1\nscheme 100\n" + secretLine.substr(0, 20) + "Z" + secretLine.substr(21),
         "line 3 is not \"version"},
        {"KXKEYS 1\nscheme 100\nversion 1 A 303132333435363738393A3B3C3D3E3F MAC "
         "505152535455565758595A5B5C5D5E5F\n" +
             secretLine,
         "line 4 has key B where"},
    };
    for (const Case& c : cases) {
        try {
            ParseKeyFile(c.text, "k.kxkeys");
            // Reaching here means the text parsed; the case's message names the refusal that was
            // expected.
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const KeyFileError& error) {
            const std::string what = error.what();
            EXPECT_NE(what.find("'k.kxkeys' is not a key file"), std::string::npos) << what;
            EXPECT_NE(what.find(c.message), std::string::npos) << what;
            // 3031 opens key A of the refused version line, so its absence shows the error never
            // quotes that line.
            EXPECT_EQ(what.find("3031"), std::string::npos) << what;
        }
    }
}

#ifndef _WIN32

TEST_F(KeyFileTest, OnLinuxAFileOpenToOthersIsRefusedAndSavedFilesAreTheOwnersAlone) {
    const fs::path file = folder_ / "recharge.kxkeys";
    SaveKeyFile(file, ParseKeyFile(kRechargeText, "recharge.kxkeys"));
    // SaveKeyFile leaves the file readable and writable by its owner alone.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    for (const fs::perms opened :
         {fs::perms::group_read, fs::perms::others_read, fs::perms::others_write}) {
        // Adding any one of group read, others read or others write makes LoadKeyFile refuse the
        // file, with a hint to chmod 600.
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write | opened);
        try {
            LoadKeyFile(file);
            ADD_FAILURE() << "accepted mode " << static_cast<int>(opened);
        } catch (const KeyFileError& error) {
            EXPECT_NE(std::string(error.what()).find("is open to other users"), std::string::npos)
                << error.what();
            EXPECT_NE(std::string(error.what()).find("chmod 600"), std::string::npos);
        }
    }
    // Here ProtectKeyFileForMachine is expected to throw KeyFileError even for a valid key file.
    EXPECT_THROW(ProtectKeyFileForMachine(file), KeyFileError);
}

// A crash of a program that loaded a key file leaves no core file with its secrets in it.
TEST_F(KeyFileTest, OnLinuxAProcessThatLoadedAKeyFileWritesNoCoreFile) {
    const fs::path file = folder_ / "recharge.kxkeys";
    Write(file, kRechargeText);
    // Owner-only mode first, because a file open to others is refused before anything is loaded.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
    // After this load the core size limit must be zero for both the soft and the hard limit, and
    // on Linux the process must not be dumpable.
    LoadKeyFile(file);
    rlimit core{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &core), 0);
    EXPECT_EQ(core.rlim_cur, 0u);
    EXPECT_EQ(core.rlim_max, 0u);
#ifdef __linux__
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
#endif
}

#else

TEST_F(KeyFileTest, OnWindowsDpapiProtectsTheFileAndLoadingUnprotectsIt) {
    const fs::path file = folder_ / "recharge.kxkeys";
    const SchemeKeySet set = ParseKeyFile(kRechargeText, "recharge.kxkeys");
    SaveKeyFile(file, set);
    ProtectKeyFileForMachine(file);
    // These digits are part of version 1's key A, so the protected file no longer shows the keys
    // in hex.
    EXPECT_EQ(Contents(file).find("0102030405"), std::string::npos);
    EXPECT_EQ(Contents(file).find("KXKEYS-DPAPI 1\n"), 0u);
    // Loading the protected file gives back the set it was made from.
    EXPECT_EQ(LoadKeyFile(file), set);
    // A rotation keeps the protection.
    SchemeKeySet rotated = set;
    rotated.versions.push_back(NewSchemeKeyVersion(4, true));
    SaveKeyFile(file, rotated);
    // Saving over a protected file writes the protected form again, with the same header.
    EXPECT_EQ(Contents(file).find("KXKEYS-DPAPI 1\n"), 0u);
    EXPECT_EQ(LoadKeyFile(file), rotated);
}

#endif

TEST_F(KeyFileTest, InstallingSomethingThatIsNotAKeyFileChangesNothing) {
    const fs::path file = folder_ / "notes.txt";
    Write(file, "hello\n");
#ifndef _WIN32
    // Owner-only mode, so the refusal comes from the content and not from the file being open to
    // others.
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
#endif
    EXPECT_THROW(ProtectKeyFileForMachine(file), KeyFileError);
    // The refused file keeps its bytes unchanged.
    EXPECT_EQ(Contents(file), "hello\n");
}

}  // namespace
}  // namespace kx::test
