// Both money windows over the real card layer and the simulated reader: the card dump's balance
// after each payment or recharge, and a fault at each step of the transaction.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "MoneyTesting.h"
#ifndef _WIN32  // the capture printer serves POSIX sockets
#include "captureprinter/BackgroundCapture.h"
#include "captureprinter/PrinterStreamDecoder.h"
#endif
#include "card/CardDump.h"
#include "card/ReaderDriver.h"
#include "card/SdkBinding.h"
#include "cardlist/CardListFile.h"
#include "journal/JournalFile.h"
#include "testing/ToolRun.h"

namespace kx::test {
namespace {

using kx::testing::RunTool;
using kx::testing::ToolRun;

// Before the transaction at hand, writes a fault into the simulated reader's script, so that it
// hits that transaction's calls and not the read before it.
class FaultingCardLayer : public CardAccess {
  public:
    explicit FaultingCardLayer(QString faultsFile) : faultsFile_(std::move(faultsFile)) {}

    QByteArray readFault;   // for the read at the start of the action (the second read)
    QByteArray writeFault;  // for the debit or credit

    int Read(int portIndex, std::string_view model, TMemberCardImage& image) override {
        if (++reads_ == 2) {
            script(readFault);
        }
        return CardAccess::Read(portIndex, model, image);
    }
    ValueChange Debit(int portIndex, std::string_view model, uint32_t cents,
                      uint32_t readSerial) override {
        script(writeFault);
        return CardAccess::Debit(portIndex, model, cents, readSerial);
    }
    ValueChange Credit(int portIndex, std::string_view model, uint32_t cents,
                       uint32_t readSerial) override {
        script(writeFault);
        return CardAccess::Credit(portIndex, model, cents, readSerial);
    }

  private:
    void script(const QByteArray& fault) const {
        QFile file(faultsFile_);
        if (!fault.isEmpty() && (!file.open(QIODevice::WriteOnly) || file.write(fault) < 0)) {
            qFatal("cannot write the faults file");
        }
    }

    QString faultsFile_;
    int reads_ = 0;
};

class SimReaderEndToEndTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void init();
    void balanceOnTheCardMovesByExactlyTheAmount_data();
    void balanceOnTheCardMovesByExactlyTheAmount();
    void faultAtEachStepChangesTheCardOnceOrNotAtAll_data();
    void faultAtEachStepChangesTheCardOnceOrNotAtAll();
    void swapsAndLostAnswersAreToldAsTheCardsHoldThem_data();
    void swapsAndLostAnswersAreToldAsTheCardsHoldThem();
    void receiptsArePrintedForSuccessesOnlyAndAgainOnF8_data();
    void receiptsArePrintedForSuccessesOnlyAndAgainOnF8();
    void journalHoldsEachReadIntentAndOutcome_data();
    void journalHoldsEachReadIntentAndOutcome();
    void journalHoldsReadsOfCardsThatFailTheirChecks_data();
    void journalHoldsReadsOfCardsThatFailTheirChecks();
    void journalThatCannotBeWrittenRefusesBeforeTheCard_data();
    void journalThatCannotBeWrittenRefusesBeforeTheCard();
    void journalSwitchedOffWritesNothing();
    void kxauditAddsUpWhatTheWindowsDid();
    void clerkFollowingTheScreenMovesTheCardOnce_data();
    void clerkFollowingTheScreenMovesTheCardOnce();
    void cardSwappedBetweenF10AndF5MovesNeitherCard_data();
    void cardSwappedBetweenF10AndF5MovesNeitherCard();
    void otherWindowsChangingTheCardLeaveTheUnknownPending();
    void twoProgramsPayingAtOnceAccountForEveryCent();
    void blockedCardIsRefusedBeforeAnyValueOperation_data();
    void blockedCardIsRefusedBeforeAnyValueOperation();
    void listThatFailsItsCheckIsNotUsed_data();
    void listThatFailsItsCheckIsNotUsed();

  private:
    void writeCardList(int64_t version, const char* blockedSerial) const;
    QString dumpPath() const { return installation_.filePath("card.mfd"); }
    QString secondDumpPath() const { return installation_.filePath("second.mfd"); }
    QString faultsFile() const { return installation_.filePath("LibaryDir/SimReader/faults"); }
    uint32_t balanceOnCard() const { return balanceOf(dumpPath()); }
    uint32_t balanceOf(const QString& dumpFile) const;
    QString journalFile() const { return installation_.filePath("DataBase/KXJournal.db"); }
    void kxcard(const QStringList& arguments) const;

    QTemporaryDir installation_;
};

constexpr uint32_t kOpeningCents = 25000;
const QByteArray kReaderSettings = "[KXNetDevice]\r\nKXDCOMM=0\r\nKXDTypeID=KXD103\r\n";

void SimReaderEndToEndTest::initTestCase() {
    QVERIFY(installation_.isValid());
    QVERIFY(QDir(installation_.path()).mkpath("LibaryDir"));
    for (const char* library :
         {KX_SIM_KXD100, KX_SIM_KXD101, KX_SIM_KXD102, KX_SIM_KXD103, KX_SIM_KXD104}) {
        const QString name = QFileInfo(library).fileName();
        QVERIFY(QFile::copy(library, installation_.filePath("LibaryDir/" + name)));
    }
    // KXPrintIF and its transports beside the programs, as in an installation.
    for (const QString& library : QString(KX_PRINTIF_FILES).split(',')) {
        const QString name = QFileInfo(library).fileName();
        QVERIFY(QFile::copy(library, installation_.filePath(name)));
    }
    // One process tries both programs, so it binds what both use.
    BindReaderSdk(installation_.path().toStdString(), kPayTerminalOps | kIncTerminalOps);
}

void SimReaderEndToEndTest::init() {
    QFile::remove(faultsFile());
    QFile::remove(dumpPath());
    QFile::remove(secondDumpPath());
    for (const char* file :
         {"DataBase/KXConF.ini", "DataBase/KXJournal.db", "DataBase/KXJournal.db-wal",
          "DataBase/KXJournal.db-shm", "DataBase/KXJournal.db.head", "DataBase/KXCardList.txt"}) {
        // Windows removes no read-only file, as a test before may have left the journal.
        QFile::setPermissions(installation_.filePath(file), QFile::ReadOwner | QFile::WriteOwner);
        QFile::remove(installation_.filePath(file));
    }
    kxcard({"issue", dumpPath(), "--name", "李四", "--balance", "250.00", "--points", "12",
            "--serial", "0A0B0C0D"});
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    QCOMPARE(balanceOnCard(), kOpeningCents);
}

void SimReaderEndToEndTest::kxcard(const QStringList& arguments) const {
    const ToolRun run = RunTool(KX_KXCARD, arguments);
    if (run.exitCode != 0) {
        qFatal("kxcard %s failed: %s", qPrintable(arguments.join(' ')), run.err.constData());
    }
}

uint32_t SimReaderEndToEndTest::balanceOf(const QString& dumpFile) const {
    std::ifstream file(dumpFile.toStdString(), std::ios::binary);
    CardDump dump{};
    file.read(reinterpret_cast<char*>(dump.data()), dump.size());
    if (file.gcount() != static_cast<std::streamsize>(dump.size())) {
        qFatal("the card dump cannot be read");
    }
    return MemberCardImageFromDump(dump).value().Values[0];
}

constexpr Terminal kTerminals[] = {Terminal::Pay, Terminal::Inc};

// The reader call that changes the balance.
QByteArray ValueCall(Terminal terminal) {
    return terminal == Terminal::Pay ? "dc_decrement" : "dc_increment";
}

// F10, the 50元 common amount, F5.
void ReadThenPayFifty(const ShownWindow& w) {
    w.key(Qt::Key_F10);
    QCOMPARE(w.message()->text(), "读取会员数据成功！");
    QTest::mouseClick(w.find<QLabel>("Label3"), Qt::LeftButton);
    w.key(Qt::Key_F5);
}

QTestData& NewRow(Terminal terminal, const QString& name) {
    const QString prefix = terminal == Terminal::Pay ? "pay " : "recharge ";
    return QTest::newRow(qPrintable(prefix + name)) << terminal;
}

// The only column: the window, for a test that goes alike in both.
void RowPerTerminal(const QString& name) {
    QTest::addColumn<Terminal>("terminal");
    for (const Terminal terminal : kTerminals) {
        NewRow(terminal, name);
    }
}

void SimReaderEndToEndTest::balanceOnTheCardMovesByExactlyTheAmount_data() {
    QTest::addColumn<Terminal>("terminal");
    QTest::addColumn<QStringList>("amounts");
    QTest::addColumn<std::vector<uint32_t>>("cents");
    for (const Terminal terminal : kTerminals) {
        NewRow(terminal, "one after another")
            << QStringList{"0.29", "1.15", "100.00", "12.345", "0"}
            << std::vector<uint32_t>{29, 115, 10000, 1234, 0};
    }
}

void SimReaderEndToEndTest::balanceOnTheCardMovesByExactlyTheAmount() {
    QFETCH(Terminal, terminal);
    QFETCH(QStringList, amounts);
    QFETCH(std::vector<uint32_t>, cents);
    CardAccess cardLayer;
    ShownWindow w(terminal, cardLayer, installation_.path());
    uint32_t expected = kOpeningCents;
    for (qsizetype i = 0; i < amounts.size(); ++i) {
        w.key(Qt::Key_F10);
        QCOMPARE(w.message()->text(), "读取会员数据成功！");
        QCOMPARE(w.find<QLineEdit>("etMemberName")->text(), "李四");
        w.amount()->setText(amounts[i]);
        const QString amountText = w.amount()->text();
        w.key(Qt::Key_F5);
        expected = terminal == Terminal::Pay ? expected - cents[i] : expected + cents[i];
        QCOMPARE(balanceOnCard(), expected);
        QCOMPARE(w.message()->text(),
                 QString::fromUtf8(w.texts.successPrefix) + amountText + " 元");
        QCOMPARE(w.balance()->text(), QString::number(expected / 100.0, 'f', 2));
        // The card was halted: it answers again only once it is presented anew.
        kxcard({"place", dumpPath(), "--dist", installation_.path()});
    }
}

void SimReaderEndToEndTest::faultAtEachStepChangesTheCardOnceOrNotAtAll_data() {
    QTest::addColumn<Terminal>("terminal");
    QTest::addColumn<QByteArray>("readFault");
    QTest::addColumn<QByteArray>("writeFault");
    QTest::addColumn<bool>("changed");
    QTest::addColumn<QString>("message");  // empty: the window's own failure or success text
    const QString readFailed = QString::fromUtf8(kReadFailedMessage);
    for (const Terminal terminal : kTerminals) {
        const QByteArray value = ValueCall(terminal);
        const auto row = [&](const QByteArray& name) -> QTestData& {
            return NewRow(terminal, QString::fromLatin1(name));
        };
        row("no fault") << QByteArray() << QByteArray() << true << QString();
        // the read at the start of the action
        for (const QByteArray& call :
             QByteArrayList{"dc_card", "dc_authentication", "dc_read", "dc_readval"}) {
            row("read: " + call + " fails") << "fail " + call + " 1\n"
                                            << QByteArray() << false << readFailed;
        }
        row("read: card leaves after dc_card")
            << QByteArray("leave dc_card\n") << QByteArray() << false << readFailed;
        // the debit or credit
        for (const QByteArray& call :
             QByteArrayList{"dc_card", "dc_load_key", "dc_authentication", "dc_readval", value}) {
            row("write: " + call + " fails") << QByteArray() << "fail " + call + " 1\n"
                                             << false << QString();
        }
        for (const QByteArray& call : QByteArrayList{"dc_halt", "dc_beep", "dc_exit"}) {
            row("write: " + call + " fails") << QByteArray() << "fail " + call + " 1\n"
                                             << true << QString();
        }
        row("write: card leaves after dc_card")
            << QByteArray() << QByteArray("leave dc_card\n") << false << QString();
        row("write: card leaves after dc_authentication")
            << QByteArray() << QByteArray("leave dc_authentication\n") << false << QString();
        row("write: card leaves after " + value) << QByteArray() << "leave " + value + "\n"
                                                 << true << QString();
    }
}

void SimReaderEndToEndTest::faultAtEachStepChangesTheCardOnceOrNotAtAll() {
    QFETCH(Terminal, terminal);
    QFETCH(QByteArray, readFault);
    QFETCH(QByteArray, writeFault);
    QFETCH(bool, changed);
    QFETCH(QString, message);
    FaultingCardLayer cardLayer(faultsFile());
    cardLayer.readFault = readFault;
    cardLayer.writeFault = writeFault;
    ShownWindow w(terminal, cardLayer, installation_.path());
    ReadThenPayFifty(w);

    const uint32_t moved = changed ? 5000 : 0;
    QCOMPARE(balanceOnCard(),
             terminal == Terminal::Pay ? kOpeningCents - moved : kOpeningCents + moved);
    const QString said = changed ? QString::fromUtf8(w.texts.successPrefix) + "50.00 元"
                         : message.isEmpty() ? QString::fromUtf8(w.texts.failureMessage)
                                             : message;
    QCOMPARE(w.message()->text(), said);
    QCOMPARE(w.balance()->text(),
             changed ? (terminal == Terminal::Pay ? "200.00" : "300.00") : "250.00");
    QVERIFY(!w.moneyAction()->isEnabled());
}

// A second card placed on the reader in the middle of an action (another card in the field, or
// the same card changed by another counter), and a reader that loses the answer to the value
// operation. Each time the window says what the cards then hold; the amount stays when nothing
// is settled.
void SimReaderEndToEndTest::swapsAndLostAnswersAreToldAsTheCardsHoldThem_data() {
    QTest::addColumn<Terminal>("terminal");
    QTest::addColumn<QString>("secondSerial");  // the second card, issued when not empty
    QTest::addColumn<QString>("secondBalance");
    QTest::addColumn<QByteArray>("readFault");
    QTest::addColumn<QByteArray>("writeFault");
    QTest::addColumn<int>("cardMoved");  // cents the first card moved by, in the action's way
    QTest::addColumn<QString>("said");   // other, low, high, confirmed, unknown, failed
    const QByteArray placeSecond = "place " + secondDumpPath().toUtf8() + " after ";
    for (const Terminal terminal : kTerminals) {
        const QByteArray value = ValueCall(terminal);
        const auto row = [&](const char* name) -> QTestData& {
            return NewRow(terminal, QString::fromLatin1(name));
        };
        row("other card, less than the amount, placed after the action's read")
            << "01020304"
            << "10.00" << placeSecond + "dc_exit\n"
            << QByteArray() << 0 << "other";
        row("other card, more than the amount, placed after the action's read")
            << "01020304"
            << "300.00" << placeSecond + "dc_exit\n"
            << QByteArray() << 0 << "other";
        row("other card placed after the write selected the card")
            << "01020304"
            << "300.00" << QByteArray() << placeSecond + "dc_card\n"
            << 0 << "other";
        row("answer to the value operation lost, card stays")
            << QString() << QString() << QByteArray() << "lose " + value + " 1\n"
            << 5000 << "confirmed";
        row("answer lost and the card leaves") << QString() << QString() << QByteArray()
                                               << "lose " + value + " 1\nleave " + value + "\n"
                                               << 5000 << "unknown";
        row("reader refuses the value operation")
            << QString() << QString() << QByteArray() << "fail " + value + " 8\n"
            << 0 << "failed";
    }
    // The same card, its balance changed by another counter between the read and the write.
    NewRow(Terminal::Pay, "balance lowered below the amount after the read")
        << "0A0B0C0D"
        << "10.00" << placeSecond + "dc_exit\n"
        << QByteArray() << 0 << "low";
    NewRow(Terminal::Inc, "balance raised near the top after the read")
        << "0A0B0C0D"
        << "42949672.00" << placeSecond + "dc_exit\n"
        << QByteArray() << 0 << "high";
}

void SimReaderEndToEndTest::swapsAndLostAnswersAreToldAsTheCardsHoldThem() {
    QFETCH(Terminal, terminal);
    QFETCH(QString, secondSerial);
    QFETCH(QString, secondBalance);
    QFETCH(QByteArray, readFault);
    QFETCH(QByteArray, writeFault);
    QFETCH(int, cardMoved);
    QFETCH(QString, said);
    uint32_t secondCents = 0;
    if (!secondSerial.isEmpty()) {
        kxcard({"issue", secondDumpPath(), "--name", "王五", "--balance", secondBalance, "--serial",
                secondSerial});
        secondCents = balanceOf(secondDumpPath());
    }
    FaultingCardLayer cardLayer(faultsFile());
    cardLayer.readFault = readFault;
    cardLayer.writeFault = writeFault;
    ShownWindow w(terminal, cardLayer, installation_.path());
    ReadThenPayFifty(w);

    const bool pay = terminal == Terminal::Pay;
    const uint32_t moved = static_cast<uint32_t>(cardMoved);
    QCOMPARE(balanceOnCard(), pay ? kOpeningCents - moved : kOpeningCents + moved);
    if (!secondSerial.isEmpty()) {
        QCOMPARE(balanceOf(secondDumpPath()), secondCents);
    }
    const QString success = QString::fromUtf8(w.texts.successPrefix) + "50.00 元";
    const QMap<QString, QString> texts{
        {"other", "卡片已更换，请重新读卡！"},
        {"low", "可用金额不够，不能完成支付操作！"},
        {"high", "充值后余额将超过 42949672.95 元，不能完成充值操作！"},
        {"confirmed", success + "（重新读卡确认）"},
        {"unknown", HeldText(w.texts, "0A0B0C0D", "50.00")},
        {"failed", QString::fromUtf8(w.texts.failureMessage)},
    };
    QCOMPARE(w.message()->text(), texts.value(said));
    QCOMPARE(w.boxes.shown.size(), 1);
    QCOMPARE(w.boxes.shown.front().request.text, texts.value(said));
    // Only a settled outcome clears the amount: a success, or a failure the card confirms.
    const bool settled = said == "confirmed" || said == "failed";
    QCOMPARE(w.amount()->text(), settled ? "0.00" : "50.00");
    QVERIFY(!w.moneyAction()->isEnabled());
}

void SimReaderEndToEndTest::receiptsArePrintedForSuccessesOnlyAndAgainOnF8_data() {
    RowPerTerminal("receipts");
}

// With PrintReceipt=1 and the front printer a capture printer: one receipt per success, none
// for a failure or a refusal, and a printer that is away costs the receipt, never the money.
void SimReaderEndToEndTest::receiptsArePrintedForSuccessesOnlyAndAgainOnF8() {
#ifdef _WIN32
    QSKIP("the capture printer serves POSIX sockets only");
#else
    QFETCH(Terminal, terminal);
    std::optional<BackgroundCapture> printer(std::in_place);
    const auto writeSettings = [&](uint16_t port) {
        WriteSettingsFile(installation_.path(),
                          "[KXNetDevice]\r\nKXDCOMM=0\r\nKXDTypeID=KXD103\r\n"
                          "[PrintIF]\r\nFPrinter1IP=127.0.0.1\r\nFPrinter1Port=" +
                              QByteArray::number(port) + "\r\nPrintReceipt=1\r\n");
    };
    writeSettings(printer->Port());
    FaultingCardLayer cardLayer(faultsFile());
    ShownWindow w(terminal, cardLayer, installation_.path());
    const QString word = terminal == Terminal::Pay ? "消费凭条" : "充值凭条";

    ReadThenPayFifty(w);  // a success: one receipt
    auto received = printer->WaitForClosed(1);
    QVERIFY(received.has_value());
    const QString receipt = QString::fromStdString(DescribePrinterBytes(received->front()));
    QVERIFY2(receipt.contains(word) && receipt.contains("0A0B0C0D"), qPrintable(receipt));
    QVERIFY(w.find<QAction>("atReprint")->isEnabled());

    // A failure or a refusal prints nothing and leaves nothing to print again.
    kxcard({"issue", secondDumpPath(), "--balance", "300.00", "--serial", "01020304"});
    const QByteArray otherCard = "place " + secondDumpPath().toUtf8() + " after dc_card\n";
    for (const QByteArray& fault : {QByteArray("fail dc_card 1\n"), otherCard}) {
        kxcard({"place", dumpPath(), "--dist", installation_.path()});
        cardLayer.writeFault = fault;
        ReadThenPayFifty(w);
        QCOMPARE(w.message()->text(), fault == otherCard
                                          ? QStringLiteral("卡片已更换，请重新读卡！")
                                          : QString::fromUtf8(w.texts.failureMessage));
        QVERIFY(!w.find<QAction>("atReprint")->isEnabled());
        QVERIFY(!printer->WaitForClosed(2, std::chrono::milliseconds(300)));
    }

    // A success that only the read after it confirmed prints its receipt too.
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    cardLayer.writeFault = "lose " + ValueCall(terminal) + " 1\n";
    ReadThenPayFifty(w);
    QVERIFY2(w.boxes.shown.back().request.text.endsWith("（重新读卡确认）"),
             qPrintable(w.boxes.shown.back().request.text));
    received = printer->WaitForClosed(2);
    QVERIFY(received.has_value());
    QVERIFY(QString::fromStdString(DescribePrinterBytes(received->back())).contains(word));

    // The printer goes away: the money still moves, the line says the receipt failed.
    const uint16_t port = printer->Port();
    printer.reset();
    cardLayer.writeFault.clear();
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    const uint32_t before = balanceOnCard();
    ReadThenPayFifty(w);
    QCOMPARE(balanceOnCard(), terminal == Terminal::Pay ? before - 5000 : before + 5000);
    QCOMPARE(w.boxes.shown.back().request.text,
             QString::fromUtf8(w.texts.successPrefix) + "50.00 元");
    QCOMPARE(w.message()->text(), "凭条打印失败");

    // Back on its port, F8 prints the same receipt again.
    printer.emplace(0, port);
    w.key(Qt::Key_F8);
    received = printer->WaitForClosed(1);
    QVERIFY(received.has_value());
    const QString again = QString::fromStdString(DescribePrinterBytes(received->front()));
    QVERIFY2(again.contains(word) && again.contains("重打"), qPrintable(again));
#endif
}

// What one row of the journal says, in short: kind, then outcome or refusal where there is one.
QString RowSummary(const JournalRow& row) {
    switch (row.kind) {
        case RowKind::Observation:
            return "observation " + QString::number(row.balance.value_or(0));
        case RowKind::Intent:
            return "intent " + QString::number(row.amount);
        case RowKind::Outcome:
            return "outcome " + QString::number(static_cast<int>(*row.outcome)) + "/" +
                   QString::number(static_cast<int>(row.refusal));
        case RowKind::Confirmation:
            return "confirmation " + QString::number(static_cast<int>(*row.settlement));
        case RowKind::Link:
            return "link";
        case RowKind::Binding:
            break;
    }
    return "binding";
}

void SimReaderEndToEndTest::journalHoldsEachReadIntentAndOutcome_data() {
    QTest::addColumn<Terminal>("terminal");
    QTest::addColumn<QByteArray>("readFault");
    QTest::addColumn<QByteArray>("writeFault");
    QTest::addColumn<QStringList>("rows");  // after the F10 read's observation
    const QByteArray placeLow = "place " + secondDumpPath().toUtf8() + " after dc_exit\n";
    for (const Terminal terminal : kTerminals) {
        const bool pay = terminal == Terminal::Pay;
        const QByteArray value = ValueCall(terminal);
        const QString after = pay ? "20000" : "30000";
        NewRow(terminal, "done") << QByteArray() << QByteArray()
                                 << QStringList{"observation 25000", "intent 5000", "outcome 1/0"};
        NewRow(terminal, "failed")
            << QByteArray() << "fail " + value + " 8\n"
            << QStringList{"observation 25000", "intent 5000", "outcome 4/0", "confirmation 2"};
        NewRow(terminal, "answer lost, confirmed by the read after it")
            << QByteArray() << "lose " + value + " 1\n"
            << QStringList{"observation 25000", "intent 5000", "outcome 4/0", "confirmation 1"};
        NewRow(terminal, "answer lost, card gone")
            << QByteArray() << "lose " + value + " 1\nleave " + value + "\n"
            << QStringList{"observation 25000", "intent 5000", "outcome 4/0"};
        NewRow(terminal, "not sent")
            << QByteArray() << QByteArray("fail dc_card 1\n")
            << QStringList{"observation 25000", "intent 5000", "outcome 3/0"};
    }
    NewRow(Terminal::Pay, "refused in the session")
        << placeLow << QByteArray()
        << QStringList{"observation 25000", "intent 5000", "outcome 2/2"};
}

// Driven through the payment and recharge windows on the simulated reader: the rows the journal
// holds after one action, each committed in order.
void SimReaderEndToEndTest::journalHoldsEachReadIntentAndOutcome() {
    QFETCH(Terminal, terminal);
    QFETCH(QByteArray, readFault);
    QFETCH(QByteArray, writeFault);
    QFETCH(QStringList, rows);
    kxcard({"issue", secondDumpPath(), "--balance", "10.00", "--serial", "0A0B0C0D"});
    WriteSettingsFile(installation_.path(), kReaderSettings);
    FaultingCardLayer cardLayer(faultsFile());
    cardLayer.readFault = readFault;
    cardLayer.writeFault = writeFault;
    ShownWindow w(terminal, cardLayer, installation_.path());
    ReadThenPayFifty(w);

    QStringList held;
    for (const JournalRow& row : JournalFile(journalFile().toStdString()).Rows()) {
        held << RowSummary(row);
    }
    QCOMPARE(held.value(1), "observation 25000");  // the action's own read
    held.removeAt(1);
    QCOMPARE(held, rows);
}

void SimReaderEndToEndTest::journalHoldsReadsOfCardsThatFailTheirChecks_data() {
    RowPerTerminal("scheme code not ours");
}

// A read that reached the card but whose checks failed is a read all the same: each is journaled
// with its check and without a balance, and the action refused on it writes no intent.
void SimReaderEndToEndTest::journalHoldsReadsOfCardsThatFailTheirChecks() {
    QFETCH(Terminal, terminal);
    kxcard({"issue", dumpPath(), "--balance", "250.00", "--serial", "0A0B0C0D", "--scheme", "99"});
    WriteSettingsFile(installation_.path(), kReaderSettings);
    CardAccess cardLayer;
    ShownWindow w(terminal, cardLayer, installation_.path());
    w.key(Qt::Key_F10);
    QCOMPARE(w.message()->text(), QString::fromUtf8(CardCheckMessage(TCardCheck::ccNotSchemeCard)));
    QTest::mouseClick(w.find<QLabel>("Label3"), Qt::LeftButton);
    w.key(Qt::Key_F5);
    QCOMPARE(balanceOnCard(), kOpeningCents);

    QVERIFY(QFile::exists(journalFile()));
    const std::vector<JournalRow> rows = JournalFile(journalFile().toStdString()).Rows();
    QCOMPARE(rows.size(), size_t{2});  // F10, and the read at the start of F5
    for (const JournalRow& row : rows) {
        QCOMPARE(RowSummary(row), "observation 0");
        QCOMPARE(QString::fromStdString(row.serial), "0A0B0C0D");
        QCOMPARE(QString::fromStdString(row.check), "ccNotSchemeCard");
        QVERIFY(!row.balance.has_value());
    }
}

void SimReaderEndToEndTest::journalThatCannotBeWrittenRefusesBeforeTheCard_data() {
    QTest::addColumn<QByteArray>("journalKeys");  // section [KXJournal]
    QTest::addColumn<QString>("spoil");           // done to the journal file: read-only, damaged
    QTest::addColumn<QString>("why");             // in the refusal
    QTest::newRow("folder missing")
        << QByteArray("File=NoSuchFolder\\KXJournal.db\r\n") << QString() << "NoSuchFolder";
    QTest::newRow("file read-only after the first read") << QByteArray() << "read-only"
                                                         << "the file is read-only";
    QTest::newRow("file damaged before the start") << QByteArray() << "damaged"
                                                   << "it is not a journal";
}

// The payment is refused before any card call, naming the file and why; the read goes on, its
// line saying that the journal was not written. A journal found broken at start is told in a box.
void SimReaderEndToEndTest::journalThatCannotBeWrittenRefusesBeforeTheCard() {
    QFETCH(QByteArray, journalKeys);
    QFETCH(QString, spoil);
    QFETCH(QString, why);
    WriteSettingsFile(installation_.path(), kReaderSettings + "[KXJournal]\r\n" + journalKeys);
    if (spoil == "damaged") {
        QFile file(journalFile());
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(QByteArray(8192, 'x')) == 8192);
    }
    FaultingCardLayer cardLayer(faultsFile());
    ShownWindow w(Terminal::Pay, cardLayer, installation_.path());
    QCOMPARE(w.boxes.shown.size(), spoil == "damaged" ? 1 : 0);
    w.key(Qt::Key_F10);
    QCOMPARE(w.find<QLineEdit>("etMemberName")->text(), "李四");
    if (spoil == "read-only") {
        QCOMPARE(w.message()->text(), "读取会员数据成功！");
        QVERIFY(QFile::setPermissions(journalFile(), QFile::ReadOwner | QFile::ReadGroup));
    } else {
        QVERIFY2(w.message()->text().contains("KXJournal.db"), qPrintable(w.message()->text()));
    }
    QTest::mouseClick(w.find<QLabel>("Label3"), Qt::LeftButton);
    w.key(Qt::Key_F5);
    QCOMPARE(balanceOnCard(), kOpeningCents);
    QVERIFY(!w.boxes.shown.empty());
    const QString refusal = w.boxes.shown.back().request.text;
    QVERIFY2(refusal.contains("KXJournal.db") && refusal.contains(why), qPrintable(refusal));
    QCOMPARE(w.message()->text(), refusal);
    QCOMPARE(w.amount()->text(), "50.00");
}

void SimReaderEndToEndTest::journalSwitchedOffWritesNothing() {
    WriteSettingsFile(installation_.path(), kReaderSettings + "[KXJournal]\r\nEnabled=0\r\n");
    FaultingCardLayer cardLayer(faultsFile());
    ShownWindow off(Terminal::Pay, cardLayer, installation_.path());
    ReadThenPayFifty(off);
    QCOMPARE(balanceOnCard(), kOpeningCents - 5000);
    QVERIFY(!QFile::exists(journalFile()));
}

// kxaudit over the journal the windows wrote: the day's totals are what the cards moved by, and
// a card whose balance was raised by hand between two reads is named.
void SimReaderEndToEndTest::kxauditAddsUpWhatTheWindowsDid() {
    WriteSettingsFile(installation_.path(), kReaderSettings);
    kxcard({"issue", secondDumpPath(), "--balance", "30.00", "--serial", "01020304"});
    const uint32_t firstBefore = balanceOnCard();
    const uint32_t secondBefore = balanceOf(secondDumpPath());
    FaultingCardLayer cardLayer(faultsFile());
    const auto act = [&](Terminal terminal, const QString& dump, const QString& amount,
                         const QByteArray& fault = {}) {
        kxcard({"place", dump, "--dist", installation_.path()});
        cardLayer.writeFault = fault;
        ShownWindow w(terminal, cardLayer, installation_.path());
        w.key(Qt::Key_F10);
        QCOMPARE(w.message()->text(), "读取会员数据成功！");
        w.amount()->setText(amount);
        w.key(Qt::Key_F5);
    };
    act(Terminal::Pay, dumpPath(), "50.00");
    act(Terminal::Pay, dumpPath(), "50.00", "fail dc_decrement 8\n");
    act(Terminal::Pay, dumpPath(), "12.34", "lose dc_decrement 1\n");
    act(Terminal::Pay, secondDumpPath(), "0.29");
    act(Terminal::Inc, secondDumpPath(), "100.00");
    {
        // Left unknown, then settled by its own window when the card is back.
        kxcard({"place", dumpPath(), "--dist", installation_.path()});
        cardLayer.writeFault = "lose dc_increment 1\nleave dc_increment\n";
        ShownWindow w(Terminal::Inc, cardLayer, installation_.path());
        w.key(Qt::Key_F10);
        w.amount()->setText("0.01");
        w.key(Qt::Key_F5);
        kxcard({"place", dumpPath(), "--dist", installation_.path()});
        w.key(Qt::Key_F10);
        QCOMPARE(w.message()->text(), "成功充值：0.01 元（重新读卡确认）");
    }
    act(Terminal::Pay, dumpPath(), "1.00");
    const qint64 moved = (qint64{balanceOnCard()} - firstBefore) +
                         (qint64{balanceOf(secondDumpPath())} - secondBefore);
    QCOMPARE(moved, qint64{-5000 - 1234 - 29 + 10000 + 1 - 100});

    const QString journal = journalFile();
    const ToolRun report =
        RunTool(KX_KXAUDIT, {"report", "--journal", journal, "--by", "day", "--format", "json"});
    QVERIFY2(report.exitCode == 0, report.err.constData());
    const QJsonObject answer = QJsonDocument::fromJson(report.out).object();
    QVERIFY2(!answer.value("rows").toArray().isEmpty(), report.out.constData());
    const QJsonObject total = answer.value("totals").toObject();
    QCOMPARE(total.value("recharges_sum_cents").toInteger() -
                 total.value("payments_sum_cents").toInteger(),
             moved);
    QCOMPARE(total.value("payments").toInteger(), qint64{4});
    QCOMPARE(total.value("recharges").toInteger(), qint64{2});
    QCOMPARE(total.value("failed").toInteger(), qint64{1});
    QCOMPARE(total.value("unknown").toInteger(), qint64{0});

    const ToolRun whole = RunTool(KX_KXAUDIT, {"cards", "--journal", journal});
    QVERIFY2(whole.exitCode == 0, whole.out.constData());

    // Raised by hand: the same serial written anew with more on it, then read.
    kxcard({"issue", dumpPath(), "--balance", "999.00", "--serial", "0A0B0C0D"});
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    {
        ShownWindow w(Terminal::Pay, cardLayer, installation_.path());
        w.key(Qt::Key_F10);
    }
    const ToolRun raised = RunTool(KX_KXAUDIT, {"cards", "--journal", journal});
    QVERIFY2(raised.exitCode == 1, raised.out.constData());
    const QString findings = QString::fromUtf8(raised.out);
    QVERIFY2(findings.contains("\nraised (") && findings.contains("balance 999.00 at J1#"),
             raised.out.constData());
    QVERIFY2(findings.contains("1 does not add up"), raised.out.constData());
}

// kxaudit's answer on the test's journal.
ToolRun Kxaudit(const QString& journal, const QStringList& arguments) {
    return RunTool(KX_KXAUDIT,
                   QStringList{arguments.front(), "--journal", journal} + arguments.mid(1));
}

// The day's totals of kxaudit report.
QJsonObject ReportTotal(const QString& journal) {
    const ToolRun report = Kxaudit(journal, {"report", "--format", "json"});
    if (report.exitCode != 0) {
        qFatal("kxaudit report failed: %s", report.err.constData());
    }
    return QJsonDocument::fromJson(report.out).object().value("totals").toObject();
}

void SimReaderEndToEndTest::clerkFollowingTheScreenMovesTheCardOnce_data() {
    QTest::addColumn<Terminal>("terminal");
    QTest::addColumn<QByteArray>("fault");  // on the value operation, and the card leaves
    QTest::addColumn<bool>("made");
    for (const Terminal terminal : kTerminals) {
        const QByteArray value = ValueCall(terminal);
        NewRow(terminal, "answer lost, it was made")
            << "lose " + value + " 1\nleave " + value + "\n"
            << true;
        // A refused call runs no fault after it: the card leaves at the close of the reader.
        NewRow(terminal, "refused, it was not made") << "fail " + value + " 1\nleave dc_exit\n"
                                                     << false;
    }
}

// The value operation's answer is lost and the card leaves; the clerk does what the screen says:
// puts the card back, F10, then F5. The card moves by exactly one amount, and the journal says
// so with nothing left pending.
void SimReaderEndToEndTest::clerkFollowingTheScreenMovesTheCardOnce() {
    QFETCH(Terminal, terminal);
    QFETCH(QByteArray, fault);
    QFETCH(bool, made);
    WriteSettingsFile(installation_.path(), kReaderSettings);
    FaultingCardLayer cardLayer(faultsFile());
    cardLayer.writeFault = fault;
    ShownWindow w(terminal, cardLayer, installation_.path());
    ReadThenPayFifty(w);
    QCOMPARE(w.message()->text(), HeldText(w.texts, "0A0B0C0D", "50.00"));

    cardLayer.writeFault.clear();
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    w.key(Qt::Key_F10);
    const QString word = QString::fromUtf8(w.texts.actionWord);
    const QString said = made
                             ? QString::fromUtf8(w.texts.successPrefix) + "50.00 元（重新读卡确认）"
                             : word + "未完成：50.00 元（重新读卡确认），请按[F5]重新" + word;
    QCOMPARE(w.message()->text(), said);
    QCOMPARE(w.boxes.shown.back().request.text, said);
    w.key(Qt::Key_F5);

    const bool pay = terminal == Terminal::Pay;
    QCOMPARE(balanceOnCard(), pay ? kOpeningCents - 5000 : kOpeningCents + 5000);
    const QJsonObject total = ReportTotal(journalFile());
    QCOMPARE(total.value(pay ? "payments_sum_cents" : "recharges_sum_cents").toInteger(), 5000);
    QCOMPARE(total.value("unknown").toInteger(), 0);
    QCOMPARE(total.value("failed").toInteger(), made ? 0 : 1);
    QCOMPARE(Kxaudit(journalFile(), {"pending"}).out, "Nothing pending.\n");
}

void SimReaderEndToEndTest::cardSwappedBetweenF10AndF5MovesNeitherCard_data() {
    RowPerTerminal("another card placed after F10");
}

void SimReaderEndToEndTest::cardSwappedBetweenF10AndF5MovesNeitherCard() {
    QFETCH(Terminal, terminal);
    kxcard({"issue", secondDumpPath(), "--name", "王五", "--balance", "300.00", "--serial",
            "01020304"});
    CardAccess cardLayer;
    ShownWindow w(terminal, cardLayer, installation_.path());
    w.key(Qt::Key_F10);
    QTest::mouseClick(w.find<QLabel>("Label3"), Qt::LeftButton);
    kxcard({"place", secondDumpPath(), "--dist", installation_.path()});
    w.key(Qt::Key_F5);
    QCOMPARE(balanceOnCard(), kOpeningCents);
    QCOMPARE(balanceOf(secondDumpPath()), 30000u);
    QCOMPARE(w.message()->text(), "卡片已更换，请重新读卡！");
    QCOMPARE(w.amount()->text(), "50.00");
}

// Two payment windows and a recharge window of one installation. A payment made whose answer was
// lost; then, before its card comes back to its window, 40.00 paid at the other payment window and
// 90.00 recharged: the card is back at the first balance by coincidence, and nothing may settle
// the payment but a person.
void SimReaderEndToEndTest::otherWindowsChangingTheCardLeaveTheUnknownPending() {
    WriteSettingsFile(installation_.path(), kReaderSettings);
    FaultingCardLayer lostLayer(faultsFile());
    lostLayer.writeFault = "lose dc_decrement 1\nleave dc_decrement\n";
    ShownWindow lost(Terminal::Pay, lostLayer, installation_.path());
    ReadThenPayFifty(lost);
    QCOMPARE(balanceOnCard(), kOpeningCents - 5000);

    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    CardAccess cardLayer;
    {
        ShownWindow other(Terminal::Pay, cardLayer, installation_.path());
        other.key(Qt::Key_F10);  // reads 200.00: it settles nothing of the other window
        other.amount()->setText("40");
        other.key(Qt::Key_F5);
        QCOMPARE(other.message()->text(), "成功支付：40 元");
    }
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    {
        ShownWindow recharge(Terminal::Inc, cardLayer, installation_.path());
        recharge.key(Qt::Key_F10);
        recharge.amount()->setText("90");
        recharge.key(Qt::Key_F5);
    }
    QCOMPARE(balanceOnCard(), kOpeningCents);

    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    lost.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(lost.window.get()));
    lost.key(Qt::Key_F10);
    QCOMPARE(lost.message()->text(),
             "支付结果无法确认：卡号 0A0B0C0D 的余额另有变动，此笔留待核对");
    QCOMPARE(lost.amount()->text(), "0.00");
    QVERIFY(!lost.moneyAction()->isEnabled());

    const QJsonObject total = ReportTotal(journalFile());
    QCOMPARE(total.value("unknown").toInteger(), 1);
    QCOMPARE(total.value("failed").toInteger(), 0);
    const ToolRun pending = Kxaudit(journalFile(), {"pending", "--format", "csv"});
    QCOMPARE(pending.out.count('\n'), 2);  // the heading and the payment
    QVERIFY2(pending.out.contains("0A0B0C0D,payment,50.00,250.00,unknown"),
             pending.out.constData());
}

// Two processes of one installation pay from one card at once, each until the card refuses.
// The reader serves one of them from open to close, so no debit is lined up with the other's
// balance read: the card never wraps below zero and it moved by what the two say they paid.
void SimReaderEndToEndTest::twoProgramsPayingAtOnceAccountForEveryCent() {
#ifdef _WIN32
    QSKIP("forks the paying programs");
#else
    constexpr uint32_t kCents = 700;  // 250.00 is no multiple of it: the last debit is refused
    // The cases whose dc_exit failed left their handles open, and an open handle holds the
    // reader: this process closes them before the two programs start.
    for (int32_t handle = 1; handle <= 64; ++handle) {
        ReaderExit(handle, "KXD103");
    }
    int start[2];
    QVERIFY(::pipe(start) == 0);
    pid_t children[2];
    for (pid_t& child : children) {
        child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char go = 0;
            const bool started = ::read(start[0], &go, 1) == 0;  // both start at the close
            int paid = 0;
            for (int attempt = 0; started && attempt < 200; ++attempt) {
                TMemberCardImage image;
                if (ReadMemberCard(0, "KXD103", image) != 0) {
                    continue;  // busy a moment too long: read again
                }
                ValueChange change;
                DecMemberCard(0, "KXD103", kCents, image.Serial, &change);
                if (change.outcome == CardOutcome::Done) {
                    ++paid;
                } else if (change.outcome == CardOutcome::BalanceTooLow) {
                    break;
                }
            }
            ::_exit(paid);
        }
    }
    ::close(start[0]);
    ::close(start[1]);
    int paid = 0;
    for (const pid_t child : children) {
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        paid += WEXITSTATUS(status);
    }
    QCOMPARE(balanceOnCard(), kOpeningCents % kCents);
    QCOMPARE(uint32_t(paid) * kCents, kOpeningCents - balanceOnCard());
#endif
}

const QByteArray kCentralSettings = kReaderSettings + "[KXJournal]\r\nCentral=1\r\n";
const char* kLossReason = "挂失 2026-12-01";

// The card list as kxaudit pull leaves it, made by hand.
void SimReaderEndToEndTest::writeCardList(int64_t version, const char* blockedSerial) const {
    CardList list;
    list.version = version;
    list.blocked[blockedSerial] = kLossReason;
    WriteCardListFile(CardListFilePath(installation_.path().toStdString()), list);
}

void SimReaderEndToEndTest::blockedCardIsRefusedBeforeAnyValueOperation_data() {
    QTest::addColumn<Terminal>("terminal");
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<bool>("listedBeforeF10");  // else between F10 and F5
    QTest::addColumn<bool>("refused");
    for (const Terminal terminal : kTerminals) {
        NewRow(terminal, "blocked when F10 reads it") << kCentralSettings << true << true;
        NewRow(terminal, "blocked between F10 and F5") << kCentralSettings << false << true;
        NewRow(terminal, "a list without Central=1 is not looked at")
            << kReaderSettings << true << false;
    }
}

// Refused at the read, on the line and in a box, with the reason; journaled; F5 stays off, and
// a card blocked after F10 is refused by the read at the start of F5, before any card write.
void SimReaderEndToEndTest::blockedCardIsRefusedBeforeAnyValueOperation() {
    QFETCH(Terminal, terminal);
    QFETCH(QByteArray, settings);
    QFETCH(bool, listedBeforeF10);
    QFETCH(bool, refused);
    WriteSettingsFile(installation_.path(), settings);
    if (listedBeforeF10) {
        writeCardList(3, "0A0B0C0D");
    }
    CardAccess cardLayer;
    ShownWindow w(terminal, cardLayer, installation_.path());
    const QString refusal = "此卡已停用：" + QString::fromUtf8(kLossReason);
    w.key(Qt::Key_F10);
    QCOMPARE(w.find<QLineEdit>("etMemberCode")->text(), "0A0B0C0D");
    QCOMPARE(w.message()->text(), refused && listedBeforeF10 ? refusal : "读取会员数据成功！");
    QCOMPARE(w.moneyAction()->isEnabled(), !(refused && listedBeforeF10));
    if (!listedBeforeF10) {
        writeCardList(3, "0A0B0C0D");
    }
    QTest::mouseClick(w.find<QLabel>("Label3"), Qt::LeftButton);
    w.key(Qt::Key_F5);
    QCOMPARE(w.moneyAction()->isEnabled(), false);
    if (!refused) {
        QVERIFY(balanceOnCard() != kOpeningCents);
        return;
    }
    QCOMPARE(balanceOnCard(), kOpeningCents);
    QCOMPARE(w.message()->text(), refusal);
    QCOMPARE(w.boxes.shown.size(), 1);
    QCOMPARE(w.boxes.shown[0].request.text, refusal);
    QStringList rows;
    for (const JournalRow& row : JournalFile(journalFile().toStdString()).Rows()) {
        rows << RowSummary(row) + " " + QString::fromStdString(row.serial + " " + row.check);
    }
    const QStringList blockedAtF10 = {"observation 25000 0A0B0C0D ccOk",
                                      "observation 0 0A0B0C0D blocked"};
    // F10 read it unblocked; the read at the start of F5 refused it.
    const QStringList blockedAtF5 = {"observation 25000 0A0B0C0D ccOk",
                                     "observation 25000 0A0B0C0D ccOk",
                                     "observation 0 0A0B0C0D blocked"};
    QCOMPARE(rows, listedBeforeF10 ? blockedAtF10 : blockedAtF5);
}

void SimReaderEndToEndTest::listThatFailsItsCheckIsNotUsed_data() {
    RowPerTerminal("");
}

// A copy of the list edited after the pull (the card unblocked by hand) is not used: a window
// that read the good copy goes on refusing with it, one started after the bad copy has no list;
// both say so.
void SimReaderEndToEndTest::listThatFailsItsCheckIsNotUsed() {
    QFETCH(Terminal, terminal);
    WriteSettingsFile(installation_.path(), kCentralSettings);
    writeCardList(3, "0A0B0C0D");
    CardAccess cardLayer;
    ShownWindow running(terminal, cardLayer, installation_.path());
    running.key(Qt::Key_F10);
    QVERIFY(!running.moneyAction()->isEnabled());

    const QString listFile =
        QString::fromStdString(CardListFilePath(installation_.path().toStdString()).string());
    QFile file(listFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    text.replace("blocked 0A0B0C0D", "blocked 0A0B0C0E");
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) > 0);
    file.close();
    // Edited later than it was pulled, as a person would: an edit of the same size within the
    // file system's time step is not seen as a change.
    const std::filesystem::path listPath = CardListFilePath(installation_.path().toStdString());
    std::filesystem::last_write_time(
        listPath, std::filesystem::last_write_time(listPath) + std::chrono::seconds(2));

    running.key(Qt::Key_F10);
    QVERIFY(!running.moneyAction()->isEnabled());
    QVERIFY2(running.message()->text().startsWith("此卡已停用：" + QString::fromUtf8(kLossReason) +
                                                  " The card list "),
             qPrintable(running.message()->text()));
    QVERIFY(running.message()->text().endsWith(
        "failed its check (its hash does not match its contents): the list of version 3 read "
        "before stays in use."));

    ShownWindow started(terminal, cardLayer, installation_.path());
    started.key(Qt::Key_F10);
    QVERIFY(started.moneyAction()->isEnabled());
    QVERIFY2(started.message()->text().endsWith(
                 "no card is refused until kxaudit pull brings a good one."),
             qPrintable(started.message()->text()));
    QCOMPARE(balanceOnCard(), kOpeningCents);
}

}  // namespace
}  // namespace kx::test

QTEST_MAIN(kx::test::SimReaderEndToEndTest)
#include "SimReaderEndToEndTest.moc"
