#pragma once
// The access bytes of a sector trailer (bytes 6-8): three bits C1 C2 C3 per block, each stored
// with its inverse.

#include <array>
#include <cstdint>

namespace kx::mifare {

// Access bytes 6-8 for four blocks' conditions (0bC1C2C3 each, trailer last).
std::array<uint8_t, 3> EncodeAccessBytes(const std::array<uint8_t, 4>& conditions);

}  // namespace kx::mifare
