/*
 * Exercises admin::changePassword directly on a test database connection, with no widgets. Each
 * test inserts users through the file-local addUser, each with the stored password "old", calls
 * changePassword for an acting account, and reads the column back with storedPassword. The tests
 * cover trimming and the minimum length, a different stored value on each save, refusal when the
 * target has more rights than the actor, and an id with no row. A refused call must leave "old" in
 * place and return one of the admin message texts.
 */
#include "admin/PasswordChange.h"
#include "data/Connection.h"
#include "data/SaltedPassword.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>
#include <QtTest>

#include <memory>

namespace {

using testing::openConnection;

// Uses login as both username and name and stores "old" as the password, so a refused change shows
// as that text still in place; the id from insert is narrowed to int.
int addUser(const testing::TestDatabase &tdb, const QString &login, const QString &role,
            const QString &usertype)
{
    return int(tdb.insert(QStringLiteral("jos_users"),
                          {{QStringLiteral("username"), login},
                           {QStringLiteral("name"), login},
                           {QStringLiteral("function"), role},
                           {QStringLiteral("usertype"), usertype},
                           {QStringLiteral("password"), QStringLiteral("old")}}));
}

// Built in memory only, with no row inserted. The Shop Administrator role with the Super
// Administrator usertype is the pair the authority data lets act on another super administrator.
admin::UserAccount superAdministrator()
{
    admin::UserAccount actor;
    actor.id = 999999;
    actor.role = QStringLiteral("Shop Administrator");
    actor.usertype = QStringLiteral("Super Administrator");
    return actor;
}

// Reads the column through the test database itself, not through the connection under test.
QString storedPassword(const testing::TestDatabase &tdb, int id)
{
    return tdb.scalar(QStringLiteral("SELECT password FROM jos_users WHERE id = ?"), {id}).toString();
}

} // namespace

/// Setting another user's password: stored salted, checked for length,
/// and only for users without more rights than the actor.
class TestPasswordChange : public QObject
{
    Q_OBJECT

private slots:
    void storedTrimmedAndSalted()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto c = openConnection(tdb);
        QVERIFY(c);
        const int id = addUser(tdb, QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));

        // Blanks on both sides are dropped before storing: the result matches "secret1" but not
        // the untrimmed text.
        const auto r = admin::changePassword(*c, superAdministrator(), id,
                                             QStringLiteral("  secret1  "));
        QVERIFY2(r.ok, qPrintable(r.message));
        const QString stored = storedPassword(tdb, id);
        // The stored form is 32 lowercase hex digits, a colon, then 16 lowercase hex digits.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}:[0-9a-f]{16}$")).match(stored).hasMatch(),
                 qPrintable(stored));
        QVERIFY(data::SaltedPassword::matches(stored, QStringLiteral("secret1")));
        QVERIFY(!data::SaltedPassword::matches(stored, QStringLiteral("  secret1  ")));
        QVERIFY(!data::SaltedPassword::matches(stored, QStringLiteral("secret2")));
    }

    void twoSavesDiffer()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto c = openConnection(tdb);
        QVERIFY(c);
        const int id = addUser(tdb, QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
        QVERIFY(admin::changePassword(*c, superAdministrator(), id, QStringLiteral("secret1")).ok);
        const QString first = storedPassword(tdb, id);
        QVERIFY(admin::changePassword(*c, superAdministrator(), id, QStringLiteral("secret1")).ok);
        const QString second = storedPassword(tdb, id);
        // Saving the same password twice gives two different stored texts, yet the second still
        // matches, so each save is salted afresh.
        QVERIFY(first != second);
        QVERIFY(data::SaltedPassword::matches(second, QStringLiteral("secret1")));
    }

    void refusedInput_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");
        // Length counts after trimming: "  abcde   " is five characters and refused, while "
        // abcdef\t" is six once the blank and the tab are trimmed, and is stored.
        QTest::newRow("five characters") << "abcde" << false << admin::passwordTooShortText();
        QTest::newRow("five after trimming") << "  abcde   " << false << admin::passwordTooShortText();
        QTest::newRow("six characters") << "abcdef" << true << QString();
        QTest::newRow("six after trimming") << " abcdef\t" << true << QString();
    }

    void refusedInput()
    {
        QFETCH(QString, password);
        QFETCH(bool, accepted);
        QFETCH(QString, message);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto c = openConnection(tdb);
        QVERIFY(c);
        const int id = addUser(tdb, QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));

        const auto r = admin::changePassword(*c, superAdministrator(), id, password);
        QCOMPARE(r.ok, accepted);
        QCOMPARE(r.message, message);
        // The stored value leaves "old" exactly when the change is accepted.
        QCOMPARE(storedPassword(tdb, id) != QLatin1String("old"), accepted);
    }

    void authority_data()
    {
        QTest::addColumn<QString>("actorRole");
        QTest::addColumn<QString>("actorUsertype");
        QTest::addColumn<QString>("targetRole");
        QTest::addColumn<QString>("targetUsertype");
        QTest::addColumn<bool>("allowed");
        // Each row gives the actor's role and usertype, the target's, and whether the change goes
        // through. A Region Manager with usertype Administrator is still refused on a Shop
        // Administrator, and a Manager may act on a Kesto Employee of the same usertype.
        QTest::newRow("manager on super administrator") << "Manager" << "Administrator"
            << "Kesto Management" << "Super Administrator" << false;
        QTest::newRow("shopper on manager") << "Shopper" << "Registered"
            << "Manager" << "Administrator" << false;
        QTest::newRow("region manager kept administrator, on admin role")
            << "Region Manager" << "Administrator" << "Shop Administrator" << "Super Administrator" << false;
        QTest::newRow("manager on manager") << "Manager" << "Administrator"
            << "Kesto Employee" << "Administrator" << true;
        QTest::newRow("manager on shopper") << "Manager" << "Administrator"
            << "Shopper" << "Registered" << true;
        QTest::newRow("super on super") << "Shop Administrator" << "Super Administrator"
            << "Kesto Management" << "Super Administrator" << true;
    }

    void authority()
    {
        QFETCH(QString, actorRole);
        QFETCH(QString, actorUsertype);
        QFETCH(QString, targetRole);
        QFETCH(QString, targetUsertype);
        QFETCH(bool, allowed);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto c = openConnection(tdb);
        QVERIFY(c);
        const int actorId = addUser(tdb, QStringLiteral("actor"), actorRole, actorUsertype);
        const int targetId = addUser(tdb, QStringLiteral("target"), targetRole, targetUsertype);
        // The actor is read back from its row, so the rights check works on the account as stored.
        const auto actor = admin::loadAccount(*c, actorId);
        QVERIFY(actor);

        const auto r = admin::changePassword(*c, *actor, targetId, QStringLiteral("secret1"));
        QCOMPARE(r.ok, allowed);
        if (!allowed) {
            // A refusal returns notAllowedText and the target keeps "old".
            QCOMPARE(r.message, admin::notAllowedText());
            QCOMPARE(storedPassword(tdb, targetId), QStringLiteral("old"));
        } else {
            QVERIFY(data::SaltedPassword::matches(storedPassword(tdb, targetId), QStringLiteral("secret1")));
        }
    }

    void unknownUserRefused()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto c = openConnection(tdb);
        QVERIFY(c);
        // No user is inserted in this test, so id 4242 names no row and the refusal carries
        // userUnreadableText.
        const auto r = admin::changePassword(*c, superAdministrator(), 4242, QStringLiteral("secret1"));
        QVERIFY(!r.ok);
        QCOMPARE(r.message, admin::userUnreadableText());
    }
};

QTEST_GUILESS_MAIN(TestPasswordChange)
#include "tst_passwordchange.moc"
