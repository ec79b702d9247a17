/*
 * Builds a per-test tenant for the order list. setUp checks the TestDatabase, creates a TMainData
 * and connects its connection to the database. It then seeds three regions and two ship-country
 * codes and installs a prompt answerer that records every prompt. addOrder writes orders with a
 * delivery address, a sender address and lines straight into the tables; logIn and userOf load a
 * user into qryUsers. list builds an OrderList over the same data module, and listed reads back
 * the order ids qryOrders holds. setUp must succeed before the other members are used, because md
 * is created there; the destructor removes the answerer again.
 */
#pragma once

#include "data/LocalTime.h"
#include "data/MainData.h"
#include "orders/OrderList.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <memory>

namespace testing {

/// A tenant with regions 3, 7 and 105, two ship countries, the data module
/// connected to it and every prompt recorded (and answered with the first
/// choice). Orders are added with addOrder.
struct OrdersFixture {
    TestDatabase tdb;
    // Null until setUp creates it, so any member that touches md needs setUp to have run first.
    std::unique_ptr<data::TMainData> md;
    // The answerer appends every prompt shown during the test, in the order they appear.
    QList<platform::Prompt> prompts;
    // Read each time an OrderList built by list() calls its region callback, so a test may change
    // it after the list exists.
    orders::RegionChoice region;

    bool setUp()
    {
        // Fails before anything is created when the database is unusable.
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        // md already exists at this point, so a failed connection still leaves md set while setUp
        // returns false.
        if (!connectTo(*md->MyConnection, tdb))
            return false;
        // Here country_nummer equals the id, so region 105 gets number 105.
        for (const auto &[id, name] : QList<std::pair<int, QString>>{
                 {3, QStringLiteral("Belgium")}, {7, QStringLiteral("Netherlands")}, {105, QStringLiteral("School")}})
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                       {QStringLiteral("country_name"), name},
                                                       {QStringLiteral("country_nummer"), id}});
        // These rows map country names to three-letter codes; "BEL" is also the default country in
        // Order.
        tdb.insert(QStringLiteral("jos_vm_country"), {{QStringLiteral("country_name"), QStringLiteral("Belgium")},
                                                      {QStringLiteral("country_3_code"), QStringLiteral("BEL")}});
        tdb.insert(QStringLiteral("jos_vm_country"), {{QStringLiteral("country_name"), QStringLiteral("Netherlands")},
                                                      {QStringLiteral("country_3_code"), QStringLiteral("NLD")}});
        // The lambda captures this, so it is only valid while the fixture lives. Returning 0
        // answers every prompt with its first choice.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return 0;
        });
        return true;
    }

    // Clears the answerer so that a later prompt cannot reach a destroyed fixture; this also runs
    // when setUp failed part way.
    ~OrdersFixture() { platform::setAnswerer({}); }

    int addUser(const QString &login, const QString &role, int home = 3,
                const QString &moreCountry = QStringLiteral("0"), const QString &usertype = QStringLiteral("Registered"))
    {
        // The home region defaults to 3, and the name is the login plus " Name".
        return int(tdb.insert(QStringLiteral("jos_users"),
                              {{QStringLiteral("username"), login},
                               {QStringLiteral("name"), login + QStringLiteral(" Name")},
                               {QStringLiteral("email"), login + QStringLiteral("@example.test")},
                               {QStringLiteral("function"), role},
                               {QStringLiteral("usertype"), usertype},
                               {QStringLiteral("country_id"), home},
                               {QStringLiteral("more_country"), moreCountry},
                               {QStringLiteral("view_country"), QStringLiteral("0")},
                               {QStringLiteral("opties"), QStringLiteral("0100000000")}}));
    }

    /// The session's user, as the login leaves it in qryUsers.
    void logIn(const QString &login) { md->qryUsers->setParamAndRequery(QStringLiteral("username"), login); }

    orders::OrderListUser userOf(const QString &login)
    {
        // Requeries qryUsers for this login first, so the fields below are read from that user's
        // current row.
        logIn(login);
        orders::OrderListUser u;
        u.id = md->qryUsers->value(QStringLiteral("id")).toInt();
        u.role = md->qryUsers->value(QStringLiteral("function")).toString();
        u.usertype = md->qryUsers->value(QStringLiteral("usertype")).toString();
        u.moreCountry = md->qryUsers->value(QStringLiteral("more_country")).toString();
        return u;
    }

    // The defaults describe a pending order in region 3 with one pending line, created on a fixed
    // date at 10:00.
    struct Order {
        int id = 0;  ///< 0: given by the database
        int userId = 0;
        int region = 3;
        QString status = QStringLiteral("P");
        // addOrder converts this with data::localUnixTime, and uses the result for both cdate and
        // mdate.
        QDateTime created = QDateTime(QDate(2026, 12, 1), QTime(10, 0));  ///< wall-clock time
        QString customerref;
        QString company = QStringLiteral("Acme");
        QString lastName = QStringLiteral("Peeters");
        QString city = QStringLiteral("Gent");
        QString country = QStringLiteral("BEL");
        // A null QVariant unless the test sets a date.
        QVariant shipdate;
        QString note;
        // One line is written per entry; an empty list writes no lines at all.
        QStringList lineStatuses = {QStringLiteral("P")};
    };

    /// Writes an order with its delivery address and lines; returns its id.
    int addOrder(const Order &o)
    {
        // order_total is always 12.5, whatever lines follow.
        QVariantMap header{{QStringLiteral("user_id"), o.userId},
                           {QStringLiteral("vendor_id"), 1},
                           {QStringLiteral("country_id"), o.region},
                           {QStringLiteral("order_status"), o.status},
                           {QStringLiteral("cdate"), data::localUnixTime(o.created)},
                           {QStringLiteral("mdate"), data::localUnixTime(o.created)},
                           {QStringLiteral("order_total"), 12.5},
                           {QStringLiteral("customerref"), o.customerref},
                           {QStringLiteral("customer_note"), o.note},
                           {QStringLiteral("shipdate"), o.shipdate}};
        // A positive id is written as order_id. Otherwise the database assigns one, and the value
        // insert returns is used for the address and line rows.
        if (o.id > 0)
            header.insert(QStringLiteral("order_id"), o.id);
        const int id = int(tdb.insert(QStringLiteral("jos_vm_orders"), header));
        tdb.insert(QStringLiteral("jos_vm_order_user_info"),
                   {{QStringLiteral("order_id"), id},
                    {QStringLiteral("user_id"), o.userId},
                    {QStringLiteral("address_type"), QStringLiteral("ST")},
                    {QStringLiteral("company"), o.company},
                    {QStringLiteral("first_name"), QStringLiteral("Jan")},
                    {QStringLiteral("last_name"), o.lastName},
                    {QStringLiteral("city"), o.city},
                    {QStringLiteral("zip"), QStringLiteral("9000")},
                    {QStringLiteral("country"), o.country}});
        // The order's sender address must never be taken for its delivery address.
        tdb.insert(QStringLiteral("jos_vm_order_user_info"),
                   {{QStringLiteral("order_id"), id},
                    {QStringLiteral("user_id"), o.userId},
                    {QStringLiteral("address_type"), QStringLiteral("BT")},
                    {QStringLiteral("company"), QStringLiteral("Sender BT")},
                    {QStringLiteral("city"), QStringLiteral("Sendercity")}});
        // Lines are numbered from 1, and line n gets SKU-n, "Article n", quantity 2n and final
        // price 2.5n. For example {"P","C"} gives SKU-1 with quantity 2 and price 2.5, and SKU-2
        // with quantity 4 and price 5.0.
        int n = 0;
        for (const QString &status : o.lineStatuses) {
            ++n;
            tdb.insert(QStringLiteral("jos_vm_order_item"),
                       {{QStringLiteral("order_id"), id},
                        {QStringLiteral("order_item_sku"), QStringLiteral("SKU-%1").arg(n)},
                        {QStringLiteral("order_item_name"), QStringLiteral("Article %1").arg(n)},
                        {QStringLiteral("product_quantity"), n * 2},
                        {QStringLiteral("product_item_price"), 1.25},
                        {QStringLiteral("product_final_price"), 2.5 * n},
                        {QStringLiteral("order_status"), status}});
        }
        return id;
    }

    // A shorthand that keeps every other Order default, including its single pending line.
    int addOrder(int userId, int region, const QString &status = QStringLiteral("P"))
    {
        Order o;
        o.userId = userId;
        o.region = region;
        o.status = status;
        return addOrder(o);
    }

    std::unique_ptr<orders::OrderList> list(const orders::OrderListUser &user)
    {
        // The callback captures this and reads region at call time, so the list must not outlive
        // the fixture.
        return std::make_unique<orders::OrderList>(*md, user, [this] { return region; });
    }

    /// The order ids qryOrders lists, in its order.
    QList<int> listed() const
    {
        QList<int> ids;
        data::Dataset *q = md->qryOrders;
        // The column index is looked up once. Rows are read in dataset order, so the result shows
        // the sort qryOrders applies.
        const int c = q->fieldIndex(QStringLiteral("order_id"));
        for (int row = 0; row < q->rowCount(); ++row)
            ids << q->value(row, c).toInt();
        return ids;
    }
};

} // namespace testing
