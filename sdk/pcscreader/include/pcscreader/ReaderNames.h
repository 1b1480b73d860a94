#pragma once
// The reader list that SCardListReaders returns: each name ended by a NUL, one more NUL after the
// last.

#include <span>
#include <string>
#include <vector>

namespace kx::pcsc {

// The names of the list, in order: `list` is the length the call returned, which need not end
// in the two NULs, and a last name without its NUL is left out.
std::vector<std::string> ParseReaderNames(std::span<const char> list);

}  // namespace kx::pcsc
