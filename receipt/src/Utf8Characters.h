#pragma once
// Splitting UTF-8 text into its characters.

#include <string_view>
#include <vector>

namespace kx {

// Each character's bytes; a byte that starts no well-formed character stands alone.
std::vector<std::string_view> Utf8Characters(std::string_view text);

}  // namespace kx
