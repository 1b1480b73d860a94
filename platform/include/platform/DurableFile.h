#pragma once
// Replacing a file's contents so that a crash, a kill or a full disk leaves either the old or the
// new contents, never a mix, and a finished replacement survives a power cut.

#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <system_error>

namespace kx {

struct DurableReplace {
    // The new file's permission bits, given before a byte is written (so a secret is never
    // readable by others, whatever the umask); nothing: a new file's usual bits. POSIX only.
    std::optional<std::filesystem::perms> permissions;
    // Called with the complete, flushed new file just before it is renamed over the old one: a
    // seam for tests. Whatever it throws goes on to the caller with the old file untouched.
    std::function<void(const std::filesystem::path& temporaryFile)> beforeRename;
};

// Writes `bytes` to a new file of a name no other writer uses beside `file`, flushes it to the
// disk, renames it over `file` in one step and flushes the folder. A symbolic link is followed,
// not replaced. On failure `file` is unchanged, no temporary file is left and the system's reason
// is returned; an empty error_code on success.
[[nodiscard]] std::error_code ReplaceFileDurably(const std::filesystem::path& file,
                                                 std::string_view bytes,
                                                 const DurableReplace& how = {});

}  // namespace kx
