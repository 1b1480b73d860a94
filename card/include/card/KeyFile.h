#pragma once
// Key files ("pay.kxkeys", "recharge.kxkeys"): a scheme's key set as text, one line per version,
// kept where only its owner reads it. On Linux a key file any other user may open is refused; on
// Windows a file protected with DPAPI for the machine is read through it.
//
//   KXKEYS 1
//   scheme 100
//   version 1 A <32 hex digits> B <32 hex digits> MAC <32 hex digits>
//
// Errors name the file and the line, never what the line holds.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

#include "card/SchemeKeys.h"

namespace kx {

class KeyFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

std::string KeyFileText(const SchemeKeySet& set);
// fileName names the file in errors. Throws KeyFileError.
SchemeKeySet ParseKeyFile(std::string_view text, const std::string& fileName);

// Throws KeyFileError: unreadable, open to other users (Linux), not a key file.
SchemeKeySet LoadKeyFile(const std::filesystem::path& file);
// Replaces the file as a whole, readable by its owner only (on Windows protected again when it was
// protected). Throws KeyFileError.
void SaveKeyFile(const std::filesystem::path& file, const SchemeKeySet& set);
// Protects the file with DPAPI for this machine, in place. Throws KeyFileError, always where there
// is no DPAPI.
void ProtectKeyFileForMachine(const std::filesystem::path& file);

}  // namespace kx
