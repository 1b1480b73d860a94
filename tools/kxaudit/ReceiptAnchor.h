#pragma once
// A kept receipt as an anchor outside the journal: the row it names and the first 8 hex digits
// of that row's hash, printed on it as "ROW:HASH". Whoever can write the journal file can rewrite
// its chain and head; he can't rewrite the receipts in customers' hands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "journal/JournalFile.h"

namespace kx::audit {

struct ReceiptAnchor {
    int64_t row = 0;
    std::string hash;  // 8 hex digits, lower case
};

// "ROW:HASH" as printed; nothing for anything else.
std::optional<ReceiptAnchor> ParseReceiptAnchor(std::string_view text);

struct ReceiptCheck {
    bool holds = false;
    std::string line;  // "receipt 12:a1b2c3d4: ..."
};

// Whether the journal holds the receipt's row with that hash. Throws JournalError.
ReceiptCheck CheckReceipt(const JournalFile& journal, const ReceiptAnchor& receipt);

}  // namespace kx::audit
