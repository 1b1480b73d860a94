#pragma once
// What a payment or recharge receipt says and how it is laid out on 58 mm paper, as the sequence
// of printer calls that prints it.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kx {

enum class ReceiptKind { Payment, Recharge };

// Texts are UTF-8.
struct ReceiptData {
    ReceiptKind kind = ReceiptKind::Payment;
    std::string header;  // the shop's name line; empty = none
    std::string shopId;
    std::string counterId;
    std::chrono::local_seconds time{};
    std::string memberCode;
    std::string memberName;  // printed with all but its first character masked
    uint32_t amountCents = 0;
    uint32_t balanceAfterCents = 0;
    std::optional<int64_t> journalRowId;  // when the journal is on
    // The first 8 hex digits of that row's hash: printed after it as "ROW:HASH", which
    // kxaudit verify --receipt checks a journal against.
    std::string journalRowHash;
    bool reprint = false;  // marks the copy printed again on request
};

// One printer call of a receipt: an export of KXPrintIF with its arguments.
struct PrintStep {
    enum class Call {
        Init,       // KXPrinterInit
        Align,      // KXPrinterAlign(first): 0 left, 1 centre, 2 right
        Bold,       // KXPrinterBold(first): 0 off, 1 on
        FontSize,   // KXPrinterFontSize(first, second): magnification - 1 across and down
        Text,       // KXPrinterInfo(gbk): one line's text, without its line feed
        LineFeed,   // KXPrinterLF
        FeedLines,  // KXPrinterNLine(first)
        Cut,        // KXPrinterCutPaper, the full cut
    };
    Call call = Call::Init;
    int32_t first = 0;
    int32_t second = 0;
    std::string gbk;

    bool operator==(const PrintStep&) const = default;
};

// Width of 58 mm paper in half-width characters (a Chinese character takes two).
inline constexpr int kReceiptColumns = 32;

// The receipt from initialise to cut. Every text line fits kReceiptColumns; text that would not
// is wrapped between characters. Characters GBK lacks and control characters print as "?".
std::vector<PrintStep> ReceiptLayout(const ReceiptData& data);

}  // namespace kx
