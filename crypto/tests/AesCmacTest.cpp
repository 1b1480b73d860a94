// AES-128 and AES-CMAC against the published examples: FIPS 197 for the block cipher, RFC 4493
// section 4 for the MAC (empty message, one block, a partial last block, four blocks).

#include "crypto/AesCmac.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kx::crypto {
namespace {

// Reads two hex digits per byte and steps by two, so an odd last digit is dropped: "0a1" gives the
// single byte 0x0a.
std::vector<uint8_t> FromHex(std::string_view hex) {
    std::vector<uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    }
    return bytes;
}

// The hex must hold at most N bytes; fewer leave the tail of the zero-initialised array at zero.
template <std::size_t N>
std::array<uint8_t, N> ArrayFromHex(std::string_view hex) {
    std::array<uint8_t, N> bytes{};
    const auto parsed = FromHex(hex);
    std::copy(parsed.begin(), parsed.end(), bytes.begin());
    return bytes;
}

TEST(EncryptAesBlock, MatchesFips197) {
    const auto key = ArrayFromHex<16>("000102030405060708090a0b0c0d0e0f");
    const auto plain = ArrayFromHex<16>("00112233445566778899aabbccddeeff");
    EXPECT_EQ(EncryptAesBlock(key, plain), ArrayFromHex<16>("69c4e0d86a7b0430d8cdb78070b4c55a"));
}

TEST(AesCmac, MatchesRfc4493) {
    const auto key = ArrayFromHex<16>("2b7e151628aed2a6abf7158809cf4f3c");
    const std::vector<uint8_t> message = FromHex(
        "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
        "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710");
    struct Case {
        std::size_t length;
        const char* tag;
    };
    // Every case MACs a prefix of the same 64-byte message. 40 bytes is two full blocks and an
    // 8-byte third, the only length here that is not a multiple of 16.
    const Case cases[] = {
        {0, "bb1d6929e95937287fa37d129b756746"},
        {16, "070a16b46b4d4144f79bdd9dd04a287c"},
        {40, "dfa66747de9ae63030ca32611497c827"},
        {64, "51f0bebf7e3b9d92fc49741779363cfe"},
    };
    for (const Case& c : cases) {
        // first(length) takes the prefix without copying the message; the streamed length names
        // the case that failed.
        EXPECT_EQ(AesCmac(key, std::span(message).first(c.length)), ArrayFromHex<16>(c.tag))
            << c.length << " bytes";
    }
}

}  // namespace
}  // namespace kx::crypto
