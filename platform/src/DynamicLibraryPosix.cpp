#include "DynamicLibrary.h"

#ifdef _WIN32
#include <windows.h>

#include "gbk/Gbk.h"
#else
#include <dlfcn.h>
#endif

namespace kx {

#ifdef _WIN32

namespace {

// "Windows error 126: <the system's own words for it>", in UTF-8.
std::string WindowsErrorText(DWORD code) {
    std::string text = "Windows error " + std::to_string(code);
    wchar_t* words = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    if (length > 0) {
        std::wstring wide(words, length);
        while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n')) {
            wide.pop_back();
        }
        text += ": " + WideToUtf8(wide);
    }
    LocalFree(words);
    return text;
}

}  // namespace

void* LoadLibraryForever(const std::filesystem::path& path, std::string& error) {
    HMODULE library = LoadLibraryW(path.c_str());
    if (library == nullptr) {
        error = WindowsErrorText(GetLastError());
    }
    return reinterpret_cast<void*>(library);
}

RawFunction FindLibraryFunction(void* library, const char* name) {
    return reinterpret_cast<RawFunction>(GetProcAddress(static_cast<HMODULE>(library), name));
}

#else

void* LoadLibraryForever(const std::filesystem::path& path, std::string& error) {
    // RTLD_LOCAL: three libraries export the same rf_ names, each must keep its own.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        const char* reason = dlerror();
        error = reason != nullptr ? reason : "unknown reason";
    }
    return library;
}

RawFunction FindLibraryFunction(void* library, const char* name) {
    return reinterpret_cast<RawFunction>(dlsym(library, name));
}

#endif

}  // namespace kx
