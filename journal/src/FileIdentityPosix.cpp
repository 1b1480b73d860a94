/*
 * Reads a path's device and inode numbers through stat, which follows symbolic links; a failed
 * stat gives no identity.
 */
#include <sys/stat.h>

#include "FileIdentity.h"

namespace kx::journal {

std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        return std::nullopt;
    }
    return FileIdentity{static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace kx::journal
