#pragma once
// The version of the central database's schema this program makes and expects
// (central/CentralSchema.h).

namespace kx {

inline constexpr int kCentralSchemaVersion = 11;

}  // namespace kx
