/*
 * Derives per-card, per-sector card keys from a scheme secret with AES-CMAC, creates new random
 * key versions, and prints a short fingerprint of a version. A key set can recharge only when
 * every version carries a key B. CardSectorKey picks key A or B of one version and diversifies it
 * by serial, sector, key type, scheme and issuer.
 */
#include "card/SchemeKeys.h"

#include <algorithm>
#include <cstdio>

#include "card/MemberCardLayout.h"
#include "crypto/AesCmac.h"

namespace kx {

namespace {

constexpr uint8_t kKeyDiversification = 0x01;

}  // namespace

bool SchemeKeySet::CanRecharge() const {
    // An empty set cannot recharge, and a single version without key B is enough to refuse.
    return !versions.empty() &&
           std::all_of(versions.begin(), versions.end(),
                       [](const SchemeKeyVersion& version) { return version.keyB.has_value(); });
}

CardKey DiversifiedKey(const SchemeSecret& secret, uint32_t serial, int sector, KeyType keyType,
                       uint8_t scheme, uint16_t issuer) {
    // The first input byte keeps these inputs apart from purse tags, which start with another
    // byte.
    const std::array<uint8_t, 10> input{
        kKeyDiversification,
        static_cast<uint8_t>(serial),
        static_cast<uint8_t>(serial >> 8),
        static_cast<uint8_t>(serial >> 16),
        static_cast<uint8_t>(serial >> 24),
        static_cast<uint8_t>(sector),
        static_cast<uint8_t>(keyType == KeyType::A ? 'A' : 'B'),
        scheme,
        static_cast<uint8_t>(issuer),
        static_cast<uint8_t>(issuer >> 8),
    };
    const crypto::AesCmacTag tag = crypto::AesCmac(secret, input);
    CardKey key{};
    // The card key is the first key.size() bytes of the 16-byte tag; the rest is dropped.
    std::copy_n(tag.begin(), key.size(), key.begin());
    return key;
}

std::optional<CardKey> CardSectorKey(const SchemeKeySet& set, const SchemeKeyVersion& version,
                                     uint32_t serial, int sector, KeyType keyType) {
    if (keyType == KeyType::B && !version.keyB) {
        return std::nullopt;
    }
    // Only reached with key B present, since a missing key B returned above.
    const SchemeSecret& secret = keyType == KeyType::A ? version.keyA : *version.keyB;
    return DiversifiedKey(secret, serial, sector, keyType, set.scheme,
                          card_layout::kExpectedIssuerCode);
}

SchemeKeyVersion NewSchemeKeyVersion(int number, bool withKeyB) {
    SchemeKeyVersion version;
    version.version = number;
    crypto::RandomBytes(version.keyA);
    crypto::RandomBytes(version.mac);
    if (withKeyB) {
        version.keyB.emplace();
        crypto::RandomBytes(*version.keyB);
    }
    return version;
}

std::string KeyFingerprint(const SchemeKeyVersion& version) {
    const std::string_view keyA(reinterpret_cast<const char*>(version.keyA.data()),
                                version.keyA.size());
    const std::string_view mac(reinterpret_cast<const char*>(version.mac.data()),
                               version.mac.size());
    // A hash of 256 random bits shows nothing of them; key B is left out so that the payment
    // counters' file shows the same fingerprint.
    const auto digest = crypto::Sha256(keyA, mac);
    std::string text;
    // Four hex digits and the terminating NUL.
    char group[5];
    // Only the first eight digest bytes are shown, as four groups of four hex digits joined by
    // dashes, e.g. 1A2B-3C4D-5E6F-7081.
    for (std::size_t i = 0; i < 8; i += 2) {
        std::snprintf(group, sizeof group, "%02X%02X", digest[i], digest[i + 1]);
        text += (text.empty() ? "" : "-") + std::string(group);
    }
    return text;
}

}  // namespace kx
