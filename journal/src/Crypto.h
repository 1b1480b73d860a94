#pragma once
// SHA-256 and random bytes from the system's cryptography: OpenSSL's libcrypto on Linux, CNG
// (bcrypt.dll) on Windows.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace kx::journal {

// SHA-256 of `first` followed by `second`. Throws std::runtime_error when it is not available.
std::array<uint8_t, 32> Sha256(std::string_view first, std::string_view second);

// Fills `bytes` from the system's secure random source. Throws std::runtime_error.
void RandomBytes(std::span<uint8_t> bytes);

}  // namespace kx::journal
