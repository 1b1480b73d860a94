#pragma once
// The journal format: the byte that begins each row's hashed form and the format column of
// journal_meta. A new format is a contract change with every installed counter and the central
// database that recomputes the hashes.

namespace kx {

inline constexpr int kJournalFormat = 1;

}  // namespace kx
