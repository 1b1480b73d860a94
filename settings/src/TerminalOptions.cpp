/*
 * Maps the settings file onto the terminals' TQJOption record and back. LoadTerminalOptions is
 * driven by a table of keys, each with its section, default and a pointer to the record field it
 * fills. ApplyTerminalOptions then turns the record's card-reader fields into control values and
 * checks their ranges. WriteReaderSettings stores those controls back into the KXNetDevice
 * section. SettingsFilePath fixes where the file lives, and SettingsNamedFile resolves file names
 * found in the file against the program folder.
 */
#include "settings/TerminalOptions.h"

#include "platform/Utf8Path.h"
#include "settings/IniFile.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <variant>

namespace kx {
namespace {

namespace fs = std::filesystem;

// One text key: where it lives in the file, the value used when it is absent, and the string field
// of TQJOption that it fills.
struct TextKey {
    std::string_view section;
    std::string_view key;
    std::string_view defaultValue;
    std::string TQJOption::*field;
};

// Works like TextKey for a field read through ReadInteger, so an unparsable value also falls to
// defaultValue.
struct IntegerKey {
    std::string_view section;
    std::string_view key;
    int32_t defaultValue;
    int32_t TQJOption::*field;
};

// In record order, which is also the order of reading. "KXDCOMM " and "WinY " end in a blank,
// as the terminals have always spelled them; the lookup ignores it.
const std::array<std::variant<TextKey, IntegerKey>, 24> kOptionKeys{{
    TextKey{"KXV", "KXQJV", "1.0.0.0", &TQJOption::KXQJV},
    TextKey{"KXOption", "LanguageID", "CN", &TQJOption::LanguageID},
    TextKey{"KXOption", "ShopID", "9999", &TQJOption::ShopID},
    TextKey{"KXOption", "FrontID", "1111", &TQJOption::FrontID},
    TextKey{"KXOption", "SIPOrName", "127.0.0.1", &TQJOption::SIPOrName},
    TextKey{"KXOption", "DBName", "KXQJDB", &TQJOption::DBName},
    TextKey{"KXOption", "DBUserName", "sa", &TQJOption::DBUserName},
    TextKey{"KXOption", "DBUserPWD", "", &TQJOption::DBUserPWD},
    TextKey{"KXOption", "DataServerIP", "127.0.0.1", &TQJOption::DataServerIP},
    TextKey{"KXOption", "DataServerPort", "6800", &TQJOption::DataServerPort},
    TextKey{"KXOption", "DataServerUser_Pass", "Tiger#908070", &TQJOption::DataServerUser_Pass},
    TextKey{"PrintIF", "PrinterHostIP", "127.0.0.1", &TQJOption::PrinterHostIP},
    TextKey{"PrintIF", "FPrinter1Name", "前后打印机", &TQJOption::FPrinter1Name},
    TextKey{"PrintIF", "FPrinter1IP", "127.0.0.1", &TQJOption::FPrinter1IP},
    TextKey{"PrintIF", "FPrinter1Port", "9100", &TQJOption::FPrinter1Port},
    TextKey{"PrintIF", "BPrinter1Name", "后厨打印机", &TQJOption::BPrinter1Name},
    TextKey{"PrintIF", "BPrinter1IP", "127.0.0.1", &TQJOption::BPrinter1IP},
    TextKey{"PrintIF", "BPrinter1Port", "9100", &TQJOption::BPrinter1Port},
    IntegerKey{"KXNetDevice", "KXDCOMM ", 0, &TQJOption::KXDCOMM},
    TextKey{"KXNetDevice", "KXDTypeID", "KXD101", &TQJOption::KXDTypeID},
    IntegerKey{"KXNetDevice", "ReadCardTime", 5, &TQJOption::ReadCardTime},
    IntegerKey{"KXNetDevice", "IsAutoReaderCard", 0, &TQJOption::IsAutoReaderCard},
    IntegerKey{"KXNetDevice", "WinX", 1024, &TQJOption::WinX},
    IntegerKey{"KXNetDevice", "WinY ", 180, &TQJOption::WinY},
}};

// The section the reader settings are written to; it matches the KXNetDevice entries of
// kOptionKeys.
constexpr std::string_view kReaderSection = "KXNetDevice";

// The model list's items, compared with letter case significant.
constexpr std::array<std::string_view, 5> kModelNames{"KXD100", "KXD101", "KXD102", "KXD103",
                                                      "KXD104"};
// Index 0 is USB and indexes 1 to 6 are the serial ports, so valid port indexes run from 0 to 6.
constexpr int kPortCount = 7;  // "USB", "COM1".."COM6"

bool FileExists(const fs::path& file) {
    std::error_code error;
    return fs::exists(file, error);
}

}  // namespace

fs::path SettingsFilePath(const fs::path& programFolder) {
    return programFolder / "DataBase" / "KXConF.ini";
}

// Off Windows, backslashes become slashes so that names written with backslashes still split into
// folders. An absolute value replaces the program folder, as operator/ does with an absolute right
// side. An empty value gives an empty path.
fs::path SettingsNamedFile(const fs::path& programFolder, std::string value) {
    if (value.empty()) {
        return {};
    }
#ifndef _WIN32
    std::replace(value.begin(), value.end(), '\\', '/');
#endif
    return programFolder / PathFromUtf8(value);
}

// Returns the read problem, which is empty when there is none. When the file is missing, nothing
// is read and the record keeps its earlier values. When the file exists but can't be used, every
// field still gets its default from the table.
std::string LoadTerminalOptions(const fs::path& programFolder, TQJOption& option) {
    const fs::path file = SettingsFilePath(programFolder);
    if (!FileExists(file)) {
        return {};
    }
    const IniValues ini = IniFile(file).Read();
    // The file is read once above, and every key comes from that one snapshot.
    for (const auto& entry : kOptionKeys) {
        // std::visit with if constexpr picks ReadString or ReadInteger by the entry's type, and
        // assignment through the member pointer writes the matching field.
        std::visit(
            [&](const auto& k) {
                using Key = std::decay_t<decltype(k)>;
                if constexpr (std::is_same_v<Key, TextKey>) {
                    option.*k.field = ini.ReadString(k.section, k.key, k.defaultValue);
                } else {
                    option.*k.field = ini.ReadInteger(k.section, k.key, k.defaultValue);
                }
            },
            entry);
    }
    return ini.problem();
}

void ApplyTerminalOptions(const TQJOption& option, ReaderControlValues& controls) {
    // A port outside 0 to 6 becomes -1: KXDCOMM=7 gives -1, while 3 stays 3.
    controls.portIndex = option.KXDCOMM >= 0 && option.KXDCOMM < kPortCount ? option.KXDCOMM : -1;
    // An unknown model leaves controls.model unchanged rather than clearing it; the comparison is
    // case-sensitive, so "kxd101" counts as unknown.
    if (std::find(kModelNames.begin(), kModelNames.end(), option.KXDTypeID) != kModelNames.end()) {
        controls.model = option.KXDTypeID;
    }
    // An out-of-range time is pulled to the nearest bound, unlike the port, which is rejected.
    controls.autoReadSeconds =
        std::clamp<int>(option.ReadCardTime, kMinAutoReadSeconds, kMaxAutoReadSeconds);
    // Only exactly 1 turns auto-read on.
    controls.autoRead = option.IsAutoReaderCard == 1;
}

void WriteReaderSettings(const fs::path& programFolder, const ReaderControlValues& controls,
                         bool withAutoRead) {
    const fs::path file = SettingsFilePath(programFolder);
    // Nothing is written if the file is missing or its read reports a problem, so this never
    // creates the file or replaces one the reader rejected.
    if (!FileExists(file) || !IniFile(file).Read().problem().empty()) {
        return;
    }
    // Each write reads the file again and replaces it separately, so an exception from a later
    // write leaves the earlier keys already stored.
    IniFile ini(file);
    // Written with the same trailing blank as the key in kOptionKeys.
    ini.WriteInteger(kReaderSection, "KXDCOMM ", controls.portIndex);
    ini.WriteString(kReaderSection, "KXDTypeID", controls.model);
    if (withAutoRead) {
        ini.WriteInteger(kReaderSection, "ReadCardTime", controls.autoReadSeconds);
        ini.WriteInteger(kReaderSection, "IsAutoReaderCard", controls.autoRead ? 1 : 0);
    }
}

}  // namespace kx
