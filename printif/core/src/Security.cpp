/*
 * Implements the exported DES, two-key triple DES, MD5 and padding functions on top of
 * key-schedule and block primitives. Each triple-DES call builds its three schedules once, then
 * loads each 8-byte block as a 64-bit value, transforms it and stores it back, so only whole
 * blocks are touched. Pad holds the length arithmetic of both paddings and takes each pad byte
 * from a small function. A call whose required pointer is null returns without writing.
 */
#include "printif/Security.h"

#include <cstring>

#include "printif/Des.h"
#include "printif/Md5.h"

namespace kx {
namespace {

constexpr uint32_t kBlock = 8;

// The three key schedules of one two-key triple-DES direction.
struct TripleDesSchedules {
    DesKeySchedule first;
    DesKeySchedule second;
    DesKeySchedule third;
};

// Encryption gets K1 forward, K2 backward, K1 forward; decryption flips each direction. The outer
// schedule is built once and used twice, and K2 is bytes 8 to 15 of key.
TripleDesSchedules MakeTripleDesSchedules(const uint8_t* key, bool encrypt) {
    const DesKeySchedule outer = MakeDesKeySchedule(key, encrypt);
    return {outer, MakeDesKeySchedule(key + kBlock, !encrypt), outer};
}

uint64_t TripleDes(uint64_t block, const TripleDesSchedules& schedules) {
    return TripleDesCrypt(block, schedules.first, schedules.second, schedules.third);
}

template <typename PadByte>
void Pad(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t* outLength, int32_t force,
         PadByte padByte) {
    if ((src == nullptr && length != 0) || dst == nullptr || outLength == nullptr) {
        return;
    }
    const uint32_t remainder = length % kBlock;
    // Example: length 13 gives remainder 5, pad 3 and a total of 16. Length 16 gives pad 0, or pad
    // 8 and a total of 24 when force is non-zero.
    const uint32_t padLength = remainder == 0 && force == 0 ? 0 : kBlock - remainder;
    // A padded size the 32-bit out length cannot hold would wrap the pad index round.
    if (padLength > UINT32_MAX - length) {
        return;
    }
    // In place there is nothing to copy.
    if (length != 0 && dst != src) {
        // memmove, because dst may overlap src at another offset.
        std::memmove(dst, src, length);
    }
    for (uint32_t i = 0; i < padLength; ++i) {
        // Pad bytes follow the data in dst, so dst needs length + padLength bytes, at most length
        // + 8.
        dst[length + i] = padByte(i, padLength);
    }
    *outLength = length + padLength;
}

}  // namespace

void DesCalc(const uint8_t* in, uint8_t* out, const uint8_t* key, int32_t encrypt) {
    if (in == nullptr || out == nullptr || key == nullptr) {
        return;
    }
    const DesKeySchedule schedule = MakeDesKeySchedule(key, encrypt != 0);
    StoreDesBlock(DesCrypt(LoadDesBlock(in), schedule), out);
}

void TripleDesCalc(const uint8_t* in, uint8_t* out, const uint8_t* key, int32_t encrypt) {
    // One block is ECB over exactly 8 bytes.
    TripleDesEcbCalc(in, kBlock, out, key, encrypt);
}

void TripleDesEcbCalc(const uint8_t* in, uint32_t length, uint8_t* out, const uint8_t* key,
                      int32_t encrypt) {
    if (in == nullptr || out == nullptr || key == nullptr) {
        return;
    }
    const uint32_t blocks = length / kBlock;
    if (blocks == 0) {
        return;
    }
    const TripleDesSchedules schedules = MakeTripleDesSchedules(key, encrypt != 0);
    for (uint32_t i = 0; i < blocks; ++i) {
        // The offset is computed in size_t, the width of pointer offsets.
        const size_t offset = size_t{i} * kBlock;
        // Each block is loaded in full before its result is stored, so in == out works.
        StoreDesBlock(TripleDes(LoadDesBlock(in + offset), schedules), out + offset);
    }
}

void TripleDesCbcCalc(const uint8_t* iv, const uint8_t* in, uint32_t length, uint8_t* out,
                      const uint8_t* key, int32_t encrypt) {
    if (iv == nullptr || in == nullptr || out == nullptr || key == nullptr) {
        return;
    }
    const uint32_t blocks = length / kBlock;
    if (blocks == 0) {
        return;
    }
    const TripleDesSchedules schedules = MakeTripleDesSchedules(key, encrypt != 0);
    // A local copy: iv itself is never written.
    uint64_t chain = LoadDesBlock(iv);
    for (uint32_t i = 0; i < blocks; ++i) {
        const size_t offset = size_t{i} * kBlock;
        const uint64_t input = LoadDesBlock(in + offset);
        if (encrypt != 0) {
            // Each ciphertext block is E(plaintext XOR previous ciphertext), starting from iv, and
            // becomes the next chain value.
            chain = TripleDes(input ^ chain, schedules);
            StoreDesBlock(chain, out + offset);
        } else {
            // The ciphertext block is kept before its plaintext is stored, so that decrypting
            // in place chains with the ciphertext as it must.
            StoreDesBlock(TripleDes(input, schedules) ^ chain, out + offset);
            chain = input;
        }
    }
}

void Md5Calc(const uint8_t* data, uint32_t length, uint8_t* out) {
    if ((data == nullptr && length != 0) || out == nullptr) {
        return;
    }
    // A null data pointer with length 0 reaches here and is digested as the empty input.
    Md5Digest(data, length, out);
}

void PaddingWith80(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t* outLength,
                   int32_t force) {
    Pad(src, length, dst, outLength, force,
        [](uint32_t index, uint32_t) { return static_cast<uint8_t>(index == 0 ? 0x80 : 0x00); });
}

void PaddingWithLength(const uint8_t* src, uint32_t length, uint8_t* dst, uint32_t* outLength,
                       int32_t force) {
    Pad(src, length, dst, outLength, force,
        [](uint32_t, uint32_t padLength) { return static_cast<uint8_t>(padLength); });
}

}  // namespace kx
