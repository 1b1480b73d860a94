#include "terminal/BackgroundShip.h"

#include "journal/JournalFile.h"
#include "journal/JournalShipping.h"
#include "platform/DetachedProcess.h"
#include "settings/CentralOptions.h"
#include "settings/JournalOptions.h"
#include "settings/TerminalOptions.h"

namespace kx {

namespace fs = std::filesystem;

bool StartBackgroundShip(const fs::path& programFolder) {
    std::error_code error;
    if (!fs::exists(SettingsFilePath(programFolder), error)) {
        return false;
    }
    const JournalOptions journal = LoadJournalOptions(programFolder);
    if (!journal.enabled || journal.file.empty() || !fs::exists(journal.file, error) ||
        !LoadCentralOptions(programFolder).enabled) {
        return false;
    }
    try {
        if (!ShipLock::TryTake(journal.file)) {
            return false;  // a ship of this journal is running; it takes this row along
        }
    } catch (const JournalError&) {
        return false;  // the ship itself would fail the same way
    }
#ifdef _WIN32
    const fs::path program = programFolder / "kxaudit.exe";
#else
    const fs::path program = programFolder / "kxaudit";
#endif
    return StartDetached(program, {"ship"});
}

}  // namespace kx
