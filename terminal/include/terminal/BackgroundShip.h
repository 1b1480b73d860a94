#pragma once
// How a terminal ships its journal without waiting on the network: after a payment or recharge it
// starts "kxaudit ship" beside itself in the background and goes on.

#include <filesystem>

namespace kx {

// Starts `kxaudit ship` of the installation in `programFolder`, detached and without a window,
// when its settings switch the journal and shipping on ([KXJournal] Enabled and Central), its
// journal exists and no ship of that journal holds the ship lock. Never waits for the ship and
// never learns its outcome. True when one was started.
bool StartBackgroundShip(const std::filesystem::path& programFolder);

}  // namespace kx
