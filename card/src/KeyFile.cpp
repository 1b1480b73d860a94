/*
 * Reads, writes and protects key files that hold one scheme code and a rising list of key
 * versions. KeyFileText and ParseKeyFile are each other's text form: a magic line, a scheme line
 * and one line per version, with secrets as uppercase hex. Loading and saving first call
 * KeepSecretsOutOfCoreFiles, move the bytes through key_file_store and wipe the plain text however
 * they end. Every parse problem throws KeyFileError naming the file and, where known, the line.
 */
#include "card/KeyFile.h"

#include <charconv>
#include <vector>

#include "KeyFileStore.h"
#include "platform/DurableFile.h"
#include "platform/SecretMemory.h"
#include "platform/Utf8Path.h"

namespace kx {

namespace {

// The text of a key file, wiped however the function that holds it ends.
struct WipedAtEnd {
    // Holds a reference only: the string must outlive this guard, which is why it is declared
    // right after the text it wipes.
    std::string& text;
    ~WipedAtEnd() { WipeSecret(text); }
};

constexpr std::string_view kMagic = "KXKEYS 1";

std::string Hex(const SchemeSecret& secret) {
    // Writes two digits per byte, high nibble first, so a secret of N bytes gives 2N characters.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (const uint8_t byte : secret) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::optional<SchemeSecret> SecretFromHex(std::string_view text) {
    SchemeSecret secret{};
    // Needs exactly two digits per byte; each pair must be consumed whole, so a stray character
    // fails, while lower and upper case both parse.
    if (text.size() != secret.size() * 2) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < secret.size(); ++i) {
        const auto [end, error] =
            std::from_chars(text.data() + 2 * i, text.data() + 2 * i + 2, secret[i], 16);
        if (error != std::errc() || end != text.data() + 2 * i + 2) {
            return std::nullopt;
        }
    }
    return secret;
}

std::optional<int> NumberFrom(std::string_view text, int max) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be one number in 0..max; empty text, trailing characters or out-of-range
    // values give nothing.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string_view> Words(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size()) {
        // Spaces, tabs and carriage returns separate words, so lines ending in CR LF parse like LF
        // lines.
        const std::size_t start = line.find_first_not_of(" \t\r", at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t\r", start), line.size());
        words.push_back(line.substr(start, end - start));
        at = end;
    }
    return words;
}

// "version N A hex [B hex] MAC hex"
std::optional<SchemeKeyVersion> VersionFrom(const std::vector<std::string_view>& words) {
    // Six words without key B, eight with it; the checks fix the keywords at their positions
    // before any value is parsed.
    if ((words.size() != 6 && words.size() != 8) || words[0] != "version" || words[2] != "A" ||
        words[words.size() - 2] != "MAC" || (words.size() == 8 && words[4] != "B")) {
        return std::nullopt;
    }
    SchemeKeyVersion version;
    const auto number = NumberFrom(words[1], 1000000);
    const auto keyA = SecretFromHex(words[3]);
    const auto mac = SecretFromHex(words.back());
    // Version 0 is refused, so every accepted version number is 1..1000000.
    if (!number || *number == 0 || !keyA || !mac) {
        return std::nullopt;
    }
    version.version = *number;
    version.keyA = *keyA;
    version.mac = *mac;
    if (words.size() == 8) {
        version.keyB = SecretFromHex(words[5]);
        if (!version.keyB) {
            return std::nullopt;
        }
    }
    return version;
}

}  // namespace

std::string KeyFileText(const SchemeKeySet& set) {
    std::string text = std::string(kMagic) + "\nscheme " + std::to_string(set.scheme) + "\n";
    for (const SchemeKeyVersion& version : set.versions) {
        text += "version " + std::to_string(version.version) + " A " + Hex(version.keyA);
        if (version.keyB) {
            text += " B " + Hex(*version.keyB);
        }
        text += " MAC " + Hex(version.mac) + "\n";
    }
    return text;
}

SchemeKeySet ParseKeyFile(std::string_view text, const std::string& fileName) {
    // A line of 0 leaves the line number out of the message.
    const auto fail = [&fileName](int line, const std::string& problem) {
        return KeyFileError("'" + fileName + "' is not a key file: " +
                            (line > 0 ? "line " + std::to_string(line) + " " : "") + problem);
    };
    SchemeKeySet set;
    bool schemeSeen = false;
    int lineNumber = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        // A last line without a newline still counts; at then passes the end and stops the loop.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        const std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        const auto words = Words(line);
        if (lineNumber == 1) {
            // The magic line is compared as words, so extra spaces or a trailing CR still match.
            if (words.size() != 2 || words[0] != "KXKEYS" || words[1] != "1") {
                throw fail(0, "it does not begin with \"" + std::string(kMagic) + "\"");
            }
            continue;
        }
        // Blank lines after the first are skipped.
        if (words.empty()) {
            continue;
        }
        if (words[0] == "scheme") {
            const auto scheme = words.size() == 2 ? NumberFrom(words[1], 255) : std::nullopt;
            // A second scheme line is refused, as well as a bad number.
            if (!scheme || schemeSeen) {
                throw fail(lineNumber, "is not one scheme code 0-255");
            }
            set.scheme = static_cast<uint8_t>(*scheme);
            schemeSeen = true;
            continue;
        }
        const auto version = VersionFrom(words);
        if (!version) {
            throw fail(lineNumber,
                       "is not \"version N A <32 hex digits> [B <32 hex digits>] "
                       "MAC <32 hex digits>\"");
        }
        // Versions must rise strictly in file order, so the last one is the highest.
        if (!set.versions.empty() && version->version <= set.versions.back().version) {
            throw fail(lineNumber, "has a version number that does not rise");
        }
        // Each version after the first must match the set's CanRecharge() in whether it has key B.
        if (!set.versions.empty() && version->keyB.has_value() != set.CanRecharge()) {
            throw fail(lineNumber,
                       "has key B where another version has none, or none where "
                       "another has one");
        }
        set.versions.push_back(*version);
    }
    // Only empty text leaves the counter at 0; a text of blank lines fails on its first line
    // instead.
    if (lineNumber == 0) {
        throw fail(0, "it is empty");
    }
    if (!schemeSeen || set.versions.empty()) {
        throw fail(0, "it names no scheme or no version");
    }
    return set;
}

SchemeKeySet LoadKeyFile(const std::filesystem::path& file) {
    KeepSecretsOutOfCoreFiles();
    std::string text = key_file_store::Read(file);
    const WipedAtEnd wiped{text};
    return ParseKeyFile(text, PathToUtf8(file));
}

void SaveKeyFile(const std::filesystem::path& file, const SchemeKeySet& set) {
    KeepSecretsOutOfCoreFiles();
    std::string text = KeyFileText(set);
    const WipedAtEnd wiped{text};
    key_file_store::Write(file, text);
}

void ProtectKeyFileForMachine(const std::filesystem::path& file) {
    // The file is parsed and the result discarded: a file that is not a key file throws before it
    // is protected.
    LoadKeyFile(file);  // only a key file is protected
    key_file_store::ProtectForMachine(file);
}

namespace key_file_store {

void WriteOwnerOnly(const std::filesystem::path& file, std::string_view bytes) {
    DurableReplace ownerOnly;
    ownerOnly.permissions =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    if (const std::error_code error = ReplaceFileDurably(file, bytes, ownerOnly)) {
        throw KeyFileError("cannot write key file '" + PathToUtf8(file) + "': " + error.message());
    }
}

}  // namespace key_file_store

}  // namespace kx
