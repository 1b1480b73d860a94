/*
 * Keeps a copy of a journal's head in a small file beside it, written as HeadText plus a newline
 * by atomic replacement and parsed back with ParseHeadText. A missing file means no head is
 * remembered. Any other read result but Read, or text that does not parse, throws a Damaged
 * JournalError.
 */
#include "journal/RememberedHead.h"

#include "JournalStore.h"
#include "settings/AtomicFile.h"
#include "settings/BoundedFile.h"
#include "settings/IniFile.h"

namespace kx {

namespace fs = std::filesystem;

fs::path RememberedHeadFile(const fs::path& journal) {
    fs::path file = journal;
    // Example: journal.db gives journal.db.head.
    file += ".head";
    return file;
}

std::optional<JournalHead> ReadRememberedHead(const fs::path& journal) {
    const fs::path file = RememberedHeadFile(journal);
    // At most 256 bytes are read; a result other than Read or Missing counts as damaged below.
    const BoundedFile read = ReadBoundedFile(file, 256);
    if (read.result == BoundedFile::Result::Missing) {
        return std::nullopt;
    }
    std::string_view line = read.bytes;
    // Only one trailing newline, the one RememberHead writes, is stripped before parsing.
    if (line.ends_with('\n')) {
        line.remove_suffix(1);
    }
    const auto head = read.result == BoundedFile::Result::Read ? ParseHeadText(line) : std::nullopt;
    if (!head) {
        throw journal::Failure(journal::Access::Read, file, JournalError::Reason::Damaged,
                               "it is not the remembered head of a journal");
    }
    return head;
}

void RememberHead(const fs::path& journal, const JournalHead& head) {
    const fs::path file = RememberedHeadFile(journal);
    try {
        ReplaceFileAtomically(file, HeadText(head) + "\n");
    } catch (const IniWriteError&) {
        throw journal::Failure(journal::Access::Write, file, JournalError::Reason::Failed,
                               "the journal's head could not be remembered beside it");
    }
}

}  // namespace kx
