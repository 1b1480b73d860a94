/*
 * Resolves the folder the simulated-reader commands work on, from --dist or the program's own
 * folder.
 */
#include "Installation.h"

#include <string>
#include <system_error>

#include "platform/ProgramFolder.h"
#include "platform/Utf8Path.h"

namespace kx {

std::filesystem::path InstallationFolder(const tool::ParsedCommand& options) {
    const auto given = options.Value("--dist");
    const std::filesystem::path folder = given ? PathFromUtf8(*given) : ProgramFolder();
    std::error_code error;
    // Inaccessibility counts as absence, because errors go to error.
    if (!std::filesystem::is_directory(folder / "LibaryDir", error)) {
        throw InstallationError("'" + PathToUtf8(folder) +
                                "' is not an installation: it has no LibaryDir folder");
    }
    return folder;
}

}  // namespace kx
