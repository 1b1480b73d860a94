// kxcard decode: the member record of a card dump, as JSON.

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "Installation.h"
#include "RecordJson.h"
#include "Subcommands.h"
#include "card/CardDump.h"
#include "card/MemberCard.h"
#include "platform/Utf8Path.h"

namespace kx {

namespace {

// Returns the dump, or nullopt with the reason stored in error; the caller turns that reason into
// a UsageError.
std::optional<CardDump> ReadDump(const std::string& path, std::string& error) {
    std::error_code code;
    const std::filesystem::path file = PathFromUtf8(path);
    // A missing or unreadable file sets code here, before any open is tried.
    const auto size = std::filesystem::file_size(file, code);
    if (code) {
        error = "cannot read '" + path + "': " + code.message();
        return std::nullopt;
    }
    // Only an exact size is accepted, so a truncated or padded file is refused without being read.
    if (size != kCardDumpSize) {
        error =
            "'" + path + "' holds " + std::to_string(size) + " bytes; a 1K card dump holds 1024";
        return std::nullopt;
    }
    CardDump dump{};
    std::ifstream stream(file, std::ios::binary);
    if (!stream.read(reinterpret_cast<char*>(dump.data()), dump.size())) {
        error = "cannot read '" + path + "': " + std::strerror(errno);
        return std::nullopt;
    }
    return dump;
}

}  // namespace

// --today is checked before the dump is read, so a bad date is reported even when the file is bad
// too. Without it, the local date is used.
int RunDecode(const tool::ParsedCommand& args) {
    std::optional<CivilDate> today;
    if (const auto text = args.Value("--today")) {
        today = ParseCivilDate(*text);
        if (!today) {
            throw UsageError("--today: '" + *text + "' is not a date YYYY-MM-DD");
        }
    }
    std::string error;
    const auto dump = ReadDump(args.arguments.front(), error);
    if (!dump) {
        throw UsageError(error);
    }
    // A dump whose value blocks are malformed still yields JSON and exit 0, not a usage error.
    const auto image = MemberCardImageFromDump(*dump);
    std::string json;
    if (!image) {
        // What a reader's read-value call refuses, so the terminals' read fails there too.
        json = ReadFailedJson("blocks 12 to 14 are not all in value-block format");
    } else {
        TMemberRecord record;
        // The record is decoded against kExpectedSchemeCode, whatever scheme the dump was issued
        // under.
        const TCardCheck check = DecodeMemberCard(*image, kExpectedSchemeCode, record);
        json = RecordJson(check, record, today.value_or(LocalToday()));
    }
    std::printf("%s\n", json.c_str());
    return 0;
}

}  // namespace kx
