// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <stdexcept>

#include "Crypto.h"

namespace kx::journal {
namespace {

// Any non-negative NTSTATUS counts as success; negative values, which include warning and error
// codes, count as failure.
bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

// Opened once and kept for the life of the program, as the provider is meant to be used.
BCRYPT_ALG_HANDLE Sha256Provider() {
    // Initialised once, and thread-safely, on the first call; if the open fails the null handle
    // stays for the rest of the program, so every later Sha256 call throws without retrying.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = nullptr;
        return Succeeded(BCryptOpenAlgorithmProvider(&opened, BCRYPT_SHA256_ALGORITHM, nullptr, 0))
                   ? opened
                   : nullptr;
    }();
    return provider;
}

}  // namespace

std::array<uint8_t, 32> Sha256(std::string_view first, std::string_view second) {
    std::array<uint8_t, 32> digest{};
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The const_cast is there only because the API's parameter type is a non-const PUCHAR.
    auto* firstBytes = reinterpret_cast<PUCHAR>(const_cast<char*>(first.data()));
    auto* secondBytes = reinterpret_cast<PUCHAR>(const_cast<char*>(second.data()));
    // The chain stops at the first failed step, and the hash object's buffer is left for CNG to
    // allocate.
    const bool ok =
        Sha256Provider() != nullptr &&
        Succeeded(BCryptCreateHash(Sha256Provider(), &hash, nullptr, 0, nullptr, 0, 0)) &&
        Succeeded(BCryptHashData(hash, firstBytes, static_cast<ULONG>(first.size()), 0)) &&
        Succeeded(BCryptHashData(hash, secondBytes, static_cast<ULONG>(second.size()), 0)) &&
        Succeeded(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    // A handle made before a later step failed is still destroyed before the throw.
    if (hash != nullptr) {
        BCryptDestroyHash(hash);
    }
    if (!ok) {
        throw std::runtime_error("SHA-256 is not available from bcrypt.dll");
    }
    return digest;
}

void RandomBytes(std::span<uint8_t> bytes) {
    // A null algorithm handle with the system-preferred flag uses the default generator, so no
    // provider has to be opened.
    if (!Succeeded(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        throw std::runtime_error("no random bytes from bcrypt.dll");
    }
}

}  // namespace kx::journal
