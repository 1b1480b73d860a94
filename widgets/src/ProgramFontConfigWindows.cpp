#include "widgets/ProgramFontConfig.h"

namespace kx {

// Windows has no fontconfig: its own font database finds "宋体".

bool UseFontConfigIn(const std::filesystem::path&) {
    return false;
}

bool UseProgramFontConfig() {
    return false;
}

}  // namespace kx
