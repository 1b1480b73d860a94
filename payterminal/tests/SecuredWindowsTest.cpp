// Both money windows over the secured card layer their [KXSecurity] settings give, on the
// simulated reader: secured cards paid and recharged exactly, a payment counter's keys adding
// nothing, a balance raised by a holder of the card's keys refused, a card written back to an
// earlier dump refused by its purse counter, a transport-key card moved to
// the scheme's keys at a recharge, a key file that cannot be used, and no key byte anywhere. On
// Windows, a payment with a key file kxcard installed under DPAPI.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <filesystem>

#include "MoneyTesting.h"
#include "card/CardDump.h"
#include "card/KeyFile.h"
#include "card/MemberCardLayout.h"
#include "card/ReaderDriver.h"
#include "card/SecuredCardAccess.h"
#include "journal/JournalFile.h"
#include "terminal/CounterCardLayer.h"
#include "testing/ToolRun.h"

namespace kx::test {
namespace {

namespace layout = card_layout;

// Drives the pay and recharge windows through a simulated reader whose card is a dump file that
// kxcard issues and places under a temporary installation. initTestCase builds that installation
// once, with the simulator libraries and a fresh key set. Before each test, init clears the
// settings, journal and dump and issues a secured card. Each test gets its card layer from Layer,
// which first rewrites the settings file's [KXSecurity] section, so the key file named there is
// the one the window uses. Results are checked on the dump through balanceOnCard and dumpBytes, on
// the window's widgets, and on the journal rows.
constexpr uint32_t kSerial = 0x0A0B0C0D;
// The issued balance in cents: issue passes 250.00, so 25000. A recharge of 100.00 and then a
// payment of 12.34 leave 25000 + 10000 - 1234 = 33766 cents.
constexpr uint32_t kOpeningCents = 25000;
// Passed to every direct Reader* call; it matches KXDTypeID in kReaderSettings.
constexpr const char* kModel = "KXD103";
// Every Layer call puts this reader section ahead of its [KXSecurity] section, with CRLF line
// ends.
const QByteArray kReaderSettings = "[KXNetDevice]\r\nKXDCOMM=0\r\nKXDTypeID=KXD103\r\n";
// ReadAndDo requires exactly this message after F10, so any other read result fails the caller.
const QString kReadOk = QStringLiteral("读取会员数据成功！");
// Both windows show this after F10 on a card whose purse was raised outside the scheme, and again
// after F5.
const QString kNotSigned = QStringLiteral("卡内余额校验失败，请联系发卡方！");
// Shown when the card's purse counter is below a counter the journal has already recorded.
const QString kWrittenBack = QStringLiteral("卡内交易计数倒退，疑为旧卡数据复写，请联系发卡方！");

// All slots share installation_. init removes its settings, journal files and dump before each
// slot, so no test sees another's balance or journal rows.
class SecuredWindowsTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void securedCardIsPaidAndRechargedExactlyAndNoKeyByteIsWritten();
    void keyFileInstalledWithDpapiPaysAndStaysProtected();
    void paymentKeysCannotAddValue();
    void balanceRaisedByAHolderOfTheKeysIsRefusedAndUnchanged_data();
    void balanceRaisedByAHolderOfTheKeysIsRefusedAndUnchanged();
    void cardWrittenBackToAnEarlierDumpIsRefusedByItsCounter();
    void transportKeyCardIsMigratedAtARechargeThenPaid();
    void keyFileThatCannotBeUsedRefusesMoney_data();
    void keyFileThatCannotBeUsedRefusesMoney();

  private:
    // The layer a counter with these [KXSecurity] keys binds (settings written beside it).
    std::unique_ptr<CardAccess> Layer(const char* keyFile, bool migrate = false) const;
    // Loaded afresh on every call. keyBytes dereferences each version's keyB, so it relies on this
    // file carrying one.
    SchemeKeySet RechargeKeys() const {
        return LoadKeyFile(installation_.filePath("DataBase/recharge.kxkeys").toStdString());
    }
    // The dump that issue writes and that place hands to the simulated reader.
    QString dumpPath() const { return installation_.filePath("card.mfd"); }
    QByteArray dumpBytes() const;
    // Every scheme secret and every key derived from it for this card, raw.
    QList<QByteArray> keyBytes() const;
    // The pay file, copied under `name` and installed with DPAPI; its path.
    QString installedPayFile(const QString& name) const;
    uint32_t balanceOnCard() const;
    void kxcard(const QStringList& arguments) const;
    void issue(bool secured) const;
    std::vector<JournalRow> journalRows() const {
        return JournalFile(installation_.filePath("DataBase/KXJournal.db").toStdString()).Rows();
    }

    // Install root holding LibaryDir, DataBase and card.mfd. QTemporaryDir deletes it when the
    // test object is destroyed.
    QTemporaryDir installation_;
};

void SecuredWindowsTest::initTestCase() {
    QVERIFY(installation_.isValid());
    // The simulator's trace is read later from LibaryDir/SimReader, so the libraries must sit
    // under this directory name.
    QVERIFY(QDir(installation_.path()).mkpath("LibaryDir"));
    for (const char* library :
         {KX_SIM_KXD100, KX_SIM_KXD101, KX_SIM_KXD102, KX_SIM_KXD103, KX_SIM_KXD104}) {
        const QString name = QFileInfo(library).fileName();
        QVERIFY(QFile::copy(library, installation_.filePath("LibaryDir/" + name)));
    }
    // Writes the scheme's key files into DataBase. The tests load recharge.kxkeys and pay.kxkeys
    // from there.
    kxcard({"keys", "new", installation_.filePath("DataBase")});
    // Replaces the transaction pause with one that returns at once; cleanupTestCase hands back
    // nullptr.
    SetTransactionPause([](int) {});
}

void SecuredWindowsTest::cleanupTestCase() {
    SetTransactionPause(nullptr);
}

void SecuredWindowsTest::init() {
    // The WAL, shared-memory and head files go with the journal, so journalRows starts empty in
    // each test. Row counts such as exactly 1 depend on this.
    for (const char* file :
         {"DataBase/KXConF.ini", "DataBase/KXJournal.db", "DataBase/KXJournal.db-wal",
          "DataBase/KXJournal.db-shm", "DataBase/KXJournal.db.head", "card.mfd"}) {
        QFile::remove(installation_.filePath(file));
    }
    // Every test starts on a secured 250.00 card; the transport-key test issues an unsecured one
    // over it.
    issue(true);
}

void SecuredWindowsTest::issue(bool secured) const {
    // Removes the old dump so kxcard writes a new one. Without --keys the card is issued
    // unsecured.
    QFile::remove(dumpPath());
    QStringList arguments{"issue",     dumpPath(), "--name",   "李四",
                          "--balance", "250.00",   "--serial", "0A0B0C0D"};
    if (secured) {
        arguments << "--keys" << installation_.filePath("DataBase/recharge.kxkeys");
    }
    kxcard(arguments);
    // Puts the dump where the simulated reader under the installation finds it.
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
}

void SecuredWindowsTest::kxcard(const QStringList& arguments) const {
    const kx::testing::ToolRun run = kx::testing::RunTool(KX_KXCARD, arguments);
    // Any kxcard failure aborts the whole run and prints its stderr, because every later step
    // needs the files it writes.
    if (run.exitCode != 0) {
        qFatal("kxcard %s failed: %s", qPrintable(arguments.join(' ')), run.err.constData());
    }
}

// Each call rewrites the whole settings file, so the latest call's key file and Migrate flag are
// the ones bound.
std::unique_ptr<CardAccess> SecuredWindowsTest::Layer(const char* keyFile, bool migrate) const {
    WriteSettingsFile(installation_.path(),
                      kReaderSettings + "[KXSecurity]\r\nEnabled=1\r\nKeyFile=DataBase\\" +
                          keyFile + "\r\nMigrate=" + (migrate ? "1" : "0") + "\r\n");
    CounterCardLayer layer =
        BindCounterCardLayer(installation_.path().toStdString(), kPayTerminalOps | kIncTerminalOps);
    if (!layer.notice.empty()) {
        qFatal("security stayed off: %s", layer.notice.c_str());
    }
    return std::move(layer.access);
}

QByteArray SecuredWindowsTest::dumpBytes() const {
    QFile file(dumpPath());
    if (!file.open(QIODevice::ReadOnly)) {
        qFatal("the card dump cannot be read");
    }
    return file.readAll();
}

uint32_t SecuredWindowsTest::balanceOnCard() const {
    const QByteArray bytes = dumpBytes();
    CardDump dump{};
    // Copies at most the dump's fixed size and leaves the rest zero if the file is short. It
    // returns the image's first value, the cents the tests compare.
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), dump.size()), dump.begin());
    return MemberCardImageFromDump(dump).value().Values[0];
}

// Per key version, collects the three secrets plus key A and key B of sectors 0 to 15 derived for
// kSerial, which is 3 + 32 = 35 byte strings.
QList<QByteArray> SecuredWindowsTest::keyBytes() const {
    QList<QByteArray> keys;
    const SchemeKeySet set = RechargeKeys();
    for (const SchemeKeyVersion& version : set.versions) {
        for (const SchemeSecret& secret : {version.keyA, *version.keyB, version.mac}) {
            keys << QByteArray(reinterpret_cast<const char*>(secret.data()), secret.size());
        }
        for (int sector = 0; sector < 16; ++sector) {
            for (const KeyType type : {KeyType::A, KeyType::B}) {
                const auto key = CardSectorKey(set, version, kSerial, sector, type);
                keys << QByteArray(reinterpret_cast<const char*>(key->data()), key->size());
            }
        }
    }
    return keys;
}

QString SecuredWindowsTest::installedPayFile(const QString& name) const {
    const QString file = installation_.filePath("DataBase/" + name);
    // Removes any earlier copy so the install starts from plain pay keys. kxcard keys install then
    // rewrites the file in place.
    QFile::remove(file);
    if (!QFile::copy(installation_.filePath("DataBase/pay.kxkeys"), file)) {
        qFatal("the pay key file cannot be copied");
    }
    kxcard({"keys", "install", file});
    return file;
}

// F10, the amount, F5; then the card presented anew, as the clerk hands it back.
void ReadAndDo(const ShownWindow& w, const QString& amount) {
    // A failed QCOMPARE or QVERIFY here is recorded but only returns from this helper, so the
    // calling test goes on to its own checks.
    w.key(Qt::Key_F10);
    QCOMPARE(w.message()->text(), kReadOk);
    w.amount()->setText(amount);
    w.key(Qt::Key_F5);
    QVERIFY2(w.message()->text().startsWith(QString::fromUtf8(w.texts.successPrefix)),
             qPrintable(w.message()->text()));
}

void SecuredWindowsTest::securedCardIsPaidAndRechargedExactlyAndNoKeyByteIsWritten() {
    // Opening for writing truncates the trace, so it holds only this test's reader calls.
    QFile trace(installation_.filePath("LibaryDir/SimReader/trace.log"));
    QVERIFY(trace.open(QIODevice::WriteOnly));
    trace.close();
    {
        const auto recharge = Layer("recharge.kxkeys");
        ShownWindow w(Terminal::Inc, *recharge, installation_.path());
        ReadAndDo(w, "100.00");
        QCOMPARE(balanceOnCard(), kOpeningCents + 10000);
    }
    // Presents the recharged card again before the pay window reads it.
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    {
        const auto pay = Layer("pay.kxkeys");
        ShownWindow w(Terminal::Pay, *pay, installation_.path());
        ReadAndDo(w, "12.34");
        // 25000 + 10000 - 1234 = 33766 cents, which the balance label shows as 337.66.
        QCOMPARE(balanceOnCard(), kOpeningCents + 10000 - 1234);
        QCOMPARE(w.balance()->text(), "337.66");
        QVERIFY(w.boxes.shown.size() == 1);  // the success box only
    }

    // Neither a secret nor any card key derived from one, raw or as hex digits.
    const QList<QByteArray> keys = keyBytes();
    QVERIFY(trace.open(QIODevice::ReadOnly));
    const QByteArray traced = trace.readAll();
    // Without this check, an empty trace would pass the key search below without testing anything.
    QVERIFY2(traced.contains("dc_write"), "the trace saw the purse written");
    for (const QString& file : {QString("DataBase/KXJournal.db"), QString("DataBase/KXConF.ini"),
                                QString("LibaryDir/SimReader/trace.log")}) {
        QFile held(installation_.filePath(file));
        QVERIFY(held.open(QIODevice::ReadOnly));
        const QByteArray bytes = held.readAll();
        for (const QByteArray& key : keys) {
            // toHex yields lower case and the file is lowered first, so hex is matched in either
            // case.
            QVERIFY2(!bytes.contains(key) && !bytes.toLower().contains(key.toHex()),
                     qPrintable(file));
        }
    }
}

// The file kxcard installed holds no secret in the clear, yet the counter pays with it; a second
// install leaves it as it is and a rotation keeps it protected.
void SecuredWindowsTest::keyFileInstalledWithDpapiPaysAndStaysProtected() {
#ifndef _WIN32
    QSKIP("DPAPI is a Windows service (kxcard_tests shows install refused here)");
#else
    const QString installed = installedPayFile("installed.kxkeys");
    const auto contents = [&] {
        QFile file(installed);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray protectedBytes = contents();
    // On failure, the first 20 bytes are printed.
    QVERIFY2(protectedBytes.startsWith("KXKEYS-DPAPI 1\n"), protectedBytes.left(20).constData());
    for (const QByteArray& key : keyBytes()) {
        QVERIFY(!protectedBytes.contains(key) && !protectedBytes.toLower().contains(key.toHex()));
    }
    const SchemeKeySet pay =
        LoadKeyFile(installation_.filePath("DataBase/pay.kxkeys").toStdString());
    // Once unprotected, the file must give exactly the pay key set.
    QVERIFY(LoadKeyFile(installed.toStdString()) == pay);
    kxcard({"keys", "install", installed});
    // Installing an already protected file leaves its bytes unchanged.
    QCOMPARE(contents(), protectedBytes);

    {
        const auto layer = Layer("installed.kxkeys");
        ShownWindow w(Terminal::Pay, *layer, installation_.path());
        ReadAndDo(w, "12.34");
        // Only this payment runs here: 25000 - 1234 = 23766.
        QCOMPARE(balanceOnCard(), kOpeningCents - 1234);
    }

    kxcard({"keys", "rotate", installed});
    QVERIFY(contents().startsWith("KXKEYS-DPAPI 1\n"));
    const SchemeKeySet rotated = LoadKeyFile(installed.toStdString());
    // Rotation adds a second version, keeps the first as it was, and still grants no recharge.
    QCOMPARE(rotated.versions.size(), size_t{2});
    QVERIFY(rotated.versions[0] == pay.versions[0]);
    QVERIFY(!rotated.CanRecharge());
#endif
}

void SecuredWindowsTest::paymentKeysCannotAddValue() {
    const auto pay = Layer("pay.kxkeys");
    ShownWindow w(Terminal::Inc, *pay, installation_.path());
    // The refusal appears as soon as the window is built, in a single box. F10 and F5 must change
    // neither the message nor the card.
    const QString refusal = w.message()->text();
    QVERIFY2(refusal.contains(QStringLiteral("没有充值权限")), qPrintable(refusal));
    QCOMPARE(w.boxes.shown.size(), qsizetype{1});
    w.key(Qt::Key_F10);
    QCOMPARE(w.message()->text(), refusal);
    QVERIFY(!w.moneyAction()->isEnabled());
    w.amount()->setText("100.00");
    w.key(Qt::Key_F5);
    QCOMPARE(balanceOnCard(), kOpeningCents);
    // Nor would the card take an increment under key A alone.
    const SchemeKeySet keys = RechargeKeys();
    // Key A for the value sector, from the newest version, loaded below as key type 0.
    const auto keyA = CardSectorKey(keys, keys.Newest(), kSerial, layout::kValueSector, KeyType::A);
    const int32_t handle = ReaderInit(0, kModel);
    uint32_t serial = 0;
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    QCOMPARE(ReaderCard(kModel, handle, serial), 0);
    QCOMPARE(ReaderLoadKey(kModel, handle, 0, layout::kValueSector, keyA->data()), 0);
    // Authentication succeeds, so only the increment itself is refused by the card.
    QCOMPARE(ReaderAuthentication(kModel, handle, 0, layout::kValueSector), 0);
    QVERIFY(ReaderIncrement(kModel, handle, layout::kStoreMoneyBlock, 10000) != 0);
    ReaderExit(handle, kModel);
    QCOMPARE(balanceOnCard(), kOpeningCents);
}

void SecuredWindowsTest::balanceRaisedByAHolderOfTheKeysIsRefusedAndUnchanged_data() {
    QTest::addColumn<Terminal>("terminal");
    QTest::newRow("pay") << Terminal::Pay;
    QTest::newRow("recharge") << Terminal::Inc;
}

// Raises the purse by 1000000 cents straight through the reader with key B, as a key holder could.
// The window must then refuse the card without writing.
void SecuredWindowsTest::balanceRaisedByAHolderOfTheKeysIsRefusedAndUnchanged() {
    QFETCH(Terminal, terminal);
    const SchemeKeySet keys = RechargeKeys();
    const auto keyB = CardSectorKey(keys, keys.Newest(), kSerial, layout::kValueSector, KeyType::B);
    const int32_t handle = ReaderInit(0, kModel);
    uint32_t serial = 0;
    QCOMPARE(ReaderCard(kModel, handle, serial), 0);
    // Key type 1 loads key B, with which the simulated card accepts this increment.
    QCOMPARE(ReaderLoadKey(kModel, handle, 1, layout::kValueSector, keyB->data()), 0);
    QCOMPARE(ReaderAuthentication(kModel, handle, 1, layout::kValueSector), 0);
    QCOMPARE(ReaderIncrement(kModel, handle, layout::kStoreMoneyBlock, 1000000), 0);
    ReaderExit(handle, kModel);
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    // Kept to prove later that the refused window wrote nothing.
    const QByteArray raised = dumpBytes();

    const auto layer = Layer(terminal == Terminal::Pay ? "pay.kxkeys" : "recharge.kxkeys");
    ShownWindow w(terminal, *layer, installation_.path());
    w.key(Qt::Key_F10);
    QCOMPARE(w.message()->text(), kNotSigned);
    QVERIFY(!w.moneyAction()->isEnabled());
    QCOMPARE(w.balance()->text(), "0.00");
    w.amount()->setText("1.00");
    w.key(Qt::Key_F5);
    QCOMPARE(w.message()->text(), kNotSigned);
    QCOMPARE(dumpBytes(), raised);
    const std::vector<JournalRow> rows = journalRows();
    // Exactly one row, the refusal check, and it records no balance.
    QCOMPARE(rows.size(), size_t{1});
    QCOMPARE(rows[0].check, "notSigned");
    QVERIFY(!rows[0].balance);
}

// The earlier dump is a card whose purse is signed and agrees with its balance: only the counter
// the journal saw go past it tells it apart.
void SecuredWindowsTest::cardWrittenBackToAnEarlierDumpIsRefusedByItsCounter() {
    // Saved before the payment: its purse is signed but its counter is lower than the one the
    // payment leaves.
    const QByteArray earlier = dumpBytes();
    const auto pay = Layer("pay.kxkeys");
    {
        ShownWindow w(Terminal::Pay, *pay, installation_.path());
        ReadAndDo(w, "50.00");
    }
    // 25000 - 5000 = 20000 cents.
    QCOMPARE(balanceOnCard(), kOpeningCents - 5000);
    const std::vector<JournalRow> paid = journalRows();
    QVERIFY(!paid.empty());
    // Every row written after the write-back must hold a counter below this one.
    const std::optional<uint32_t> counterPaid = paid.back().purseCounter;
    QVERIFY2(paid.back().outcome == MoneyOutcome::Done && counterPaid, "the change's counter");
    for (const JournalRow& row : paid) {
        QVERIFY2(row.purseCounter, "every row of a secured card holds its counter");
    }

    {
        QFile card(dumpPath());
        QVERIFY(card.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Truncates the paid card and writes the saved bytes back over it.
        QCOMPARE(card.write(earlier), earlier.size());
    }
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    ShownWindow w(Terminal::Pay, *pay, installation_.path());
    w.key(Qt::Key_F10);
    QCOMPARE(w.message()->text(), kWrittenBack);
    QVERIFY(!w.moneyAction()->isEnabled());
    QCOMPARE(w.balance()->text(), "0.00");
    w.amount()->setText("1.00");
    w.key(Qt::Key_F5);
    QCOMPARE(w.message()->text(), kWrittenBack);
    QCOMPARE(dumpBytes(), earlier);
    const std::vector<JournalRow> rows = journalRows();
    QVERIFY(rows.size() > paid.size());
    // Every row after the payment belongs to the refused card: an observation with no balance and
    // the old, lower counter.
    for (size_t i = paid.size(); i < rows.size(); ++i) {
        QCOMPARE(rows[i].kind, RowKind::Observation);
        QCOMPARE(rows[i].check, "writtenBack");
        QVERIFY(!rows[i].balance);
        QVERIFY(rows[i].purseCounter && *rows[i].purseCounter < *counterPaid);
    }
}

void SecuredWindowsTest::transportKeyCardIsMigratedAtARechargeThenPaid() {
    // Replaces init's secured card with one under the transport key.
    issue(false);
    {
        // Migrate=1 lets the recharge window move the card onto the scheme keys.
        const auto recharge = Layer("recharge.kxkeys", true);
        ShownWindow w(Terminal::Inc, *recharge, installation_.path());
        ReadAndDo(w, "10.00");
    }
    // 25000 + 1000 = 26000 cents.
    QCOMPARE(balanceOnCard(), kOpeningCents + 1000);
    // Journaled as a migration: the intent found no purse, the done credit wrote the first one.
    const std::vector<JournalRow> rows = journalRows();
    QVERIFY(rows.size() >= 2);
    const JournalRow& intent = rows[rows.size() - 2];
    QCOMPARE(intent.kind, RowKind::Intent);
    QVERIFY(!intent.purseCounter);
    QCOMPARE(rows.back().outcome, std::optional(MoneyOutcome::Done));
    QVERIFY(rows.back().purseCounter.has_value());
    // The transport key opens it no more.
    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    TMemberCardImage image;
    // A CardAccess with no scheme keys now reads the card as -1.
    QCOMPARE(CardAccess().Read(0, kModel, image), -1);

    kxcard({"place", dumpPath(), "--dist", installation_.path()});
    const auto pay = Layer("pay.kxkeys");
    ShownWindow w(Terminal::Pay, *pay, installation_.path());
    ReadAndDo(w, "5.00");
    QCOMPARE(balanceOnCard(), kOpeningCents + 1000 - 500);
    // The pay layer is a SecuredCardAccess and recorded a purse on the migrated card.
    QVERIFY(dynamic_cast<SecuredCardAccess&>(*pay).LastPurse().has_value());
}

void SecuredWindowsTest::keyFileThatCannotBeUsedRefusesMoney_data() {
    QTest::addColumn<QString>("spoil");
    QTest::addColumn<QString>("why");
    // Each row holds the key file's base name and text the refusal message must contain.
    QTest::newRow("missing") << "missing"
                             << "missing.kxkeys";
#ifdef _WIN32
    // A protected file this machine cannot open, as one copied from another machine is.
    QTest::newRow("protected elsewhere") << "foreign"
                                         << "was protected on another machine";
#else
    QTest::newRow("readable by others") << "open"
                                        << "open.kxkeys";
#endif
}

void SecuredWindowsTest::keyFileThatCannotBeUsedRefusesMoney() {
    QFETCH(QString, spoil);
    QFETCH(QString, why);
    // The open row copies the pay keys and grants read permission to others. The missing row
    // writes no file at all.
    if (spoil == "open") {
        const QString open = installation_.filePath("DataBase/open.kxkeys");
        QFile::remove(open);
        QVERIFY(QFile::copy(installation_.filePath("DataBase/pay.kxkeys"), open));
        QVERIFY(std::filesystem::exists(open.toStdString()));
        std::filesystem::permissions(open.toStdString(), std::filesystem::perms::others_read,
                                     std::filesystem::perm_options::add);
    }
    if (spoil == "foreign") {
        QFile file(installedPayFile("foreign.kxkeys"));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Flips the lowest bit of the installed file's last byte. The row expects the refusal to
        // say the file was protected on another machine.
        bytes[bytes.size() - 1] = static_cast<char>(bytes.back() ^ 0x01);
        QVERIFY(file.seek(0) && file.write(bytes) == bytes.size());
    }
    // The key file is the spoil value plus .kxkeys, so the missing row names a file that was never
    // written.
    const auto pay = Layer(qPrintable(spoil + ".kxkeys"));
    ShownWindow w(Terminal::Pay, *pay, installation_.path());
    QVERIFY2(w.message()->text().contains(why), qPrintable(w.message()->text()));
    QCOMPARE(w.boxes.shown.size(), qsizetype{1});
    w.key(Qt::Key_F10);
    QVERIFY(!w.moneyAction()->isEnabled());
    w.amount()->setText("1.00");
    w.key(Qt::Key_F5);
    // Still the opening 25000 cents: no money moved.
    QCOMPARE(balanceOnCard(), kOpeningCents);
}

}  // namespace
}  // namespace kx::test

QTEST_MAIN(kx::test::SecuredWindowsTest)
#include "SecuredWindowsTest.moc"
