/*
 * Seeds a test tenant for the report tests and connects a fresh TMainData to it. setUp must run
 * first: it checks the database, creates the data module, sets the session time zone to +00:00,
 * optionally adds the three regions and routes every prompt to a recorder that answers with
 * answer. The add helpers then insert orders, order lines, products and stock movements, logIn
 * adds a user and requeries qryUsers so user() describes that user, and the destructor removes the
 * recorder again.
 */
#pragma once

#include "data/LocalTime.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "reports/ReportRegions.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QDateTime>
#include <QList>

#include <memory>

namespace testing {

/// A tenant with the regions Belgium (3), Netherlands (7) and School (105),
/// the data module connected to it, the server's zone pinned and every
/// prompt recorded (answered with `answer`).
struct ReportsFixture {
    TestDatabase tdb;
    // Created only in setUp; every helper that reaches md needs setUp to have got past that step.
    std::unique_ptr<data::TMainData> md;
    // Every prompt shown while the fixture is alive, in the order shown.
    QList<platform::Prompt> prompts;
    // Read each time a prompt is answered, so changing it mid-test affects only later prompts.
    int answer = 0;

    // Returns false at the first failing step; the answerer is installed only when all earlier
    // steps succeed. Pass false to leave the regions table for the test to fill.
    bool setUp(bool regions = true)
    {
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!connectTo(*md->MyConnection, tdb))
            return false;
        // The shown times are the server's conversion of the stored seconds.
        if (!md->MyConnection->run(QStringLiteral("SET time_zone = '+00:00'")).ok)
            return false;
        if (regions) {
            addRegion(3, QStringLiteral("Belgium"));
            addRegion(7, QStringLiteral("Netherlands"));
            addRegion(105, QStringLiteral("School"));
        }
        // The recorder captures this, so it must not outlive the fixture; the destructor clears
        // it.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return answer;
        });
        return true;
    }

    ~ReportsFixture() { platform::setAnswerer({}); }

    void addRegion(int id, const QString &name)
    {
        // country_nummer is given the same value as the id.
        tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                   {QStringLiteral("country_name"), name},
                                                   {QStringLiteral("country_nummer"), id}});
    }

    /// Adds a user and logs in as them.
    int logIn(const QString &login, int home, const QString &moreCountry = QStringLiteral("0"),
              const QString &viewCountry = QString(), const QString &role = QStringLiteral("Manager"))
    {
        // The role lands in function while usertype is fixed; more_country and view_country pass
        // through as given, with more_country defaulting to the text 0.
        const int id = int(tdb.insert(QStringLiteral("jos_users"),
                                      {{QStringLiteral("username"), login},
                                       {QStringLiteral("name"), login + QStringLiteral(" Name")},
                                       {QStringLiteral("function"), role},
                                       {QStringLiteral("usertype"), QStringLiteral("Registered")},
                                       {QStringLiteral("country_id"), home},
                                       {QStringLiteral("more_country"), moreCountry},
                                       {QStringLiteral("view_country"), viewCountry},
                                       {QStringLiteral("opties"), QStringLiteral("0100000000")}}));
        // Requerying by the new login makes this user qryUsers' current row; a later logIn
        // replaces it.
        md->qryUsers->setParamAndRequery(QStringLiteral("username"), login);
        return id;
    }

    // Meaningful only after logIn, since it reads qryUsers' current row.
    reports::ReportUser user() const { return reports::ReportUser::fromUsers(*md->qryUsers); }

    /// An order header in a region with its delivery address; returns its id.
    int addOrder(int userId, int region, const QString &status = QStringLiteral("S"),
                 const QString &company = QStringLiteral("Acme"))
    {
        // Vendor 1 is always used; the order's region goes to country_id.
        const int id = int(tdb.insert(QStringLiteral("jos_vm_orders"), {{QStringLiteral("user_id"), userId},
                                                                         {QStringLiteral("vendor_id"), 1},
                                                                         {QStringLiteral("country_id"), region},
                                                                         {QStringLiteral("order_status"), status}}));
        // Two address rows follow: an ST row with the given company, city Gent and country BEL,
        // and a BT row with the company Sender.
        tdb.insert(QStringLiteral("jos_vm_order_user_info"), {{QStringLiteral("order_id"), id},
                                                              {QStringLiteral("user_id"), userId},
                                                              {QStringLiteral("address_type"), QStringLiteral("ST")},
                                                              {QStringLiteral("company"), company},
                                                              {QStringLiteral("city"), QStringLiteral("Gent")},
                                                              {QStringLiteral("country"), QStringLiteral("BEL")}});
        tdb.insert(QStringLiteral("jos_vm_order_user_info"), {{QStringLiteral("order_id"), id},
                                                              {QStringLiteral("user_id"), userId},
                                                              {QStringLiteral("address_type"), QStringLiteral("BT")},
                                                              {QStringLiteral("company"), QStringLiteral("Sender")}});
        return id;
    }

    /// An order line written at a wall-clock moment.
    int addLine(int orderId, const QString &sku, int quantity, const QString &status, const QDateTime &at,
                double price = 2.5, const QVariant &saldo = QVariant())
    {
        // The final price is price times quantity, e.g. 4 at the default 2.5 gives 10; the moment
        // is stored as localUnixTime(at) seconds.
        return int(tdb.insert(QStringLiteral("jos_vm_order_item"),
                              {{QStringLiteral("order_id"), orderId},
                               {QStringLiteral("order_item_sku"), sku},
                               {QStringLiteral("order_item_name"), sku + QStringLiteral(" name")},
                               {QStringLiteral("product_quantity"), quantity},
                               {QStringLiteral("product_item_price"), price},
                               {QStringLiteral("product_final_price"), price * quantity},
                               {QStringLiteral("order_status"), status},
                               {QStringLiteral("cdate"), data::localUnixTime(at)},
                               {QStringLiteral("saldo"), saldo}}));
    }

    /// A product row of a SKU in a region; returns its id.
    int addProduct(const QString &sku, int region, const QString &publish = QStringLiteral("Y"), int active = 1)
    {
        return int(tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), sku},
                                                                 {QStringLiteral("country_id"), region},
                                                                 {QStringLiteral("product_name"), sku + QStringLiteral(" name")},
                                                                 {QStringLiteral("product_publish"), publish},
                                                                 {QStringLiteral("active"), active},
                                                                 {QStringLiteral("vendor_id"), 1}}));
    }

    // Records one stock change from oldStock to newStock at the given wall-clock moment, converted
    // like the order lines.
    void addMovement(int productId, int oldStock, int newStock, const QDateTime &at)
    {
        tdb.insert(QStringLiteral("jos_vm_product_stock_trasaction"), {{QStringLiteral("product_id"), productId},
                                                                        {QStringLiteral("old_stock"), oldStock},
                                                                        {QStringLiteral("new_stock"), newStock},
                                                                        {QStringLiteral("stockdate"), data::localUnixTime(at)}});
    }

    /// The values of one field over a dataset's rows, in its order.
    static QVariantList column(const data::Dataset &ds, const QString &field, const QList<int> &order = {})
    {
        // With an order list, position i reads row order.at(i), e.g. {2, 0, 1} yields rows 2, 0,
        // 1; a non-empty order must hold at least rowCount() entries.
        QVariantList values;
        const int c = ds.fieldIndex(field);
        for (int i = 0; i < ds.rowCount(); ++i)
            values << ds.value(order.isEmpty() ? i : order.at(i), c);
        return values;
    }
};

} // namespace testing
