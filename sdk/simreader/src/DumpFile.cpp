/*
 * Keeps card dumps as exactly kCardSize raw bytes, reading them with a plain binary stream and
 * replacing them through ReplaceFileDurably.
 */
#include "simreader/DumpFile.h"

#include <fstream>
#include <string_view>

#include "platform/DurableFile.h"

namespace kx::sim {

std::optional<CardBytes> ReadDump(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    CardBytes bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A short file leaves gcount below 1024, and peek must then find end of file, so a longer file
    // is rejected as well.
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()) ||
        in.peek() != std::ifstream::traits_type::eof()) {
        return std::nullopt;
    }
    return bytes;
}

bool WriteDump(const std::filesystem::path& path, const CardBytes& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return !ReplaceFileDurably(path, text);
}

}  // namespace kx::sim
