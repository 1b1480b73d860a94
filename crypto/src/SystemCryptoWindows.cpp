// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

#include <stdexcept>

#include "crypto/SystemCrypto.h"

namespace kx::crypto {
namespace {

// NTSTATUS values below zero are errors; success and informational codes are zero or above.
bool Succeeded(NTSTATUS status) {
    return status >= 0;
}

// Opened once and kept for the life of the program, as a provider is meant to be used.
BCRYPT_ALG_HANDLE OpenProvider(LPCWSTR algorithm) {
    BCRYPT_ALG_HANDLE opened = nullptr;
    // Returns null on failure; callers treat a null provider as unavailable and throw.
    return Succeeded(BCryptOpenAlgorithmProvider(&opened, algorithm, nullptr, 0)) ? opened
                                                                                  : nullptr;
}

BCRYPT_ALG_HANDLE Sha256Provider() {
    // Opened on first use, and only once. A failed open stays null for the program's life, so
    // every later hash throws.
    static const BCRYPT_ALG_HANDLE provider = OpenProvider(BCRYPT_SHA256_ALGORITHM);
    return provider;
}

// AES in ECB mode: CMAC is built over the raw block cipher.
BCRYPT_ALG_HANDLE AesEcbProvider() {
    // ECB is set on the provider, so each key generated from it encrypts single blocks with no IV.
    // If the mode cannot be set, the provider is closed and null is kept.
    static const BCRYPT_ALG_HANDLE provider = [] {
        BCRYPT_ALG_HANDLE opened = OpenProvider(BCRYPT_AES_ALGORITHM);
        if (opened != nullptr &&
            !Succeeded(BCryptSetProperty(
                opened, BCRYPT_CHAINING_MODE,
                reinterpret_cast<PUCHAR>(const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_ECB)),
                sizeof(BCRYPT_CHAIN_MODE_ECB), 0))) {
            BCryptCloseAlgorithmProvider(opened, 0);
            opened = nullptr;
        }
        return opened;
    }();
    return provider;
}

}  // namespace

std::array<uint8_t, 32> Sha256(std::string_view first, std::string_view second) {
    std::array<uint8_t, 32> digest{};
    BCRYPT_HASH_HANDLE hash = nullptr;
    // The API takes non-const pointers, but hashing only reads the input.
    auto* firstBytes = reinterpret_cast<PUCHAR>(const_cast<char*>(first.data()));
    auto* secondBytes = reinterpret_cast<PUCHAR>(const_cast<char*>(second.data()));
    const bool ok =
        Sha256Provider() != nullptr &&
        Succeeded(BCryptCreateHash(Sha256Provider(), &hash, nullptr, 0, nullptr, 0, 0)) &&
        Succeeded(BCryptHashData(hash, firstBytes, static_cast<ULONG>(first.size()), 0)) &&
        Succeeded(BCryptHashData(hash, secondBytes, static_cast<ULONG>(second.size()), 0)) &&
        Succeeded(BCryptFinishHash(hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    // Destroyed whether finishing succeeded or not, so a failure does not leak the handle.
    if (hash != nullptr) {
        BCryptDestroyHash(hash);
    }
    if (!ok) {
        throw std::runtime_error("SHA-256 is not available from bcrypt.dll");
    }
    return digest;
}

void RandomBytes(std::span<uint8_t> bytes) {
    if (!Succeeded(BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                   BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
        throw std::runtime_error("no random bytes from bcrypt.dll");
    }
}

AesBlock EncryptAesBlock(const AesKey& key, const AesBlock& block) {
    AesBlock out{};
    BCRYPT_KEY_HANDLE keyHandle = nullptr;
    ULONG written = 0;
    // Writable copies for the API's non-const buffers; the key copy is wiped below.
    AesBlock input = block;
    AesKey secret = key;
    const bool ok = AesEcbProvider() != nullptr &&
                    Succeeded(BCryptGenerateSymmetricKey(AesEcbProvider(), &keyHandle, nullptr, 0,
                                                         secret.data(),
                                                         static_cast<ULONG>(secret.size()), 0)) &&
                    Succeeded(BCryptEncrypt(
                        keyHandle, input.data(), static_cast<ULONG>(input.size()), nullptr, nullptr,
                        0, out.data(), static_cast<ULONG>(out.size()), &written, 0)) &&
                    written == out.size();
    if (keyHandle != nullptr) {
        BCryptDestroyKey(keyHandle);
    }
    // Wiped on every path before a possible throw, so the key copy does not remain in the stack
    // frame.
    SecureZeroMemory(secret.data(), secret.size());
    if (!ok) {
        throw std::runtime_error("AES-128 is not available from bcrypt.dll");
    }
    return out;
}

}  // namespace kx::crypto
