// Faults that the stress run found in the order road, each shown on its own:
// two writers taking one new reference, a lost connection or a server's
// refusal told in driver words, and units given up when the server undid
// them for a lock conflict.

#include "orders/OrderWriting.h"

#include "data/Connection.h"
#include "shop/CartLogic.h"
#include "orders/OrderActions.h"
#include "orders/ShipReservationLogic.h"
#include "shop/ShopLogic.h"
#include "orders/OrderFixture.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "tools/ovrel-stress/RawServerText.h"

#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <memory>

using namespace orders;
using testing::OrderTenant;

namespace {

/// Another client that holds a row lock for a while, from a thread (and a
/// connection) of its own, then commits.
class Holder : public QThread
{
public:
    // Keeps a reference to the test database rather than a copy, so that database must outlive the
    // thread; each test declares its Fixture before the Holder, so the fixture is destroyed last.
    Holder(const testing::TestDatabase &tdb, QString lockSql, int holdMs)
        : m_tdb(tdb), m_sql(std::move(lockSql)), m_holdMs(holdMs)
    {
    }
    // Released exactly once by run(), after the lock statement has run or failed, so a test that
    // acquires it goes on only once the row lock is held or error has been filled.
    QSemaphore locked;
    // Left empty when opening, starting the transaction and the lock statement all succeed; the
    // test reads it only after acquiring locked, and that release and acquire order the write
    // before the read.
    QString error;

protected:
    // Works on a connection made inside this thread, because a Qt SQL connection may be used only
    // from the thread that created it; it starts a transaction, runs the lock statement, signals,
    // sleeps m_holdMs and commits, and that commit is what lets the blocked unit go on.
    void run() override
    {
        // The object's address makes the connection name unique, so two holders alive at once
        // never share an entry in Qt's list of named connections.
        const QString name = QStringLiteral("holder_%1").arg(quintptr(this));
        {
            // The database and query handles live only in this inner block, so both are gone
            // before removeDatabase below; Qt warns about a connection that is still in use if
            // they are not.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
            db.setUserName(testing::TestDatabase::adminUser());
            db.setDatabaseName(m_tdb.name());
            // Connects over the test server's Unix socket with the admin user, as the test
            // database's other connections do.
            db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + testing::TestDatabase::socketPath());
            QSqlQuery q(db);
            // Short-circuits: a failed open skips both statements; the two error texts are joined,
            // and either one may be empty.
            if (!db.open() || !q.exec(QStringLiteral("START TRANSACTION")) || !q.exec(m_sql))
                error = q.lastError().text() + db.lastError().text();
            // Released on failure as well, so the test thread never blocks forever in acquire; it
            // finds the reason in error instead.
            locked.release();
            // The lock is held for this long; the tests choose it against a one-second lock wait,
            // for example 1600 ms outlasts the first try and ends before the second try gives up.
            QThread::msleep(m_holdMs);
            // Committing frees the row lock, so a unit that is waiting on the row goes on from
            // here.
            q.exec(QStringLiteral("COMMIT"));
            db.close();
        }
        // The named connection is dropped only after the block above has destroyed every handle to
        // it.
        QSqlDatabase::removeDatabase(name);
    }

private:
    const testing::TestDatabase &m_tdb;
    QString m_sql;
    int m_holdMs;
};

// A throwaway database of one test: two shoppers, each with an address and one unit of A-1 in the
// cart, and product A-1 with a stock of 10.
struct Fixture {
    testing::TestDatabase tdb;
    // Initialised from tdb, which is declared first and so is constructed before the tenant helper
    // uses it.
    OrderTenant t{tdb};
    int first = 0;
    int second = 0;

    // Returns false only when there is no usable database; each test checks OVREL_REQUIRE_DB first
    // and then requires true.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        t.addRegions();
        first = t.addUser(QStringLiteral("first"));
        second = t.addUser(QStringLiteral("second"));
        // A stock of 10 is the baseline every test compares against: one written order leaves 9,
        // none leaves 10.
        t.addProduct(QStringLiteral("A-1"), OrderTenant::Belgium, 10, 0, 2.5);
        t.addAddress(QStringLiteral("home1"), first, OrderTenant::Belgium);
        t.addAddress(QStringLiteral("home2"), second, OrderTenant::Belgium);
        // Each shopper starts with one unit in the cart, so adding two more gives the sum of 3
        // checked after the lock test.
        t.addCartLine(first, QStringLiteral("A-1"), 1);
        t.addCartLine(second, QStringLiteral("A-1"), 1);
        return true;
    }

    // Builds a shopper's order for the given user and address; the reference is the only field the
    // race rows vary, and the other tests pass an empty one.
    OrderRequest request(int user, const QString &address, const QString &reference) const
    {
        OrderRequest r;
        r.userId = user;
        r.role = QStringLiteral("Shopper");
        r.region = OrderTenant::Belgium;
        r.shopRegion = OrderTenant::Belgium;
        r.userInfoId = address;
        r.shipDate = QDateTime(QDate(2026, 12, 16), QTime(0, 0));
        r.customerRef = reference;
        return r;
    }
};

} // namespace

// Every slot pair is a data-driven QtTest case: the _data function adds rows, and the test reads
// each row's columns with QFETCH.
class TestStressFindings : public QObject
{
    Q_OBJECT

private slots:
    void twoClientsRaceForOneReference_data();
    void twoClientsRaceForOneReference();
    void lostConnectionIsToldPlainly_data();
    void lostConnectionIsToldPlainly();
    void serverRefusalIsToldPlainly_data();
    void serverRefusalIsToldPlainly();
    void unitUndoneForALockIsRunAgain_data();
    void unitUndoneForALockIsRunAgain();
    void writingTriesThreeTimes_data();
    void writingTriesThreeTimes();
    void rawTextCheckCatchesServerSentences_data();
    void rawTextCheckCatchesServerSentences();
};

// The rows fix how references are matched: blanks around a reference are ignored, so " PO-9 "
// collides with "PO-9" and only one order is written, while a difference in case counts as a
// different reference and both are written.
void TestStressFindings::twoClientsRaceForOneReference_data()
{
    QTest::addColumn<QString>("firstRef");
    QTest::addColumn<QString>("secondRef");
    QTest::addColumn<int>("written");

    QTest::newRow("same reference") << "PO-9" << "PO-9" << 1;
    QTest::newRow("same reference, blanks around one") << "PO-9" << " PO-9 " << 1;
    QTest::newRow("references differ in case") << "po-9" << "PO-9" << 2;
    QTest::newRow("two different references") << "PO-8" << "PO-9" << 2;
}

void TestStressFindings::twoClientsRaceForOneReference()
{
    QFETCH(QString, firstRef);
    QFETCH(QString, secondRef);
    QFETCH(int, written);
    Fixture f;
    // Skips the test when no test database can be had.
    OVREL_REQUIRE_DB(f.tdb);
    QVERIFY(f.setUp());

    // Hold the product row so that both writers are inside their unit at once.
    QSqlDatabase holder = f.tdb.openExtraConnection(QStringLiteral("holder"));
    // A third connection locks the product row so that both writers block inside their own unit,
    // and the reference check therefore runs while both units are open.
    QSqlQuery hold(holder);
    QVERIFY(hold.exec(QStringLiteral("START TRANSACTION")));
    QVERIFY(hold.exec(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_sku = 'A-1' "
                                     "AND country_id = 3 FOR UPDATE")));
    // Each writer runs its order on its own thread through start and wait; its outcome is read
    // only after wait has returned.
    testing::OrderWriter a(f.tdb, f.request(f.first, QStringLiteral("home1"), firstRef));
    testing::OrderWriter b(f.tdb, f.request(f.second, QStringLiteral("home2"), secondRef));
    a.start();
    b.start();
    // Both wait: on the held row, or (a writer with a reference in use) on the
    // other writer. Statements that do not wait pass through the list too, so
    // only one that has run for a while counts, and the count is read once per try.
    QVERIFY(QTest::qWaitFor(
        [&] {
            // Counts the statements of this database that are row-lock or named-lock waits and
            // have run for more than 200 ms; only when exactly two are waiting is the held row let
            // go, and the check gives up after 30 s.
            return f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                               "WHERE DB = DATABASE() AND (INFO LIKE 'SELECT %FOR UPDATE' "
                                               "OR INFO LIKE 'SELECT GET_LOCK%') AND TIME_MS > 200"))
                       .toInt()
                   == 2;
        },
        30000));
    // Committing releases the product row, and the two writers finish in turn.
    QVERIFY(hold.exec(QStringLiteral("COMMIT")));
    QVERIFY(a.wait(60000));
    QVERIFY(b.wait(60000));

    // For the "same reference" row, written is 1: one Written and one DuplicateReference, one
    // order row, one cart line left (the refused shopper's), and a stock of 10 - 1 = 9.
    const QList<ShipResult> results{a.outcome.result, b.outcome.result};
    QCOMPARE(results.count(ShipResult::Written), written);
    QCOMPARE(results.count(ShipResult::DuplicateReference), 2 - written);
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), written);
    // The refused writer keeps its cart.
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), 2 - written);
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 10 - written);
}

// Each row names the unit to run, the table whose writes kill the connection, and the sentence
// expected once the code note has been removed.
void TestStressFindings::lostConnectionIsToldPlainly_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("message");

    QTest::newRow("order writing") << "order" << "jos_vm_order_item"
                                   << "The connection to the database was lost while the order was being written. "
                                      "Nothing has been stored and your cart is kept; please try again.";
    QTest::newRow("adding the picks to the cart")
        << "picks" << "jos_qel_shoppingcart"
        << "The shopping cart was not changed: the connection to the database was lost. Please try again.";
    QTest::newRow("changing the cart to the available stock")
        << "answer" << "jos_qel_shoppingcart"
        << "The cart could not be changed: the connection to the database was lost. Please try again.";
}

void TestStressFindings::lostConnectionIsToldPlainly()
{
    QFETCH(QString, unit);
    QFETCH(QString, table);
    QFETCH(QString, message);
    Fixture f;
    OVREL_REQUIRE_DB(f.tdb);
    QVERIFY(f.setUp());
    auto connection = testing::openConnection(f.tdb);
    QVERIFY(connection);
    // Made on the very connection the unit will use, because a temporary table is visible only to
    // the session that created it; it holds two units of A-1.
    QVERIFY(connection->run(QStringLiteral("CREATE TEMPORARY TABLE userselection (sku VARCHAR(64) NOT NULL, "
                                           "quantity BIGINT NOT NULL, PRIMARY KEY (sku))")).ok);
    QVERIFY(connection->run(QStringLiteral("INSERT INTO userselection VALUES ('A-1', 2)")).ok);
    // The session's own id is read so that the triggers kill this connection only, and the test's
    // later checks on other connections still work.
    auto probe = connection->run(QStringLiteral("SELECT CONNECTION_ID()"));
    QVERIFY(probe.ok && probe.query.next());
    const qint64 id = probe.query.value(0).toLongLong();
    // One trigger for each kind of write fires before any row of the table changes and kills the
    // connection when the writer is this session; exec returning an empty string means the trigger
    // was created.
    for (const char *when : {"INSERT", "UPDATE", "DELETE"})
        QCOMPARE(f.tdb.exec(QStringLiteral("CREATE TRIGGER kill_%1 BEFORE %1 ON %2 FOR EACH ROW "
                                           "BEGIN IF CONNECTION_ID() = %3 THEN KILL CONNECTION %3; END IF; END")
                                .arg(QLatin1String(when), table).arg(id)),
                 QString());
    QString told;
    // The row's unit picks one of three paths: writing an order, adding the picks to the cart, or
    // changing the cart to the stock that is available.
    if (unit == QLatin1String("order")) {
        const ShipOutcome out = OrderWriting(*connection).DoShip(f.request(f.first, QStringLiteral("home1"), QString()));
        QCOMPARE(int(out.result), int(ShipResult::Failed));
        told = out.message;
    } else if (unit == QLatin1String("picks")) {
        const CartOutcome out = CartLogic(*connection, f.first, QStringLiteral("Shopper")).addToShoppingCart(3, 0, {});
        QVERIFY(out.failed());
        told = out.message;
    } else {
        // Applying a stock answer that cuts A-1 to none of one unit asked must fail and put its
        // message into told.
        QVERIFY(!OrderWriting(*connection).applyStockAnswer(f.first, {{QStringLiteral("A-1"), 1, 0, QString()}},
                                                            DeleteShortLines, &told));
    }
    // What the shopper reads: what happened and what to do, no driver text,
    // and the error's number for support.
    static const QRegularExpression codeNote(QStringLiteral(" \\(code (\\d+)\\)"));
    // The message must end its cause with " (code N)", and N must be a number that
    // Connection::isConnectionLoss takes as a lost connection, so the message cannot come from
    // some other error.
    const QRegularExpressionMatch code = codeNote.match(told);
    QVERIFY2(code.hasMatch(), qPrintable(told));
    QVERIFY2(data::Connection::isConnectionLoss(QSqlError(QString(), QString(), QSqlError::ConnectionError,
                                                          code.captured(1))),
             qPrintable(told));
    // With the code note cut out, the rest must equal the row's sentence exactly, so no driver
    // text is left in it.
    QCOMPARE(QString(told).remove(codeNote), message);
}

// Each row gives the server error number and sentence that a trigger raises; the expected message
// keeps the number in its code note and leaves out the server's sentence.
void TestStressFindings::serverRefusalIsToldPlainly_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("serverText");
    QTest::addColumn<QString>("message");

    // A long server sentence that must never show up in what the shopper reads.
    const QString nodeCutOff = QStringLiteral(
        "Error while appending streaming replication fragment(provider status: Not connected to Primary Component)");
    QTest::newRow("order writing, cluster node cut off")
        << "order" << "jos_vm_order_item" << 1180 << nodeCutOff
        << "The order could not be written: the database server could not complete the change (code 1180). "
           "Nothing has been stored and your cart is kept; please try again.";
    QTest::newRow("adding the picks, cluster node cut off")
        << "picks" << "jos_qel_shoppingcart" << 1180 << nodeCutOff
        << "The shopping cart was not changed: the database server could not complete the change (code 1180).";
    QTest::newRow("changing the cart, cluster node cut off")
        << "answer" << "jos_qel_shoppingcart" << 1180 << nodeCutOff
        << "The cart could not be changed: the database server could not complete the change (code 1180). "
           "Please try again.";
    QTest::newRow("order writing, value too long")
        << "order" << "jos_vm_order_item" << 1406 << "Data too long for column 'order_item_name' at row 1"
        << "The order could not be written: a value is longer than the database can hold (code 1406). "
           "Nothing has been stored and your cart is kept; please try again.";
    QTest::newRow("adding the picks, duplicate")
        << "picks" << "jos_qel_shoppingcart" << 1062 << "Duplicate entry '7-A-1' for key 'PRIMARY'"
        << "The shopping cart was not changed: the same entry already exists (code 1062).";
    QTest::newRow("changing the cart, a refusal of the server's own")
        << "answer" << "jos_qel_shoppingcart" << 1644 << "Kept by a rule of the firm's own"
        << "The cart could not be changed: the database refused the request (code 1644). Please try again.";
}

void TestStressFindings::serverRefusalIsToldPlainly()
{
    QFETCH(QString, unit);
    QFETCH(QString, table);
    QFETCH(int, code);
    QFETCH(QString, serverText);
    QFETCH(QString, message);
    Fixture f;
    OVREL_REQUIRE_DB(f.tdb);
    QVERIFY(f.setUp());
    auto connection = testing::openConnection(f.tdb);
    QVERIFY(connection);
    QVERIFY(connection->run(QStringLiteral("CREATE TEMPORARY TABLE userselection (sku VARCHAR(64) NOT NULL, "
                                           "quantity BIGINT NOT NULL, PRIMARY KEY (sku))")).ok);
    QVERIFY(connection->run(QStringLiteral("INSERT INTO userselection VALUES ('A-1', 2)")).ok);
    // The server refuses the unit's write with the error's own number and sentence.
    QString quoted = serverText;
    // Single quotes are doubled so the sentence fits inside the SQL string of the SIGNAL:
    // "Duplicate entry '7-A-1'" is sent as "Duplicate entry ''7-A-1''".
    quoted.replace(u'\'', QStringLiteral("''"));
    // Each trigger raises the row's number and sentence before any write to the table, so the unit
    // meets exactly that server error.
    for (const char *when : {"INSERT", "UPDATE", "DELETE"})
        QCOMPARE(f.tdb.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON %2 FOR EACH ROW "
                                           "SIGNAL SQLSTATE 'HY000' SET MYSQL_ERRNO = %3, MESSAGE_TEXT = '%4'")
                                .arg(QLatin1String(when), table)
                                .arg(code)
                                .arg(quoted)),
                 QString());
    // Counted after the triggers are in place and before the unit runs, so the check after it
    // shows whether the cart changed.
    const int cartLines = f.t.count(QStringLiteral("jos_qel_shoppingcart"));
    QString told;
    if (unit == QLatin1String("order")) {
        const ShipOutcome out = OrderWriting(*connection).DoShip(f.request(f.first, QStringLiteral("home1"), QString()));
        QCOMPARE(int(out.result), int(ShipResult::Failed));
        told = out.message;
    } else if (unit == QLatin1String("picks")) {
        const CartOutcome out = CartLogic(*connection, f.first, QStringLiteral("Shopper")).addToShoppingCart(3, 0, {});
        QVERIFY(out.failed());
        told = out.message;
    } else {
        QVERIFY(!OrderWriting(*connection).applyStockAnswer(f.first, {{QStringLiteral("A-1"), 1, 0, QString()}},
                                                            DeleteShortLines, &told));
    }
    // Compared whole: the code is in it and the server's sentence is not.
    QCOMPARE(told, message);
    // What it says was not stored was not.
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 0);
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), cartLines);
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 10);
}

// Each unit is paired with a row lock it has to wait on: a cart line of A-1, the product row, or
// every order header row.
void TestStressFindings::unitUndoneForALockIsRunAgain_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("held");

    const QString cartLine = QStringLiteral("SELECT quantity FROM jos_qel_shoppingcart WHERE sku = 'A-1' FOR UPDATE");
    const QString product = QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = 'A-1' FOR UPDATE");
    const QString header = QStringLiteral("SELECT order_id FROM jos_vm_orders FOR UPDATE");
    QTest::newRow("adding a card to the cart") << "card" << cartLine;
    QTest::newRow("adding the picks to the cart") << "picks" << cartLine;
    QTest::newRow("shipping an order") << "ship" << header;
    QTest::newRow("cancelling an order") << "cancel" << product;
    QTest::newRow("cancelling a reservation") << "cancelReservation" << product;
    QTest::newRow("shipping a reservation") << "shipReservation" << product;
}

// Checks that a unit the server undid after a lock wait is run again and takes effect exactly
// once.
void TestStressFindings::unitUndoneForALockIsRunAgain()
{
    QFETCH(QString, unit);
    QFETCH(QString, held);
    Fixture f;
    OVREL_REQUIRE_DB(f.tdb);
    QVERIFY(f.setUp());
    // An order and a reservation of the first shopper, handled outside already.
    const ShipOutcome order = [&] {
        auto c = testing::openConnection(f.tdb);
        OrderRequest r = f.request(f.first, QStringLiteral("home1"), QString());
        r.reservation = unit.endsWith(QLatin1String("Reservation"));
        return OrderWriting(*c).DoShip(r);
    }();
    QCOMPARE(int(order.result), int(ShipResult::Written));
    QCOMPARE(f.tdb.exec(QStringLiteral("UPDATE jos_vm_orders SET emailversturen = 0")), QString());

    auto connection = testing::openConnection(f.tdb);
    QVERIFY(connection);
    // The server gives up waiting after one second: the first try is undone,
    // the lock is gone before the second one gives up.
    QVERIFY(connection->run(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")).ok);
    QVERIFY(connection->run(QStringLiteral("CREATE TEMPORARY TABLE userselection (sku VARCHAR(64) NOT NULL, "
                                           "quantity BIGINT NOT NULL, PRIMARY KEY (sku))")).ok);
    QVERIFY(connection->run(QStringLiteral("INSERT INTO userselection VALUES ('A-1', 2)")).ok);
    // With a one-second lock wait, 1600 ms of holding makes the first try give up near 1 s and be
    // undone, while the lock ends at 1.6 s, within the second try's own second.
    Holder holder(f.tdb, held, 1600);
    holder.start();
    // Waits until the holder has the lock; otherwise the unit could run first and never meet the
    // conflict.
    holder.locked.acquire();
    QVERIFY2(holder.error.isEmpty(), qPrintable(holder.error));

    if (unit == QLatin1String("card")) {
        ShopContext context;
        context.userId = f.second;
        context.region = OrderTenant::Belgium;
        context.role = QStringLiteral("Shopper");
        // The second shopper's card adds two units, and the outcome must still be Added although
        // the first try was undone.
        QCOMPARE(int(ShopLogic(*connection, context).addToCart(QStringLiteral("A-1"), QStringLiteral("A"), 2.5, 2)),
                 int(AddOutcome::Added));
    } else if (unit == QLatin1String("picks")) {
        const CartOutcome out = CartLogic(*connection, f.second, QStringLiteral("Shopper"))
                                    .addToShoppingCart(OrderTenant::Belgium, 0, {});
        QVERIFY2(out.done(), qPrintable(out.message));
    } else {
        // The staff member on whose behalf the two reservation actions act.
        const Actor staff{f.second, QStringLiteral("Kesto Management"), QStringLiteral("Staff")};
        const OrderActionResult out =
            unit == QLatin1String("ship")     ? shipOrder(*connection, order.orderId, QStringLiteral("DPD|"))
            : unit == QLatin1String("cancel") ? cancelOrder(*connection, order.orderId)
            : unit == QLatin1String("shipReservation")
                ? shipReservation(*connection, ReservationShipment{order.orderId, {}, {}, QDate::currentDate()}, staff)
                : cancelReservation(*connection, order.orderId, staff);
        // Each order action must report success after its retry; the message is printed if it does
        // not.
        QVERIFY2(out.ok(), qPrintable(out.message));
    }
    // The holder must have committed and ended before the state is read.
    QVERIFY(holder.wait(10000));
    if (unit == QLatin1String("card") || unit == QLatin1String("picks")) {
        // One unit from the fixture plus the two added gives 3; a unit that had applied both tries
        // would leave 5.
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT SUM(quantity) FROM jos_qel_shoppingcart WHERE user_id = ?"),
                              {f.second}).toInt(), 3);
    } else if (unit == QLatin1String("shipReservation")) {
        // Released once: a pending order again, nothing reserved, no history row.
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT order_status FROM jos_vm_orders WHERE order_id = ?"),
                              {order.orderId}).toString(), QStringLiteral("P"));
        // The reservation is released: nothing is reserved and the stock stays at 9, the unit the
        // written order took.
        QCOMPARE(f.t.reserved(QStringLiteral("A-1"), OrderTenant::Belgium), 0);
        QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 9);
    } else {
        // Exactly two history rows for the order after shipping or cancelling it once, with the
        // undone try leaving no row of its own.
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = ?"),
                              {order.orderId}).toInt(), 2);
        // Shipping keeps the order's unit out of stock (9); cancelling puts it back (10).
        QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), unit == QLatin1String("ship") ? 9 : 10);
    }
}

// Each row sets how long the product row is held against a one-second wait per try, and whether
// the order ends up written.
void TestStressFindings::writingTriesThreeTimes_data()
{
    QTest::addColumn<int>("holdMs");
    QTest::addColumn<bool>("written");
    // Each try gives up after one second of waiting.
    QTest::newRow("two tries undone, the third writes") << 2500 << true;
    // With 2500 ms the first two tries give up near 1 s and 2 s, and the lock ends at 2.5 s while
    // the third is still waiting, so it writes; with 4500 ms all three have given up, near 3 s,
    // before the lock ends.
    QTest::newRow("all three undone") << 4500 << false;
}

void TestStressFindings::writingTriesThreeTimes()
{
    QFETCH(int, holdMs);
    QFETCH(bool, written);
    Fixture f;
    OVREL_REQUIRE_DB(f.tdb);
    QVERIFY(f.setUp());
    auto connection = testing::openConnection(f.tdb);
    QVERIFY(connection);
    QVERIFY(connection->run(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")).ok);
    Holder holder(f.tdb, QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = 'A-1' FOR UPDATE"),
                  holdMs);
    holder.start();
    holder.locked.acquire();
    QVERIFY2(holder.error.isEmpty(), qPrintable(holder.error));
    // Runs on the test thread and blocks through every try while the holder keeps the row.
    const ShipOutcome out = OrderWriting(*connection).DoShip(f.request(f.first, QStringLiteral("home1"), QString()));
    QVERIFY(holder.wait(10000));
    if (written) {
        QCOMPARE(int(out.result), int(ShipResult::Written));
        QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 9);
        return;
    }
    // After three undone tries the order fails with the plain message below.
    QCOMPARE(int(out.result), int(ShipResult::Failed));
    QCOMPARE(out.message,
             QStringLiteral("The order could not be written because other users were changing the same stock or "
                            "orders at the same moment, three times in a row. Nothing has been stored and your cart "
                            "is kept; please wait a moment and send the order again."));
    // Nothing is stored after the failed tries: the stock is still 10.
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 10);
}

// Raw rows carry a server or client library sentence, or a code in the server's form or bare in
// brackets; plain rows are the units' own messages, one of them with an order number that is not
// in brackets.
void TestStressFindings::rawTextCheckCatchesServerSentences_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("raw");

    QTest::newRow("a paused node's first commit (1180)")
        << "The order could not be written (Error while appending streaming replication fragment(provider status: "
           "Not connected to Primary Component) QMYSQL: Unable to commit transaction)"
        << true;
    QTest::newRow("the client library's lost connection")
        << "Lost connection to server during query QMYSQL: Unable to execute query" << true;
    QTest::newRow("server gone away") << "The cart could not be saved: Server has gone away" << true;
    QTest::newRow("a node not ready") << "WSREP has not yet prepared node for application use" << true;
    QTest::newRow("deadlock") << "Deadlock found when trying to get lock; try restarting transaction" << true;
    QTest::newRow("a causal read that timed out") << "Lock wait timeout exceeded" << true;
    QTest::newRow("an error code in the server's form") << "Saving failed: ERROR 1205 (HY000)" << true;
    QTest::newRow("a bare code in brackets") << "The stock was not saved (2013)." << true;
    QTest::newRow("a killed session") << "Connection was killed" << true;
    QTest::newRow("plain: lost connection, nothing stored")
        << "The connection to the database was lost while the order was being written. Nothing has been stored and "
           "your cart is kept; please try again."
        << false;
    QTest::newRow("plain: outcome unknown")
        << "The connection to the database was lost while the order was being stored, and it could not be checked "
           "whether it was stored. Please look for it in the orders screen before you send it again."
        << false;
    QTest::newRow("plain: a conflict") << "Another user was changing the same data at the same moment." << false;
    QTest::newRow("plain: an order number")
        << "This order has been processed, and can now be traced in the orders screen. The Kesto Order nr =    1234"
        << false;
}

void TestStressFindings::rawTextCheckCatchesServerSentences()
{
    // The stress run's check of every message told to a user: the server's
    // and the client library's sentences are caught, plain words are not.
    QFETCH(QString, message);
    QFETCH(bool, raw);
    // A non-empty result from stress::rawServerText marks the message as raw, and an empty one as
    // plain.
    QCOMPARE(!stress::rawServerText(message).isEmpty(), raw);
}

QTEST_GUILESS_MAIN(TestStressFindings)
#include "tst_stressfindings.moc"
