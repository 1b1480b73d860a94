// kxcard remove: takes the card off the simulated reader of an installation.

#include <cstdio>

#include "Installation.h"
#include "SimReaderCommands.h"
#include "simreader/ReaderFolder.h"

namespace kx {

int RunRemove(const tool::ParsedCommand& options) {
    const auto installation = InstallationFolder(options);
    const bool removed = sim::ReaderFolder::OfInstallation(installation).RemoveCard();
    std::printf("%s\n", removed ? "the card is off the simulated reader"
                                : "there was no card on the simulated reader");
    return 0;
}

}  // namespace kx
