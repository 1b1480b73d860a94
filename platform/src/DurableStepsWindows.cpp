/*
 * Does the same steps on Windows. CREATE_NEW creates the file exclusively; the bytes are written
 * in pieces and flushed, then MoveFileExW replaces the target with write-through. The requested
 * permissions are not used.
 */
#include <algorithm>

#include "DurableSteps.h"
#include "WindowsText.h"

namespace kx::durable {

std::error_code WriteNewFile(const std::filesystem::path& path, std::string_view bytes,
                             const std::optional<std::filesystem::perms>&) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Both codes become std::errc::file_exists, the one case in which ReplaceFileDurably tries
        // another name.
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS
                   ? std::make_error_code(std::errc::file_exists)
                   : WindowsError(error);
    }
    bool written = true;
    while (written && !bytes.empty()) {
        // WriteFile takes at most 4 GB at once; 1 GB pieces keep well below.
        const DWORD piece = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 30));
        DWORD done = 0;
        // A call that reports success but takes nothing ends the loop as a failure, where it could
        // otherwise repeat forever.
        written = WriteFile(file, bytes.data(), piece, &done, nullptr) && done > 0;
        bytes.remove_prefix(done);
    }
    // The data reaches the disk before the rename can make it visible under the target's name.
    written = written && FlushFileBuffers(file);
    std::error_code error = written ? std::error_code() : WindowsError(GetLastError());
    // A failed close is reported only when nothing failed before it.
    if (!CloseHandle(file) && !error) {
        error = WindowsError(GetLastError());
    }
    if (error) {
        DeleteFileW(path.c_str());
    }
    return error;
}

std::error_code RenameOver(const std::filesystem::path& source,
                           const std::filesystem::path& target) {
    // MOVEFILE_REPLACE_EXISTING lets the move overwrite the target. MOVEFILE_WRITE_THROUGH returns
    // only once the move is on the disk.
    return MoveFileExW(source.c_str(), target.c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)
               ? std::error_code()
               : WindowsError(GetLastError());
}

void FlushFolder(const std::filesystem::path&) {
    // MOVEFILE_WRITE_THROUGH has made the rename durable already.
}

}  // namespace kx::durable
