/*
 * Tests the reservation shipping logic against a database set up by ReservationFixture. The tests
 * cover the shipped-order text, loading a reservation and shipping it in one transaction, with the
 * rows compared before and after. They check that the stock is released only in the order's region
 * and that changed texts and the delivery address are written. A refusal or a failing statement
 * must leave every row unchanged, and two connections racing to ship the same order must ship it
 * only once.
 */
#include "orders/ShipReservationLogic.h"

#include "ReservationFixture.h"
#include "support/TestConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace orders;
using testing::ReservationFixture;


/// Shipping a reservation as one unit of work: what it writes, what it
/// leaves alone, and that it happens once.
class TestShipReservationLogic : public QObject
{
    Q_OBJECT

private slots:
    // The order id is right-aligned in six places after "Order ": 4711 gets two pad blanks and 7
    // gets five. A seven-digit id overflows the width and is kept whole, not cut.
    void shippedText_data()
    {
        QTest::addColumn<int>("orderId");
        QTest::addColumn<QString>("text");
        QTest::newRow("four digits") << 4711 << "Order   4711 has been processed to be shipped.";
        QTest::newRow("one digit") << 7 << "Order      7 has been processed to be shipped.";
        QTest::newRow("seven digits") << 1234567 << "Order 1234567 has been processed to be shipped.";
    }
    void shippedText()
    {
        QFETCH(int, orderId);
        QFETCH(QString, text);
        QCOMPARE(reservationShippedText(orderId), text);
    }

    void loadsWhatTheTabShows()
    {
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        bool ok = false;
        // ok reports whether the query worked. found reports whether an order with that id is a
        // row, so the two can differ.
        const Reservation r = loadReservation(*f.md->MyConnection, f.order, &ok);
        QVERIFY(ok);
        QVERIFY(r.found);
        QCOMPARE(r.status, QStringLiteral("R"));
        QCOMPARE(r.region, 3);
        QCOMPARE(r.userId, f.owner);
        // The line breaks of a stored text are carriage returns, and the loaded text keeps them,
        // including the trailing one.
        QCOMPARE(r.texts.value(QStringLiteral("deliveryinstr")).toString(), QStringLiteral("Dock 4\rRamp B\r"));
        QCOMPARE(r.texts.value(QStringLiteral("sendercomment")).toString(), QStringLiteral("With love"));
        QVERIFY(r.addressId > 0);
        // The delivery address, never the order's sender ('BT') row.
        QCOMPARE(r.address.value(QStringLiteral("city")).toString(), QStringLiteral("Gent"));
        QCOMPARE(r.lines.size(), 4);
        // Lines keep their stored order: index 2 is the third line, SKU Z, with its quantity and
        // final price.
        QCOMPARE(r.lines.at(2).sku, QStringLiteral("Z"));
        QCOMPARE(r.lines.at(2).quantity, 3);
        QCOMPARE(r.lines.at(2).finalPrice.toDouble(), 7.5);
        // An unknown order id is not an error: found is false while ok stays true.
        QVERIFY(!loadReservation(*f.md->MyConnection, f.order + 100, &ok).found);
        QVERIFY(ok);
    }

    /// The rows before and after: the reservation released per SKU in the
    /// order's region only, stock untouched, lines 'P' with saldo from the
    /// figures before the release, header 'P' with today, no history row.
    void shipsTheReservation()
    {
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        const int historyBefore =
            f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history")).toInt();
        ReservationShipment s;
        s.orderId = f.order;
        s.shipDate = QDate(2026, 12, 16);
        s.changedTexts = {{QStringLiteral("sendercomment"), QStringLiteral("Enjoy")},
                          {QStringLiteral("customerref"), QStringLiteral("R").repeated(300)}};
        s.changedAddress = {{QStringLiteral("city"), QStringLiteral("Gent-Zuid")}};

        const OrderActionResult result = shipReservation(*f.md->MyConnection, s, f.actor(QStringLiteral("owner")));

        QVERIFY2(result.ok(), qPrintable(result.message));
        // The A and U rows of region 3, the order's region, end with 0 in the last field, while A
        // in region 7 keeps its 5.
        QCOMPARE(f.products(), (QStringList{"A|3|10|0", "A|7|50|5", "U|3|8|0"}));
        // A: 10 + 6 before the release, for both of its lines; U has no
        // published row and Z no row at all: their saldo stays.
        QCOMPARE(f.lines(), (QStringList{"A|P|16", "U|P|99", "Z|P|99", "A|P|16"}));
        // The ship date is stored with a midnight time. customer_note and deliveryinstr were not
        // in changedTexts and keep their values. customerref holds only its first 250 characters.
        QCOMPARE(f.rows(QStringLiteral("SELECT order_status, DATE_FORMAT(shipdate, '%Y-%m-%d %H:%i:%s'), "
                                       "emailversturen, customerref, customer_note, deliveryinstr, sendercomment "
                                       "FROM jos_vm_orders WHERE order_id = %1").arg(f.order)),
                 QStringList{QStringLiteral("P|2026-12-16 00:00:00|1|") + QStringLiteral("R").repeated(250)
                             + QStringLiteral("|Call first|Dock 4\rRamp B\r|Enjoy")});
        // Only the delivery ('ST') row takes the changed city; the sender ('BT') row is left as it
        // was.
        QCOMPARE(f.rows(QStringLiteral("SELECT address_type, city FROM jos_vm_order_user_info WHERE order_id = %1 "
                                       "ORDER BY order_info_id").arg(f.order)),
                 (QStringList{"ST|Gent-Zuid", "BT|Sendercity"}));
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history")).toInt(), historyBefore);
        // Whatever the outcome, shipReservation must not leave the connection inside an open
        // transaction.
        QVERIFY(!f.md->MyConnection->inTransaction());
    }

    /// A reservation that is no longer one, or that the actor may not ship,
    /// leaves every row as it was and says why.
    void refusesWithoutWriting_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::newRow("shipped meanwhile") << "P" << "owner" << int(ActionStatus::ChangedMeanwhile)
                                           << reservationGoneText();
        // A cancelled order counts as changed meanwhile even for the manager, so the status check
        // comes before the rights check.
        QTest::newRow("cancelled meanwhile") << "X" << "boss" << int(ActionStatus::ChangedMeanwhile)
                                             << reservationGoneText();
        // The status check is case-sensitive: only an upper-case 'R' counts as a reservation.
        QTest::newRow("lower-case r") << "r" << "owner" << int(ActionStatus::ChangedMeanwhile) << reservationGoneText();
        QTest::newRow("another shopper's") << "R" << "stranger" << int(ActionStatus::Refused)
                                           << ActionTexts::shipReservationRefused();
    }
    void refusesWithoutWriting()
    {
        QFETCH(QString, status);
        QFETCH(QString, login);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        f.addUser(QStringLiteral("stranger"), QStringLiteral("Shopper"));
        f.tdb.exec(QStringLiteral("UPDATE jos_vm_orders SET order_status = ? WHERE order_id = ?"), {status, f.order});
        // The snapshot is taken after the status change, so it holds exactly the rows a refused
        // call must not touch.
        const QStringList before = f.snapshot();
        ReservationShipment s;
        s.orderId = f.order;
        s.changedTexts = {{QStringLiteral("customer_note"), QStringLiteral("changed")}};
        const OrderActionResult result = shipReservation(*f.md->MyConnection, s, f.actor(login));
        QCOMPARE(int(result.status), outcome);
        QCOMPARE(result.message, message);
        QCOMPARE(f.snapshot(), before);
    }

    void managerShipsAnotherUsersReservation()
    {
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        ReservationShipment s;
        s.orderId = f.order;
        // The reservation belongs to "owner", so success here shows that the manager role bypasses
        // the ownership check.
        QVERIFY(shipReservation(*f.md->MyConnection, s, f.actor(QStringLiteral("boss"))).ok());
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT order_status FROM jos_vm_orders WHERE order_id = ?"), {f.order})
                     .toString(), QStringLiteral("P"));
    }

    /// A statement failing after the stock was released leaves all as it was.
    void failureHalfWayChangesNothing()
    {
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        QSqlQuery trigger(f.tdb.db());
        // The trigger makes any update of an address row fail, which happens after the stock has
        // been released. The whole change must then be rolled back.
        QVERIFY2(trigger.exec(QStringLiteral("CREATE TRIGGER address_fails BEFORE UPDATE ON jos_vm_order_user_info "
                                             "FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'")),
                 qPrintable(trigger.lastError().text()));
        const QStringList before = f.snapshot();
        ReservationShipment s;
        s.orderId = f.order;
        s.changedAddress = {{QStringLiteral("zip"), QStringLiteral("9050")}};
        const OrderActionResult result = shipReservation(*f.md->MyConnection, s, f.actor(QStringLiteral("owner")));
        QCOMPARE(result.status, ActionStatus::NotStored);
        QVERIFY2(result.message.contains(QLatin1String(" (code 1644)")) && !result.message.contains(QLatin1String("injected")),
             qPrintable(result.message));  // plain words and the number, not the server's sentence
        QCOMPARE(f.snapshot(), before);
    }

    /// Two users shipping one reservation at the same moment: it is shipped
    /// and released once.
    void twoConnectionsShipOnce()
    {
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        // A second connection locks the order row so both workers block on the same UPDATE. The
        // race then happens at the locked row instead of depending on thread timing.
        QSqlDatabase holder = f.tdb.openExtraConnection(QStringLiteral("holder"));
        QSqlQuery hold(holder);
        QVERIFY(hold.exec(QStringLiteral("START TRANSACTION")));
        QVERIFY(hold.exec(QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE order_id = %1 FOR UPDATE")
                              .arg(f.order)));

        // Each slot stays -1 if its worker could not open a connection, so a missing result shows
        // up as a failed comparison.
        std::atomic<int> outcomes[2] = {-1, -1};
        const Actor owner = f.actor(QStringLiteral("owner"));
        const int order = f.order;
        auto worker = [&](int slot) {
            auto connection = testing::openConnection(f.tdb);
            if (!connection)
                return;
            ReservationShipment s;
            s.orderId = order;
            outcomes[slot] = int(shipReservation(*connection, s, owner).status);
        };
        std::thread first(worker, 0);
        std::thread second(worker, 1);
        // Counts the sessions waiting on an UPDATE of the orders table in this database. It
        // returns -1 if the query yields no row.
        const auto waiting = [&holder] {
            QSqlQuery q(holder);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                  "AND STATE = 'Updating' AND INFO LIKE 'UPDATE %jos_vm_orders%'"));
            return q.next() ? q.value(0).toInt() : -1;
        };
        bool bothWaiting = false;
        // Polls up to 400 times, 25 ms apart (about 10 seconds), until both workers are blocked on
        // the lock.
        for (int i = 0; i < 400 && !bothWaiting; ++i) {
            bothWaiting = waiting() == 2;
            if (!bothWaiting)
                QTest::qWait(25);
        }
        // The lock is released and both threads joined before any QVERIFY. A failing check returns
        // early, and returning with joinable threads would end the process.
        const bool released = hold.exec(QStringLiteral("COMMIT"));
        first.join();
        second.join();
        QVERIFY(released);
        QVERIFY(bothWaiting);

        QList<int> results{outcomes[0], outcomes[1]};
        // Sorted so the result does not depend on which thread got the lock first.
        std::sort(results.begin(), results.end());
        QCOMPARE(results, (QList<int>{int(ActionStatus::Done), int(ActionStatus::ChangedMeanwhile)}));
        QCOMPARE(f.products(), (QStringList{"A|3|10|0", "A|7|50|5", "U|3|8|0"}));
        QCOMPARE(f.lines(), (QStringList{"A|P|16", "U|P|99", "Z|P|99", "A|P|16"}));
    }
};

QTEST_GUILESS_MAIN(TestShipReservationLogic)
#include "tst_shipreservationlogic.moc"
