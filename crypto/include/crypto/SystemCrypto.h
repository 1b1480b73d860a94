#pragma once
// SHA-256, AES-128 and random bytes from the system's cryptography: OpenSSL's libcrypto on Linux,
// CNG (bcrypt.dll) on Windows.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kx::crypto {

using AesKey = std::array<uint8_t, 16>;
using AesBlock = std::array<uint8_t, 16>;

// SHA-256 of `first` followed by `second`. Throws std::runtime_error when it is not available.
std::array<uint8_t, 32> Sha256(std::string_view first, std::string_view second);

// Fills `bytes` from the system's secure random source. Throws std::runtime_error.
void RandomBytes(std::span<uint8_t> bytes);

// One block of AES-128 encryption (the raw cipher, as CMAC uses it). Throws std::runtime_error
// when it is not available.
AesBlock EncryptAesBlock(const AesKey& key, const AesBlock& block);

}  // namespace kx::crypto
