/*
 * Stores request decisions, each in one transaction. storeDecision updates the request row only
 * while its status is still the one read when the dialog opened, so a request decided elsewhere
 * meanwhile yields DecidedMeanwhile instead of a second decision. A comment decision is that
 * update alone. Approval first stores status 'A' with the SKU, then locks and checks the SKU,
 * resolves a category for every chosen region, and writes the product rows per region. It commits
 * only when every step succeeded. Failures become Refused outcomes carrying a message for the
 * dialog.
 */
#include "requests/RequestDecisionLogic.h"

#include "admin/UserAccount.h"
#include "catalogue/NewProductRows.h"
#include "catalogue/ProductsLogic.h"
#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/LocalTime.h"

#include <QVariantMap>

namespace requests {

namespace {

const QString notStoredText = QStringLiteral("The decision was not stored: %1");

/// The most characters of the short description column.
constexpr int ShortDescriptionLength = 255;

DecisionOutcome stored()
{
    return {DecisionOutcome::Kind::Stored, QString()};
}

DecisionOutcome refused(const QString &message)
{
    return {DecisionOutcome::Kind::Refused, message};
}

DecisionOutcome failed(const data::Connection &connection)
{
    // The transaction's own error is used when it is set; otherwise the connection's last error is
    // used.
    const QSqlError why = connection.transactionError().isValid() ? connection.transactionError()
                                                                  : connection.lastError();
    return refused(notStoredText.arg(data::plainErrorText(why)));
}

DecisionOutcome finish(data::Transaction &unit, const data::Connection &connection)
{
    // A commit with an unknown result is reported with its own text rather than with the database
    // error.
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        return stored();
    case data::CommitOutcome::Unknown:
        return refused(admin::storingUnknownText());
    case data::CommitOutcome::NotStored:
        break;
    }
    return failed(connection);
}

QVariant numberOrNull(const QVariant &value)
{
    const auto number = numberValue(value);
    // No number becomes a NULL typed as double, so the column gets NULL rather than 0.
    return number ? QVariant(*number) : QVariant(QMetaType(QMetaType::Double));
}

/// A number as a free field holds it; empty for no number.
QString numberText(const QVariant &value)
{
    const auto number = numberValue(value);
    // Uses up to 15 significant digits: 12.5 gives "12.5" and 1234567 gives "1234567". No number
    // gives an empty, non-null string.
    return number ? QString::number(*number, 'g', 15) : QString("");
}

/// Stores the decision in the request row, only while the request still
/// has the status read when the dialog opened. False with `outcome` set
/// when nothing was stored.
bool storeDecision(data::Connection &connection, const DecisionBase &base, const QString &status,
                   const QString &sku, DecisionOutcome *outcome)
{
    QString sql = QStringLiteral("UPDATE jos_qel_productrequests SET request_handledby = :handler, "
                                 "request_status = :status, mailsend = 0, request_comment = :comment");
    QVariantMap values{{QStringLiteral("handler"), base.handlerId},
                       {QStringLiteral("status"), status},
                       {QStringLiteral("comment"), base.comment.isNull() ? QString("") : base.comment},
                       {QStringLiteral("id"), base.requestId},
                       {QStringLiteral("opened"), base.openedStatus}};
    // The SKU and picture columns are added only when there is something to store, so those
    // columns are otherwise left as they are.
    if (!sku.isEmpty()) {
        sql += QStringLiteral(", product_sku = :sku");
        values.insert(QStringLiteral("sku"), sku);
    }
    if (base.uploadedPicture) {
        sql += QStringLiteral(", image = :image");
        values.insert(QStringLiteral("image"), *base.uploadedPicture);
    }
    // BINARY makes the status comparison exact and case-sensitive, so a stored 'r' does not match
    // an opened 'R'.
    sql += QStringLiteral(" WHERE id = :id AND request_status = BINARY :opened");
    auto r = connection.run(sql, values, data::StatementKind::Write);
    if (!r.ok) {
        *outcome = failed(connection);
        return false;
    }
    // A count other than one, such as zero when the status has changed since the dialog read it,
    // is reported as decided meanwhile rather than as an error.
    if (r.query.numRowsAffected() != 1) {
        *outcome = {DecisionOutcome::Kind::DecidedMeanwhile, decidedMeanwhileText()};
        return false;
    }
    return true;
}

/// The approval's unit, one step per function in the order they run.
class Approval
{
public:
    Approval(data::Connection &connection, const DecisionBase &base, const QString &sku, const RequestValues &values)
        : m_connection(connection), m_base(base), m_sku(sku.trimmed()), m_values(values)
    {
    }

    DecisionOutcome run(const QList<int> &regionIds)
    {
        // An empty region list is refused before any transaction begins.
        if (regionIds.isEmpty())
            return refused(noApprovalRegionText());
        // Every early return below leaves without calling finish, so nothing is committed on those
        // paths.
        data::Transaction unit(m_connection);
        DecisionOutcome outcome;
        // The request row is updated first, so its status check catches a concurrent decision
        // before any SKU check or product row.
        if (!storeDecision(m_connection, m_base, QStringLiteral("A"), m_sku, &outcome))
            return outcome;
        if (!checkSkuFree(&outcome) || !readRequestCategoryName(&outcome))
            return outcome;
        QList<int> categories;
        // All categories are resolved before the first row is written, so a missing region or
        // category refuses the approval with no product rows written.
        for (int regionId : regionIds) {
            const int category = targetCategory(regionId, &outcome);
            if (category <= 0)
                return outcome;
            categories << category;
        }
        // One timestamp is shared by every region's rows.
        m_now = data::localUnixTime();
        for (int i = 0; i < regionIds.size(); ++i) {
            // Rows are written per region in the given order, and the first region that fails ends
            // the approval.
            switch (writeRows(regionIds.at(i), categories.at(i)).outcome) {
            case catalogue::LinkOutcome::Linked:
                break;
            case catalogue::LinkOutcome::CategoryGone:
                return refused(catalogue::linkCategoryGoneText());
            case catalogue::LinkOutcome::Failed:
                return failed(m_connection);
            }
        }
        return finish(unit, m_connection);
    }

private:
    /// The SKU accepted in the new-SKU dialog, checked again with its rows
    /// (and the gap for them) locked, so a second approver waits here.
    bool checkSkuFree(DecisionOutcome *outcome)
    {
        auto r = m_connection.run(
            QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = :sku FOR UPDATE"),
            {{QStringLiteral("sku"), m_sku}});
        if (!r.ok) {
            *outcome = failed(m_connection);
            return false;
        }
        // Any existing row with this SKU refuses the approval.
        if (r.query.next()) {
            *outcome = refused(skuExistsText());
            return false;
        }
        return true;
    }

    bool readRequestCategoryName(DecisionOutcome *outcome)
    {
        auto r = m_connection.run(QStringLiteral("SELECT category_name FROM jos_vm_category WHERE category_id = :id"),
                                  {{QStringLiteral("id"), m_values.categoryId}});
        if (!r.ok) {
            *outcome = failed(m_connection);
            return false;
        }
        // A missing request category is not a refusal: the name becomes empty, and each region's
        // category is still picked by targetCategory's ordering.
        m_categoryName = r.query.next() ? r.query.value(0).toString() : QString();
        return true;
    }

    /// The region's category of the request category's name, else its
    /// first in list order; 0 with `outcome` set when the region is gone or
    /// has no category.
    int targetCategory(int regionId, DecisionOutcome *outcome)
    {
        auto region = m_connection.run(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = :id"),
                                       {{QStringLiteral("id"), regionId}});
        if (!region.ok) {
            *outcome = failed(m_connection);
            return 0;
        }
        if (!region.query.next()) {
            *outcome = refused(regionNotFoundText());
            return 0;
        }
        // The region's name is only used in the no-category message.
        const QString regionName = region.query.value(0).toString();
        // Sorts an exact, case-sensitive name match first, then by list_order, then by id. With
        // categories Tools (order 2) and Garden (order 1), the name Tools picks Tools, while tools
        // picks Garden.
        auto r = m_connection.run(
            QStringLiteral("SELECT category_id FROM jos_vm_category WHERE country_id = :region "
                           "ORDER BY category_name = BINARY :name DESC, list_order, category_id LIMIT 1"),
            {{QStringLiteral("region"), regionId}, {QStringLiteral("name"), m_categoryName}});
        if (!r.ok) {
            *outcome = failed(m_connection);
            return 0;
        }
        if (!r.query.next()) {
            *outcome = refused(catalogue::noCategoryText(regionName));
            return 0;
        }
        return r.query.value(0).toInt();
    }

    /// The region's rows with the request's values; the free fields follow
    /// the insert as their own statement.
    catalogue::NewProductRows writeRows(int regionId, int category)
    {
        catalogue::NewProductRow row;
        row.sku = m_sku;
        row.regionId = regionId;
        row.now = m_now;
        row.publish = true;
        // These are the insert's columns. product_s_desc keeps the first 255 characters of the
        // specifications, so a 300-character text loses its last 45.
        row.columns = {
            {QStringLiteral("product_s_desc"), m_values.specifications.left(ShortDescriptionLength)},
            {QStringLiteral("product_desc"), QStringLiteral(" ")},
            {QStringLiteral("product_weight"), numberOrNull(m_values.weight)},
            {QStringLiteral("product_name"), m_values.productName},
            {QStringLiteral("product_unit"), QString("")},
            {QStringLiteral("product_packaging"), QStringLiteral("1")},
            {QStringLiteral("ean"), QString("")},
            {QStringLiteral("product_weight_uom"), QString("")},
            {QStringLiteral("product_lwh_uom"), QStringLiteral("0")},
            {QStringLiteral("location"), QStringLiteral("-")},
            {QStringLiteral("attribute"), QStringLiteral(" ")},
            {QStringLiteral("custom_attribute"), QStringLiteral(" ")},
            {QStringLiteral("hs_code"), m_values.hsCode},
        };
        // The follow-up empties attribute and custom_attribute again after the insert's single
        // spaces, and fills the free fields. Price and pallet weight go through numberText; the
        // others are stored as the dialog holds them.
        row.followUp = {
            {QStringLiteral("attribute"), QString("")},
            {QStringLiteral("custom_attribute"), QString("")},
            {QStringLiteral("Vrijveld1"), numberText(m_values.price)},
            {QStringLiteral("Vrijveld2"), QStringLiteral("PIECE")},
            {QStringLiteral("Vrijveld3"), m_values.cardboxQuantity},
            {QStringLiteral("Vrijveld4"), m_values.cardboxWeight},
            {QStringLiteral("Vrijveld5"), m_values.cardboxSize},
            {QStringLiteral("Vrijveld6"), m_values.palletQuantity},
            {QStringLiteral("Vrijveld7"), numberText(m_values.palletWeight)},
            {QStringLiteral("Vrijveld8"), m_values.palletSize},
            {QStringLiteral("AdminVeld1"), m_values.supplier},
            {QStringLiteral("AdminVeld2"), m_values.minimumQuantity},
            {QStringLiteral("AdminVeld3"), m_values.countryOfProduction},
            {QStringLiteral("AdminVeld4"), m_values.productionTime},
            {QStringLiteral("AdminVeld5"), m_values.deliveryTime},
        };
        // The price row gets NULL when the price is not a number.
        row.price = numberOrNull(m_values.price);
        row.categoryId = category;
        return catalogue::writeNewProductRows(m_connection, row);
    }

    data::Connection &m_connection;
    // m_base and m_values are references, so an Approval must not outlive the caller's objects.
    const DecisionBase &m_base;
    QString m_sku;
    const RequestValues &m_values;
    QString m_categoryName;
    qint64 m_now = 0;
};

} // namespace

CommentDecisionTexts commentDecisionTexts(CommentDecision decision)
{
    switch (decision) {
    case CommentDecision::Hold:
        return {QStringLiteral("Please fill in a comment for the extra information requested first."),
                QStringLiteral("OK to Put this request on hold ?"), QStringLiteral("H")};
    case CommentDecision::Deny:
        return {QStringLiteral("Please fill in a comment for the denial first."),
                QStringLiteral("OK to DENY this request ?"), QStringLiteral("D")};
    case CommentDecision::Cancel:
        break;
    }
    // Cancel, and any value outside the three cases, gets the cancellation texts and status C.
    return {QStringLiteral("Please fill in a comment for the cancellation first."),
            QStringLiteral("OK to CANCEL this request ?"), QStringLiteral("C")};
}

QString noApprovalRegionText()
{
    return QStringLiteral("Please select at least one region for this new product.");
}

QString regionNotFoundText()
{
    return QStringLiteral("Country could not be found, please contact support.");
}

QString productsCreatedText()
{
    return QStringLiteral("Product(s) have been created.");
}

QString skuExistsText()
{
    return QStringLiteral("Sorry that SKU already exists...");
}

QString decidedMeanwhileText()
{
    return QStringLiteral("This request was changed by somebody else in the meantime, so your decision was not "
                          "stored. The list now shows it as it is.");
}

DecisionOutcome storeCommentDecision(data::Connection &connection, const DecisionBase &base,
                                     CommentDecision decision)
{
    // The blank-comment check is repeated here, so a direct caller cannot store a comment decision
    // without a comment.
    if (base.comment.trimmed().isEmpty())
        return refused(commentDecisionTexts(decision).emptyComment);
    data::Transaction unit(connection);
    DecisionOutcome outcome;
    // Stores the decision's status letter with no SKU.
    if (!storeDecision(connection, base, commentDecisionTexts(decision).status, QString(), &outcome))
        return outcome;
    return finish(unit, connection);
}

DecisionOutcome approveRequest(data::Connection &connection, const DecisionBase &base, const QString &sku,
                               const RequestValues &values, const QList<int> &regionIds)
{
    // The Approval is a temporary that lives only for this call, which keeps its references to
    // base and values valid.
    return Approval(connection, base, sku, values).run(regionIds);
}

} // namespace requests
