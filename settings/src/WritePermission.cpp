/*
 * Explains in words why a file can't be written, judging by the file's type and the permission
 * bits of the file and its folder, or returns nullopt when none of these checks finds anything.
 */
#include "settings/WritePermission.h"

#include "platform/Utf8Path.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms kAnyWrite =
    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

bool HasWriteBit(const fs::file_status& status) {
    return (status.permissions() & kAnyWrite) != fs::perms::none;
}

}  // namespace

std::optional<std::string> WhyNotWritable(const fs::path& file) {
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    // A missing file passes this check, since a write can create it; if status itself fails, the
    // type is none, which reports as not a regular file.
    if (status.type() != fs::file_type::not_found) {
        if (status.type() != fs::file_type::regular) {
            return "it is not a regular file";
        }
        // Any one of the owner, group or others write bits counts; the bits are not matched
        // against the current user.
        if (!HasWriteBit(status)) {
            return "the file is read-only";
        }
    }
    // A bare file name has an empty parent, so its folder is the current one.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    const fs::file_status folderStatus = fs::status(folder, error);
    if (!fs::is_directory(folderStatus)) {
        return "the folder " + PathToUtf8(folder) + " does not exist";
    }
#ifndef _WIN32
    if (!HasWriteBit(folderStatus)) {
        return "the folder " + PathToUtf8(folder) + " is read-only";
    }
#endif
    return std::nullopt;
}

}  // namespace kx
