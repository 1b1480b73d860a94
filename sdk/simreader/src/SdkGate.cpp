/*
 * Builds this library's single gate, rooted at a SimReader folder beside the module.
 */
#include "simreader/SdkGate.h"

#include "platform/ProgramFolder.h"

namespace kx::sim {

SdkGate& ThisLibraryGate() {
    static SdkGate gate(ReaderFolder(ThisModuleFolder() / "SimReader"));
    return gate;
}

}  // namespace kx::sim
