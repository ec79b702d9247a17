/*
 * Holds the rules for product requests and stores them. Free functions cover status letters and
 * their texts, which roles may decide or edit, the list filter, the field table, required fields
 * and the comma-separated region list. RequestsLogic works on a connection held by reference.
 * visibleRegions and storedStatus throw DataError when a read fails. save inserts or updates a
 * request in a transaction and reports refusals as an ActionResult with text for the user. On
 * update it writes only the changed fields, checks them against the locked row and requires the
 * expected status.
 */
#include "requests/RequestsLogic.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/LikePattern.h"

#include <QSqlError>

namespace requests {

namespace {

// The table named in save's statements; storedStatus spells out the same table name.
const QString table = QStringLiteral("jos_qel_productrequests");

/// A TEXT column holds 65,535 bytes; four per character at most.
constexpr int MemoWidth = 16383;

// %1 takes the database error in plain words.
const QString notStoredText = QStringLiteral("The request was not stored: %1");

/// The columns Save writes from the form's rows, in the statement's order.
const QStringList &writtenFields()
{
    // This order sets the column order of the INSERT and of the stored-value check in save.
    static const QStringList fields = {
        QStringLiteral("product_sku"),      QStringLiteral("product_name"),     QStringLiteral("hs_code"),
        QStringLiteral("product_price"),    QStringLiteral("minimum_quantity"), QStringLiteral("countryoforigin"),
        QStringLiteral("supplier"),         QStringLiteral("category_id"),      QStringLiteral("product_weight"),
        QStringLiteral("productiontime"),   QStringLiteral("deliverytime"),     QStringLiteral("cardbox_size"),
        QStringLiteral("cardbox_quantity"), QStringLiteral("cardbox_weight"),   QStringLiteral("pallet_size"),
        QStringLiteral("pallet_quantity"),  QStringLiteral("pallet_weight"),    QStringLiteral("specifications"),
        QStringLiteral("request_user"),     QStringLiteral("request_date"),     QStringLiteral("request_handledby"),
        QStringLiteral("request_comment"),  QStringLiteral("quantity_ordered"),
    };
    return fields;
}

bool isEmptyValue(const QVariant &value)
{
    // Null, invalid and whitespace-only values count as empty; a value of 0 does not, since its
    // text is "0".
    if (value.isNull() || !value.isValid())
        return true;
    return value.toString().trimmed().isEmpty();
}

/// Whether a failure is the server refusing a statement too large for it.
bool isPacketTooLarge(const QSqlError &error)
{
    // Matches either native error code, or any error text that names max_allowed_packet.
    return error.nativeErrorCode() == QLatin1String("1153") || error.nativeErrorCode() == QLatin1String("1301")
           || error.text().contains(QLatin1String("max_allowed_packet"), Qt::CaseInsensitive);
}

ActionResult failed(const data::Connection &connection, const QSqlError &error)
{
    // The connection's last error is checked too, so a packet refusal reported only there still
    // gets the packet text rather than the generic one.
    if (isPacketTooLarge(error) || isPacketTooLarge(connection.lastError()))
        return ActionResult::refused(packetTooLargeText());
    return ActionResult::refused(notStoredText.arg(data::plainErrorText(error)));
}

} // namespace

QString requestStatusText(const QString &letter)
{
    // Any letter not listed below, including an empty one, gives an empty text.
    if (letter == QLatin1String("R"))
        return QStringLiteral("Pending");
    if (letter == QLatin1String("A"))
        return QStringLiteral("Approved");
    if (letter == QLatin1String("D"))
        return QStringLiteral("Denied");
    if (letter == QLatin1String("C"))
        return QStringLiteral("Cancelled");
    if (letter == QLatin1String("P"))
        return QStringLiteral("Product Activated");
    if (letter == QLatin1String("H"))
        return QStringLiteral("On Hold, more info requested");
    return QString();
}

bool isDecider(const QString &role)
{
    // Role names must match exactly, letter case included.
    return role == QLatin1String("Shop Administrator") || role == QLatin1String("Kesto Management")
           || role == QLatin1String("Manager");
}

ListFilter requestListFilter(const QString &search, const QString &role, int userId)
{
    QStringList parts;
    ListFilter filter;
    // An empty search adds no condition; the pattern is bound as a value rather than pasted into
    // the SQL.
    if (!search.isEmpty()) {
        using namespace data::LikePattern;
        parts << QStringLiteral("(%1 OR %2)").arg(condition(QStringLiteral("product_sku"), QStringLiteral("pattern")),
                                                  condition(QStringLiteral("product_name"), QStringLiteral("pattern")));
        filter.values.insert(QStringLiteral("pattern"), contains(search, Wildcards::Kept));
    }
    // Requesters see only their own requests; with no search and any other role, the condition
    // stays empty.
    if (role == QLatin1String(RequesterRole)) {
        parts << QStringLiteral("request_user = :requester");
        filter.values.insert(QStringLiteral("requester"), userId);
    }
    filter.condition = parts.join(QStringLiteral(" AND "));
    return filter;
}

RequestAccess requestAccess(const QString &role, const QString &status, bool isNew)
{
    RequestAccess a;
    // A new request is only made editable; the other flags keep their RequestAccess defaults.
    if (isNew) {
        a.editable = true;
        return a;
    }
    // Open means pending (R) or on hold (H). Deciders may always edit, but may decide and export
    // only open requests. Requesters never see decisions and may edit and export only a request on
    // hold. Other roles keep the defaults.
    const bool open = status == QLatin1String("R") || status == QLatin1String("H");
    if (isDecider(role)) {
        a.editable = true;
        a.decisionsEnabled = open;
        a.exportVisible = open;
    } else if (role == QLatin1String(RequesterRole)) {
        a.decisionsVisible = false;
        a.editable = status == QLatin1String("H");
        a.exportVisible = a.editable;
    }
    return a;
}

const QList<RequestField> &requestFields()
{
    using K = FieldKind;
    // Each entry gives a column, caption, kind, two flags and a width. The second flag is set
    // exactly for the thirteen fields of requiredFieldOrder. The width is nonzero only for text,
    // country and memo fields.
    static const QList<RequestField> fields = {
        {QStringLiteral("id"), QStringLiteral("Request ID"), K::Number, true, false, 0},
        {QStringLiteral("product_sku"), QStringLiteral("SKU"), K::Text, false, false, 64},
        {QStringLiteral("product_name"), QStringLiteral("Product Name*"), K::Text, false, true, 64},
        {QStringLiteral("category_id"), QStringLiteral("Category"), K::Category, false, false, 0},
        {QStringLiteral("hs_code"), QStringLiteral("HS Code*"), K::Text, false, true, 32},
        {QStringLiteral("product_weight"), QStringLiteral("Weight (in grams)*"), K::Number, false, true, 0},
        {QStringLiteral("product_price"), QStringLiteral("Price Estimation (per item)*"), K::Money, false, true, 0},
        {QStringLiteral("minimum_quantity"), QStringLiteral("Minimum Order Quantity (indicative)"), K::Text, false,
         false, 50},
        {QStringLiteral("countryoforigin"), QStringLiteral("Country of Production*"), K::Country, false, true, 64},
        {QStringLiteral("supplier"), QStringLiteral("Supplier & Contact details*"), K::Text, false, true, 100},
        {QStringLiteral("productiontime"), QStringLiteral("Production Time (estimation)"), K::Text, false, false, 50},
        {QStringLiteral("deliverytime"), QStringLiteral("Delivery Time (estimation)"), K::Text, false, false, 50},
        {QStringLiteral("cardbox_size"), QStringLiteral("Size Cardboard box*"), K::Text, false, true, 50},
        {QStringLiteral("cardbox_quantity"), QStringLiteral("Quantity per Cardboard box*"), K::Text, false, true, 50},
        {QStringLiteral("cardbox_weight"), QStringLiteral("Weight per Cardboard box (in kilos)*"), K::Text, false,
         true, 50},
        {QStringLiteral("pallet_size"), QStringLiteral("Size Pallet*"), K::Text, false, true, 50},
        {QStringLiteral("pallet_quantity"), QStringLiteral("Quantity per Pallet*"), K::Text, false, true, 50},
        {QStringLiteral("pallet_weight"), QStringLiteral("Weight Pallet (in kilos)*"), K::Number, false, true, 0},
        {QStringLiteral("specifications"), QStringLiteral("Specifications/Content/Details*\u201D"), K::Memo, false,
         true, MemoWidth},
        {QStringLiteral("quantity_ordered"), QStringLiteral("Total ordered Quantity"), K::Number, false, false, 0},
        {QStringLiteral("request_user"), QStringLiteral("Request made by"), K::User, true, false, 0},
        {QStringLiteral("request_date"), QStringLiteral("Request date"), K::Date, true, false, 0},
        {QStringLiteral("request_status"), QStringLiteral("Request status"), K::Status, true, false, 0},
        {QStringLiteral("request_handledby"), QStringLiteral("Request handled by"), K::User, true, false, 0},
        {QStringLiteral("request_comment"), QStringLiteral("Request comment"), K::Memo, false, false, MemoWidth},
    };
    return fields;
}

QStringList requiredFieldOrder()
{
    // The order in which missing fields are listed; HS code comes last here although it comes
    // earlier in requestFields.
    return {QStringLiteral("product_name"),     QStringLiteral("product_weight"), QStringLiteral("product_price"),
            QStringLiteral("countryoforigin"),  QStringLiteral("supplier"),       QStringLiteral("cardbox_size"),
            QStringLiteral("cardbox_quantity"), QStringLiteral("cardbox_weight"), QStringLiteral("pallet_quantity"),
            QStringLiteral("pallet_size"),      QStringLiteral("pallet_weight"),  QStringLiteral("specifications"),
            QStringLiteral("hs_code")};
}

QString fieldCaption(const QString &field)
{
    // A linear scan of requestFields; an unknown column gives an empty caption.
    for (const RequestField &f : requestFields()) {
        if (f.field == field)
            return f.caption;
    }
    return QString();
}

QStringList missingRequired(const QVariantMap &values)
{
    QStringList missing;
    // A field absent from the map counts as empty, so a map holding only a product name lists the
    // other twelve fields.
    for (const QString &field : requiredFieldOrder()) {
        if (isEmptyValue(values.value(field)))
            missing << field;
    }
    return missing;
}

QString requiredMissingText()
{
    return QStringLiteral("Not all required fields are filled, fields not filled in are marked in green");
}

QString noRegionText()
{
    return QStringLiteral("Please select at least one region.");
}

QString pdfTooLargeText()
{
    return QStringLiteral("Sorry that file is over 15 MB in size, it should be smaller.");
}

QString statusChangedText()
{
    return QStringLiteral("This request was changed by another user while you had it open; your changes were "
                          "not stored. Please open the request again.");
}

QString regionsTooLongText()
{
    return QStringLiteral("The chosen regions do not fit in the request (at most 255 characters). "
                          "Please choose fewer regions.");
}

QString packetTooLargeText()
{
    return QStringLiteral("The database server refused the request because it is too large to be sent in one "
                          "piece (its limit for one statement is too low). Nothing was stored; please choose a "
                          "smaller PDF file or picture, or ask your administrator to raise the server's "
                          "max_allowed_packet.");
}

QStringList regionItems(const QString &regions)
{
    QStringList items;
    // Items are trimmed and empty ones dropped, so " 3, ,5," gives 3 and 5.
    for (const QString &part : regions.split(QLatin1Char(','))) {
        const QString item = part.trimmed();
        if (!item.isEmpty())
            items << item;
    }
    return items;
}

bool regionsContain(const QString &regions, int number)
{
    // Matches whole items only, so "13,21" does not contain 1.
    return regionItems(regions).contains(QString::number(number));
}

RegionsText composeRegions(const QList<int> &checkedNumbers, const QList<int> &visibleNumbers,
                           const QString &stored)
{
    RegionsText result;
    // Without a checked region nothing is composed, and ok is not set.
    if (checkedNumbers.isEmpty()) {
        result.message = noRegionText();
        return result;
    }
    QStringList items;
    for (const int number : checkedNumbers)
        items << QString::number(number);
    // Regions this user cannot see stay as they were stored.
    for (const QString &item : regionItems(stored)) {
        bool isNumber = false;
        const int number = item.toInt(&isNumber);
        // A stored item that is a number this user can see is dropped, since the checked list
        // already decides it. Items that are not numbers, or regions out of this user's sight, are
        // kept once. For example, checked 2, visible 1 and 2, and stored "1,7" give "2,7".
        if (isNumber && visibleNumbers.contains(number))
            continue;
        if (!items.contains(item))
            items << item;
    }
    result.text = items.join(QLatin1Char(','));
    // A list longer than RegionsWidth characters is refused with an empty text rather than cut
    // short.
    if (result.text.size() > RegionsWidth) {
        result.text.clear();
        result.message = regionsTooLongText();
        return result;
    }
    result.ok = true;
    return result;
}

RequestsLogic::RequestsLogic(data::Connection &connection)
    : m_connection(connection)
{
}

QList<RequestRegion> RequestsLogic::visibleRegions(const catalogue::RegionListFilter &filter)
{
    QList<RequestRegion> regions;
    QString sql = QStringLiteral("SELECT country_id, country_name, country_nummer FROM jos_country");
    // With the all-regions filter there is no WHERE clause; rows come sorted by name, then by id.
    if (!filter.allRegions())
        sql += QStringLiteral(" WHERE ") + filter.condition(QStringLiteral("country_id"));
    sql += QStringLiteral(" ORDER BY country_name, country_id");
    auto r = m_connection.run(sql);
    // A failed read throws instead of returning an empty list.
    if (!r.ok)
        throw data::DataError(QString(), r.error);
    while (r.query.next())
        regions.append({r.query.value(0).toInt(), r.query.value(1).toString(), r.query.value(2).toInt()});
    return regions;
}

ActionResult RequestsLogic::save(const RequestDraft &draft)
{
    // An id of 0 means the request is inserted; any other id updates that row.
    const bool isNew = draft.id == 0;
    QVariantMap values;
    for (const QString &field : writtenFields()) {
        QVariant v = draft.values.value(field);
        // Fields the draft lacks are bound as null.
        values.insert(field, v.isValid() ? v : QVariant());
    }
    // The unit is always PIECE and is written whether or not anything changed.
    values.insert(QStringLiteral("product_unit"), QStringLiteral("PIECE"));
    values.insert(QStringLiteral("regions"), draft.regions);

    // An existing request read by the form gets only the fields this user
    // changed, so that another user's change of the others stays.
    const bool fromReading = !isNew && !draft.shownValues.isEmpty();
    // Without read values, as for a new request, every written field and the regions count as
    // changed.
    QStringList changed;
    for (const QString &field : writtenFields()) {
        // A field counts as changed when its current value differs from what the form showed.
        if (!fromReading || draft.values.value(field) != draft.shownValues.value(field))
            changed << field;
    }
    if (!fromReading || draft.regions != draft.readRegions)
        changed << QStringLiteral("regions");
    // Unchanged fields are removed, so they are neither bound nor written.
    for (const QString &field : writtenFields()) {
        if (!changed.contains(field))
            values.remove(field);
    }
    QStringList columns = changed;
    columns << QStringLiteral("product_unit");
    // The PDF and picture columns are written only when the draft carries them.
    if (draft.pdf) {
        columns << QStringLiteral("pdffile");
        values.insert(QStringLiteral("pdffile"), *draft.pdf);
    }
    if (draft.picture) {
        columns << QStringLiteral("image");
        values.insert(QStringLiteral("image"), *draft.picture);
    }

    // A statement the server would refuse makes it drop the connection: the
    // request is held against its limit first, and told in plain words.
    if (draft.pdf || draft.picture) {
        auto limit = m_connection.run(QStringLiteral("SELECT @@max_allowed_packet"));
        if (!limit.ok)
            return failed(m_connection, limit.error);
        // The estimate starts at 4096 bytes for the statement itself and adds each bound value:
        // the byte count for binaries and the UTF-8 length for everything else. For example, a
        // 5,000,000-byte picture against a limit of 4,194,304 is refused before anything is sent.
        qint64 size = 4096;
        for (const QVariant &v : std::as_const(values))
            size += v.typeId() == QMetaType::QByteArray ? v.toByteArray().size() : v.toString().toUtf8().size();
        // If the limit query returns no row, the request is not refused here.
        if (limit.query.next() && size > limit.query.value(0).toLongLong())
            return ActionResult::refused(packetTooLargeText());
    }

    // Each statement below runs inside this transaction, and finishChange receives it together
    // with the id.
    data::Transaction unit(m_connection);
    if (isNew) {
        // A new request always starts pending (R); every written field is in changed, so all of
        // them are inserted.
        columns << QStringLiteral("request_status");
        values.insert(QStringLiteral("request_status"), QStringLiteral("R"));
        QStringList names;
        for (const QString &c : columns)
            names << QLatin1Char(':') + c;
        auto insert = m_connection.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                           .arg(table, columns.join(QStringLiteral(", ")),
                                                names.join(QStringLiteral(", "))),
                                       values, data::StatementKind::Write);
        if (!insert.ok)
            return failed(m_connection, insert.error);
        // The new row's id comes from the driver's last insert id.
        const int id = insert.query.lastInsertId().toInt();
        return admin::finishChange(unit, m_connection, notStoredText, id);
    }

    // Each field written must still hold what the form read.
    if (fromReading && !changed.isEmpty()) {
        // FOR UPDATE locks the row until the transaction ends, so nobody can change it between
        // this check and the update. The columns come back in changed's order, which the index
        // loop below relies on.
        auto now = m_connection.run(QStringLiteral("SELECT %1 FROM %2 WHERE id = :id FOR UPDATE")
                                        .arg(changed.join(QStringLiteral(", ")), table),
                                    {{QStringLiteral("id"), draft.id}});
        if (!now.ok)
            return failed(m_connection, now.error);
        // A row that is no longer found is reported as changed by another user.
        if (!now.query.next())
            return ActionResult::refused(statusChangedText());
        for (int i = 0; i < changed.size(); ++i) {
            const QVariant read = changed.at(i) == u"regions" ? QVariant(draft.readRegions)
                                                              : draft.readValues.value(changed.at(i));
            const QVariant stored = now.query.value(i);
            // Values are compared against readValues, not shownValues, by null-ness and by text,
            // so a stored 5 equals a read "5".
            if (stored.isNull() != read.isNull() || stored.toString() != read.toString())
                return ActionResult::refused(statusChangedText());
        }
    }

    // A request on hold goes back to pending, to be mailed again.
    const bool resubmit = draft.expectedStatus == QLatin1String("H");
    // SET lists every written column plus the status; a request on hold also gets mailsend reset
    // to 0.
    QStringList sets;
    for (const QString &c : columns)
        sets << QStringLiteral("%1 = :%1").arg(c);
    sets << QStringLiteral("request_status = :new_status");
    // In every other case, the status is kept as the form expected it.
    values.insert(QStringLiteral("new_status"), resubmit ? QStringLiteral("R") : draft.expectedStatus);
    if (resubmit)
        sets << QStringLiteral("mailsend = 0");
    values.insert(QStringLiteral("id"), draft.id);
    values.insert(QStringLiteral("expected"), draft.expectedStatus);
    // Only the copy that was read may be saved: a decision taken meanwhile wins.
    auto update = m_connection.run(QStringLiteral("UPDATE %1 SET %2 WHERE id = :id "
                                                  "AND request_status <=> BINARY :expected")
                                       .arg(table, sets.join(QStringLiteral(", "))),
                                   values, data::StatementKind::Write);
    if (!update.ok)
        return failed(m_connection, update.error);
    // <=> with BINARY matches the expected status null-safely and with letter case. If no row is
    // affected, the status or the row changed meanwhile and the save is refused.
    if (update.query.numRowsAffected() != 1)
        return ActionResult::refused(statusChangedText());
    return admin::finishChange(unit, m_connection, notStoredText, draft.id);
}

QString RequestsLogic::storedStatus(int id)
{
    auto r = m_connection.run(QStringLiteral("SELECT request_status FROM jos_qel_productrequests WHERE id = :id"),
                              {{QStringLiteral("id"), id}});
    if (!r.ok)
        throw data::DataError(QString(), r.error);
    // An id with no row gives an empty status; a failed read throws.
    return r.query.next() ? r.query.value(0).toString() : QString();
}

} // namespace requests
