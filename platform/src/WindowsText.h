#pragma once
// Windows' own text (UTF-16 command lines and system messages) and error codes, in the program's
// UTF-8.

#include <windows.h>

#include <string>
#include <string_view>
#include <system_error>

namespace kx {

std::string WideToUtf8(std::wstring_view wide);
std::wstring Utf8ToWide(std::string_view utf8);

// "Windows error 126: <the system's own words for it>".
std::string WindowsErrorText(DWORD code);

// A GetLastError() code whose message() is WindowsErrorText.
std::error_code WindowsError(DWORD code);

}  // namespace kx
