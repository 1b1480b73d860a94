#pragma once
// The secrets of a card scheme and the per-card keys derived from them. A counter holds only the
// secrets of its role: payment and information counters key A and the purse MAC, recharge
// counters key B as well. Each version of the secrets stays accepted until it is dropped from the
// key file; cards move to the newest one at their next recharge.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "card/MemberCard.h"
#include "mifare/KeyMode.h"

namespace kx {

using SchemeSecret = std::array<uint8_t, 16>;
using CardKey = std::array<uint8_t, 6>;
using mifare::KeyType;

struct SchemeKeyVersion {
    int version = 1;
    SchemeSecret keyA{};
    std::optional<SchemeSecret> keyB;  // only in a recharge counter's file
    SchemeSecret mac{};

    bool operator==(const SchemeKeyVersion&) const = default;
};

struct SchemeKeySet {
    uint8_t scheme = kExpectedSchemeCode;
    std::vector<SchemeKeyVersion> versions;  // oldest first, numbers rising

    bool operator==(const SchemeKeySet&) const = default;

    // Whether the set holds key B: what a credit needs.
    bool CanRecharge() const;
    const SchemeKeyVersion& Newest() const { return versions.back(); }
};

// The sector key of one card: the first 6 bytes of AES-128-CMAC(secret, 0x01 | serial | sector |
// 'A' or 'B' | scheme | issuer), the serial as UID bytes 0-3 (least significant byte first, as
// block 0 holds it), sector and scheme one byte each, the issuer code least significant byte
// first, as sector 2 holds it.
CardKey DiversifiedKey(const SchemeSecret& secret, uint32_t serial, int sector, KeyType keyType,
                       uint8_t scheme, uint16_t issuer);

// The key of keyType for the card and sector under one version of a set; nothing for key B of a
// set without it.
std::optional<CardKey> CardSectorKey(const SchemeKeySet& set, const SchemeKeyVersion& version,
                                     uint32_t serial, int sector, KeyType keyType);

// A version of fresh random secrets from the system's source (key B too when withKeyB).
SchemeKeyVersion NewSchemeKeyVersion(int number, bool withKeyB);

// Names one version without revealing it: the same for the payment and the recharge file of one
// key set ("1A2B-3C4D-5E6F-7081").
std::string KeyFingerprint(const SchemeKeyVersion& version);

}  // namespace kx
