#pragma once
// The card list file of an installation: "KXCardList.txt" beside the journal file, written whole
// by kxaudit pull and read by the terminals.

#include <filesystem>

#include "cardlist/CardList.h"

namespace kx {

// "KXCardList.txt" in the folder of the journal file.
std::filesystem::path CardListFileBeside(const std::filesystem::path& journal);
// Beside the journal file the settings of the installation in `programFolder` name.
std::filesystem::path CardListFilePath(const std::filesystem::path& programFolder);

// The file's list, or why it is not used. A missing file is an empty list of version 0: nothing
// was pulled yet.
CardListReading ReadCardListFile(const std::filesystem::path& file);

// Replaces the file at once (a reader sees the old list or the new one, never half of one).
// Throws IniWriteError ("Unable to write to <path>.").
void WriteCardListFile(const std::filesystem::path& file, const CardList& list);

}  // namespace kx
