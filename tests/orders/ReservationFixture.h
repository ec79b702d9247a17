/*
 * Extends OrdersFixture with one reserved order and the product rows its lines touch, plus readers
 * that turn query results into strings. setUpReservation runs setUp, adds an owner and a region
 * manager, and seeds the products. It writes the order header through addOrder without lines, then
 * inserts the four lines itself. products, lines and snapshot return ordered "v1|v2|..." rows, so
 * a test can compare exact expectations or an entire before-and-after state; actor builds an
 * orders::Actor from a login.
 */
#pragma once

#include "OrdersFixture.h"
#include "orders/OrderActions.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace testing {

/// A reservation of region 3 by a shopper with four lines:
///   A x4  (region 3: stock 10, reserved 6; also a row in region 7)
///   U x1  (region 3 row unpublished: released, but no saldo figure)
///   Z x3  (no product row at all)
///   A x2  (a second line of A)
/// each line with saldo 99 before.
struct ReservationFixture : OrdersFixture {
    // Both ids are 0 until setUpReservation succeeds.
    int owner = 0;
    int order = 0;

    // An orderId of 0 lets the database pick the id. The method returns false only when setUp
    // fails.
    bool setUpReservation(int orderId = 0)
    {
        if (!setUp())
            return false;
        owner = addUser(QStringLiteral("owner"), QStringLiteral("Shopper"));
        addUser(QStringLiteral("boss"), QStringLiteral("Region Manager"));
        // Rows are seeded in product_id order, so products() starts as "A|3|10|6", "A|7|50|5",
        // "U|3|8|1". No row exists for Z.
        addProduct(QStringLiteral("A"), 3, 10, 6);
        addProduct(QStringLiteral("A"), 7, 50, 5);
        addProduct(QStringLiteral("U"), 3, 8, 1, QStringLiteral("N"));
        Order o;
        o.id = orderId;
        o.userId = owner;
        o.status = QStringLiteral("R");
        o.city = QStringLiteral("Gent");
        o.customerref = QStringLiteral("PO-7");
        o.note = QStringLiteral("Call first");
        o.shipdate = QDateTime(QDate(2027, 3, 1), QTime(0, 0));
        // Cleared so that addOrder writes no lines; the lines with saldo are inserted below.
        o.lineStatuses = {};
        order = addOrder(o);
        // addOrder's header has neither column, so both are set afterwards; deliveryinstr holds
        // two parts, each ended by \r.
        tdb.exec(QStringLiteral("UPDATE jos_vm_orders SET deliveryinstr = ?, sendercomment = ? WHERE order_id = ?"),
                 {QStringLiteral("Dock 4\rRamp B\r"), QStringLiteral("With love"), order});
        int n = 0;
        for (const auto &[sku, quantity] : QList<std::pair<QString, int>>{
                 {QStringLiteral("A"), 4}, {QStringLiteral("U"), 1}, {QStringLiteral("Z"), 3}, {QStringLiteral("A"), 2}})
            tdb.insert(QStringLiteral("jos_vm_order_item"), {{QStringLiteral("order_id"), order},
                                                             {QStringLiteral("order_item_sku"), sku},
                                                             {QStringLiteral("order_item_name"), QStringLiteral("Line %1").arg(++n)},
                                                             {QStringLiteral("product_quantity"), quantity},
                                                             {QStringLiteral("product_final_price"), 2.5 * quantity},
                                                             {QStringLiteral("order_status"), QStringLiteral("R")},
                                                             {QStringLiteral("saldo"), 99}});
        return true;
    }

    // A bare product row, with no price row and no name.
    void addProduct(const QString &sku, int region, int stock, int reserved, const QString &publish = QStringLiteral("Y"))
    {
        tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), sku},
                                                      {QStringLiteral("country_id"), region},
                                                      {QStringLiteral("product_publish"), publish},
                                                      {QStringLiteral("product_in_stock"), stock},
                                                      {QStringLiteral("product_in_reservation"), reserved}});
    }

    orders::Actor actor(const QString &login) const
    {
        orders::Actor a;
        // The id comes from the username and the role from that id, while name keeps the login as
        // given.
        a.id = tdb.scalar(QStringLiteral("SELECT id FROM jos_users WHERE username = ?"), {login}).toInt();
        a.role = tdb.scalar(QStringLiteral("SELECT `function` FROM jos_users WHERE id = ?"), {a.id}).toString();
        a.name = login;
        return a;
    }

    /// Rows of one query, each as "v1|v2|...".
    QStringList rows(const QString &sql) const
    {
        QStringList out;
        QSqlQuery q(tdb.db());
        // If exec fails, next() returns false and an empty list comes back.
        q.exec(sql);
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i)
                values << (q.value(i).isNull() ? QStringLiteral("NULL") : q.value(i).toString());
            out << values.join(QLatin1Char('|'));
        }
        return out;
    }

    QStringList products() const
    {
        return rows(QStringLiteral("SELECT product_sku, country_id, product_in_stock, product_in_reservation "
                                   "FROM jos_vm_product ORDER BY product_id"));
    }
    QStringList lines() const
    {
        // Initially gives "A|R|99", "U|R|99", "Z|R|99", "A|R|99", in insertion order.
        return rows(QStringLiteral("SELECT order_item_sku, order_status, saldo FROM jos_vm_order_item "
                                   "WHERE order_id = %1 ORDER BY order_item_id").arg(order));
    }

    /// Every row shipping may touch.
    QStringList snapshot() const
    {
        QStringList all;
        // Each table is ordered by its key, so two snapshots compare row for row.
        for (const char *sql : {"SELECT * FROM jos_vm_orders ORDER BY order_id",
                                "SELECT * FROM jos_vm_order_item ORDER BY order_item_id",
                                "SELECT * FROM jos_vm_order_history ORDER BY order_status_history_id",
                                "SELECT * FROM jos_vm_order_user_info ORDER BY order_info_id",
                                "SELECT * FROM jos_vm_product ORDER BY product_id"})
            all << rows(QString::fromLatin1(sql));
        return all;
    }
};

} // namespace testing
