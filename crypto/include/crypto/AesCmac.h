#pragma once
// AES-128-CMAC (RFC 4493), built over the system's AES block cipher so that both platforms compute
// it with the same code.

#include <cstdint>
#include <span>

#include "crypto/SystemCrypto.h"

namespace kx::crypto {

using AesCmacTag = std::array<uint8_t, 16>;

AesCmacTag AesCmac(const AesKey& key, std::span<const uint8_t> message);

}  // namespace kx::crypto
