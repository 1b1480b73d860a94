#pragma once
// Amounts typed on a command line: yuan with at most two decimals, as a card holds them.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kx::tool {

// "12", "12.3", "12.34" to cents, by digits alone so that no amount is rounded; nothing for any
// other text or for more than 42949672.95 (a card's 32 bits of cents).
std::optional<uint32_t> CentsOfYuanText(std::string_view text);

}  // namespace kx::tool
