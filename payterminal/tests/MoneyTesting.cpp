/*
 * Gives the money windows' tests a scripted card reader, member cards built from the good sample
 * card, a settings file writer and a window shown over them. FakeCard logs every Read, Debit and
 * Credit into calls. Debit and Credit share write, which checks that a card is there, its serial
 * and the balance range before it applies writeOutcome. ShownWindow builds the form over a card
 * layer (its own FakeCard by default), the recording boxes and a temporary program folder. It then
 * drives the form by putting a card on the reader and pressing F10 or F5. Any fixture that cannot
 * be made ends the run with qFatal.
 */
#include "MoneyTesting.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "SampleCard.h"
#include "card/CardDump.h"
#include "incterminal/IncTerminalMainForm.h"
#include "payterminal/PayTerminalMainForm.h"

namespace kx::test {

// Logs the read with zero cents even when no card is there; without a card it returns -1 and
// leaves image as it was.
int FakeCard::Read(int portIndex, std::string_view model, TMemberCardImage& image) {
    calls.push_back({"read", portIndex, std::string(model), 0});
    if (!onReader) {
        return -1;
    }
    image = *onReader;
    return 0;
}

ValueChange FakeCard::Debit(int portIndex, std::string_view model, uint32_t cents,
                            uint32_t readSerial) {
    return write("debit", portIndex, model, cents, readSerial, true);
}

ValueChange FakeCard::Credit(int portIndex, std::string_view model, uint32_t cents,
                             uint32_t readSerial) {
    return write("credit", portIndex, model, cents, readSerial, false);
}

ValueChange FakeCard::write(const char* operation, int portIndex, std::string_view model,
                            uint32_t cents, uint32_t readSerial, bool debit) {
    calls.push_back({operation, portIndex, std::string(model), cents});
    if (!onReader) {
        return {CardOutcome::Failed, 0};
    }
    // A write for a serial other than the one given is refused before any balance check and
    // changes nothing.
    if (onReader->Serial != readSerial) {
        return {CardOutcome::OtherCard, 0};
    }
    uint32_t& balance = onReader->Values[0];
    // The result carries the scripted outcome and the balance before the write: a debit of 5000
    // from 25000 returns {Done, 25000} and leaves 20000.
    const ValueChange before{writeOutcome, balance};
    if (debit && balance < cents) {
        return {CardOutcome::BalanceTooLow, balance};
    }
    // Written as cents > UINT32_MAX - balance so the check itself cannot wrap: a credit of 1 onto
    // 4294967295 is refused with BalanceTooHigh.
    if (!debit && cents > UINT32_MAX - balance) {
        return {CardOutcome::BalanceTooHigh, balance};
    }
    // Done and Unknown both move the balance and only Failed leaves it, so an Unknown write
    // changes the card while reporting no known outcome.
    if (writeOutcome != CardOutcome::Failed) {
        balance = debit ? balance - cents : balance + cents;
    }
    // Moving the card into away lets a test bring it back later with the balance the write left.
    if (leavesAfterWrite) {
        away = std::exchange(onReader, std::nullopt);
    }
    return before;
}

// Names in call order, for comparing against an expected list of reads and writes.
std::vector<std::string> FakeCard::operations() const {
    std::vector<std::string> names;
    for (const Call& call : calls) {
        names.push_back(call.operation);
    }
    return names;
}

// The balance is set through the sample card's dump, so it decodes like any card's; the serial is
// overwritten on the decoded image only.
TMemberCardImage MemberCard(uint32_t balanceCents, uint32_t serial) {
    SampleCard card = GoodSampleCard();
    card.SetValue(12, balanceCents);
    TMemberCardImage image = MemberCardImageFromDump(card.dump).value();
    image.Serial = serial;
    return image;
}

TMemberCardImage CardFailing(TCardCheck check, uint32_t balanceCents) {
    SampleCard card = GoodSampleCard();
    card.SetValue(12, balanceCents);
    // Each case damages one byte so that decoding stops at that check; any other check, ccOk
    // included, ends the run.
    switch (check) {
        case TCardCheck::ccNotShopMember:
            card.Sector0()[8] = 0;
            break;
        case TCardCheck::ccNotSchemeCard:
            card.Sector2()[43] = kExpectedSchemeCode + 1;
            break;
        case TCardCheck::ccSector4Crc:
            card.Sector4()[47] ^= 0xFF;
            break;
        default:
            qFatal("no sample card for this check");
    }
    // The sector 4 case is left unsealed so its flipped byte stays as written; the others are
    // sealed so that only the intended check fails.
    if (check != TCardCheck::ccSector4Crc) {
        card.Seal();
    }
    TMemberCardImage image = MemberCardImageFromDump(card.dump).value();
    TMemberRecord record;
    // Decoding here proves the fixture stops at the asked check before any test relies on it.
    if (DecodeMemberCard(image, kExpectedSchemeCode, record) != check) {
        qFatal("the sample card does not fail as asked");
    }
    return image;
}

void WriteSettingsFile(const QString& programFolder, const QByteArray& text) {
    QDir(programFolder).mkpath("DataBase");
    QFile file(programFolder + "/DataBase/KXConF.ini");
    // A short write counts as a failure, like a failed open.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        qFatal("cannot write the settings file");
    }
}

// Function-local statics, so the returned reference outlives every ShownWindow holding it; any
// terminal other than Pay gets the recharge texts.
const TerminalTexts& TextsOf(Terminal terminal) {
    static const TerminalTexts pay{
        "suiPayMoney", "atDec", "成功支付：", "支付失败，请检查是否正确放卡", "支付", "debit"};
    static const TerminalTexts inc{
        "suiStoreMoney", "atInc", "成功充值：", "充值失败，请检查是否正确放卡", "充值", "credit"};
    return terminal == Terminal::Pay ? pay : inc;
}

QString HeldText(const TerminalTexts& texts, const QString& memberCode, const QString& amount) {
    return QString::fromUtf8(texts.actionWord) + "结果未知（卡号 " + memberCode + "，金额 " +
           amount + " 元），请将该卡放回读卡器后按[F10]读卡确认";
}

namespace {

std::unique_ptr<QWidget> ShowWindow(Terminal terminal, CardAccess& cardLayer, MessageBoxes& boxes,
                                    const QString& folder) {
    std::unique_ptr<QWidget> window;
    if (terminal == Terminal::Pay) {
        window =
            std::make_unique<TKxNetPayTerminalMainForm>(cardLayer, boxes, folder.toStdString());
    } else {
        window =
            std::make_unique<TKxNetIncTerminalMainForm>(cardLayer, boxes, folder.toStdString());
    }
    window->show();
    // Key clicks go to the active window, so a window that never activates would make every later
    // key press miss; the run stops instead.
    if (!QTest::qWaitForWindowActive(window.get())) {
        qFatal("the window did not become active");
    }
    return window;
}

// What a label, edit, button or drop-down list shows.
QString TextOf(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        return label->text();
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        return edit->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        return button->text();
    }
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
        return list->currentText();
    }
    return {};
}

}  // namespace

// Members are built in declaration order, so card, boxes and programFolder exist before the form
// is handed them; the settings file is written before the form is made, so it is already in the
// folder the form is given.
ShownWindow::ShownWindow(Terminal terminal, const QByteArray& settings) : texts(TextsOf(terminal)) {
    if (!settings.isEmpty()) {
        WriteSettingsFile(programFolder.path(), settings);
    }
    window = ShowWindow(terminal, card, boxes, programFolder.path());
}

// Here the form uses cardLayer and the card member stays idle, so the test must script cardLayer
// itself; window is initialised after boxes by declaration order, which the form's reference to
// boxes needs.
ShownWindow::ShownWindow(Terminal terminal, CardAccess& cardLayer, const QString& folder)
    : window(ShowWindow(terminal, cardLayer, boxes, folder)), texts(TextsOf(terminal)) {}

void ShownWindow::read(const TMemberCardImage& image) {
    card.onReader = image;
    key(Qt::Key_F10);
}

void ShownWindow::pay(const TMemberCardImage& image, const QString& amountText) {
    read(image);
    amount()->setText(amountText);
    key(Qt::Key_F5);
}

// Walks the focus chain from the first named control until it comes round again, keeping only the
// named ones in the order met; names must not be empty, and the first name must exist or find ends
// the run.
QStringList ShownWindow::tabOrderOf(const QStringList& names) const {
    QStringList order;
    QWidget* const first = find<QWidget>(qPrintable(names.front()));
    QWidget* widget = first;
    do {
        if (names.contains(widget->objectName())) {
            order.append(widget->objectName());
        }
        widget = widget->nextInFocusChain();
    } while (widget != first);
    return order;
}

void ComparePlaceAndText(QWidget* widget, const QRect& place, const QString& text) {
    QCOMPARE(widget->pos(), place.topLeft());
    // An empty place size means only the position is compared; QCOMPARE returns from this function
    // at the first mismatch.
    if (!place.size().isEmpty()) {
        QCOMPARE(widget->size(), place.size());
    }
    QCOMPARE(TextOf(widget), text);
}

}  // namespace kx::test
