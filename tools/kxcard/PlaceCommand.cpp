// kxcard place: puts the card of a dump on the simulated reader of an installation.

#include <cstdio>
#include <filesystem>

#include "Installation.h"
#include "SimReaderCommands.h"
#include "platform/Utf8Path.h"
#include "simreader/DumpFile.h"
#include "simreader/MifareCard.h"
#include "simreader/ReaderFolder.h"

namespace kx {

int RunPlace(const tool::ParsedCommand& options) {
    const std::string& dump = options.arguments.front();
    const std::filesystem::path file = PathFromUtf8(dump);
    const auto bytes = sim::ReadDump(file);
    if (!bytes) {
        throw UsageError("'" + dump + "' is not a readable 1024-byte card dump");
    }
    const auto installation = InstallationFolder(options);
    sim::ReaderFolder::OfInstallation(installation).PlaceCard(file);
    std::printf("card %08X is on the simulated reader of %s\n", sim::MifareCard(*bytes).Serial(),
                installation.string().c_str());
    return 0;
}

}  // namespace kx
