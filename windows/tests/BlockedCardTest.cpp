// A counter on Windows acting on the central blocklist, against a real PostgreSQL server on this
// machine's loopback (started for the test by testing/postgres-server.sh on the Linux side): the
// head office blocks a card with kxaudit.exe, the counter's own kxaudit.exe pull brings the list
// beside its journal, and the payment window then refuses the card before any value operation.
// The ship a payment starts in the background (a detached kxaudit.exe) pulls too.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "DistFolder.h"
#include "MoneyTesting.h"
#include "card/SdkBinding.h"
#include "cardlist/CardListFile.h"
#include "journal/JournalFile.h"
#include "testing/ToolRun.h"

namespace kx::wintest {
namespace {

using kx::testing::RunTool;
using kx::testing::ToolRun;
using test::ShownWindow;
using test::Terminal;

const QString kReadOk = QStringLiteral("读取会员数据成功！");
const QString kRefusal = QStringLiteral("此卡已停用：挂失");

QString Dist(const char* name) {
    return QString::fromStdWString((DistFolder() / name).wstring());
}

class BlockedCardTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void blockedCardIsRefusedAfterThePullAndTheBackgroundShipPullsToo();

  private:
    // The counter's kxaudit.exe, which reads the installation's settings.
    ToolRun counterKxaudit(const QStringList& arguments) const {
        return RunTool(installation_.filePath("kxaudit.exe"), arguments);
    }
    void kxcard(const QStringList& arguments) const;
    // Waits for the background ship to let go of the journal (kxaudit ship answers 4 meanwhile).
    void waitForTheBackgroundShip() const;
    // The card of `dump` on the reader, F10 and F5 of 10.00 in the payment window; what F10 said.
    QString pay(const QString& dump) const;
    QString balanceOnCard(const QString& dump) const;
    QString listFile() const {
        return QString::fromStdWString(
            CardListFilePath(installation_.path().toStdWString()).wstring());
    }

    QTemporaryDir installation_;
    QString headOffice_;  // the head office's --db
};

void BlockedCardTest::initTestCase() {
    const QByteArray port = qgetenv("KX_TEST_PG_PORT");
    if (port.isEmpty()) {
        QSKIP("central database tests skipped: no server (KX_TEST_PG_PORT unset)");
    }
    QVERIFY(installation_.isValid());
    QVERIFY(QDir(installation_.path()).mkpath("LibaryDir"));
    for (const QString& reader : QDir(Dist("LibaryDir")).entryList({"KXD10*.dll"})) {
        QVERIFY(QFile::copy(Dist("LibaryDir") + "/" + reader,
                            installation_.filePath("LibaryDir/" + reader)));
    }
    QVERIFY(QFile::copy(Dist("kxaudit.exe"), installation_.filePath("kxaudit.exe")));
    // The head office's password reaches its kxaudit in PGPASSWORD.
    headOffice_ = "host=127.0.0.1 port=" + port + " dbname=kx_central user=kx";
    const ToolRun init = RunTool(Dist("kxaudit.exe"), {"central", "init", "--db", headOffice_});
    QVERIFY2(init.exitCode == 0, (init.out + init.err).constData());
    // The counter's own role, as the head office gives it, in the counter's settings.
    const ToolRun added =
        RunTool(Dist("kxaudit.exe"), {"central", "add-counter", "--shop", "0042", "--counter", "07",
                                      "--db", headOffice_, "--format", "json"});
    const QRegularExpressionMatch login =
        QRegularExpression(R"re("role": "(\w+)", "password": "([\w-]+)")re")
            .match(QString::fromUtf8(added.out));
    QVERIFY2(added.exitCode == 0 && login.hasMatch(), (added.out + added.err).constData());
    test::WriteSettingsFile(installation_.path(),
                            "[KXOption]\r\nShopID=0042\r\nFrontID=07\r\nSIPOrName=127.0.0.1\r\n"
                            "DBName=kx_central\r\nDBUserName=" +
                                login.captured(1).toUtf8() +
                                "\r\nDBUserPWD=" + login.captured(2).toUtf8() +
                                "\r\n[KXNetDevice]\r\nKXDCOMM=0\r\nKXDTypeID=KXD103\r\n"
                                "[KXJournal]\r\nCentral=1\r\nPort=" +
                                port + "\r\n");
    BindReaderSdk(installation_.path().toStdWString(), kPayTerminalOps);
}

void BlockedCardTest::kxcard(const QStringList& arguments) const {
    const ToolRun run = RunTool(Dist("kxcard.exe"), arguments);
    if (run.exitCode != 0) {
        qFatal("kxcard %s failed: %s", qPrintable(arguments.join(' ')), run.err.constData());
    }
}

void BlockedCardTest::waitForTheBackgroundShip() const {
    QElapsedTimer waited;
    waited.start();
    ToolRun ship = counterKxaudit({"ship"});
    while (ship.exitCode == 4 && waited.elapsed() < 120000) {
        QTest::qWait(500);
        ship = counterKxaudit({"ship"});
    }
    QVERIFY2(ship.exitCode == 0, ship.err.constData());
}

QString BlockedCardTest::pay(const QString& dump) const {
    kxcard({"place", dump, "--dist", installation_.path()});
    CardAccess cardLayer;
    ShownWindow window(Terminal::Pay, cardLayer, installation_.path());
    window.key(Qt::Key_F10);
    const QString read = window.message()->text();
    window.amount()->setText("10.00");
    window.key(Qt::Key_F5);
    return read;
}

QString BlockedCardTest::balanceOnCard(const QString& dump) const {
    kxcard({"place", dump, "--dist", installation_.path()});
    const ToolRun read = RunTool(Dist("kxcard.exe"), {"read", "--dist", installation_.path()});
    const qsizetype at = read.out.indexOf("\"StoreMoney\":");
    return at < 0 ? QString::fromUtf8(read.out + read.err)
                  : QString::fromUtf8(read.out.mid(at + 13, read.out.indexOf('}', at) - at - 13));
}

void BlockedCardTest::blockedCardIsRefusedAfterThePullAndTheBackgroundShipPullsToo() {
    const QString lost = installation_.filePath("lost.mfd");
    const QString other = installation_.filePath("other.mfd");
    kxcard({"issue", lost, "--name", "赵六", "--balance", "80.00", "--serial", "0B0B0B0B"});
    kxcard({"issue", other, "--name", "钱七", "--balance", "80.00", "--serial", "0C0C0C0C"});
    const ToolRun block = RunTool(Dist("kxaudit.exe"), {"card", "block", "0B0B0B0B", "--reason",
                                                        "挂失", "--db", headOffice_});
    QVERIFY2(block.exitCode == 0 && block.out.startsWith("card 0B0B0B0B blocked (card list "),
             (block.out + block.err).constData());

    // Read only: a payment would start a ship, and its pull, beside this one.
    {
        kxcard({"place", lost, "--dist", installation_.path()});
        CardAccess cardLayer;
        ShownWindow window(Terminal::Pay, cardLayer, installation_.path());
        window.key(Qt::Key_F10);
        QCOMPARE(window.message()->text(), kReadOk);  // nothing pulled yet
    }
    const ToolRun pull = counterKxaudit({"pull"});
    QVERIFY2(pull.exitCode == 0 && pull.out.contains("; 1 card blocked"),
             (pull.out + pull.err).constData());
    QCOMPARE(pay(lost), kRefusal);
    QCOMPARE(balanceOnCard(lost), "8000");
    const std::vector<JournalRow> rows =
        JournalFile(installation_.filePath("DataBase/KXJournal.db").toStdWString()).Rows();
    QVERIFY(!rows.empty());
    QCOMPARE(rows.back().serial, "0B0B0B0B");
    QCOMPARE(rows.back().check, "blocked");

    // Without its list, the counter gets it again from the ship the next payment starts.
    QVERIFY(QFile::remove(listFile()));
    QCOMPARE(pay(other), kReadOk);
    QCOMPARE(balanceOnCard(other), "7000");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(listFile()), 120000);
    waitForTheBackgroundShip();
    QCOMPARE(pay(lost), kRefusal);
    QCOMPARE(balanceOnCard(lost), "8000");
}

}  // namespace
}  // namespace kx::wintest

QTEST_MAIN(kx::wintest::BlockedCardTest)
#include "BlockedCardTest.moc"
