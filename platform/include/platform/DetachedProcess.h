#pragma once
// Starting a program that runs on by itself: nobody waits for it or reads what it writes.

#include <filesystem>
#include <string>
#include <vector>

namespace kx {

// Starts `program` with `arguments` (UTF-8, each passed as one word) without a window and without
// the caller's console or standard streams, in a session of its own so that closing the caller's
// console does not end it. It is collected when it ends; its outcome is never known. False when
// it could not be started.
bool StartDetached(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace kx
