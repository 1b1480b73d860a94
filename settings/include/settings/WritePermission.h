#pragma once
// Whether a file may be written, by its permission bits rather than by trying: root could write a
// file without write bits anyway, and a read-only file must behave the same for every user.

#include <filesystem>
#include <optional>
#include <string>

namespace kx {

// Why `file` can't be written or created, in a few words ("the file is read-only", "the folder
// /x is read-only", "the folder /x does not exist", "it is not a regular file"), or nothing when
// it can. A file or folder without any write permission bit counts as read-only. Windows folders
// ignore their read-only attribute, so only their existence is checked there.
std::optional<std::string> WhyNotWritable(const std::filesystem::path& file);

}  // namespace kx
