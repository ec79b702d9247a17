/*
 * Tests the static UserOptions helpers: which of the ten flag positions a role sees, how a stored
 * flag string is read, and how setFlag writes one position back to jos_users. visiblePositions,
 * isVisible, normalized and isOn are checked without a database. The setFlag tests insert rows
 * with the file-local addUser and read them back with storedFlags. They check that only the target
 * row and position change, that null or short values are padded, that two connections keep both
 * clicks, and that a hidden or out-of-range position is refused with nothing written.
 */
#include "admin/UserOptions.h"
#include "data/Connection.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <memory>

using namespace admin;

// Needed so QList<int> can be a QTest data column in boxesByRole_data.
Q_DECLARE_METATYPE(QList<int>)

namespace {

using testing::openConnection;

// Every row has login anna and role Shopper and differs only in opties; a null QVariant stores
// NULL, which clickChangesOnePosition checks.
int addUser(const testing::TestDatabase &tdb, const QVariant &opties)
{
    return int(tdb.insert(QStringLiteral("jos_users"),
                          {{QStringLiteral("username"), QStringLiteral("anna")},
                           {QStringLiteral("function"), QStringLiteral("Shopper")},
                           {QStringLiteral("opties"), opties}}));
}

QString storedFlags(const testing::TestDatabase &tdb, int id)
{
    return tdb.scalar(QStringLiteral("SELECT opties FROM jos_users WHERE id = ?"), {id}).toString();
}

} // namespace

/// The option flags: which boxes a role sees, and one click changing one
/// position of the stored flags only.
class TestUserOptions : public QObject
{
    Q_OBJECT

private slots:
    void boxesByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<int>>("positions");
        // Dialog order: menu, tabs, empty stock, price, single item, warn, inactive, pictures.
        const QList<int> plain{1, 2, 3, 6, 5, 4, 8};
        // The lists are in dialog order, so 6, 5, 4 is expected as written.
        const QList<int> withInactive{1, 2, 3, 6, 5, 4, 7, 8};
        QTest::newRow("Shopper") << "Shopper" << plain;
        QTest::newRow("Shop Administrator") << "Shop Administrator" << withInactive;
        QTest::newRow("Kesto Management") << "Kesto Management" << withInactive;
        QTest::newRow("Manager") << "Manager" << withInactive;
        QTest::newRow("Region Manager") << "Region Manager" << plain;
        QTest::newRow("Kesto Employee") << "Kesto Employee" << plain;
        QTest::newRow("Shopper NoStock") << "Shopper NoStock" << QList<int>{1, 2, 5, 4, 8};
        QTest::newRow("Limited Shopper") << "Limited Shopper" << QList<int>{2, 3, 6, 5, 4, 8};
        // "manager" in lower case and an empty role both get the plain list, so a role must match
        // exactly to gain position 7.
        QTest::newRow("manager in other case") << "manager" << plain;
        QTest::newRow("no role") << "" << plain;
    }

    void boxesByRole()
    {
        QFETCH(QString, role);
        QFETCH(QList<int>, positions);
        QCOMPARE(UserOptions::visiblePositions(role), positions);
        // Positions 9 and 10 exist in the stored string, but no role sees them.
        QVERIFY(!UserOptions::isVisible(9, role));
        QVERIFY(!UserOptions::isVisible(10, role));
    }

    void flagsRead_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("normalized");
        // A null value reads as 0100000000. A short one keeps its own characters and takes the
        // rest from that default: "1" plus "100000000" gives 1100000000.
        QTest::newRow("null") << QString() << "0100000000";
        QTest::newRow("ten") << "1011111111" << "1011111111";
        QTest::newRow("short") << "1" << "1100000000";
        // Characters are kept as stored, and anything other than '0' counts as on, so 'x' makes
        // position 1 on.
        QTest::newRow("other characters count as on") << "x000000000" << "x000000000";
    }

    void flagsRead()
    {
        QFETCH(QString, stored);
        QFETCH(QString, normalized);
        QCOMPARE(UserOptions::normalized(stored), normalized);
        // isOn reads the raw stored string and must agree with the normalized one at each of the
        // ten positions, null and short input included.
        for (int p = 1; p <= 10; ++p)
            QCOMPARE(UserOptions::isOn(stored, p), normalized.at(p - 1) != QLatin1Char('0'));
    }

    void clickChangesOnePosition_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("expected");
        QTest::newRow("tabs off from all on") << QVariant(QStringLiteral("1111111111")) << 2 << false
                                             << "1011111111";
        // A QString-typed QVariant with no value, so the row stores NULL.
        QTest::newRow("menu on from null") << QVariant(QMetaType::fromType<QString>()) << 1 << true
                                          << "1100000000";
        // "11" is first padded to 1100000000, then its eighth character is set, giving 1100000100.
        QTest::newRow("pictures on from short") << QVariant(QStringLiteral("11")) << 8 << true
                                               << "1100000100";
        // Setting a position to the value it already has returns and stores the string unchanged.
        QTest::newRow("same value again") << QVariant(QStringLiteral("0100000000")) << 2 << true
                                         << "0100000000";
    }

    void clickChangesOnePosition()
    {
        QFETCH(QVariant, stored);
        QFETCH(int, position);
        QFETCH(bool, on);
        QFETCH(QString, expected);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto c = openConnection(tdb);
        QVERIFY(c);
        const int id = addUser(tdb, stored);
        // A second row with all flags on must be untouched by the write.
        const int other = addUser(tdb, QStringLiteral("1111111111"));
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT opties IS NULL FROM jos_users WHERE id = ?"), {id}).toBool(),
                 stored.isNull());

        // Manager sees positions 1, 2 and 8, so no row of this data is refused.
        const auto flags = UserOptions::setFlag(*c, id, QStringLiteral("Manager"), position, on);
        QVERIFY(flags);
        QCOMPARE(*flags, expected);
        QCOMPARE(storedFlags(tdb, id), expected);
        QCOMPARE(storedFlags(tdb, other), QStringLiteral("1111111111"));
    }

    void twoProgramsKeepBothClicks()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto first = openConnection(tdb);
        auto second = openConnection(tdb);
        QVERIFY(first && second);
        const int id = addUser(tdb, QStringLiteral("0100000000"));
        // Both programs read the flags at the same time, then each clicks.
        const QString seen = UserOptions::normalized(storedFlags(tdb, id));
        // Both connections start from 0100000000 with positions 1 and 3 off.
        QVERIFY(!UserOptions::isOn(seen, 1) && !UserOptions::isOn(seen, 3));

        QVERIFY(UserOptions::setFlag(*first, id, QStringLiteral("Shopper"), 1, true));
        // The second write keeps the first write's position 1 and adds position 3, giving
        // 1110000000.
        const auto flags = UserOptions::setFlag(*second, id, QStringLiteral("Shopper"), 3, true);
        QVERIFY(flags);
        QCOMPARE(*flags, QStringLiteral("1110000000"));
        QCOMPARE(storedFlags(tdb, id), QStringLiteral("1110000000"));
    }

    void hiddenOrUnknownPositionRefused_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("position");
        // Position 7 is hidden for a Shopper and 1 for a Limited Shopper; 9 is hidden for every
        // role in boxesByRole, and 0 and 11 lie outside the ten positions.
        QTest::newRow("inactive for a shopper") << "Shopper" << 7;
        QTest::newRow("menu for a limited shopper") << "Limited Shopper" << 1;
        QTest::newRow("position nine") << "Manager" << 9;
        QTest::newRow("position zero") << "Manager" << 0;
        QTest::newRow("position eleven") << "Manager" << 11;
    }

    void hiddenOrUnknownPositionRefused()
    {
        QFETCH(QString, role);
        QFETCH(int, position);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto c = openConnection(tdb);
        QVERIFY(c);
        const int id = addUser(tdb, QStringLiteral("0100000000"));
        // A refused call returns no flags and writes nothing.
        QVERIFY(!UserOptions::setFlag(*c, id, role, position, true));
        QCOMPARE(storedFlags(tdb, id), QStringLiteral("0100000000"));
    }
};

QTEST_GUILESS_MAIN(TestUserOptions)
#include "tst_useroptions.moc"
