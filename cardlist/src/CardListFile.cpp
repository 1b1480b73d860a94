/*
 * Places the card list file beside the journal, and moves a CardList between that file and memory
 * through its text form. Reading treats a missing file as an empty list of version 0 and gives any
 * other text to ParseCardListText. Writing builds the whole text first, then hands it to
 * ReplaceFileAtomically.
 */
#include "cardlist/CardListFile.h"

#include <fstream>
#include <iterator>
#include <system_error>

#include "settings/AtomicFile.h"
#include "settings/JournalOptions.h"
#include "settings/TerminalOptions.h"

namespace kx {

namespace fs = std::filesystem;

fs::path CardListFileBeside(const fs::path& journal) {
    return journal.parent_path() / "KXCardList.txt";
}

fs::path CardListFilePath(const fs::path& programFolder) {
    const fs::path journal = LoadJournalOptions(programFolder).file;
    // Without a journal file: in the settings' folder.
    return CardListFileBeside(journal.empty() ? SettingsFilePath(programFolder) : journal);
}

CardListReading ReadCardListFile(const fs::path& file) {
    std::error_code error;
    // Only a file known not to exist counts as empty. If exists itself fails, the open below
    // reports the file as unreadable.
    if (!fs::exists(file, error) && !error) {
        return {CardList{}, {}};
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        return {std::nullopt, "it cannot be read"};
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return {std::nullopt, "it cannot be read"};
    }
    return ParseCardListText(text);
}

void WriteCardListFile(const fs::path& file, const CardList& list) {
    ReplaceFileAtomically(file, CardListText(list));
}

}  // namespace kx
