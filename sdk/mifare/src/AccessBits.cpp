/*
 * Gathers bit n of every C1, C2 and C3 for block n, then lays out byte 6 as ~C2:~C1, byte 7 as
 * C1:~C3 and byte 8 as C3:C2.
 */
#include "mifare/AccessBits.h"

namespace kx::mifare {

std::array<uint8_t, 3> EncodeAccessBytes(const std::array<uint8_t, 4>& conditions) {
    uint8_t c1 = 0;
    uint8_t c2 = 0;
    uint8_t c3 = 0;
    for (int bit = 0; bit < 4; ++bit) {
        c1 |= (conditions[bit] >> 2 & 1) << bit;
        c2 |= (conditions[bit] >> 1 & 1) << bit;
        c3 |= (conditions[bit] & 1) << bit;
    }
    return {static_cast<uint8_t>((~c2 & 0x0F) << 4 | (~c1 & 0x0F)),
            static_cast<uint8_t>(c1 << 4 | (~c3 & 0x0F)), static_cast<uint8_t>(c3 << 4 | c2)};
}

}  // namespace kx::mifare
