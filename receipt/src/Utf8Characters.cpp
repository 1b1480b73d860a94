/*
 * Splits UTF-8 text into per-character views by reading each lead byte for the expected length and
 * checking that the following bytes are continuation bytes. A byte that starts no well-formed
 * character becomes a one-byte piece of its own. The split therefore always advances, and the
 * pieces together cover every input byte.
 */
#include "Utf8Characters.h"

#include <cstdint>

namespace kx {
namespace {

// The length of the well-formed character at the start of text, or 0.
size_t CharacterLength(std::string_view text) {
    const auto lead = static_cast<uint8_t>(text[0]);
    // 0xC0 and 0xC1 would only start overlong two-byte forms and bytes from 0xF5 start nothing, so
    // those leads, like stray continuation bytes, give 0; for 0xE5 the length is 3.
    const size_t length = lead < 0x80                   ? 1
                          : lead >= 0xC2 && lead < 0xE0 ? 2
                          : lead >= 0xE0 && lead < 0xF0 ? 3
                          : lead >= 0xF0 && lead < 0xF5 ? 4
                                                        : 0;
    // A character cut off by the end of the text is not well formed.
    if (length == 0 || length > text.size()) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((static_cast<uint8_t>(text[i]) & 0xC0) != 0x80) {
            return 0;
        }
    }
    return length;
}

}  // namespace

std::vector<std::string_view> Utf8Characters(std::string_view text) {
    std::vector<std::string_view> characters;
    while (!text.empty()) {
        const size_t length = CharacterLength(text);
        // A zero length still takes one byte: "\xE4\xB8\xE4\xB8\x89" splits into \xE4 alone (its
        // third byte is a lead), \xB8 alone, then one three-byte character.
        characters.push_back(text.substr(0, length == 0 ? 1 : length));
        text.remove_prefix(characters.back().size());
    }
    return characters;
}

}  // namespace kx
