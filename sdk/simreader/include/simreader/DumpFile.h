#pragma once
// Card dump files: the raw 1024 bytes of a MIFARE Classic 1K card, block 0 first.

#include <cstdint>
#include <filesystem>
#include <optional>

#include "simreader/MifareCard.h"

namespace kx::sim {

// Nothing when the file cannot be read or is not exactly 1024 bytes.
std::optional<CardBytes> ReadDump(const std::filesystem::path& path);

// Replaces the file durably: a crash leaves the old or the new card, never a mix. False (and the
// file untouched) on any failure.
bool WriteDump(const std::filesystem::path& path, const CardBytes& bytes);

}  // namespace kx::sim
