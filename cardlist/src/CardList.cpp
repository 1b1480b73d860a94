#include "cardlist/CardList.h"

#include <cctype>
#include <charconv>
#include <span>

#include "crypto/SystemCrypto.h"

namespace kx {
namespace {

constexpr std::string_view kHeader = "KXCardList 1\n";
constexpr std::string_view kHashPrefix = "sha256 ";

std::string HexOf(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

std::string HashLine(std::string_view body) {
    return std::string(kHashPrefix) + HexOf(crypto::Sha256(body, {})) + "\n";
}

// The next line of `text` without its "\n"; false when there is no whole line left.
bool NextLine(std::string_view& text, std::string_view& line) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) {
        return false;
    }
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return true;
}

// "name value": the value, when the line starts with the name and a blank.
std::optional<std::string_view> Field(std::string_view line, std::string_view name) {
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != ' ') {
        return std::nullopt;
    }
    return line.substr(name.size() + 1);
}

CardListReading Failed(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

}  // namespace

std::optional<std::string> CardList::BlockReason(std::string_view serial) const {
    const auto found = blocked.find(std::string(serial));
    if (found == blocked.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string CardListText(const CardList& list) {
    std::string body(kHeader);
    body += "database " + list.database + "\n";
    body += "version " + std::to_string(list.version) + "\n";
    for (const auto& [serial, reason] : list.blocked) {
        body += "blocked " + serial + " " + reason + "\n";
    }
    return body + HashLine(body);
}

CardListReading ParseCardListText(std::string_view text) {
    const size_t hashAt = text.rfind(kHashPrefix);
    if (hashAt == std::string_view::npos || (hashAt > 0 && text[hashAt - 1] != '\n')) {
        return Failed("it has no hash line (cut short?)");
    }
    const std::string_view body = text.substr(0, hashAt);
    if (text.substr(hashAt) != HashLine(body)) {
        return Failed("its hash does not match its contents");
    }
    std::string_view rest = body;
    std::string_view line;
    if (body.substr(0, kHeader.size()) != kHeader) {
        return Failed("it is not a card list of format 1");
    }
    rest.remove_prefix(kHeader.size());
    CardList list;
    std::optional<std::string_view> database;
    std::optional<std::string_view> version;
    if (!NextLine(rest, line) || !(database = Field(line, "database")) || !NextLine(rest, line) ||
        !(version = Field(line, "version"))) {
        return Failed("its database or version line is missing");
    }
    list.database = std::string(*database);
    const auto [end, error] =
        std::from_chars(version->data(), version->data() + version->size(), list.version);
    if (error != std::errc() || end != version->data() + version->size() || list.version < 0) {
        return Failed("its version is not a number");
    }
    while (NextLine(rest, line)) {
        const auto entry = Field(line, "blocked");
        const auto serial = entry ? CardSerialText(entry->substr(0, 8)) : std::nullopt;
        if (!serial || *serial != entry->substr(0, 8) || entry->size() < 9 || (*entry)[8] != ' ') {
            return Failed("a line is not one of a blocked card");
        }
        list.blocked[*serial] = std::string(entry->substr(9));
    }
    return {std::move(list), {}};
}

std::optional<std::string> CardSerialText(std::string_view text) {
    if (text.size() != 8) {
        return std::nullopt;
    }
    std::string serial;
    for (const char c : text) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) {
            return std::nullopt;
        }
        serial += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return serial;
}

}  // namespace kx
