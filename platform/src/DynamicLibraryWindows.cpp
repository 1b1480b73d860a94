/*
 * Loads a library with LoadLibraryW and finds its functions with GetProcAddress, giving a load
 * failure in the system's words.
 */
#include "WindowsText.h"
#include "platform/DynamicLibrary.h"

namespace kx {

void* LoadLibraryForever(const std::filesystem::path& path, std::string& error) {
    HMODULE library = LoadLibraryW(path.c_str());
    if (library == nullptr) {
        error = WindowsErrorText(GetLastError());
    }
    // The HMODULE travels as a plain pointer, and FindLibraryFunction casts it back.
    return reinterpret_cast<void*>(library);
}

RawFunction FindLibraryFunction(void* library, const char* name) {
    return reinterpret_cast<RawFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

}  // namespace kx
