#pragma once
// Where an installation ships its journal: the central PostgreSQL database named by [KXOption]
// SIPOrName, DBName, DBUserName and DBUserPWD of "DataBase/KXConF.ini", and the keys Central, Port,
// SSLMode and Timeout of [KXJournal]. The same per-key rules as every other key of the file.

#include <filesystem>
#include <string>

namespace kx {

struct CentralOptions {
    bool enabled = false;  // Central: any number but 0 ships; missing or 0 does not
    std::string host;      // SIPOrName
    int port = 5432;       // Port; a number outside 1..65535 gives the default
    std::string database;  // DBName
    std::string user;      // DBUserName
    std::string password;  // DBUserPWD; empty for none (then libpq's own sources)
    std::string sslMode;   // SSLMode: libpq's sslmode, "prefer" by default
    // Timeout: the longest wait, in seconds, for the server to connect or answer; a number
    // outside 1..3600 gives the default, 30
    int timeoutSeconds = 30;
};

// Reads the central keys of the installation in `programFolder`. Without a settings file shipping
// is off and the database keys are empty, as the terminals' record is.
CentralOptions LoadCentralOptions(const std::filesystem::path& programFolder);

}  // namespace kx
