#include "Installation.h"

#include <string>
#include <system_error>

#include "Utf8Arguments.h"
#include "simreader/Platform.h"

namespace kx {

std::filesystem::path InstallationFolder(const tool::ParsedCommand& options) {
    const auto given = options.Value("--dist");
    const std::filesystem::path folder = given ? tool::PathFromUtf8(*given) : sim::ProgramFolder();
    std::error_code error;
    if (!std::filesystem::is_directory(folder / "LibaryDir", error)) {
        const std::u8string text = folder.u8string();
        throw InstallationError("'" + std::string(text.begin(), text.end()) +
                                "' is not an installation: it has no LibaryDir folder");
    }
    return folder;
}

}  // namespace kx
