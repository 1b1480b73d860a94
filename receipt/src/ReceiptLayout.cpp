#include "receipt/ReceiptLayout.h"

#include <cstdio>

#include "Utf8Characters.h"
#include "gbk/Gbk.h"
#include "receipt/NameMask.h"

namespace kx {
namespace {

using Call = PrintStep::Call;

// The printer's own character width: a GBK character of one byte takes one column, of two
// bytes two, so a line's width is its byte count.
bool StartsDoubleByte(char byte) {
    return static_cast<unsigned char>(byte) >= 0x81;
}

bool IsControl(std::string_view character) {
    const auto byte = static_cast<unsigned char>(character[0]);
    return character.size() == 1 && (byte < 0x20 || byte == 0x7F);
}

// GBK for the printer. A control character would reach the printer as a command (a name on a
// card could open the cash drawer), so it prints as "?", as a character GBK lacks does.
std::string PrinterText(std::string_view utf8) {
    std::string gbk;
    for (const std::string_view character : Utf8Characters(utf8)) {
        const std::optional<std::string> converted =
            IsControl(character) ? std::nullopt : Utf8ToGbk(character);
        gbk += converted.value_or("?");
    }
    return gbk;
}

// Lines of at most `columns`, cut between characters.
std::vector<std::string> Wrap(const std::string& gbk, size_t columns) {
    std::vector<std::string> lines(1);
    for (size_t at = 0; at < gbk.size();) {
        const size_t length = StartsDoubleByte(gbk[at]) && at + 1 < gbk.size() ? 2 : 1;
        if (lines.back().size() + length > columns) {
            lines.emplace_back();
        }
        lines.back().append(gbk, at, length);
        at += length;
    }
    return lines;
}

std::string Yuan(uint32_t cents) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%02u", static_cast<unsigned>(cents / 100),
                  static_cast<unsigned>(cents % 100));
    return std::string(text) + "元";
}

std::string DateTime(std::chrono::local_seconds time) {
    using namespace std::chrono;
    const local_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u %02d:%02d:%02d", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()));
    return text;
}

class Receipt {
  public:
    // A call without text.
    void Add(Call call, int32_t first = 0, int32_t second = 0) {
        steps_.push_back(PrintStep{call, first, second, {}});
    }

    // Each line of the text, wrapped, followed by a line feed.
    void Lines(std::string_view utf8) { GbkLines(PrinterText(utf8)); }

    // The label at the left and the value at the right of one line; a pair too wide for one
    // line puts the value on lines of its own, still at the right.
    void Row(std::string_view label, std::string_view value) {
        const std::string gbkLabel = PrinterText(label);
        const std::string gbkValue = PrinterText(value);
        const size_t width = gbkLabel.size() + 1 + gbkValue.size();
        if (width <= kReceiptColumns) {
            GbkLines(gbkLabel + std::string(kReceiptColumns - width + 1, ' ') + gbkValue);
            return;
        }
        GbkLines(gbkLabel);
        for (const std::string& line : Wrap(gbkValue, kReceiptColumns)) {
            GbkLines(std::string(kReceiptColumns - line.size(), ' ') + line);
        }
    }

    // A line of dashes across the paper.
    void Rule() { Lines(std::string(kReceiptColumns, '-')); }

    // A line to sign on, after a blank one.
    void SignatureLine(std::string_view label) {
        Add(Call::LineFeed);
        const std::string gbkLabel = PrinterText(label);
        GbkLines(gbkLabel + std::string(kReceiptColumns - gbkLabel.size(), '_'));
    }

    std::vector<PrintStep> Steps() && { return std::move(steps_); }

  private:
    void GbkLines(const std::string& gbk) {
        for (std::string& line : Wrap(gbk, kReceiptColumns)) {
            if (!line.empty()) {  // a USB printer reports nothing written as a failure
                steps_.push_back(PrintStep{Call::Text, 0, 0, std::move(line)});
            }
            Add(Call::LineFeed);
        }
    }

    std::vector<PrintStep> steps_;
};

}  // namespace

std::vector<PrintStep> ReceiptLayout(const ReceiptData& data) {
    const bool payment = data.kind == ReceiptKind::Payment;
    Receipt r;
    r.Add(Call::Init);
    r.Add(Call::Align, 1);
    if (!data.header.empty()) {
        r.Add(Call::Bold, 1);
        r.Lines(data.header);
        r.Add(Call::Bold, 0);
    }
    r.Add(Call::FontSize, 1, 1);
    r.Lines(payment ? "消费凭条" : "充值凭条");
    r.Add(Call::FontSize, 0, 0);
    if (data.reprint) {
        r.Lines("（重打）");
    }
    r.Add(Call::Align, 0);
    r.Rule();
    r.Row("门店", data.shopId);
    r.Row("柜台", data.counterId);
    r.Row("时间", DateTime(data.time));
    r.Row("会员号", data.memberCode);
    r.Row("姓名", MaskName(data.memberName));
    r.Rule();
    r.Add(Call::Bold, 1);
    r.Row(payment ? "消费金额" : "充值金额", Yuan(data.amountCents));
    r.Add(Call::Bold, 0);
    r.Row("余额", Yuan(data.balanceAfterCents));
    if (data.journalRowId) {
        r.Row("流水号", std::to_string(*data.journalRowId) +
                            (data.journalRowHash.empty() ? "" : ":" + data.journalRowHash));
    }
    r.Rule();
    if (payment) {
        r.SignatureLine("会员签名：");
    }
    r.Add(Call::FeedLines, 4);
    r.Add(Call::Cut);
    return std::move(r).Steps();
}

}  // namespace kx
