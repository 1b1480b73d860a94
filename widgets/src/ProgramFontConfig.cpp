/*
 * Makes fontconfig use a configuration file shipped beside the program, unless the user has
 * already chosen one through FONTCONFIG_FILE or FONTCONFIG_PATH. On success the file becomes the
 * current configuration, and FONTCONFIG_FILE is set to its path so later readers of the
 * environment find the same file.
 */
#include "widgets/ProgramFontConfig.h"

#include <fontconfig/fontconfig.h>

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <system_error>

#include "platform/ProgramFolder.h"

namespace kx {

namespace {

// This deleter drops only this code's reference. FcConfigSetCurrent takes its own reference.
struct ConfigRelease {
    void operator()(FcConfig* config) const { FcConfigDestroy(config); }
};

}  // namespace

bool UseFontConfigIn(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / kProgramFontConfigName;
    std::error_code error;
    if (qEnvironmentVariableIsSet("FONTCONFIG_FILE") ||
        qEnvironmentVariableIsSet("FONTCONFIG_PATH") ||
        !std::filesystem::is_regular_file(file, error)) {
        return false;
    }
    const std::unique_ptr<FcConfig, ConfigRelease> config(FcConfigCreate());
    const auto* name = reinterpret_cast<const FcChar8*>(file.c_str());
    // If any step fails, the function returns before FONTCONFIG_FILE is touched, and the
    // unique_ptr frees the half-built configuration.
    if (!config || !FcConfigParseAndLoad(config.get(), name, FcTrue) ||
        !FcConfigBuildFonts(config.get()) || !FcConfigSetCurrent(config.get())) {
        return false;
    }
    qputenv("FONTCONFIG_FILE", QByteArray(file.c_str()));
    return true;  // the current set-up holds its own reference
}

bool UseProgramFontConfig() {
    // Before the application object, which reads the font set-up as it is made.
    const std::filesystem::path folder = ProgramFolder();
    // An empty folder path returns false without looking for the file.
    return !folder.empty() && UseFontConfigIn(folder);
}

}  // namespace kx
