/*
 * Builds the payment terminal's window on top of the shared money window, using a debit
 * configuration, two labels beside the amount and an on-screen keypad that types into the amount
 * field. Pressing a keypad button posts a key event to the field, but only while the field is
 * visible and enabled, and first notes where the text will land. Releasing the 1 or period button
 * then puts the caret one past that spot. The backspace button focuses the field, sends a
 * backspace, and focuses the field again on release.
 */
#include "payterminal/PayTerminalMainForm.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include "widgets/Controls.h"
#include "widgets/SpeedButton.h"

namespace kx {

namespace {

// Settings for the shared money window that make it debit the card, with this terminal's texts,
// action and amount-field placement.
const MoneyWindowKind kPayWindow{
    MoneyDirection::Debit,
    "KXNetPayTerminal",
    "澜禾一卡通会员支付终端",
    "澜禾会员消费终端",
    "atDec",
    "支付[F5]",
    "成功支付：",
    "支付失败，请检查是否正确放卡",
    "支付",
    QPoint(0, 0),
    false,
    "suiPayMoney",
    QRect(190, 370, 282, 50),
    48,
    Qt::red,
    false,
};

}  // namespace

TKxNetPayTerminalMainForm::TKxNetPayTerminalMainForm(CardAccess& card, MessageBoxes& boxes,
                                                     std::filesystem::path programFolder)
    : MoneyWindow(kPayWindow, card, boxes, std::move(programFolder)) {
    AddLabel(this, "Label15", QStringLiteral("消费"), {132, 370}, 24, Qt::red);
    AddLabel(this, "Label4", QStringLiteral("金额"), {132, 396}, 24, Qt::red);
    // Clicking the amount selects all of it, so the next keypad key replaces it.
    connect(amountField, &NumberEdit::clicked, this, &TKxNetPayTerminalMainForm::suiPayMoneyClick);

    new KeypadPicture(this);
    for (const KeypadKey& key : kKeypadKeys) {
        auto* button = Place<SpeedButton>(this, key.name, key.place);
        button->setToolTip(QString::fromUtf8(key.tip));
        // The keypad key mapped to Backspace gets its own press and release handlers; every other
        // key only posts itself on press.
        const bool isEnter = key.qtKey == Qt::Key_Backspace;
        if (isEnter) {
            connect(button, &QAbstractButton::pressed, this,
                    &TKxNetPayTerminalMainForm::spKEnterMouseDown);
            connect(button, &QAbstractButton::released, this,
                    &TKxNetPayTerminalMainForm::spKEnterMouseUp);
        } else {
            connect(button, &QAbstractButton::pressed, this, [this, &key] { spKeyMouseDown(key); });
        }
        // For example, with the caret at 3, pressing 1 notes 3 and releasing it moves the caret to
        // 4.
        if (key.qtKey == Qt::Key_1 || key.qtKey == Qt::Key_Period) {
            connect(button, &QAbstractButton::released, this,
                    &TKxNetPayTerminalMainForm::spK1MouseUp);
        }
    }

    // Reading the card comes first, then the amount; the remaining fields follow.
    SetTabOrder({btReadCard, amountField, etMemberCode, btOK, cbReaderIF, cbReaderType,
                 etMemberName, etCurPaySum, suiCurStoreMoney});
}

void TKxNetPayTerminalMainForm::suiPayMoneyClick() {
    amountField->selectAll();
}

// Keypad presses do nothing while the amount field is hidden or disabled.
bool TKxNetPayTerminalMainForm::keypadReachesField() const {
    return amountField->isVisible() && amountField->isEnabled();
}

void TKxNetPayTerminalMainForm::postKey(int qtKey, Qt::KeyboardModifiers modifiers,
                                        const char* typed) {
    // Queued like a key-down message: the field takes it after this press handler returns and
    // before the release of the same press, whichever control has the focus.
    QCoreApplication::postEvent(
        amountField, new QKeyEvent(QEvent::KeyPress, qtKey, modifiers, QString::fromLatin1(typed)));
}

void TKxNetPayTerminalMainForm::spKeyMouseDown(const KeypadKey& key) {
    if (!keypadReachesField()) {
        return;
    }
    // Typed text replaces a selection, so its start, not the caret, is where the character lands.
    FKeyCaretPos = amountField->hasSelectedText() ? amountField->selectionStart()
                                                  : amountField->cursorPosition();
    postKey(key.qtKey, Qt::KeypadModifier, key.typed);
}

void TKxNetPayTerminalMainForm::spKEnterMouseDown() {
    if (!keypadReachesField()) {
        return;
    }
    // Entering the field selects the whole amount, so from another control "#" clears it.
    amountField->setFocus(Qt::OtherFocusReason);
    postKey(Qt::Key_Backspace, Qt::NoModifier, "\b");
}

void TKxNetPayTerminalMainForm::spK1MouseUp() {
    // Only the 1 and period buttons are wired here, using the spot their own press recorded.
    amountField->setCursorPosition(FKeyCaretPos + 1);
}

void TKxNetPayTerminalMainForm::spKEnterMouseUp() {
    // Returns focus to the amount field after the backspace button is let go.
    amountField->setFocus(Qt::OtherFocusReason);
}

}  // namespace kx
