/*
 * Builds a small test database for deciding a product request: four regions, five categories and
 * one pending request, plus a connection opened on it. After setUp() succeeds, base() and values()
 * return prefilled decision inputs that point at that request. request(), count() and products()
 * read back what a decision changed. The ids filled in by setUp() are zero until it runs, so the
 * other helpers need it to have succeeded first.
 */
#pragma once

#include "data/Connection.h"
#include "requests/RequestDecisionLogic.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace testing {

/// Regions Belgium (1: "Other" then "Shoes" in list order), Austria (2:
/// "Tools" then "Garden", no "Shoes"), Denmark (3, no category); the
/// request's category "Shoes" is the Netherlands' (5). One pending request.
struct RequestDecisionFixture {
    // Created with the fixture. setUp() checks isValid() before using it.
    std::unique_ptr<testing::TestDatabase> tdb = std::make_unique<testing::TestDatabase>();
    std::unique_ptr<data::Connection> connection;
    int belgiumShoes = 0, austriaTools = 0, requestCategory = 0, requestId = 0;

    bool setUp()
    {
        // The connection is assigned inside the condition. A failed open leaves `connection` null
        // and setUp() returns false before any rows are inserted.
        if (!tdb->isValid() || !(connection = testing::openConnection(*tdb)))
            return false;
        for (const auto &[id, name] : QList<std::pair<int, QString>>{
                 {1, "Belgium"}, {2, "Austria"}, {3, "Denmark"}, {5, "Netherlands"}})
            tdb->insert("jos_country", {{"country_id", id}, {"country_name", name}, {"country_nummer", id}});
        // Returns the new category's id. Within a region, categories are inserted in a different
        // order from their list_order.
        auto category = [&](const QString &name, int region, int order) {
            return int(tdb->insert("jos_vm_category",
                                   {{"category_name", name}, {"country_id", region}, {"list_order", order}}));
        };
        // "Shoes" is inserted before "Other" but has list_order 2, so in list order it comes
        // second even though its id is lower.
        belgiumShoes = category("Shoes", 1, 2);
        category("Other", 1, 1);
        category("Garden", 2, 2);
        austriaTools = category("Tools", 2, 1);
        // The request's category belongs to region 5. Only Belgium, of the other regions, also has
        // a category with this name.
        requestCategory = category("Shoes", 5, 1);
        requestId = int(tdb->insert("jos_qel_productrequests",
                                    {{"product_sku", "T.B.D."}, {"product_name", "Lamp"}, {"request_status", "R"},
                                     {"request_user", 7}, {"category_id", requestCategory}, {"mailsend", 1},
                                     {"image", QByteArray("stored picture")}}));
        // Any earlier insert that failed is not checked. Only the request's id decides the result.
        return requestId > 0;
    }

    requests::DecisionBase base(const QString &comment = "OK by me") const
    {
        requests::DecisionBase b;
        b.requestId = requestId;
        // "R" matches the request_status stored by setUp(), the status the request is expected to
        // have when it is opened.
        b.openedStatus = "R";
        b.handlerId = 62;
        b.comment = comment;
        return b;
    }

    requests::RequestValues values() const
    {
        requests::RequestValues v;
        v.sku = "T.B.D.";
        // The name differs from the stored "Lamp", so a test can see whether the edited values
        // were written.
        v.productName = "Lamp (edited)";
        v.hsCode = "9405.20";
        v.categoryId = requestCategory;
        v.weight = 1.25;
        v.price = QStringLiteral("19.5");
        v.minimumQuantity = "500";
        v.countryOfProduction = "China";
        v.supplier = "Light & Co";
        v.quantityOrdered = 2000.0;
        v.productionTime = "6 weeks";
        v.deliveryTime = "8 weeks";
        v.cardboxSize = "40x30x30";
        v.cardboxQuantity = "12";
        v.cardboxWeight = "15 kg";
        v.palletQuantity = "480";
        v.palletSize = "120x80";
        v.palletWeight = 600.0;
        v.specifications = "Brass, 230 V";
        return v;
    }

    QVariantMap request() const
    {
        // Reads the request back from the test database. If the row is gone, the map is empty.
        QSqlQuery q(tdb->db());
        q.exec(QStringLiteral("SELECT request_status, request_handledby, mailsend, request_comment, product_sku, "
                              "product_name, image FROM jos_qel_productrequests WHERE id = %1")
                   .arg(requestId));
        QVariantMap row;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                row.insert(q.record().fieldName(i), q.value(i));
        return row;
    }

    // Runs the SQL and converts the single value to int. Both count helpers go through this.
    int count(const QString &sql) const { return tdb->scalar(sql).toInt(); }
    int products() const { return count("SELECT COUNT(*) FROM jos_vm_product"); }
};


} // namespace testing
