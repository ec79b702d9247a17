/*
 * Seeds a test database with regions, categories and one parameters row, opens a program
 * connection on it, and offers helpers that add products and prices and count product-related rows
 * with SQL. setUp must succeed before any other member is used, since the helpers all go through
 * tdb and rely on the tables it filled.
 */
#pragma once

#include "data/Connection.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QHash>
#include <QVariantMap>

#include <memory>

namespace testing {

/// Regions Austria (2), Belgium (1), Canada (3) and Denmark (4, without a
/// category); each of the first three has "Other" (list order 2) before
/// which "Fruit" (list order 1) comes. One parameters row (ID 1) and a
/// program connection.
struct CatalogueFixture {
    // Created with the fixture; setUp checks that it is valid before using it.
    std::unique_ptr<TestDatabase> tdb = std::make_unique<TestDatabase>();
    std::unique_ptr<data::Connection> connection;
    QHash<int, int> fruit;  // region -> its first category

    // Returns false when the database is not valid or no connection opens, leaving the regions and
    // categories unseeded. Callers should verify the result.
    bool setUp()
    {
        if (!tdb->isValid())
            return false;
        connection = openConnection(*tdb);
        if (!connection)
            return false;
        tdb->exec(QStringLiteral("INSERT INTO jos_qel_parameters (ID) VALUES (1)"));
        const QList<std::pair<int, QString>> regions = {{1, QStringLiteral("Belgium")},
                                                        {2, QStringLiteral("Austria")},
                                                        {3, QStringLiteral("Canada")},
                                                        {4, QStringLiteral("Denmark")}};
        for (const auto &[id, name] : regions) {
            tdb->insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                        {QStringLiteral("country_name"), name},
                                                        {QStringLiteral("country_nummer"), id}});
            if (id == 4)
                continue;
            // Other is inserted first but with list order 2, so insertion order and list order
            // disagree for every region that has categories.
            tdb->insert(QStringLiteral("jos_vm_category"), {{QStringLiteral("category_name"), QStringLiteral("Other")},
                                                            {QStringLiteral("country_id"), id},
                                                            {QStringLiteral("list_order"), 2}});
            // The id returned by insert is kept as that region's Fruit category.
            fruit.insert(id, int(tdb->insert(QStringLiteral("jos_vm_category"),
                                             {{QStringLiteral("category_name"), QStringLiteral("Fruit")},
                                              {QStringLiteral("country_id"), id},
                                              {QStringLiteral("list_order"), 1}})));
        }
        return true;
    }

    // more is taken by value, so the caller's map is left as it was; the sku and region overwrite
    // any keys of the same name in it. Returns the new row's id as insert gives it.
    int addProduct(const QString &sku, int region, QVariantMap more = {})
    {
        more.insert(QStringLiteral("product_sku"), sku);
        more.insert(QStringLiteral("country_id"), region);
        return int(tdb->insert(QStringLiteral("jos_vm_product"), more));
    }

    void addPrice(int productId, double price)
    {
        tdb->insert(QStringLiteral("jos_vm_product_price"),
                    {{QStringLiteral("product_id"), productId}, {QStringLiteral("product_price"), price}});
    }

    // Converts the first value of the query result with toInt, so a non-numeric or empty result
    // counts as 0.
    int count(const QString &sql, const QVariantList &values = {}) const { return tdb->scalar(sql, values).toInt(); }

    /// All rows of the four tables a product is made of.
    QList<int> totals() const
    {
        QList<int> n;
        // The table order here matches rowsOf, so the two lists can be compared position by
        // position.
        for (const char *table : {"jos_vm_product", "jos_vm_product_price", "jos_vm_product_category_xref",
                                  "jos_qel_pictures"})
            n << count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table)));
        return n;
    }

    /// The SKU's rows in the four tables a product is made of.
    QList<int> rowsOf(const QString &sku) const
    {
        // Price and category rows are found through a join on the product's id. Picture rows match
        // the sku directly, so they still count when no product row has that sku.
        return {count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = ?"), {sku}),
                count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_price pp JOIN jos_vm_product p "
                                     "ON p.product_id = pp.product_id WHERE p.product_sku = ?"), {sku}),
                count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_category_xref x JOIN jos_vm_product p "
                                     "ON p.product_id = x.product_id WHERE p.product_sku = ?"), {sku}),
                count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_pictures WHERE sku = ?"), {sku})};
    }
};

} // namespace testing
