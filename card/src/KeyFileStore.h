#pragma once
// The platform half of key files: reading and writing their bytes where only the owner can, and
// DPAPI on Windows. Throw KeyFileError.

#include <filesystem>
#include <string>
#include <string_view>

namespace kx::key_file_store {

// The file's plain text (unprotected on Windows when DPAPI protects it).
std::string Read(const std::filesystem::path& file);
void Write(const std::filesystem::path& file, std::string_view text);
void ProtectForMachine(const std::filesystem::path& file);

// Replaces the file durably, readable and writable by its owner only from its first byte (the
// same on every system: KeyFile.cpp).
void WriteOwnerOnly(const std::filesystem::path& file, std::string_view bytes);

}  // namespace kx::key_file_store
