#pragma once
// A small file read whole only when it is one: a regular file of at most a given size. A FIFO, a
// device, a folder (or a link to one of them) or a larger file is never read, so a file that
// never ends, or a huge one, can't hang a program or fill its memory.
// A read that fails is tried again for up to 100 ms before it counts as Failed.

#include <cstdint>
#include <filesystem>
#include <string>

namespace kx {

struct BoundedFile {
    enum class Result { Read, Missing, NotAFile, TooLarge, Failed };
    Result result = Result::Missing;
    std::string bytes;  // Read: the whole file
};

BoundedFile ReadBoundedFile(const std::filesystem::path& file, uintmax_t maxBytes);

}  // namespace kx
