// What the payment and the recharge window do alike, each case run on both windows.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <algorithm>

#include "MoneyTesting.h"
#include "journal/JournalFile.h"
#include "platform/Utf8Path.h"
#include "settings/TerminalOptions.h"
#include "terminal/TerminalJournal.h"

namespace kx::test {
namespace {

using Operations = std::vector<std::string>;

// Each private slot is one behaviour, and its _data slot lists the rows it runs on, most of them
// once per window through NewRow, so every case checks the payment and the recharge window alike.
class MoneyWindowTest : public QObject {
    Q_OBJECT

  private slots:
    void readShowsWhatTheChecksReached_data();
    void readShowsWhatTheChecksReached();
    void successShowsTheAmountAndTheNewBalance_data();
    void successShowsTheAmountAndTheNewBalance();
    void convertsTheDecimalAmountToCents_data();
    void convertsTheDecimalAmountToCents();
    void failedWriteResetsTheAmountAndKeepsTheBalance_data();
    void failedWriteResetsTheAmountAndKeepsTheBalance();
    void actionIsDisabledAfterEachAttempt_data();
    void actionIsDisabledAfterEachAttempt();
    void cardFailingItsChecksIsNeverWritten_data();
    void cardFailingItsChecksIsNeverWritten();
    void amountTheCardCannotHoldIsRefusedBeforeAnyCardCall_data();
    void amountTheCardCannotHoldIsRefusedBeforeAnyCardCall();
    void amountTextNotANumberIsReportedInTheErrorBox_data();
    void amountTextNotANumberIsReportedInTheErrorBox();
    void commonAmountsSetTheAmountText_data();
    void commonAmountsSetTheAmountText();
    void readerListsComeFromTheSettingsAndGoBack_data();
    void readerListsComeFromTheSettingsAndGoBack();
    void readerListsChooseThePortAndModelOfEachCall_data();
    void readerListsChooseThePortAndModelOfEachCall();
    void unknownOutcomeIsHeldUntilItsCardIsReadAgain_data();
    void unknownOutcomeIsHeldUntilItsCardIsReadAgain();
    void closingWithAnUnknownOutcomeAsksFirst_data();
    void closingWithAnUnknownOutcomeAsksFirst();
    void f5PaysOnlyTheCardThatWasRead_data();
    void f5PaysOnlyTheCardThatWasRead();
    void journalOfACopiedCounterFolderIsSetAsideAndANewOneLinked_data();
    void journalOfACopiedCounterFolderIsSetAsideAndANewOneLinked();
};

// The order in which rows are added for each case: payment window first, then recharge.
constexpr Terminal kTerminals[] = {Terminal::Pay, Terminal::Inc};

// Prefixes the row name with the window so that the rows of both windows differ; the returned row
// takes the remaining columns by <<, so the terminal column must be the first one added.
QTestData& NewRow(Terminal terminal, const char* name) {
    const QString prefix = terminal == Terminal::Pay ? "pay, " : "recharge, ";
    return QTest::newRow(qPrintable(prefix + name)) << terminal;
}

// For cases whose only column is the terminal: one row per window under the same name.
void AddTerminalRows(const char* name) {
    for (const Terminal terminal : kTerminals) {
        NewRow(terminal, name);
    }
}

void AddTerminalColumn() {
    QTest::addColumn<Terminal>("terminal");
}

void MoneyWindowTest::readShowsWhatTheChecksReached_data() {
    AddTerminalColumn();
    QTest::addColumn<std::optional<TCardCheck>>("check");  // none: the read fails
    QTest::addColumn<bool>("codeShown");
    QTest::addColumn<bool>("nameShown");
    QTest::addColumn<bool>("valuesShown");
    QTest::addColumn<bool>("actionEnabled");
    for (const Terminal terminal : kTerminals) {
        NewRow(terminal, "ok") << std::optional(TCardCheck::ccOk) << true << true << true << true;
        NewRow(terminal, "not a scheme card")
            << std::optional(TCardCheck::ccNotSchemeCard) << true << true << false << true;
        NewRow(terminal, "sector 4 check byte")
            << std::optional(TCardCheck::ccSector4Crc) << true << true << false << true;
        NewRow(terminal, "not a shop member")
            << std::optional(TCardCheck::ccNotShopMember) << true << false << false << true;
        // No card on the reader: the F10 read itself fails, so nothing of the earlier card is
        // replaced and the action is disabled.
        NewRow(terminal, "read fails")
            << std::optional<TCardCheck>() << false << false << false << false;
    }
}

void MoneyWindowTest::readShowsWhatTheChecksReached() {
    QFETCH(Terminal, terminal);
    QFETCH(std::optional<TCardCheck>, check);
    QFETCH(bool, codeShown);
    QFETCH(bool, nameShown);
    QFETCH(bool, valuesShown);
    QFETCH(bool, actionEnabled);
    ShownWindow w(terminal);
    // An earlier card of 50000 cents (500.00) with another serial, plus text typed into the name
    // and points fields, shows what the next read replaces or clears.
    w.read(MemberCard(50000, 0x0BADF00D));  // an earlier card
    auto* name = w.find<QLineEdit>("etMemberName");
    name->setText("earlier");
    auto* points = w.find<QLineEdit>("etCurPaySum");
    points->setText("earlier");
    QVERIFY(w.moneyAction()->isEnabled());

    if (check) {
        const TMemberCardImage card =
            *check == TCardCheck::ccOk ? MemberCard(12345, 0x1A2B3C4D) : CardFailing(*check, 12345);
        w.read(card);
    } else {
        w.card.onReader.reset();
        w.key(Qt::Key_F10);
    }
    // A good read clears what it did not fill: nothing of the earlier card beside the new serial.
    QCOMPARE(w.find<QLineEdit>("etMemberCode")->text(), codeShown ? "1A2B3C4D" : "0BADF00D");
    // ccOk fills everything; the scheme and sector 4 failures fill code and name; not a shop
    // member fills only the code; fields a failing check does not reach are emptied, while a
    // failed read keeps the earlier text.
    QCOMPARE(name->text(), nameShown ? "张三" : check ? "" : "earlier");
    QCOMPARE(points->text(), valuesShown ? "678" : check ? "" : "earlier");
    // 12345 cents shows as 123.45; a failing check leaves 0.00, and a failed read leaves the
    // earlier 500.00.
    QCOMPARE(w.balance()->text(), valuesShown ? "123.45" : check ? "0.00" : "500.00");
    QCOMPARE(w.moneyAction()->isEnabled(), actionEnabled);
    QCOMPARE(w.find<QAbstractButton>("btOK")->isEnabled(), actionEnabled);
    const QString expected = !check ? QString::fromUtf8(kReadFailedMessage)
                             : *check == TCardCheck::ccOk
                                 ? QStringLiteral("读取会员数据成功！")
                                 : QString::fromUtf8(CardCheckMessage(*check));
    QCOMPARE(w.message()->text(), expected);
    // Read results go to the message line only, never into a box.
    QVERIFY(w.boxes.shown.isEmpty());
}

void MoneyWindowTest::successShowsTheAmountAndTheNewBalance_data() {
    AddTerminalColumn();
    QTest::addColumn<QString>("label");
    QTest::addColumn<uint32_t>("balanceBefore");
    QTest::addColumn<QString>("balanceAfter");
    // Label17 sets 100.00, so 25000 - 10000 cents shows 150.00; Label3 sets 50.00, so 2000 + 5000
    // cents shows 70.00.
    QTest::newRow("pay 100元 from 250.00") << Terminal::Pay << "Label17" << 25000u << "150.00";
    QTest::newRow("recharge 50元 onto 20.00") << Terminal::Inc << "Label3" << 2000u << "70.00";
}

void MoneyWindowTest::successShowsTheAmountAndTheNewBalance() {
    QFETCH(Terminal, terminal);
    QFETCH(QString, label);
    QFETCH(uint32_t, balanceBefore);
    QFETCH(QString, balanceAfter);
    ShownWindow w(terminal);
    w.read(MemberCard(balanceBefore));
    auto* amountLabel = w.find<QLabel>(qPrintable(label));
    QTest::mouseClick(amountLabel, Qt::LeftButton);
    const QString amountText = w.amount()->text();
    QString messageWhileBoxOpen;
    // Captures the message line at the moment the box opens, to show that the window sets it
    // before showing the box.
    w.boxes.onShow = [&](const MessageBoxRequest&) { messageWhileBoxOpen = w.message()->text(); };
    w.key(Qt::Key_F5);

    const QString done = QString::fromUtf8(w.texts.successPrefix) + amountText + " 元";
    QCOMPARE(w.message()->text(), done);
    QCOMPARE(messageWhileBoxOpen, done);
    QCOMPARE(w.balance()->text(), balanceAfter);
    QCOMPARE(w.amount()->text(), "0.00");
    QCOMPARE(w.amount()->value(), 0.0);
    QCOMPARE(w.boxes.shown.size(), 1);
    const MessageBoxRequest& box = w.boxes.shown.front().request;
    QCOMPARE(box.caption, " 提示");
    QCOMPARE(box.text, done);
    QCOMPARE(box.buttons, QMessageBox::Ok);
    QCOMPARE(box.icon, QMessageBox::Question);
    QCOMPARE(w.boxes.shown.front().parent, w.window.get());
    // F10 reads once, and F5 reads again before its single write.
    QCOMPARE(w.operations(), (Operations{"read", "read", w.texts.writeOperation}));
    // The fake card's balance, turned back into yuan, must match the window's: 15000 cents gives
    // 150.00.
    QCOMPARE(QString::number(w.card.balance() / 100.0, 'f', 2), balanceAfter);
}

void MoneyWindowTest::convertsTheDecimalAmountToCents_data() {
    AddTerminalColumn();
    QTest::addColumn<QString>("amount");
    QTest::addColumn<uint32_t>("cents");
    const struct {
        const char* amount;
        uint32_t cents;
    } amounts[] = {{"0.29", 29},     {"1.15", 115},     {"4.35", 435},
                   {"12.345", 1234}, {"1,000", 100000}, {"0", 0}};
    for (const Terminal terminal : kTerminals) {
        for (const auto& amount : amounts) {
            NewRow(terminal, amount.amount) << QString(amount.amount) << amount.cents;
        }
    }
}

void MoneyWindowTest::convertsTheDecimalAmountToCents() {
    QFETCH(Terminal, terminal);
    QFETCH(QString, amount);
    QFETCH(uint32_t, cents);
    ShownWindow w(terminal);
    // 200000 cents on the card lets even the 1,000 debit of 100000 cents go through.
    w.pay(MemberCard(200000), amount);
    QCOMPARE(w.operations(), (Operations{"read", "read", w.texts.writeOperation}));
    QCOMPARE(w.card.calls.back().cents, cents);
}

void MoneyWindowTest::failedWriteResetsTheAmountAndKeepsTheBalance_data() {
    AddTerminalColumn();
    AddTerminalRows("card write fails");
}

void MoneyWindowTest::failedWriteResetsTheAmountAndKeepsTheBalance() {
    QFETCH(Terminal, terminal);
    ShownWindow w(terminal);
    // Failed makes the fake leave the card unchanged, so the balance shown must stay 100.00 from
    // the 10000 cents.
    w.card.writeOutcome = CardOutcome::Failed;
    w.pay(MemberCard(10000), "30");
    const QString failure = QString::fromUtf8(w.texts.failureMessage);
    QCOMPARE(w.message()->text(), failure);
    QCOMPARE(w.amount()->text(), "0.00");
    QCOMPARE(w.amount()->value(), 0.0);
    QCOMPARE(w.balance()->text(), "100.00");
    QCOMPARE(w.boxes.shown.size(), 1);
    const MessageBoxRequest& box = w.boxes.shown.front().request;
    QCOMPARE(box.caption, " 提示");
    QCOMPARE(box.text, failure);
    // The failure box offers Abort, Retry and Ignore with no icon, unlike the single Ok of the
    // success box.
    QCOMPARE(box.buttons, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore);
    QCOMPARE(box.icon, QMessageBox::NoIcon);
}

void MoneyWindowTest::actionIsDisabledAfterEachAttempt_data() {
    AddTerminalColumn();
    QTest::addColumn<CardOutcome>("writeOutcome");
    QTest::addColumn<bool>("cardOnReader");
    QTest::addColumn<Operations>("operations");
    for (const Terminal terminal : kTerminals) {
        const std::string write = TextsOf(terminal).writeOperation;
        NewRow(terminal, "written")
            << CardOutcome::Done << true << Operations{"read", "read", write};
        // A failed write is followed by a read that tells what the card holds now.
        NewRow(terminal, "write fails")
            << CardOutcome::Failed << true << Operations{"read", "read", write, "read"};
        // No card at F5: its read fails, so no write follows the two reads.
        NewRow(terminal, "card gone") << CardOutcome::Done << false << Operations{"read", "read"};
    }
}

void MoneyWindowTest::actionIsDisabledAfterEachAttempt() {
    QFETCH(Terminal, terminal);
    QFETCH(CardOutcome, writeOutcome);
    QFETCH(bool, cardOnReader);
    QFETCH(Operations, operations);
    ShownWindow w(terminal);
    w.read(MemberCard(10000));
    w.card.writeOutcome = writeOutcome;
    if (!cardOnReader) {
        w.card.onReader.reset();
    }
    w.amount()->setText("5");
    w.key(Qt::Key_F5);
    // Both the action and the button are off after any attempt; the second F5 and the click below
    // must add no card call.
    QVERIFY(!w.moneyAction()->isEnabled());
    auto* button = w.find<QAbstractButton>("btOK");
    QVERIFY(!button->isEnabled());
    w.key(Qt::Key_F5);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(w.operations(), operations);  // only the first read and the one attempt

    // Only a new F10 read turns the action back on.
    w.card.onReader = MemberCard(10000);
    w.key(Qt::Key_F10);
    QVERIFY(w.moneyAction()->isEnabled());
}

void MoneyWindowTest::cardFailingItsChecksIsNeverWritten_data() {
    AddTerminalColumn();
    AddTerminalRows("card changed for one failing its checks");
}

void MoneyWindowTest::cardFailingItsChecksIsNeverWritten() {
    QFETCH(Terminal, terminal);
    ShownWindow w(terminal);
    w.read(MemberCard(100000));  // 1000.00 shown
    // After F10 read the good card, a card failing the scheme check with balance 0 is swapped in,
    // and F5's second read catches it.
    const TMemberCardImage failing = CardFailing(TCardCheck::ccNotSchemeCard, 0);
    w.card.onReader = failing;
    w.amount()->setText("50");
    w.key(Qt::Key_F5);
    QCOMPARE(w.operations(), (Operations{"read", "read"}));
    QCOMPARE(w.card.balance(), 0u);
    QCOMPARE(w.message()->text(), QString::fromUtf8(CardCheckMessage(TCardCheck::ccNotSchemeCard)));
    QVERIFY(w.boxes.shown.isEmpty());
    // The typed amount stays for the next attempt, unlike after a write.
    QCOMPARE(w.amount()->text(), "50");
    // The read transaction itself went through: the action stays available.
    QVERIFY(w.moneyAction()->isEnabled());
}

void MoneyWindowTest::amountTheCardCannotHoldIsRefusedBeforeAnyCardCall_data() {
    AddTerminalColumn();
    QTest::addColumn<QString>("amount");
    QTest::addColumn<QString>("message");
    const QString negative = "金额不能为负数，请重新输入！";
    // 42949672.95 yuan is 4294967295 cents, the largest 32-bit value; one cent more no longer
    // fits.
    const QString tooLarge = "金额超出范围，不能超过 42949672.95 元，请重新输入！";
    for (const Terminal terminal : kTerminals) {
        NewRow(terminal, "pasted -5") << "-5" << negative;
        NewRow(terminal, "pasted -0.01") << "-0.01" << negative;
        NewRow(terminal, "one cent above 32 bits") << "42949672.96" << tooLarge;
        NewRow(terminal, "far above") << "1,000,000,000" << tooLarge;
    }
}

void MoneyWindowTest::amountTheCardCannotHoldIsRefusedBeforeAnyCardCall() {
    QFETCH(Terminal, terminal);
    QFETCH(QString, amount);
    QFETCH(QString, message);
    ShownWindow w(terminal);
    // The card holds the 32-bit maximum, and calls is cleared after its read, so any card call
    // made by F5 would show.
    w.read(MemberCard(4294967295u));
    w.card.calls.clear();
    w.amount()->setText(amount);
    w.key(Qt::Key_F5);
    QVERIFY(w.card.calls.empty());
    QCOMPARE(w.message()->text(), message);
    QCOMPARE(w.amount()->text(), amount);
    QVERIFY(w.boxes.shown.isEmpty());
    QVERIFY(w.moneyAction()->isEnabled());
    QCOMPARE(w.card.balance(), 4294967295u);
}

void MoneyWindowTest::amountTextNotANumberIsReportedInTheErrorBox_data() {
    AddTerminalColumn();
    AddTerminalRows("pasted 12元");
}

void MoneyWindowTest::amountTextNotANumberIsReportedInTheErrorBox() {
    QFETCH(Terminal, terminal);
    // The error box takes its caption from the application display name, which is set here to a
    // known word.
    QApplication::setApplicationDisplayName("Till");
    ShownWindow w(terminal);
    // Label18 sets 200.00 first, so the refused text falls back to that value.
    QTest::mouseClick(w.find<QLabel>("Label18"), Qt::LeftButton);  // 200元
    // Text that is not a number is refused at once, without F5: the field goes back to 200.00 and
    // the error box quotes the text.
    w.amount()->setText("12元");
    QCOMPARE(w.amount()->text(), "200.00");
    QCOMPARE(w.amount()->value(), 200.0);
    QCOMPARE(w.boxes.shown.size(), 1);
    QCOMPARE(w.boxes.shown.front().parent, w.window.get());
    QCOMPARE(w.boxes.shown.front().request.text, "'12元' is not a valid floating point value");
    QCOMPARE(w.boxes.shown.front().request.caption, "Till");
}

void MoneyWindowTest::commonAmountsSetTheAmountText_data() {
    AddTerminalColumn();
    AddTerminalRows("50元 then 1000元");
}

void MoneyWindowTest::commonAmountsSetTheAmountText() {
    QFETCH(Terminal, terminal);
    ShownWindow w(terminal);
    const struct {
        const char* name;
        const char* caption;
        const char* text;
    } labels[] = {{"Label3", "50元", "50.00"},
                  {"Label17", "100元", "100.00"},
                  {"Label18", "200元", "200.00"},
                  {"Label19", "500元", "500.00"},
                  {"Label20", "1000元", "1000.00"}};
    for (const auto& label : labels) {
        auto* widget = w.find<QLabel>(label.name);
        QCOMPARE(widget->text(), QString::fromUtf8(label.caption));
        QTest::mouseClick(widget, Qt::LeftButton);
        QCOMPARE(w.amount()->text(), QString::fromUtf8(label.text));
        QCOMPARE(w.amount()->value(), QString::fromUtf8(label.text).toDouble());
    }
    QCOMPARE(w.find<QLabel>("Label16")->text(), "常用:");
}

void MoneyWindowTest::readerListsComeFromTheSettingsAndGoBack_data() {
    AddTerminalColumn();
    AddTerminalRows("settings file");
}

void MoneyWindowTest::readerListsComeFromTheSettingsAndGoBack() {
    QFETCH(Terminal, terminal);
    // A CRLF settings text with only the reader section: port 2 shows as COM2, and the model is
    // shown by name.
    ShownWindow w(terminal, "[KXNetDevice]\r\nKXDCOMM=2\r\nKXDTypeID=KXD101\r\n");
    auto* port = w.find<QComboBox>("cbReaderIF");
    auto* model = w.find<QComboBox>("cbReaderType");
    QCOMPARE(port->currentText(), "COM2");
    QCOMPARE(model->currentText(), "KXD101");
    // Index 5 and index 3 come back as KXDCOMM=5 and KXDTypeID=KXD103: the port is saved as its
    // list index, the model by its name.
    port->setCurrentIndex(5);
    model->setCurrentIndex(3);
    // Closing is what writes the lists back; close() returns true because no action is held.
    QVERIFY(w.window->close());
    TQJOption option;
    LoadTerminalOptions(w.programFolder.path().toStdString(), option);
    QCOMPARE(option.KXDCOMM, 5);
    QCOMPARE(option.KXDTypeID, std::string("KXD103"));
}

void MoneyWindowTest::readerListsChooseThePortAndModelOfEachCall_data() {
    AddTerminalColumn();
    AddTerminalRows("COM3, KXD101");
}

void MoneyWindowTest::readerListsChooseThePortAndModelOfEachCall() {
    QFETCH(Terminal, terminal);
    ShownWindow w(terminal);
    // Without a settings file the lists start at USB and KXD103.
    QCOMPARE(w.find<QComboBox>("cbReaderIF")->currentText(), "USB");
    QCOMPARE(w.find<QComboBox>("cbReaderType")->currentText(), "KXD103");
    w.find<QComboBox>("cbReaderIF")->setCurrentIndex(3);
    w.find<QComboBox>("cbReaderType")->setCurrentIndex(1);
    // Index 3 and index 1, the row's COM3 and KXD101, must reach the read, the re-read and the
    // write alike.
    w.pay(MemberCard(10000), "1");
    QCOMPARE(w.card.calls.size(), std::size_t{3});
    for (const FakeCard::Call& call : w.card.calls) {
        QCOMPARE(call.port, 3);
        QCOMPARE(call.model, std::string("KXD101"));
    }
}

// A debit or credit whose answer was lost while the card left: what the window holds.
void PayLostWithTheCardGone(ShownWindow& w, uint32_t balanceCents) {
    // Unknown makes the fake move the balance yet report no known outcome, and the card leaves
    // right after into w.card.away; 25000 cents less or plus 50 leaves 20000 or 30000. Both flags
    // are reset so that later writes on the same fake act normally.
    w.card.writeOutcome = CardOutcome::Unknown;
    w.card.leavesAfterWrite = true;
    w.pay(MemberCard(balanceCents), "50");
    w.card.writeOutcome = CardOutcome::Done;
    w.card.leavesAfterWrite = false;
}

void MoneyWindowTest::unknownOutcomeIsHeldUntilItsCardIsReadAgain_data() {
    AddTerminalColumn();
    QTest::addColumn<QString>("cardBack");  // as the card comes back: made, not made, neither
    for (const Terminal terminal : kTerminals) {
        for (const char* cardBack : {"made", "not made", "neither"}) {
            NewRow(terminal, cardBack) << QString(cardBack);
        }
    }
}

// The clerk follows the screen: another card read meanwhile changes nothing, the card back on the
// reader and F10 say which way it went, and F5 then moves the card once at most.
void MoneyWindowTest::unknownOutcomeIsHeldUntilItsCardIsReadAgain() {
    QFETCH(Terminal, terminal);
    QFETCH(QString, cardBack);
    ShownWindow w(terminal);
    PayLostWithTheCardGone(w, 25000);
    // The held action names the serial read and the amount as 50.00, though the field keeps 50 as
    // typed.
    const QString held = HeldText(w.texts, "1A2B3C4D", "50.00");
    QCOMPARE(w.message()->text(), held);
    QCOMPARE(w.boxes.shown.back().request.text, held);
    QCOMPARE(w.amount()->text(), "50");  // kept as typed
    QVERIFY(!w.moneyAction()->isEnabled());

    // Another member's card: shown, but nothing is paid until the held action is settled.
    w.read(MemberCard(1000, 0x0BADF00D));
    // The other card's read puts a notice before the held text, and no amount typed re-enables the
    // action.
    QCOMPARE(w.message()->text(), "此卡不是结果未知的卡。" + held);
    w.amount()->setText("10");
    QVERIFY(!w.moneyAction()->isEnabled());
    // The amount is put back to the held one before its card returns.
    w.amount()->setText("50.00");

    const bool pay = terminal == Terminal::Pay;
    // The card taken off the reader keeps the serial read, so the window knows it again; only its
    // balance is set per row: made is 25000 minus or plus 5000, not made is the untouched 25000,
    // and neither is 12345, which fits no outcome.
    TMemberCardImage back = *w.card.away;
    back.Values[0] = cardBack == "made"       ? (pay ? 20000 : 30000)
                     : cardBack == "not made" ? 25000
                                              : 12345;
    const qsizetype boxesBefore = w.boxes.shown.size();
    w.read(back);
    const QString word = QString::fromUtf8(w.texts.actionWord);
    const QString said = cardBack == "made"
                             ? QString::fromUtf8(w.texts.successPrefix) + "50.00 元（重新读卡确认）"
                         : cardBack == "not made"
                             ? word + "未完成：50.00 元（重新读卡确认），请按[F5]重新" + word
                             : word + "结果无法确认：卡号 1A2B3C4D 的余额另有变动，此笔留待核对";
    QCOMPARE(w.message()->text(), said);
    QCOMPARE(w.boxes.shown.size(), boxesBefore + 1);
    QCOMPARE(w.boxes.shown.back().request.text, said);
    // Only not made keeps the amount and the action, so that F5 can do the action over.
    QCOMPARE(w.amount()->text(), cardBack == "not made" ? "50.00" : "0.00");
    QCOMPARE(w.moneyAction()->isEnabled(), cardBack == "not made");

    const uint32_t before = w.card.balance();
    w.key(Qt::Key_F5);  // pays the amount not made, once; else nothing
    if (cardBack == "not made") {
        // A second write of 5000 cents: 25000 becomes 20000 on the payment window and 30000 on the
        // recharge window.
        QCOMPARE(w.card.balance(), pay ? before - 5000 : before + 5000);
        QCOMPARE(w.message()->text(), QString::fromUtf8(w.texts.successPrefix) + "50.00 元");
    } else {
        QCOMPARE(w.card.balance(), before);
        // A new amount is a new action on the card read.
        w.amount()->setText("1");
        QVERIFY(w.moneyAction()->isEnabled());
    }
    const Operations operations = w.operations();
    // The writes counted are the lost one, plus the redone one only when the first was not made.
    QCOMPARE(std::count(operations.begin(), operations.end(), w.texts.writeOperation),
             cardBack == "not made" ? 2 : 1);
}

void MoneyWindowTest::closingWithAnUnknownOutcomeAsksFirst_data() {
    AddTerminalColumn();
    AddTerminalRows("answer lost, card gone");
}

void MoneyWindowTest::closingWithAnUnknownOutcomeAsksFirst() {
    QFETCH(Terminal, terminal);
    ShownWindow w(terminal);
    PayLostWithTheCardGone(w, 25000);
    // Scripted answers in order: No to the first close, Yes to the second.
    w.boxes.answers = {QMessageBox::No, QMessageBox::Yes};
    // No keeps the window open, and the question it asked opens with the held text.
    QVERIFY(!w.window->close());
    QVERIFY(w.window->isVisible());
    const MessageBoxRequest& asked = w.boxes.shown.back().request;
    QVERIFY2(asked.text.startsWith(HeldText(w.texts, "1A2B3C4D", "50.00")), qPrintable(asked.text));
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    // Yes lets the second close go through.
    QVERIFY(w.window->close());
}

void MoneyWindowTest::f5PaysOnlyTheCardThatWasRead_data() {
    AddTerminalColumn();
    AddTerminalRows("another card swapped in after F10");
}

// The amount was agreed with the member whose card F10 read: a card swapped in before F5 is
// refused before any value operation, and the amount stays.
void MoneyWindowTest::f5PaysOnlyTheCardThatWasRead() {
    QFETCH(Terminal, terminal);
    ShownWindow w(terminal);
    w.read(MemberCard(25000));
    w.amount()->setText("50");
    // A member card with another serial and 90000 cents replaces the one F10 read.
    w.card.onReader = MemberCard(90000, 0x0BADF00D);
    w.key(Qt::Key_F5);
    // F5 reads again, finds the serial changed and writes nothing, so the swapped card keeps its
    // 90000.
    QCOMPARE(w.operations(), (Operations{"read", "read"}));
    QCOMPARE(w.card.balance(), 90000u);
    QCOMPARE(w.message()->text(), "卡片已更换，请重新读卡！");
    QCOMPARE(w.boxes.shown.back().request.text, "卡片已更换，请重新读卡！");
    QCOMPARE(w.amount()->text(), "50");
    // The action stays off until a new F10 read, while the amount is kept.
    QVERIFY(!w.moneyAction()->isEnabled());
}

void MoneyWindowTest::journalOfACopiedCounterFolderIsSetAsideAndANewOneLinked_data() {
    AddTerminalColumn();
    AddTerminalRows("a copied counter folder");
}

// A bound counter folder copied with its journal, as a second counter is set up: the window says
// on its message line (and in a box) that the journal was kept elsewhere, sets it aside unchanged,
// and journals its payment in a new journal linked to it.
void MoneyWindowTest::journalOfACopiedCounterFolderIsSetAsideAndANewOneLinked() {
    QFETCH(Terminal, terminal);
    namespace fs = std::filesystem;
    QTemporaryDir first;
    // Bind=1 in the journal section, with a shop and counter number, is written before the journal
    // is first made.
    WriteSettingsFile(first.path(),
                      "[KXOption]\r\nShopID=0042\r\nFrontID=07\r\n[KXJournal]\r\nBind=1\r\n");
    const fs::path firstFolder = first.path().toStdString();
    TMemberRecord read;
    read.MemberCode = "1A2B3C4D";
    read.StoreMoney = 25000;
    // Recording one read creates the journal in the first folder, bound to that folder.
    TerminalJournal::ForProgram(firstFolder, "KXNetPayTerminal")
        .RecordRead(TCardCheck::ccOk, read, false);
    QTemporaryDir copied;
    // Into a folder not there yet: on Windows the library refuses to copy into an existing one.
    const QString copiedPath = copied.filePath("counter");
    const fs::path folder = copiedPath.toStdString();
    fs::copy(firstFolder, folder, fs::copy_options::recursive);
    const fs::path journal = folder / "DataBase" / "KXJournal.db";
    const JournalHead original = [&] {  // closed again: Windows moves no open file
        const JournalFile file(journal);
        // Its id and head sequence identify the copied journal, for comparing with the link row
        // later.
        return JournalHead{file.id(), file.HeadSeq(), {}};
    }();

    // The form gets this card layer, so the test drives it directly; w.read would script the idle
    // w.card instead.
    FakeCard card;
    ShownWindow w(terminal, card, copiedPath);
    // The message is read right after construction, before any key, so it is what the window said
    // on start-up.
    const QString said = w.message()->text();
    QVERIFY2(said.contains("was kept by another installation (it is bound to another folder): it "
                           "is set aside as KXJournal.sealed-"),
             qPrintable(said));
    QVERIFY2(said.endsWith("goes on in a new journal linked to it."), qPrintable(said));
    QCOMPARE(w.boxes.shown.size(), 1);
    QCOMPARE(w.boxes.shown.front().request.text, said);

    // F10, then F5 with 1.00 on a 25000-cent card, so that the payment is journalled in the new
    // journal.
    card.onReader = MemberCard(25000);
    w.key(Qt::Key_F10);
    w.amount()->setText("1.00");
    w.key(Qt::Key_F5);
    QVERIFY2(w.message()->text().startsWith(QString::fromUtf8(w.texts.successPrefix)),
             qPrintable(w.message()->text()));
    // The new journal sits at the same path the copied one had.
    const JournalFile linked(journal);
    const std::vector<JournalRow> rows = linked.Rows();
    QVERIFY(rows.size() > 2);
    // The binding to the copied folder comes first, then the link whose serial text parses to the
    // set-aside journal's id and head sequence; the new id differs, and the payment's outcome is
    // the last row.
    QCOMPARE(rows[0].kind, RowKind::Binding);
    QCOMPARE(rows[0].check, PathToUtf8(folder));
    QCOMPARE(rows[1].kind, RowKind::Link);
    const std::optional<JournalHead> before = ParseHeadText(rows[1].serial);
    QVERIFY(before);
    QCOMPARE(HexText(before->id), HexText(original.id));
    QCOMPARE(before->seq, original.seq);
    QVERIFY(linked.id() != original.id);
    QCOMPARE(rows.back().kind, RowKind::Outcome);
}

}  // namespace
}  // namespace kx::test

QTEST_MAIN(kx::test::MoneyWindowTest)
#include "MoneyWindowTest.moc"
