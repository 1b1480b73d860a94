/*
 * Finds the running program's folder through /proc/self/exe, and the folder of the binary that
 * holds this code through dladdr. Either is empty when it cannot be found.
 */
#include <dlfcn.h>

#include <system_error>

#include "platform/ProgramFolder.h"

namespace kx {

std::filesystem::path ProgramFolder() {
    std::error_code error;
    return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

std::filesystem::path ThisModuleFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ThisModuleFolder), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    std::error_code error;
    return std::filesystem::absolute(info.dli_fname, error).parent_path();
}

}  // namespace kx
