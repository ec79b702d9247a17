/*
 * Holds the database side of delivery addresses: validating edited values, then creating, reading,
 * updating, deleting and copying rows of jos_vm_user_info, and reading or editing the single
 * address kept for each outside warehouse. Every write opens a data::Transaction, runs its
 * statements through the shared data::Connection and only returns done() when commit() reports
 * Stored; every earlier return leaves without committing. Reads and writes of ordinary addresses
 * are limited by the AddressScope passed to the constructor through visibleCondition() and
 * visibleValues(), while the role string decides who may edit warehouse rows or copy addresses.
 * checkAddress() runs before any create or update, so width and mandatory-field rules hold before
 * the server is reached.
 */
#include "orders/AddressLogic.h"

#include "data/CompactUuid.h"
#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/LikePattern.h"
#include "data/LocalTime.h"

#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>

namespace orders {

namespace {

// Index i in this list becomes the placeholder search<i> in addressSearchFilter, so reordering
// changes only names, not the result.
const QStringList searchColumns = {
    QStringLiteral("address_type_name"), QStringLiteral("company"), QStringLiteral("address_1"),
    QStringLiteral("address_2"), QStringLiteral("zip"), QStringLiteral("city"),
    QStringLiteral("first_name"), QStringLiteral("extra_field_1"), QStringLiteral("last_name")};

/// The columns a copy takes from its source row.
const QStringList copiedColumns = {
    QStringLiteral("address_type"), QStringLiteral("address_type_name"), QStringLiteral("company"),
    QStringLiteral("title"), QStringLiteral("last_name"), QStringLiteral("first_name"),
    QStringLiteral("middle_name"), QStringLiteral("phone_1"), QStringLiteral("phone_2"), QStringLiteral("fax"),
    QStringLiteral("address_1"), QStringLiteral("address_2"), QStringLiteral("city"), QStringLiteral("state"),
    QStringLiteral("country"), QStringLiteral("zip"), QStringLiteral("user_email"),
    QStringLiteral("extra_field_1"), QStringLiteral("extra_field_5"), QStringLiteral("cdate"),
    QStringLiteral("mdate"), QStringLiteral("perms"), QStringLiteral("country_id"), QStringLiteral("display"),
    QStringLiteral("kontakt"), QStringLiteral("sendercomment")};

/// Columns staff may change on a warehouse address.
const QStringList warehouseColumns = {
    QStringLiteral("address_type_name"), QStringLiteral("company"), QStringLiteral("first_name"),
    QStringLiteral("middle_name"), QStringLiteral("last_name"), QStringLiteral("address_1"),
    QStringLiteral("address_2"), QStringLiteral("zip"), QStringLiteral("city"), QStringLiteral("country"),
    QStringLiteral("phone_1"), QStringLiteral("fax"), QStringLiteral("user_email")};

// Maximum text lengths per column; checkAddress, updateWarehouseField and contactTooLongText all
// read them through addressColumnWidth.
const QHash<QString, int> &columnWidths()
{
    // Built once on first call and shared by every later call.
    static const QHash<QString, int> widths = {
        {QStringLiteral("address_type_name"), 32}, {QStringLiteral("company"), 64},
        {QStringLiteral("title"), 32},             {QStringLiteral("first_name"), 32},
        {QStringLiteral("middle_name"), 32},       {QStringLiteral("last_name"), 32},
        {QStringLiteral("phone_1"), 32},           {QStringLiteral("phone_2"), 32},
        {QStringLiteral("fax"), 32},               {QStringLiteral("address_1"), 64},
        {QStringLiteral("address_2"), 64},         {QStringLiteral("city"), 32},
        {QStringLiteral("state"), 32},             {QStringLiteral("zip"), 32},
        {QStringLiteral("country"), 32},           {QStringLiteral("user_email"), 255},
        {QStringLiteral("extra_field_1"), 255},    {QStringLiteral("kontakt"), 60},
        {QStringLiteral("sendercomment"), 200}};
    return widths;
}

/// Editor captions for the width message.
QString captionOf(const QString &column)
{
    // Captions used only to name a column in width messages.
    static const QHash<QString, QString> captions = {
        {QStringLiteral("address_type_name"), QStringLiteral("Reference")},
        {QStringLiteral("company"), QStringLiteral("Company")},
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("last_name"), QStringLiteral("Last Name")},
        {QStringLiteral("first_name"), QStringLiteral("First Name")},
        {QStringLiteral("middle_name"), QStringLiteral("Middle Name")},
        {QStringLiteral("address_1"), QStringLiteral("Address line 1")},
        {QStringLiteral("address_2"), QStringLiteral("Address line 2")},
        {QStringLiteral("zip"), QStringLiteral("Zip")},
        {QStringLiteral("city"), QStringLiteral("City")},
        {QStringLiteral("country"), QStringLiteral("Country")},
        {QStringLiteral("phone_1"), QStringLiteral("Phone number")},
        {QStringLiteral("fax"), QStringLiteral("Fax number")},
        {QStringLiteral("user_email"), QStringLiteral("Email adress")},
        {QStringLiteral("extra_field_1"), QStringLiteral("VAT code")},
        {QStringLiteral("sendercomment"), QStringLiteral("Extra Sendercomment")}};
    // A column without a caption is named by its own column name in the message.
    return captions.value(column, column);
}

/// The values as stored, by column (names of missing parts become empty text).
QList<std::pair<QString, QString>> storedColumns(const AddressValues &v)
{
    // Fields of AddressValues that are not listed here (such as permanent) are not stored through
    // this mapping; boundColumns adds extra_field_5 and kontakt separately.
    return {{QStringLiteral("address_type_name"), v.reference},
            {QStringLiteral("company"), v.company},
            {QStringLiteral("title"), v.title},
            {QStringLiteral("first_name"), v.firstName},
            {QStringLiteral("middle_name"), v.middleName},
            {QStringLiteral("last_name"), v.lastName},
            {QStringLiteral("address_1"), v.address1},
            {QStringLiteral("address_2"), v.address2},
            {QStringLiteral("zip"), v.zip},
            {QStringLiteral("city"), v.city},
            {QStringLiteral("country"), v.country},
            {QStringLiteral("phone_1"), v.phone},
            {QStringLiteral("fax"), v.fax},
            {QStringLiteral("extra_field_1"), v.vat},
            {QStringLiteral("user_email"), v.email},
            {QStringLiteral("sendercomment"), v.senderComment}};
}

// Produces the named values that createAddress and updateAddress bind, keyed by column name so
// that the same keys serve as placeholder names.
QVariantMap boundColumns(const AddressValues &v)
{
    QVariantMap values;
    // A null QString becomes empty text, so an untouched field is written as an empty string
    // instead of a database NULL.
    for (const auto &[column, text] : storedColumns(v))
        values.insert(column, text.isNull() ? QStringLiteral("") : text);
    // The stored flag is inverted: permanent true writes "N", false writes "Y"; readAddress reads
    // any value other than "Y" back as permanent.
    values.insert(QStringLiteral("extra_field_5"), v.permanent ? QStringLiteral("N") : QStringLiteral("Y"));
    // kontakt is always recomputed from the three name parts, so it cannot drift from them on
    // create or update.
    values.insert(QStringLiteral("kontakt"), composeKontakt(v.firstName, v.middleName, v.lastName));
    return values;
}

// Wraps a failed statement's error, turned into plain text, as a refusal.
AddressOutcome failed(const data::StatementResult &r)
{
    return AddressOutcome::refused(QStringLiteral("The address was not stored: %1").arg(data::plainErrorText(r.error)));
}

// An Unknown commit outcome gets its own result type because the row may already be stored; the
// caller must re-read rather than retry blindly.
AddressOutcome notCommitted(const data::Connection &connection, data::CommitOutcome outcome)
{
    if (outcome == data::CommitOutcome::Unknown)
        return AddressOutcome::unknownOutcome(
            QStringLiteral("The connection to the database was lost while the address was being stored; the change "
                           "may or may not have been stored. Please check the addresses, read again, before trying "
                           "again."));
    // Any other non-Stored outcome reports the connection's last error as a refusal.
    return AddressOutcome::refused(QStringLiteral("The address was not stored: %1").arg(data::plainErrorText(connection.lastError())));
}

// Shared by read, update and delete: a missing row and a row outside the scope give the same
// message and cannot be told apart.
QString goneText()
{
    return QStringLiteral("This address no longer exists or is not one of your addresses.");
}

} // namespace

// Only the exact roles "Limited Shopper" and "Shopper NoStock" are limited to their own rows;
// every other role, including an empty one, lists by region.
AddressScope AddressScope::forRole(const QString &role, int region, int userId)
{
    AddressScope scope;
    scope.ownRowsOnly = role == QLatin1String("Limited Shopper") || role == QLatin1String("Shopper NoStock");
    scope.region = region;
    scope.userId = userId;
    return scope;
}

// Both queries bind :region, but in the own-rows case it is compared against user_id, so the
// caller must bind the value that fits ownRowsOnly.
QString AddressScope::listSql() const
{
    return ownRowsOnly ? QStringLiteral("SELECT * from jos_vm_user_info where user_id = :region order by company")
                       : QStringLiteral("SELECT * from jos_vm_user_info where country_id = :region order by company");
}

// An empty search text returns an empty filter, meaning no extra condition at all.
SearchFilter addressSearchFilter(const QString &text)
{
    SearchFilter filter;
    if (text.isEmpty())
        return filter;
    // The same contains-pattern is bound once per column; Wildcards::Kept passes wildcard
    // characters typed by the user through.
    const QString pattern = data::LikePattern::contains(text, data::LikePattern::Wildcards::Kept);
    QStringList tests;
    // With the nine search columns this yields search0 to search8, all bound to one pattern, so a
    // row matches when any one column contains the text.
    for (int i = 0; i < searchColumns.size(); ++i) {
        const QString name = QStringLiteral("search%1").arg(i);
        tests << data::LikePattern::condition(searchColumns.at(i), name);
        filter.values.insert(name, pattern);
    }
    // The brackets keep the OR chain together when the caller joins this condition to others with
    // AND.
    filter.condition = QLatin1Char('(') + tests.join(QStringLiteral(" OR ")) + QLatin1Char(')');
    return filter;
}

// First and last names are trimmed, the middle name is taken as given; e.g. " Ann ", "B", "Lee "
// gives "Ann B Lee", and an empty middle name gives "Ann Lee".
QString composeKontakt(const QString &first, const QString &middle, const QString &last)
{
    QString kontakt;
    const QString f = first.trimmed();
    if (!f.isEmpty())
        kontakt += f + QLatin1Char(' ');
    if (!middle.isEmpty())
        kontakt += middle + QLatin1Char(' ');
    kontakt += last.trimmed();
    return kontakt;
}

// Unknown columns give -1, which callers treat as having no width limit.
int addressColumnWidth(const QString &column)
{
    return columnWidths().value(column, -1);
}

// The limit shown comes from the kontakt width, 60 characters.
QString contactTooLongText()
{
    return QStringLiteral("First, middle and last name together are too long for the contact name "
                          "(at most %1 characters). Please shorten them.")
        .arg(addressColumnWidth(QStringLiteral("kontakt")));
}

QString missingWarehouseText()
{
    return QStringLiteral("Address for this external warehouse missing, please ask for Support");
}

QString duplicateWarehouseText()
{
    return QStringLiteral("More than one address for this external warehouse, please ask for Support");
}

// Checks run in a fixed order and only the first problem is returned; an empty result means the
// values may be stored.
QString checkAddress(const AddressValues &v)
{
    // At least one of company or last name is needed; both are judged after trimming, so blanks
    // alone count as empty.
    if (v.company.trimmed().isEmpty() && v.lastName.trimmed().isEmpty())
        return QStringLiteral("Either Company or Lastname should be filled in.");
    // The e-mail only has to contain an '@' after trimming; no other form check is made.
    if (v.address1.trimmed().isEmpty() || v.zip.trimmed().isEmpty() || v.city.trimmed().isEmpty()
        || v.country.trimmed().isEmpty() || v.phone.trimmed().isEmpty() || v.email.trimmed().isEmpty()
        || !v.email.trimmed().contains(QLatin1Char('@')))
        return QStringLiteral("Address, Zip,City, Country, Phone, Email address should be filled with correct data.");
    // The editors hold no more than their columns; values from elsewhere
    // are refused here rather than by the server.
    for (const auto &[column, text] : storedColumns(v)) {
        // Columns without a known width are skipped, and the size is measured on the untrimmed
        // text.
        const int width = addressColumnWidth(column);
        if (width > 0 && text.size() > width)
            return QStringLiteral("%1 may hold at most %2 characters.").arg(captionOf(column)).arg(width);
    }
    // kontakt has no editor of its own, so its length is checked separately on the composed name;
    // e.g. first, middle and last names of 30, 10 and 25 characters compose to 67 characters with
    // spaces, above 60, and are refused.
    if (composeKontakt(v.firstName, v.middleName, v.lastName).size() > addressColumnWidth(QStringLiteral("kontakt")))
        return contactTooLongText();
    return QString();
}

// Only the presence of an '@' is tested; an empty address therefore never allows checkout.
bool emailAllowsCheckout(const QString &email)
{
    return email.contains(QLatin1Char('@'));
}

AddressLogic::AddressLogic(data::Connection &connection, const AddressScope &scope, const QString &role)
    : m_connection(connection)
    , m_scope(scope)
    , m_role(role)
{
}

// Any role containing "Shopper" or "Manager", or exactly "Viewer" or "Warehouse Admin", is
// refused; every other role, including an empty one, may edit.
bool AddressLogic::mayEditWarehouse(const QString &role)
{
    return !role.contains(QLatin1String("Shopper")) && !role.contains(QLatin1String("Manager"))
           && role != QLatin1String("Viewer") && role != QLatin1String("Warehouse Admin");
}

// Used with the :scopeValue binding from visibleValues(); both follow ownRowsOnly, so they must
// always be used together.
QString AddressLogic::visibleCondition() const
{
    return m_scope.ownRowsOnly ? QStringLiteral("user_id = :scopeValue") : QStringLiteral("country_id = :scopeValue");
}

QVariantMap AddressLogic::visibleValues() const
{
    return {{QStringLiteral("scopeValue"), m_scope.listParameter()}};
}

// Validation and the region check come before the transaction, so a refused address never touches
// the database.
AddressOutcome AddressLogic::createAddress(const AddressValues &values, int region)
{
    const QString problem = checkAddress(values);
    if (!problem.isEmpty())
        return AddressOutcome::refused(problem);
    if (region < 1)
        return AddressOutcome::refused(QStringLiteral("Please choose one region first."));

    // The key comes from the server's UUID() inside the same transaction and is compacted before
    // it is used as user_info_id.
    data::Transaction unit(m_connection);
    auto uuid = m_connection.run(QStringLiteral("SELECT UUID() AS UUID"));
    if (!uuid || !uuid.query.next())
        return failed(uuid);
    const QString id = data::compactUuid(uuid.query.value(0).toString());
    // The same local time is used for both cdate and mdate.
    const qint64 now = data::localUnixTime();

    // The fixed columns are added after boundColumns, so they overwrite any same-named key; e.g.
    // address_type is always "ST" and display always 0 for a new address.
    QVariantMap bound = boundColumns(values);
    QStringList columns = bound.keys();
    bound.insert(QStringLiteral("user_info_id"), id);
    bound.insert(QStringLiteral("user_id"), m_scope.userId);
    bound.insert(QStringLiteral("address_type"), QStringLiteral("ST"));
    bound.insert(QStringLiteral("cdate"), now);
    bound.insert(QStringLiteral("mdate"), now);
    bound.insert(QStringLiteral("display"), 0);
    bound.insert(QStringLiteral("country_id"), region);
    // Column list and placeholder list are both taken from the sorted map keys, so each column
    // lines up with its own placeholder.
    columns = bound.keys();
    QStringList placeholders;
    for (const QString &c : std::as_const(columns))
        placeholders << QLatin1Char(':') + c;
    auto insert = m_connection.run(QStringLiteral("INSERT INTO jos_vm_user_info (%1) VALUES (%2)")
                                       .arg(columns.join(QStringLiteral(", ")), placeholders.join(QStringLiteral(", "))),
                                   bound, data::StatementKind::Write);
    if (!insert)
        return failed(insert);
    // The new id is returned only once the commit is reported as stored.
    if (const data::CommitOutcome stored = unit.commit(); stored != data::CommitOutcome::Stored)
        return notCommitted(m_connection, stored);
    return AddressOutcome::done(id);
}

// Fills v only when a visible row is found; on failure v keeps whatever it held before.
AddressOutcome AddressLogic::readAddress(const QString &id, AddressValues &v)
{
    QVariantMap bound = visibleValues();
    bound.insert(QStringLiteral("id"), id);
    auto r = m_connection.run(QStringLiteral("SELECT * FROM jos_vm_user_info WHERE user_info_id = :id AND %1")
                                  .arg(visibleCondition()),
                              bound);
    if (!r)
        return failed(r);
    if (!r.query.next())
        return AddressOutcome::refused(goneText());
    // Each column is read by name, so a column missing from the row gives empty text rather than
    // an error.
    auto text = [&](const char *column) { return r.query.value(QString::fromLatin1(column)).toString(); };
    v.reference = text("address_type_name");
    v.company = text("company");
    v.title = text("title");
    v.lastName = text("last_name");
    v.firstName = text("first_name");
    v.middleName = text("middle_name");
    v.address1 = text("address_1");
    v.address2 = text("address_2");
    v.zip = text("zip");
    v.city = text("city");
    v.country = text("country");
    v.phone = text("phone_1");
    v.fax = text("fax");
    v.email = text("user_email");
    v.vat = text("extra_field_1");
    v.senderComment = text("sendercomment");
    // Anything other than "Y", an empty value included, is read as permanent, matching the
    // inversion in boundColumns.
    v.permanent = text("extra_field_5") != QLatin1String("Y");
    return AddressOutcome::done(id);
}

AddressOutcome AddressLogic::updateAddress(const QString &id, const AddressValues &values)
{
    const QString problem = checkAddress(values);
    if (!problem.isEmpty())
        return AddressOutcome::refused(problem);

    // The row is locked with FOR UPDATE inside the transaction, so the scope check and the
    // following update see the same row.
    data::Transaction unit(m_connection);
    QVariantMap key = visibleValues();
    key.insert(QStringLiteral("id"), id);
    auto lock = m_connection.run(QStringLiteral("SELECT user_info_id FROM jos_vm_user_info "
                                                "WHERE user_info_id = :id AND %1 FOR UPDATE")
                                     .arg(visibleCondition()),
                                 key);
    if (!lock)
        return failed(lock);
    // A row that is gone or outside the scope ends here before any write, with the transaction
    // left uncommitted.
    if (!lock.query.next())
        return AddressOutcome::refused(goneText());

    // Every stored column, kontakt and extra_field_5 included, is rewritten; the other columns of
    // the row keep their values.
    QVariantMap bound = boundColumns(values);
    QStringList sets;
    for (auto it = bound.cbegin(); it != bound.cend(); ++it)
        sets << QStringLiteral("%1 = :%1").arg(it.key());
    bound.insert(QStringLiteral("id"), id);
    // The update filters on the id alone because the locked select above has already confirmed the
    // row is in scope.
    auto update = m_connection.run(QStringLiteral("UPDATE jos_vm_user_info SET %1 WHERE user_info_id = :id")
                                       .arg(sets.join(QStringLiteral(", "))),
                                   bound, data::StatementKind::Write);
    if (!update)
        return failed(update);
    if (const data::CommitOutcome stored = unit.commit(); stored != data::CommitOutcome::Stored)
        return notCommitted(m_connection, stored);
    return AddressOutcome::done(id);
}

AddressOutcome AddressLogic::deleteAddress(const QString &id)
{
    // Scope and id are tested in the DELETE itself, so no separate lookup is needed.
    data::Transaction unit(m_connection);
    QVariantMap bound = visibleValues();
    bound.insert(QStringLiteral("id"), id);
    auto del = m_connection.run(QStringLiteral("DELETE FROM jos_vm_user_info WHERE user_info_id = :id AND %1")
                                    .arg(visibleCondition()),
                                bound, data::StatementKind::Write);
    if (!del)
        return failed(del);
    // Zero affected rows means the address is gone or not visible; the function then returns
    // without committing.
    if (del.query.numRowsAffected() != 1)
        return AddressOutcome::refused(goneText());
    if (const data::CommitOutcome stored = unit.commit(); stored != data::CommitOutcome::Stored)
        return notCommitted(m_connection, stored);
    return AddressOutcome::done(id);
}

AddressOutcome AddressLogic::warehouseAddress(int region)
{
    // Warehouse addresses are kept under the negated region id; e.g. region 7 looks for country_id
    // -7. LIMIT 2 is enough to tell none, one and several apart.
    auto r = m_connection.run(QStringLiteral("SELECT user_info_id FROM jos_vm_user_info WHERE country_id = :region "
                                             "LIMIT 2"),
                              {{QStringLiteral("region"), -region}});
    if (!r)
        return failed(r);
    QStringList ids;
    while (r.query.next())
        ids << r.query.value(0).toString();
    // A region below 1 is refused as missing whatever the query found.
    if (ids.isEmpty() || region < 1)
        return AddressOutcome::refused(missingWarehouseText());
    if (ids.size() > 1)
        return AddressOutcome::refused(duplicateWarehouseText());
    // The count 1 marks exactly one address found.
    return AddressOutcome::done(ids.first(), 1);
}

// On a failed read the list is empty and *error is set when a pointer was given; an empty list
// with no error just means no region has external_stock = 1.
QList<WarehouseRegion> AddressLogic::externalWarehouses(QString *error)
{
    QList<WarehouseRegion> regions;
    auto r = m_connection.run(QStringLiteral("select country_id, country_name, country_email from jos_country "
                                             "where external_stock = 1 order by country_name"));
    if (!r) {
        if (error)
            *error = QStringLiteral("The outside warehouses could not be read: %1.").arg(data::plainErrorText(r.error));
        return regions;
    }
    while (r.query.next())
        regions.append({r.query.value(0).toInt(), r.query.value(1).toString(), r.query.value(2).toString()});
    return regions;
}

AddressOutcome AddressLogic::readWarehouse(int region, QVariantMap &row)
{
    // Cleared first so that a caller never sees values from an earlier region after a failure.
    row.clear();
    AddressOutcome found = warehouseAddress(region);
    if (!found)
        return found;
    // The second read takes every column, copied into row under its field name, so the dialog can
    // show whatever the table holds.
    auto r = m_connection.run(QStringLiteral("SELECT * FROM jos_vm_user_info WHERE user_info_id = :id"),
                              {{QStringLiteral("id"), found.id}});
    if (!r)
        return failed(r);
    if (!r.query.next())
        return AddressOutcome::refused(missingWarehouseText());
    const QSqlRecord record = r.query.record();
    for (int i = 0; i < record.count(); ++i)
        row.insert(record.fieldName(i), r.query.value(i));
    return found;
}

// Edits one column of a warehouse address and rewrites kontakt in the same statement, so the
// contact name follows any change of a name part.
AddressOutcome AddressLogic::updateWarehouseField(int region, const QString &id, const QString &column,
                                                  const QString &value)
{
    if (!mayEditWarehouse(m_role))
        return AddressOutcome::refused(QStringLiteral("Your role does not allow this change."));
    // The column name is put into the statement text below, so only names from warehouseColumns
    // may get that far.
    if (!warehouseColumns.contains(column))
        return AddressOutcome::refused(QStringLiteral("This field cannot be changed here."));
    const int width = addressColumnWidth(column);
    if (width > 0 && value.size() > width)
        return AddressOutcome::refused(QStringLiteral("%1 may hold at most %2 characters.").arg(captionOf(column)).arg(width));

    data::Transaction unit(m_connection);
    // The key pairs the id with the negated region, so only the address of that very warehouse can
    // be locked and changed.
    const QVariantMap key{{QStringLiteral("id"), id}, {QStringLiteral("region"), -region}};
    auto lock = m_connection.run(QStringLiteral("SELECT first_name, middle_name, last_name FROM jos_vm_user_info "
                                                "WHERE user_info_id = :id AND country_id = :region FOR UPDATE"),
                                 key);
    if (!lock)
        return failed(lock);
    if (!lock.query.next())
        return AddressOutcome::refused(missingWarehouseText());
    // The current name parts are read under the lock and the edited one is replaced, so kontakt is
    // composed from the values the row will hold after the update.
    QString first = lock.query.value(0).toString();
    QString middle = lock.query.value(1).toString();
    QString last = lock.query.value(2).toString();
    if (column == QLatin1String("first_name"))
        first = value;
    else if (column == QLatin1String("middle_name"))
        middle = value;
    else if (column == QLatin1String("last_name"))
        last = value;
    // E.g. changing last_name to a 40-character name while first_name holds 25 characters gives 66
    // characters and is refused before any write.
    const QString kontakt = composeKontakt(first, middle, last);
    if (kontakt.size() > addressColumnWidth(QStringLiteral("kontakt")))
        return AddressOutcome::refused(contactTooLongText());

    QVariantMap bound = key;
    bound.insert(QStringLiteral("value"), value);
    bound.insert(QStringLiteral("kontakt"), kontakt);
    auto update = m_connection.run(QStringLiteral("UPDATE jos_vm_user_info SET %1 = :value, kontakt = :kontakt "
                                                  "WHERE user_info_id = :id AND country_id = :region")
                                       .arg(column),
                                   bound, data::StatementKind::Write);
    if (!update)
        return failed(update);
    if (const data::CommitOutcome stored = unit.commit(); stored != data::CommitOutcome::Stored)
        return notCommitted(m_connection, stored);
    return AddressOutcome::done(id);
}

// Only the exact role "Shop Administrator" may copy; the target user is checked before the list of
// ids, and an empty list returns a count of 0 without opening a transaction.
AddressOutcome AddressLogic::copyAddresses(const QStringList &ids, int targetUserId)
{
    if (m_role != QLatin1String("Shop Administrator"))
        return AddressOutcome::refused(QStringLiteral("Your role does not allow this change."));
    if (targetUserId <= 0)
        return AddressOutcome::refused(QStringLiteral("Please select 1 user first"));
    if (ids.isEmpty())
        return AddressOutcome::done(QString(), 0);

    data::Transaction unit(m_connection);
    // The target user's existence is checked inside the same transaction as the insert.
    auto target = m_connection.run(QStringLiteral("SELECT id FROM jos_users WHERE id = :id"),
                                   {{QStringLiteral("id"), targetUserId}});
    if (!target)
        return failed(target);
    if (!target.query.next())
        return AddressOutcome::refused(QStringLiteral("This user no longer exists."));

    // One statement for all: every copy gets its own key from the server.
    QVariantMap bound{{QStringLiteral("target"), targetUserId}};
    QStringList placeholders;
    // Each source id gets its own placeholder id0, id1 and so on, all placed in one IN list.
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = QStringLiteral("id%1").arg(i);
        placeholders << QLatin1Char(':') + name;
        bound.insert(name, ids.at(i));
    }
    const QString columns = copiedColumns.join(QStringLiteral(", "));
    // The server filters the sources: only "ST" rows with a positive country_id are copied, so
    // warehouse addresses (negative country_id) and unknown ids are silently skipped.
    auto insert = m_connection.run(
        QStringLiteral("INSERT INTO jos_vm_user_info (user_info_id, user_id, %1) "
                       "SELECT REPLACE(UUID(), '-', ''), :target, %1 FROM jos_vm_user_info "
                       "WHERE user_info_id IN (%2) AND address_type = 'ST' AND country_id > 0")
            .arg(columns, placeholders.join(QStringLiteral(", "))),
        bound, data::StatementKind::Write);
    if (!insert)
        return failed(insert);
    // The returned count can be below ids.size(); e.g. three ids of which one is a warehouse
    // address copy two rows.
    const int copied = insert.query.numRowsAffected();
    if (const data::CommitOutcome stored = unit.commit(); stored != data::CommitOutcome::Stored)
        return notCommitted(m_connection, stored);
    return AddressOutcome::done(QString(), copied);
}

} // namespace orders
