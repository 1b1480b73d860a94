// The exact bytes a printer receives for payment and recharge receipts, through KXPrintIF of dist/
// to a capture printer on the loopback interface, shown as the capture printer decodes them
// (commands by name with their argument bytes, text decoded from GBK).

#include <gtest/gtest.h>

#include <cstring>

#include "captureprinter/BackgroundCapture.h"
#include "captureprinter/PrinterStreamDecoder.h"
#include "receipt/PrintIFLibrary.h"
#include "receipt/ReceiptPrinter.h"

namespace kx {
namespace {

using namespace std::chrono;

// One receipt and the stream the capture printer should decode from it; each expected text begins
// with a line break from its raw-string opening, which the comparison below supplies.
struct Case {
    ReceiptData data;
    const char* bytes;
};

// Shop, counter, time and member code are fixed so that the cases differ only in kind, header,
// name, amounts and journal row.
ReceiptData Receipt(ReceiptKind kind, const char* header, const char* name, uint32_t amount,
                    uint32_t balance, std::optional<int64_t> journalRow) {
    ReceiptData data;
    data.kind = kind;
    data.header = header;
    data.shopId = "9999";
    data.counterId = "1111";
    // The last second before midnight on the last day of a year, printed as "2024-12-31 23:59:58".
    data.time = local_days{2024y / 12 / 31} + 23h + 59min + 58s;
    data.memberCode = "1A2B3C4D";
    data.memberName = name;
    data.amountCents = amount;
    data.balanceAfterCents = balance;
    data.journalRowId = journalRow;
    // A hash only with a journal row; without one the layout prints no 流水号 line at all.
    data.journalRowHash = journalRow ? "0a1b2c3d" : "";
    return data;
}

TEST(ReceiptBytes, PaymentAndRecharge) {
    using enum ReceiptKind;
    // The cases reach the extremes: 1 cent prints as "0.01元" and 4294967295 cents, the largest
    // uint32_t, as "42949672.95元". The 34-byte name masks to "M" plus 33 asterisks. With its
    // 4-byte label and a space that makes 39 columns, over 32, so the label takes its own line and
    // the value wraps into 32 bytes and then 2, right-aligned behind 30 spaces. The recharges have
    // no header and no signature line.
    const Case cases[] = {
        {Receipt(Payment, "东方小超市", "张三", 1, 10000, std::nullopt), R"(
ESC @ (initialise)
ESC a 1 (centre)
ESC G 1 (double-strike on)
TEXT "东方小超市"
LF
ESC G 0 (double-strike off)
GS ! 17 (width x2, height x2)
TEXT "消费凭条"
LF
GS ! 0 (width x1, height x1)
ESC a 0 (left)
TEXT "--------------------------------"
LF
TEXT "门店                        9999"
LF
TEXT "柜台                        1111"
LF
TEXT "时间         2024-12-31 23:59:58"
LF
TEXT "会员号                  1A2B3C4D"
LF
TEXT "姓名                         张*"
LF
TEXT "--------------------------------"
LF
ESC G 1 (double-strike on)
TEXT "消费金额                  0.01元"
LF
ESC G 0 (double-strike off)
TEXT "余额                    100.00元"
LF
TEXT "--------------------------------"
LF
LF
TEXT "会员签名：______________________"
LF
ESC d 4 (print and feed 4 lines)
GS V 48 (full cut)
)"},
        {Receipt(Payment, "东方小超市", "Maximilian Alexander von Hohenberg", 4294967295u, 0, 57),
         R"(
ESC @ (initialise)
ESC a 1 (centre)
ESC G 1 (double-strike on)
TEXT "东方小超市"
LF
ESC G 0 (double-strike off)
GS ! 17 (width x2, height x2)
TEXT "消费凭条"
LF
GS ! 0 (width x1, height x1)
ESC a 0 (left)
TEXT "--------------------------------"
LF
TEXT "门店                        9999"
LF
TEXT "柜台                        1111"
LF
TEXT "时间         2024-12-31 23:59:58"
LF
TEXT "会员号                  1A2B3C4D"
LF
TEXT "姓名"
LF
TEXT "M*******************************"
LF
TEXT "                              **"
LF
TEXT "--------------------------------"
LF
ESC G 1 (double-strike on)
TEXT "消费金额           42949672.95元"
LF
ESC G 0 (double-strike off)
TEXT "余额                      0.00元"
LF
TEXT "流水号               57:0a1b2c3d"
LF
TEXT "--------------------------------"
LF
LF
TEXT "会员签名：______________________"
LF
ESC d 4 (print and feed 4 lines)
GS V 48 (full cut)
)"},
        {Receipt(Recharge, "", "李四", 1, 1, std::nullopt), R"(
ESC @ (initialise)
ESC a 1 (centre)
GS ! 17 (width x2, height x2)
TEXT "充值凭条"
LF
GS ! 0 (width x1, height x1)
ESC a 0 (left)
TEXT "--------------------------------"
LF
TEXT "门店                        9999"
LF
TEXT "柜台                        1111"
LF
TEXT "时间         2024-12-31 23:59:58"
LF
TEXT "会员号                  1A2B3C4D"
LF
TEXT "姓名                         李*"
LF
TEXT "--------------------------------"
LF
ESC G 1 (double-strike on)
TEXT "充值金额                  0.01元"
LF
ESC G 0 (double-strike off)
TEXT "余额                      0.01元"
LF
TEXT "--------------------------------"
LF
ESC d 4 (print and feed 4 lines)
GS V 48 (full cut)
)"},
        {Receipt(Recharge, "", "欧阳娜娜", 4294967295u, 4294967295u, 123456789012), R"(
ESC @ (initialise)
ESC a 1 (centre)
GS ! 17 (width x2, height x2)
TEXT "充值凭条"
LF
GS ! 0 (width x1, height x1)
ESC a 0 (left)
TEXT "--------------------------------"
LF
TEXT "门店                        9999"
LF
TEXT "柜台                        1111"
LF
TEXT "时间         2024-12-31 23:59:58"
LF
TEXT "会员号                  1A2B3C4D"
LF
TEXT "姓名                       欧***"
LF
TEXT "--------------------------------"
LF
ESC G 1 (double-strike on)
TEXT "充值金额           42949672.95元"
LF
ESC G 0 (double-strike off)
TEXT "余额               42949672.95元"
LF
TEXT "流水号     123456789012:0a1b2c3d"
LF
TEXT "--------------------------------"
LF
ESC d 4 (print and feed 4 lines)
GS V 48 (full cut)
)"},
    };
    std::string error;
    // The real library from the distribution folder, which writes actual printer bytes rather than
    // recording calls.
    const std::unique_ptr<PrintIFLibrary> library = PrintIFLibrary::Load(KX_DIST_DIR, error);
    ASSERT_TRUE(library) << error;
    // A listener on the loopback interface that records each connection's bytes; its port goes
    // into the network parameters.
    BackgroundCapture capture;
    PrinterParam param{};
    param.mode = PRINTER_MODE_NET;
    std::strcpy(param.address, "127.0.0.1");
    param.port = capture.Port();
    // SendReceipt opens and closes the printer once per receipt, so each case asks for one more
    // closed connection and compares the newest, back().
    size_t connections = 0;
    for (const Case& c : cases) {
        const ReceiptOutcome outcome = SendReceipt(*library, param, ReceiptLayout(c.data));
        // Stopping here keeps later cases from being compared against the wrong connection.
        ASSERT_EQ(outcome.result, ReceiptResult::Printed) << outcome.detail;
        const auto received = capture.WaitForClosed(++connections);
        ASSERT_TRUE(received);
        // The member name in a failure message tells the cases apart.
        EXPECT_EQ("\n" + DescribePrinterBytes(received->back()), c.bytes) << c.data.memberName;
    }
    // The text is GBK on the wire: "消费凭条" at double size.
    const auto received = capture.WaitForClosed(1);
    ASSERT_TRUE(received);
    // The search runs on the raw bytes before any decoding, so it checks the encoding itself,
    // which the decoded comparison above cannot show.
    EXPECT_NE(received->front().find("\x1D!\x11\xCF\xFB\xB7\xD1\xC6\xBE\xCC\xF5\n"),
              std::string::npos);
}

}  // namespace
}  // namespace kx
