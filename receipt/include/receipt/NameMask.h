#pragma once
// A member's name as a receipt shows it.

#include <string>
#include <string_view>

namespace kx {

// The first character of the UTF-8 name, then one "*" for each further character:
// "欧阳娜娜" gives "欧***". A byte that is no well-formed UTF-8 counts as one character.
std::string MaskName(std::string_view name);

}  // namespace kx
