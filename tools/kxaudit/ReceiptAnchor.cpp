/*
 * Parses a receipt's "ROW:HASH" and checks it against the journal's row of that number. The parsed
 * hash is kept as HexText of the bytes read, so CheckReceipt compares it with the row's hash in
 * the same text form, cut to the same length.
 */
#include "ReceiptAnchor.h"

#include <array>

namespace kx::audit {

std::optional<ReceiptAnchor> ParseReceiptAnchor(std::string_view text) {
    const size_t colon = text.find(':');
    // At most 18 digits are taken, so row * 10 + digit cannot overflow int64; a colon at position
    // 0 leaves no digits.
    if (colon == std::string_view::npos || colon == 0 || colon > 18) {
        return std::nullopt;
    }
    ReceiptAnchor anchor;
    for (const char digit : text.substr(0, colon)) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        anchor.row = anchor.row * 10 + (digit - '0');
    }
    std::array<uint8_t, 4> hash{};
    // Rows are numbered from 1, so row 0 is refused.
    if (anchor.row < 1 || !ParseHex(text.substr(colon + 1), hash)) {
        return std::nullopt;
    }
    anchor.hash = HexText(hash);
    return anchor;
}

ReceiptCheck CheckReceipt(const JournalFile& journal, const ReceiptAnchor& receipt) {
    const std::string name = "receipt " + std::to_string(receipt.row) + ":" + receipt.hash;
    // Asks for at most one row after the one before; an empty answer, or a later row coming back,
    // means the named row is gone.
    const std::vector<JournalRow> rows = journal.RowsAfter(receipt.row - 1, 1);
    if (rows.empty() || rows.front().seq != receipt.row) {
        return {false, name + ": broken: the journal holds no row " + std::to_string(receipt.row) +
                           ", which the receipt names: rows were cut from it"};
    }
    // Only the first hex digits of the stored hash are compared, as many as the receipt carries.
    const std::string found = HexText(rows.front().hash).substr(0, receipt.hash.size());
    if (found != receipt.hash) {
        return {false, name + ": broken: row " + std::to_string(receipt.row) +
                           " of the journal has the hash " + found +
                           ": the journal was rewritten after the receipt was printed"};
    }
    return {true, name + ": the journal holds it"};
}

}  // namespace kx::audit
