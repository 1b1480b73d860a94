#include "journal/JournalRow.h"

#include <string_view>

#include "crypto/SystemCrypto.h"
#include "journal/RowColumns.h"

namespace kx {
namespace {

constexpr uint8_t kFormat = 1;
constexpr std::string_view kChainStartLabel = "KXJournal chain start";

class CanonicalWriter {
  public:
    // Room for a row of short texts in one allocation.
    CanonicalWriter() { bytes_.reserve(256); }

    void U8(uint8_t value) { bytes_.push_back(static_cast<char>(value)); }
    void LittleEndian(uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            U8(static_cast<uint8_t>(value >> (8 * i)));
        }
    }
    void Text(const std::string& text) {
        LittleEndian(text.size(), 4);
        bytes_ += text;
    }
    void Bytes(std::span<const uint8_t> bytes) { bytes_.append(bytes.begin(), bytes.end()); }

    std::string Take() { return std::move(bytes_); }

  private:
    std::string bytes_;
};

std::string_view AsText(std::span<const uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace

std::string CanonicalRowBytes(const JournalId& journal, const JournalRow& row) {
    CanonicalWriter out;
    out.U8(kFormat);
    out.Bytes(journal);
    for (const RowColumn& column : RowColumns()) {
        const ColumnValue value = column.get(row);
        const bool held = !std::holds_alternative<std::monostate>(value);
        if (column.absence == Absence::Flag) {
            out.U8(held ? 1 : 0);
        }
        if (const auto* text = std::get_if<std::string>(&value)) {
            out.Text(*text);
            continue;
        }
        const int64_t integer = held ? std::get<int64_t>(value) : 0;
        out.LittleEndian(static_cast<uint64_t>(integer), IntegerWidth(column.encoding));
    }
    return out.Take();
}

RowHash ChainStart(const JournalId& journal) {
    return crypto::Sha256(kChainStartLabel, AsText(journal));
}

RowHash ChainHash(const RowHash& previous, const JournalId& journal, const JournalRow& row) {
    return crypto::Sha256(AsText(previous), CanonicalRowBytes(journal, row));
}

std::string HeadText(const JournalHead& head) {
    return HexText(head.id) + " " + std::to_string(head.seq) + " " + HexText(head.hash);
}

std::optional<JournalHead> ParseHeadText(std::string_view text) {
    const size_t first = text.find(' ');
    const size_t last = text.rfind(' ');
    if (first == std::string_view::npos || first == last) {
        return std::nullopt;
    }
    JournalHead head;
    // The seq in plain decimal digits, no sign, no leading zero.
    const std::string_view seq = text.substr(first + 1, last - first - 1);
    if (!ParseHex(text.substr(0, first), head.id) || !ParseHex(text.substr(last + 1), head.hash) ||
        seq.empty() || seq.size() > 18 || (seq.size() > 1 && seq[0] == '0')) {
        return std::nullopt;
    }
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
