/*
 * Reads the KXSecurity section: an off-by-default switch, the key file resolved against the
 * program folder, a migrate flag, and the TransportKeyUntil text, passed on unparsed. Missing keys
 * give defaults, and an empty KeyFile gives an empty path.
 */
#include "settings/SecurityOptions.h"

#include "settings/IniFile.h"
#include "settings/TerminalOptions.h"

namespace kx {
namespace {

constexpr std::string_view kSection = "KXSecurity";
constexpr std::string_view kDefaultKeyFile = "DataBase\\KXKeys.kxkeys";

}  // namespace

SecurityOptions LoadSecurityOptions(const std::filesystem::path& programFolder) {
    const IniValues ini = IniFile(SettingsFilePath(programFolder)).Read();
    SecurityOptions security;
    security.enabled = ini.ReadInteger(kSection, "Enabled", 0) != 0;
    security.keyFile =
        SettingsNamedFile(programFolder, ini.ReadString(kSection, "KeyFile", kDefaultKeyFile));
    security.migrate = ini.ReadInteger(kSection, "Migrate", 0) != 0;
    security.transportKeyUntil = ini.ReadString(kSection, "TransportKeyUntil", "");
    return security;
}

}  // namespace kx
