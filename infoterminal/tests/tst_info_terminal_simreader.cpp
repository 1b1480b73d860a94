// The information terminal end to end: the real card layer, the simulated reader's libraries
// bound from a temporary installation, and cards issued and placed with kxcard.

#include <QStringList>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "FmKxNetInfoTerminalMain.h"
#include "card/ReaderSdk.h"
#include "card/SdkBinding.h"
#include "cardlist/CardListFile.h"
#include "journal/CounterJournal.h"
#include "journal/JournalFile.h"
#include "testing/ToolRun.h"
#include "widgets/testing/RecordingMessageBoxes.h"

// All tests share one temporary installation, one CardAccess and one recording message-box object.
// Each window is built over them, so the boxes recorded and the files in the installation carry
// over from test to test unless a test removes them.
class InfoTerminalSimReaderTest : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void eachReadPathShowsTheCardOnTheReader_data();
    void eachReadPathShowsTheCardOnTheReader();
    void failedReadOnlyChangesTheMessage_data();
    void failedReadOnlyChangesTheMessage();
    void autoReadIsJournaledOnlyWhenTheCardChanged();
    void autoReadJournalsACardWrittenBackAfterAPayment();
    void blockedCardIsShownAsBlocked();

  private:
    // Runs kxcard with the installation of this test; false (and a warning) on failure.
    bool KxCard(QStringList arguments);
    bool IssueAndPlace(const QString& name, const QString& serial, const QString& balance);
    std::filesystem::path Folder() const;
    // A window whose program folder is the installation (it has no settings file).
    std::unique_ptr<kx::TKxNetInfoTerminalMainForm> NewWindow();
    // A window shown and connected with auto-read every 2 s: it has read once.
    std::unique_ptr<kx::TKxNetInfoTerminalMainForm> ConnectedReadingEveryTwoSeconds();
    // A settings file that switches the journal on; the journal file it names.
    QString StartJournal();
    void RemoveJournal();

    QTemporaryDir installation_;
    kx::CardAccess card_;
    kx::testing::RecordingMessageBoxes boxes_;
};

// KX_SIM_LIBRARIES is a comma-separated list of library paths. Each one is copied into "LibaryDir"
// of the installation before the reader SDK is bound from that folder, which is done once for
// every test.
void InfoTerminalSimReaderTest::initTestCase() {
    QGuiApplication::setApplicationDisplayName(kx::kInfoTerminalTitle);
    const QDir libraries(installation_.filePath("LibaryDir"));
    QVERIFY(libraries.mkpath("."));
    for (const QString& library : QString(KX_SIM_LIBRARIES).split(',')) {
        QVERIFY2(QFile::copy(library, libraries.filePath(QFileInfo(library).fileName())),
                 qPrintable(library));
    }
    kx::BindReaderSdk(Folder(), kx::kInfoTerminalOps);
}

std::filesystem::path InfoTerminalSimReaderTest::Folder() const {
    // encodeName gives the path in the local 8-bit file encoding, which is what
    // std::filesystem::path is built from here.
    return QFile::encodeName(installation_.path()).toStdString();
}

std::unique_ptr<kx::TKxNetInfoTerminalMainForm> InfoTerminalSimReaderTest::NewWindow() {
    return std::make_unique<kx::TKxNetInfoTerminalMainForm>(card_, boxes_, Folder());
}

std::unique_ptr<kx::TKxNetInfoTerminalMainForm>
InfoTerminalSimReaderTest::ConnectedReadingEveryTwoSeconds() {
    // Order matters here. The window must be active before it gets input, and the interval is set
    // before auto-read is ticked and connect is clicked, because connecting takes the interval
    // from the spin box at that moment and reads once.
    auto form = NewWindow();
    form->show();
    if (!QTest::qWaitForWindowActive(form.get())) {
        qFatal("the window did not become active");
    }
    form->findChild<QSpinBox*>("spAutoReadTime")->setValue(2);
    form->findChild<QCheckBox*>("chAutoReaderCard")->setChecked(true);
    form->findChild<QAbstractButton*>("fcConnection")->click();
    return form;
}

void InfoTerminalSimReaderTest::cleanupTestCase() {
    kx::ClearReaderSdk();
}

// Every call appends "--dist" with the installation path, so kxcard works on this test's files. A
// non-zero exit is logged with kxcard's standard error output.
bool InfoTerminalSimReaderTest::KxCard(QStringList arguments) {
    const kx::testing::ToolRun run =
        kx::testing::RunTool(KX_KXCARD, arguments << "--dist" << installation_.path());
    if (run.exitCode != 0) {
        qWarning() << "kxcard" << arguments << run.err;
        return false;
    }
    return true;
}

bool InfoTerminalSimReaderTest::IssueAndPlace(const QString& name, const QString& serial,
                                              const QString& balance) {
    // The dump is named after the serial. Issuing the same serial again overwrites it, which the
    // journal tests use to rewrite a card's balance. Only name, serial and balance vary; the other
    // fields are fixed and checked by eachReadPathShowsTheCardOnTheReader.
    const QString dump = installation_.filePath(serial + ".mfd");
    const kx::testing::ToolRun issue = kx::testing::RunTool(
        KX_KXCARD,
        {"issue",      dump,          "--name",     name,        "--serial",  serial,
         "--balance",  balance,       "--points",   "321",       "--sex",     "2",
         "--cer-type", "2",           "--cer-no",   "E12345678", "--address", "杭州西湖区",
         "--phone",    "13812345678", "--birthday", "1985-03-04"});
    if (issue.exitCode != 0) {
        qWarning() << "kxcard issue" << issue.err;
        return false;
    }
    // "place" puts the freshly issued dump on the simulated reader, replacing any card lying
    // there.
    return KxCard({"place", dump});
}

// Each row reaches a read a different way: the F10 shortcut, the read button, the connect button
// (which reads once), or the auto-read timer.
void InfoTerminalSimReaderTest::eachReadPathShowsTheCardOnTheReader_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("model");
    // The two models that do card work.
    QTest::newRow("F10, KXD101") << "F10"
                                 << "KXD101";
    QTest::newRow("read button, KXD103") << "spReadCard"
                                         << "KXD103";
    QTest::newRow("connect, KXD101") << "fcConnection"
                                     << "KXD101";
    QTest::newRow("timer, KXD103") << "timer"
                                   << "KXD103";
}

void InfoTerminalSimReaderTest::eachReadPathShowsTheCardOnTheReader() {
    QFETCH(QString, path);
    QFETCH(QString, model);
    const auto form = NewWindow();
    const auto text = [&](const char* edit) { return form->findChild<QLineEdit*>(edit)->text(); };
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    // No settings file exists yet, so the model is chosen by hand before the card is placed.
    form->findChild<QComboBox*>("cbReaderType")->setCurrentText(model);
    QVERIFY(IssueAndPlace("王五", "0A0B0C0D", "88.5"));

    if (path == "F10") {
        QTest::keyClick(form.get(), Qt::Key_F10);
    } else if (path == "timer") {
        // With no settings file the interval stays at its 2 s minimum. The connect reads 王五 at
        // once, then a second card is placed, so only a later timed read can show 赵六.
        form->findChild<QCheckBox*>("chAutoReaderCard")->setChecked(true);
        form->findChild<QAbstractButton*>("fcConnection")->click();
        QCOMPARE(text("etMemberName"), QStringLiteral("王五"));
        QVERIFY(IssueAndPlace("赵六", "00C0FFEE", "0.07"));
    } else {
        form->findChild<QAbstractButton*>(path)->click();
    }

    const QString expectedName = path == "timer" ? "赵六" : "王五";
    // The 4000 ms allows the timer row up to two 2 s intervals. The other paths read
    // synchronously, so the name is already there.
    QTRY_COMPARE_WITH_TIMEOUT(text("etMemberName"), expectedName, 4000);
    QCOMPARE(form->findChild<QLabel*>("lbMessageInfo")->text(),
             QStringLiteral("读取会员数据成功！"));
    QCOMPARE(text("etMemberCode"), path == "timer" ? "00C0FFEE" : "0A0B0C0D");
    // The issued balances "88.5" and "0.07" show with two decimals.
    QCOMPARE(text("suiCurStoreMoney"), path == "timer" ? "0.07" : "88.50");
    QCOMPARE(text("etCurPaySum"), QStringLiteral("321"));
    QCOMPARE(text("etCerNO"), QStringLiteral("E12345678"));
    QCOMPARE(text("etCerNewAddr"), QStringLiteral("杭州西湖区"));
    // The phone issued as 13812345678 is shown with a leading zero.
    QCOMPARE(text("etMobilePhone"), QStringLiteral("013812345678"));
    QCOMPARE(text("dtMemBirthday"), QStringLiteral("1985-03-04"));
    // Only a lower bound is checked, since the age counts to the day the test runs and the
    // birthday is 1985-03-04.
    QVERIFY(text("dtMemBirthdaySum").toInt() >= 40);
    QCOMPARE(form->findChild<QComboBox*>("cbMemberSex")->currentText(), QStringLiteral("女"));
    QCOMPARE(form->findChild<QComboBox*>("cbcCerTypeName")->currentText(), QStringLiteral("护照"));
    QVERIFY(boxes_.shown.isEmpty());
}

// Two ways a read fails after a good one: the card is removed from the reader, or the model is
// switched to KXD102, which has no card functions.
void InfoTerminalSimReaderTest::failedReadOnlyChangesTheMessage_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<bool>("removeCard");
    QTest::newRow("card removed") << "KXD101" << true;
    QTest::newRow("model without card functions") << "KXD102" << false;
}

void InfoTerminalSimReaderTest::failedReadOnlyChangesTheMessage() {
    QFETCH(QString, model);
    QFETCH(bool, removeCard);
    const auto form = NewWindow();
    const auto read = [&] { form->findChild<QAbstractButton*>("spReadCard")->click(); };
    QVERIFY(IssueAndPlace("王五", "0A0B0C0D", "1"));
    // The first read always uses KXD101, so the fields hold 王五 before the read that fails.
    form->findChild<QComboBox*>("cbReaderType")->setCurrentText("KXD101");
    read();
    QCOMPARE(form->findChild<QLineEdit*>("etMemberName")->text(), QStringLiteral("王五"));

    if (removeCard) {
        QVERIFY(KxCard({"remove"}));
    }
    form->findChild<QComboBox*>("cbReaderType")->setCurrentText(model);
    read();
    QCOMPARE(form->findChild<QLabel*>("lbMessageInfo")->text(),
             QStringLiteral("读卡失败，请确认是否正确放卡！"));
    // The failed read changed only the message line; the fields still show the earlier card.
    QCOMPARE(form->findChild<QLineEdit*>("etMemberName")->text(), QStringLiteral("王五"));
    QCOMPARE(form->findChild<QLineEdit*>("etMemberCode")->text(), QStringLiteral("0A0B0C0D"));
}

// The settings file holds only a reader model, KXD103. Its presence alone is what switches the
// journal on for windows built afterwards. A failure to write it aborts the whole run, since later
// tests would be meaningless.
QString InfoTerminalSimReaderTest::StartJournal() {
    QDir(installation_.path()).mkpath("DataBase");
    QFile file(installation_.filePath("DataBase/KXConF.ini"));
    if (!file.open(QIODevice::WriteOnly) ||
        file.write("[KXNetDevice]\r\nKXDTypeID=KXD103\r\n") < 0) {
        qFatal("cannot write the settings file");
    }
    return installation_.filePath("DataBase/KXJournal.db");
}

void InfoTerminalSimReaderTest::RemoveJournal() {
    // Deletes the settings file and the journal with its -wal, -shm and .head side files. The next
    // test's NewWindow again finds no settings file and starts with no journal.
    for (const char* file :
         {"DataBase/KXConF.ini", "DataBase/KXJournal.db", "DataBase/KXJournal.db-wal",
          "DataBase/KXJournal.db-shm", "DataBase/KXJournal.db.head"}) {
        QFile::remove(installation_.filePath(file));
    }
}

// With a settings file the journal is on: each read asked for is journaled, the auto-read only
// when the card differs from its last journaled read, so a card left lying adds no rows.
void InfoTerminalSimReaderTest::autoReadIsJournaledOnlyWhenTheCardChanged() {
    const QString journal = StartJournal();
    // Opens the journal file afresh on every call, so each count shows what has been written by
    // then.
    const auto rows = [&] { return kx::JournalFile(journal.toStdString()).Rows(); };
    QVERIFY(IssueAndPlace("王五", "0A0B0C0D", "88.5"));
    {
        const auto form = ConnectedReadingEveryTwoSeconds();
        // The read made by connecting is journaled, so there is one row.
        QCOMPARE(rows().size(), size_t{1});
        // 4.5 s at a 2 s interval covers two timed reads of an unchanged card, and neither adds a
        // row.
        QTest::qWait(4500);  // two auto-reads of the same card
        QCOMPARE(rows().size(), size_t{1});

        // Same serial, new balance 80.5. The card now differs from the journaled read, so the next
        // timed read adds a row whose balance is 8050 cents.
        QVERIFY(IssueAndPlace("王五", "0A0B0C0D", "80.5"));  // paid elsewhere meanwhile
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), size_t{2}, 4000);
        QCOMPARE(rows().back().balance.value_or(0), 8050u);
        // A read asked for with F10 is journaled even though the card has not changed since the
        // last row.
        QTest::keyClick(form.get(), Qt::Key_F10);
        QCOMPARE(rows().size(), size_t{3});
        // Disconnecting stops the timer. The block then ends the window's life before
        // RemoveJournal deletes the files.
        form->findChild<QAbstractButton*>("fcConnection")->click();
    }
    RemoveJournal();
}

// 100.00 read by the auto-read, then 50.00 paid at the installation's payment window, then the
// dump written back to 100.00 by hand: the auto-read compares with what the journal last knew of
// the card (50.00), journals the read, and kxaudit cards names the card.
void InfoTerminalSimReaderTest::autoReadJournalsACardWrittenBackAfterAPayment() {
    const QString journal = StartJournal();
    const auto rows = [&] { return kx::JournalFile(journal.toStdString()).Rows(); };
    QVERIFY(IssueAndPlace("王五", "0A0B0C0D", "100"));
    {
        const auto form = ConnectedReadingEveryTwoSeconds();
        QCOMPARE(rows().size(), size_t{1});

        // A second writer on the same journal, under another terminal name, records a debit of
        // 5000 cents from 10000 as done. The journal's last known balance for the card is now
        // 50.00.
        kx::CounterJournal pay(journal.toStdString(), {"9999", "1111", "KXNetPayTerminal"});
        pay.RecordOutcome(pay.BeginIntent("0A0B0C0D", 10000, 5000, kx::MoneyDirection::Debit),
                          kx::MoneyOutcome::Done, 5000);
        QVERIFY(IssueAndPlace("王五", "0A0B0C0D", "100"));  // written back
        // The card written back to 100.00 differs from the 50.00 the journal knew. The next timed
        // read journals it, bringing the rows to four, the last with 10000 cents.
        QTRY_COMPARE_WITH_TIMEOUT(rows().size(), size_t{4}, 5000);
        QCOMPARE(rows().back().balance.value_or(0), 10000u);
        form->findChild<QAbstractButton*>("fcConnection")->click();
    }
    const kx::testing::ToolRun cards =
        kx::testing::RunTool(KX_KXAUDIT, {"cards", "--journal", journal});
    // kxaudit exits with 1 and names the card, because a 50.00 debit from 100.00 does not lead to
    // the 100.00 read afterwards.
    QCOMPARE(cards.exitCode, 1);
    QVERIFY2(cards.out.contains("card 0A0B0C0D") && cards.out.contains("1 does not add up"),
             cards.out.constData());
    RemoveJournal();
}

// With Central=1 the card list beside the journal is looked at each read: a blocked card is shown
// with the list's reason on the message line, its fields read as ever.
void InfoTerminalSimReaderTest::blockedCardIsShownAsBlocked() {
    StartJournal();
    QFile settings(installation_.filePath("DataBase/KXConF.ini"));
    // Appends a [KXJournal] section with Central=1 after what StartJournal wrote, using the same
    // CRLF line ends.
    QVERIFY(settings.open(QIODevice::Append) && settings.write("[KXJournal]\r\nCentral=1\r\n") > 0);
    settings.close();
    // A card list, version 7, blocks serial 0A0B0C0D with the reason 挂失. It is written where
    // CardListFilePath puts it for this installation.
    kx::CardList list;
    list.version = 7;
    list.blocked["0A0B0C0D"] = "挂失";
    kx::WriteCardListFile(kx::CardListFilePath(Folder()), list);
    QVERIFY(IssueAndPlace("王五", "0A0B0C0D", "88.5"));
    const auto form = NewWindow();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTest::keyClick(form.get(), Qt::Key_F10);
    QCOMPARE(form->findChild<QLabel*>("lbMessageInfo")->text(), QStringLiteral("此卡已停用：挂失"));
    QCOMPARE(form->findChild<QLineEdit*>("etMemberName")->text(), QStringLiteral("王五"));

    // A card not on the list reads as a success, so blocking goes by serial only.
    QVERIFY(IssueAndPlace("赵六", "00C0FFEE", "0.07"));
    QTest::keyClick(form.get(), Qt::Key_F10);
    QCOMPARE(form->findChild<QLabel*>("lbMessageInfo")->text(),
             QStringLiteral("读取会员数据成功！"));
    // The card list is removed along with the journal files, so no later window finds it.
    QFile::remove(QString::fromStdString(kx::CardListFilePath(Folder()).string()));
    RemoveJournal();
}

QTEST_MAIN(InfoTerminalSimReaderTest)
#include "tst_info_terminal_simreader.moc"
