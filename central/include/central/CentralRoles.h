#pragma once
// Who may do what in the central database. The role that runs `kxaudit central init` owns the
// schema; init also makes two roles without login:
//
//   kx_reporting  reads every table (report, cards, pending, verify --central)
//   kx_shipping   the counters' group: no right on any table, only the functions a ship calls,
//                 which append a journal's rows after checking that they go on from its central
//                 head, that each hash follows, and that journal and rows are the calling
//                 counter's own shop and counter
//
// and the table kx_counters, which binds each counter's login role to its shop and counter.

#include <string>

#include "central/CentralDatabase.h"

namespace kx {

// The roles, kx_counters, the rights and the ship functions; run again, it changes nothing.
std::string CentralRolesSql();

struct CounterLogin {
    std::string role;
    std::string password;  // shown once, to go into the counter's settings
};

// "kx_counter_<shop>_<counter>".
std::string CounterRoleName(const std::string& shop, const std::string& counter);

// Makes the counter's login role in kx_shipping with a new random password (stored as a SCRAM
// verifier only), or gives an existing one a new password. Throws CentralError.
CounterLogin AddCounter(const CentralDatabase& db, const std::string& shop,
                        const std::string& counter);
// Drops the counter's role; false when there was none. Its journals and rows stay.
bool RemoveCounter(const CentralDatabase& db, const std::string& shop, const std::string& counter);

}  // namespace kx
