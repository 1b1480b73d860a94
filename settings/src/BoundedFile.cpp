#include "settings/BoundedFile.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace kx {

namespace fs = std::filesystem;
using Result = BoundedFile::Result;

namespace {

BoundedFile ReadOnce(const fs::path& file, uintmax_t maxBytes) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);  // through a link
    if (status.type() == fs::file_type::not_found) {
        return {Result::Missing, {}};
    }
    if (error) {
        return {Result::Failed, {}};
    }
    if (status.type() != fs::file_type::regular) {
        return {Result::NotAFile, {}};
    }
    const uintmax_t size = fs::file_size(file, error);
    if (error) {
        return {Result::Failed, {}};
    }
    if (size > maxBytes) {
        return {Result::TooLarge, {}};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {Result::Failed, {}};
    }
    // At most one byte more than allowed: a file that grew since is still too large.
    std::string bytes(static_cast<size_t>(maxBytes) + 1, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (in.bad()) {
        return {Result::Failed, {}};
    }
    bytes.resize(static_cast<size_t>(in.gcount()));
    if (bytes.size() > maxBytes) {
        return {Result::TooLarge, {}};
    }
    return {Result::Read, std::move(bytes)};
}

}  // namespace

BoundedFile ReadBoundedFile(const fs::path& file, uintmax_t maxBytes) {
    BoundedFile read = ReadOnce(file, maxBytes);
    // On Windows a file can't be opened for a moment while another program renames a new one
    // into its place (settings/AtomicFile.h): a failure counts only once it lasts.
    for (int wait = 0; read.result == Result::Failed && wait < 20; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        read = ReadOnce(file, maxBytes);
    }
    return read;
}

}  // namespace kx
