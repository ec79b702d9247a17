/*
 * Tests the order writer against a real test database. Each slot builds a fresh tenant through
 * Fixture, fills a cart, and calls DoShip on an OrderWriting bound to a data::Connection. It then
 * checks the stored rows, the stock, the cart and the returned ShipOutcome. Refusals compare the
 * tenant's fingerprint before and after, so any stray write shows up. Later slots push failures
 * into the write path: triggers, a second locking connection, a StallingRelay that stalls, cuts or
 * drops the COMMIT exchange, and HeldUntilLookUp, which holds a server back on its own thread
 * until the writer's look-up is seen waiting.
 */
#include "orders/OrderWriting.h"

#include "data/Connection.h"
#include "shop/CartLogic.h"
#include "support/DatabaseUser.h"
#include "support/StallingRelay.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include "OrderFixture.h"

#include <QSqlQuery>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

using namespace orders;
using testing::OrderTenant;

namespace {

// Per-test state shared by the slots. setUp must succeed before the connection or shopper are
// used, and every expected number in the tests counts from the rows setUp adds.
struct Fixture {
    testing::TestDatabase tdb;
    // Built from tdb, so tdb has to stay declared above it; members are constructed in declaration
    // order.
    OrderTenant t{tdb};
    std::unique_ptr<data::Connection> connection;
    // Stays 0 until setUp adds the shopper.
    int shopper = 0;

    // Returns false when the test database is unusable or no program-side connection could be
    // opened. The regions, products and addresses added here are the baseline of every slot.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        connection = testing::openConnection(tdb);
        t.addRegions();
        shopper = t.addUser(QStringLiteral("shopper"));
        // The numbers are stock, reserved and price. A-1 in Belgium starts with 10 in stock and 2
        // reserved at 2.5, so an order of 3 leaves 7, as writesTheWholeOrder expects.
        t.addProduct(QStringLiteral("A-1"), OrderTenant::Belgium, 10, 2, 2.5);
        t.addProduct(QStringLiteral("B-2"), OrderTenant::Belgium, 5, 0, 1.2);
        // The depot starts with 1 of A-1 in stock, 4 reserved, and none of B-2 in stock. These are
        // the rows an order to the depot address moves.
        t.addProduct(QStringLiteral("A-1"), OrderTenant::Depot, 1, 4, 2.5);
        t.addProduct(QStringLiteral("B-2"), OrderTenant::Depot, 0, 3, 1.2);
        // A-1 also exists in the School region with 50 in stock. writesTheWholeOrder checks it
        // stays 50, so a write may touch only the order's own regions.
        t.addProduct(QStringLiteral("A-1"), OrderTenant::School, 50, 0, 9.0);
        t.addAddress(QStringLiteral("home"), shopper, OrderTenant::Belgium);
        // The depot address is filed under the negated Depot region and carries its own company.
        // That company must show on the ship-to copy and in the warehouse stock text.
        t.addAddress(QStringLiteral("depot"), shopper, -OrderTenant::Depot,
                     {{QStringLiteral("company"), QStringLiteral("Depot Antwerpen")}});
        return connection != nullptr;
    }

    // Builds a request that the tests expect to be written for the shopper: same region and shop
    // region, the named address, and a value in every free-text field so each stored column can be
    // compared. Slots change one field to reach a refusal.
    OrderRequest request(const QString &address = QStringLiteral("home")) const
    {
        OrderRequest r;
        r.userId = shopper;
        r.role = QStringLiteral("Shopper");
        r.region = OrderTenant::Belgium;
        r.shopRegion = OrderTenant::Belgium;
        r.userInfoId = address;
        r.shipDate = QDateTime(QDate(2026, 12, 16), QTime(0, 0));
        r.customerRef = QStringLiteral("PO-77");
        r.customerNote = QStringLiteral("Ring twice");
        // The empty middle line must survive as an empty line in the stored delivery instructions.
        r.deliveryLines = {QStringLiteral("Dock 4"), QString(), QStringLiteral("Fragile")};
        r.senderComment = QStringLiteral("Enjoy");
        r.personalMsg = QStringLiteral("Happy birthday");
        return r;
    }

    // The column name is pasted into the SQL text rather than bound, so only fixed names from the
    // tests go here.
    QVariant order(const QString &column, int orderId) const
    {
        return tdb.scalar(QStringLiteral("SELECT %1 FROM jos_vm_orders WHERE order_id = ?").arg(column), {orderId});
    }
    // Reads the order's address copy of one type. The tests use ST for the copy of the chosen
    // address and BT for the sender's row.
    QVariant orderAddress(const QString &column, int orderId, const QString &type) const
    {
        return tdb.scalar(QStringLiteral("SELECT %1 FROM jos_vm_order_user_info WHERE order_id = ? AND address_type = ?")
                              .arg(column),
                          {orderId, type});
    }
};

// Expands to statements inside the calling slot: it declares the fixture, lets OVREL_REQUIRE_DB
// check the database, then fails the slot if setUp returns false. QVERIFY returns from the slot,
// so the macro only works in a void test function.
#define SET_UP(f) \
    Fixture f; \
    OVREL_REQUIRE_DB(f.tdb); \
    QVERIFY(f.setUp())

/// Holds a server back on a thread of its own, as a second program would:
/// take() runs the holding statements and returns once they hold; then the
/// hold lasts until the order's look-up is seen waiting on that server (or
/// after 3000 looks), and goes.
class HeldUntilLookUp
{
public:
    // Starts the worker thread at once. The worker sleeps until take() or the destructor sets
    // m_wanted, so constructing a holder alone touches no server.
    HeldUntilLookUp(QString socket, QString database, QStringList hold, QStringList release)
        : m_socket(std::move(socket)), m_database(std::move(database)), m_hold(std::move(hold)),
          m_release(std::move(release))
    {
        m_thread = std::thread([this] { work(); });
    }
    // If take() was never called, the worker is told to cancel and returns without connecting.
    // Otherwise join waits for the hold to end, which happens once the look-up is seen or the 3000
    // looks run out.
    ~HeldUntilLookUp()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Read before m_wanted is set, so it is true only when nobody asked for the hold.
            m_cancelled = !m_wanted;
            m_wanted = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    /// Returns once the hold is in place (or could not be made).
    void take()
    {
        // Blocks until the worker sets m_held. That happens after the hold statements ran or one
        // failed, so callers check error() afterwards.
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wanted = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_held; });
    }
    // m_error is written by the worker only before m_held is set, so it is read after take()
    // returns or after the worker was joined.
    QString error() const { return m_error; }
    /// The look-up was seen waiting while the hold lasted.
    bool lookUpWaited() const { return m_lookUpWaited; }

private:
    // Waits for a request, then opens its own QMYSQL connection as the admin user over the given
    // socket. It runs the hold statements, wakes take(), polls the process list every 10 ms until
    // the look-up appears, then runs the release statements and closes.
    void work()
    {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_changed.wait(lock, [this] { return m_wanted; });
            if (m_cancelled)
                return;
        }
        // The name includes the object's address, so two holders alive at once register different
        // QSqlDatabase connections.
        const QString name = QStringLiteral("holder_%1").arg(quintptr(this));
        {
            // The database handle and query live in this inner block so they are destroyed before
            // removeDatabase runs on the name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), name);
            db.setUserName(testing::TestDatabase::adminUser());
            db.setConnectOptions(QStringLiteral("UNIX_SOCKET=") + m_socket);
            // A failed open is recorded, and it skips both the hold statements and the watching
            // loop. m_held is still set below so take() does not wait forever.
            bool holding = db.open();
            if (!holding)
                m_error = db.lastError().text();
            QSqlQuery q(db);
            // The first failing statement clears holding, which stops the remaining hold
            // statements and the watching loop.
            for (const QString &sql : std::as_const(m_hold))
                if (holding && !q.exec(sql)) {
                    m_error = sql + QStringLiteral(": ") + q.lastError().text();
                    holding = false;
                }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_held = true;
            }
            m_changed.notify_all();
            // Up to 3000 looks 10 ms apart, about 30 seconds plus query time, before the hold is
            // released anyway.
            for (int i = 0; holding && i < 3000 && !m_lookUpWaited; ++i) {
                // Counts sessions in the test database whose running statement is a SELECT on
                // jos_vm_orders ending in LOCK IN SHARE MODE, the writer's look-up of the order.
                q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = '%1' "
                                      "AND INFO LIKE 'SELECT %%jos_vm_orders%%LOCK IN SHARE MODE'")
                           .arg(m_database));
                // Atomic because lookUpWaited() may read it from the test thread while this loop
                // writes it.
                m_lookUpWaited = q.next() && q.value(0).toInt() > 0;
                if (!m_lookUpWaited)
                    QThread::msleep(10);
            }
            // Run once the loop ends, whether or not the look-up was seen. After a failed open
            // these statements simply fail.
            for (const QString &sql : std::as_const(m_release))
                q.exec(sql);
            db.close();
        }
        // Called after the block, once no QSqlDatabase copy for this name is left.
        QSqlDatabase::removeDatabase(name);
    }

    QString m_socket;
    QString m_database;
    // Run in list order on the same session, so session settings made by an earlier statement
    // apply to later ones.
    QStringList m_hold;
    // Run on the same session that holds, which is needed for statements that release that
    // session's own locks or backup stage.
    QStringList m_release;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Set by take() or by the destructor; the worker does nothing until it is true.
    bool m_wanted = false;
    // True only when the destructor ran without any take(); the worker then returns without
    // connecting.
    bool m_cancelled = false;
    // Guarded by m_mutex and waited on by take().
    bool m_held = false;
    QString m_error;
    // Written by the worker's loop and read by lookUpWaited() without the mutex.
    std::atomic<bool> m_lookUpWaited{false};
};

// Reads the port recorded in a server directory's "port" file. Returns 0 when the file can't be
// opened or doesn't hold a number, because toInt yields 0 on failure.
int portOf(const QString &serverDir)
{
    QFile f(serverDir + QStringLiteral("/port"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()).trimmed().toInt() : 0;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the rows that the slot of
// the same name runs once per row.
class TestOrderWriting : public QObject
{
    Q_OBJECT

private slots:
    void writesTheWholeOrder_data();
    void writesTheWholeOrder();
    void companyRule_data();
    void companyRule();
    void oneTimeAddressLeavesTheBook();
    void senderWithoutAddress();
    void confirmationShowsSevenCharacters_data();
    void confirmationShowsSevenCharacters();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void reference_data();
    void reference();
    void shortStockIsAskedAndApplied();
    void publishedMeansCapitalY_data();
    void publishedMeansCapitalY();
    void oneProductOnSeveralLines_data();
    void oneProductOnSeveralLines();
    void quantityBelowOneIsRefused_data();
    void quantityBelowOneIsRefused();
    void cartMustBeTheOneShown_data();
    void cartMustBeTheOneShown();
    void moneyIsStoredToFourDecimals();
    void noStockRoleSkipsTheTest();
    void failureAtTheLastInsertUndoesEverything();
    void killedConnectionLeavesNoTrace();
    void twoClientsRaceForTheLastUnit();
    void lostCommitReplyIsLookedUp_data();
    void lostCommitReplyIsLookedUp();
    void lookUpThatCannotSeeTheOrderYetWaits_data();
    void lookUpThatCannotSeeTheOrderYetWaits();
};

// Four rows: order or reservation, to the home or the depot address. belgium and depot give A-1's
// stock and reserved after a write of 3, from 10/2 and 1/4. An order takes 3 from Belgian stock
// (7), and a reservation also adds 3 to reserved (5). To the depot, an order adds 3 to its stock
// (1 to 4), while a reservation lowers its reserved from 4 to 1.
void TestOrderWriting::writesTheWholeOrder_data()
{
    QTest::addColumn<bool>("reservation");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QList<int>>("belgium");  // stock, reserved of A-1 after
    QTest::addColumn<QList<int>>("depot");
    // In both rows this equals Belgium's A-1 stock plus reserved after the write: 7 + 2 = 9 and 7
    // + 5 = 12.
    QTest::addColumn<int>("saldoA");
    // P for an order and R for a reservation; the same code is expected on the order, its lines
    // and its history row.
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("comment");

    QTest::newRow("order") << false << "home" << QList<int>{7, 2} << QList<int>{1, 4} << 9 << "P" << "Shopping App";
    QTest::newRow("reservation") << true << "home" << QList<int>{7, 5} << QList<int>{1, 4} << 12 << "R"
                                 << "Reserved in Shopping App";
    QTest::newRow("order to outside warehouse") << false << "depot" << QList<int>{7, 2} << QList<int>{4, 4} << 9 << "P"
                                                << "Shopping App";
    QTest::newRow("reservation to outside warehouse") << true << "depot" << QList<int>{7, 5} << QList<int>{4, 1} << 12
                                                      << "R" << "Reserved in Shopping App";
}

void TestOrderWriting::writesTheWholeOrder()
{
    QFETCH(bool, reservation);
    QFETCH(QString, address);
    QFETCH(QList<int>, belgium);
    QFETCH(QList<int>, depot);
    QFETCH(int, saldoA);
    QFETCH(QString, status);
    QFETCH(QString, comment);
    SET_UP(f);
    // B-2 has 5 in Belgium and 2 are ordered, so no line is short and the write goes straight
    // through.
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 3);
    f.t.addCartLine(f.shopper, QStringLiteral("B-2"), 2);

    OrderRequest request = f.request(address);
    request.reservation = reservation;
    request.orderType = QStringLiteral("BE-MIX");
    // Both counters are read just before DoShip, so the differences count only this write's
    // statements.
    const qint64 before = f.connection->statementCount();
    const int preparedBefore = f.connection->preparedCount();
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(request);
    QCOMPARE(int(out.result), int(ShipResult::Written));
    QVERIFY(out.orderId > 0);
    // A handful of statements for the whole unit, none per row beyond the stock moves.
    // Round trips: a fixed number for the unit, plus one stock statement per line and region
    // (and one lock of the warehouse's rows); a reference adds the taking and release of its lock
    // and the two writes that claim its region's row.
    // A statement seen for the first time on the session is prepared once first.
    // The stock test reads the cart lines with their product rows once more, to sum the lines of one product.
    const qint64 trips = f.connection->statementCount() - before - (f.connection->preparedCount() - preparedBefore);
    QVERIFY2(trips <= 24 + (address == QLatin1String("depot") ? 5 : 2), qPrintable(QString::number(trips)));

    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), belgium.at(0));
    QCOMPARE(f.t.reserved(QStringLiteral("A-1"), OrderTenant::Belgium), belgium.at(1));
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Depot), depot.at(0));
    QCOMPARE(f.t.reserved(QStringLiteral("A-1"), OrderTenant::Depot), depot.at(1));
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::School), 50);

    const int id = out.orderId;
    QCOMPARE(f.order(QStringLiteral("order_status"), id).toString(), status);
    QCOMPARE(f.order(QStringLiteral("user_id"), id).toInt(), f.shopper);
    QCOMPARE(f.order(QStringLiteral("country_id"), id).toInt(), OrderTenant::Belgium);
    QCOMPARE(f.order(QStringLiteral("order_number"), id).toString(), out.orderNumber);
    // The returned order number must be exactly 32 lowercase hex digits and match the stored
    // order_number.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(out.orderNumber).hasMatch());
    QCOMPARE(f.order(QStringLiteral("user_info_id"), id).toString(), address);
    QCOMPARE(f.order(QStringLiteral("customerref"), id).toString(), QStringLiteral("PO-77"));
    QCOMPARE(f.order(QStringLiteral("customer_note"), id).toString(), QStringLiteral("Ring twice"));
    // The three delivery lines are joined with carriage returns, the empty middle one leaving two
    // in a row.
    QCOMPARE(f.order(QStringLiteral("deliveryinstr"), id).toString(), QStringLiteral("Dock 4\r\rFragile"));
    QCOMPARE(f.order(QStringLiteral("personalmsg"), id).toString(), QStringLiteral("Happy birthday"));
    QCOMPARE(f.order(QStringLiteral("sendercomment"), id).toString(), QStringLiteral("Enjoy"));
    QCOMPARE(f.order(QStringLiteral("ordertype"), id).toString(), QStringLiteral("BE-MIX"));
    QCOMPARE(f.order(QStringLiteral("shipdate"), id).toDateTime(), request.shipDate);
    QCOMPARE(f.order(QStringLiteral("emailversturen"), id).toInt(), 1);
    QCOMPARE(f.order(QStringLiteral("order_currency"), id).toString(), QStringLiteral("EUR"));
    QCOMPARE(f.order(QStringLiteral("order_tax_details"), id).toString(), QStringLiteral("a:0:{}"));
    QCOMPARE(f.order(QStringLiteral("ip_address"), id).toString(), QStringLiteral("unknown"));
    QCOMPARE(f.order(QStringLiteral("vendor_id"), id).toInt(), 1);
    // 3 × 2.5 + 2 × 1.2 = 9.9: the cart's quantities at the product prices, with no tax or
    // shipping added.
    QCOMPARE(f.order(QStringLiteral("order_total"), id).toDouble(), 3 * 2.5 + 2 * 1.2);
    QCOMPARE(f.order(QStringLiteral("order_subtotal"), id).toDouble(), 3 * 2.5 + 2 * 1.2);

    // The test expects one stored line per cart line, A-1 before B-2 by order_item_id.
    QSqlQuery lines(f.tdb.db());
    QVERIFY(lines.exec(QStringLiteral("SELECT order_item_sku, product_quantity, order_status, saldo, product_item_price, "
                                      "product_final_price, user_info_id, order_item_currency FROM jos_vm_order_item "
                                      "WHERE order_id = %1 ORDER BY order_item_id").arg(id)));
    QVERIFY(lines.next());
    QCOMPARE(lines.value(0).toString(), QStringLiteral("A-1"));
    QCOMPARE(lines.value(1).toInt(), 3);
    QCOMPARE(lines.value(2).toString(), status);
    QCOMPARE(lines.value(3).toInt(), saldoA);
    QCOMPARE(lines.value(4).toDouble(), 2.5);
    // 7.5 is the line total, 3 × 2.5, while the item price stays the unit price.
    QCOMPARE(lines.value(5).toDouble(), 7.5);
    QCOMPARE(lines.value(6).toString(), address);
    QCOMPARE(lines.value(7).toString(), QStringLiteral("EUR"));
    QVERIFY(lines.next());
    QCOMPARE(lines.value(0).toString(), QStringLiteral("B-2"));
    QVERIFY(!lines.next());

    // Exactly one history row per order. Its code, a customer_notified of 0 and the comment are
    // joined with bars for a single comparison.
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_order_history"), QStringLiteral("order_id = %1").arg(id)), 1);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT CONCAT(order_status_code, '|', customer_notified, '|', comments) "
                                         "FROM jos_vm_order_history WHERE order_id = ?"), {id}).toString(),
             status + QStringLiteral("|0|") + comment);
    // The home address gets "Company home" from the tenant helper; the depot gets the company
    // given in setUp.
    const QString company = address == QLatin1String("depot") ? QStringLiteral("Depot Antwerpen")
                                                              : QStringLiteral("Company home");
    QCOMPARE(f.orderAddress(QStringLiteral("company"), id, QStringLiteral("ST")).toString(), company);
    QCOMPARE(f.orderAddress(QStringLiteral("user_email"), id, QStringLiteral("ST")).toString(),
             QStringLiteral("ann@address.test"));
    // The ship-to copy must leave address_type_name NULL rather than copying a label.
    QVERIFY(f.orderAddress(QStringLiteral("address_type_name"), id, QStringLiteral("ST")).isNull());
    // The BT row is built from the ordering user, with a sender company and the login's e-mail,
    // not from the chosen address.
    QCOMPARE(f.orderAddress(QStringLiteral("company"), id, QStringLiteral("BT")).toString(), QStringLiteral("Sender shopper"));
    QCOMPARE(f.orderAddress(QStringLiteral("user_email"), id, QStringLiteral("BT")).toString(),
             QStringLiteral("shopper@login.test"));
    // Sender fields that have no value are stored as a single space.
    QCOMPARE(f.orderAddress(QStringLiteral("extra_field_1"), id, QStringLiteral("BT")).toString(), QStringLiteral(" "));
    QCOMPARE(f.orderAddress(QStringLiteral("user_id"), id, QStringLiteral("BT")).toInt(), f.shopper);
    // A written order empties the cart.
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), 0);
    QCOMPARE(out.toWarehouse, address == QLatin1String("depot"));
    // The stock text names the warehouse's company, which comes from the depot address.
    if (out.toWarehouse)
        QCOMPARE(warehouseStockText(out.warehouseCompany),
                 QStringLiteral("The stock for Depot Antwerpen has been changed immediately."));
}

// A QVariant of QString type with no value stands for a NULL column. With an empty company, the
// ship-to company becomes first, middle and last name joined by single spaces, the middle left out
// when NULL, and first_name is stored empty. A NULL or non-empty company is copied as is, and
// first_name stays Zod.
void TestOrderWriting::companyRule_data()
{
    QTest::addColumn<QVariant>("company");
    QTest::addColumn<QVariant>("middle");
    QTest::addColumn<QVariant>("wantCompany");
    QTest::addColumn<QString>("wantFirst");

    QTest::newRow("empty company takes the name") << QVariant(QStringLiteral("")) << QVariant(QMetaType(QMetaType::QString))
                                                  << QVariant(QStringLiteral("Zod Zuvozoz")) << QString();
    QTest::newRow("middle name in between") << QVariant(QStringLiteral("")) << QVariant(QStringLiteral("van"))
                                            << QVariant(QStringLiteral("Zod van Zuvozoz")) << QString();
    QTest::newRow("missing company stays missing") << QVariant(QMetaType(QMetaType::QString))
                                                   << QVariant(QMetaType(QMetaType::QString))
                                                   << QVariant(QMetaType(QMetaType::QString)) << QStringLiteral("Zod");
    QTest::newRow("company kept") << QVariant(QStringLiteral("Acme")) << QVariant(QMetaType(QMetaType::QString))
                                  << QVariant(QStringLiteral("Acme")) << QStringLiteral("Zod");
}

void TestOrderWriting::companyRule()
{
    QFETCH(QVariant, company);
    QFETCH(QVariant, middle);
    QFETCH(QVariant, wantCompany);
    QFETCH(QString, wantFirst);
    SET_UP(f);
    f.t.addAddress(QStringLiteral("person"), f.shopper, OrderTenant::Belgium,
                   {{QStringLiteral("company"), company},
                    {QStringLiteral("first_name"), QStringLiteral("Zod")},
                    {QStringLiteral("middle_name"), middle},
                    {QStringLiteral("last_name"), QStringLiteral("Zuvozoz")}});
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1);
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(f.request(QStringLiteral("person")));
    QCOMPARE(int(out.result), int(ShipResult::Written));
    const QVariant stored = f.orderAddress(QStringLiteral("company"), out.orderId, QStringLiteral("ST"));
    // Null-ness and text are compared separately, because a NULL and an empty string both turn
    // into an empty QString.
    QCOMPARE(stored.isNull(), wantCompany.isNull());
    QCOMPARE(stored.toString(), wantCompany.toString());
    QCOMPARE(f.orderAddress(QStringLiteral("first_name"), out.orderId, QStringLiteral("ST")).toString(), wantFirst);
    // Emptied names are empty text, never missing.
    for (const char *name : {"first_name", "last_name"})
        QVERIFY2(!f.orderAddress(QLatin1String(name), out.orderId, QStringLiteral("ST")).isNull(), name);
    // Only for an empty company: middle_name is then stored as text even when it was NULL in the
    // address book.
    if (company.toString().isEmpty() && !company.isNull())
        QVERIFY(!f.orderAddress(QStringLiteral("middle_name"), out.orderId, QStringLiteral("ST")).isNull());
}

// An address with extra_field_5 = 'Y' is copied into the order and then deleted from the address
// book. The user's other addresses stay.
void TestOrderWriting::oneTimeAddressLeavesTheBook()
{
    SET_UP(f);
    f.t.addAddress(QStringLiteral("once"), f.shopper, OrderTenant::Belgium,
                   {{QStringLiteral("extra_field_5"), QStringLiteral("Y")}});
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1);
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(f.request(QStringLiteral("once")));
    QCOMPARE(int(out.result), int(ShipResult::Written));
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_user_info"), QStringLiteral("user_info_id = 'once'")), 0);
    QCOMPARE(f.orderAddress(QStringLiteral("company"), out.orderId, QStringLiteral("ST")).toString(),
             QStringLiteral("Company once"));
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_user_info"), QStringLiteral("user_info_id = 'home'")), 1);
}

// A user made without an address still gets a sender row, built from the login's e-mail, with
// company NULL and the listed fields a single space.
void TestOrderWriting::senderWithoutAddress()
{
    SET_UP(f);
    const int lonely = f.t.addUser(QStringLiteral("lonely"), QStringLiteral("Shopper"), false);
    f.t.addCartLine(lonely, QStringLiteral("A-1"), 1);
    OrderRequest request = f.request();
    request.userId = lonely;
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(request);
    QCOMPARE(int(out.result), int(ShipResult::Written));
    const int id = out.orderId;
    // Two rows: the ship-to copy of "home" and the sender row.
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_order_user_info"), QStringLiteral("order_id = %1").arg(id)), 2);
    QCOMPARE(f.orderAddress(QStringLiteral("user_email"), id, QStringLiteral("BT")).toString(),
             QStringLiteral("lonely@login.test"));
    QVERIFY(f.orderAddress(QStringLiteral("company"), id, QStringLiteral("BT")).isNull());
    for (const char *blank : {"extra_field_1", "phone_2", "extra_field_2", "extra_field_3"})
        QCOMPARE(f.orderAddress(QLatin1String(blank), id, QStringLiteral("BT")).toString(), QStringLiteral(" "));
    // One-character columns give a stored blank back as empty text.
    for (const char *blank : {"extra_field_4", "extra_field_5"})
        QVERIFY(!f.orderAddress(QLatin1String(blank), id, QStringLiteral("BT")).isNull());
}

// The order number is right-aligned in seven characters: 4321 gets three leading spaces, and
// 1234567 fills them all.
void TestOrderWriting::confirmationShowsSevenCharacters_data()
{
    QTest::addColumn<bool>("reservation");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("order 4321") << false << 4321
                                << "This order has been processed, and can now be traced in the orders screen. "
                                   "The Kesto Order nr =    4321";
    QTest::newRow("reservation 1234567") << true << 1234567
                                         << "This order has been reserved, you can cancel or ship it in the orders "
                                            "screen. The Kesto Order nr = 1234567";
}

void TestOrderWriting::confirmationShowsSevenCharacters()
{
    QFETCH(bool, reservation);
    QFETCH(int, id);
    QFETCH(QString, text);
    QCOMPARE(confirmationText(reservation, id), text);
}

// Each row makes one change that must stop the write before anything is stored.
void TestOrderWriting::refusalsWriteNothing_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("result");
    QTest::newRow("region differs from the shop's") << "region" << int(ShipResult::RegionChanged);
    QTest::newRow("address deleted meanwhile") << "address" << int(ShipResult::AddressGone);
    QTest::newRow("table that cannot roll back") << "engine" << int(ShipResult::NotTransactional);
    QTest::newRow("empty cart") << "cart" << int(ShipResult::CartEmpty);
}

// Every refusal leaves the fingerprint unchanged, and only CartEmpty comes without a message.
void TestOrderWriting::refusalsWriteNothing()
{
    QFETCH(QString, change);
    QFETCH(int, result);
    SET_UP(f);
    // The empty-cart row adds no line; the others need one so that their own check is what
    // refuses.
    if (change != QLatin1String("cart"))
        f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1);
    OrderRequest request = f.request();
    // School differs from the request's shopRegion, which stays Belgium.
    if (change == QLatin1String("region"))
        request.region = OrderTenant::School;
    if (change == QLatin1String("address"))
        request.userInfoId = QStringLiteral("gone");
    // MyISAM tables cannot roll back. The writer must notice this before writing, and its message
    // names the table.
    if (change == QLatin1String("engine"))
        QCOMPARE(f.tdb.exec(QStringLiteral("ALTER TABLE jos_vm_order_history ENGINE=MyISAM")), QString());
    const QString before = f.t.fingerprint();
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(request);
    QCOMPARE(int(out.result), result);
    QCOMPARE(out.message.isEmpty(), result == int(ShipResult::CartEmpty));
    QCOMPARE(f.t.fingerprint(), before);
    if (change == QLatin1String("engine"))
        QVERIFY(out.message.contains(QLatin1String("jos_vm_order_history")));
}

// An order with reference `stored` in region `storedRegion` exists first. 3 is Belgium, the
// request's region, and 5 another one. A typed reference is a duplicate when it equals a stored
// one of the same region after blanks, tabs and no-break spaces are stripped, with letter case
// counting. kept is what the new order stores: the reference as typed, or empty when the field is
// hidden.
void TestOrderWriting::reference_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("storedRegion");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("kept");

    QTest::newRow("same reference") << "R-1" << 3 << "R-1" << true << false << "";
    QTest::newRow("blanks around the typed one") << "R-1" << 3 << "  R-1 " << true << false << "";
    QTest::newRow("blanks around the stored one") << " R-1 " << 3 << "R-1" << true << false << "";
    QTest::newRow("other letter case") << "R-1" << 3 << "r-1" << true << true << "r-1";
    QTest::newRow("other region") << "R-1" << 5 << "R-1" << true << true << "R-1";
    QTest::newRow("stored as typed") << "R-1" << 3 << " R-2 " << true << true << " R-2 ";
    QTest::newRow("empty") << "" << 3 << "" << true << true << "";
    QTest::newRow("field hidden") << "R-1" << 3 << "R-1" << false << true << "";
    QTest::newRow("tab after the stored one") << "R-1\t" << 3 << "R-1" << true << false << "";
    QTest::newRow("no-break space before the stored one") << "\u00a0R-1" << 3 << "R-1" << true << false << "";
    QTest::newRow("no-break space after the typed one") << "R-1" << 3 << "R-1\u00a0" << true << false << "";
}

void TestOrderWriting::reference()
{
    QFETCH(QString, stored);
    QFETCH(int, storedRegion);
    QFETCH(QString, typed);
    QFETCH(bool, shown);
    QFETCH(bool, accepted);
    QFETCH(QString, kept);
    SET_UP(f);
    // The earlier order that the typed reference is checked against.
    f.tdb.insert(QStringLiteral("jos_vm_orders"), {{QStringLiteral("user_id"), f.shopper},
                                                   {QStringLiteral("country_id"), storedRegion},
                                                   {QStringLiteral("order_status"), QStringLiteral("P")},
                                                   {QStringLiteral("customerref"), stored}});
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1);
    OrderRequest request = f.request();
    request.customerRef = typed;
    request.checkReference = shown;
    const QString before = f.t.fingerprint();
    // One scalar over the region row's columns, so a change to any of them shows as a different
    // string.
    const QString regionRow = QStringLiteral("SELECT CONCAT_WS('|', country_id, country_name, country_nummer, "
                                             "wardex_region, external_stock, country_email) FROM jos_country "
                                             "WHERE country_id = %1").arg(request.region);
    const QVariant regionBefore = f.tdb.scalar(regionRow);
    QVERIFY(!regionBefore.isNull());
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(request);
    // A writer of a reference claims its region's row and leaves it as it was.
    QCOMPARE(f.tdb.scalar(regionRow), regionBefore);
    // A duplicate is refused with the fixed message and leaves the tenant untouched.
    if (!accepted) {
        QCOMPARE(int(out.result), int(ShipResult::DuplicateReference));
        QCOMPARE(out.message, QStringLiteral("Ref / Documentnr is not Unique, leave empty for automatic numbering."));
        QCOMPARE(f.t.fingerprint(), before);
        return;
    }
    QCOMPARE(int(out.result), int(ShipResult::Written));
    QCOMPARE(f.order(QStringLiteral("customerref"), out.orderId).toString(), kept);
}

// The first DoShip only reports the short lines and leaves no transaction open. applyStockAnswer
// then edits the cart, and the next DoShip writes.
void TestOrderWriting::shortStockIsAskedAndApplied()
{
    SET_UP(f);
    f.t.addProduct(QStringLiteral("C-3"), OrderTenant::Belgium, 0, 0, 4.0);
    // H-9 has 99 in stock but publish flag N, so it counts as none available.
    f.t.addProduct(QStringLiteral("H-9"), OrderTenant::Belgium, 99, 0, 4.0, QStringLiteral("N"));
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 12, 2.5);  // 10 there
    f.t.addCartLine(f.shopper, QStringLiteral("B-2"), 5, 1.2);   // enough
    f.t.addCartLine(f.shopper, QStringLiteral("C-3"), 1, 4.0);   // none
    f.t.addCartLine(f.shopper, QStringLiteral("H-9"), 1, 4.0);   // not published: none
    OrderWriting writing(*f.connection);
    OrderRequest request = f.request();
    // Cleared so the later writes from this request carry no reference that could clash with the
    // first order written here.
    request.customerRef.clear();
    const QString before = f.t.fingerprint();

    ShipOutcome out = writing.DoShip(request);
    QCOMPARE(int(out.result), int(ShipResult::ShortStock));
    QCOMPARE(f.t.fingerprint(), before);
    // Three short lines: A-1 (12 of 10), C-3 and H-9 (none). B-2 is covered and is not listed.
    QCOMPARE(out.shortLines.size(), 3);
    QCOMPARE(out.shortLines.at(0).sku, QStringLiteral("A-1"));
    QCOMPARE(out.shortLines.at(0).requested, qint64(12));
    QCOMPARE(out.shortLines.at(0).available, qint64(10));
    QCOMPARE(out.shortLines.at(0).description, QStringLiteral("Name of A-1"));
    QCOMPARE(out.shortLines.at(1).available, qint64(0));
    QCOMPARE(out.shortLines.at(2).sku, QStringLiteral("H-9"));
    // Nothing stays locked while the dialog is open.
    QVERIFY(!f.connection->inTransaction());

    // C-3 and H-9 have none available and are dropped. A-1 goes from 12 to 10 with line value 10 ×
    // 2.5 = 25, leaving two lines.
    QVERIFY(writing.applyStockAnswer(f.shopper, out.shortLines, ChangeToAvailable));
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), 2);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT CONCAT(quantity, '|', line_price) FROM jos_qel_shoppingcart "
                                         "WHERE sku = 'A-1'")).toString(), QStringLiteral("10|25"));

    out = writing.DoShip(request);
    QCOMPARE(int(out.result), int(ShipResult::Written));
    // A-1 10 − 10 = 0 and B-2 5 − 5 = 0.
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 0);
    QCOMPARE(f.t.stock(QStringLiteral("B-2"), OrderTenant::Belgium), 0);

    // Deleting every short line of a cart that has only short lines leaves nothing to write.
    f.t.addCartLine(f.shopper, QStringLiteral("C-3"), 2, 4.0);
    out = writing.DoShip(request);
    QCOMPARE(int(out.result), int(ShipResult::ShortStock));
    QVERIFY(writing.applyStockAnswer(f.shopper, out.shortLines, DeleteShortLines));
    QCOMPARE(int(writing.DoShip(request).result), int(ShipResult::CartEmpty));
    // Only the order from the second DoShip exists; the ShortStock and CartEmpty outcomes wrote
    // nothing.
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 1);
}

// Only an uppercase Y makes a product sellable; y and N do not.
void TestOrderWriting::publishedMeansCapitalY_data()
{
    QTest::addColumn<QString>("publish");
    QTest::addColumn<bool>("sellable");
    QTest::newRow("Y") << "Y" << true;
    QTest::newRow("y") << "y" << false;
    QTest::newRow("N") << "N" << false;
}

void TestOrderWriting::publishedMeansCapitalY()
{
    QFETCH(QString, publish);
    QFETCH(bool, sellable);
    SET_UP(f);
    f.t.addProduct(QStringLiteral("L-7"), OrderTenant::Belgium, 5, 0, 3.0, publish);
    f.t.addCartLine(f.shopper, QStringLiteral("L-7"), 1, 3.0);
    // The order writing refuses what the cart check refuses.
    CartLogic cart(*f.connection, f.shopper, QStringLiteral("Shopper"));
    // The cart check and the writer must agree on what is sellable.
    QCOMPARE(cart.shortCartLines(OrderTenant::Belgium).isEmpty(), sellable);
    const QString before = f.t.fingerprint();
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(f.request());
    if (sellable) {
        QCOMPARE(int(out.result), int(ShipResult::Written));
        // 5 − 1 = 4.
        QCOMPARE(f.t.stock(QStringLiteral("L-7"), OrderTenant::Belgium), 4);
        return;
    }
    QCOMPARE(int(out.result), int(ShipResult::ShortStock));
    QCOMPARE(out.shortLines.size(), 1);
    QCOMPARE(out.shortLines.at(0).available, qint64(0));
    QCOMPARE(f.t.fingerprint(), before);
}

// SKUs are matched without regard to letter case, so ov10005 is the same product as OV10005.
void TestOrderWriting::oneProductOnSeveralLines_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("same SKU twice") << "OV10005";
    QTest::newRow("other letter case") << "ov10005";
}

void TestOrderWriting::oneProductOnSeveralLines()
{
    QFETCH(QString, second);
    SET_UP(f);
    f.t.addProduct(QStringLiteral("OV10005"), OrderTenant::Belgium, 1, 0, 3.0);
    f.t.addCartLine(f.shopper, QStringLiteral("OV10005"), 1, 3.0);
    f.t.addCartLine(f.shopper, second, 1, 3.0);
    OrderWriting writing(*f.connection);
    const QString before = f.t.fingerprint();
    ShipOutcome out = writing.DoShip(f.request());
    // The stock covers one line, not both: one short product, asked once.
    QCOMPARE(int(out.result), int(ShipResult::ShortStock));
    QCOMPARE(f.t.fingerprint(), before);
    QCOMPARE(out.shortLines.size(), 1);
    // The two lines of 1 are summed into one request of 2 against a stock of 1.
    QCOMPARE(out.shortLines.at(0).requested, qint64(2));
    QCOMPARE(out.shortLines.at(0).available, qint64(1));

    // Lowered to the stock, the product has one line of the stock's quantity.
    QVERIFY(writing.applyStockAnswer(f.shopper, out.shortLines, ChangeToAvailable));
    // Both lines collapse into one line of quantity 1 at 3.0.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT CONCAT(COUNT(*), '|', SUM(quantity), '|', SUM(line_price)) "
                                         "FROM jos_qel_shoppingcart")).toString(),
             QStringLiteral("1|1|3"));
    out = writing.DoShip(f.request());
    QCOMPARE(int(out.result), int(ShipResult::Written));
    QCOMPARE(f.t.stock(QStringLiteral("OV10005"), OrderTenant::Belgium), 0);
}

// Zero and negative quantities are refused, even for a role whose stock test is skipped.
void TestOrderWriting::quantityBelowOneIsRefused_data()
{
    QTest::addColumn<int>("quantity");
    QTest::addColumn<QString>("role");
    QTest::newRow("zero") << 0 << "Shopper";
    QTest::newRow("negative") << -3 << "Shopper";
    QTest::newRow("negative, no stock test") << -3 << "Shopper NoStock";
}

void TestOrderWriting::quantityBelowOneIsRefused()
{
    QFETCH(int, quantity);
    QFETCH(QString, role);
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("B-2"), 1, 1.2);
    // A valid B-2 line comes first, so the refusal must come from A-1, whose SKU the message
    // names.
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), quantity, 2.5);
    OrderRequest request = f.request();
    request.role = role;
    const QString before = f.t.fingerprint();
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(request);
    QCOMPARE(int(out.result), int(ShipResult::BadQuantity));
    QCOMPARE(out.message, quantityBelowOneText(QStringLiteral("A-1"), quantity));
    QCOMPARE(f.t.fingerprint(), before);
}

// The shown cart is compared with the stored lines by SKU, quantity and line value, regardless of
// order.
void TestOrderWriting::cartMustBeTheOneShown_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("written");
    QTest::newRow("as shown") << "" << true;
    QTest::newRow("as shown, other line order") << "reorder" << true;
    QTest::newRow("line added") << "add" << false;
    QTest::newRow("quantity raised") << "quantity" << false;
    QTest::newRow("line value changed") << "price" << false;
    QTest::newRow("line removed") << "remove" << false;
    QTest::newRow("emptied") << "empty" << false;
}

void TestOrderWriting::cartMustBeTheOneShown()
{
    QFETCH(QString, change);
    QFETCH(bool, written);
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1, 2.5);
    f.t.addCartLine(f.shopper, QStringLiteral("B-2"), 2, 1.2);
    OrderRequest request = f.request();
    // Line values are quantity × price: 1 × 2.5 and 2 × 1.2 = 2.4, the same as the cart's
    // line_price.
    request.shownCart = QList<ShownCartLine>{{QStringLiteral("A-1"), 1, 2.5}, {QStringLiteral("B-2"), 2, 2.4}};
    // Another session of the same user, after the checkout was shown.
    if (change == QLatin1String("reorder"))
        std::reverse(request.shownCart->begin(), request.shownCart->end());
    else if (change == QLatin1String("add"))
        f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 10, 2.5);
    else if (change == QLatin1String("quantity"))
        f.tdb.exec(QStringLiteral("UPDATE jos_qel_shoppingcart SET quantity = 3, line_price = 3.6 WHERE sku = 'B-2'"));
    else if (change == QLatin1String("price"))
        f.tdb.exec(QStringLiteral("UPDATE jos_qel_shoppingcart SET line_price = 2.6 WHERE sku = 'B-2'"));
    else if (change == QLatin1String("remove"))
        f.tdb.exec(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE sku = 'B-2'"));
    else if (change == QLatin1String("empty"))
        f.tdb.exec(QStringLiteral("DELETE FROM jos_qel_shoppingcart"));
    const QString before = f.t.fingerprint();
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(request);
    if (written) {
        QCOMPARE(int(out.result), int(ShipResult::Written));
        return;
    }
    // Any difference is refused with a fixed message, before anything is written and with no
    // transaction left open.
    QCOMPARE(int(out.result), int(ShipResult::CartChanged));
    QCOMPARE(out.message, cartChangedText());
    QCOMPARE(f.t.fingerprint(), before);
    QVERIFY(!f.connection->inTransaction());
}

void TestOrderWriting::moneyIsStoredToFourDecimals()
{
    SET_UP(f);
    // Products whose value in binary fractions is 6.8999999999999995 and 99.60000000000001.
    f.t.addProduct(QStringLiteral("M-1"), OrderTenant::Belgium, 10, 0, 2.3);
    f.t.addProduct(QStringLiteral("M-2"), OrderTenant::Belgium, 20, 0, 8.3);
    f.t.addCartLine(f.shopper, QStringLiteral("M-1"), 3, 2.3);
    f.t.addCartLine(f.shopper, QStringLiteral("M-2"), 12, 8.3);
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(f.request());
    QCOMPARE(int(out.result), int(ShipResult::Written));
    // got == want compares the exact doubles read back, so a value stored unrounded fails the
    // check. The sum is 6.9 + 99.6 = 106.5.
    auto exactly = [&](const QString &sql, double want) {
        const double got = f.tdb.scalar(sql, {out.orderId}).toDouble();
        QVERIFY2(got == want, qPrintable(sql + QStringLiteral(": ") + QString::number(got, 'g', 17)));
    };
    exactly(QStringLiteral("SELECT product_final_price FROM jos_vm_order_item WHERE order_id = ? AND order_item_sku = 'M-1'"),
            6.9);
    exactly(QStringLiteral("SELECT product_final_price FROM jos_vm_order_item WHERE order_id = ? AND order_item_sku = 'M-2'"),
            99.6);
    exactly(QStringLiteral("SELECT order_total FROM jos_vm_orders WHERE order_id = ?"), 106.5);
    exactly(QStringLiteral("SELECT order_subtotal FROM jos_vm_orders WHERE order_id = ?"), 106.5);
}

// With the NoStock role, 12 are written against a stock of 10, and the stock goes to 10 − 12 = −2.
void TestOrderWriting::noStockRoleSkipsTheTest()
{
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 12);
    OrderRequest request = f.request();
    request.role = QStringLiteral("Shopper NoStock");
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(request);
    QCOMPARE(int(out.result), int(ShipResult::Written));
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), -2);
}

// The trigger fails the address insert. The test expects the whole write to be undone, including
// the deletion of the one-time address.
void TestOrderWriting::failureAtTheLastInsertUndoesEverything()
{
    SET_UP(f);
    f.t.addAddress(QStringLiteral("once"), f.shopper, OrderTenant::Belgium,
                   {{QStringLiteral("extra_field_5"), QStringLiteral("Y")}});
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 3);
    f.t.addCartLine(f.shopper, QStringLiteral("B-2"), 1);
    QCOMPARE(f.tdb.exec(QStringLiteral("CREATE TRIGGER refuse_address BEFORE INSERT ON jos_vm_order_user_info "
                                       "FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected failure'")),
             QString());
    const QString before = f.t.fingerprint();
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(f.request(QStringLiteral("once")));
    QCOMPARE(int(out.result), int(ShipResult::Failed));
    // The server reports a SIGNAL as error 1644. The message must carry that code in plain words
    // without the trigger's own text.
    QVERIFY2(out.message.contains(QLatin1String(" (code 1644)")) && !out.message.contains(QLatin1String("injected failure")),
             qPrintable(out.message));  // plain words and the number, not the server's sentence
    QVERIFY(out.message.contains(QLatin1String("cart is kept")));
    QCOMPARE(f.t.fingerprint(), before);
    QVERIFY(!f.connection->inTransaction());
}

// A trigger kills the writer's own session, found by its connection id, as the first line goes in.
void TestOrderWriting::killedConnectionLeavesNoTrace()
{
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 3);
    // The connection is killed by the server while the lines go in.
    auto probe = f.connection->run(QStringLiteral("SELECT CONNECTION_ID()"));
    QVERIFY(probe.ok && probe.query.next());
    const qint64 id = probe.query.value(0).toLongLong();
    QCOMPARE(f.tdb.exec(QStringLiteral("CREATE TRIGGER kill_writer BEFORE INSERT ON jos_vm_order_item FOR EACH ROW "
                                       "BEGIN IF CONNECTION_ID() = %1 THEN KILL CONNECTION %1; END IF; END").arg(id)),
             QString());
    const QString before = f.t.fingerprint();
    const ShipOutcome out = OrderWriting(*f.connection).DoShip(f.request());
    QCOMPARE(int(out.result), int(ShipResult::Failed));
    QVERIFY(!out.message.isEmpty());
    // The writer counts exactly one lost connection.
    QCOMPARE(f.connection->connectionLost(), 1);
    QCOMPARE(f.t.fingerprint(), before);
    // The cart keeps its single line for the next try.
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), 1);
    // The program's connection is back for the next try.
    QVERIFY(f.connection->run(QStringLiteral("SELECT 1")).ok);
}

// Two users want the last unit of A-1 in Belgium. Exactly one order is written, and the other gets
// ShortStock with 0 available.
void TestOrderWriting::twoClientsRaceForTheLastUnit()
{
    SET_UP(f);
    // country_id 3 is Belgium's row, as the stock check at the end of the slot shows.
    f.tdb.exec(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 1 WHERE product_sku = 'A-1' AND country_id = 3"));
    const int other = f.t.addUser(QStringLiteral("other"));
    f.t.addAddress(QStringLiteral("otherhome"), other, OrderTenant::Belgium);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1);
    f.t.addCartLine(other, QStringLiteral("A-1"), 1);

    // Hold the product row so that both writers are inside their re-check at once.
    QSqlDatabase holder = f.tdb.openExtraConnection(QStringLiteral("holder"));
    QSqlQuery hold(holder);
    QVERIFY(hold.exec(QStringLiteral("START TRANSACTION")));
    QVERIFY(hold.exec(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_sku = 'A-1' "
                                     "AND country_id = 3 FOR UPDATE")));

    OrderRequest second = f.request(QStringLiteral("otherhome"));
    second.userId = other;
    second.customerRef.clear();
    // Started side by side, then awaited with a 60 second limit each.
    testing::OrderWriter a(f.tdb, f.request());
    testing::OrderWriter b(f.tdb, second);
    a.start();
    b.start();
    // Both writers wait on the held row (the process list shows it at once;
    // the transaction table is refreshed lazily and may not list them). A
    // locking read that does not wait passes through the list too, so only
    // one that has run for a while counts, and the count is read once per try.
    QVERIFY(QTest::qWaitFor(
        [&] {
            return f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST "
                                               "WHERE DB = DATABASE() AND INFO LIKE 'SELECT %FOR UPDATE' "
                                               "AND TIME_MS > 200"))
                       .toInt()
                   == 2;
        },
        30000));
    // Releasing the row lets the writers go one after the other; the second sees the stock the
    // first left.
    QVERIFY(hold.exec(QStringLiteral("COMMIT")));
    QVERIFY(a.wait(60000));
    QVERIFY(b.wait(60000));

    QList<ShipResult> results{a.outcome.result, b.outcome.result};
    QCOMPARE(results.count(ShipResult::Written), 1);
    QCOMPARE(results.count(ShipResult::ShortStock), 1);
    const ShipOutcome &loser = a.outcome.result == ShipResult::ShortStock ? a.outcome : b.outcome;
    QCOMPARE(loser.shortLines.size(), 1);
    QCOMPARE(loser.shortLines.at(0).available, qint64(0));
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 0);
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 1);
}

// killFirst kills the session before COMMIT reaches the server, so nothing is stored. Otherwise
// COMMIT runs, its reply is dropped, and the session is then killed, so the order is stored.
void TestOrderWriting::lostCommitReplyIsLookedUp_data()
{
    QTest::addColumn<bool>("killFirst");
    QTest::addColumn<bool>("stored");
    QTest::newRow("session killed while COMMIT is on its way") << true << false;
    QTest::newRow("reply lost after the server stored the order") << false << true;
}

void TestOrderWriting::lostCommitReplyIsLookedUp()
{
    // The reply to COMMIT never arrives: the order is looked up by its
    // number, so the user hears whether it was stored, and it is never
    // written twice.
    QFETCH(bool, killFirst);
    QFETCH(bool, stored);
    SET_UP(f);
    // A database user for the connection through the relay; an empty error() means it is ready.
    testing::DatabaseUser user(f.tdb);
    QCOMPARE(user.error(), QString());
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 3);

    // Set after the connection opens and read in the relay's callback.
    std::atomic<qint64> sessionId{0};
    testing::StallingRelay relay(
        testing::TestDatabase::port(), QByteArrayLiteral("COMMIT"),
        killFirst ? testing::StallingRelay::Action::BeforeForwarding : testing::StallingRelay::Action::DropReply,
        [&] {
            // Kills the writer's session, then polls the process list up to 200 times 10 ms apart
            // until it is gone. By then the server has ended the session before the relay goes on.
            testing::withOwnConnection(f.tdb, QStringLiteral("killer"), [&](QSqlDatabase &db) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("KILL CONNECTION %1").arg(qint64(sessionId)));
                for (int i = 0; i < 200; ++i) {
                    q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1")
                               .arg(qint64(sessionId)));
                    if (q.next() && q.value(0).toInt() == 0)
                        break;
                    QThread::msleep(10);
                }
            });
        });
    QVERIFY(relay.port() > 0);
    data::Connection c;
    // The program-side connection goes through the relay so the COMMIT exchange can be stalled.
    QVERIFY2(testing::connectThrough(c, f.tdb, user, relay.port()), qPrintable(c.lastError().text()));
    auto probe = c.run(QStringLiteral("SELECT CONNECTION_ID()"));
    QVERIFY(probe.ok && probe.query.next());
    sessionId = probe.query.value(0).toLongLong();

    // The writer must find out by the order number whether the order exists, and report that.
    const ShipOutcome out = OrderWriting(c).DoShip(f.request());
    QVERIFY(relay.triggered());
    QCOMPARE(c.connectionLost(), 1);
    // One order and an empty cart, or no order and the cart kept: never both, and never two
    // orders.
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), stored ? 1 : 0);
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), stored ? 0 : 1);
    if (stored) {
        QCOMPARE(int(out.result), int(ShipResult::Written));
        // The reported id is the stored order's id, found by the look-up.
        QCOMPARE(out.orderId, f.tdb.scalar(QStringLiteral("SELECT order_id FROM jos_vm_orders")).toInt());
    } else {
        QCOMPARE(int(out.result), int(ShipResult::Failed));
        QVERIFY(!out.message.isEmpty());
    }
}

void TestOrderWriting::lookUpThatCannotSeeTheOrderYetWaits_data()
{
    QTest::addColumn<bool>("otherNode");
    // The server still holds the commit back when the reply is lost (a
    // backup blocks commits): the order's rows are locked but not stored.
    QTest::newRow("commit still under way") << false;
    // The reconnect reaches another node of the cluster, which has not
    // applied the order yet (a read lock there holds its replication back).
    // Needs a cluster: OVREL_TEST_DB_DIR names one node, and
    // OVREL_TEST_OTHER_NODE_DIR another node of the same cluster.
    QTest::newRow("other node behind") << true;
}

void TestOrderWriting::lookUpThatCannotSeeTheOrderYetWaits()
{
    // A look-up after a lost COMMIT that does not find the order yet must not
    // tell the user that nothing was stored: it waits until the server can
    // tell, and then says stored.
    QFETCH(bool, otherNode);
    const QString otherDir = qEnvironmentVariable("OVREL_TEST_OTHER_NODE_DIR");
    if (otherNode && otherDir.isEmpty())
        QSKIP("no cluster: set OVREL_TEST_OTHER_NODE_DIR to another node of OVREL_TEST_DB_DIR's cluster");
    SET_UP(f);
    testing::DatabaseUser user(f.tdb);
    QCOMPARE(user.error(), QString());
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 3);

    // Declared outside the branches because the checks after DoShip use both.
    std::unique_ptr<HeldUntilLookUp> hold;
    std::unique_ptr<testing::StallingRelay> relay;
    if (otherNode) {
        // The other node has the tenant, then stops applying what comes.
        hold = std::make_unique<HeldUntilLookUp>(
            otherDir + QStringLiteral("/mysqld.sock"), f.tdb.name(),
            QStringList{QStringLiteral("SET SESSION wsrep_sync_wait = 1"),
                        QStringLiteral("SELECT COUNT(*) FROM `%1`.jos_qel_shoppingcart").arg(f.tdb.name()),
                        // its own watching must not wait for what it holds back
                        QStringLiteral("SET SESSION wsrep_sync_wait = 0"),
                        QStringLiteral("FLUSH TABLES WITH READ LOCK")},
            QStringList{QStringLiteral("UNLOCK TABLES")});
        // Taken before the relay exists, so the other node is already held when the writer
        // commits.
        hold->take();
        QCOMPARE(hold->error(), QString());
        relay = std::make_unique<testing::StallingRelay>(testing::TestDatabase::port(), QByteArrayLiteral("COMMIT"),
                                                         testing::StallingRelay::Action::DropReply);
        relay->setLaterServerPort(portOf(otherDir));
    } else {
        // Here the hold is taken from the relay's callback when COMMIT passes, so commits are
        // blocked only from then on, and the client side is cut.
        hold = std::make_unique<HeldUntilLookUp>(
            testing::TestDatabase::socketPath(), f.tdb.name(),
            QStringList{QStringLiteral("BACKUP STAGE START"), QStringLiteral("BACKUP STAGE BLOCK_COMMIT")},
            QStringList{QStringLiteral("BACKUP STAGE END")});
        // Captured as a plain pointer. relay is declared after hold, so it is destroyed first at
        // the end of the slot.
        HeldUntilLookUp *holder = hold.get();
        relay = std::make_unique<testing::StallingRelay>(testing::TestDatabase::port(), QByteArrayLiteral("COMMIT"),
                                                         testing::StallingRelay::Action::CutClient,
                                                         [holder] { holder->take(); });
    }
    QVERIFY(relay->port() > 0);
    data::Connection c;
    QVERIFY2(testing::connectThrough(c, f.tdb, user, relay->port()), qPrintable(c.lastError().text()));

    const ShipOutcome out = OrderWriting(c).DoShip(f.request());
    QVERIFY(relay->triggered());
    // The holder's statements all ran.
    QCOMPARE(hold->error(), QString());
    QCOMPARE(c.connectionLost(), 1);
    QCOMPARE(int(out.result), int(ShipResult::Written));
    // The writer's look-up must have been seen waiting on the held server before the hold went.
    QVERIFY(hold->lookUpWaited());
    // Resetting joins the worker, which has run its release statements by then, before the rows
    // are counted.
    hold.reset();
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 1);
    QCOMPARE(out.orderId, f.tdb.scalar(QStringLiteral("SELECT order_id FROM jos_vm_orders")).toInt());
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), 0);
}

// Runs the slots without a GUI application; the moc include is needed because the Q_OBJECT class
// is defined in this .cpp.
QTEST_GUILESS_MAIN(TestOrderWriting)
#include "tst_orderwriting.moc"
