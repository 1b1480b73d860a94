#pragma once
// Which file a path names: the same path naming another file (deleted and made anew) has another
// identity.

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kx::journal {

struct FileIdentity {
    uint64_t volume = 0;
    uint64_t file = 0;

    bool operator==(const FileIdentity&) const = default;
};

// Nothing when there is no such file.
std::optional<FileIdentity> IdentityOf(const std::filesystem::path& path);

}  // namespace kx::journal
