#include "crypto/AesCmac.h"

#include <algorithm>

namespace kx::crypto {
namespace {

constexpr std::size_t kBlock = 16;
constexpr uint8_t kRb = 0x87;  // the constant of GF(2^128) reduction for 128-bit blocks

// The block shifted left by one bit, reduced: how both subkeys are derived.
AesBlock Doubled(const AesBlock& block) {
    AesBlock doubled{};
    for (std::size_t i = 0; i < kBlock; ++i) {
        const uint8_t carry = i + 1 < kBlock ? block[i + 1] >> 7 : 0;
        doubled[i] = static_cast<uint8_t>(block[i] << 1 | carry);
    }
    if ((block[0] & 0x80) != 0) {
        doubled[kBlock - 1] ^= kRb;
    }
    return doubled;
}

void XorInto(AesBlock& target, std::span<const uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        target[i] ^= bytes[i];
    }
}

}  // namespace

AesCmacTag AesCmac(const AesKey& key, std::span<const uint8_t> message) {
    const AesBlock k1 = Doubled(EncryptAesBlock(key, AesBlock{}));
    const AesBlock k2 = Doubled(k1);

    // Every block but the last goes through plain CBC; the last one is complete (then masked with
    // K1) or padded with 10...0 (then masked with K2), and an empty message is one padded block.
    const std::size_t blocks = message.empty() ? 1 : (message.size() + kBlock - 1) / kBlock;
    AesBlock state{};
    for (std::size_t i = 0; i + 1 < blocks; ++i) {
        XorInto(state, message.subspan(i * kBlock, kBlock));
        state = EncryptAesBlock(key, state);
    }
    const std::span<const uint8_t> last = message.subspan((blocks - 1) * kBlock);
    AesBlock final{};
    std::copy(last.begin(), last.end(), final.begin());
    if (last.size() == kBlock) {
        XorInto(final, k1);
    } else {
        final[last.size()] = 0x80;
        XorInto(final, k2);
    }
    XorInto(state, final);
    return EncryptAesBlock(key, state);
}

}  // namespace kx::crypto
