#include "simreader/DumpFile.h"

#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "simreader/Platform.h"

namespace kx::sim {

std::optional<CardBytes> ReadDump(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    CardBytes bytes{};
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (in.gcount() != static_cast<std::streamsize>(bytes.size()) ||
        in.peek() != std::ifstream::traits_type::eof()) {
        return std::nullopt;
    }
    return bytes;
}

bool WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    // A temporary file of its own for every writer: two programs writing the same file at once
    // would otherwise write into one temporary file and rename a mix of the two into place.
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path temporary = path;
        temporary += "." + std::to_string(random()) + ".tmp";
        switch (WriteNewFileDurably(temporary, bytes)) {
            case NewFile::Exists:
                continue;
            case NewFile::Failed:
                return false;
            case NewFile::Written:
                if (RenameOver(temporary, path)) {
                    return true;
                }
                std::error_code ignored;
                std::filesystem::remove(temporary, ignored);
                return false;
        }
    }
    return false;
}

}  // namespace kx::sim
