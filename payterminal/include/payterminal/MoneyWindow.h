#pragma once
// The window the payment and the recharge terminal share: member fields, balance, amount field
// with its common amounts, message line, read and money actions, reader lists, settings at show
// and close. The payment window adds the keypad and the balance test.

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <vector>

#include "card/CardTransactions.h"
#include "card/MemberCard.h"
#include "card/ValueSettlement.h"
#include "cardlist/CounterCardList.h"
#include "receipt/ReceiptPrinter.h"
#include "settings/TerminalOptions.h"
#include "terminal/TerminalJournal.h"
#include "widgets/ImageButton.h"
#include "widgets/MessageBoxes.h"
#include "widgets/NumberEdit.h"
#include "widgets/PictureWindow.h"

namespace kx {

// What tells the two money windows apart.
struct MoneyWindowKind {
    MoneyDirection direction;
    const char* programName;     // in the journal: "KXNetPayTerminal" / "KXNetIncTerminal"
    const char* caption;         // window caption (not drawn)
    const char* heading;         // Label6
    const char* actionName;      // "atDec" / "atInc"
    const char* actionCaption;   // "支付[F5]" / "充值[F5]"
    const char* successPrefix;   // "成功支付：" / "成功充值："
    const char* failureMessage;  // "支付失败，请检查是否正确放卡" / ...
    const char* actionWord;      // "支付" / "充值": in the texts of an unsettled action
    // The member fields, message line, common amounts and buttons lie this far from where the
    // payment window has them.
    QPoint shift;
    bool memberFieldsEnabled;  // the recharge window's are enabled, its points editable
    // The amount field: name, place, font pixels, text colour.
    const char* amountName;
    QRect amountPlace;
    int amountPixels;
    QColor amountColour;
    // The recharge window: a read shows the card's pending credits of the card list and F6
    // applies them, each claimed in the central database first.
    bool appliesCredits;
};

class MoneyWindow : public PictureWindow {
    Q_OBJECT
  protected:
    uint32_t FLastSerial = 0;
    uint8_t FExpectedScheme = 0;

    QLineEdit* etMemberCode;
    QLineEdit* etMemberName;
    QLineEdit* etCurPaySum;
    NumberEdit* suiCurStoreMoney;
    NumberEdit* amountField;  // suiPayMoney / suiStoreMoney
    QLabel* lbMessageInfo;
    ImageButton* btReadCard;
    ImageButton* btOK;
    QComboBox* cbReaderIF;
    QComboBox* cbReaderType;
    QAction* atReaderCard;
    QAction* moneyAction;  // atDec / atInc
    QAction* atClose;
    QAction* atMinimize;
    QAction* atReprint;  // F8: the last receipt again, until the next read
    QAction* atCredits;  // F6: the read card's pending credits, when the window applies them

    MoneyWindow(const MoneyWindowKind& kind, CardAccess& card, MessageBoxes& boxes,
                std::filesystem::path programFolder);

    // Tab order, the first control taking the focus at start.
    void SetTabOrder(const QList<QWidget*>& order);

    void showEvent(QShowEvent* event) override;

  private:
    struct ReadOutcome {
        bool readOk = false;
        TCardCheck check = TCardCheck::ccOk;
        uint32_t balanceCents = 0;  // when check is ccOk
        bool blocked = false;       // the card list blocks the card: refused
        bool refused = false;       // the card layer refused the card or this counter's money
    };

    // A debit or credit of this window whose answer was lost and the card gone: held until the
    // next read of its card tells which way it went.
    struct UnsettledAction {
        uint32_t serial = 0;
        QString memberCode;
        uint32_t balanceBefore = 0;
        uint32_t cents = 0;
        std::optional<int64_t> intent;
        std::optional<int64_t> creditId;  // the pending credit it applies, claimed by this counter
    };

    // A value change settled (re-reading the card when in doubt), journaled and its balance shown.
    struct RecordedChange {
        SettledChange settled;
        std::string journalProblem;
    };

    void FormCreate();
    void FormShow();
    bool FormCloseQuery() override;
    void atReaderCardExecute();
    // atDecExecute / atIncExecute: the pay or recharge action.
    void MoneyActionExecute();
    ReadOutcome ReadAndShowCard();
    // Tells the clerk what the debit or credit did to the card, reading it again when in doubt.
    void ReportValueChange(const ValueChange& change, uint32_t cents,
                           std::optional<int64_t> intent);
    RecordedChange RecordValueChange(const ValueChange& change, uint32_t cents,
                                     std::optional<int64_t> intent);
    // What the clerk is told of a change that left the card as it was, or may have; empty for
    // a change made and for an unknown one.
    QString UnchangedText(CardOutcome outcome) const;
    // The read card's pending credits on the message line, and F6 on, when there are any.
    void OfferCredits(const ReadOutcome& read);
    // F6: after the clerk's yes, claims and applies the credits offered one by one.
    void atCreditsExecute();
    // Claims the credit, then credits the card with it; `balance` is the card's before and, when
    // true is returned, after it. False: stop, the message line says why.
    bool ApplyCredit(const PendingCredit& credit, uint32_t& balance);
    // A claim of this counter whose card was certainly not changed goes back to pending.
    void ReleaseClaim(int64_t creditId);
    std::optional<TMemberCardImage> ReReadCard();
    // The read of the held action's card settles it; a read of another card keeps it.
    void SettleHeldAction(const ReadOutcome& read);
    void HeldActionMade(const UnsettledAction& held, uint32_t balance);
    void HeldActionNotMade(const UnsettledAction& held);
    void HeldActionUntellable(const UnsettledAction& held);
    // "支付结果未知（卡号 …，金额 … 元），…": what the message line shows while it is held.
    QString HeldText(const UnsettledAction& held) const;
    // A card the card list blocks: told, journaled, and no money action until another read.
    void RefuseBlockedCard(const CounterCardList::Verdict& listed);
    // Why the card layer does no money action for this window (no usable key file, no key B for a
    // credit), or empty.
    QString CardLayerProblem() const;
    // After a success told by a re-read, F5 waits for a new amount.
    void amountEdited();
    void PrintReceipt(uint32_t cents, uint32_t balanceAfter, std::optional<int64_t> intent);
    void atReprintExecute();
    void showReceiptOutcome(const ReceiptOutcome& outcome);
    // A journal that could not be written is told on the message line; empty: nothing to tell.
    void showJournalProblem(const std::string& problem);
    // On the message line and in a box: a settings file or journal that can't be used.
    void showProblemAtStart(const std::string& problem);

    void showMessage(const QString& text);
    // On the message line and in a box with the failure buttons.
    void showFailure(const QString& text);
    void showResultBox(const QString& text, QMessageBox::StandardButtons buttons,
                       QMessageBox::Icon icon);
    // What the reader lists hold: every card call and the settings take them from here.
    ReaderControlValues readerControls() const;
    int portIndex() const { return cbReaderIF->currentIndex(); }
    std::string model() const { return cbReaderType->currentText().toStdString(); }

    const MoneyWindowKind& kind_;
    CardAccess& card_;
    MessageBoxes& boxes_;
    const std::filesystem::path programFolder_;
    ReceiptPrinter receipts_;
    TerminalJournal journal_;
    CounterCardList cardList_;
    std::optional<UnsettledAction> unsettled_;
    bool awaitingNewAmount_ = false;
    std::vector<PendingCredit> offered_;  // the read card's credits F6 applies
    std::set<int64_t> claimedHere_;       // credits this window holds a claim on
};

}  // namespace kx
