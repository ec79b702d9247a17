/*
 * Writes one region's rows of a new product on the caller's connection, without opening or ending
 * a transaction itself. insertProduct builds an INSERT from the row's own columns plus fixed
 * starting values and returns the new id. writeFollowUp updates further columns of that row, and
 * insertPrice adds its price row. linkProductRow locks the category row in share mode before
 * inserting the category link. writeNewProductRows runs these in that order and stops at the first
 * failure, so undoing statements that already ran is left to the caller's unit.
 */
#include "catalogue/NewProductRows.h"

#include "data/Connection.h"

#include <QStringList>

namespace catalogue {

namespace {

// The fixed values are inserted after the caller's columns, and QVariantMap::insert replaces, so a
// key given in both ends up with the fixed value. Each map key is written into the SQL text as a
// column name and bound by a placeholder of the same name.
int insertProduct(data::Connection &connection, const NewProductRow &row)
{
    QVariantMap values = row.columns;
    values.insert(QStringLiteral("product_sku"), row.sku);
    values.insert(QStringLiteral("country_id"), row.regionId);
    values.insert(QStringLiteral("cdate"), row.now);
    values.insert(QStringLiteral("mdate"), row.now);
    values.insert(QStringLiteral("product_in_stock"), 0);
    values.insert(QStringLiteral("product_in_reservation"), 0);
    values.insert(QStringLiteral("vendor_id"), 1);
    values.insert(QStringLiteral("product_publish"), row.publish ? QStringLiteral("Y") : QStringLiteral("N"));
    values.insert(QStringLiteral("product_url"), QString(""));
    values.insert(QStringLiteral("product_available_date"), 0);
    values.insert(QStringLiteral("product_special"), QStringLiteral("N"));
    values.insert(QStringLiteral("product_discount_id"), 0);
    values.insert(QStringLiteral("ship_code_id"), 0);
    // keys() of a QVariantMap comes back sorted, and both the column list and the placeholder list
    // are built from this one list, so the two stay in step.
    const QStringList columns = values.keys();
    QStringList holders;
    for (const QString &name : columns)
        holders << QLatin1Char(':') + name;
    auto r = connection.run(QStringLiteral("INSERT INTO jos_vm_product (%1) VALUES (%2)")
                                .arg(columns.join(QStringLiteral(", ")), holders.join(QStringLiteral(", "))),
                            values, data::StatementKind::Write);
    // 0 stands for failure; writeNewProductRows treats any id <= 0 as one.
    return r.ok ? r.query.lastInsertId().toInt() : 0;
}

// Each key becomes "key = :key" and is bound from the same map. An empty map runs no statement and
// counts as success.
bool writeFollowUp(data::Connection &connection, int productId, const QVariantMap &followUp)
{
    if (followUp.isEmpty())
        return true;
    QStringList sets;
    for (auto it = followUp.cbegin(); it != followUp.cend(); ++it)
        sets << it.key() + QStringLiteral(" = :") + it.key();
    QVariantMap values = followUp;
    // The product id is bound as :new_product_id. A follow-up key of that name would have its
    // value replaced by the id.
    values.insert(QStringLiteral("new_product_id"), productId);
    auto r = connection.run(QStringLiteral("UPDATE jos_vm_product SET %1 WHERE product_id = :new_product_id")
                                .arg(sets.join(QStringLiteral(", "))),
                            values, data::StatementKind::Write);
    // Success needs exactly one affected row; any other count fails the whole write.
    return r.ok && r.query.numRowsAffected() == 1;
}

// Currency, shopper group, validity dates and quantity range are fixed in the statement text. Only
// the id, the price and the two dates come from the caller.
bool insertPrice(data::Connection &connection, int productId, const NewProductRow &row)
{
    auto r = connection.run(
        QStringLiteral("INSERT INTO jos_vm_product_price (product_id, product_price, product_currency, "
                       "product_price_vdate, product_price_edate, cdate, mdate, shopper_group_id, "
                       "price_quantity_start, price_quantity_end) "
                       "VALUES (:id, :price, 'EUR', 0, 0, :cdate, :mdate, 5, 0, 0)"),
        {{QStringLiteral("id"), productId}, {QStringLiteral("price"), row.price},
         {QStringLiteral("cdate"), row.now}, {QStringLiteral("mdate"), row.now}},
        data::StatementKind::Write);
    return r.ok;
}

} // namespace

LinkOutcome linkProductRow(data::Connection &connection, int productId, int categoryId)
{
    // Held until the unit ends: a delete of the category waits, or was first.
    auto held = connection.run(
        QStringLiteral("SELECT category_id FROM jos_vm_category WHERE category_id = :category LOCK IN SHARE MODE"),
        {{QStringLiteral("category"), categoryId}});
    // A failed lock query and a failed insert give the same Failed result. Only a missing category
    // row gives CategoryGone.
    if (!held.ok)
        return LinkOutcome::Failed;
    if (!held.query.next())
        return LinkOutcome::CategoryGone;
    auto r = connection.run(
        QStringLiteral("INSERT INTO jos_vm_product_category_xref (category_id, product_id, product_list) "
                       "VALUES (:category, :id, 1)"),
        {{QStringLiteral("category"), categoryId}, {QStringLiteral("id"), productId}}, data::StatementKind::Write);
    return r.ok ? LinkOutcome::Linked : LinkOutcome::Failed;
}

QString linkCategoryGoneText()
{
    return QStringLiteral("The category for the new product was deleted by another user meanwhile; nothing was "
                          "stored. Please try again.");
}

// The steps run in this order because the follow-up, the price and the link all need the new
// product id. If the insert, the follow-up or the price fails, the default result is returned
// (Failed, id 0). Otherwise the link's outcome is returned with the id, even when it is
// CategoryGone or Failed.
NewProductRows writeNewProductRows(data::Connection &connection, const NewProductRow &row)
{
    const int productId = insertProduct(connection, row);
    if (productId <= 0 || !writeFollowUp(connection, productId, row.followUp) || !insertPrice(connection, productId, row))
        return {};
    return {linkProductRow(connection, productId, row.categoryId), productId};
}

} // namespace catalogue
