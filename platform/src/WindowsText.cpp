/*
 * Converts between UTF-16 and UTF-8 with the Win32 conversion calls. It also turns Windows error
 * codes into text, and into std::error_code values whose message is that text.
 */
#include "WindowsText.h"

namespace kx {

namespace {

// Gives every WindowsError a message() in WindowsErrorText's form, "Windows error N: …".
class WindowsCategory : public std::error_category {
  public:
    const char* name() const noexcept override { return "Windows"; }
    std::string message(int code) const override {
        return WindowsErrorText(static_cast<DWORD>(code));
    }
};

}  // namespace

std::string WideToUtf8(std::wstring_view wide) {
    if (wide.empty()) {
        return {};
    }
    const int size = static_cast<int>(wide.size());
    // The first call, with no buffer, gives the length needed; the second fills a string of
    // exactly that length.
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
    return text;
}

std::wstring Utf8ToWide(std::string_view utf8) {
    if (utf8.empty()) {
        return {};
    }
    const int size = static_cast<int>(utf8.size());
    // Sizes and then fills, the same way as WideToUtf8.
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string WindowsErrorText(DWORD code) {
    std::string text = "Windows error " + std::to_string(code);
    wchar_t* words = nullptr;
    // FORMAT_MESSAGE_ALLOCATE_BUFFER makes the system allocate words, which is why LocalFree
    // follows.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0, reinterpret_cast<wchar_t*>(&words), 0, nullptr);
    if (length > 0) {
        std::wstring_view wide(words, length);
        // System messages end in a line break. Stripping it keeps the text on one line after the
        // code.
        while (!wide.empty() && (wide.back() == L'\r' || wide.back() == L'\n')) {
            wide.remove_suffix(1);
        }
        text += ": " + WideToUtf8(wide);
    }
    LocalFree(words);
    return text;
}

std::error_code WindowsError(DWORD code) {
    // A single category object, because error codes compare categories by address.
    static const WindowsCategory category;
    return std::error_code(static_cast<int>(code), category);
}

}  // namespace kx
