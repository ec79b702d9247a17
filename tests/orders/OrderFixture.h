/*
 * Seeds a test database with a small tenant for writing orders and reads the results back.
 * OrderTenant inserts regions, users with a sender address, products with price rows, delivery
 * addresses and cart lines through the shared TestDatabase. It also offers scalar reads of stock,
 * reservations, row counts and a whole-table fingerprint. OrderWriter makes one
 * orders::OrderWriting::DoShip call on a thread of its own, using a connection it opens there, and
 * leaves the result in its public outcome. A test seeds through OrderTenant, starts its writers,
 * waits for them, and only then reads their outcomes and compares stock, counts or fingerprints
 * taken before and after.
 */
#pragma once

#include "orders/OrderWriting.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QString>
#include <QThread>
#include <QVariantMap>

namespace testing {

/// A small tenant for the order road: the regions Belgium (3), School (5)
/// and the outside warehouse Depot (9), users with their 'BT' address,
/// products with stock and prices, delivery addresses and carts.
struct OrderTenant {
    // These ids go into country_id of every seeded row, and tests pass them to stock and reserved
    // to pick one region's product row.
    static constexpr int Belgium = 3;
    static constexpr int School = 5;
    static constexpr int Depot = 9;

    // Held by reference, so the TestDatabase must outlive this tenant.
    const TestDatabase &tdb;

    explicit OrderTenant(const TestDatabase &db) : tdb(db) {}

    void addRegions() const
    {
        const QList<std::pair<int, QString>> regions{{Belgium, QStringLiteral("Belgium")},
                                                     {School, QStringLiteral("School")},
                                                     {Depot, QStringLiteral("Depot")}};
        // country_nummer counts up from 10 in list order, so Belgium gets 10, School 11 and Depot
        // 12.
        int number = 10;
        for (const auto &[id, name] : regions)
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                       {QStringLiteral("country_name"), name},
                                                       {QStringLiteral("country_nummer"), number++}});
    }

    int addUser(const QString &login, const QString &role = QStringLiteral("Shopper"), bool withSender = true) const
    {
        // The value tdb.insert returns is taken as the new user's id. Every user gets Belgium as
        // home region and an e-mail of the login plus "@login.test".
        const int id = int(tdb.insert(QStringLiteral("jos_users"),
                                      {{QStringLiteral("username"), login},
                                       {QStringLiteral("name"), login},
                                       {QStringLiteral("email"), login + QStringLiteral("@login.test")},
                                       {QStringLiteral("function"), role},
                                       {QStringLiteral("usertype"), QStringLiteral("Registered")},
                                       {QStringLiteral("country_id"), Belgium}}));
        // The sender address is keyed "bt" plus the login, so login "ann" gives "btann". Its extra
        // map turns addAddress's default 'ST' into 'BT' and adds the company and e-mail of a
        // sender.
        if (withSender)
            addAddress(QStringLiteral("bt") + login, id, Belgium,
                       {{QStringLiteral("address_type"), QStringLiteral("BT")},
                        {QStringLiteral("address_type_name"), QStringLiteral("-default-")},
                        {QStringLiteral("company"), QStringLiteral("Sender ") + login},
                        {QStringLiteral("user_email"), QStringLiteral("sender@address.test")},
                        {QStringLiteral("extra_field_1"), QStringLiteral("BE0123")}});
        return id;
    }

    /// A product row with its price row; returns product_id.
    int addProduct(const QString &sku, int region, int stock, int reserved, double price,
                   const QString &publish = QStringLiteral("Y")) const
    {
        // The name "Name of " plus the sku matches the description addCartLine writes, so a cart
        // line and its product carry the same text.
        const int id = int(tdb.insert(QStringLiteral("jos_vm_product"),
                                      {{QStringLiteral("product_sku"), sku},
                                       {QStringLiteral("country_id"), region},
                                       {QStringLiteral("product_name"), QStringLiteral("Name of ") + sku},
                                       {QStringLiteral("product_publish"), publish},
                                       {QStringLiteral("product_in_stock"), stock},
                                       {QStringLiteral("product_in_reservation"), reserved},
                                       {QStringLiteral("active"), 1}}));
        // Exactly one price row per call, linked by the id just returned for the product row.
        tdb.insert(QStringLiteral("jos_vm_product_price"),
                   {{QStringLiteral("product_id"), id}, {QStringLiteral("product_price"), price}});
        return id;
    }

    /// A delivery address ('ST' unless `extra` says otherwise).
    void addAddress(const QString &key, int userId, int countryId, const QVariantMap &extra = {}) const
    {
        // The defaults form a complete delivery address; the caller's key becomes user_info_id and
        // also shapes the reference, company and sender comment.
        QVariantMap row{{QStringLiteral("user_info_id"), key},
                        {QStringLiteral("user_id"), userId},
                        {QStringLiteral("address_type"), QStringLiteral("ST")},
                        {QStringLiteral("address_type_name"), QStringLiteral("Ref ") + key},
                        {QStringLiteral("company"), QStringLiteral("Company ") + key},
                        {QStringLiteral("first_name"), QStringLiteral("Ann")},
                        {QStringLiteral("last_name"), QStringLiteral("Peeters")},
                        {QStringLiteral("address_1"), QStringLiteral("Street 1")},
                        {QStringLiteral("city"), QStringLiteral("Gent")},
                        {QStringLiteral("zip"), QStringLiteral("9000")},
                        {QStringLiteral("country"), QStringLiteral("BEL")},
                        {QStringLiteral("user_email"), QStringLiteral("ann@address.test")},
                        {QStringLiteral("phone_1"), QStringLiteral("09 123")},
                        {QStringLiteral("extra_field_5"), QStringLiteral("N")},
                        {QStringLiteral("sendercomment"), QStringLiteral("Thanks from ") + key},
                        {QStringLiteral("country_id"), countryId}};
        // QVariantMap::insert replaces a key that is already present, so extra overrides any
        // default (for example address_type) and can add columns the defaults lack.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        tdb.insert(QStringLiteral("jos_vm_user_info"), row);
    }

    void addCartLine(int userId, const QString &sku, int quantity, double price = 1.0) const
    {
        // line_price is price times quantity: 2.5 with quantity 4 gives 10.0, and the default
        // price of 1.0 makes line_price equal to the quantity.
        tdb.insert(QStringLiteral("jos_qel_shoppingcart"),
                   {{QStringLiteral("user_id"), userId},
                    {QStringLiteral("sku"), sku},
                    {QStringLiteral("description"), QStringLiteral("Name of ") + sku},
                    {QStringLiteral("quantity"), quantity},
                    {QStringLiteral("item_price"), price},
                    {QStringLiteral("line_price"), price * quantity}});
    }

    int stock(const QString &sku, int region) const
    {
        // Both sku and region are filtered because one sku can have a row in several regions.
        return tdb.scalar(QStringLiteral("SELECT product_in_stock FROM jos_vm_product WHERE product_sku = ? "
                                         "AND country_id = ?"), {sku, region}).toInt();
    }
    int reserved(const QString &sku, int region) const
    {
        return tdb.scalar(QStringLiteral("SELECT product_in_reservation FROM jos_vm_product WHERE product_sku = ? "
                                         "AND country_id = ?"), {sku, region}).toInt();
    }
    int count(const QString &table, const QString &where = QStringLiteral("1")) const
    {
        // The where text goes into the SQL unchanged. The default "1" makes the condition always
        // true, so every row is counted.
        return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    /// Checksums of every table the order road writes, to show that a
    /// failed writing left everything as it was.
    QString fingerprint() const
    {
        // The result has the form "table=count:sum ... auto=max", one entry per table in this
        // fixed order. Equal strings before and after a call mean the same row counts and the same
        // checksum totals.
        QString all;
        for (const char *t : {"jos_vm_orders", "jos_vm_order_item", "jos_vm_order_history", "jos_vm_order_user_info",
                              "jos_vm_product", "jos_vm_user_info", "jos_qel_shoppingcart"}) {
            // Each row's columns are joined with '|' by CONCAT_WS, which skips NULLs, then hashed
            // with CRC32 and summed. An empty table yields "0:0" through COUNT and COALESCE.
            all += QString::fromLatin1(t) + QLatin1Char('=')
                   + tdb.scalar(QStringLiteral("SELECT CONCAT(COUNT(*), ':', COALESCE(SUM(CRC32(CONCAT_WS('|', %1))), 0)) FROM %2")
                                    .arg(columnsOf(QString::fromLatin1(t)), QString::fromLatin1(t)))
                         .toString()
                   + QLatin1Char(' ');
        }
        // The highest order id, or 0 when there are no orders.
        all += QStringLiteral("auto=") + tdb.scalar(QStringLiteral("SELECT COALESCE(MAX(order_id), 0) FROM jos_vm_orders")).toString();
        return all;
    }

    QString columnsOf(const QString &table) const
    {
        // Column names are joined by commas in ORDINAL_POSITION order, for example "a,b,c", and
        // fingerprint drops them into CONCAT_WS as its argument list. DATABASE() limits the lookup
        // to the schema of the current connection.
        return tdb.scalar(QStringLiteral("SELECT GROUP_CONCAT(COLUMN_NAME ORDER BY ORDINAL_POSITION) FROM "
                                         "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = ?"),
                          {table})
            .toString();
    }
};

/// One client writing an order from a thread of its own, on its own connection.
class OrderWriter : public QThread
{
public:
    // The request is moved in; the TestDatabase is only referenced and must outlive the thread.
    OrderWriter(const TestDatabase &tdb, orders::OrderRequest request)
        : m_tdb(tdb), m_request(std::move(request))
    {
    }
    // Written by run on the worker thread, so it may only be read after the thread has finished,
    // for example after wait().
    orders::ShipOutcome outcome;

protected:
    void run() override
    {
        // The connection is opened inside run so that it belongs to the worker thread, since a Qt
        // SQL connection may only be used from the thread that created it.
        auto connection = openConnection(m_tdb);
        // Without a connection only the message is set, DoShip is skipped, and the other outcome
        // fields keep their defaults.
        if (!connection) {
            outcome.message = QStringLiteral("no connection");
            return;
        }
        // A temporary OrderWriting bound to this thread's connection ships the request, and its
        // result is assigned to outcome.
        outcome = orders::OrderWriting(*connection).DoShip(m_request);
    }

private:
    const TestDatabase &m_tdb;
    orders::OrderRequest m_request;
};

} // namespace testing
