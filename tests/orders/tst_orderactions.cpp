/*
 * Runs each order action against a test database and checks every row it touches afterwards. A
 * Fixture inserts two users and two products, adds orders with three lines, a history row and a
 * delivery address, and reads state back through single-value queries on its own database handle.
 * The actions themselves run through a separate data::Connection, and runAction picks one action
 * by name. The data-driven slots list the expected outcome, message and after-state for each case.
 * Other slots inject a failing trigger to prove that nothing is stored, race two threads on a
 * locked order row, release duplicate holds one at a time, and check comment rows.
 */
#include "orders/OrderActions.h"
#include "data/Connection.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using namespace orders;

namespace {

// Expected shipment comments separate their lines with a carriage return alone, never CR LF.
const QChar CR = QLatin1Char('\r');

/// A test database with two product rows and one order of three lines
/// (two of them on the same product), and a connection to it.
struct Fixture {
    // The test database that the assertions read and write directly, apart from the connection the
    // actions use.
    testing::TestDatabase tdb;
    // The connection that every action under test runs on; a null value makes setUp return false.
    std::unique_ptr<data::Connection> connection;
    // user_id of every order that addOrder creates; an Actor built with this id counts as the
    // order's owner.
    int owner = 0;
    // A second user who is never an order's owner, used for non-owner actors.
    int other = 0;
    // Product A starts with 10 in stock and 3 reserved, and B with 5 and 5. These are the values
    // of the 'untouched' list {10, 5, 3, 5} in actions_data.
    int productA = 0;
    int productB = 0;

    // Returns false before any insert if the database is invalid. If only the connection fails to
    // open, the rows are still inserted, but the result is false.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        connection = testing::openConnection(tdb);
        owner = int(tdb.insert(QStringLiteral("jos_users"), {{QStringLiteral("username"), QStringLiteral("owner")},
                                                           {QStringLiteral("name"), QStringLiteral("Olga Owner")}}));
        other = int(tdb.insert(QStringLiteral("jos_users"), {{QStringLiteral("username"), QStringLiteral("other")},
                                                           {QStringLiteral("name"), QStringLiteral("Otto Other")}}));
        productA = addProduct(QStringLiteral("A"), 10, 3);
        productB = addProduct(QStringLiteral("B"), 5, 5);
        return connection != nullptr;
    }

    // Returns the new product_id, using the fixed country 3 and publish flag 'Y' that every order
    // row also uses.
    int addProduct(const QString &sku, int stock, int reserved)
    {
        return int(tdb.insert(QStringLiteral("jos_vm_product"),
                              {{QStringLiteral("product_sku"), sku},
                               {QStringLiteral("country_id"), 3},
                               {QStringLiteral("product_publish"), QStringLiteral("Y")},
                               {QStringLiteral("product_in_stock"), stock},
                               {QStringLiteral("product_in_reservation"), reserved}}));
    }

    /// An order in the given status with lines A×2, B×5, A×1 and its first
    /// history row.
    int addOrder(const QString &status, int emailversturen = 0, const QString &lineStatuses = QString())
    {
        // xmlverstuurd starts at 1 so that actions() can see resendXml bring it to 0. customerref
        // is "REF-" plus the status as given, so a 'C' order gets "REF-C", which the comments test
        // checks.
        const int id = int(tdb.insert(QStringLiteral("jos_vm_orders"),
                                      {{QStringLiteral("user_id"), owner},
                                       {QStringLiteral("country_id"), 3},
                                       {QStringLiteral("order_status"), status},
                                       {QStringLiteral("emailversturen"), emailversturen},
                                       {QStringLiteral("xmlverstuurd"), 1},
                                       {QStringLiteral("customerref"), QStringLiteral("REF-%1").arg(status)}}));
        // By default each line takes the upper-cased status, so header "p" gets lines "PPP" while
        // the header keeps "p". An explicit string such as "PEE" sets the three lines in order and
        // needs at least three characters, because at(i) is read for i = 0..2.
        const QString lines = lineStatuses.isEmpty() ? status.toUpper().repeated(3) : lineStatuses;
        // A appears twice with quantities 2 and 1, B once with 5. Returning all of it to stock
        // gives A 10 + 3 = 13 and B 5 + 5 = 10, the expected figures for a cancel.
        const int products[] = {productA, productB, productA};
        const int quantities[] = {2, 5, 1};
        for (int i = 0; i < 3; ++i)
            tdb.insert(QStringLiteral("jos_vm_order_item"),
                       {{QStringLiteral("order_id"), id},
                        {QStringLiteral("product_id"), products[i]},
                        {QStringLiteral("order_item_sku"), products[i] == productA ? "A" : "B"},
                        {QStringLiteral("product_quantity"), quantities[i]},
                        {QStringLiteral("order_status"), QString(lines.at(i))}});
        // Each new order starts with exactly one history row, with customer_notified 0, so the
        // 'before' counts in the tests are 1 unless rows are deleted.
        tdb.insert(QStringLiteral("jos_vm_order_history"),
                   {{QStringLiteral("order_id"), id},
                    {QStringLiteral("order_status_code"), status.toUpper()},
                    {QStringLiteral("customer_notified"), 0},
                    {QStringLiteral("comments"), QStringLiteral("Shopping App")}});
        // The 'ST' address row that loadDeliveryAddress and loadOrderDetail read; the tests check
        // the city "Gent" and the zip "9000".
        tdb.insert(QStringLiteral("jos_vm_order_user_info"),
                   {{QStringLiteral("order_id"), id},
                    {QStringLiteral("address_type"), QStringLiteral("ST")},
                    {QStringLiteral("first_name"), QStringLiteral("Jan")},
                    {QStringLiteral("city"), QStringLiteral("Gent")},
                    {QStringLiteral("zip"), QStringLiteral("9000")}});
        return id;
    }

    QString header(int id) const
    {
        return tdb.scalar(QStringLiteral("SELECT order_status FROM jos_vm_orders WHERE order_id = ?"), {id}).toString();
    }
    QString lines(int id) const
    {
        // Joins the line statuses in insertion order with no separator, giving strings such as
        // "PPP" or "PFF" to compare whole.
        return tdb.scalar(QStringLiteral("SELECT GROUP_CONCAT(order_status ORDER BY order_item_id SEPARATOR '') "
                                         "FROM jos_vm_order_item WHERE order_id = ?"), {id}).toString();
    }
    // Current product_in_stock of one product, read straight from the table.
    int stock(int product) const
    {
        return tdb.scalar(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_id = ?"), {product})
            .toInt();
    }
    int reserved(int product) const
    {
        return tdb.scalar(QStringLiteral("SELECT product_in_reservation FROM jos_vm_product WHERE product_id = ?"),
                          {product}).toInt();
    }
    int historyCount(int id) const
    {
        return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = ?"), {id}).toInt();
    }
    QVariant lastHistory(int id, const QString &column) const
    {
        // The column name is pasted into the SQL rather than bound, so only the literal column
        // names in these tests are passed. The newest row is the one with the highest history id.
        return tdb.scalar(QStringLiteral("SELECT %1 FROM jos_vm_order_history WHERE order_id = ? "
                                         "ORDER BY order_status_history_id DESC LIMIT 1").arg(column), {id});
    }

    /// Every row of the tables an action touches, as text.
    QStringList snapshot() const
    {
        // Covers orders, lines, history, addresses and the two stock columns of products. Each row
        // becomes its values joined by '|', so any changed field makes two snapshots differ.
        QStringList rows;
        for (const char *sql : {"SELECT * FROM jos_vm_orders ORDER BY order_id",
                                "SELECT * FROM jos_vm_order_item ORDER BY order_item_id",
                                "SELECT * FROM jos_vm_order_history ORDER BY order_status_history_id",
                                "SELECT * FROM jos_vm_order_user_info ORDER BY order_info_id",
                                "SELECT product_id, product_in_stock, product_in_reservation FROM jos_vm_product "
                                "ORDER BY product_id"}) {
            // Queries run on the test database's own handle, not on the connection under test.
            QSqlQuery q(tdb.db());
            q.exec(QString::fromLatin1(sql));
            while (q.next()) {
                QStringList values;
                for (int i = 0; i < q.record().count(); ++i)
                    values << q.value(i).toString();
                rows << values.join(QLatin1Char('|'));
            }
        }
        return rows;
    }
};

// Maps an action name from the data tables to the call under test. Any name not listed falls
// through to resendExternal, and only cancelReservation uses the actor.
OrderActionResult runAction(data::Connection &connection, const QString &action, int orderId, const Actor &actor)
{
    // The fixed confirmation has an empty text after the bar, so the expected shipped comment ends
    // with the information and a CR, with no extra-comment part.
    if (action == QLatin1String("ship"))
        return shipOrder(connection, orderId, QStringLiteral("DPD 0123|"));
    if (action == QLatin1String("cancel"))
        return cancelOrder(connection, orderId);
    if (action == QLatin1String("cancelReservation"))
        return cancelReservation(connection, orderId, actor);
    if (action == QLatin1String("resendXml"))
        return resendXml(connection, orderId);
    return resendExternal(connection, orderId);
}

} // namespace

/// The order actions as units of work: what each writes, what it refuses,
/// and that it happens whole or not at all, and once.
class TestOrderActions : public QObject
{
    Q_OBJECT

private slots:
    // Expected rule: the text before the first bar is the shipping information and the rest is the
    // extra comment. Blank information becomes "Not available", and a blank extra comment is
    // appended as it stands, with no heading.
    void shipmentComment_data()
    {
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("comment");
        const QString head = QStringLiteral("Order shipped from external warehouse") + CR
                             + QStringLiteral("Shipping Information :") + CR;
        QTest::newRow("nothing typed") << "|" << head + "Not available" + CR;
        QTest::newRow("blanks only") << "   |  " << head + "Not available" + CR + "  ";
        QTest::newRow("both texts") << "UPS 1Z99|Leave at door"
                                    << head + "UPS 1Z99" + CR + "Extra comment :" + CR + "Leave at door";
        // Only the first bar splits: "DPD 1|2|note" keeps "2|note" whole as the extra comment.
        QTest::newRow("bar inside the information")
            << "DPD 1|2|note" << head + "DPD 1" + CR + "Extra comment :" + CR + "2|note";
        // Non-Latin characters must pass through unchanged on both sides of the bar.
        QTest::newRow("every character kept")
            << QStringLiteral("Łódź → 東京 €|ç") << head + QStringLiteral("Łódź → 東京 €") + CR + "Extra comment :" + CR
                                                        + QStringLiteral("ç");
    }
    void shipmentComment()
    {
        QFETCH(QString, confirmation);
        QFETCH(QString, comment);
        QCOMPARE(orders::shipmentComment(confirmation), comment);
    }

    // Only the Shopper role depends on ownership. Among the other roles listed, Kesto Employee is
    // refused and the rest are allowed whoever owns the order.
    void reservationRights_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("owner shopper") << "Shopper" << true << true;
        QTest::newRow("other shopper") << "Shopper" << false << false;
        QTest::newRow("region manager") << "Region Manager" << false << true;
        QTest::newRow("shop administrator") << "Shop Administrator" << false << true;
        QTest::newRow("kesto management") << "Kesto Management" << false << true;
        QTest::newRow("kesto employee") << "Kesto Employee" << false << false;
    }
    void reservationRights()
    {
        QFETCH(QString, role);
        QFETCH(bool, owner);
        QFETCH(bool, allowed);
        // The actor has id 7; the owner id passed is 7 or 8, which selects the owner and non-owner
        // cases.
        const Actor actor{7, role, QStringLiteral("x")};
        QCOMPARE(mayHandleReservation(actor, owner ? 7 : 8), allowed);
    }

    // One row per action and starting state. Expected header, line statuses, the four stock
    // figures and the new history row are compared after the call; an empty historyCode means no
    // row may be added.
    void actions_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("email");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("byOwner");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("headerAfter");
        QTest::addColumn<QString>("linesAfter");
        QTest::addColumn<QList<int>>("stockAfter");  // stock A, stock B, reserved A, reserved B
        QTest::addColumn<QString>("historyCode");    // empty: no new row
        QTest::addColumn<int>("notified");
        QTest::addColumn<QString>("comment");

        // Outcomes are stored as ints because the enum is not registered as a column type.
        const int done = int(ActionStatus::Done);
        const int meanwhile = int(ActionStatus::ChangedMeanwhile);
        const int refused = int(ActionStatus::Refused);
        const QList<int> untouched{10, 5, 3, 5};
        // The history comment a ship is expected to write with the confirmation that runAction
        // passes.
        const QString shipped = QStringLiteral("Order shipped from external warehouse") + CR
                                + QStringLiteral("Shipping Information :") + CR + QStringLiteral("DPD 0123") + CR;

        // Shipping a pending order moves the header and all lines to 'S' and leaves stock as it
        // was. It adds one 'S' history row with customer_notified 2.
        QTest::newRow("ship pending") << "ship" << "P" << 0 << "Shop Administrator" << false << done << ""
                                      << "S" << "SSS" << untouched << "S" << 2 << shipped;
        // Same order but with emailversturen 1: the ship is expected to report notProcessedYet and
        // change nothing.
        QTest::newRow("ship not processed yet")
            << "ship" << "P" << 1 << "Shop Administrator" << false << meanwhile << ActionTexts::notProcessedYet()
            << "P" << "PPP" << untouched << "" << 0 << "";
        QTest::newRow("ship cancelled meanwhile") << "ship" << "X" << 0 << "Shop Administrator" << false << meanwhile
                                                  << ActionTexts::changedMeanwhile() << "X" << "XXX" << untouched
                                                  << "" << 0 << "";
        // The header "p" does not pass as pending, so the status is expected to match exactly and
        // the ship reports changedMeanwhile.
        QTest::newRow("ship lower-case p") << "ship" << "p" << 0 << "Shop Administrator" << false << meanwhile
                                           << ActionTexts::changedMeanwhile() << "p" << "PPP" << untouched << ""
                                           << 0 << "";
        // Cancel returns A 2 + 1 and B 5 to stock (13, 10) and leaves the reserved figures alone.
        // An emailversturen of 1 does not block a cancel.
        QTest::newRow("cancel pending") << "cancel" << "P" << 1 << "Shop Administrator" << false << done << ""
                                        << "X" << "XXX" << QList<int>{13, 10, 3, 5} << "X" << 2
                                        << "Order cancelled by external warehouse";
        QTest::newRow("cancel shipped meanwhile") << "cancel" << "S" << 0 << "Shop Administrator" << false
                                                  << meanwhile << ActionTexts::changedMeanwhile() << "S" << "SSS"
                                                  << untouched << "" << 0 << "";
        // Cancelling a reservation adds the quantities to stock and takes them off reserved: A 3 −
        // 3 = 0, B 5 − 5 = 0. The comment names the actor, and customer_notified is 4.
        QTest::newRow("cancel reservation by owner")
            << "cancelReservation" << "R" << 1 << "Shopper" << true << done << "" << "X" << "XXX"
            << QList<int>{13, 10, 0, 0} << "X" << 4 << "Reservation cancelled by Olga Owner";
        QTest::newRow("cancel reservation by region manager")
            << "cancelReservation" << "R" << 0 << "Region Manager" << false << done << "" << "X" << "XXX"
            << QList<int>{13, 10, 0, 0} << "X" << 4 << "Reservation cancelled by Otto Other";
        // A Shopper who is not the owner is refused with cancelReservationRefused, and nothing is
        // written.
        QTest::newRow("cancel reservation by another shopper")
            << "cancelReservation" << "R" << 0 << "Shopper" << false << refused
            << ActionTexts::cancelReservationRefused() << "R" << "RRR" << untouched << "" << 0 << "";
        // The order is in 'P', not 'R', so the owner's request reports changedMeanwhile.
        QTest::newRow("cancel reservation already shipped")
            << "cancelReservation" << "P" << 0 << "Shopper" << true << meanwhile << ActionTexts::changedMeanwhile()
            << "P" << "PPP" << untouched << "" << 0 << "";
        // resendXml is expected to change nothing but xmlverstuurd, which actions() checks drops
        // to 0, and to add no history row.
        QTest::newRow("xml again on a shipped order") << "resendXml" << "S" << 0 << "Kesto Management" << false
                                                      << done << "" << "S" << "SSS" << untouched << "" << 0 << "";
        // With lines "PEE", the 'E' lines become 'F', the 'P' line stays, and the header 'C' and
        // history are untouched.
        QTest::newRow("external again") << "resendExternal" << "C" << 0 << "Shop Administrator" << false << done
                                        << "" << "C" << "PFF" << untouched << "" << 0 << "";
    }
    void actions()
    {
        QFETCH(QString, action);
        QFETCH(QString, status);
        QFETCH(int, email);
        QFETCH(QString, role);
        QFETCH(bool, byOwner);
        QFETCH(int, outcome);
        QFETCH(QString, message);
        QFETCH(QString, headerAfter);
        QFETCH(QString, linesAfter);
        QFETCH(QList<int>, stockAfter);
        QFETCH(QString, historyCode);
        QFETCH(int, notified);
        QFETCH(QString, comment);

        Fixture f;
        QVERIFY(f.setUp());
        // Only resendExternal needs lines in 'E'; every other action takes the default line
        // statuses.
        const int order = f.addOrder(status, email, action == QLatin1String("resendExternal") ? "PEE" : "");
        const int before = f.historyCount(order);
        // The actor's id decides ownership; the name given here is what the cancel-reservation
        // comment is expected to contain.
        const Actor actor = byOwner ? Actor{f.owner, role, QStringLiteral("Olga Owner")}
                                    : Actor{f.other, role, QStringLiteral("Otto Other")};

        const OrderActionResult result = runAction(*f.connection, action, order, actor);

        QCOMPARE(int(result.status), outcome);
        QCOMPARE(result.message, message);
        QCOMPARE(f.header(order), headerAfter);
        QCOMPARE(f.lines(order), linesAfter);
        QCOMPARE((QList<int>{f.stock(f.productA), f.stock(f.productB), f.reserved(f.productA),
                             f.reserved(f.productB)}),
                 stockAfter);
        // Exactly one new history row when a code is expected, otherwise none, refusals and lost
        // races included.
        QCOMPARE(f.historyCount(order), before + (historyCode.isEmpty() ? 0 : 1));
        if (!historyCode.isEmpty()) {
            QCOMPARE(f.lastHistory(order, QStringLiteral("order_status_code")).toString(), historyCode);
            QCOMPARE(f.lastHistory(order, QStringLiteral("customer_notified")).toInt(), notified);
            QCOMPARE(f.lastHistory(order, QStringLiteral("comments")).toString(), comment);
        }
        // Every action other than resendXml must leave xmlverstuurd at the 1 that addOrder set.
        const int xml = f.tdb.scalar(QStringLiteral("SELECT xmlverstuurd FROM jos_vm_orders WHERE order_id = ?"),
                                     {order}).toInt();
        QCOMPARE(xml, action == QLatin1String("resendXml") ? 0 : 1);
        // After success, refusal or a lost race, the connection must not be left inside a
        // transaction.
        QVERIFY(!f.connection->inTransaction());
    }

    void externalAgainStoresTheAddressWithTheLines()
    {
        Fixture f;
        QVERIFY(f.setUp());
        const int order = f.addOrder(QStringLiteral("C"), 0, QStringLiteral("PEE"));
        // Two of the three lines start in 'E'.
        QCOMPARE(externalLineCount(*f.connection, order), 2);
        QVariantMap address = loadDeliveryAddress(*f.connection, order);
        QCOMPARE(address.value(QStringLiteral("city")).toString(), QStringLiteral("Gent"));
        address.insert(QStringLiteral("city"), QStringLiteral("Gent-Zuid"));
        // The new zip is 39 characters long; the stored value is expected to be 32 characters
        // long.
        address.insert(QStringLiteral("zip"), QStringLiteral("9000-7890123456789012345678901234567890"));

        // This overload also takes the edited address, which is stored together with the line
        // changes.
        QVERIFY(resendExternal(*f.connection, order, address).ok());
        QCOMPARE(f.lines(order), QStringLiteral("PFF"));
        const QVariantMap stored = loadDeliveryAddress(*f.connection, order);
        QCOMPARE(stored.value(QStringLiteral("city")).toString(), QStringLiteral("Gent-Zuid"));
        QCOMPARE(stored.value(QStringLiteral("zip")).toString().size(), 32);

        // Nothing left in 'E': nothing is stored, not even the address.
        address.insert(QStringLiteral("city"), QStringLiteral("Brugge"));
        // With no line left in 'E', the call reports ChangedMeanwhile and the edited city is not
        // written.
        QCOMPARE(resendExternal(*f.connection, order, address).status, ActionStatus::ChangedMeanwhile);
        QCOMPARE(loadDeliveryAddress(*f.connection, order).value(QStringLiteral("city")).toString(),
                 QStringLiteral("Gent-Zuid"));
        QCOMPARE(externalLineCount(*f.connection, order), 0);
    }

    /// A statement that fails half-way (the history insert, after the header,
    /// lines and stock have changed) leaves every row as it was.
    void failureHalfWayChangesNothing_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("status");
        QTest::newRow("ship") << "ship" << "P";
        QTest::newRow("cancel") << "cancel" << "P";
        QTest::newRow("cancel reservation") << "cancelReservation" << "R";
    }
    void failureHalfWayChangesNothing()
    {
        QFETCH(QString, action);
        QFETCH(QString, status);
        Fixture f;
        QVERIFY(f.setUp());
        const int order = f.addOrder(status);
        QSqlQuery trigger(f.tdb.db());
        // The trigger rejects every history insert, so each action fails at that step after its
        // earlier writes. The trigger must exist before the snapshot so that both snapshots see
        // the same schema state.
        QVERIFY2(trigger.exec(QStringLiteral("CREATE TRIGGER history_fails BEFORE INSERT ON jos_vm_order_history "
                                             "FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'")),
                 qPrintable(trigger.lastError().text()));
        const QStringList before = f.snapshot();

        const OrderActionResult result =
            runAction(*f.connection, action, order, Actor{f.owner, QStringLiteral("Shopper"), QStringLiteral("O")});

        // A failed statement reports NotStored, not ChangedMeanwhile or Refused.
        QCOMPARE(result.status, ActionStatus::NotStored);
        // The message must carry the server's error number in the form " (code N)" but not the
        // trigger's own text.
        QVERIFY2(result.message.contains(QLatin1String(" (code 1644)")) && !result.message.contains(QLatin1String("injected")),
             qPrintable(result.message));  // plain words and the number, not the server's sentence
        // Identical snapshots mean the header, line and stock changes made before the failing
        // insert were rolled back.
        QCOMPARE(f.snapshot(), before);
        QVERIFY(!f.connection->inTransaction());
    }

    /// Two users doing the same action on one order at the same moment: the
    /// order changes once and its stock returns once.
    void sameActionTwiceAtOnce_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QList<int>>("stockAfter");
        QTest::addColumn<int>("historyRows");
        QTest::newRow("cancel") << "cancel" << "P" << QList<int>{13, 10, 3, 5} << 2;
        QTest::newRow("cancel reservation") << "cancelReservation" << "R" << QList<int>{13, 10, 0, 0} << 2;
        QTest::newRow("ship") << "ship" << "P" << QList<int>{10, 5, 3, 5} << 2;
    }
    void sameActionTwiceAtOnce()
    {
        QFETCH(QString, action);
        QFETCH(QString, status);
        QFETCH(QList<int>, stockAfter);
        QFETCH(int, historyRows);
        Fixture f;
        QVERIFY(f.setUp());
        const int order = f.addOrder(status);

        // A third session holds the order row, so both actions start and wait.
        QSqlDatabase holder = f.tdb.openExtraConnection(QStringLiteral("holder"));
        QSqlQuery hold(holder);
        QVERIFY(hold.exec(QStringLiteral("START TRANSACTION")));
        QVERIFY(hold.exec(QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE order_id = %1 FOR UPDATE")
                              .arg(order)));

        // -1 marks a worker that never ran its action, for example when its connection failed; the
        // sorted comparison then fails.
        std::atomic<int> outcomes[2] = {-1, -1};
        const Actor actor{f.owner, QStringLiteral("Shop Administrator"), QStringLiteral("Olga Owner")};
        // Each thread opens its own connection, because a Qt SQL connection may only be used from
        // the thread that created it.
        auto worker = [&](int slot) {
            auto connection = testing::openConnection(f.tdb);
            if (!connection)
                return;
            outcomes[slot] = int(runAction(*connection, action, order, actor).status);
        };
        std::thread first(worker, 0);
        std::thread second(worker, 1);

        // Both sessions are waiting for the row lock before it is let go.
        const auto lockWaits = [&holder] {
            QSqlQuery q(holder);
            q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                  "AND STATE = 'Updating' AND INFO LIKE 'UPDATE %jos_vm_orders%'"));
            return q.next() ? q.value(0).toInt() : -1;
        };
        bool bothWaiting = false;
        // Polls up to 400 times, 25 ms apart, roughly ten seconds, until both workers are blocked.
        for (int i = 0; i < 400 && !bothWaiting; ++i) {
            bothWaiting = lockWaits() == 2;
            if (!bothWaiting)
                QTest::qWait(25);
        }
        // The lock is released and both threads joined before any QVERIFY. A failing check returns
        // early, and destroying a joinable std::thread would terminate the program.
        const bool released = hold.exec(QStringLiteral("COMMIT"));
        first.join();
        second.join();
        QVERIFY(released);
        QVERIFY(bothWaiting);

        // Which thread wins is not fixed, so the results are sorted. The expected list assumes
        // Done has the lower enum value.
        QList<int> results{outcomes[0], outcomes[1]};
        std::sort(results.begin(), results.end());
        QCOMPARE(results, (QList<int>{int(ActionStatus::Done), int(ActionStatus::ChangedMeanwhile)}));
        QCOMPARE((QList<int>{f.stock(f.productA), f.stock(f.productB), f.reserved(f.productA),
                             f.reserved(f.productB)}),
                 stockAfter);
        // The starting history row plus exactly one from the winner.
        QCOMPARE(f.historyCount(order), historyRows);
    }

    // A hold has no key: it is released by its three values, NULLs
    // included, and one row at a time when two are alike.
    void heldOrdersAreReleasedOnce()
    {
        Fixture f;
        QVERIFY(f.setUp());
        // Inserts one hold row; a null QVariant stores NULL in that column.
        const auto hold = [&](const QVariant &ref, const QVariant &date, const QVariant &reason) {
            f.tdb.insert(QStringLiteral("jos_qel_onhold"), {{QStringLiteral("OrderRef"), ref},
                                                            {QStringLiteral("Datum"), date},
                                                            {QStringLiteral("Reden"), reason}});
        };
        hold(QStringLiteral("REF-9"), QDate(2026, 3, 4), QStringLiteral("Address unclear"));
        // Two identical rows with NULL date and reason, which only a one-row-at-a-time release can
        // tell apart.
        hold(QStringLiteral("REF-10"), QVariant(), QVariant());
        hold(QStringLiteral("REF-10"), QVariant(), QVariant());
        hold(QStringLiteral("REF-10"), QDate(2026, 3, 5), QStringLiteral("Other"));
        const auto count = [&](const char *where) {
            return f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_onhold WHERE ") + QLatin1String(where))
                .toInt();
        };

        bool ok = false;
        const QList<HeldOrder> rows = loadHeldOrders(*f.connection, &ok);
        QVERIFY(ok);
        // Expected order: the two undated REF-10 rows first, then REF-9, then the dated REF-10
        // row.
        QCOMPARE(rows.size(), 4);
        // By date, reference and reason; no date first.
        QCOMPARE(rows.at(2).orderRef, QStringLiteral("REF-9"));
        QCOMPARE(rows.at(2).date, QDate(2026, 3, 4));
        QCOMPARE(rows.at(2).reason, QStringLiteral("Address unclear"));
        QCOMPARE(rows.at(0).orderRef, QStringLiteral("REF-10"));
        QVERIFY(!rows.at(0).date.isValid());

        QVERIFY(releaseHold(*f.connection, rows.at(2)).ok());
        // Releasing the same hold twice: the second call finds no matching row and reports
        // ChangedMeanwhile.
        QCOMPARE(releaseHold(*f.connection, rows.at(2)).status, ActionStatus::ChangedMeanwhile);
        QCOMPARE(count("OrderRef = 'REF-9'"), 0);

        // Releasing one of the duplicate pair removes only one row, so one undated REF-10 row
        // remains.
        QVERIFY(releaseHold(*f.connection, rows.at(0)).ok());
        QCOMPARE(count("OrderRef = 'REF-10' AND Datum IS NULL"), 1);
        QVERIFY(releaseHold(*f.connection, rows.at(1)).ok());
        // With both undated rows gone, a third release reports ChangedMeanwhile, and the dated
        // REF-10 row survives.
        QCOMPARE(releaseHold(*f.connection, rows.at(0)).status, ActionStatus::ChangedMeanwhile);
        QCOMPARE(count("OrderRef = 'REF-10' AND Datum IS NULL"), 0);
        QCOMPARE(count("OrderRef = 'REF-10' AND Datum = '2026-03-05'"), 1);
        QCOMPARE(loadHeldOrders(*f.connection).size(), 1);
    }

    // withHistory false deletes the order's history first, so the code must come from the header
    // instead.
    void comments_data()
    {
        QTest::addColumn<bool>("withHistory");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<QString>("code");
        // The order's history is rewritten to 'S' while its header stays 'C', so a comment repeats
        // 'S' from history, not the header.
        QTest::newRow("repeats the last code") << true << "Called the customer" << int(ActionStatus::Done) << "S";
        QTest::newRow("no history: the header's status") << false << "First note" << int(ActionStatus::Done)
                                                         << "C";
        // Text made only of blanks and tabs is refused with emptyComment, and no row is written.
        QTest::newRow("blanks only") << true << "  \t " << int(ActionStatus::Refused) << "";
    }
    void comments()
    {
        QFETCH(bool, withHistory);
        QFETCH(QString, text);
        QFETCH(int, outcome);
        QFETCH(QString, code);
        Fixture f;
        QVERIFY(f.setUp());
        // A neighbouring order whose single history row must stay untouched by a comment on the
        // other order.
        const int first = f.addOrder(QStringLiteral("C"));
        const int order = f.addOrder(QStringLiteral("C"));
        // The helper's returned text is expected to be empty when the statement succeeds.
        QVERIFY(f.tdb.exec(QStringLiteral("UPDATE jos_vm_order_history SET order_status_code = 'S' "
                                          "WHERE order_id = ?"), {order}).isEmpty());
        if (!withHistory)
            QVERIFY(f.tdb.exec(QStringLiteral("DELETE FROM jos_vm_order_history WHERE order_id = ?"), {order})
                        .isEmpty());
        const int before = f.historyCount(order);
        // The time is passed in rather than read from a clock, so date_added can be compared
        // exactly.
        const QDateTime now(QDate(2026, 5, 6), QTime(7, 8, 9));

        const OrderActionResult result = addOrderComment(*f.connection, order, text, now);

        QCOMPARE(int(result.status), outcome);
        // The comment must touch only its own order; the neighbour keeps its one history row.
        QCOMPARE(f.historyCount(first), 1);
        if (code.isEmpty()) {
            QCOMPARE(result.message, ActionTexts::emptyComment());
            QCOMPARE(f.historyCount(order), before);
            return;
        }
        QCOMPARE(f.historyCount(order), before + 1);
        QCOMPARE(f.lastHistory(order, QStringLiteral("order_status_code")).toString(), code);
        QCOMPARE(f.lastHistory(order, QStringLiteral("comments")).toString(), text);
        QCOMPARE(f.lastHistory(order, QStringLiteral("customer_notified")).toInt(), 0);
        QCOMPARE(f.lastHistory(order, QStringLiteral("date_added")).toDateTime(), now);

        // The detail view must show the new comment as its last history entry, along with the
        // header's reference and the address zip.
        const OrderDetail detail = loadOrderDetail(*f.connection, order);
        QVERIFY(detail.found);
        QCOMPARE(detail.customerRef, QStringLiteral("REF-C"));
        QCOMPARE(detail.zip, QStringLiteral("9000"));
        QCOMPARE(detail.history.last().comments, text);
    }
};

// Runs the slots without creating a GUI application. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestOrderActions)
#include "tst_orderactions.moc"
