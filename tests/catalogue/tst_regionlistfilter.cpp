/*
 * Tests how RegionListFilter::build turns a home region id and two comma-separated id lists into
 * an SQL condition, its validity and error text, and the all-regions flag. Each data row's
 * condition is also run against a test table seeded with countries 2, 3, 5 and 7, so the expected
 * ids are what the server actually selects. A second test covers qualifying the column name and
 * reading back the parsed ids.
 */
#include "catalogue/RegionListFilter.h"
#include "data/Connection.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

using catalogue::RegionListFilter;

// Needed so QList<int> can serve as a QTest column type and be read back with QFETCH.
Q_DECLARE_METATYPE(QList<int>)

/// The region condition of a user's screens: whole numbers only, built from
/// the home region and the two stored lists.
class TestRegionListFilter : public QObject
{
    Q_OBJECT

private slots:
    void build_data()
    {
        QTest::addColumn<int>("home");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("view");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QList<int>>("regions");  // what the condition selects from 2, 3, 5, 7
        // A home of 0 means every region, even with lists set: the condition is empty, so no WHERE
        // clause is added and all four seeded rows return.
        QTest::newRow("all regions") << 0 << "3" << "7" << true << "" << QList<int>{2, 3, 5, 7};
        QTest::newRow("home alone") << 5 << "0" << "" << true << "country_id in (5)" << QList<int>{5};
        QTest::newRow("several regions") << -1 << "2,3" << "7" << true << "country_id in (2,3,7)"
                                         << QList<int>{2, 3, 7};
        // Ids keep their input order, home first, then the first list, then the second; the
        // selected rows still come back sorted because the query orders by country_id.
        QTest::newRow("home and both lists") << 5 << "3" << "7" << true << "country_id in (5,3,7)"
                                             << QList<int>{3, 5, 7};
        // A repeated id appears once in the condition.
        QTest::newRow("home repeated in a list") << 5 << "5,3" << "0" << true << "country_id in (5,3)"
                                                 << QList<int>{3, 5};
        QTest::newRow("empty more list") << 5 << "" << "" << true << "country_id in (5)" << QList<int>{5};
        QTest::newRow("null lists") << 5 << QString() << QString() << true << "country_id in (5)"
                                    << QList<int>{5};
        // A malformed entry makes the whole filter invalid, and its condition "1 = 0" selects
        // nothing rather than everything.
        QTest::newRow("trailing comma") << 5 << "5," << "" << false << "1 = 0" << QList<int>{};
        QTest::newRow("letter") << 5 << "3,x" << "" << false << "1 = 0" << QList<int>{};
        // Text that is not a whole number is rejected instead of being pasted into the SQL.
        QTest::newRow("injection in view") << 5 << "0" << "7) OR (1=1" << false << "1 = 0" << QList<int>{};
        QTest::newRow("no region at all") << -1 << "0" << "" << false << "1 = 0" << QList<int>{};
        QTest::newRow("bad home region") << -3 << "2" << "" << false << "1 = 0" << QList<int>{};
    }

    void build()
    {
        QFETCH(int, home);
        QFETCH(QString, more);
        QFETCH(QString, view);
        QFETCH(bool, valid);
        QFETCH(QString, condition);
        QFETCH(QList<int>, regions);
        const RegionListFilter filter = RegionListFilter::build(home, more, view);
        QCOMPARE(filter.isValid(), valid);
        QCOMPARE(filter.errorText().isEmpty(), valid);
        QCOMPARE(filter.condition(), condition);
        // allRegions holds only for a valid filter built with home 0.
        QCOMPARE(filter.allRegions(), valid && home == 0);

        // The condition runs on the server as it is, without an error.
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        data::Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        for (const int id : {2, 3, 5, 7})
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                       {QStringLiteral("country_name"), QString::number(id)}});
        QString sql = QStringLiteral("SELECT country_id FROM jos_country");
        if (!filter.condition().isEmpty())
            sql += QStringLiteral(" WHERE ") + filter.condition();
        auto r = c.run(sql + QStringLiteral(" ORDER BY country_id"));
        QVERIFY2(r.ok, qPrintable(r.error.text()));
        QList<int> found;
        while (r.query.next())
            found << r.query.value(0).toInt();
        QCOMPARE(found, regions);
    }

    void qualifiedColumn()
    {
        const RegionListFilter filter = RegionListFilter::build(-1, QStringLiteral("2,3"), QStringLiteral("7"));
        QCOMPARE(filter.condition(QStringLiteral("jos_vm_orders.country_id")),
                 QStringLiteral("jos_vm_orders.country_id in (2,3,7)"));
        // regionIds gives the parsed ids in condition order; home -1 adds no id.
        QCOMPARE(filter.regionIds(), (QList<int>{2, 3, 7}));
    }
};

QTEST_GUILESS_MAIN(TestRegionListFilter)
#include "tst_regionlistfilter.moc"
