/*
 * Writes a new product, fresh or copied from an existing one, into each requested region inside
 * one transaction, and supplies the list, default and text helpers the dialog uses.
 * createNewProduct checks the SKU, makes sure it is free and finds each region's first category
 * before anything is written. A Creation then claims and locks the SKU, reads a duplicate's source
 * row, draws two image names, writes each region's rows and stores the SKU's picture before
 * committing. When the server reports a lock conflict, createNewProduct runs a fresh Creation, up
 * to three runs in all.
 */
#include "catalogue/NewProductLogic.h"

#include "catalogue/NewProductRows.h"
#include "catalogue/NewSkuDialog.h"
#include "catalogue/ProductsLogic.h"
#include "catalogue/SkuWidth.h"
#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/LocalTime.h"

#include <QHash>
#include <QStringList>
#include <QVariantMap>

namespace catalogue {

namespace {

// %1 is filled with the plain text of the database error.
const QString notStoredText = QStringLiteral("The new product was not stored: %1");

/// Product-wide columns a duplicate takes over from its source row.
const QStringList copiedColumns = {
    QStringLiteral("product_s_desc"), QStringLiteral("product_desc"), QStringLiteral("product_weight"),
    QStringLiteral("product_length"), QStringLiteral("product_width"), QStringLiteral("product_height"),
    QStringLiteral("product_name"), QStringLiteral("product_unit"), QStringLiteral("product_weight_uom"),
    QStringLiteral("product_lwh_uom"), QStringLiteral("location"), QStringLiteral("minimum_stock"),
    QStringLiteral("hs_code"), QStringLiteral("packaging_unit")};

// 13 names, Vrijveld1 to 8 then AdminVeld1 to 5, in the order readSource both selects and reads
// them.
QStringList freeFieldColumns()
{
    QStringList columns;
    for (int i = 1; i <= 8; ++i)
        columns << QStringLiteral("Vrijveld%1").arg(i);
    for (int i = 1; i <= 5; ++i)
        columns << QStringLiteral("AdminVeld%1").arg(i);
    return columns;
}

// True only for the two native codes the retry loop treats as lock conflicts; any other error ends
// the loop.
bool isLockConflict(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("1213") || code == QLatin1String("1205");
}

NewProductOutcome outcome(NewProductOutcome::Kind kind, const QString &message, const QString &sku)
{
    NewProductOutcome o;
    o.kind = kind;
    o.message = message;
    o.sku = sku;
    return o;
}

/// The writing of one new product, each statement a step of its own.
class Creation
{
public:
    // Keeps references to the request and category map, so it must not outlive createNewProduct's
    // locals.
    Creation(data::Connection &connection, const NewProduct &request, const QHash<int, int> &categories)
        : m_connection(connection), m_request(request), m_categories(categories)
    {
    }

    NewProductOutcome run()
    {
        // Every early return below leaves without the commit, which comes only after all writes
        // succeeded.
        data::Transaction unit(m_connection);
        bool exists = false;
        if (!claimSku() || !lockSku(&exists))
            return failed();
        // Exists here means another creation of this SKU finished while this one waited for the
        // lock; it is not NotStored, so no retry follows.
        if (exists)
            return outcome(NewProductOutcome::Exists, skuExistsText(), m_request.sku);
        if (m_request.duplicateOf > 0) {
            bool found = false;
            if (!readSource(&found))
                return failed();
            if (!found)
                return outcome(NewProductOutcome::SourceGone,
                               QStringLiteral("The product to duplicate is no longer there. Please choose it again."),
                               m_request.sku);
        }
        if (!fetchImageNames())
            return failed();
        // One timestamp for the rows of every region.
        m_now = data::localUnixTime();
        for (const RegionEntry &region : m_request.regions) {
            // The first region that fails ends the run, and the rows already written for earlier
            // regions are never committed.
            switch (writeRows(region).outcome) {
            case LinkOutcome::Linked:
                break;
            case LinkOutcome::CategoryGone:
                return outcome(NewProductOutcome::NotStored, linkCategoryGoneText(), m_request.sku);
            case LinkOutcome::Failed:
                return failed();
            }
        }
        if (!storePicture())
            return failed();
        // Unknown is reported as NotStored with its own text; a refused commit falls to failed(),
        // which reads the error.
        switch (unit.commit()) {
        case data::CommitOutcome::Stored:
            return outcome(NewProductOutcome::Created, QString(), m_request.sku);
        case data::CommitOutcome::Unknown:
            return outcome(NewProductOutcome::NotStored,
                           QStringLiteral("It is not known whether the new product was stored; "
                                          "please look for it in the product list."),
                           m_request.sku);
        case data::CommitOutcome::NotStored:
            break;
        }
        return failed();
    }

    /// Why the unit failed, for a caller that may try it once more.
    QSqlError error() const { return m_error; }

private:
    NewProductOutcome failed()
    {
        // Prefers the transaction's own error; createNewProduct reads it through error() to decide
        // on a retry.
        m_error = m_connection.transactionError().isValid() ? m_connection.transactionError()
                                                            : m_connection.lastError();
        return outcome(NewProductOutcome::NotStored, notStoredText.arg(data::plainErrorText(m_error)), m_request.sku);
    }

    /// The SKU's picture row, made or locked first: a second creation of the
    /// SKU waits on it until this unit ends, instead of meeting it halfway
    /// through the product rows, where the two lock each other out again and
    /// again. A rolled-back unit leaves the row as it was.
    bool claimSku()
    {
        // "picture = picture" keeps an existing picture yet still takes the row; ok reports only
        // whether the statement ran.
        return m_connection
            .run(QStringLiteral("INSERT INTO jos_qel_pictures (sku, picture) VALUES (:sku, NULL) "
                                "ON DUPLICATE KEY UPDATE picture = picture"),
                 {{QStringLiteral("sku"), m_request.sku}}, data::StatementKind::Write)
            .ok;
    }

    /// The SKU's rows (and the gap a new one would fill), locked: a second
    /// creation of the SKU waits here and then finds this one's rows.
    bool lockSku(bool *exists)
    {
        // FOR UPDATE holds the SKU's rows until the unit ends.
        auto r = m_connection.run(
            QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = :sku FOR UPDATE"),
            {{QStringLiteral("sku"), m_request.sku}});
        if (!r.ok)
            return false;
        *exists = r.query.next();
        return true;
    }

    bool readSource(bool *found)
    {
        QStringList columns;
        // Columns go in a fixed order: 14 copied columns, 13 free fields, then the price at index
        // 27 and the source SKU at 28; the reads below walk i through the same order.
        for (const QString &c : copiedColumns + freeFieldColumns())
            columns << QStringLiteral("p.") + c;
        // The LEFT JOIN keeps a source without a price row; its NULL price becomes 0.0 below.
        auto r = m_connection.run(
            QStringLiteral("SELECT %1, pp.product_price, p.product_sku FROM jos_vm_product p "
                           "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                           "WHERE p.product_id = :id")
                .arg(columns.join(QStringLiteral(", "))),
            {{QStringLiteral("id"), m_request.duplicateOf}});
        if (!r.ok)
            return false;
        *found = r.query.next();
        if (!*found)
            return true;
        int i = 0;
        for (const QString &c : copiedColumns)
            m_copied.insert(c, r.query.value(i++));
        // A NULL hs_code is copied as an empty string.
        if (m_copied.value(QStringLiteral("hs_code")).isNull())
            m_copied.insert(QStringLiteral("hs_code"), QString(""));
        for (const QString &c : freeFieldColumns()) {
            const QVariant value = r.query.value(i++);
            // Only filled free fields are copied; the others keep the column default.
            if (!value.isNull() && !value.toString().isEmpty())
                m_copied.insert(c, value);
        }
        const QVariant price = r.query.value(i++);
        m_price = price.isNull() ? 0.0 : price.toDouble();
        // Set only for duplicates; storePicture copies the source picture only when this is
        // non-empty.
        m_sourceSku = r.query.value(i).toString();
        return true;
    }

    /// Two names from the database's UUID(), shared by every region's row.
    bool fetchImageNames()
    {
        auto r = m_connection.run(QStringLiteral("SELECT UUID(), UUID()"));
        if (!r.ok || !r.query.next())
            return false;
        // Both names end in ".jpg"; the same pair goes on every region's row.
        m_thumb = r.query.value(0).toString() + QStringLiteral(".jpg");
        m_full = r.query.value(1).toString() + QStringLiteral(".jpg");
        return true;
    }

    /// The region's rows: the new product's or the duplicate's values.
    NewProductRows writeRows(const RegionEntry &region)
    {
        NewProductRow row;
        row.sku = m_request.sku;
        row.regionId = region.id;
        row.now = m_now;
        row.publish = m_request.publish;
        if (m_request.duplicateOf > 0) {
            // A duplicate takes the copied values; free fields left out keep their column
            // defaults.
            row.columns = m_copied;
        } else {
            row.columns.insert(QStringLiteral("product_s_desc"), QStringLiteral(" "));
            row.columns.insert(QStringLiteral("product_desc"), QStringLiteral(" "));
            // A new product starts with zero sizes, empty names and units, and "-" as location.
            for (const char *zero : {"product_weight", "product_length", "product_width", "product_height"})
                row.columns.insert(QLatin1String(zero), 0);
            for (const char *empty : {"product_name", "product_unit", "product_weight_uom", "product_lwh_uom"})
                row.columns.insert(QLatin1String(empty), QString(""));
            row.columns.insert(QStringLiteral("location"), QStringLiteral("-"));
        }
        // Image names and the fixed columns below are set for new and duplicated products alike.
        row.columns.insert(QStringLiteral("product_thumb_image"), m_thumb);
        row.columns.insert(QStringLiteral("product_full_image"), m_full);
        row.columns.insert(QStringLiteral("product_packaging"), QStringLiteral("1"));
        row.columns.insert(QStringLiteral("ean"), QString(""));
        row.columns.insert(QStringLiteral("attribute"), QString(""));
        row.columns.insert(QStringLiteral("custom_attribute"), QString(""));
        row.price = m_price;
        // firstCategories filled an entry for every requested region before this runs.
        row.categoryId = m_categories.value(region.id);
        return writeNewProductRows(m_connection, row);
    }

    /// The SKU's one picture row: the source's picture for a duplicate that
    /// has one, else the placeholder. A row left by an earlier product of
    /// this SKU is overwritten.
    bool storePicture()
    {
        if (!m_sourceSku.isEmpty()) {
            auto copy = m_connection.run(
                QStringLiteral("INSERT INTO jos_qel_pictures (sku, picture) "
                               "SELECT :sku, picture FROM jos_qel_pictures WHERE sku = :source AND picture IS NOT NULL "
                               "ON DUPLICATE KEY UPDATE picture = VALUES(picture)"),
                {{QStringLiteral("sku"), m_request.sku}, {QStringLiteral("source"), m_sourceSku}},
                data::StatementKind::Write);
            if (!copy.ok)
                return false;
            // No affected row means the source had no non-NULL picture, so the placeholder is
            // stored instead.
            if (copy.query.numRowsAffected() > 0)
                return true;
        }
        auto r = m_connection.run(
            QStringLiteral("INSERT INTO jos_qel_pictures (sku, picture) VALUES (:sku, :picture) "
                           "ON DUPLICATE KEY UPDATE picture = VALUES(picture)"),
            {{QStringLiteral("sku"), m_request.sku},
             {QStringLiteral("picture"), m_request.placeholder.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray))
                                                                         : QVariant(m_request.placeholder)}},
            data::StatementKind::Write);
        return r.ok;
    }

    data::Connection &m_connection;
    const NewProduct &m_request;
    const QHash<int, int> &m_categories;
    QVariantMap m_copied;
    QString m_sourceSku;
    double m_price = 0.0;
    QString m_thumb;
    QString m_full;
    qint64 m_now = 0;
    QSqlError m_error;
};

/// Each checked region's first category by list order; a region that is
/// gone or has none refuses the creation before anything is written.
NewProductOutcome firstCategories(data::Connection &connection, const NewProduct &request,
                                  QHash<int, int> *categories)
{
    // Two reads per region; the first failure ends the check with its own kind.
    for (const RegionEntry &region : request.regions) {
        auto found = connection.run(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = :region"),
                                    {{QStringLiteral("region"), region.id}});
        if (!found.ok)
            return outcome(NewProductOutcome::NotStored, notStoredText.arg(data::plainErrorText(found.error)), request.sku);
        // A region id with no row gives RegionNotFound, which the dialog shows as a plain message.
        if (!found.query.next())
            return outcome(NewProductOutcome::RegionNotFound, regionNotFoundText(), request.sku);
        const QString name = found.query.value(0).toString();
        auto first = connection.run(QStringLiteral("SELECT category_id FROM jos_vm_category WHERE country_id = :region "
                                                   "ORDER BY list_order LIMIT 1"),
                                    {{QStringLiteral("region"), region.id}});
        if (!first.ok)
            return outcome(NewProductOutcome::NotStored, notStoredText.arg(data::plainErrorText(first.error)), request.sku);
        // A region with no category gives NoCategory, with the region's name in the text.
        if (!first.query.next())
            return outcome(NewProductOutcome::NoCategory, noCategoryText(name), request.sku);
        categories->insert(region.id, first.query.value(0).toInt());
    }
    // Created here only marks the check as passed; nothing has been written yet.
    return outcome(NewProductOutcome::Created, QString(), request.sku);
}

} // namespace

QList<RegionEntry> newProductRegions(data::Connection &connection, const RegionListFilter &regions,
                                     bool customerAdministration, const QString &selectorText, int selectedRegion,
                                     QString *error)
{
    // In customer administration with a single customer chosen, the list is that one entry, named
    // by the selector text, with no query.
    if (customerAdministration && selectorText != QLatin1String("All Customers"))
        return {{selectedRegion, selectorText}};
    QString sql = QStringLiteral("SELECT country_id, country_name FROM jos_country");
    // A filter that is not for all regions adds its condition as the WHERE clause.
    if (!regions.allRegions())
        sql += QStringLiteral(" WHERE ") + regions.condition();
    // Ordered by name, with id breaking ties between equal names.
    sql += QStringLiteral(" ORDER BY country_name, country_id");
    QList<RegionEntry> list;
    auto r = connection.run(sql);
    // On a read error the list is empty, and the message goes to error when one was passed.
    if (!r.ok) {
        if (error)
            *error = QStringLiteral("The regions could not be read: %1").arg(data::plainErrorText(r.error));
        return list;
    }
    while (r.query.next())
        list.append({r.query.value(0).toInt(), r.query.value(1).toString()});
    return list;
}

int initiallyCheckedRegion(int entries, bool autoSkuNumbering)
{
    if (entries <= 0)
        return -1;
    return autoSkuNumbering && entries >= 10 ? 9 : 0;
}

bool publishesByDefault(const QString &role)
{
    // " manager " and "Manager" both publish by default; any other role does not.
    return role.trimmed().toUpper() == QLatin1String("MANAGER");
}

QString skuTooShortText()
{
    return QStringLiteral("minimum length = 3");
}

QString skuExistsText()
{
    return QStringLiteral("SKU already exists...");
}

QString noRegionCheckedText()
{
    return QStringLiteral("Please select at least one region for this new product.");
}

QString regionNotFoundText()
{
    return QStringLiteral("Country could not be found, please contact support.");
}

NewProductOutcome createNewProduct(data::Connection &connection, NewProduct request)
{
    // Trimmed again here, so callers other than the dialog get the same checks.
    request.sku = request.sku.trimmed();
    if (request.sku.size() < SkuMinimumLength)
        return outcome(NewProductOutcome::TooShort, skuTooShortText(), request.sku);
    if (skuHasControlCharacters(request.sku))
        return outcome(NewProductOutcome::ControlCharacters, skuControlCharactersText(), request.sku);
    QString error;
    // An empty optional means the check itself failed, and error holds the message.
    const std::optional<bool> exists = skuExists(connection, request.sku, &error);
    if (!exists)
        return outcome(NewProductOutcome::NotStored, error, request.sku);
    if (*exists)
        return outcome(NewProductOutcome::Exists, skuExistsText(), request.sku);
    if (request.regions.isEmpty())
        return outcome(NewProductOutcome::NoRegion, noRegionCheckedText(), request.sku);

    QHash<int, int> categories;
    // Every region's category is found before any write, so a bad region stops the creation with
    // nothing written.
    const NewProductOutcome checked = firstCategories(connection, request, &categories);
    if (!checked.ok())
        return checked;

    // Two creations of one SKU at the same moment can lock each other out;
    // the one the server gives up runs once more and then finds the other's rows.
    for (int attempt = 0;; ++attempt) {
        Creation creation(connection, request, categories);
        const NewProductOutcome result = creation.run();
        // attempt runs 0, 1, 2: lock conflicts on runs 0 and 1 lead to run 2, whose result is
        // returned whatever it is; any other kind or error returns at once.
        if (result.kind != NewProductOutcome::NotStored || attempt == 2 || !isLockConflict(creation.error()))
            return result;
    }
}

} // namespace catalogue
