/*
 * Tests DisplayOfCardRead without widgets: it turns a card image and a given day into the values
 * the window shows. The cases cover how certificate-type and sex codes become list indexes, how
 * the age depends on the day passed in, and which fields are filled or cleared when the birthday
 * is not a date.
 */
#include <QTest>

#include "CardReadDisplay.h"
#include "MemberCardImages.h"

using kx::CivilDate;
using kx::DisplayOfCardRead;
using kx::testing::MemberCardImage;
using kx::testing::TestMember;

class CardReadDisplayTest : public QObject {
    Q_OBJECT
  private slots:
    void listItemsOfTheCodes_data();
    void listItemsOfTheCodes();
    void ageCountsToTheGivenDay();
    void invalidBirthdayEndsAfterTheBirthday();
};

void CardReadDisplayTest::listItemsOfTheCodes_data() {
    QTest::addColumn<int>("cerType");
    QTest::addColumn<int>("sex");
    QTest::addColumn<int>("cerTypeItem");
    QTest::addColumn<int>("sexItem");
    // The certificate type maps to the same item number (0 to 5) and the sex code 1 to 2 maps to
    // items 0 to 1. Any code outside these ranges, such as type 6, sex 3 or sex 0, gives -1,
    // meaning no selection.
    QTest::newRow("first items") << 0 << 1 << 0 << 0;
    QTest::newRow("last items") << 5 << 2 << 5 << 1;
    QTest::newRow("beyond the lists") << 6 << 3 << -1 << -1;
    QTest::newRow("sex zero, type 255") << 255 << 0 << -1 << -1;
}

void CardReadDisplayTest::listItemsOfTheCodes() {
    QFETCH(int, cerType);
    QFETCH(int, sex);
    QFETCH(int, cerTypeItem);
    QFETCH(int, sexItem);
    TestMember member;
    member.cerType = static_cast<uint8_t>(cerType);
    member.sex = static_cast<uint8_t>(sex);
    const auto display = DisplayOfCardRead(0, MemberCardImage(member), 100, {2023, 12, 27});
    QCOMPARE(display.cerTypeIndex, std::optional(cerTypeItem));
    QCOMPARE(display.sexIndex, std::optional(sexItem));
}

void CardReadDisplayTest::ageCountsToTheGivenDay() {
    const auto image = MemberCardImage(TestMember{});  // born 2000-01-01
    // The same birth date, 2000-01-01, gives 24 on 2023-12-27 but 23 on 2023-12-20. The age
    // depends on the day within the year, not only on the year.
    QCOMPARE(DisplayOfCardRead(0, image, 100, {2023, 12, 27}).age,
             std::optional<std::string>("24"));
    QCOMPARE(DisplayOfCardRead(0, image, 100, {2023, 12, 20}).age,
             std::optional<std::string>("23"));
}

void CardReadDisplayTest::invalidBirthdayEndsAfterTheBirthday() {
    TestMember member;
    // 2023 is not a leap year, so "20230229" encodes a birthday that is not a date.
    member.birthday = "20230229";
    const auto display = DisplayOfCardRead(0, MemberCardImage(member), 100, {2024, 1, 1});
    QCOMPARE(display.invalidBirthdayError,
             std::optional<std::string>("'2023-02-29' is not a valid date."));
    QCOMPARE(display.birthday, std::optional<std::string>("2023-02-29"));
    // Fields read before the birthday stay filled even though the read ends with an error.
    QCOMPARE(display.mobilePhone, std::optional<std::string>("013812345678"));
    QVERIFY(display.memberCode && display.cerNO && display.address);
    // What the read did not reach is cleared, never left to show the card read before.
    QCOMPARE(display.age, std::optional<std::string>(""));
    QCOMPARE(display.points, std::optional<std::string>(""));
    QCOMPARE(display.storeMoneyCents, std::optional<uint32_t>(0));
    // No message is set, so the caller shows only the date error.
    QVERIFY(!display.message);
}

// A GUI-less test main is enough, because DisplayOfCardRead needs no widgets.
QTEST_GUILESS_MAIN(CardReadDisplayTest)
#include "tst_card_read_display.moc"
