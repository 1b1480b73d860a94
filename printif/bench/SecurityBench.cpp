// Throughput of the triple-DES ECB and MD5 exports beside OpenSSL's libcrypto on the same data,
// in the same run. scripts/bench/printif.sh prints the ratios.

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdint>
#include <random>
#include <vector>

#include "KXPrintIF.h"

namespace {

// 1 << 20 is 1 MiB of triple DES per iteration and 16 << 20 is 16 MiB of MD5. Both are multiples
// of 8, so the ECB calls leave no tail.
constexpr size_t kDesBytes = 1 << 20;
constexpr size_t kMd5Bytes = 16 << 20;

// The fixed seed 1 gives every run, and both sides of each comparison, the same bytes. Each byte
// keeps the low 8 bits of one 32-bit draw.
std::vector<uint8_t> RandomBytes(size_t count) {
    std::mt19937 random(1);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

// The 16-byte K1 | K2 key shared by both triple-DES benchmarks, so both encrypt under the same
// key.
const std::vector<uint8_t> kKey = RandomBytes(16);

void TripleDesEcbOurs(benchmark::State& state) {
    const std::vector<uint8_t> in = RandomBytes(kDesBytes);
    std::vector<uint8_t> out(kDesBytes);
    for (auto _ : state) {
        // Flag 1 encrypts, matching the OpenSSL side.
        SEC_3DES_ECB_Calc(in.data(), kDesBytes, out.data(), kKey.data(), 1);
        // Keeps the compiler from dropping the result as unused.
        benchmark::DoNotOptimize(out.data());
    }
    // Bytes per iteration times iterations lets the report show throughput, the figure the ratios
    // compare.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDesBytes));
}

void TripleDesEcbOpenSsl(benchmark::State& state) {
    const std::vector<uint8_t> in = RandomBytes(kDesBytes);
    std::vector<uint8_t> out(kDesBytes);
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // des_ede_ecb is OpenSSL's two-key triple DES in ECB, taking the same 16-byte K1 | K2 key and
    // no IV.
    EVP_EncryptInit_ex(context, EVP_des_ede_ecb(), nullptr, kKey.data(), nullptr);
    // With padding off no padding block is added, just as the exported ECB call pads nothing.
    EVP_CIPHER_CTX_set_padding(context, 0);
    for (auto _ : state) {
        int written = 0;
        // The context is set up once and reused; ECB has no chaining, so each update encrypts the
        // same input the same way. The written count is not needed.
        EVP_EncryptUpdate(context, out.data(), &written, in.data(), static_cast<int>(kDesBytes));
        benchmark::DoNotOptimize(out.data());
    }
    EVP_CIPHER_CTX_free(context);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kDesBytes));
}

void Md5Ours(benchmark::State& state) {
    const std::vector<uint8_t> data = RandomBytes(kMd5Bytes);
    uint8_t digest[16];
    for (auto _ : state) {
        SEC_MD5_Calcu(data.data(), kMd5Bytes, digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMd5Bytes));
}

void Md5OpenSsl(benchmark::State& state) {
    const std::vector<uint8_t> data = RandomBytes(kMd5Bytes);
    uint8_t digest[16];
    for (auto _ : state) {
        // One-shot digest with init, update and final in each iteration, matching the single call
        // of SEC_MD5_Calcu.
        EVP_Digest(data.data(), kMd5Bytes, digest, nullptr, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kMd5Bytes));
}

}  // namespace

// Each pair shares the export's name before the slash, with ours or openssl after it, and reports
// times in milliseconds.
BENCHMARK(TripleDesEcbOurs)->Name("SEC_3DES_ECB_Calc/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(TripleDesEcbOpenSsl)->Name("SEC_3DES_ECB_Calc/openssl")->Unit(benchmark::kMillisecond);
BENCHMARK(Md5Ours)->Name("SEC_MD5_Calcu/ours")->Unit(benchmark::kMillisecond);
BENCHMARK(Md5OpenSsl)->Name("SEC_MD5_Calcu/openssl")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
