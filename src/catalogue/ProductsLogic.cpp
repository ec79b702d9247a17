/*
 * Builds the filters that narrow the products lists by role, region and search words, reads a
 * SKU's status in each region, and stores the actions taken on a SKU: publish or hide, activate or
 * deactivate, create in a further region, and transfer. A filter is a condition string with bound
 * values, handed through applyFilter or sendAhead to one of two main-data datasets chosen by
 * ProductList. The reads throw data::DataError when they fail. Publishing, activation and region
 * creation each run in a data::Transaction and end in finish(), which turns the commit outcome
 * into an ActionResult, so a failure reaches the tab as a refusal text rather than an exception.
 */
#include "catalogue/ProductsLogic.h"

#include "catalogue/NewProductRows.h"
#include "data/Command.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/LikePattern.h"
#include "data/LocalTime.h"
#include "data/MainData.h"

#include <QLocale>
#include <QSqlRecord>
#include <QStringList>

namespace catalogue {

namespace {

// %1 takes the plain error text; notStored, finish, setActive and firstCategory all word their
// database failures through it.
const QString notStoredText = QStringLiteral("The change was not stored: %1");

/// Product-wide columns that a new region row takes over from the source row;
/// `active` and `packaging_unit` keep their column defaults.
const QStringList copiedColumns = {
    QStringLiteral("product_thumb_image"), QStringLiteral("product_full_image"),
    QStringLiteral("product_s_desc"), QStringLiteral("product_desc"), QStringLiteral("product_weight"),
    QStringLiteral("product_length"), QStringLiteral("product_width"), QStringLiteral("product_height"),
    QStringLiteral("product_packaging"), QStringLiteral("product_name"), QStringLiteral("ean"),
    QStringLiteral("product_weight_uom"), QStringLiteral("product_lwh_uom"), QStringLiteral("location"),
    QStringLiteral("product_unit"), QStringLiteral("Vrijveld1"), QStringLiteral("Vrijveld2"),
    QStringLiteral("Vrijveld3"), QStringLiteral("Vrijveld4"), QStringLiteral("Vrijveld5"),
    QStringLiteral("Vrijveld6"), QStringLiteral("Vrijveld7"), QStringLiteral("Vrijveld8"),
    QStringLiteral("AdminVeld1"), QStringLiteral("AdminVeld2"), QStringLiteral("AdminVeld3"),
    QStringLiteral("AdminVeld4"), QStringLiteral("AdminVeld5"), QStringLiteral("minimum_stock"),
    QStringLiteral("hs_code")};

// The Category list reads a query where the product columns carry the alias p, so its names need
// the prefix; every other list uses bare names. For example, column(Category, "active") gives
// "p.active".
QString column(ProductList list, const QString &name)
{
    return list == ProductList::Category ? QStringLiteral("p.") + name : name;
}

/// The conditions every list of the scope keeps besides a search.
QStringList scopeParts(const ListScope &scope, ProductList list, QVariantMap &values)
{
    QStringList parts;
    const QString region = column(list, QStringLiteral("country_id"));
    // A negative home region, or a limited role with a nonzero home region, takes the user's
    // region list. Otherwise a positive customer region narrows the list to that one region, and
    // with neither there is no region condition. For example, an unlimited user with home region 0
    // and customer region 5 gets "country_id = :customerRegion" with 5 bound.
    if (scope.homeRegion < 0 || (scope.limited && scope.homeRegion != 0)) {
        parts << scope.regions.condition(region);
    } else if (scope.customerRegion > 0) {
        parts << region + QStringLiteral(" = :customerRegion");
        values.insert(QStringLiteral("customerRegion"), scope.customerRegion);
    }
    // Limited roles see only published rows, compared as binary so that only an exact uppercase Y
    // matches.
    if (scope.limited)
        parts << column(list, QStringLiteral("product_publish")) + QStringLiteral(" = BINARY 'Y'");
    // Inactive rows are always hidden from limited roles, and from everyone else unless
    // showInactive is set.
    if (scope.limited || !scope.showInactive)
        parts << column(list, QStringLiteral("active")) + QStringLiteral(" = 1");
    return parts;
}

// Reports the connection's last error; it is used where a statement failed before any commit was
// tried.
ActionResult notStored(const data::Connection &connection)
{
    return ActionResult::refused(notStoredText.arg(data::plainErrorText(connection.lastError())));
}

// value is passed on only when the commit stored the work, for example the count of changed rows
// or the new product id. An Unknown outcome gets the shared storingUnknownText. NotStored prefers
// the transaction's own error when it is valid and falls back to the connection's last error.
ActionResult finish(data::Transaction &unit, const data::Connection &connection, int value = 0)
{
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        return ActionResult::done(value);
    case data::CommitOutcome::Unknown:
        return ActionResult::refused(admin::storingUnknownText());
    case data::CommitOutcome::NotStored:
        break;
    }
    const QSqlError why = connection.transactionError().isValid() ? connection.transactionError()
                                                                  : connection.lastError();
    return ActionResult::refused(notStoredText.arg(data::plainErrorText(why)));
}

} // namespace

ListScope ListScope::forUser(const QString &role, int homeRegion, const QString &moreCountry,
                             const QString &viewCountry)
{
    ListScope scope;
    scope.limited = isLimitedRole(role);
    scope.homeRegion = homeRegion;
    scope.regions = RegionListFilter::build(homeRegion, moreCountry, viewCountry);
    return scope;
}

// Limited roles get neither activation nor editing, and Warehouse Admin may activate but not edit.
// Renaming belongs to two roles; new products belong to those two and two more. Prices and stock
// are hidden only for "Shopper NoStock".
ProductsRights ProductsRights::forRole(const QString &role)
{
    ProductsRights rights;
    rights.limited = isLimitedRole(role);
    rights.activation = !rights.limited;
    rights.edit = !rights.limited && role != QLatin1String("Warehouse Admin");
    rights.rename = role == QLatin1String("Shop Administrator") || role == QLatin1String("Kesto Management");
    rights.newProduct = rights.rename || role == QLatin1String("Manager") || role == QLatin1String("Kesto Employee");
    rights.hidePriceAndStock = role == QLatin1String("Shopper NoStock");
    return rights;
}

// "Shopper" is searched anywhere in the untrimmed role, so "Shopper NoStock" counts as limited.
// Viewer and Region Manager must match whole after trimming, so " Viewer " counts too.
bool isLimitedRole(const QString &role)
{
    const QString trimmed = role.trimmed();
    return role.contains(QLatin1String("Shopper")) || trimmed == QLatin1String("Viewer")
           || trimmed == QLatin1String("Region Manager");
}

// Only the scope's conditions, joined with " and "; when the scope adds none, the condition is an
// empty string.
ListFilter openingFilter(const ListScope &scope, ProductList list)
{
    ListFilter filter;
    filter.condition = scopeParts(scope, list, filter.values).join(QStringLiteral(" and "));
    return filter;
}

ListFilter searchFilter(const QString &text, const ListScope &scope, ProductList list)
{
    ListFilter filter;
    QStringList parts = scopeParts(scope, list, filter.values);
    // Each word adds one bracketed OR of a SKU match and a name match, and the groups are joined
    // with " and ", so every word must match one of the two. The parameter names carry the word's
    // index (word0sku, word1name and so on), so two words never overwrite each other's bound
    // values.
    const QStringList words = text.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < words.size(); ++i) {
        const QString sku = QStringLiteral("word%1sku").arg(i);
        const QString name = QStringLiteral("word%1name").arg(i);
        const QString pattern = data::LikePattern::contains(words.at(i), data::LikePattern::Wildcards::Kept);
        filter.values.insert(sku, pattern);
        filter.values.insert(name, pattern);
        parts << QStringLiteral("(%1 OR %2)")
                     .arg(data::LikePattern::condition(column(list, QStringLiteral("product_sku")), sku),
                          data::LikePattern::condition(column(list, QStringLiteral("product_name")), name));
    }
    filter.condition = parts.join(QStringLiteral(" and "));
    return filter;
}

QString StatusRow::createdText() const
{
    // Empty unless the row exists and its date is valid. The C locale keeps the month
    // abbreviations in English whatever the system locale is.
    return exists && created.isValid() ? QLocale::c().toString(created, QStringLiteral("dd-MMM-yyyy")) : QString();
}

QString createdMeanwhileText()
{
    return QStringLiteral("Somebody just created this product for this country already, "
                          "do not modify stock for one product at multiple PCs !!");
}

QString noCategoryText(const QString &region)
{
    return QStringLiteral("The region %1 has no category yet, so the product cannot be listed there. "
                          "Please create a category for %1 first.").arg(region);
}

QString noProductSelectedText()
{
    return QStringLiteral("Please select at least one product");
}

ProductsLogic::ProductsLogic(data::TMainData &mainData) : m_mainData(mainData)
{
}

data::Dataset *ProductsLogic::listDataset(ProductList list) const
{
    // The Category list lives in dbMiniProductExtra and every other list in dbMiniProduct; the tab
    // reads these datasets directly.
    return list == ProductList::Category ? m_mainData.dbMiniProductExtra : m_mainData.dbMiniProduct;
}

void ProductsLogic::applyFilter(ProductList list, const ListFilter &filter)
{
    data::Dataset *dataset = listDataset(list);
    // An open list re-reads on the new filter: one statement, not two.
    const bool open = dataset->isOpen();
    dataset->setFilter(filter.condition, filter.values);
    // A closed dataset is opened here, so the new filter already holds for its first read.
    if (!open)
        dataset->open();
}

void ProductsLogic::sendAhead(ProductList list, const ListFilter &filter)
{
    // Queues the same statement that applyFilter would run, so that a later applyFilter with the
    // same filter can use the result.
    listDataset(list)->sendAhead(filter.condition, filter.values);
}

QList<StatusRegion> ProductsLogic::statusRegions(const RegionListFilter &regions, int customerRegion)
{
    QString sql = QStringLiteral("SELECT country_id, country_name FROM jos_country");
    QVariantMap values;
    // A customer region wins over the region list. A list that covers all regions adds no WHERE,
    // so every country row is returned.
    if (customerRegion > 0) {
        sql += QStringLiteral(" WHERE country_id = :region");
        values.insert(QStringLiteral("region"), customerRegion);
    } else if (!regions.allRegions()) {
        sql += QStringLiteral(" WHERE ") + regions.condition();
    }
    // Country id breaks ties between equal names, which keeps the order of the status grid stable
    // from one read to the next.
    sql += QStringLiteral(" ORDER BY country_name, country_id");
    QList<StatusRegion> list;
    auto r = m_mainData.MyConnection->run(sql, values);
    if (!r.ok)
        throw data::DataError(QString(), r.error);
    while (r.query.next())
        list.append({r.query.value(0).toInt(), r.query.value(1).toString()});
    return list;
}

QList<StatusRow> ProductsLogic::statusRows(const QString &sku, const QList<StatusRegion> &regions,
                                           QList<QHash<QString, QVariant>> *skuRows)
{
    // skuRows is cleared first, so an empty SKU leaves it empty rather than holding the previous
    // SKU's rows.
    if (skuRows)
        skuRows->clear();
    QList<StatusRow> rows;
    // There is one status row for each region and in the regions' order, whether or not the SKU
    // exists there; the query below only marks the ones it finds.
    rows.reserve(regions.size());
    for (const StatusRegion &region : regions) {
        StatusRow row;
        row.countryId = region.id;
        row.countryName = region.name;
        rows.append(row);
    }
    if (sku.isEmpty())
        return rows;

    // The first seven columns make the status; the rest are the details.
    auto r = m_mainData.MyConnection->run(
        QStringLiteral("SELECT p.country_id, p.product_id, p.product_publish, p.active, p.product_in_stock, "
                       "p.product_in_reservation, p.cdate%1 FROM jos_vm_product p%2 WHERE p.product_sku = :sku")
            .arg(skuRows ? QStringLiteral(", p.*, pp.product_price") : QString(),
                 skuRows ? QStringLiteral(" LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id")
                         : QString()),
        {{QStringLiteral("sku"), sku}});
    if (!r.ok)
        throw data::DataError(QString(), r.error);
    while (r.query.next()) {
        if (skuRows) {
            const QSqlRecord record = r.query.record();
            QHash<QString, QVariant> values;
            // Only the extra columns reach skuRows: p.* and the price, keyed by field name. p.*
            // repeats the first seven fields, so the details still hold country_id, active and the
            // others.
            for (int i = 7; i < record.count(); ++i)
                values.insert(record.fieldName(i), r.query.value(i));
            skuRows->append(values);
        }
        const int region = r.query.value(0).toInt();
        // A database row whose region is not in the list marks nothing, but its details are still
        // appended to skuRows.
        for (StatusRow &row : rows) {
            if (row.countryId != region)
                continue;
            row.exists = true;
            row.productId = r.query.value(1).toInt();
            row.published = r.query.value(2).toString() == QLatin1String("Y");
            // An active value of 0 is shown as no longer used. totalStock adds the reserved stock
            // back: 8 in stock and 2 reserved give 10.
            row.noLongerUsed = r.query.value(3).toInt() == 0;
            row.stock = r.query.value(4).toInt();
            row.reserved = r.query.value(5).toInt();
            row.totalStock = row.stock + row.reserved;
            // A null cdate leaves created invalid, which makes createdText empty.
            if (!r.query.value(6).isNull())
                row.created = data::fromLocalUnixTime(r.query.value(6).toLongLong()).date();
        }
    }
    return rows;
}

ActionResult ProductsLogic::setPublished(int productId, bool publish)
{
    data::Connection &connection = *m_mainData.MyConnection;
    data::Transaction unit(connection);
    // FOR UPDATE holds the row until the commit, so the existence check and the update below see
    // the same row. A row removed meanwhile is refused instead of being updated as zero rows.
    auto found = connection.run(
        QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_id = :id FOR UPDATE"),
        {{QStringLiteral("id"), productId}});
    if (!found.ok)
        return notStored(connection);
    if (!found.query.next())
        return ActionResult::refused(QStringLiteral("This product is no longer in this region."));
    auto update = connection.run(
        QStringLiteral("UPDATE jos_vm_product SET product_publish = :publish WHERE product_id = :id"),
        {{QStringLiteral("publish"), publish ? QStringLiteral("Y") : QStringLiteral("N")},
         {QStringLiteral("id"), productId}},
        data::StatementKind::Write);
    if (!update.ok)
        return notStored(connection);
    // The result's value is 1 after publishing and 0 after hiding.
    return finish(unit, connection, publish ? 1 : 0);
}

ActionResult ProductsLogic::setActive(const QString &sku, bool active)
{
    if (sku.isEmpty())
        return ActionResult::refused(noProductSelectedText());
    data::Connection &connection = *m_mainData.MyConnection;
    data::Transaction unit(connection);
    // The main data's shared DeActivateProduct command handles both directions; the active
    // parameter decides which one.
    data::Command *command = m_mainData.DeActivateProduct;
    command->setParam(QStringLiteral("active"), active);
    command->setParam(QStringLiteral("sku"), sku);
    int changed = 0;
    try {
        changed = command->execute();
    } catch (const data::DataError &error) {
        return ActionResult::refused(notStoredText.arg(data::plainErrorText(error.sqlError())));
    }
    // The command's changed-row count becomes the result's value. It can be 0 when the SKU matches
    // no row, and that is still reported as done.
    return finish(unit, connection, changed);
}

namespace {

/// The steps of a create and publish, each one statement of the unit.
class CreateAndPublish
{
public:
    CreateAndPublish(data::Connection &connection, const QString &sku, int sourceId, int regionId)
        : m_connection(connection), m_sku(sku), m_sourceId(sourceId), m_regionId(regionId)
    {
    }

    // The steps run in a fixed order. The category is looked up before the transaction starts, so
    // a region without a category is refused before any row is locked or written. Then the SKU's
    // rows are locked, and the source values and price are read and kept for the write.
    ActionResult run()
    {
        QString refusal;
        const int category = firstCategory(&refusal);
        if (category <= 0)
            return ActionResult::refused(refusal);

        data::Transaction unit(m_connection);
        if (!lockSkuRows(&refusal) || !readSource(&refusal) || !readSourcePrice(&refusal))
            return refusal.isEmpty() ? notStored(m_connection) : ActionResult::refused(refusal);
        const NewProductRows written = writeRegionRows(category);
        switch (written.outcome) {
        case LinkOutcome::Linked:
            break;
        case LinkOutcome::CategoryGone:
            return ActionResult::refused(linkCategoryGoneText());
        case LinkOutcome::Failed:
            return notStored(m_connection);
        }
        // On success the result's value is the id of the new region's product row.
        return finish(unit, m_connection, written.productId);
    }

private:
    /// The region's first category by list order; refused before anything is written.
    int firstCategory(QString *refusal)
    {
        auto r = m_connection.run(
            QStringLiteral("SELECT category_id FROM jos_vm_category WHERE country_id = :region "
                           "ORDER BY list_order LIMIT 1"),
            {{QStringLiteral("region"), m_regionId}});
        if (!r.ok) {
            *refusal = notStoredText.arg(data::plainErrorText(m_connection.lastError()));
            return 0;
        }
        if (r.query.next())
            return r.query.value(0).toInt();
        auto name = m_connection.run(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = :region"),
                                     {{QStringLiteral("region"), m_regionId}});
        // When the region's name cannot be read, the refusal names the region by its number
        // instead.
        const QString region = name.ok && name.query.next() ? name.query.value(0).toString()
                                                            : QString::number(m_regionId);
        *refusal = noCategoryText(region);
        return 0;
    }

    /// Locks the SKU's rows (and the gap for a new one), so a second
    /// workstation waits here and then finds the row this one made.
    bool lockSkuRows(QString *refusal)
    {
        auto r = m_connection.run(
            QStringLiteral("SELECT country_id FROM jos_vm_product WHERE product_sku = :sku FOR UPDATE"),
            {{QStringLiteral("sku"), m_sku}});
        if (!r.ok)
            return false;
        // If any locked row is already in the target region, another workstation created it
        // meanwhile, and the whole create is refused.
        while (r.query.next()) {
            if (r.query.value(0).toInt() == m_regionId) {
                *refusal = createdMeanwhileText();
                return false;
            }
        }
        return true;
    }

    bool readSource(QString *refusal)
    {
        // The source is matched on both id and SKU, so a row that was renamed or removed since the
        // tab read it gives no row and a refusal.
        auto r = m_connection.run(
            QStringLiteral("SELECT %1 FROM jos_vm_product WHERE product_id = :id AND product_sku = :sku")
                .arg(copiedColumns.join(QStringLiteral(", "))),
            {{QStringLiteral("id"), m_sourceId}, {QStringLiteral("sku"), m_sku}});
        if (!r.ok)
            return false;
        if (!r.query.next()) {
            *refusal = QStringLiteral("The product %1 was changed meanwhile. Please look at it again.").arg(m_sku);
            return false;
        }
        for (int i = 0; i < copiedColumns.size(); ++i)
            m_values.insert(copiedColumns.at(i), r.query.value(i));
        // Null pictures become empty strings and an empty location becomes "-" before the new row
        // is written.
        for (const QString &picture : {QStringLiteral("product_thumb_image"), QStringLiteral("product_full_image")}) {
            if (m_values.value(picture).isNull())
                m_values.insert(picture, QString(""));
        }
        if (m_values.value(QStringLiteral("location")).toString().isEmpty())
            m_values.insert(QStringLiteral("location"), QStringLiteral("-"));
        return true;
    }

    /// The source row's price; a source row without one gets a price row of 0.
    bool readSourcePrice(QString *)
    {
        auto r = m_connection.run(
            QStringLiteral("SELECT product_price FROM jos_vm_product_price WHERE product_id = :id"),
            {{QStringLiteral("id"), m_sourceId}});
        if (!r.ok)
            return false;
        if (r.query.next()) {
            m_price = r.query.value(0).isNull() ? 0.0 : r.query.value(0).toDouble();
            return true;
        }
        // A source row without a price row gets one of 0, inserted within the same unit, so the
        // new region's row takes price 0 as well.
        m_price = 0.0;
        auto insert = m_connection.run(
            QStringLiteral("INSERT INTO jos_vm_product_price (product_id, product_price) VALUES (:id, 0)"),
            {{QStringLiteral("id"), m_sourceId}}, data::StatementKind::Write);
        return insert.ok;
    }

    /// The region's rows with the source's product-wide values and price.
    NewProductRows writeRegionRows(int category)
    {
        NewProductRow row;
        row.sku = m_sku;
        row.regionId = m_regionId;
        row.now = data::localUnixTime();
        // The new region's row is always published, and it gets empty attribute and
        // custom_attribute values in addition to the copied columns.
        row.publish = true;
        row.columns = m_values;
        row.columns.insert(QStringLiteral("attribute"), QString(""));
        row.columns.insert(QStringLiteral("custom_attribute"), QString(""));
        row.price = m_price;
        row.categoryId = category;
        return writeNewProductRows(m_connection, row);
    }

    data::Connection &m_connection;
    QString m_sku;
    int m_sourceId;
    int m_regionId;
    QVariantMap m_values;
    double m_price = 0.0;
};

} // namespace

ActionResult ProductsLogic::createAndPublish(const QString &sku, int sourceProductId, int regionId)
{
    // An empty SKU is refused before any connection work starts.
    if (sku.isEmpty())
        return ActionResult::refused(noProductSelectedText());
    return CreateAndPublish(*m_mainData.MyConnection, sku, sourceProductId, regionId).run();
}

ActionResult ProductsLogic::transferToBoutique(const QString &sku)
{
    if (sku.isEmpty())
        return ActionResult::refused(noProductSelectedText());
    // The main data's shared stored procedure is called outside any transaction, so there is no
    // commit outcome to check here.
    data::StoredProc *proc = m_mainData.spTransferToBoutique;
    proc->setParam(QStringLiteral("pSKU"), sku);
    try {
        proc->execute();
    } catch (const data::DataError &error) {
        // The call runs on its own: a link lost after it went out may have
        // left it done.
        if (data::Connection::isConnectionLoss(error.sqlError()))
            return ActionResult::refused(
                QStringLiteral("The connection to the database was lost while the product was being sent to the "
                               "Boutique%1, so it may or may not have been sent. Please check it before sending "
                               "it again.")
                    .arg(data::errorCodeNote(error.sqlError())));
        // Any other error is reported with the plain error text; the caller treats both cases as
        // refusals and nothing is done.
        return ActionResult::refused(QStringLiteral("The product could not be sent to the Boutique: %1")
                                         .arg(data::plainErrorText(error.sqlError())));
    }
    return ActionResult::done();
}

} // namespace catalogue
