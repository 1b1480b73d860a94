/*
 * Builds the information terminal's window, which reads member cards and shows them but writes
 * nothing to a card. The constructor makes the controls and actions. Each non-spontaneous show
 * loads the terminal options into the reader controls and opens the journal and the card list.
 * Every read, whether from F10, the read button, connecting or the auto-read timer, goes through
 * ReadReportingErrors. There the card is read under a busy cursor, DisplayOfCardRead works out the
 * fields, and the journal and the card list may add message lines. Connecting toggles the caption
 * and, when auto-read is ticked, starts a timer that is stopped during each of its reads.
 */
#include "FmKxNetInfoTerminalMain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QShortcut>
#include <QShowEvent>
#include <QSpinBox>
#include <QTimer>

#include "CardReadDisplay.h"
#include "card/ReaderSdk.h"
#include "widgets/ActionButton.h"
#include "widgets/BusyCursor.h"
#include "widgets/Controls.h"
#include "widgets/ErrorBox.h"
#include "widgets/ImageButton.h"
#include "widgets/NumberEdit.h"
#include "widgets/SpeedButton.h"

namespace kx {

namespace {

// The item number is the port index that ReaderControls hands on; item 0 is USB.
const QStringList kPortNames{"USB", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6"};
// Item 0 stands for sex 1 and item 1 for sex 2, which matches the shift by one in
// DisplayOfCardRead.
const QStringList kSexNames{"男", "女"};
// The six items are taken by DisplayOfCardRead as the card's document type codes 0 to 5.
const QStringList kCerTypeNames{"身份证", "军官证", "护照", "入境证", "临时身份证", "其他"};

// Builds one list item per entry, in the order of kReaderModelNames, reading each name as Latin-1.
QStringList ModelNames() {
    QStringList names;
    for (const std::string_view name : kReaderModelNames) {
        names << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
    }
    return names;
}

QLineEdit* AddReadOnlyEdit(QWidget* parent, const char* name, const QRect& geometry) {
    QLineEdit* edit = AddFlatEdit(parent, name, geometry);
    edit->setReadOnly(true);
    return edit;
}

// An unset value leaves the control as it was; this is how a failed read keeps the previous card
// on screen.
void SetText(QLineEdit* edit, const std::optional<std::string>& text) {
    if (text) {
        edit->setText(QString::fromStdString(*text));
    }
}

void SetItem(QComboBox* list, const std::optional<int>& item) {
    if (item) {
        list->setCurrentIndex(*item);
    }
}

}  // namespace

TKxNetInfoTerminalMainForm::TKxNetInfoTerminalMainForm(CardAccess& card, MessageBoxes& boxes,
                                                       std::filesystem::path programFolder,
                                                       QWidget* parent)
    : PictureWindow(parent), card_(card), boxes_(boxes), programFolder_(std::move(programFolder)) {
    setObjectName(QStringLiteral("KxNetInfoTerminalMainForm"));
    setWindowTitle(kInfoTerminalCaption);
    // The controls must exist before CreateActions binds buttons to them. FormCreate then sets the
    // expected card scheme that every decode uses.
    CreateControls();
    CreateActions();
    FormCreate();
}

void TKxNetInfoTerminalMainForm::CreateControls() {
    // These two small buttons at the top right become minimize (SpeedButton5) and close
    // (SpeedButton4) in CreateActions.
    SpeedButton5 = Place<SpeedButton>(this, "SpeedButton5", {962, 2, 34, 18});
    SpeedButton4 = Place<SpeedButton>(this, "SpeedButton4", {996, 2, 31, 18});
    AddLabel(this, "Label6", kInfoTerminalTitle, {418, 64}, 24);
    AddLabel(this, "lbVersison", QStringLiteral("V1"), {623, 52}, 37, Qt::red);

    AddLabel(this, "LB1", QStringLiteral("会员编号："), {314, 151});
    etMemberCode = AddReadOnlyEdit(this, "etMemberCode", {382, 147, 281, 21});
    AddLabel(this, "LB2", QStringLiteral("会员名称："), {314, 194});
    etMemberName = AddReadOnlyEdit(this, "etMemberName", {382, 190, 281, 21});
    AddLabel(this, "LB3", QStringLiteral("会员性别："), {314, 237});
    cbMemberSex = AddDropDownList(this, "cbMemberSex", {382, 233, 115, 21}, kSexNames);
    // Disabled so the operator cannot change the sex; only reads set it.
    cbMemberSex->setEnabled(false);
    KeepReadableWhenDisabled(cbMemberSex);
    AddLabel(this, "Label5", QStringLiteral("会员积分："), {512, 237});
    // Editable, though nothing uses what is typed into it.
    etCurPaySum = AddFlatEdit(this, "etCurPaySum", {583, 233, 80, 21});
    AddLabel(this, "LB4", QStringLiteral("会员生日："), {314, 281});
    dtMemBirthday = AddReadOnlyEdit(this, "dtMemBirthday", {382, 277, 115, 21});
    AddLabel(this, "Label4", QStringLiteral("会员年龄："), {512, 281});
    dtMemBirthdaySum = AddReadOnlyEdit(this, "dtMemBirthdaySum", {583, 277, 80, 21});
    AddLabel(this, "LB12", QStringLiteral("移动电话："), {314, 324});
    etMobilePhone = AddReadOnlyEdit(this, "etMobilePhone", {382, 320, 281, 21});
    AddLabel(this, "LB6", QStringLiteral("证件名称:"), {314, 368});
    cbcCerTypeName = AddDropDownList(this, "cbcCerTypeName", {382, 364, 281, 21}, kCerTypeNames);
    cbcCerTypeName->setEnabled(false);
    KeepReadableWhenDisabled(cbcCerTypeName);
    AddLabel(this, "LB17", QStringLiteral("证件编码:"), {314, 411});
    etCerNO = AddReadOnlyEdit(this, "etCerNO", {382, 407, 281, 21});
    AddLabel(this, "LB9", QStringLiteral("现在住址:"), {314, 455});
    etCerNewAddr = AddReadOnlyEdit(this, "etCerNewAddr", {382, 451, 281, 21});

    AddLabel(this, "Label14", QStringLiteral("可用金额："), {314, 494});
    suiCurStoreMoney = Place<NumberEdit>(this, "suiCurStoreMoney", {382, 487, 282, 27});
    suiCurStoreMoney->setReadOnly(true);
    suiCurStoreMoney->setEnabled(false);
    SetPixelSize(suiCurStoreMoney, 24);
    KeepReadableWhenDisabled(suiCurStoreMoney);
    QPalette money = suiCurStoreMoney->palette();
    // A disabled field is painted with this palette, so the balance keeps a yellow background even
    // though it cannot be edited.
    money.setColor(QPalette::Disabled, QPalette::Base, Qt::yellow);
    suiCurStoreMoney->setPalette(money);

    lbMessageInfo =
        AddLabel(this, "lbMessageInfo", QString(), {319, 543}, kDefaultFontPixels, Qt::red);
    spReadCard = Place<ImageButton>(this, "spReadCard", {355, 578, 318, 79});
    spReadCard->setText(QStringLiteral("读取卡中会员信息"));

    chAutoReaderCard = Place<QCheckBox>(this, "chAutoReaderCard", {14, 706, 73, 17});
    chAutoReaderCard->setText(QStringLiteral("自动读卡"));
    spAutoReadTime = Place<QSpinBox>(this, "spAutoReadTime", {86, 703, 43, 22});
    spAutoReadTime->setRange(kMinAutoReadSeconds, kMaxAutoReadSeconds);
    // 5 seconds holds only until FormShow puts in the saved value; the same goes for the model
    // chosen below.
    spAutoReadTime->setValue(5);
    AddLabel(this, "Label3", QStringLiteral("秒扫描一次"), {141, 708});
    AddLabel(this, "Label1", QStringLiteral("选择端口"), {222, 708});
    cbReaderIF = AddDropDownList(this, "cbReaderIF", {282, 704, 63, 21}, kPortNames);
    cbReaderIF->setCurrentIndex(0);
    AddLabel(this, "Label2", QStringLiteral("设备型号"), {349, 708});
    cbReaderType = AddDropDownList(this, "cbReaderType", {404, 704, 69, 21}, ModelNames());
    cbReaderType->setCurrentText(QStringLiteral("KXD103"));
    fcConnection = Place<ImageButton>(this, "fcConnection", {483, 700, 67, 28});
    fcConnection->setText(kConnectCaption);
}

void TKxNetInfoTerminalMainForm::CreateActions() {
    const auto newAction = [this](const char* name, const QString& caption) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QLatin1String(name));
        addAction(action);  // its shortcut works anywhere in the window
        return action;
    };
    atReaderCard = newAction("atReaderCard", QStringLiteral("读取卡中会员信息"));
    atReaderCard->setShortcut(Qt::Key_F10);
    atConnection = newAction("atConnection", kConnectCaption);  // no key: F5 does nothing
    atClose = newAction("atClose", QString());
    atMinimize = newAction("atMinimize", QString());
    connect(atReaderCard, &QAction::triggered, this, [this] { atReaderCardExecute(); });
    connect(atConnection, &QAction::triggered, this, [this] { atConnectionExecute(); });
    connect(atClose, &QAction::triggered, this, [this] { atCloseExecute(); });
    connect(atMinimize, &QAction::triggered, this, [this] { atMinimizeExecute(); });

    BindButtonToAction(spReadCard, atReaderCard);
    BindButtonToAction(fcConnection, atConnection);
    BindButtonToAction(SpeedButton4, atClose);
    BindButtonToAction(SpeedButton5, atMinimize);

    // Both image buttons cancel; Escape clicks the first created, the connect button. An open
    // drop-down list keeps Escape for itself.
    auto* escape = new QShortcut(Qt::Key_Escape, this);
    connect(escape, &QShortcut::activated, fcConnection, &QAbstractButton::click);

    AutoReadTime = new QTimer(this);
    AutoReadTime->setObjectName(QStringLiteral("AutoReadTime"));
    AutoReadTime->setTimerType(Qt::PreciseTimer);  // a full interval, not one rounded down
    connect(AutoReadTime, &QTimer::timeout, this, [this] { AutoReadTimeTimer(); });
}

void TKxNetInfoTerminalMainForm::FormCreate() {
    FExpectedScheme = kExpectedSchemeCode;
}

void TKxNetInfoTerminalMainForm::showEvent(QShowEvent* event) {
    if (!event->spontaneous()) {  // not a restore from the task bar
        // FormShow runs on every show made by code, so it runs again if the window is hidden and
        // shown once more.
        FormShow();
    }
    PictureWindow::showEvent(event);
}

void TKxNetInfoTerminalMainForm::FormShow() {
    TQJOption option;
    // A problem loading the options is shown but does not stop the start; whatever option holds is
    // still applied to the controls.
    ShowProblemAtStart(LoadTerminalOptions(programFolder_, option));
    ReaderControlValues values = ReaderControls();
    ApplyTerminalOptions(option, values);
    cbReaderIF->setCurrentIndex(values.portIndex);
    // findText gives -1 for a model missing from the list, and index -1 leaves no model selected.
    cbReaderType->setCurrentIndex(cbReaderType->findText(QString::fromStdString(values.model)));
    spAutoReadTime->setValue(values.autoReadSeconds);
    chAutoReaderCard->setChecked(values.autoRead);
    journal_ = TerminalJournal::ForProgram(programFolder_, "KXNetInfoTerminal");
    // The card asks the journal for the highest purse counter recorded for a serial. The lambda
    // reads journal_ when it is called, so it uses the journal opened on the line above.
    card_.SetLastCounter(
        [this](uint32_t serial) { return journal_.HighestPurseCounterOf(SerialText(serial)); });
    cardList_ = CounterCardList::ForProgram(programFolder_);
    // Each problem shows as the message line and a box. A later problem replaces an earlier one on
    // the line, but each keeps its own box.
    ShowProblemAtStart(journal_.ProblemAtStart());
    ShowProblemAtStart(card_.MoneyProblem());
}

// An empty text means no problem. Otherwise the text goes on the message line and into a warning
// box with an OK button.
void TKxNetInfoTerminalMainForm::ShowProblemAtStart(const std::string& problem) {
    if (!problem.empty()) {
        ShowMessage(problem);
        boxes_.show(this, {QApplication::applicationDisplayName(), QString::fromStdString(problem),
                           QMessageBox::Ok, QMessageBox::Warning});
    }
}

bool TKxNetInfoTerminalMainForm::FormCloseQuery() {
    // Returns what RunReportingErrors gives for saving the reader settings, with the auto-read
    // settings included.
    return RunReportingErrors(boxes_, this, [this] { SaveReaderSettings(); });
}

void TKxNetInfoTerminalMainForm::SaveReaderSettings() {
    WriteReaderSettings(programFolder_, ReaderControls(), /*withAutoRead=*/true);
}

// Gathers the port index, the model text, the shown auto-read seconds and the auto-read tick, in
// that order.
ReaderControlValues TKxNetInfoTerminalMainForm::ReaderControls() const {
    return {cbReaderIF->currentIndex(), cbReaderType->currentText().toStdString(),
            ShownValue(spAutoReadTime), chAutoReaderCard->isChecked()};
}

void TKxNetInfoTerminalMainForm::ReadAndShowCard() {
    TMemberCardImage image;
    int result = 0;
    {
        BusyCursor busy;
        result = card_.Read(cbReaderIF->currentIndex(), cbReaderType->currentText().toStdString(),
                            image);
    }
    if (result == 0) {
        // Only a good read updates the last serial.
        FLastSerial = image.Serial;
    }
    const CardReadDisplay display = DisplayOfCardRead(result, image, FExpectedScheme, LocalToday());
    ShowCardRead(display);
    if (result == 0) {
        TMemberRecord record;
        // Decodes the image again to get the record and the check that the journal and the card
        // list need.
        const TCardCheck check = DecodeMemberCard(image, FExpectedScheme, record);
        const std::optional<CardRefusal> refusal = card_.LastReadRefusal();
        if (refusal) {  // a balance no signature vouches for is not shown
            // ShowCardRead has already set the balance, so it is reset to 0 here.
            suiCurStoreMoney->setValue(0);
            ShowMessage(refusal->message);
        }
        // The read stands; only the line tells that the journal was not written.
        if (const std::string problem =
                refusal
                    ? journal_.RecordRefusedCard(record.MemberCode, *refusal)
                    : journal_.RecordRead(check, record, autoReading_, card_.LastPurseCounter());
            !problem.empty()) {
            ShowMessage(problem);
        }
        // Only shown here: this terminal changes no card.
        if (const std::string line = cardList_.Check(record.MemberCode).MessageLine();
            !line.empty()) {
            ShowMessage(line);
        }
    }
    // The error is thrown only after everything is shown and journaled. RunReportingErrors then
    // reports it, and the read counts as ending with an error.
    if (display.invalidBirthdayError) {
        throw DateError(*display.invalidBirthdayError);
    }
}

// Sets only the controls the display carries a value for. Cents become yuan, so 12345 shows as
// 123.45.
void TKxNetInfoTerminalMainForm::ShowCardRead(const CardReadDisplay& display) {
    SetText(etMemberCode, display.memberCode);
    SetText(etCerNO, display.cerNO);
    SetText(etMemberName, display.memberName);
    SetItem(cbcCerTypeName, display.cerTypeIndex);
    SetItem(cbMemberSex, display.sexIndex);
    SetText(etCerNewAddr, display.address);
    SetText(etMobilePhone, display.mobilePhone);
    SetText(dtMemBirthday, display.birthday);
    SetText(dtMemBirthdaySum, display.age);
    SetText(etCurPaySum, display.points);
    if (display.storeMoneyCents) {
        suiCurStoreMoney->setValue(*display.storeMoneyCents / 100.0);
    }
    if (display.message) {
        ShowMessage(*display.message);
    }
}

void TKxNetInfoTerminalMainForm::ShowMessage(const std::string& text) {
    lbMessageInfo->setText(QString::fromStdString(text));
    // Resizes the label so that a longer message is not cut off.
    lbMessageInfo->adjustSize();
}

bool TKxNetInfoTerminalMainForm::ReadReportingErrors() {
    // Gives true when the read ends without an error, which atConnectionExecute relies on to
    // decide whether it connected.
    return RunReportingErrors(boxes_, this, [this] { ReadAndShowCard(); });
}

void TKxNetInfoTerminalMainForm::ReadWithTimerPaused() {
    // Both actions are disabled for as long as the timer is stopped, so no read or connect can
    // start in between.
    AutoReadTime->stop();
    atReaderCard->setEnabled(false);
    atConnection->setEnabled(false);
    // The error box of a failed read shows before the timer runs again, so that a card that
    // keeps failing cannot stack one box on another.
    ReadReportingErrors();
    // start() restarts a full interval counted from the end of the read.
    AutoReadTime->start();
    atReaderCard->setEnabled(true);
    atConnection->setEnabled(true);
}

void TKxNetInfoTerminalMainForm::atReaderCardExecute() {
    // While the timer runs, a manual read pauses it as well. Otherwise only the read action is
    // disabled for the read.
    if (AutoReadTime->isActive()) {
        ReadWithTimerPaused();
        return;
    }
    atReaderCard->setEnabled(false);
    ReadReportingErrors();
    atReaderCard->setEnabled(true);
}

void TKxNetInfoTerminalMainForm::atConnectionExecute() {
    // The caption holds the state: any caption other than the connect one means connected, so this
    // path disconnects.
    if (fcConnection->text() != kConnectCaption) {
        AutoReadTime->stop();
        fcConnection->setText(kConnectCaption);
        return;
    }
    // Seconds become milliseconds, so 5 gives 5000. The interval is set before the first read so
    // that the timer started below uses it.
    AutoReadTime->setInterval(ShownValue(spAutoReadTime) * 1000);
    if (!ReadReportingErrors()) {
        return;  // the read ended with an error: not connected
    }
    // With auto-read unticked the window connects without the timer, and the caption still
    // changes.
    if (chAutoReaderCard->isChecked()) {
        AutoReadTime->start();
    }
    fcConnection->setText(kDisconnectCaption);
}

void TKxNetInfoTerminalMainForm::AutoReadTimeTimer() {
    // autoReading_ is true only during a timer read, so the journal record can tell these reads
    // from manual ones.
    autoReading_ = true;
    ReadWithTimerPaused();
    autoReading_ = false;
}

void TKxNetInfoTerminalMainForm::atCloseExecute() {
    close();
}

void TKxNetInfoTerminalMainForm::atMinimizeExecute() {
    showMinimized();
}

}  // namespace kx
