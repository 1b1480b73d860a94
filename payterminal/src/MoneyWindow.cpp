/*
 * Builds and drives the money window the payment and recharge terminals share, with what differs
 * between them taken from the MoneyWindowKind it is given. A read (F10) fills the member fields,
 * journals the read, checks the card list and the card layer, settles any held action and, in the
 * recharge window, offers the card's pending credits. The money action (F5) converts the amount to
 * cents, reads the card again, writes a journal intent before touching the card, then debits or
 * credits it and reports the settled outcome; an outcome that can't be told is held in unsettled_
 * until a read of the same card settles it. F6 claims each offered credit from the central
 * database before crediting the card and releases the claim when the card was certainly not
 * changed.
 */
#include "payterminal/MoneyWindow.h"

#include <QShowEvent>
#include <algorithm>

#include "payterminal/Cents.h"
#include "payterminal/CommonAmounts.h"
#include "settings/TerminalOptions.h"
#include "terminal/CreditClaims.h"
#include "widgets/ActionButton.h"
#include "widgets/BusyCursor.h"
#include "widgets/Controls.h"
#include "widgets/ErrorBox.h"
#include "widgets/NumberEditRules.h"
#include "widgets/SpeedButton.h"

namespace kx {

namespace {

const QString kBoxCaption = QStringLiteral(" 提示");
const QString kReadOkMessage = QStringLiteral("读取会员数据成功！");
const QString kNegativeAmountMessage = QStringLiteral("金额不能为负数，请重新输入！");
// 42949672.95 yuan is 4294967295 cents, the most the card's 32-bit cents can hold.
const QString kAmountTooLargeMessage =
    QStringLiteral("金额超出范围，不能超过 42949672.95 元，请重新输入！");
const QString kBalanceTooLargeMessage =
    QStringLiteral("充值后余额将超过 42949672.95 元，不能完成充值操作！");
const QString kBalanceTooLowMessage = QStringLiteral("可用金额不够，不能完成支付操作！");
const QString kOtherCardMessage = QStringLiteral("卡片已更换，请重新读卡！");
const QString kConfirmedSuffix = QStringLiteral("（重新读卡确认）");
const QString kNotHeldCardPrefix = QStringLiteral("此卡不是结果未知的卡。");
const QString kCloseAnywaySuffix = QStringLiteral("\n关闭后此笔留待核对，确定关闭吗？");
const QString kNoRechargeKeysMessage =
    QStringLiteral("此密钥文件没有充值权限（无密钥B），不能充值，请使用充值柜台的密钥文件！");
const QString kCreditWord = QStringLiteral("款项 ");
// showResultBox discards which of these buttons is pressed.
const auto kFailureButtons = QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
constexpr int kFieldPixels = 24;

// 1234 cents: "12.34".
QString YuanText(uint32_t cents) {
    // Whole yuan by integer division and cents by remainder, padded to two digits: 5 cents gives
    // "0.05".
    return QString::number(cents / 100) + QLatin1Char('.') +
           QString::number(cents % 100).rightJustified(2, QLatin1Char('0'));
}

QLineEdit* AddMemberEdit(QWidget* window, const char* name, const QRect& place, bool enabled) {
    QLineEdit* edit = AddFlatEdit(window, name, place);
    SetPixelSize(edit, kFieldPixels);
    // Disabled member fields, as in the payment window, still show legible text.
    KeepReadableWhenDisabled(edit);
    edit->setEnabled(enabled);
    return edit;
}

NumberEdit* AddNumberEdit(QWidget* window, const char* name, const QRect& place, int pixels) {
    auto* field = Place<NumberEdit>(window, name, place);
    field->setFrame(false);
    SetPixelSize(field, pixels);
    return field;
}

ImageButton* AddButton(QWidget* window, const char* name, const QRect& place, QAction* action) {
    auto* button = Place<ImageButton>(window, name, place);
    // The button shows the action's caption and runs it, so button, shortcut and enabled state all
    // follow the one action.
    button->setText(action->text());
    // A click moves the focus to the button, so a money field being left formats first.
    button->setFocusPolicy(Qt::StrongFocus);
    BindButtonToAction(button, action);
    return button;
}

QAction* AddAction(QWidget* window, const char* name, const QString& caption,
                   const QKeySequence& shortcut = {}) {
    auto* action = new QAction(caption, window);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    // Added to the window, the action's shortcut works wherever the focus is inside it.
    window->addAction(action);
    return action;
}

void AddTitleButton(QWidget* window, const char* name, const QRect& place, QAction* action,
                    const QString& tip) {
    auto* button = Place<SpeedButton>(window, name, place);
    button->setToolTip(tip);
    // The title buttons show no text, only a tooltip, and trigger the close or minimise actions.
    QObject::connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
}

}  // namespace

MoneyWindow::MoneyWindow(const MoneyWindowKind& kind, CardAccess& card, MessageBoxes& boxes,
                         std::filesystem::path programFolder)
    : kind_(kind), card_(card), boxes_(boxes), programFolder_(std::move(programFolder)) {
    setWindowTitle(QString::fromUtf8(kind.caption));
    // The shift moves only the member fields, message line, common amounts and the two buttons;
    // the heading, title buttons and reader lists stay put.
    const QPoint shift = kind.shift;

    atReaderCard = AddAction(this, "atReaderCard", QStringLiteral("读卡[F10]"), Qt::Key_F10);
    moneyAction =
        AddAction(this, kind.actionName, QString::fromUtf8(kind.actionCaption), Qt::Key_F5);
    // F5 stays off until a read succeeds.
    moneyAction->setEnabled(false);
    atClose = AddAction(this, "atClose", QString());
    atMinimize = AddAction(this, "atMinimize", QString());
    connect(atReaderCard, &QAction::triggered, this, &MoneyWindow::atReaderCardExecute);
    connect(moneyAction, &QAction::triggered, this, &MoneyWindow::MoneyActionExecute);
    connect(atClose, &QAction::triggered, this, &QWidget::close);
    connect(atMinimize, &QAction::triggered, this, &QWidget::showMinimized);
    atReprint = AddAction(this, "atReprint", QStringLiteral("重打凭条[F8]"), Qt::Key_F8);
    // F8 stays off until a receipt has been printed and F6 until credits are offered.
    atReprint->setEnabled(false);
    connect(atReprint, &QAction::triggered, this, &MoneyWindow::atReprintExecute);
    atCredits = AddAction(this, "atCredits", QStringLiteral("入账[F6]"), Qt::Key_F6);
    atCredits->setEnabled(false);
    connect(atCredits, &QAction::triggered, this, &MoneyWindow::atCreditsExecute);

    AddTitleButton(this, "SpeedButton5", {962, 2, 34, 19}, atMinimize, QStringLiteral("最小化"));
    AddTitleButton(this, "SpeedButton4", {996, 2, 31, 19}, atClose, QStringLiteral("关闭"));
    AddLabel(this, "Label6", QString::fromUtf8(kind.heading), {418, 64}, kFieldPixels);
    AddLabel(this, "lbVersison", QStringLiteral("V1"), {623, 52}, 37, Qt::red);

    AddLabel(this, "LB1", QStringLiteral("会员编号："), QPoint(125, 175) + shift);
    etMemberCode = AddMemberEdit(this, "etMemberCode", QRect(190, 168, 281, 27).translated(shift),
                                 kind.memberFieldsEnabled);
    // The code and name are only ever filled by a read.
    etMemberCode->setReadOnly(true);
    AddLabel(this, "LB2", QStringLiteral("会员名称："), QPoint(125, 225) + shift);
    etMemberName = AddMemberEdit(this, "etMemberName", QRect(190, 218, 281, 27).translated(shift),
                                 kind.memberFieldsEnabled);
    etMemberName->setReadOnly(true);
    AddLabel(this, "Label5", QStringLiteral("会员积分："), QPoint(125, 276) + shift);
    etCurPaySum = AddMemberEdit(this, "etCurPaySum", QRect(190, 269, 282, 27).translated(shift),
                                kind.memberFieldsEnabled);
    AddLabel(this, "Label14", QStringLiteral("可用金额："), QPoint(125, 326) + shift);
    suiCurStoreMoney = AddNumberEdit(this, "suiCurStoreMoney",
                                     QRect(190, 319, 282, 27).translated(shift), kFieldPixels);
    // The balance field is yellow, read-only and disabled: it only shows the last read card's
    // balance.
    QPalette yellow = suiCurStoreMoney->palette();
    yellow.setColor(QPalette::Base, Qt::yellow);
    suiCurStoreMoney->setPalette(yellow);
    KeepReadableWhenDisabled(suiCurStoreMoney);
    suiCurStoreMoney->setReadOnly(true);
    suiCurStoreMoney->setEnabled(false);

    amountField = AddNumberEdit(this, kind.amountName, kind.amountPlace, kind.amountPixels);
    SetTextColour(amountField, kind.amountColour);
    amountField->setMessageBoxes(boxes);
    // Any edit of the amount lets amountEdited turn F5 back on after a success told by a re-read.
    connect(amountField, &QLineEdit::textChanged, this, &MoneyWindow::amountEdited);
    suiCurStoreMoney->setMessageBoxes(boxes);

    lbMessageInfo = AddLabel(this, "lbMessageInfo", QString(), QPoint(128, 440) + shift,
                             kDefaultFontPixels, Qt::red);
    // The common-amount buttons write into the window's amount field.
    AddCommonAmounts(this, QPoint(165, 471) + shift, QPoint(216, 472) + shift, amountField);
    btReadCard =
        AddButton(this, "btReadCard", QRect(176, 523, 100, 42).translated(shift), atReaderCard);
    btOK = AddButton(this, "btOK", QRect(355, 523, 100, 42).translated(shift), moneyAction);

    AddLabel(this, "Label1", QStringLiteral("选择端口"), {14, 708});
    cbReaderIF = AddDropDownList(this, "cbReaderIF", {74, 704, 63, 21},
                                 {"USB", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6"});
    // USB and the fourth model are the defaults until FormShow applies the settings.
    cbReaderIF->setCurrentIndex(0);
    AddLabel(this, "Label2", QStringLiteral("设备型号"), {141, 708});
    cbReaderType = AddDropDownList(this, "cbReaderType", {196, 704, 69, 21},
                                   {"KXD100", "KXD101", "KXD102", "KXD103", "KXD104"});
    cbReaderType->setCurrentIndex(3);

    // FormCreate runs once every control exists.
    FormCreate();
}

void MoneyWindow::SetTabOrder(const QList<QWidget*>& order) {
    // Focus order is chained pair by pair; the list must not be empty, since its first entry takes
    // the focus.
    for (qsizetype i = 1; i < order.size(); ++i) {
        setTabOrder(order[i - 1], order[i]);
    }
    order.front()->setFocus();
}

void MoneyWindow::FormCreate() {
    FExpectedScheme = kExpectedSchemeCode;
}

void MoneyWindow::showEvent(QShowEvent* event) {
    PictureWindow::showEvent(event);
    // Restoring from the task bar is no new showing of the window.
    if (!event->spontaneous()) {
        FormShow();
    }
}

ReaderControlValues MoneyWindow::readerControls() const {
    ReaderControlValues controls;
    controls.portIndex = portIndex();
    controls.model = model();
    return controls;
}

void MoneyWindow::FormShow() {
    TQJOption option;
    showProblemAtStart(LoadTerminalOptions(programFolder_, option));
    // The options are applied to what the lists hold now, and the result goes back into the lists.
    ReaderControlValues controls = readerControls();
    ApplyTerminalOptions(option, controls);
    cbReaderIF->setCurrentIndex(controls.portIndex);
    // findText gives -1 for a model not in the list, which leaves the list with no selection.
    cbReaderType->setCurrentIndex(cbReaderType->findText(QString::fromStdString(controls.model)));
    receipts_ = ReceiptPrinter(LoadReceiptOptions(programFolder_, option),
                               ReceiptPrinter::PrintIFIn(programFolder_));
    journal_ = TerminalJournal::ForProgram(programFolder_, kind_.programName);
    // The lambda reads journal_ each time it runs, so it follows the journal just opened; the card
    // layer uses it to ask the highest purse counter journaled for a serial.
    card_.SetLastCounter(
        [this](uint32_t serial) { return journal_.HighestPurseCounterOf(SerialText(serial)); });
    cardList_ = CounterCardList::ForProgram(programFolder_);
    // Settings, journal and card-layer problems each get a box; on the message line a later one
    // replaces an earlier one.
    showProblemAtStart(journal_.ProblemAtStart());
    showProblemAtStart(CardLayerProblem().toStdString());
}

QString MoneyWindow::CardLayerProblem() const {
    // A card-layer problem comes first; only the recharge window also needs key B.
    if (const std::string problem = card_.MoneyProblem(); !problem.empty()) {
        return QString::fromStdString(problem);
    }
    if (kind_.direction == MoneyDirection::Credit && !card_.CanCredit()) {
        return kNoRechargeKeysMessage;
    }
    return {};
}

void MoneyWindow::showProblemAtStart(const std::string& problem) {
    if (!problem.empty()) {
        showMessage(QString::fromStdString(problem));
        showResultBox(QString::fromStdString(problem), QMessageBox::Ok, QMessageBox::Warning);
    }
}

bool MoneyWindow::FormCloseQuery() {
    // Closed, the window forgets the action: its intent stays pending for a person to settle.
    if (unsettled_ && boxes_.show(this, {kBoxCaption, HeldText(*unsettled_) + kCloseAnywaySuffix,
                                         QMessageBox::Yes | QMessageBox::No,
                                         QMessageBox::Warning}) != QMessageBox::Yes) {
        return false;
    }
    // Closing then depends on writing the reader settings, with any error reported in a box.
    return RunReportingErrors(
        boxes_, this, [this] { WriteReaderSettings(programFolder_, readerControls(), false); });
}

void MoneyWindow::atReaderCardExecute() {
    ReadAndShowCard();
}

MoneyWindow::ReadOutcome MoneyWindow::ReadAndShowCard() {
    // A new read begins: the last receipt is no longer the one at hand.
    receipts_.Forget();
    atReprint->setEnabled(false);
    atCredits->setEnabled(false);
    offered_.clear();
    awaitingNewAmount_ = false;
    TMemberCardImage image;
    int result = 0;
    {
        BusyCursor busy;
        result = card_.Read(portIndex(), model(), image);
    }
    // A failed read returns a ReadOutcome with readOk false and leaves the fields showing what
    // they showed.
    if (result != 0) {
        showMessage(QString::fromUtf8(kReadFailedMessage));
        moneyAction->setEnabled(false);
        return {};
    }
    // F5 is on for now; a refusal, block or card-layer problem below turns it off again.
    moneyAction->setEnabled(true);
    FLastSerial = image.Serial;
    TMemberRecord record;
    const TCardCheck check = DecodeMemberCard(image, FExpectedScheme, record);
    const std::optional<CardRefusal> refusal = card_.LastReadRefusal();
    // Every field the read does not fill is cleared: none shows what another card held.
    etMemberCode->setText(QString::fromStdString(record.MemberCode));
    // The name is shown only when the check reached its fields, and cleared otherwise.
    etMemberName->setText(ReachedSector2Fields(check) ? QString::fromStdString(record.MemberName)
                                                      : QString());
    if (refusal) {  // a balance no signature vouches for is not shown
        moneyAction->setEnabled(false);
        showMessage(QString::fromStdString(refusal->message));
        etCurPaySum->clear();
        suiCurStoreMoney->setValue(0);
        showResultBox(QString::fromStdString(refusal->message), kFailureButtons,
                      QMessageBox::NoIcon);
    } else if (check == TCardCheck::ccOk) {
        showMessage(kReadOkMessage);
        etCurPaySum->setText(QString::number(record.MemberPoints));
        suiCurStoreMoney->setValue(record.StoreMoney / 100.0);
    } else {
        showMessage(QString::fromUtf8(CardCheckMessage(check)));
        etCurPaySum->clear();
        suiCurStoreMoney->setValue(0);
    }
    // A card failing its checks is journaled too: a broken check byte may be a hand edit.
    showJournalProblem(refusal
                           ? journal_.RecordRefusedCard(record.MemberCode, *refusal)
                           : journal_.RecordRead(check, record, false, card_.LastPurseCounter()));
    const CounterCardList::Verdict listed = cardList_.Check(record.MemberCode);
    const QString layerProblem = CardLayerProblem();
    // The balance is 0 unless the card passed its checks, and refused also covers a card-layer
    // problem.
    const ReadOutcome read{true, check, check == TCardCheck::ccOk ? record.StoreMoney : 0,
                           listed.blockedReason.has_value(),
                           refusal.has_value() || !layerProblem.isEmpty()};
    // A held action is settled by the read whatever the list says: that changes no card.
    if (unsettled_) {
        SettleHeldAction(read);
    }
    // Block and list messages come after the settling, so on the message line they replace what it
    // said.
    if (listed.blockedReason) {
        RefuseBlockedCard(listed);
    } else if (!listed.problem.empty()) {
        showMessage(QString::fromStdString(listed.problem));
    }
    // A refusal already shows its own message and has F5 off, so the layer problem is shown only
    // without one.
    if (!refusal && !layerProblem.isEmpty()) {
        moneyAction->setEnabled(false);
        showMessage(layerProblem);
    }
    // Last, since it appends to whatever the message line now says and needs unsettled_ as the
    // settling left it.
    OfferCredits(read);
    return read;
}

void MoneyWindow::RefuseBlockedCard(const CounterCardList::Verdict& listed) {
    moneyAction->setEnabled(false);
    showMessage(QString::fromStdString(listed.MessageLine()));
    showResultBox(QString::fromStdString(listed.RefusalText()), kFailureButtons,
                  QMessageBox::NoIcon);
    // Journaled under the member code the read just showed.
    showJournalProblem(journal_.RecordBlockedCard(etMemberCode->text().toStdString()));
}

void MoneyWindow::SettleHeldAction(const ReadOutcome& read) {
    // A copy, since unsettled_ is reset below before the held action is reported.
    const UnsettledAction held = *unsettled_;
    // Nothing more is paid on any card until the held action is settled.
    if (FLastSerial != held.serial) {
        // Another card leaves the action held and F5 off; only a read of the held card's serial
        // goes on.
        moneyAction->setEnabled(false);
        showMessage(kNotHeldCardPrefix + HeldText(held));
        return;
    }
    if (read.check != TCardCheck::ccOk || read.refused) {  // its balance is not known: still held
        moneyAction->setEnabled(false);
        showMessage(lbMessageInfo->text() + QLatin1Char(' ') + HeldText(held));
        return;
    }
    // SettleByBalance compares the held balance and amount with the balance read; a settlement the
    // journal knows of overrides it.
    CardOutcome verdict =
        SettleByBalance(kind_.direction, held.balanceBefore, held.cents, read.balanceCents);
    // The journal also knows of other changes of the card since the intent.
    const TerminalJournal::HeldConfirmation journaled =
        journal_.ConfirmHeld(held.intent, read.balanceCents);
    if (journaled.settlement) {
        verdict = CardOutcomeOf(*journaled.settlement);
    }
    // Reset before the report, so OfferCredits on the same read can offer credits again.
    unsettled_.reset();
    if (verdict == CardOutcome::Confirmed) {
        HeldActionMade(held, read.balanceCents);
    } else if (verdict == CardOutcome::Failed) {
        HeldActionNotMade(held);
    } else {
        HeldActionUntellable(held);
    }
    showJournalProblem(journaled.problem);
}

void MoneyWindow::HeldActionMade(const UnsettledAction& held, uint32_t balance) {
    const QString text = QString::fromUtf8(kind_.successPrefix) + YuanText(held.cents) +
                         QStringLiteral(" 元") + kConfirmedSuffix;
    showMessage(text);
    // The amount is cleared before the flag is set, so a textChanged from setValue finds the flag
    // still false and F5 stays off.
    amountField->setValue(0);
    moneyAction->setEnabled(false);
    awaitingNewAmount_ = true;
    showResultBox(text, QMessageBox::Ok, QMessageBox::Question);
    PrintReceipt(held.cents, balance, held.intent);
}

void MoneyWindow::HeldActionNotMade(const UnsettledAction& held) {
    if (held.creditId) {  // the card never got it: pending again, for this counter or another
        const QString text = kCreditWord + QString::number(*held.creditId) +
                             QStringLiteral(" 未入账：") + YuanText(held.cents) +
                             QStringLiteral(" 元") + kConfirmedSuffix;
        showFailure(text);
        // Releasing puts the credit back in the pending list, so this counter or another can claim
        // it again.
        ReleaseClaim(*held.creditId);
        return;
    }
    const QString word = QString::fromUtf8(kind_.actionWord);
    const QString text = word + QStringLiteral("未完成：") + YuanText(held.cents) +
                         QStringLiteral(" 元") + kConfirmedSuffix +
                         QStringLiteral("，请按[F5]重新") + word;
    // The held amount goes back into the field so F5 repeats it.
    amountField->setValue(held.cents / 100.0);
    showFailure(text);
}

void MoneyWindow::HeldActionUntellable(const UnsettledAction& held) {
    const QString text = QString::fromUtf8(kind_.actionWord) +
                         QStringLiteral("结果无法确认：卡号 ") + held.memberCode +
                         QStringLiteral(" 的余额另有变动，此笔留待核对");
    // The balance moved some other way; the amount is cleared, F5 waits for a new amount, and the
    // intent stays pending for checking.
    amountField->setValue(0);
    moneyAction->setEnabled(false);
    awaitingNewAmount_ = true;
    showFailure(text);
}

QString MoneyWindow::HeldText(const UnsettledAction& held) const {
    return QString::fromUtf8(kind_.actionWord) + QStringLiteral("结果未知（卡号 ") +
           held.memberCode + QStringLiteral("，金额 ") + YuanText(held.cents) +
           QStringLiteral(" 元），请将该卡放回读卡器后按[F10]读卡确认");
}

void MoneyWindow::amountEdited() {
    // Only the first edit after such a success turns F5 back on.
    if (awaitingNewAmount_) {
        awaitingNewAmount_ = false;
        moneyAction->setEnabled(true);
    }
}

void MoneyWindow::MoneyActionExecute() {
    // An emptied field keeps its earlier value: the amount is the one shown, 0.
    if (ReadNumberText(amountField->text()).kind == NumberReading::Unfinished) {
        amountField->formatText();
    }
    // Checked before any card call: the card holds 32-bit cents and no negative amount.
    const double amount = amountField->value();
    // YuanToCents refuses a negative amount and any amount over the 4294967295 cents the card
    // holds.
    const CentsConversion conversion = YuanToCents(amount);
    if (conversion.refusal == CentsConversion::Negative) {
        showMessage(kNegativeAmountMessage);
        return;
    }
    if (conversion.refusal == CentsConversion::TooLarge) {
        showMessage(kAmountTooLargeMessage);
        return;
    }

    // The amount was agreed for the card read before: another card on the reader now is refused
    // before anything is written.
    const uint32_t agreedSerial = FLastSerial;
    // The read refreshes the balance and runs the list, refusal and held-action checks again.
    const ReadOutcome read = ReadAndShowCard();
    if (read.readOk && FLastSerial != agreedSerial) {
        moneyAction->setEnabled(false);
        showFailure(kOtherCardMessage);
        return;
    }
    // A card that failed its checks, that the card list blocks or whose purse the card layer
    // refused, is never written: its message stands.
    if (read.readOk && (read.check != TCardCheck::ccOk || read.blocked || read.refused)) {
        return;
    }
    // After a failed read this compares the balance still shown, and only ever refuses.
    if (kind_.direction == MoneyDirection::Debit && !(suiCurStoreMoney->value() >= amount)) {
        moneyAction->setEnabled(false);
        showResultBox(kBalanceTooLowMessage, kFailureButtons, QMessageBox::NoIcon);
        return;
    }
    // A failed read stops here even when the shown balance suffices: nothing is written without a
    // fresh read.
    if (!read.readOk) {
        return;
    }
    // A credit whose result would pass what the card holds is refused before anything is
    // journaled.
    if (kind_.direction == MoneyDirection::Credit &&
        !BalanceAfterCredit(read.balanceCents, conversion.cents)) {
        showMessage(kBalanceTooLargeMessage);
        return;
    }

    // The intent is on disk before the card is touched, or nothing happens.
    std::optional<int64_t> intent;
    try {
        intent = journal_.BeginIntent(etMemberCode->text().toStdString(), read.balanceCents,
                                      conversion.cents, kind_.direction, card_.LastPurseCounter());
    } catch (const JournalError& error) {
        // A journal failure turns F5 off until the next read.
        moneyAction->setEnabled(false);
        showFailure(QString::fromUtf8(error.what()));
        return;
    }
    ValueChange change;
    {
        BusyCursor busy;
        // FLastSerial is passed along, so the card layer can tell a card swapped since the read.
        change = kind_.direction == MoneyDirection::Debit
                     ? card_.Debit(portIndex(), model(), conversion.cents, FLastSerial)
                     : card_.Credit(portIndex(), model(), conversion.cents, FLastSerial);
    }
    // F5 stays off after every attempt until the next read turns it back on.
    moneyAction->setEnabled(false);
    ReportValueChange(change, conversion.cents, intent);
}

std::optional<TMemberCardImage> MoneyWindow::ReReadCard() {
    TMemberCardImage image;
    BusyCursor busy;
    // A failed re-read gives nothing and, unlike ReadAndShowCard, changes no field and journals
    // nothing.
    if (card_.Read(portIndex(), model(), image) != 0) {
        return std::nullopt;
    }
    return image;
}

MoneyWindow::RecordedChange MoneyWindow::RecordValueChange(const ValueChange& change,
                                                           uint32_t cents,
                                                           std::optional<int64_t> intent) {
    // The card is read again only when the change needs it; the settlement then uses the image
    // read with the serial agreed on, and the journal records intent, change and settlement
    // together.
    const std::optional<TMemberCardImage> reRead =
        NeedsReRead(change) ? ReReadCard() : std::nullopt;
    RecordedChange recorded;
    recorded.settled = SettleValueChange(kind_.direction, change, cents, FLastSerial, reRead);
    recorded.journalProblem = journal_.RecordChange(intent, change, recorded.settled);
    // The balance field changes only when the settlement knows the balance.
    if (recorded.settled.balance) {
        suiCurStoreMoney->setValue(*recorded.settled.balance / 100.0);
    }
    return recorded;
}

QString MoneyWindow::UnchangedText(CardOutcome outcome) const {
    // Done, Confirmed and Unknown give empty text, since callers tell those by a success text or
    // HeldText.
    switch (outcome) {
        case CardOutcome::Failed:
            return QString::fromUtf8(kind_.failureMessage);
        case CardOutcome::OtherCard:
            return kOtherCardMessage;
        case CardOutcome::BalanceTooLow:
            return kBalanceTooLowMessage;
        case CardOutcome::BalanceTooHigh:
            return kBalanceTooLargeMessage;
        case CardOutcome::Done:
        case CardOutcome::Confirmed:
        case CardOutcome::Unknown:
            break;
    }
    return {};
}

void MoneyWindow::ReportValueChange(const ValueChange& change, uint32_t cents,
                                    std::optional<int64_t> intent) {
    const auto [settled, journalProblem] = RecordValueChange(change, cents, intent);
    QString text;
    switch (settled.outcome) {
        case CardOutcome::Done:
        case CardOutcome::Confirmed: {
            // The success text quotes the amount field as it reads now, so it is built before the
            // field is cleared; the receipt uses the cents.
            text = QString::fromUtf8(kind_.successPrefix) + amountField->text() +
                   QStringLiteral(" 元");
            if (settled.outcome == CardOutcome::Confirmed) {
                text += kConfirmedSuffix;
            }
            showMessage(text);
            amountField->setValue(0);
            showResultBox(text, QMessageBox::Ok, QMessageBox::Question);
            // The card is changed whatever the printer does; a failure only shows on the line.
            PrintReceipt(cents, settled.balance.value_or(0), intent);
            showJournalProblem(journalProblem);
            return;
        }
        case CardOutcome::Failed:
            // A failed change clears the amount; card swaps and balance limits keep it for another
            // try.
            text = UnchangedText(settled.outcome);
            amountField->setValue(0);
            break;
        case CardOutcome::Unknown:
            // Held with the card's serial, member code, balance before, amount and intent, and no
            // credit id, since this is a plain debit or credit.
            unsettled_ =
                UnsettledAction{FLastSerial, etMemberCode->text(), change.balanceBefore, cents,
                                intent,      std::nullopt};
            text = HeldText(*unsettled_);
            break;
        // Nothing happened: the amount stays for the next try.
        case CardOutcome::OtherCard:
        case CardOutcome::BalanceTooLow:
        case CardOutcome::BalanceTooHigh:
            text = UnchangedText(settled.outcome);
            break;
    }
    showFailure(text);
    showJournalProblem(journalProblem);
}

void MoneyWindow::OfferCredits(const ReadOutcome& read) {
    // Only the recharge window offers credits, and only for a good read of an accepted card with
    // no action held.
    if (!kind_.appliesCredits || !read.readOk || read.check != TCardCheck::ccOk || read.blocked ||
        read.refused || unsettled_) {
        return;
    }
    uint64_t total = 0;
    for (const PendingCredit& credit : cardList_.CreditsOf(etMemberCode->text().toStdString())) {
        // Credits this window still claims are skipped, so a claim that could not be released is
        // never offered here again.
        if (!claimedHere_.contains(credit.id)) {
            offered_.push_back(credit);
            // Summed in 64 bits and capped at UINT32_MAX cents for display: two credits of
            // 3000000000 cents show as 42949672.95.
            total += credit.cents;
        }
    }
    if (offered_.empty()) {
        return;
    }
    atCredits->setEnabled(true);
    showMessage(lbMessageInfo->text() + QStringLiteral(" 此卡有待入账款项 ") +
                QString::number(offered_.size()) + QStringLiteral(" 笔，共 ") +
                YuanText(static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX))) +
                QStringLiteral(" 元，请按[F6]入账"));
}

void MoneyWindow::atCreditsExecute() {
    if (offered_.empty()) {
        return;
    }
    // A copy, since the read below clears offered_ and fills it again.
    const std::vector<PendingCredit> credits = offered_;
    QString list;
    for (const PendingCredit& credit : credits) {
        list += QLatin1Char('\n') + kCreditWord + QString::number(credit.id) +
                QStringLiteral("：") + YuanText(credit.cents) + QStringLiteral(" 元，") +
                QString::fromStdString(credit.reason);
    }
    if (boxes_.show(this, {kBoxCaption,
                           QStringLiteral("为卡号 ") + etMemberCode->text() +
                               QStringLiteral(" 入账：") + list + QStringLiteral("\n确定入账吗？"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::Question}) !=
        QMessageBox::Yes) {
        return;
    }
    // Applied to the card the clerk agreed to, as it is now.
    const uint32_t agreedSerial = FLastSerial;
    // A failed read, a refused card or a held action leaves F6 off after this read, which the
    // check below relies on.
    const ReadOutcome read = ReadAndShowCard();
    if (read.readOk && FLastSerial != agreedSerial) {
        atCredits->setEnabled(false);
        moneyAction->setEnabled(false);
        showFailure(kOtherCardMessage);
        return;
    }
    if (!atCredits->isEnabled()) {  // the read failed, refused the card or holds an action
        return;
    }
    atCredits->setEnabled(false);
    offered_.clear();
    // The balance runs through the credits and each success carries it forward to the next.
    uint32_t balance = read.balanceCents;
    for (const PendingCredit& credit : credits) {
        // The first credit that fails stops the rest, which wait for a new read and F6.
        if (!ApplyCredit(credit, balance)) {
            return;
        }
    }
}

bool MoneyWindow::ApplyCredit(const PendingCredit& credit, uint32_t& balance) {
    const QString name = kCreditWord + QString::number(credit.id);
    // Checked with the listed amount before claiming, and again below with the claimed amount,
    // which the claim gives back and which may differ.
    if (!BalanceAfterCredit(balance, credit.cents)) {
        showFailure(kBalanceTooLargeMessage);
        return false;
    }
    CreditClaim claim;
    {
        BusyCursor busy;
        claim = ClaimPendingCredit(programFolder_, credit);
    }
    if (claim.result == CreditClaim::Result::Unreachable) {
        const QString text =
            QStringLiteral("无法连接中心数据库，未入账：") + QString::fromStdString(claim.problem);
        showFailure(text);
        return false;
    }
    if (claim.result == CreditClaim::Result::Gone) {
        const QString text = name + QStringLiteral(" 已由其他柜台入账，此处不再入账");
        showMessage(text);
        showResultBox(text, QMessageBox::Ok, QMessageBox::Information);
        // A credit another counter already applied is not a failure, so the next credit goes on.
        return true;
    }
    // Noted as soon as it is claimed, so every later failure either releases the claim or keeps it
    // held.
    claimedHere_.insert(credit.id);
    if (!BalanceAfterCredit(balance, claim.cents)) {
        showFailure(kBalanceTooLargeMessage);
        ReleaseClaim(credit.id);
        return false;
    }
    std::optional<int64_t> intent;
    try {
        // The intent carries the credit id with the balance, claimed amount and purse counter.
        intent = journal_.BeginIntent(etMemberCode->text().toStdString(), balance, claim.cents,
                                      MoneyDirection::Credit, card_.LastPurseCounter(), credit.id);
    } catch (const JournalError& error) {
        showFailure(QString::fromUtf8(error.what()));
        ReleaseClaim(credit.id);
        return false;
    }
    ValueChange change;
    {
        BusyCursor busy;
        change = card_.Credit(portIndex(), model(), claim.cents, FLastSerial);
    }
    const auto [settled, journalProblem] = RecordValueChange(change, claim.cents, intent);
    QString text;
    if (settled.outcome == CardOutcome::Done || settled.outcome == CardOutcome::Confirmed) {
        text = name + QStringLiteral(" 入账成功：") + YuanText(claim.cents) +
               QStringLiteral(" 元") +
               (settled.outcome == CardOutcome::Confirmed ? kConfirmedSuffix : QString());
        showMessage(text);
        showResultBox(text, QMessageBox::Ok, QMessageBox::Question);
        PrintReceipt(claim.cents, settled.balance.value_or(0), intent);
        showJournalProblem(journalProblem);
        // An unknown balance keeps the running one.
        balance = settled.balance.value_or(balance);
        return true;
    }
    if (settled.outcome == CardOutcome::Unknown) {  // the claim stays until a read settles it
        // The credit id goes with the held action, so a read showing the card unchanged releases
        // the claim.
        moneyAction->setEnabled(false);
        unsettled_ = UnsettledAction{
            FLastSerial, etMemberCode->text(), change.balanceBefore, claim.cents, intent,
            credit.id};
        text = HeldText(*unsettled_);
    } else {
        // The card was certainly left as it was, so the claim goes back.
        text = name + QStringLiteral(" 未入账：") + UnchangedText(settled.outcome);
        ReleaseClaim(credit.id);
    }
    showFailure(text);
    showJournalProblem(journalProblem);
    return false;
}

void MoneyWindow::ReleaseClaim(int64_t creditId) {
    std::string problem;
    {
        BusyCursor busy;
        problem = ReleasePendingCredit(programFolder_, creditId);
    }
    if (problem.empty()) {
        // Only a released claim is forgotten here, which lets the credit be offered again.
        claimedHere_.erase(creditId);
        return;
    }
    // Never offered again from here: the claim stands, for the head office to settle.
    showMessage(lbMessageInfo->text() + QLatin1Char(' ') + kCreditWord + QString::number(creditId) +
                QStringLiteral(" 仍由本柜台领取，请联系总部核对：") +
                QString::fromStdString(problem));
}

void MoneyWindow::showJournalProblem(const std::string& problem) {
    if (!problem.empty()) {
        showMessage(QString::fromStdString(problem));
    }
}

void MoneyWindow::PrintReceipt(uint32_t cents, uint32_t balanceAfter,
                               std::optional<int64_t> intent) {
    // The receipt kind follows the window's direction, and its journal row id and hash digits come
    // from the intent.
    ReceiptData receipt = receipts_.NewReceipt(
        kind_.direction == MoneyDirection::Debit ? ReceiptKind::Payment : ReceiptKind::Recharge);
    receipt.memberCode = etMemberCode->text().toStdString();
    receipt.memberName = etMemberName->text().toStdString();
    receipt.amountCents = cents;
    receipt.balanceAfterCents = balanceAfter;
    receipt.journalRowId = intent;
    receipt.journalRowHash = journal_.HashDigitsOf(intent);
    BusyCursor busy;
    showReceiptOutcome(receipts_.Print(receipt));
}

void MoneyWindow::atReprintExecute() {
    BusyCursor busy;
    showReceiptOutcome(receipts_.Reprint());
}

void MoneyWindow::showReceiptOutcome(const ReceiptOutcome& outcome) {
    // F8 follows CanReprint after every print or reprint.
    atReprint->setEnabled(receipts_.CanReprint());
    if (const std::string message = ReceiptMessage(outcome); !message.empty()) {
        showMessage(QString::fromStdString(message));
    }
}

void MoneyWindow::showMessage(const QString& text) {
    lbMessageInfo->setText(text);
    // The label grows or shrinks to fit its new text.
    lbMessageInfo->adjustSize();
}

void MoneyWindow::showFailure(const QString& text) {
    showMessage(text);
    showResultBox(text, kFailureButtons, QMessageBox::NoIcon);
}

void MoneyWindow::showResultBox(const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::Icon icon) {
    boxes_.show(this, {kBoxCaption, text, buttons, icon});
}

}  // namespace kx
