/*
 * Converts paths to and from UTF-8 by copying bytes unchanged between std::string and
 * std::u8string.
 */
#include "platform/Utf8Path.h"

namespace kx {

namespace fs = std::filesystem;

std::string PathToUtf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string FullPathToUtf8(const fs::path& path) {
    std::error_code error;
    const fs::path full = fs::absolute(path, error);
    return PathToUtf8(error ? path : full);
}

fs::path PathFromUtf8(std::string_view text) {
    return std::u8string(text.begin(), text.end());
}

}  // namespace kx
