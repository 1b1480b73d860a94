#include "settings/JournalOptions.h"

#include "settings/IniFile.h"
#include "settings/TerminalOptions.h"

#include <algorithm>

namespace kx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSection = "KXJournal";
constexpr int32_t kDefaultEnabled = 1;
constexpr std::string_view kDefaultFile = "DataBase\\KXJournal.db";

// The value is written the Windows way; elsewhere a backslash separates folders too.
fs::path JournalFile(const fs::path& programFolder, std::string value) {
    if (value.empty()) {
        return {};
    }
#ifndef _WIN32
    std::replace(value.begin(), value.end(), '\\', '/');
#endif
    return programFolder / fs::path(std::u8string(value.begin(), value.end()));
}

}  // namespace

JournalOptions LoadJournalOptions(const fs::path& programFolder) {
    TQJOption option;  // ShopID and FrontID with the defaults and rules of the terminals' record
    LoadTerminalOptions(programFolder, option);
    const IniValues ini = IniFile(SettingsFilePath(programFolder)).Read();
    JournalOptions journal;
    journal.enabled = ini.ReadInteger(kSection, "Enabled", kDefaultEnabled) != 0;
    journal.file = JournalFile(programFolder, ini.ReadString(kSection, "File", kDefaultFile));
    journal.shop = option.ShopID;
    journal.counter = option.FrontID;
    return journal;
}

}  // namespace kx
