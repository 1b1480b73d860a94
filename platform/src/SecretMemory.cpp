#include "platform/SecretMemory.h"

namespace kx {

void WipeSecret(std::span<uint8_t> bytes) {
    // Stores through a volatile pointer are never elided, even into a buffer about to be freed.
    volatile uint8_t* byte = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        byte[i] = 0;
    }
}

void WipeSecret(std::string& text) {
    WipeSecret({reinterpret_cast<uint8_t*>(text.data()), text.size()});
    text.clear();
}

}  // namespace kx
