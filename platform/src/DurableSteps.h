#pragma once
// The system's part of a durable replacement, one implementation per operating system.

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace kx::durable {

// Creates `path`, which must not exist yet (std::errc::file_exists when it does), with
// `permissions` when given, writes it whole and flushes it to the disk. On a failure after
// creating it the file is removed again.
std::error_code WriteNewFile(const std::filesystem::path& path, std::string_view bytes,
                             const std::optional<std::filesystem::perms>& permissions);

// Replaces `target` by `source` in one step (both in the same folder).
std::error_code RenameOver(const std::filesystem::path& source,
                           const std::filesystem::path& target);

// Makes a rename in `folder` durable where the system needs that; the data is safe without it, so
// a failure is not reported.
void FlushFolder(const std::filesystem::path& folder);

}  // namespace kx::durable
