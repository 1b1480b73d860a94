/*
 * Finds the folder of the running program, or of the module that holds this code, from that
 * module's file name.
 */
#include <windows.h>

#include <string>

#include "platform/ProgramFolder.h"

namespace kx {

namespace {

std::filesystem::path ModuleFileName(HMODULE module) {
    std::wstring name(MAX_PATH, L'\0');
    // A name that does not fit comes back cut short with the buffer's full length. So an equal
    // length doubles the buffer and tries again: 260, then 520, then 1040.
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) {
            return {};
        }
        if (length < name.size()) {
            name.resize(length);
            return name;
        }
        name.resize(name.size() * 2);
    }
}

}  // namespace

std::filesystem::path ProgramFolder() {
    return ModuleFileName(nullptr).parent_path();
}

std::filesystem::path ThisModuleFolder() {
    HMODULE module = nullptr;
    const auto flags =
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    // The module is the one holding this function, and the unchanged reference count needs no
    // FreeLibrary.
    if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&ThisModuleFolder), &module)) {
        return {};
    }
    return ModuleFileName(module).parent_path();
}

}  // namespace kx
