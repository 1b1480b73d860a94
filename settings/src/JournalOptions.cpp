/*
 * Collects the local journal settings. The switch, file and bind flag come from the KXJournal
 * section; shop and counter come from the terminal record. The journal defaults to on, at
 * DataBase\KXJournal.db under the program folder.
 */
#include "settings/JournalOptions.h"

#include "settings/IniFile.h"
#include "settings/TerminalOptions.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kSection = "KXJournal";
constexpr int32_t kDefaultEnabled = 1;
constexpr int32_t kDefaultBind = 0;
constexpr std::string_view kDefaultFile = "DataBase\\KXJournal.db";

}  // namespace

JournalOptions LoadJournalOptions(const fs::path& programFolder) {
    TQJOption option;  // ShopID and FrontID with the defaults and rules of the terminals' record
    LoadTerminalOptions(programFolder, option);
    const IniValues ini = IniFile(SettingsFilePath(programFolder)).Read();
    JournalOptions journal;
    // Any nonzero integer switches the journal on; an unparsable value keeps the default, so "off"
    // leaves the journal on.
    journal.enabled = ini.ReadInteger(kSection, "Enabled", kDefaultEnabled) != 0;
    // An empty File value yields an empty path, which means no file.
    journal.file = SettingsNamedFile(programFolder, ini.ReadString(kSection, "File", kDefaultFile));
    journal.shop = option.ShopID;
    journal.counter = option.FrontID;
    journal.bind = ini.ReadInteger(kSection, "Bind", kDefaultBind) != 0;
    return journal;
}

}  // namespace kx
