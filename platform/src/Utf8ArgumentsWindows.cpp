/*
 * Ignores main's arguments and rebuilds them from the UTF-16 command line. It skips the program
 * name and converts each word to UTF-8.
 */
#include <windows.h>

#include <shellapi.h>  // after windows.h, which it needs

#include "WindowsText.h"
#include "platform/Utf8Arguments.h"

namespace kx {

std::vector<std::string> Utf8Arguments(int, char**) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> args;
    for (int i = 1; wide && i < count; ++i) {
        args.push_back(WideToUtf8(wide[i]));
    }
    LocalFree(wide);
    return args;
}

}  // namespace kx
