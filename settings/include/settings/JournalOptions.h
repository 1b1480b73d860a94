#pragma once
// Whether a terminal keeps a journal of its card work, where, and under which shop and counter:
// section [KXJournal] of "DataBase/KXConF.ini" beside the program, and ShopID and FrontID of
// [KXOption]. The same per-key rules as every other key of the file: a missing key or section
// gives the default, an integer that does not convert gives the default.

#include <filesystem>
#include <string>

namespace kx {

struct JournalOptions {
    bool enabled = true;         // Enabled: 0 switches the journal off, any other number on
    std::filesystem::path file;  // File, relative to the program folder; empty when File is empty
    std::string shop;            // ShopID, as the terminal reads it
    std::string counter;         // FrontID, as the terminal reads it
    // Bind: any number but 0 binds the journal to this machine, folder, shop and counter
    // (CounterJournal::BindTo); 0, the default, leaves it as journals were before binding.
    bool bind = false;
};

// Reads the journal keys of the installation in `programFolder`. Without a settings file the
// journal is on at the default file, and shop and counter are empty, as the terminals' record is.
JournalOptions LoadJournalOptions(const std::filesystem::path& programFolder);

}  // namespace kx
