/*
 * Calls admin::changeUserDetail on one field of an administrator named boss, acting as a user read
 * back with loadAccount. The account is wrapped in a UsersLogic, which changeUserDetail receives
 * along with the connection. Each data row says whether the change is stored and what the column
 * holds afterwards. A stored change returns ok with an empty message; a refused one returns a
 * message and leaves the column at its earlier value.
 */
#include "admin/UserDetails.h"
#include "admin/UsersLogic.h"

#include "UsersFixture.h"

#include <QtTest>

/// The in-place edits of the users grid: what is stored, and what is
/// refused with the row left as it was.
class TestUserDetails : public QObject
{
    Q_OBJECT

private slots:
    void change_data();
    void change();
};

void TestUserDetails::change_data()
{
    QTest::addColumn<QString>("actorRole");
    QTest::addColumn<QString>("actorUsertype");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QVariant>("expected");

    const QString admin = QStringLiteral("Shop Administrator");
    const QString superAdmin = QStringLiteral("Super Administrator");
    // Blanks around the name are dropped before it is stored.
    QTest::newRow("name, trimmed") << admin << superAdmin << QStringLiteral("name")
                                   << QVariant(QStringLiteral(" Carla ")) << true << QVariant(QStringLiteral("Carla"));
    QTest::newRow("e-mail") << admin << superAdmin << QStringLiteral("email")
                            << QVariant(QStringLiteral("c@example.test")) << true
                            << QVariant(QStringLiteral("c@example.test"));
    // catagory_id takes numeric text: "42" is stored as the number 42, while "4x" is refused and
    // the column keeps 0.
    QTest::newRow("top category") << admin << superAdmin << QStringLiteral("catagory_id") << QVariant(QStringLiteral("42"))
                                  << true << QVariant(42);
    QTest::newRow("top category not a number") << admin << superAdmin << QStringLiteral("catagory_id")
                                               << QVariant(QStringLiteral("4x")) << false << QVariant(0);
    // usertype cannot be set through this call, even to the value the row already holds.
    QTest::newRow("a column of its own") << admin << superAdmin << QStringLiteral("usertype")
                                         << QVariant(QStringLiteral("Super Administrator")) << false
                                         << QVariant(QStringLiteral("Super Administrator"));
    // A Manager with usertype Administrator is refused on the administrator, whose name stays
    // boss.
    QTest::newRow("a user above the actor") << QStringLiteral("Manager") << QStringLiteral("Administrator")
                                            << QStringLiteral("name") << QVariant(QStringLiteral("Taken over"))
                                            << false << QVariant(QStringLiteral("boss"));
}

void TestUserDetails::change()
{
    QFETCH(QString, actorRole);
    QFETCH(QString, actorUsertype);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, stored);
    QFETCH(QVariant, expected);

    testing::UsersFixture f;
    QVERIFY(f.setUp());
    // The actor has all regions, as the administrator it acts on.
    const int actorId = f.addUser(QStringLiteral("actor"), actorRole, actorUsertype, 0);
    const int target = f.addAdministrator(QStringLiteral("boss"));
    const auto actor = admin::loadAccount(*f.md->MyConnection, actorId);
    QVERIFY(actor);
    const admin::UsersLogic logic(*f.md->MyConnection, *actor);

    const admin::ActionResult result = admin::changeUserDetail(*f.md->MyConnection, logic, target, field, value);
    QCOMPARE(result.ok, stored);
    // ok and an empty message must go together in every row.
    QCOMPARE(result.message.isEmpty(), stored);
    QCOMPARE(f.column(target, field), expected);
}

QTEST_MAIN(TestUserDetails)
#include "tst_userdetails.moc"
