#include "settings/AtomicFile.h"

#include "platform/DurableFile.h"
#include "settings/IniFile.h"
#include "settings/WritePermission.h"

namespace kx {

namespace fs = std::filesystem;

void ReplaceFileAtomically(const fs::path& file, std::string_view bytes,
                           const BeforeRenameHook& beforeRename) {
    std::error_code error;
    // A symbolic link is judged by the file it points to, which is the one replaced.
    const fs::path target = fs::weakly_canonical(file, error);
    if (error || WhyNotWritable(target)) {
        throw IniWriteError::ForFile(file);
    }
    DurableReplace how;
    const fs::file_status status = fs::status(target, error);
    if (!error && fs::exists(status)) {
        how.permissions = status.permissions() & fs::perms::mask;
    }
    how.beforeRename = beforeRename;
    if (ReplaceFileDurably(file, bytes, how)) {
        throw IniWriteError::ForFile(file);
    }
}

}  // namespace kx
