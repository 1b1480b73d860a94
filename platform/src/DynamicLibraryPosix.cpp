#include <dlfcn.h>

#include "platform/DynamicLibrary.h"

namespace kx {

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

}  // namespace kx
