/*
 * Builds the central database connection settings. Host, database, user and password come from the
 * terminal record that LoadTerminalOptions fills. The switch, port, SSL mode and timeout come from
 * the KXJournal section of the same settings file, and each falls back to a default when it is
 * absent, unparsable or out of range.
 */
#include "settings/CentralOptions.h"

#include "settings/IniFile.h"
#include "settings/TerminalOptions.h"

namespace kx {
namespace {

constexpr std::string_view kSection = "KXJournal";
constexpr int32_t kDefaultPort = 5432;
constexpr std::string_view kDefaultSslMode = "prefer";
constexpr int32_t kDefaultTimeout = 30;

}  // namespace

CentralOptions LoadCentralOptions(const std::filesystem::path& programFolder) {
    TQJOption option;  // the database keys with the defaults and rules of the terminals' record
    // When the settings file is missing, this returns at once and the record keeps its constructed
    // values; the tests expect an empty host then.
    LoadTerminalOptions(programFolder, option);
    const IniValues ini = IniFile(SettingsFilePath(programFolder)).Read();
    CentralOptions central;
    central.enabled = ini.ReadInteger(kSection, "Central", 0) != 0;
    central.host = option.SIPOrName;
    const int32_t port = ini.ReadInteger(kSection, "Port", kDefaultPort);
    // An out-of-range port falls back rather than being clamped: 70000 and 0 both give 5432.
    central.port = port >= 1 && port <= 65535 ? port : kDefaultPort;
    central.database = option.DBName;
    central.user = option.DBUserName;
    central.password = option.DBUserPWD;
    central.sslMode = ini.ReadString(kSection, "SSLMode", kDefaultSslMode);
    // A present but empty SSLMode line reads as "" rather than as the default, so it is replaced
    // here.
    if (central.sslMode.empty()) {
        central.sslMode = kDefaultSslMode;
    }
    const int32_t timeout = ini.ReadInteger(kSection, "Timeout", kDefaultTimeout);
    // This follows the same rule as the port: 9999 or 0 gives 30.
    central.timeoutSeconds = timeout >= 1 && timeout <= 3600 ? timeout : kDefaultTimeout;
    return central;
}

}  // namespace kx
