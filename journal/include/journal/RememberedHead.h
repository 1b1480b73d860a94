#pragma once
// What an installation remembers of its journal outside the file: the journal's id and its head,
// one line of HeadText in "<journal>.head" beside it, written when a program makes the journal and
// whenever one closes it. Whoever can write the journal can cut its last rows and rewrite the head
// inside it, or delete it; the remembered head shows a journal that went missing, was emptied,
// replaced by another or fell behind, and the terminals then refuse money until a person acts
// (kxaudit journal seal).

#include <filesystem>
#include <optional>

#include "journal/JournalRow.h"

namespace kx {

// "KXJournal.db" -> "KXJournal.db.head".
std::filesystem::path RememberedHeadFile(const std::filesystem::path& journal);

// Nothing when there is no such file. Throws JournalError (Damaged) when it is not one line of a
// head, or can't be read.
std::optional<JournalHead> ReadRememberedHead(const std::filesystem::path& journal);

// Atomically. Throws JournalError when it can't be written.
void RememberHead(const std::filesystem::path& journal, const JournalHead& head);

}  // namespace kx
