// Two counters of two shops, each its own installation shipping to a real PostgreSQL server with
// its own counter's role: the money windows over the real card layer and the simulated reader, a
// card copied (same serial, same dump) and spent at both, and the central check that finds it; a
// card blocked centrally; a lost card's balance carried to its replacement.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "MoneyTesting.h"
#include "PostgresServer.h"
#include "card/SdkBinding.h"
#include "cardlist/CardListFile.h"
#include "testing/ToolRun.h"

namespace kx::test {
namespace {

constexpr const char* kDatabase = "end_to_end";

struct Run {
    int exitCode = -1;
    QString out;
};

Run Program(const QString& program, const QStringList& arguments) {
    const kx::testing::ToolRun run = kx::testing::RunTool(program, arguments);
    return {run.exitCode, QString::fromUtf8(run.out + run.err)};
}

class CentralEndToEndTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void aCardCopiedAndSpentAtTwoShopsIsFoundCentrally();
    void aCardBlockedCentrallyIsRefusedAfterEachCountersPull();
    void aCardRaisedByHandIsFoundAtShipAndRefusedAtAnotherCounterAfterItsPull();
    void aLostCardsBalanceReachesItsReplacementOnceThoughTwoCountersSeeIt();
    void aCreditWhoseCardWriteEndedUnknownStaysClaimedUntilItsCardIsReadAgain();
    void aPulledListThatFailsItsCheckIsNotUsedUntilAPullBringsAGoodOne();

  private:
    // An installation of one counter: its settings ship to the test server; kxaudit beside it.
    void Install(const QTemporaryDir& folder, const char* shop, const char* counter) const;
    void kxcard(const QStringList& arguments) const {
        const Run run = Program(KX_KXCARD, arguments);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out));
    }
    void place(const QString& dump) const { kxcard({"place", dump, "--dist", reader_.path()}); }
    // Ships the installation's journal; a background ship of it may still be running.
    void ship(const QTemporaryDir& folder) const;
    // `kxaudit pull` of the installation: its output.
    QString pull(const QTemporaryDir& folder) const {
        const Run run = Program(folder.filePath("kxaudit"), {"pull"});
        [&] { QVERIFY2(run.exitCode == 0, qPrintable(run.out)); }();
        return run.out;
    }
    // The installation's settings with its database out of reach, and back.
    void goOffline(const QTemporaryDir& folder, bool offline) const;

    QTemporaryDir reader_;  // the simulated reader both counters use (LibaryDir/)
    QTemporaryDir shopA_;
    QTemporaryDir shopB_;
};

void CentralEndToEndTest::initTestCase() {
    PostgresServer& server = PostgresServer::Shared();
    if (!server.running()) {
        QSKIP(qPrintable("central database tests skipped: " +
                         QString::fromStdString(server.whyNot())));
    }
    server.CreateDatabase(kDatabase);
    const Run init = Program(
        KX_KXAUDIT,
        {"central", "init", "--db", QString::fromStdString(server.SocketConnInfo(kDatabase))});
    QVERIFY2(init.exitCode == 0, qPrintable(init.out));
    QVERIFY(QDir(reader_.path()).mkpath("LibaryDir"));
    for (const QString& library : QString(KX_SIM_LIBRARIES).split(',')) {
        QVERIFY(
            QFile::copy(library, reader_.filePath("LibaryDir/" + QFileInfo(library).fileName())));
    }
    BindReaderSdk(reader_.path().toStdString(), kPayTerminalOps | kIncTerminalOps);
    Install(shopA_, "0042", "07");
    Install(shopB_, "0043", "01");
}

void CentralEndToEndTest::Install(const QTemporaryDir& folder, const char* shop,
                                  const char* counter) const {
    QVERIFY(QFile::copy(KX_KXAUDIT, folder.filePath("kxaudit")));
    const PostgresServer& server = PostgresServer::Shared();
    // The counter's own role, as the head office gives it.
    const Run added = Program(
        KX_KXAUDIT, {"central", "add-counter", "--shop", shop, "--counter", counter, "--db",
                     QString::fromStdString(server.SocketConnInfo(kDatabase)), "--format", "json"});
    const QRegularExpressionMatch login =
        QRegularExpression(R"re("role": "(\w+)", "password": "([\w-]+)")re").match(added.out);
    QVERIFY2(added.exitCode == 0 && login.hasMatch(), qPrintable(added.out));
    WriteSettingsFile(folder.path(), QByteArray("[KXOption]\r\nShopID=") + shop +
                                         "\r\nFrontID=" + counter +
                                         "\r\nSIPOrName=127.0.0.1\r\nDBName=" + kDatabase +
                                         "\r\nDBUserName=" + login.captured(1).toUtf8() +
                                         "\r\nDBUserPWD=" + login.captured(2).toUtf8() +
                                         "\r\n[KXNetDevice]\r\nKXDCOMM=0\r\nKXDTypeID=KXD103\r\n"
                                         "[KXJournal]\r\nCentral=1\r\nPort=" +
                                         QByteArray::number(server.port()) + "\r\n");
}

void CentralEndToEndTest::ship(const QTemporaryDir& folder) const {
    QElapsedTimer waited;
    waited.start();
    Run run = Program(folder.filePath("kxaudit"), {"ship"});
    while (run.exitCode == 4 && waited.elapsed() < 30000) {  // the background ship holds the lock
        QTest::qWait(100);
        run = Program(folder.filePath("kxaudit"), {"ship"});
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.out));
}

void CentralEndToEndTest::goOffline(const QTemporaryDir& folder, bool offline) const {
    QFile file(folder.filePath("DataBase/KXConF.ini"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    if (offline) {
        text.replace("\r\nPort=", "\r\nPort=1\r\nOldPort=");
    } else {
        text.replace("\r\nPort=1\r\nOldPort=", "\r\nPort=");
    }
    WriteSettingsFile(folder.path(), text);
}

void CentralEndToEndTest::aCardCopiedAndSpentAtTwoShopsIsFoundCentrally() {
    const QString card = reader_.filePath("card.mfd");
    const QString copy = reader_.filePath("copy.mfd");
    kxcard({"issue", card, "--name", "王五", "--balance", "250.00", "--serial", "0A0B0C0D"});
    QVERIFY(QFile::copy(card, copy));  // the copy: same serial, same dump, made before any payment
    // Card by card at the counter of `folder`: read (F10), the amount, F5.
    CardAccess cardLayer;
    const auto use = [&](const QString& dump, Terminal terminal, const QTemporaryDir& folder,
                         const QString& amount) {
        place(dump);
        ShownWindow window(terminal, cardLayer, folder.path());
        window.key(Qt::Key_F10);
        QCOMPARE(window.message()->text(), "读取会员数据成功！");
        window.amount()->setText(amount);
        window.key(Qt::Key_F5);
        QCOMPARE(window.message()->text(),
                 QString::fromUtf8(window.texts.successPrefix) + amount + " 元");
    };
    use(card, Terminal::Pay, shopA_, "50.00");
    use(card, Terminal::Inc, shopA_, "20.00");
    use(copy, Terminal::Pay, shopB_, "30.00");
    // Each payment started a ship in the background; both journals arrive without anyone asking.
    const PostgresServer& server = PostgresServer::Shared();
    QTRY_COMPARE_WITH_TIMEOUT(
        server.Sql(kDatabase, "SELECT count(*) FROM kx_journals").rows.at(0).at(0).value_or(""),
        std::string("2"), 60000);
    ship(shopA_);
    ship(shopB_);

    // The head office's reports, as the schema's owner: a counter's role reads no rows.
    const QString database =
        QString::fromStdString(PostgresServer::Shared().SocketConnInfo(kDatabase));
    const Run cards = Program(KX_KXAUDIT, {"cards", "--central", "--db", database});
    QCOMPARE(cards.exitCode, 1);
    QVERIFY2(cards.out.contains("\ncard 0A0B0C0D\nconflict ("), qPrintable(cards.out));
    QVERIFY2(cards.out.contains("balance 250.00 at "), qPrintable(cards.out));
    QVERIFY2(cards.out.contains("shop 0043  counter 01"), qPrintable(cards.out));
    QVERIFY2(cards.out.contains("\n1 card does not add up.\n"), qPrintable(cards.out));
    const Run verify = Program(KX_KXAUDIT, {"verify", "--central", "--db", database});
    QVERIFY2(verify.exitCode == 0, qPrintable(verify.out));
}

// Blocked by a person at the head office: shop B refuses the card after its pull, shop A after
// the ship a payment there started, and shop B, cut off from the database, with the list it has.
void CentralEndToEndTest::aCardBlockedCentrallyIsRefusedAfterEachCountersPull() {
    const QString lost = reader_.filePath("lost.mfd");
    const QString other = reader_.filePath("other.mfd");
    kxcard({"issue", lost, "--name", "赵六", "--balance", "80.00", "--serial", "0B0B0B0B"});
    kxcard({"issue", other, "--name", "钱七", "--balance", "80.00", "--serial", "0C0C0C0C"});
    const QString database =
        QString::fromStdString(PostgresServer::Shared().SocketConnInfo(kDatabase));
    const Run block =
        Program(KX_KXAUDIT, {"card", "block", "0b0b0b0b", "--reason", "挂失", "--db", database});
    QVERIFY2(block.exitCode == 0 && block.out.startsWith("card 0B0B0B0B blocked (card list "),
             qPrintable(block.out));

    CardAccess cardLayer;
    // F10 and F5 of 10.00 at the counter of `folder`; the message line after F10.
    const auto pay = [&](const QString& dump, const QTemporaryDir& folder) {
        place(dump);
        ShownWindow window(Terminal::Pay, cardLayer, folder.path());
        window.key(Qt::Key_F10);
        const QString read = window.message()->text();
        window.amount()->setText("10.00");
        window.key(Qt::Key_F5);
        return read;
    };
    QCOMPARE(pay(lost, shopB_), "读取会员数据成功！");  // nothing pulled yet
    const Run pull = Program(shopB_.filePath("kxaudit"), {"pull"});
    // The ship the payment started may have brought the list already: then it is current. The
    // copied card of the test before is on it too: the card ledger blocked it when it was found.
    QVERIFY2(pull.exitCode == 0 && pull.out.contains("2 cards blocked"), qPrintable(pull.out));
    QCOMPARE(pay(lost, shopB_), "此卡已停用：挂失");

    // Shop A pulls with the ship its payment starts.
    const QString listA =
        QString::fromStdString(CardListFilePath(shopA_.path().toStdString()).string());
    QFile::remove(listA);
    QCOMPARE(pay(other, shopA_), "读取会员数据成功！");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(listA), 30000);
    QCOMPARE(pay(lost, shopA_), "此卡已停用：挂失");

    // Shop B offline: its pull fails and leaves the list as it was.
    goOffline(shopB_, true);
    QCOMPARE(Program(shopB_.filePath("kxaudit"), {"pull"}).exitCode, 3);
    QCOMPARE(pay(lost, shopB_), "此卡已停用：挂失");
    goOffline(shopB_, false);
    // Spent 10.00 once, at shop B before its pull; never after.
    const Run read = Program(KX_KXCARD, {"read", "--dist", reader_.path()});
    QVERIFY2(read.out.contains("\"StoreMoney\":7000}"), qPrintable(read.out));
}

// A card's balance raised by hand between two reads at shop A: the ship finds it and blocks it, and
// shop B refuses it after its pull, before any value operation.
void CentralEndToEndTest::aCardRaisedByHandIsFoundAtShipAndRefusedAtAnotherCounterAfterItsPull() {
    const QString card = reader_.filePath("raised.mfd");
    kxcard({"issue", card, "--name", "郑一", "--balance", "20.00", "--serial", "0A0A0A04"});
    CardAccess cardLayer;
    const auto read = [&](Terminal terminal, const QTemporaryDir& folder) {
        place(card);
        ShownWindow window(terminal, cardLayer, folder.path());
        window.key(Qt::Key_F10);
        return window.message()->text();
    };
    QCOMPARE(read(Terminal::Pay, shopA_), "读取会员数据成功！");
    kxcard({"issue", card, "--name", "郑一", "--balance", "900.00", "--serial", "0A0A0A04"});
    QCOMPARE(read(Terminal::Pay, shopA_), "读取会员数据成功！");  // nothing found yet
    ship(shopA_);
    QCOMPARE(PostgresServer::Shared()
                 .Sql(kDatabase,
                      "SELECT source FROM kx_card_blocks WHERE serial = '0A0A0A04' AND "
                      "blocked")
                 .rows.at(0)
                 .at(0)
                 .value_or(""),
             std::string("ledger"));
    QCOMPARE(read(Terminal::Pay, shopB_), "读取会员数据成功！");  // before its pull
    QVERIFY2(pull(shopB_).contains("card list version"), "shop B's pull");
    for (const Terminal terminal : {Terminal::Pay, Terminal::Inc}) {
        const QString said = read(terminal, shopB_);
        QVERIFY2(said.startsWith("此卡已停用：balance raised by hand (found at J"),
                 qPrintable(said));
    }
}

// A member loses a card that was last seen at 70.00; the head office replaces it. Both shops'
// recharge counters pull the credit and see the new card: shop B, cut off, applies nothing; shop A
// applies it; shop B, back online with its list from before, finds it claimed. The new card
// holds 70.00 once, and the lost card is refused.
void CentralEndToEndTest::aLostCardsBalanceReachesItsReplacementOnceThoughTwoCountersSeeIt() {
    const QString lost = reader_.filePath("lost2.mfd");
    const QString replacement = reader_.filePath("new.mfd");
    kxcard({"issue", lost, "--name", "孙八", "--balance", "80.00", "--serial", "0D0D0D01"});
    kxcard({"issue", replacement, "--name", "孙八", "--serial", "0E0E0E01"});
    CardAccess cardLayer;
    place(lost);
    {
        ShownWindow window(Terminal::Pay, cardLayer, shopA_.path());
        window.key(Qt::Key_F10);
        window.amount()->setText("10.00");
        window.key(Qt::Key_F5);
        QCOMPARE(window.message()->text(), "成功支付：10.00 元");
    }
    ship(shopA_);
    const QString database =
        QString::fromStdString(PostgresServer::Shared().SocketConnInfo(kDatabase));
    const Run replaced = Program(KX_KXAUDIT, {"card", "replace", "0d0d0d01", "0e0e0e01", "--db",
                                              database, "--format", "json"});
    QVERIFY2(replaced.exitCode == 0 && replaced.out.contains("\"cents\": 7000"),
             qPrintable(replaced.out));
    const QString credit =
        QString::fromStdString(PostgresServer::Shared()
                                   .Sql(kDatabase, "SELECT max(id) FROM kx_card_credits")
                                   .rows.at(0)
                                   .at(0)
                                   .value_or(""));
    QVERIFY2(pull(shopA_).contains("1 credit pending"), "shop A's pull");
    QVERIFY2(pull(shopB_).contains("1 credit pending"), "shop B's pull");

    place(replacement);
    const QString offer = "读取会员数据成功！ 此卡有待入账款项 1 笔，共 70.00 元，请按[F6]入账";
    // F10, then F6 answered yes; the message line after each.
    const auto applyAt = [&](const QTemporaryDir& folder) {
        ShownWindow window(Terminal::Inc, cardLayer, folder.path());
        window.key(Qt::Key_F10);
        const QString read = window.message()->text();
        window.key(Qt::Key_F6);
        return QStringList{read, window.message()->text()};
    };
    goOffline(shopB_, true);
    QStringList said = applyAt(shopB_);
    QCOMPARE(said[0], offer);
    QVERIFY2(said[1].startsWith("无法连接中心数据库，未入账："), qPrintable(said[1]));
    goOffline(shopB_, false);
    QCOMPARE(applyAt(shopA_), (QStringList{offer, "款项 " + credit + " 入账成功：70.00 元"}));
    QCOMPARE(applyAt(shopB_),
             (QStringList{offer, "款项 " + credit + " 已由其他柜台入账，此处不再入账"}));
    QVERIFY2(!pull(shopB_).contains("pending"), "shop B's second pull");
    QCOMPARE(applyAt(shopB_)[0], "读取会员数据成功！");
    const Run read = Program(KX_KXCARD, {"read", "--dist", reader_.path()});
    QVERIFY2(read.out.contains("\"StoreMoney\":7000}"), qPrintable(read.out));

    // The credit is journaled as such, and shipped with the rest.
    ship(shopA_);
    QCOMPARE(PostgresServer::Shared()
                 .Sql(kDatabase,
                      "SELECT count(*) FROM kx_rows WHERE kind = 2 AND serial = "
                      "'0E0E0E01' AND card_check = 'credit " +
                          credit.toStdString() + "'")
                 .rows.at(0)
                 .at(0)
                 .value_or(""),
             std::string("1"));

    const Run history = Program(shopA_.filePath("kxaudit"), {"cards"});
    QVERIFY2(history.out.contains("recharge 70.00 (credit " + credit + ")"),
             qPrintable(history.out));

    place(lost);
    ShownWindow window(Terminal::Inc, cardLayer, shopB_.path());
    window.key(Qt::Key_F10);
    QCOMPARE(window.message()->text(), "此卡已停用：已补卡 0E0E0E01");
}

// The card's answer lost and the card gone: the credit stays claimed by this counter, offered to
// none, until the card's next read here settles it; a write that certainly failed gives it back.
void CentralEndToEndTest::aCreditWhoseCardWriteEndedUnknownStaysClaimedUntilItsCardIsReadAgain() {
    FakeCard card;
    card.onReader = MemberCard(1000, 0x0F0F0F01);
    ShownWindow window(Terminal::Inc, card, shopA_.path());
    window.key(Qt::Key_F10);
    const QString member = window.find<QLineEdit>("etMemberCode")->text();
    const PostgresServer& server = PostgresServer::Shared();
    const auto credit = [&](const QString& amount) {
        const Run made =
            Program(KX_KXAUDIT, {"card", "credit", member, amount, "--reason", "总部充值", "--db",
                                 QString::fromStdString(server.SocketConnInfo(kDatabase))});
        [&] { QVERIFY2(made.exitCode == 0, qPrintable(made.out)); }();
        pull(shopA_);
        return QString::fromStdString(
            server.Sql(kDatabase, "SELECT max(id) FROM kx_card_credits").rows.at(0).at(0).value());
    };
    const auto claimedBy = [&](const QString& id) {
        return server
            .Sql(kDatabase,
                 "SELECT coalesce(claim_shop, 'nobody') FROM kx_card_credits WHERE id = " +
                     id.toStdString())
            .rows.at(0)
            .at(0)
            .value();
    };
    const QString first = credit("20.00");
    QVERIFY2(pull(shopB_).contains("1 credit pending"), "shop B's pull");
    card.writeOutcome = CardOutcome::Unknown;
    card.leavesAfterWrite = true;
    window.key(Qt::Key_F10);
    window.key(Qt::Key_F6);
    QCOMPARE(window.message()->text(), HeldText(window.texts, member, "20.00"));
    QCOMPARE(claimedBy(first), std::string("0042"));
    QVERIFY2(!pull(shopB_).contains("pending"), "shop B's pull while it is held");

    card.onReader = card.away;
    card.writeOutcome = CardOutcome::Done;
    card.leavesAfterWrite = false;
    window.key(Qt::Key_F10);
    QCOMPARE(window.message()->text(), "成功充值：20.00 元（重新读卡确认）");
    QVERIFY(!window.find<QAction>("atCredits")->isEnabled());
    QCOMPARE(card.balance(), 3000u);
    QCOMPARE(claimedBy(first), std::string("0042"));

    const QString second = credit("5.00");
    card.writeOutcome = CardOutcome::Failed;
    window.key(Qt::Key_F10);
    window.key(Qt::Key_F6);
    QCOMPARE(window.message()->text(),
             "款项 " + second + " 未入账：" + QString::fromUtf8(window.texts.failureMessage));
    QCOMPARE(claimedBy(second), std::string("nobody"));
    card.writeOutcome = CardOutcome::Done;
    window.key(Qt::Key_F10);
    window.key(Qt::Key_F6);
    QCOMPARE(window.message()->text(), "款项 " + second + " 入账成功：5.00 元");
    QCOMPARE(card.balance(), 3500u);
}

// Shop B's pulled list edited by hand: the card unblocked, its credit raised. A recharge window
// that read the good copy goes on with it, one started after has no list; both say so, neither
// offers the raised credit, and the next pull brings the good list back whole.
void CentralEndToEndTest::aPulledListThatFailsItsCheckIsNotUsedUntilAPullBringsAGoodOne() {
    const QString blocked = reader_.filePath("blocked3.mfd");
    const QString credited = reader_.filePath("credited3.mfd");
    kxcard({"issue", blocked, "--name", "周九", "--balance", "10.00", "--serial", "0A0A0A03"});
    kxcard({"issue", credited, "--name", "吴十", "--serial", "0C0C0C03"});
    const QString database =
        QString::fromStdString(PostgresServer::Shared().SocketConnInfo(kDatabase));
    QCOMPARE(
        Program(KX_KXAUDIT, {"card", "block", "0A0A0A03", "--reason", "冒用", "--db", database})
            .exitCode,
        0);
    QCOMPARE(Program(KX_KXAUDIT, {"card", "credit", "0C0C0C03", "3.00", "--reason", "总部充值",
                                  "--db", database})
                 .exitCode,
             0);
    pull(shopB_);
    CardAccess cardLayer;
    ShownWindow running(Terminal::Inc, cardLayer, shopB_.path());
    place(blocked);
    running.key(Qt::Key_F10);
    QCOMPARE(running.message()->text(), "此卡已停用：冒用");

    const std::filesystem::path list = CardListFilePath(shopB_.path().toStdString());
    QFile file(QString::fromStdString(list.string()));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    const QByteArray good = text;
    text.replace("blocked 0A0A0A03 冒用\n", "");
    text.replace(" 0C0C0C03 300 ", " 0C0C0C03 30000 ");
    QVERIFY(text != good);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) > 0);
    file.close();
    // Edited later than it was pulled, as a person would.
    std::filesystem::last_write_time(
        list, std::filesystem::last_write_time(list) + std::chrono::seconds(2));
    const QString failed = "failed its check (its hash does not match its contents): ";

    running.key(Qt::Key_F10);
    QVERIFY2(running.message()->text().startsWith("此卡已停用：冒用 The card list "),
             qPrintable(running.message()->text()));
    const QString version = QString::fromUtf8(good.split('\n').at(2)).mid(8);  // "version N"
    QVERIFY2(running.message()->text().endsWith(failed + "the list of version " + version +
                                                " read before stays in use."),
             qPrintable(running.message()->text()));
    place(credited);
    running.key(Qt::Key_F10);
    QVERIFY2(running.message()->text().contains("共 3.00 元，请按[F6]入账"),
             qPrintable(running.message()->text()));

    ShownWindow started(Terminal::Inc, cardLayer, shopB_.path());
    started.key(Qt::Key_F10);
    QVERIFY2(started.message()->text().endsWith(
                 failed + "no card is refused until kxaudit pull brings a good one."),
             qPrintable(started.message()->text()));
    QVERIFY(!started.find<QAction>("atCredits")->isEnabled());

    QVERIFY2(pull(shopB_).contains(" since the start; "), "the whole list again");
    ShownWindow afterPull(Terminal::Inc, cardLayer, shopB_.path());
    afterPull.key(Qt::Key_F10);
    QVERIFY2(afterPull.message()->text().endsWith("共 3.00 元，请按[F6]入账"),
             qPrintable(afterPull.message()->text()));
    place(blocked);
    afterPull.key(Qt::Key_F10);
    QCOMPARE(afterPull.message()->text(), "此卡已停用：冒用");
}

}  // namespace
}  // namespace kx::test

QTEST_MAIN(kx::test::CentralEndToEndTest)
#include "CentralEndToEndTest.moc"
