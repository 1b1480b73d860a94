/*
 * Builds the canonical byte form of a journal row and chains rows with SHA-256: each row's hash
 * covers the previous hash, then a format byte, the journal id and every column in RowColumns
 * order. ChainStart seeds the chain from a fixed label and the journal id. Link rows and binding
 * rows reuse the serial and check columns to carry a sealed journal's head text, or an
 * installation's machine and folder. LinkOf and BindingOf read those rows back. HexText and
 * ParseHex turn ids and hashes into and out of the hex used in head text.
 */
#include "journal/JournalRow.h"

#include <string_view>

#include "crypto/SystemCrypto.h"
#include "journal/JournalFormat.h"
#include "journal/RowColumns.h"

namespace kx {
namespace {

// Every chain start hashes this label, so changing it changes every row hash of every journal.
constexpr std::string_view kChainStartLabel = "KXJournal chain start";

// Writes into a buffer it is given, so a chain check reuses one for every row.
class CanonicalWriter {
  public:
    // Clears the caller's buffer, so a reused buffer never carries bytes from the row before.
    explicit CanonicalWriter(std::string& bytes) : bytes_(bytes) { bytes_.clear(); }

    void U8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    // Writes the lowest `width` bytes, lowest first, and drops any higher bytes; for example,
    // 0x0102 at width 4 gives 02 01 00 00.
    void LittleEndian(uint64_t value, int width) {
        char bytes[8];
        for (int i = 0; i < width; ++i) {
            bytes[i] = static_cast<char>(value >> (8 * i));
        }
        bytes_.append(bytes, static_cast<size_t>(width));
    }
    // A 4-byte length comes before the bytes, so "ab" then "c" hashes differently from "a" then
    // "bc".
    void Text(std::string_view text) {
        LittleEndian(text.size(), 4);
        bytes_ += text;
    }
    void Bytes(std::span<const uint8_t> bytes) { bytes_.append(bytes.begin(), bytes.end()); }

  private:
    std::string& bytes_;
};

std::string_view AsText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The format byte and the journal id come first, so the same row hashes differently in another
// journal or format.
void WriteCanonicalRowBytes(const JournalId& journal, const JournalRow& row, std::string& bytes) {
    CanonicalWriter out(bytes);
    out.U8(static_cast<uint8_t>(kJournalFormat));
    out.Bytes(journal);
    for (const RowColumn& column : RowColumns()) {
        const ColumnView value = column.get(row);
        const bool held = !std::holds_alternative<std::monostate>(value);
        // An absent Trailing column writes nothing at all, not even a flag; a present one writes a
        // 1 and then its value.
        if (column.absence == Absence::Trailing && !held) {
            continue;
        }
        if (column.absence == Absence::Flag || column.absence == Absence::Trailing) {
            out.U8(held ? 1 : 0);
        }
        if (const auto* text = std::get_if<std::string_view>(&value)) {
            out.Text(*text);
            continue;
        }
        // An absent value in a column that is not Trailing is written as integer zero at the
        // column's width.
        const int64_t integer = held ? std::get<int64_t>(value) : 0;
        out.LittleEndian(static_cast<uint64_t>(integer), IntegerWidth(column.encoding));
    }
}

}  // namespace

std::string CanonicalRowBytes(const JournalId& journal, const JournalRow& row) {
    std::string bytes;
    WriteCanonicalRowBytes(journal, row, bytes);
    return bytes;
}

RowHash ChainStart(const JournalId& journal) {
    // SHA-256 of the label followed by the raw id bytes, so journals with different ids start
    // different chains.
    return crypto::Sha256(kChainStartLabel, AsText(journal));
}

RowHash ChainHash(const RowHash& previous, const JournalId& journal, const JournalRow& row) {
#ifdef _WIN32
    // MinGW's runtime may free a thread's thread_local storage before it destroys what that holds,
    // and a thread that ends then crashes in the string's destructor: one buffer a call.
    std::string bytes;
#else
    // Reused across calls on this thread; WriteCanonicalRowBytes clears it first.
    thread_local std::string bytes;  // one buffer a thread: a check hashes every row
#endif
    WriteCanonicalRowBytes(journal, row, bytes);
    return crypto::Sha256(AsText(previous), bytes);
}

std::string HeadText(const JournalHead& head) {
    // Gives "<id hex> <seq> <hash hex>", with seq in decimal.
    return HexText(head.id) + " " + std::to_string(head.seq) + " " + HexText(head.hash);
}

std::optional<JournalHead> ParseHeadText(std::string_view text) {
    const size_t first = text.find(' ');
    const size_t last = text.rfind(' ');
    // There must be at least two spaces: with only one, first equals last and there would be no
    // seq field.
    if (first == std::string_view::npos || first == last) {
        return std::nullopt;
    }
    JournalHead head;
    // The seq in plain decimal digits, no sign, no leading zero.
    const std::string_view seq = text.substr(first + 1, last - first - 1);
    // At most 18 digits keeps seq below 10^18, so the accumulation cannot overflow int64. Refusing
    // a leading zero gives each seq one spelling: "0" parses, "007" does not. ParseHex needs exact
    // lengths, so any extra space fails too.
    if (!ParseHex(text.substr(0, first), head.id) || !ParseHex(text.substr(last + 1), head.hash) ||
        seq.empty() || seq.size() > 18 || (seq.size() > 1 && seq[0] == '0')) {
        return std::nullopt;
    }
    // A space inside the middle field, as in "a b c d", reaches this check and is refused.
    for (const char digit : seq) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        head.seq = head.seq * 10 + (digit - '0');
    }
    return head;
}

JournalRow LinkRow(const JournalLink& link) {
    JournalRow row;
    row.kind = RowKind::Link;
    // The sealed journal's head goes in the serial column and the reason in check; every other
    // field keeps its default.
    row.serial = HeadText(link.sealed);
    row.check = link.reason;
    return row;
}

std::optional<JournalLink> LinkOf(const JournalRow& row) {
    const auto sealed =
        row.kind == RowKind::Link ? ParseHeadText(row.serial) : std::optional<JournalHead>();
    if (!sealed) {
        return std::nullopt;
    }
    return JournalLink{*sealed, row.check};
}

JournalRow BindingRow(const InstallationBinding& binding) {
    JournalRow row;
    row.kind = RowKind::Binding;
    row.serial = binding.machine;
    row.check = binding.folder;
    return row;
}

std::optional<InstallationBinding> BindingOf(const JournalRow& row) {
    // An empty machine or folder means the row does not count as a binding.
    if (row.kind != RowKind::Binding || row.serial.empty() || row.check.empty()) {
        return std::nullopt;
    }
    return InstallationBinding{row.serial, row.check};
}

std::string HexText(std::span<const uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

bool ParseHex(std::string_view text, std::span<uint8_t> bytes) {
    // Two digits per byte, in either case: "0aFF" into 2 bytes gives 0x0A 0xFF. On a bad digit it
    // returns false, and the bytes before it have already been written.
    if (text.size() != 2 * bytes.size()) {
        return false;
    }
    auto digit = [](char c) {
        return c >= '0' && c <= '9'   ? c - '0'
               : c >= 'a' && c <= 'f' ? c - 'a' + 10
               : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                      : -1;
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        const int high = digit(text[2 * i]);
        const int low = digit(text[2 * i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

}  // namespace kx
