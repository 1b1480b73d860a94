#pragma once
// Key material kept to this process: out of core files once a key file is loaded, and wiped from
// the buffers it passed through.

#include <cstdint>
#include <span>
#include <string>

namespace kx {

// From now on the process writes no core file: on Linux it is no longer dumpable and its core
// size limit is 0, both for the rest of its life (the secrets stay in memory as long). Nothing on
// Windows, which writes a crash dump only where a debugger or a dump folder was set up for it.
void KeepSecretsOutOfCoreFiles();

// Zeros that no optimisation drops, though the buffer is not read again.
void WipeSecret(std::span<uint8_t> bytes);
// The text's bytes, then the text emptied.
void WipeSecret(std::string& text);

}  // namespace kx
