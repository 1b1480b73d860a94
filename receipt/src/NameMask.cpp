/*
 * Masks a name for print by keeping its first UTF-8 character and replacing each further one with
 * one asterisk.
 */
#include "receipt/NameMask.h"

#include "Utf8Characters.h"

namespace kx {

std::string MaskName(std::string_view name) {
    const std::vector<std::string_view> characters = Utf8Characters(name);
    if (characters.empty()) {
        return {};
    }
    return std::string(characters.front()) + std::string(characters.size() - 1, '*');
}

}  // namespace kx
