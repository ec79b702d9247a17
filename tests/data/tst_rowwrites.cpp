/*
 * Database tests for the row-writing helpers. updateOnStatus changes a row only while it still
 * holds an expected status, lockRows reads and locks a set of rows by key inside a transaction,
 * and insertRows writes many rows in one statement. Each slot builds a fresh TestDatabase, seeds
 * it with insert, connects a data::Connection to it and wraps the writes in a Transaction. It then
 * checks both the reported outcome and the stored rows through the test database's own scalar
 * queries. A failed write marks the transaction lost, so the later commit reports NotStored and
 * nothing from the unit is kept.
 */
#include "data/Connection.h"
#include "data/RowWrites.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <thread>

using data::CommitOutcome;
using data::Connection;
using data::StatusChange;
using data::Transaction;

namespace {

// Builds a status change for one order row from five parts: the table, the key that picks the row,
// the status column, the status the row must still hold, and the values to write (status S and a
// fixed mdate).
data::StatusUpdate ship(qint64 orderId, const QString &expected)
{
    return {QStringLiteral("jos_vm_orders"),
            {{QStringLiteral("order_id"), orderId}},
            QStringLiteral("order_status"),
            expected,
            {{QStringLiteral("order_status"), QStringLiteral("S")}, {QStringLiteral("mdate"), 1700000000}}};
}

} // namespace

/// The shared row writes of the order road: a status change that applies
/// once, a lock over a set of rows, and many rows in one insert.
class TestRowWrites : public QObject
{
    Q_OBJECT

private slots:
    // Status matching is exact in letter case: a stored p does not meet an expected P, even though
    // the tenant tables use case-insensitive collations. Expecting S on a row already at S still
    // counts as Changed.
    void statusUpdateAppliesOnce_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("firstTry");
        QTest::newRow("expected status") << QStringLiteral("P") << QStringLiteral("P") << int(StatusChange::Changed);
        QTest::newRow("other letter case is another status")
            << QStringLiteral("p") << QStringLiteral("P") << int(StatusChange::ChangedMeanwhile);
        QTest::newRow("already at the new status")
            << QStringLiteral("S") << QStringLiteral("S") << int(StatusChange::Changed);
    }

    void statusUpdateAppliesOnce()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        QFETCH(int, firstTry);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        const qint64 order = tdb.insert(QStringLiteral("jos_vm_orders"), {{QStringLiteral("order_status"), stored}});
        // A second row with the same status checks that the key limits the write to the one order.
        const qint64 neighbour = tdb.insert(QStringLiteral("jos_vm_orders"), {{QStringLiteral("order_status"), stored}});
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        {
            Transaction t(c);
            QCOMPARE(int(data::updateOnStatus(c, ship(order, expected))), firstTry);
            // A second try (another program, a second click) finds the row
            // changed, unless nothing changed its status at all.
            if (expected != QLatin1String("S"))
                QCOMPARE(data::updateOnStatus(c, ship(order, expected)), StatusChange::ChangedMeanwhile);
            QCOMPARE(t.commit(), CommitOutcome::Stored);
        }
        // Only a Changed first try writes S; ChangedMeanwhile leaves the stored status untouched.
        const QString now = firstTry == int(StatusChange::Changed) ? QStringLiteral("S") : stored;
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT order_status FROM jos_vm_orders WHERE order_id = ?"), {order})
                     .toString(), now);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT order_status FROM jos_vm_orders WHERE order_id = ?"), {neighbour})
                     .toString(), stored);
    }

    void statusUpdateOnGoneRowIsChangedMeanwhile()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        // Order 4711 was never inserted, so no row matches, and a missing row is reported the same
        // way as a row whose status moved on. No Transaction is open in this slot.
        QCOMPARE(data::updateOnStatus(c, ship(4711, QStringLiteral("P"))), StatusChange::ChangedMeanwhile);
    }

    void statusUpdateOfSeveralRowsFailsTheUnit()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // Both item rows share order_id 5, so the key given below matches two rows.
        for (int i = 0; i < 2; ++i)
            tdb.insert(QStringLiteral("jos_vm_order_item"),
                       {{QStringLiteral("order_id"), 5}, {QStringLiteral("order_status"), QStringLiteral("P")}});
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        {
            Transaction t(c);
            const data::StatusUpdate lines{QStringLiteral("jos_vm_order_item"),
                                           {{QStringLiteral("order_id"), 5}},
                                           QStringLiteral("order_status"),
                                           QStringLiteral("P"),
                                           {{QStringLiteral("order_status"), QStringLiteral("S")}}};
            // Matching more than one row yields Failed and marks the connection's transaction
            // lost. The commit therefore stores nothing, and both rows keep status P, as the final
            // count of 2 shows.
            QCOMPARE(data::updateOnStatus(c, lines), StatusChange::Failed);
            QVERIFY(c.transactionLost());
            QCOMPARE(t.commit(), CommitOutcome::NotStored);
        }
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_item WHERE order_status = 'P'")).toInt(), 2);
    }

    void lockRowsReadsAndHoldsTheRowsInKeyOrder()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // Each SKU is stored for region 1 and region 2, with stock set to 10 times the region, so
        // the region 2 rows hold 20.
        for (const char *sku : {"B-2", "A-1", "C-3"}) {
            for (int region : {1, 2})
                tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), QLatin1String(sku)},
                                                              {QStringLiteral("country_id"), region},
                                                              {QStringLiteral("product_in_stock"), 10 * region}});
        }
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        // The request lists C-3 twice and X-9, which was never inserted, in no sorted order, and
        // filters on country_id 2.
        const data::RowLock lock{QStringLiteral("jos_vm_product"),
                                 {QStringLiteral("product_sku"), QStringLiteral("product_in_stock")},
                                 QStringLiteral("product_sku"),
                                 {QStringLiteral("C-3"), QStringLiteral("A-1"), QStringLiteral("C-3"),
                                  QStringLiteral("X-9")},
                                 {{QStringLiteral("country_id"), 2}}};
        QVERIFY(!data::lockRows(c, lock));  // a lock outside a unit would hold nothing
        {
            Transaction t(c);
            // The result holds one row per existing key, sorted by SKU. The duplicate C-3
            // collapses, X-9 yields nothing, and the country filter picks the region 2 stock of
            // 20.
            const data::LockedRows locked = data::lockRows(c, lock);
            QVERIFY(locked);
            QCOMPARE(locked.rows.size(), 2);
            QCOMPARE(locked.rows.at(0).value(QStringLiteral("product_sku")).toString(), QStringLiteral("A-1"));
            QCOMPARE(locked.rows.at(1).value(QStringLiteral("product_sku")).toString(), QStringLiteral("C-3"));
            QCOMPARE(locked.rows.at(1).value(QStringLiteral("product_in_stock")).toInt(), 20);

            // Another program cannot change a locked row until the unit ends.
            QSqlDatabase other = tdb.openExtraConnection(QStringLiteral("other"));
            QSqlQuery q(other);
            // A one-second lock wait makes the blocked update fail quickly instead of hanging the
            // test. The expected native code 1205 separates that lock timeout from other failures.
            QVERIFY(q.exec(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")));
            QVERIFY(!q.exec(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 0 "
                                           "WHERE product_sku = 'A-1' AND country_id = 2")));
            QCOMPARE(q.lastError().nativeErrorCode(), QStringLiteral("1205"));
            QCOMPARE(t.commit(), CommitOutcome::Stored);
            // Once commit releases the locks, the same update on the second connection goes
            // through.
            QVERIFY(q.exec(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 0 "
                                          "WHERE product_sku = 'A-1' AND country_id = 2")));
        }
    }

    void insertRowsWritesAllInOneStatement()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        QList<QVariantList> rows;
        // Each SKU contains a single quote, so values must reach the server intact without
        // breaking the statement text. The last value is a null QVariant for user_id.
        for (int i = 0; i < 300; ++i)
            rows << QVariantList{QStringLiteral("SKU'%1").arg(i), 3, i, QVariant()};
        const QStringList columns{QStringLiteral("product_sku"), QStringLiteral("country_id"),
                                  QStringLiteral("quantity"), QStringLiteral("user_id")};
        // Counting statements before and after bounds the round trips: at most four statements for
        // 300 rows means the rows went in as one insert.
        const qint64 before = c.statementCount();
        data::InsertedRows inserted;
        {
            Transaction t(c);
            inserted = data::insertRows(c, QStringLiteral("jos_qel_reservations"), columns, rows);
            QCOMPARE(t.commit(), CommitOutcome::Stored);
        }
        // inserted is declared outside the block so it can be checked after commit; it converts to
        // true on success and carries the number of rows written.
        QVERIFY(inserted);
        QCOMPARE(inserted.count, 300);
        QVERIFY(c.statementCount() - before <= 4);  // begin, (prepare,) insert, commit
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_reservations")).toInt(), 300);
        // SKU'299 must hold quantity 299, and the null QVariant must come back as SQL NULL.
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT quantity FROM jos_qel_reservations WHERE product_sku = ?"),
                            {QStringLiteral("SKU'299")}).toInt(), 299);
        QVERIFY(tdb.scalar(QStringLiteral("SELECT user_id FROM jos_qel_reservations WHERE product_sku = ?"),
                           {QStringLiteral("SKU'0")}).isNull());
    }

    void insertRowsOfTheWrongShapeFailTheUnit()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        Connection c;
        QVERIFY(testing::connectTo(c, tdb));
        {
            Transaction t(c);
            // This first insert is well formed, one column with one value, and succeeds inside the
            // unit.
            QVERIFY(data::insertRows(c, QStringLiteral("jos_qel_reservations"), {QStringLiteral("quantity")}, {{1}}));
            // Two columns with only one value per row is refused, and that failure loses the whole
            // unit. Commit reports NotStored, and even the first good row is gone, as the count of
            // 0 shows.
            QVERIFY(!data::insertRows(c, QStringLiteral("jos_qel_reservations"),
                                      {QStringLiteral("quantity"), QStringLiteral("user_id")}, {{1}}));
            QCOMPARE(t.commit(), CommitOutcome::NotStored);
        }
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_reservations")).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TestRowWrites)
#include "tst_rowwrites.moc"
