/*
 * Implements SHA-256, one-block AES-128 encryption and random bytes over OpenSSL's libcrypto,
 * turning each failed call into std::runtime_error. Hashing keeps one digest context per thread
 * and a digest fetched once for the process. AES makes and frees a cipher context for every block.
 */
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "crypto/SystemCrypto.h"

namespace kx::crypto {
namespace {

// Fetched once: EVP_sha256() fetches anew, under libcrypto's locks, for every hash.
const EVP_MD* Sha256Digest() {
    // Static initialisation runs once per process, also across threads. A failed fetch stays null,
    // and each call then falls back to EVP_sha256().
    static EVP_MD* const fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return fetched != nullptr ? fetched : EVP_sha256();
}

// One context a thread, reset for each hash: a journal check hashes every row, and a context
// made and freed per row cost more than the hashing.
class Sha256Context {
  public:
    Sha256Context() : context_(EVP_MD_CTX_new()) {}
    ~Sha256Context() { EVP_MD_CTX_free(context_); }
    Sha256Context(const Sha256Context&) = delete;
    Sha256Context& operator=(const Sha256Context&) = delete;

    EVP_MD_CTX* get() const { return context_; }

  private:
    EVP_MD_CTX* context_;
};

}  // namespace

std::array<uint8_t, 32> Sha256(std::string_view first, std::string_view second) {
    // thread_local gives each thread its own context, so no lock is needed; EVP_DigestInit_ex
    // resets it for every hash.
    thread_local const Sha256Context threadContext;
    EVP_MD_CTX* context = threadContext.get();
    std::array<uint8_t, 32> digest{};
    // Each step runs only if the one before it succeeded, so a null context or any failed step
    // throws rather than returning a partial digest.
    const bool ok = context != nullptr &&
                    EVP_DigestInit_ex(context, Sha256Digest(), nullptr) == 1 &&
                    EVP_DigestUpdate(context, first.data(), first.size()) == 1 &&
                    EVP_DigestUpdate(context, second.data(), second.size()) == 1 &&
                    EVP_DigestFinal_ex(context, digest.data(), nullptr) == 1;
    if (!ok) {
        throw std::runtime_error("SHA-256 is not available from libcrypto");
    }
    return digest;
}

void RandomBytes(std::span<uint8_t> bytes) {
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw std::runtime_error("no random bytes from libcrypto");
    }
}

AesBlock EncryptAesBlock(const AesKey& key, const AesBlock& block) {
    AesBlock out{};
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int written = 0;
    const bool ok =
        context != nullptr &&
        EVP_EncryptInit_ex(context, EVP_aes_128_ecb(), nullptr, key.data(), nullptr) == 1 &&
        EVP_CIPHER_CTX_set_padding(context, 0) == 1 &&
        EVP_EncryptUpdate(context, out.data(), &written, block.data(),
                          static_cast<int>(block.size())) == 1 &&
        written == static_cast<int>(out.size());
    // Freed on success and failure alike, before the throw.
    EVP_CIPHER_CTX_free(context);
    if (!ok) {
        throw std::runtime_error("AES-128 is not available from libcrypto");
    }
    return out;
}

}  // namespace kx::crypto
