/*
 * Writes a card list in its text form and reads it back with strict checks. CardListText builds
 * the body from the header, database, version, blocked and credit lines, then appends a SHA-256
 * line over that body. ParseCardListText checks that hash line first. Only then does it walk the
 * body with NextLine and Field, refusing any line that is out of place or out of order.
 * CardSerialText is the single rule for member numbers on both blocked and credit lines.
 */
#include "cardlist/CardList.h"

#include <cctype>
#include <charconv>
#include <span>

#include "crypto/SystemCrypto.h"

namespace kx {
namespace {

constexpr std::string_view kHeader = "KXCardList 2\n";
// Both headers are 13 bytes long, so the parser can skip either one by kHeader.size().
constexpr std::string_view kHeaderWithoutCredits = "KXCardList 1\n";
constexpr std::string_view kHashPrefix = "sha256 ";

// Produces lower-case hex, two digits per byte, high nibble first; a byte of 0xA7 gives "a7".
std::string HexOf(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 15];
    }
    return text;
}

// The parser rebuilds this line from the body it finds and compares the two character for
// character. Upper-case hex, or a missing final newline, therefore fails as a mismatch.
std::string HashLine(std::string_view body) {
    return std::string(kHashPrefix) + HexOf(crypto::Sha256(body, {})) + "\n";
}

// The next line of `text` without its "\n"; false when there is no whole line left.
bool NextLine(std::string_view& text, std::string_view& line) {
    // A last line without "\n" is never returned. The hash check has already made the body end in
    // "\n" by the time lines are walked.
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
    // The size test rejects a bare name. "database " (the name and a blank, with nothing after)
    // still gives an empty value, which is how a hand-made list without a database id reads.
    if (line.size() <= name.size() || line.substr(0, name.size()) != name ||
        line[name.size()] != ' ') {
        return std::nullopt;
    }
    return line.substr(name.size() + 1);
}

CardListReading Failed(std::string problem) {
    return {std::nullopt, std::move(problem)};
}

// The whole text as a number of at most `max`.
template <typename Number>
std::optional<Number> NumberText(std::string_view text, Number max) {
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first non-digit, so end must reach the end of the text: "12x" fails.
    // A signed parse accepts "-3", which value < 0 then turns away. An unsigned parse already
    // refuses "-100", and "4294967296" is out of range for uint32_t.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 0 ||
        value > max) {
        return std::nullopt;
    }
    return value;
}

// "<id> <serial> <cents> <reason>".
std::optional<PendingCredit> CreditEntry(std::string_view entry) {
    // Splits off three blank-ended fields; everything after the third blank, blanks included, is
    // the reason. "1 0A0B0C0D 100" has no third blank and fails.
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const size_t blank = entry.find(' ');
        if (blank == std::string_view::npos) {
            return std::nullopt;
        }
        part = entry.substr(0, blank);
        entry.remove_prefix(blank + 1);
    }
    const auto id = NumberText<int64_t>(parts[0], INT64_MAX);
    const auto serial = CardSerialText(parts[1]);
    const auto cents = NumberText<uint32_t>(parts[2], UINT32_MAX);
    // CardSerialText accepts "0a0b0c0d" but upper-cases it, so this comparison refuses lower-case
    // numbers in the text.
    if (!id || !serial || *serial != parts[1] || !cents) {
        return std::nullopt;
    }
    return PendingCredit{*id, *serial, *cents, std::string(entry)};
}

}  // namespace

std::optional<std::string> CardList::BlockReason(std::string_view serial) const {
    const auto found = blocked.find(std::string(serial));
    if (found == blocked.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Returns copies in the list's own order, which is id order for any list that was parsed.
std::vector<PendingCredit> CardList::CreditsOf(std::string_view serial) const {
    std::vector<PendingCredit> of;
    for (const PendingCredit& credit : credits) {
        if (credit.serial == serial) {
            of.push_back(credit);
        }
    }
    return of;
}

// The map yields blocked lines in serial order. Credits are written in vector order, and the
// parser accepts only strictly rising ids, so a caller must keep credits sorted by id without
// repeats for the text to read back.
std::string CardListText(const CardList& list) {
    std::string body(kHeader);
    body += "database " + list.database + "\n";
    body += "version " + std::to_string(list.version) + "\n";
    for (const auto& [serial, reason] : list.blocked) {
        body += "blocked " + serial + " " + reason + "\n";
    }
    for (const PendingCredit& credit : list.credits) {
        body += "credit " + std::to_string(credit.id) + " " + credit.serial + " " +
                std::to_string(credit.cents) + " " + credit.reason + "\n";
    }
    return body + HashLine(body);
}

CardListReading ParseCardListText(std::string_view text) {
    // Takes the last "sha256 " in the text, and it must start a line. An earlier "sha256 " inside
    // a reason is not taken for the hash line.
    const size_t hashAt = text.rfind(kHashPrefix);
    if (hashAt == std::string_view::npos || (hashAt > 0 && text[hashAt - 1] != '\n')) {
        return Failed("it has no hash line (cut short?)");
    }
    const std::string_view body = text.substr(0, hashAt);
    // The whole remainder must equal the rebuilt line. Any byte after the hash line, or a cut-off
    // final "\n", therefore fails here.
    if (text.substr(hashAt) != HashLine(body)) {
        return Failed("its hash does not match its contents");
    }
    std::string_view rest = body;
    std::string_view line;
    if (body.substr(0, kHeader.size()) != kHeader &&
        body.substr(0, kHeader.size()) != kHeaderWithoutCredits) {
        return Failed("it is not a card list of format 1 or 2");
    }
    rest.remove_prefix(kHeader.size());
    CardList list;
    std::optional<std::string_view> database;
    std::optional<std::string_view> version;
    // The database line must come right after the header, then the version line. The assignments
    // inside the condition keep the values found.
    if (!NextLine(rest, line) || !(database = Field(line, "database")) || !NextLine(rest, line) ||
        !(version = Field(line, "version"))) {
        return Failed("its database or version line is missing");
    }
    list.database = std::string(*database);
    const auto number = NumberText<int64_t>(*version, INT64_MAX);
    if (!number) {
        return Failed("its version is not a number");
    }
    list.version = *number;
    while (NextLine(rest, line)) {
        if (const auto credit = Field(line, "credit")) {
            const auto entry = CreditEntry(*credit);
            // Each credit id must be greater than the last one kept, so two "credit 2" lines fail.
            if (!entry || (!list.credits.empty() && entry->id <= list.credits.back().id)) {
                return Failed("a line is not one of a pending credit");
            }
            list.credits.push_back(*entry);
            continue;
        }
        const auto entry = Field(line, "blocked");
        // Any line that is not a credit line must be a blocked line: eight upper-case hex digits,
        // a blank, then the reason, which may be empty. The list.credits check keeps every blocked
        // line ahead of the first credit line.
        const auto serial = entry ? CardSerialText(entry->substr(0, 8)) : std::nullopt;
        if (!serial || *serial != entry->substr(0, 8) || entry->size() < 9 || (*entry)[8] != ' ' ||
            !list.credits.empty()) {
            return Failed("a line is not one of a blocked card");
        }
        // Blocked lines are not checked for order; a repeated serial keeps the later line's
        // reason.
        list.blocked[*serial] = std::string(entry->substr(9));
    }
    return {std::move(list), {}};
}

// Accepts exactly eight hex digits in either case and upper-cases them: "0a0b0C0D" gives
// "0A0B0C0D". The unsigned char casts keep isxdigit and toupper defined for bytes above 127, such
// as those of UTF-8 text.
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
