#pragma once
// Whether the counters work secured cards (per-card keys, signed purse), with which key file, and
// what they do with cards still on the transport key: section [KXSecurity] of
// "DataBase/KXConF.ini". The same per-key rules as every other key of the file; all of it is off
// unless switched on.

#include <filesystem>
#include <string>

namespace kx {

struct SecurityOptions {
    bool enabled = false;           // Enabled: any number but 0 switches it on
    std::filesystem::path keyFile;  // KeyFile, relative to the program folder; empty when empty
    bool migrate = false;           // Migrate: a recharge counter re-keys transport-key cards
    std::string transportKeyUntil;  // TransportKeyUntil: YYYY-MM-DD, after it transport-key cards
                                    // are refused; empty: they are accepted
};

SecurityOptions LoadSecurityOptions(const std::filesystem::path& programFolder);

}  // namespace kx
