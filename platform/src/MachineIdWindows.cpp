/*
 * Reads the MachineGuid value from the registry, asking for its size first and its text second. It
 * returns the text in UTF-8, or empty when either call fails.
 */
#include <windows.h>

#include "WindowsText.h"
#include "platform/MachineId.h"

namespace kx {

std::string MachineId() {
    // The 64-bit view even from a 32-bit program: the value lives there.
    const DWORD flags = RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY;
    const wchar_t* key = L"SOFTWARE\\Microsoft\\Cryptography";
    DWORD bytes = 0;
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"MachineGuid", flags, nullptr, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        bytes < sizeof(wchar_t)) {
        return {};
    }
    // bytes includes the terminating null: 10 bytes make 5 wide characters.
    std::wstring id(bytes / sizeof(wchar_t), L'\0');
    if (RegGetValueW(HKEY_LOCAL_MACHINE, key, L"MachineGuid", flags, nullptr, id.data(), &bytes) !=
        ERROR_SUCCESS) {
        return {};
    }
    // Cuts at the first null, so the terminator is not part of the id.
    id.resize(wcsnlen(id.c_str(), id.size()));
    return WideToUtf8(id);
}

}  // namespace kx
