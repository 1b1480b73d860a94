/*
 * Builds the recharge terminal's window as one kind of the shared money window. A constant
 * description gives the credit direction, the titles, the captions and the amount control with its
 * place. The constructor adds only the amount label and the tab order.
 */
#include "incterminal/IncTerminalMainForm.h"

#include "widgets/Controls.h"

namespace kx {

namespace {

const MoneyWindowKind kIncWindow{
    MoneyDirection::Credit,
    "KXNetIncTerminal",
    "澜禾一卡通会员充值终端",
    "澜禾会员充值终端",
    "atInc",
    "充值[F5]",
    "成功充值：",
    "充值失败，请检查是否正确放卡",
    "充值",
    QPoint(192, -24),
    true,
    "suiStoreMoney",
    QRect(382, 346, 282, 27),
    24,
    Qt::black,
    true,
};

}  // namespace

TKxNetIncTerminalMainForm::TKxNetIncTerminalMainForm(CardAccess& card, MessageBoxes& boxes,
                                                     std::filesystem::path programFolder)
    : MoneyWindow(kIncWindow, card, boxes, std::move(programFolder)) {
    AddLabel(this, "Label15", QStringLiteral("充值金额："), {317, 353});
    SetTabOrder({etMemberCode, etMemberName, etCurPaySum, suiCurStoreMoney, amountField, btReadCard,
                 btOK, cbReaderIF, cbReaderType});
}

}  // namespace kx
