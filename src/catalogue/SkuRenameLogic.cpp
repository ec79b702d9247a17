/*
 * Renames a SKU in its product rows, its order lines and its picture row, either for every region
 * or for one. rename() first checks the request: empty, unchanged, missing region, too long,
 * control characters. A failed check returns a Refused outcome before any transaction opens. It
 * then opens a Transaction and drives RenameSteps in a fixed order: check and lock the new code,
 * update products, update order lines, carry the picture, commit. A failing statement returns
 * Failed with the connection's last error and does not commit. A refusal found inside the unit
 * also returns without committing. narrowToRegion adds the shared one-region condition to each
 * statement.
 */
#include "catalogue/SkuRenameLogic.h"

#include "admin/UserAccount.h"
#include "data/CharacterText.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/ErrorText.h"

#include <QSqlError>

namespace catalogue {

namespace {

// %1 receives the plain text of the connection's last error.
const QString notRenamedText = QStringLiteral("The SKU was not renamed: %1");

/// The steps of one rename, each a statement of the open unit.
class RenameSteps
{
public:
    // The request is held by reference, so the steps must not outlive it. In rename(), both are
    // locals of the same call.
    RenameSteps(data::Connection &connection, const SkuRename &request, const QString &newSku)
        : m_connection(connection), m_request(request), m_new(newSku)
    {
    }

    /// The new code's product rows in the rename's scope, locked so that a
    /// second workstation cannot take the code meanwhile.
    bool newCodeInUse(bool *inUse)
    {
        QString sql = QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = :sku");
        QVariantMap values{{QStringLiteral("sku"), m_new}};
        // Narrowing comes before the suffix, so the region condition joins the WHERE clause ahead
        // of LIMIT and FOR UPDATE.
        narrowToRegion(sql, values, QStringLiteral("country_id"));
        auto r = m_connection.run(sql + QStringLiteral(" LIMIT 1 FOR UPDATE"), values);
        if (!r.ok)
            return false;
        *inUse = r.query.next();
        return true;
    }

    /// Value is the product rows renamed.
    int renameProducts()
    {
        QString sql = QStringLiteral("UPDATE jos_vm_product SET product_sku = :new WHERE product_sku = :old");
        QVariantMap values{{QStringLiteral("new"), m_new}, {QStringLiteral("old"), m_request.currentSku}};
        narrowToRegion(sql, values, QStringLiteral("country_id"));
        auto r = m_connection.run(sql, values, data::StatementKind::Write);
        // -1 marks a failed statement. 0 instead means the old code had no product row in scope,
        // which rename() refuses separately.
        return r.ok ? r.query.numRowsAffected() : -1;
    }

    /// The order lines of the renamed rows' regions: every line for all
    /// regions, otherwise the lines of that region's orders.
    bool renameOrderLines()
    {
        const QVariantMap values{{QStringLiteral("new"), m_new}, {QStringLiteral("old"), m_request.currentSku}};
        if (m_request.allRegions) {
            return m_connection
                .run(QStringLiteral("UPDATE jos_vm_order_item SET order_item_sku = :new WHERE order_item_sku = :old"),
                     values, data::StatementKind::Write)
                .ok;
        }
        // For one region, an order line is matched through its order's country_id. Only this
        // narrowed copy binds :region.
        QVariantMap narrowed = values;
        narrowed.insert(QStringLiteral("region"), m_request.regionId);
        return m_connection
            .run(QStringLiteral("UPDATE jos_vm_order_item i JOIN jos_vm_orders o ON o.order_id = i.order_id "
                                "SET i.order_item_sku = :new "
                                "WHERE i.order_item_sku = :old AND o.country_id = :region"),
                 narrowed, data::StatementKind::Write)
            .ok;
    }

    /// Moves the picture row to the new code; when other regions keep the
    /// old code, copies it instead. A picture of the new code's own stays,
    /// and `*kept` tells so.
    bool carryPicture(bool *kept)
    {
        *kept = false;
        bool oldPicture = false;
        bool newPicture = false;
        // Both lookups take FOR UPDATE locks on the picture rows. Either lookup failing fails the
        // step.
        if (!pictureExists(m_request.currentSku, &oldPicture) || !pictureExists(m_new, &newPicture))
            return false;
        // Without a picture under the old code there is nothing to carry, and kept stays false.
        if (!oldPicture)
            return true;
        // The new code's own picture wins. The old picture is left untouched, and the caller is
        // told through kept.
        if (newPicture) {
            *kept = true;
            return true;
        }
        bool oldCodeStays = false;
        // This runs after renameProducts, so any product row still holding the old code lies in
        // another region. For example, with the old code in regions 1 and 2 and a rename in 1,
        // region 2 keeps it and the picture is copied rather than moved. For all regions the check
        // is skipped, and the picture moves.
        if (!m_request.allRegions && !oldCodeInUse(&oldCodeStays))
            return false;
        const QVariantMap values{{QStringLiteral("new"), m_new}, {QStringLiteral("old"), m_request.currentSku}};
        const QString sql = oldCodeStays
            ? QStringLiteral("INSERT INTO jos_qel_pictures (sku, picture) "
                             "SELECT :new, picture FROM jos_qel_pictures WHERE sku = :old")
            : QStringLiteral("UPDATE jos_qel_pictures SET sku = :new WHERE sku = :old");
        return m_connection.run(sql, values, data::StatementKind::Write).ok;
    }

private:
    // The method appends " AND column = :region", so the SQL must already end in a WHERE
    // condition. With all regions it changes nothing.
    void narrowToRegion(QString &sql, QVariantMap &values, const QString &column) const
    {
        if (m_request.allRegions)
            return;
        sql += QStringLiteral(" AND ") + column + QStringLiteral(" = :region");
        values.insert(QStringLiteral("region"), m_request.regionId);
    }

    bool pictureExists(const QString &sku, bool *exists)
    {
        auto r = m_connection.run(QStringLiteral("SELECT sku FROM jos_qel_pictures WHERE sku = :sku FOR UPDATE"),
                                  {{QStringLiteral("sku"), sku}});
        if (!r.ok)
            return false;
        *exists = r.query.next();
        return true;
    }

    // This check applies no region condition and takes no lock. It is meaningful only after the
    // products update.
    bool oldCodeInUse(bool *inUse)
    {
        auto r = m_connection.run(
            QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = :sku LIMIT 1"),
            {{QStringLiteral("sku"), m_request.currentSku}});
        if (!r.ok)
            return false;
        *inUse = r.query.next();
        return true;
    }

    data::Connection &m_connection;
    const SkuRename &m_request;
    QString m_new;
};

// A refusal writes nothing. chooseRegion asks the dialog to have a region picked first.
SkuRenameOutcome refused(const QString &newSku, const QString &text, bool chooseRegion = false)
{
    SkuRenameOutcome outcome;
    outcome.kind = SkuRenameOutcome::Kind::Refused;
    outcome.newSku = newSku;
    outcome.message = text;
    outcome.chooseRegion = chooseRegion;
    return outcome;
}

SkuRenameOutcome failed(const QString &newSku, const QString &why)
{
    SkuRenameOutcome outcome;
    outcome.kind = SkuRenameOutcome::Kind::Failed;
    outcome.newSku = newSku;
    outcome.message = notRenamedText.arg(why);
    return outcome;
}

} // namespace

QString pictureKeptText()
{
    return QStringLiteral("Plaatje niet vervangen er bestond al een plaatje voor die SKU");
}

SkuRenameLogic::SkuRenameLogic(data::Connection &connection) : m_connection(connection)
{
}

// The user's region-list condition is added as the WHERE clause. Sorting by name and then id keeps
// regions that share a name in a stable order.
QList<RenameRegion> SkuRenameLogic::regions(const RegionListFilter &userRegions)
{
    QString sql = QStringLiteral("SELECT country_id, country_name FROM jos_country");
    if (!userRegions.allRegions())
        sql += QStringLiteral(" WHERE ") + userRegions.condition();
    auto r = m_connection.run(sql + QStringLiteral(" ORDER BY country_name, country_id"));
    if (!r.ok)
        throw data::DataError(QString(), r.error);
    QList<RenameRegion> list;
    while (r.query.next())
        list.append({r.query.value(0).toInt(), r.query.value(1).toString()});
    return list;
}

SkuRenameOutcome SkuRenameLogic::rename(const SkuRename &request)
{
    // The code is trimmed before any check, and the trimmed code is returned in every outcome. The
    // comparison with currentSku uses that code as given.
    const QString newSku = request.newSku.trimmed();
    if (newSku.isEmpty())
        return refused(newSku, QStringLiteral("SKU needs to contain at least something"));
    if (newSku == request.currentSku)
        return refused(newSku, QStringLiteral("SKU is the same as before, consider it done...... ;)"));
    // When narrowing, a regionId of 0 or below means no region was chosen.
    if (!request.allRegions && request.regionId <= 0)
        return refused(newSku, QStringLiteral("Please choose a Region/Customer first"), true);
    // The limit counts code points. Fifty characters outside the basic plane (100 UTF-16 units)
    // pass; 51 characters do not.
    if (data::characterCount(newSku) > SkuWidth)
        return refused(newSku, QStringLiteral("A SKU holds at most %1 characters.").arg(SkuWidth));
    if (skuHasControlCharacters(newSku))
        return refused(newSku, skuControlCharactersText());

    data::Transaction unit(m_connection);
    RenameSteps steps(m_connection, request, newSku);
    // The lambda reads lastError() when it is called, so it must be called right after the step
    // that failed.
    auto failure = [&] { return failed(newSku, data::plainErrorText(m_connection.lastError())); };

    bool inUse = false;
    if (!steps.newCodeInUse(&inUse))
        return failure();
    if (inUse)
        return refused(newSku, request.allRegions ? QStringLiteral("That SKU already exists for some Regions")
                                                  : QStringLiteral("That SKU already exists for that Region/Customer"));
    const int renamed = steps.renameProducts();
    if (renamed < 0)
        return failure();
    // Zero rows means the old code has gone, for instance renamed meanwhile, or that it has no
    // product in the chosen region.
    if (renamed == 0) {
        return refused(newSku, request.allRegions
                                   ? QStringLiteral("The SKU %1 is no longer there; it may have been renamed meanwhile.")
                                         .arg(request.currentSku)
                                   : QStringLiteral("The SKU %1 has no product for that Region/Customer.")
                                         .arg(request.currentSku));
    }
    bool pictureKept = false;
    // Short-circuit order: order lines come first, and the picture step is skipped when they fail.
    if (!steps.renameOrderLines() || !steps.carryPicture(&pictureKept))
        return failure();

    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        break;
    // A commit whose result could not be learned gets the admin storing-unknown text instead of
    // the error text.
    case data::CommitOutcome::Unknown: {
        SkuRenameOutcome unknown = failed(newSku, QString());
        unknown.message = admin::storingUnknownText();
        return unknown;
    }
    case data::CommitOutcome::NotStored:
        return failure();
    }
    SkuRenameOutcome outcome;
    outcome.kind = SkuRenameOutcome::Kind::Renamed;
    outcome.newSku = newSku;
    // pictureNotice is filled only when the new code's own picture was kept.
    if (pictureKept)
        outcome.pictureNotice = pictureKeptText();
    return outcome;
}

} // namespace catalogue
