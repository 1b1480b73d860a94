#pragma once
// A file's bytes, written and read as they are (no line-end translation on Windows).

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace kx::testing {

inline void WriteBytes(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kx::testing
