/*
 * Keeps the rows of a statement read through a Connection, or of an in-memory table, behind a
 * current-row cursor, and writes edits back as INSERT, UPDATE and DELETE statements. open, refresh
 * and masterMoved all go through fetch. fetch joins the base statement, the filter and the master
 * link condition, binds their values, runs the statement and passes the rows to replaceRows.
 * replaceRows sorts them, places the cursor and makes every detail dataset follow. Edits go from
 * edit or append, through setValue into a buffer, to post, which writes only the changed columns
 * and checks that no other user changed them meanwhile. A master and its details point at each
 * other, and each side drops its pointers when destroyed.
 */
#include "data/Dataset.h"

#include "data/ChangedMeanwhile.h"

#include "data/Connection.h"
#include "data/SqlText.h"
#include "data/StatementRunner.h"

#include <QRegularExpression>
#include <QSqlField>
#include <QSqlQuery>

#include <algorithm>

namespace data {

namespace {

// Prefixes keep filter, link and key-lookup placeholders apart from the statement's own, so
// boundValues can tell where a value comes from: ":flt_id" is bound to filterValues["id"].
const QString FilterPrefix = QStringLiteral("flt_");
const QString LinkPrefix = QStringLiteral("lnk_");
const QString KeyPrefix = QStringLiteral("key_");

// Backticks round a name, with any backtick inside doubled: a`b becomes `a``b`.
QString quoteName(const QString &name)
{
    QString n = name;
    n.replace(u'`', QStringLiteral("``"));
    return u'`' + n + u'`';
}

/// Values as screens expect them: the driver hands one-byte integers
/// (TINYINT, booleans) over as characters.
QVariant normalised(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        // A NULL one-byte value stays NULL but is typed Int, so a screen sees the same type
        // whether or not the value is set.
        return v.isNull() ? QVariant(QMetaType(QMetaType::Int)) : QVariant(v.toInt());
    default:
        return v;
    }
}

// locate's test for one column. NULL matches only NULL. When either side is text and the row value
// is not, the wanted text is read as a number: row 42 matches "42.0", and text that is no number
// matches nothing. Two texts compare whole or, with partialKey, as a prefix, with letter case as
// the options say. Any other pair uses QVariant equality.
bool sameValue(const QVariant &rowValue, const QVariant &wanted, LocateOptions options)
{
    if (rowValue.isNull() || wanted.isNull())
        return rowValue.isNull() && wanted.isNull();
    const bool textual = rowValue.metaType().id() == QMetaType::QString
        || wanted.metaType().id() == QMetaType::QString;
    if (textual) {
        const QString a = rowValue.toString();
        const QString b = wanted.toString();
        const Qt::CaseSensitivity cs = options.caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        const bool numericRow = rowValue.metaType().id() != QMetaType::QString;
        if (numericRow) {  // a number searched by its text
            bool ok = false;
            const double d = b.toDouble(&ok);
            return ok && rowValue.toDouble() == d;
        }
        return options.partialKey ? a.startsWith(b, cs) : a.compare(b, cs) == 0;
    }
    return rowValue == wanted;
}

/// Equal as stored: NULL only equals NULL, and text compares letter by
/// letter (a change of letter case is a change).
bool identical(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return a == b;
}

// Sort order: NULL before any value, two NULLs not less. Values that QVariant cannot order are
// less in neither direction, so they keep their place in a stable sort.
bool lessThan(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && !b.isNull();
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

} // namespace

// The connection may be null, and then fetch throws. The dataset listens for the end of each
// transaction so that unitEnded can re-read rows written in a unit that was not stored.
Dataset::Dataset(Connection *connection, const QString &name, DatasetKind kind, QObject *parent)
    : QObject(parent)
    , m_connection(connection)
    , m_kind(kind)
{
    setObjectName(name);
    if (m_connection) {
        connect(m_connection, &Connection::transactionEnded, this,
                [this](CommitOutcome outcome) { unitEnded(int(outcome)); });
    }
}

// The texts a user is shown when post finds that the row it wrote to is no longer there as it was
// read.
QString Dataset::rowGoneText()
{
    return QStringLiteral("Your change was not saved: another user has deleted this row meanwhile. "
                          "The rows have been read again.");
}

QString Dataset::rowChangedOrGoneText()
{
    return QStringLiteral("Your change was not saved: another user has changed or deleted this row meanwhile. "
                          "The rows have been read again.");
}

// Thrown when the row was found again, changed, and has been re-read.
QString rowChangedText()
{
    return QStringLiteral("Your change was not saved: another user has changed this row meanwhile. "
                          "The row has been read again; make your change again if it is still needed.");
}

// A write counts only inside a transaction. Outside one the statement stands on its own, and
// nothing needs undoing on screen.
void Dataset::notePostedInUnit()
{
    if (m_connection && m_connection->inTransaction())
        m_postedInUnit = true;
}

// Each unit end reaches every dataset, so only a dataset that wrote in the unit reacts. The flag
// is cleared first so that a later unit end does not repeat the re-read. A stored unit, or a
// closed dataset, needs nothing. Otherwise a pending edit is dropped and the rows are read again,
// keeping the current row.
void Dataset::unitEnded(int outcome)
{
    if (!m_postedInUnit)
        return;
    m_postedInUnit = false;
    if (CommitOutcome(outcome) == CommitOutcome::Stored || !isOpen())
        return;
    // The rows hold what the unit wrote; show what is stored instead. This
    // runs as the unit's scope ends, so it must not throw.
    try {
        if (m_state == State::Edit || m_state == State::Insert)
            cancel();
        fetch(m_current);
    } catch (const DataError &e) {
        qWarning("%s", e.what());
        close();  // better no rows than rows that were never stored
    }
}

// An in-memory table: its fields come from the given list. Positive widths are kept under
// lowercased names, where coerce uses them to cut text and columnWidth reports them.
Dataset::Dataset(const QString &name, const QList<MemField> &fields, const QStringList &sortFields,
                 QObject *parent)
    : QObject(parent)
    , m_kind(DatasetKind::MemTable)
    , m_sortFields(sortFields)
{
    setObjectName(name);
    for (const MemField &f : fields) {
        m_fields.append(QSqlField(f.name, QMetaType(f.type)));
        if (f.width > 0)
            m_memWidths.insert(f.name.toLower(), f.width);
    }
    for (int i = 0; i < m_fields.count(); ++i)
        m_fieldIndex.insert(m_fields.fieldName(i).toLower(), i);
}

// Unlinks both directions, so that neither a master nor a detail keeps a pointer to this dataset
// once it is gone.
Dataset::~Dataset()
{
    if (m_master)
        m_master->m_details.removeAll(this);
    for (Dataset *d : std::as_const(m_details))
        d->m_master = nullptr;
}

// Always throws; the dataset's name goes into the error's text.
void Dataset::fail(const QString &message) const
{
    throw DataError(name(), message);
}

void Dataset::fail(const QSqlError &error) const
{
    throw DataError(name(), error);
}

// --- statement, parameters, filter -------------------------------------

void Dataset::setSql(const QString &sql)
{
    // Only a different statement closes the dataset; setting the same text leaves the rows as they
    // are.
    if (m_sql == sql)
        return;
    close();
    m_sql = sql;
}

QString Dataset::effectiveSql() const
{
    return effectiveSql(m_filter);
}

// The base statement, then the filter with its placeholders prefixed, then the master link
// condition, each joined by AND.
QString Dataset::effectiveSql(const QString &filter) const
{
    QString sql = m_sql;
    if (!filter.isEmpty())
        sql = SqlText::andCondition(sql, SqlText::prefixPlaceholders(filter, FilterPrefix));
    const QString link = linkCondition();
    if (!link.isEmpty())
        sql = SqlText::andCondition(sql, link);
    return sql;
}

// Stores the value only; it is bound at the next fetch, which setParamAndRequery starts at once.
void Dataset::setParam(const QString &name, const QVariant &value)
{
    m_params.insert(name, value);
}

void Dataset::setParamAndRequery(const QString &name, const QVariant &value)
{
    setParam(name, value);
    requery();
}

// An open dataset re-reads at once through refresh, which first posts any pending edit.
void Dataset::setFilter(const QString &condition, const QVariantMap &values)
{
    if (m_kind == DatasetKind::MemTable)
        fail(QStringLiteral("an in-memory table has no filter condition"));
    m_filter = condition.trimmed();
    m_filterValues = values;
    if (isOpen())
        refresh();
}

// Builds the statement that this condition would give, with its bound values, and hands it to the
// connection. The dataset's own filter is left unchanged. An in-memory table, a missing connection
// or an empty statement does nothing.
void Dataset::sendAhead(const QString &condition, const QVariantMap &values)
{
    if (m_kind == DatasetKind::MemTable || !m_connection || m_sql.trimmed().isEmpty())
        return;
    const QString sql = effectiveSql(condition.trimmed());
    m_connection->sendAhead(sql, boundValues(sql, values));
}

// Sorts the rows held now, with no round trip. A pending edit is posted first because sorting
// moves rows, and the cursor then goes to the first row. On a closed or empty dataset the fields
// are only stored, and replaceRows applies them at the next read.
void Dataset::setSortFields(const QStringList &fields)
{
    m_sortFields = fields;
    if (isOpen() && !m_rows.isEmpty()) {
        postIfEditing();
        emit aboutToReset();
        sortRows();
        emit reset();
        setCurrent(0);
    }
}

QVariantMap Dataset::boundValues(const QString &sql) const
{
    return boundValues(sql, m_filterValues);
}

// Each placeholder takes its value from one source, tried in order: a flt_ name with a filter
// value, then a link value, then the parameters. A name found nowhere is bound to an invalid
// QVariant. A flt_ name whose filter has no such value falls through to the later sources.
QVariantMap Dataset::boundValues(const QString &sql, const QVariantMap &filterValues) const
{
    const QVariantMap link = linkValues();
    QVariantMap values;
    for (const QString &name : SqlText::placeholderNames(sql)) {
        if (name.startsWith(FilterPrefix) && filterValues.contains(name.mid(FilterPrefix.size())))
            values.insert(name, filterValues.value(name.mid(FilterPrefix.size())));
        else if (link.contains(name))
            values.insert(name, link.value(name));
        else
            values.insert(name, m_params.value(name));
    }
    return values;
}

// --- master / detail ---------------------------------------------------

void Dataset::setMaster(Dataset *master, const QStringList &masterFields, const QStringList &detailFields)
{
    // The dataset joins the master's details only when there is a master and at least one field
    // pair. The remembered link values are cleared, so the next masterMoved differs and re-reads;
    // setMaster itself reads nothing.
    Q_ASSERT(masterFields.size() == detailFields.size());
    if (m_master)
        m_master->m_details.removeAll(this);
    m_master = master;
    m_masterFields = masterFields;
    m_detailFields = detailFields;
    m_linkedValues.clear();
    if (m_master && !m_masterFields.isEmpty())
        m_master->m_details.append(this);
}

// One equality for each detail field that the statement does not already use as a placeholder.
// With detail field order_id and no :order_id in the statement this gives "order_id = :lnk_0".
// When the statement has :order_id, linkValues binds the master value by that name instead.
QString Dataset::linkCondition() const
{
    if (!m_master || m_masterFields.isEmpty())
        return QString();
    const QStringList placeholders = SqlText::placeholderNames(m_sql);
    QStringList parts;
    for (int i = 0; i < m_detailFields.size(); ++i) {
        if (!placeholders.contains(m_detailFields.at(i)))
            parts << QStringLiteral("%1 = :%2%3").arg(m_detailFields.at(i), LinkPrefix).arg(i);
    }
    return parts.join(QStringLiteral(" AND "));
}

// Master values when the master is open on a row, otherwise NULLs. The names match those that
// linkCondition and the statement use.
QVariantMap Dataset::linkValues() const
{
    QVariantMap values;
    if (!m_master || m_masterFields.isEmpty())
        return values;
    const QStringList placeholders = SqlText::placeholderNames(m_sql);
    const bool hasRow = m_master->isOpen() && m_master->recNo() >= 0;
    for (int i = 0; i < m_masterFields.size(); ++i) {
        const QVariant v = hasRow ? m_master->value(m_masterFields.at(i)) : QVariant();
        if (placeholders.contains(m_detailFields.at(i)))
            values.insert(m_detailFields.at(i), v);
        else
            values.insert(LinkPrefix + QString::number(i), v);
    }
    return values;
}

// Re-reads only when the master's link values differ from those of the last fetch. A pending edit
// is cancelled, not posted. When the master has no row and the fields are already known, the rows
// are emptied without asking the server. Otherwise fetch(-1) reads the new detail rows and starts
// at the first one.
void Dataset::masterMoved()
{
    if (!isOpen())
        return;
    QVariantList now;
    const bool hasRow = m_master->isOpen() && m_master->recNo() >= 0;
    for (const QString &f : std::as_const(m_masterFields))
        now << (hasRow ? m_master->value(f) : QVariant());
    if (now == m_linkedValues)
        return;
    if (state() == State::Edit || state() == State::Insert)
        cancel();
    if (!hasRow && m_fields.count() > 0) {  // nothing to show: no round trip
        m_linkedValues = now;
        replaceRows(m_fields, RowStore(), 0);
        return;
    }
    fetch(-1);
}

// --- open / close ------------------------------------------------------

void Dataset::open()
{
    // An in-memory table opens empty. A statement's rows come from fetch, which also sets the
    // Browse state.
    if (isOpen())
        return;
    if (m_kind == DatasetKind::MemTable) {
        emit aboutToReset();
        m_rows.clear();
        m_state = State::Browse;
        emit reset();
        first();
        emit stateChanged();
        return;
    }
    fetch(-1);
    emit stateChanged();
}

// A pending edit is cancelled, not written. The details are told afterwards so that they empty
// too.
void Dataset::close()
{
    if (!isOpen())
        return;
    if (m_state == State::Edit || m_state == State::Insert)
        cancel();
    emit aboutToReset();
    m_rows.clear();
    m_current = -1;
    m_eof = m_bof = true;
    m_linkedValues.clear();
    m_state = State::Inactive;
    emit reset();
    emit currentRowChanged(-1);
    emit stateChanged();
    for (Dataset *d : std::as_const(m_details))
        d->masterMoved();
}

// A closed dataset opens instead. A pending edit is posted before re-reading. An in-memory table
// has nothing to read again, so only the post happens.
void Dataset::refresh()
{
    if (!isOpen()) {
        open();
        return;
    }
    postIfEditing();
    if (m_kind == DatasetKind::MemTable)
        return;
    fetch(m_current);
}

void Dataset::requery()
{
    if (isOpen())
        refresh();
    else
        open();
}

// keepRow -1 puts the cursor on the first row. Otherwise the current row is looked up again by its
// key after the read. Example: row 5 with id 17 comes back at index 3, so row 3 becomes current.
// When the key is not found, or not known, index 5 is kept, and replaceRows clamps it to the last
// row.
void Dataset::fetch(int keepRow)
{
    if (!m_connection)
        fail(QStringLiteral("no connection"));
    if (m_sql.trimmed().isEmpty())
        fail(QStringLiteral("no statement"));

    // Remember the current row by its key, where the key is known without
    // asking the server.
    QVariantList keyValues;
    QStringList keys;
    if (keepRow >= 0 && keepRow < m_rows.size()) {
        // Key values are taken only when the key is known without a query, because keyColumns may
        // have to ask the server for the table's columns.
        if (!m_keyFields.isEmpty() || m_tableInfoLoaded)
            keys = keyColumns();
        for (const QString &k : std::as_const(keys))
            keyValues << m_rows.value(keepRow, fieldIndex(k));
    }

    const QString sql = effectiveSql();
    // fail throws, so from here on the statement has succeeded.
    StatementResult r = m_connection->run(sql, boundValues(sql), StatementKind::Read);
    if (!r)
        fail(r.error);
    const QSqlRecord rec = r.query.record();
    RowStore rows;
    if (std::shared_ptr<const FetchedRows> fetched = fetchedRows(r.query)) {
        rows.assign(std::move(fetched));  // shared with the result: no value is copied
    } else {
        const int n = rec.count();
        QList<QVariantList> values;
        while (r.query.next()) {
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row << normalised(r.query.value(i));
            values << row;
        }
        rows.assign(std::move(values));
    }
    // Remembered so that masterMoved can skip a read when the master's link values have not
    // changed.
    QVariantList linked;
    if (m_master) {
        const bool hasRow = m_master->isOpen() && m_master->recNo() >= 0;
        for (const QString &f : std::as_const(m_masterFields))
            linked << (hasRow ? m_master->value(f) : QVariant());
    }
    m_linkedValues = linked;

    int target = 0;
    // A dataset that was not yet open starts at its first row, even when a row to keep is given.
    if (isOpen() && keepRow >= 0) {
        target = -1;
        if (!keys.isEmpty()) {
            QList<int> keyColumnsNow;
            for (const QString &k : std::as_const(keys))
                keyColumnsNow << rec.indexOf(k);
            for (int i = 0; i < rows.size() && target < 0; ++i) {
                bool all = true;
                for (int k = 0; k < keys.size() && all; ++k)
                    all = rows.value(i, keyColumnsNow.at(k)) == keyValues.at(k);
                if (all)
                    target = i;
            }
        }
        if (target < 0)
            target = keepRow;
    }
    replaceRows(rec, rows, target);
}

// Rebuilds the lowercased name index, sorts when sort fields are set, and clamps the target:
// target 7 with 5 rows gives row 4, and no rows gives -1. bof is set when the cursor is on the
// first row or nowhere; eof is set only when there are no rows. Every detail then follows the new
// current row.
void Dataset::replaceRows(const QSqlRecord &fields, RowStore rows, int target)
{
    emit aboutToReset();
    m_fields = fields;
    m_fieldIndex.clear();
    for (int i = 0; i < m_fields.count(); ++i)
        m_fieldIndex.insert(m_fields.fieldName(i).toLower(), i);
    m_rows = std::move(rows);
    if (!m_sortFields.isEmpty())
        sortRows();
    m_current = m_rows.isEmpty() ? -1 : qBound(0, target, int(m_rows.size()) - 1);
    m_bof = m_current <= 0;
    m_eof = m_rows.isEmpty();
    m_state = State::Browse;
    emit reset();
    emit currentRowChanged(m_current);
    for (Dataset *d : std::as_const(m_details))
        d->masterMoved();
}

// stateChanged is emitted only when the state really changes.
void Dataset::setState(State state)
{
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged();
}

// --- rows and the current row ------------------------------------------

QStringList Dataset::fieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_fields.count(); ++i)
        names << m_fields.fieldName(i);
    return names;
}

// Names are matched without regard to letter case; an unknown name gives -1.
int Dataset::fieldIndex(const QString &field) const
{
    return m_fieldIndex.value(field.toLower(), -1);
}

// Clamps: past the end goes to the last row, a negative index goes to row 0 when there are rows,
// and no rows gives -1. Signals and detail updates happen only when the index changes. Posting a
// pending edit is left to the callers.
void Dataset::setCurrent(int row)
{
    if (row >= m_rows.size())
        row = int(m_rows.size()) - 1;
    if (row < 0 && !m_rows.isEmpty())
        row = 0;
    if (row == m_current)
        return;
    m_current = row;
    emit currentRowChanged(row);
    for (Dataset *d : std::as_const(m_details))
        d->masterMoved();
}

void Dataset::postIfEditing()
{
    if (m_state == State::Edit || m_state == State::Insert)
        post();
}

// An index out of range returns false without posting or moving.
bool Dataset::setRecNo(int row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    postIfEditing();
    setCurrent(row);
    m_bof = m_eof = false;
    return true;
}

// eof also holds when there are no rows, so a loop over the rows ends at once.
void Dataset::first()
{
    postIfEditing();
    setCurrent(m_rows.isEmpty() ? -1 : 0);
    m_bof = true;
    m_eof = m_rows.isEmpty();
}

void Dataset::last()
{
    postIfEditing();
    setCurrent(int(m_rows.size()) - 1);
    m_eof = true;
    m_bof = m_rows.isEmpty();
}

// At the last row the cursor stays and only eof is set: with 3 rows and row 2 current, next leaves
// row 2 with eof true.
void Dataset::next()
{
    postIfEditing();
    if (m_current + 1 < m_rows.size()) {
        setCurrent(m_current + 1);
        m_bof = m_eof = false;
    } else {
        m_eof = true;
    }
}

void Dataset::prior()
{
    postIfEditing();
    if (m_current > 0) {
        setCurrent(m_current - 1);
        m_bof = m_eof = false;
    } else {
        m_bof = true;
    }
}

// An unknown field gives a warning and an invalid value, not an exception.
QVariant Dataset::value(const QString &field) const
{
    const int column = fieldIndex(field);
    if (column < 0) {
        qWarning("%s: no field %s", qPrintable(name()), qPrintable(field));
        return QVariant();
    }
    return value(m_current, column);
}

// The row being edited reads from the buffer, so screens show values that are not yet posted.
QVariant Dataset::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fields.count())
        return QVariant();
    if (row == m_current && (m_state == State::Edit || m_state == State::Insert))
        return m_buffer.value(column);
    return m_rows.value(row, column);
}

// Unknown fields throw before a pending edit is posted. The rows are searched from the first, and
// the first match becomes current. With no match the cursor stays and the result is false.
bool Dataset::locate(const QStringList &fields, const QVariantList &values, LocateOptions options)
{
    Q_ASSERT(fields.size() == values.size());
    QList<int> columns;
    for (const QString &f : fields) {
        const int c = fieldIndex(f);
        if (c < 0)
            fail(QStringLiteral("no field ") + f);
        columns << c;
    }
    postIfEditing();
    for (int row = 0; row < m_rows.size(); ++row) {
        bool all = true;
        for (int i = 0; i < columns.size() && all; ++i)
            all = sameValue(m_rows.value(row, columns.at(i)), values.at(i), options);
        if (all) {
            setCurrent(row);
            m_bof = m_eof = false;
            return true;
        }
    }
    return false;
}

bool Dataset::locate(const QString &field, const QVariant &value, LocateOptions options)
{
    return locate(QStringList{field}, QVariantList{value}, options);
}

// --- editing -----------------------------------------------------------

void Dataset::setUpdateTable(const QString &table, const QStringList &keyFields)
{
    // Clears the cached column facts, so the next use reads them for the new table. Key fields may
    // be qualified, such as "o.id".
    m_table = table;
    m_keyFields = keyFields;
    m_tableInfoLoaded = false;
    m_tableColumns.clear();
}

// Runs once per update table; a const method that fills the cached column facts. The result
// columns used are 0 name, 1 type, 3 key and 5 extra. Width: "varchar(40)" gives 40, "text" gives
// 65535, and "int(11)" gives -1. Text covers char, text, enum and set types. An auto-increment
// column is filled from lastInsertId after an insert.
void Dataset::loadTableInfo() const
{
    if (m_tableInfoLoaded || m_table.isEmpty() || !m_connection)
        return;
    // SHOW COLUMNS also sees the connection's temporary tables.
    StatementResult r = m_connection->run(QStringLiteral("SHOW COLUMNS FROM ") + quoteName(m_table));
    if (!r)
        fail(r.error);
    static const QRegularExpression charRe(QStringLiteral("char\\((\\d+)\\)"));
    static const QHash<QString, int> textWidths{{QStringLiteral("tinytext"), 255},
                                                {QStringLiteral("text"), 65535},
                                                {QStringLiteral("mediumtext"), 16777215},
                                                {QStringLiteral("longtext"), INT_MAX}};
    while (r.query.next()) {
        TableColumn c;
        const QString type = r.query.value(1).toString().toLower();
        const QRegularExpressionMatch m = charRe.match(type);
        c.width = m.hasMatch() ? m.captured(1).toInt() : textWidths.value(type, -1);
        c.text = type.contains(QLatin1String("char")) || type.endsWith(QLatin1String("text"))
                 || type.startsWith(QLatin1String("enum")) || type.startsWith(QLatin1String("set("));
        c.key = r.query.value(3).toString() == QLatin1String("PRI");
        c.autoIncrement = r.query.value(5).toString().contains(QLatin1String("auto_increment"));
        m_tableColumns.insert(r.query.value(0).toString().toLower(), c);
    }
    m_tableInfoLoaded = true;
}

// <=> makes NULL equal NULL. BINARY is added only for a text column the table info knows, so name
// and holder k0 give "`name` <=> BINARY :k0".
QString Dataset::holdsCondition(const QString &field, const QString &holder) const
{
    // The tenant's collation takes "Netherlands" for "NETHERLANDS": text is
    // compared byte for byte, so that a change of letter case counts.
    const auto it = m_tableColumns.constFind(field.toLower());
    const bool text = it != m_tableColumns.cend() && it->text;
    return QStringLiteral("%1 <=> %2:%3").arg(quoteName(field), text ? QStringLiteral("BINARY ") : QString(), holder);
}

// Explicit key fields lose their qualifier ("o.id" gives "id"). Without them, the result's fields
// that are the table's primary key are used, which may query the server. An empty list means the
// row is keyless.
QStringList Dataset::keyColumns() const
{
    QStringList keys;
    if (!m_keyFields.isEmpty()) {
        for (const QString &k : m_keyFields)
            keys << k.section(u'.', -1);
        return keys;
    }
    loadTableInfo();
    for (int i = 0; i < m_fields.count(); ++i) {
        const auto it = m_tableColumns.constFind(m_fields.fieldName(i).toLower());
        if (it != m_tableColumns.cend() && it->key)
            keys << m_fields.fieldName(i);
    }
    return keys;
}

// The key field in the form it was given, so refreshRecord compares "o.id" and not a bare id.
// Names are matched without regard to letter case.
QString Dataset::keyExpression(const QString &keyField) const
{
    for (const QString &k : m_keyFields)
        if (k.section(u'.', -1).compare(keyField, Qt::CaseInsensitive) == 0)
            return k;
    return keyField;
}

// An in-memory table gives its declared widths. Otherwise a width from the update table's info
// wins, and it may be -1. Failing that, a text field's driver length is divided by 4: 160 bytes
// gives 40.
int Dataset::columnWidth(const QString &field) const
{
    if (m_kind == DatasetKind::MemTable)
        return m_memWidths.value(field.toLower(), -1);
    const int column = fieldIndex(field);
    if (!m_table.isEmpty()) {
        loadTableInfo();
        const auto it = m_tableColumns.constFind(field.toLower());
        if (it != m_tableColumns.cend())
            return it->width;
    }
    if (column < 0)
        return -1;
    const QSqlField f = m_fields.field(column);
    if (f.metaType().id() != QMetaType::QString || f.length() <= 0)
        return -1;
    return f.length() / 4;  // the connection speaks utf8mb4: bytes per character
}

// Only in-memory tables convert a value to the field's type and cut text to its width: width 3
// turns "abcd" into "abc". Other values and NULL pass through unchanged.
QVariant Dataset::coerce(int column, const QVariant &value) const
{
    if (value.isNull() || m_kind != DatasetKind::MemTable)
        return value;
    const QMetaType type = m_fields.field(column).metaType();
    QVariant v = value;
    if (v.metaType() != type && v.canConvert(type))
        v.convert(type);
    if (type.id() == QMetaType::QString) {
        const int width = m_memWidths.value(m_fields.fieldName(column).toLower(), -1);
        if (width > 0 && v.toString().size() > width)
            v = v.toString().left(width);
    }
    return v;
}

// The buffer starts as a copy of the current row, with no column marked changed; calling edit
// again while editing does nothing.
void Dataset::edit()
{
    if (m_state == State::Edit || m_state == State::Insert)
        return;
    if (!isOpen())
        fail(QStringLiteral("not open"));
    if (m_readOnly)
        fail(QStringLiteral("read-only"));
    if (m_current < 0)
        fail(QStringLiteral("no current row to edit"));
    m_buffer = m_rows.row(m_current);
    m_changed = QList<bool>(m_fields.count(), false);
    setState(State::Edit);
}

// A pending edit is posted first. The new row of typed NULLs goes at the end and becomes current.
// A detail's link columns are filled from the master's current row and marked changed, so that the
// insert writes them.
void Dataset::append()
{
    if (!isOpen())
        fail(QStringLiteral("not open"));
    if (m_readOnly)
        fail(QStringLiteral("read-only"));
    postIfEditing();
    QVariantList row;
    for (int i = 0; i < m_fields.count(); ++i)
        row << QVariant(m_fields.field(i).metaType());
    const int at = int(m_rows.size());
    emit aboutToInsertRow(at);
    m_rows.append(row);
    emit rowInserted(at);
    m_buffer = row;
    m_changed = QList<bool>(m_fields.count(), false);
    // A new detail row belongs to the master's current row.
    if (m_master && m_master->recNo() >= 0) {
        for (int i = 0; i < m_detailFields.size(); ++i) {
            const int column = fieldIndex(m_detailFields.at(i));
            if (column >= 0) {
                m_buffer[column] = m_master->value(m_masterFields.at(i));
                m_changed[column] = true;
            }
        }
    }
    setState(State::Insert);
    setCurrent(at);
    m_bof = m_eof = false;
}

// An unknown field throws before any edit starts. An edit starts on its own, and it can throw on a
// read-only dataset or when there is no row.
void Dataset::setValue(const QString &field, const QVariant &value)
{
    const int column = fieldIndex(field);
    if (column < 0)
        fail(QStringLiteral("no field ") + field);
    if (m_state != State::Edit && m_state != State::Insert)
        edit();
    m_buffer[column] = coerce(column, value);
    m_changed[column] = true;
    emit rowChanged(m_current);
}

// Cancelling an edit only drops the buffer. Cancelling an insert removes the added row. m_current
// is set to -1 first, so setCurrent signals even when the index stays the same: the row inserted
// at 4 of 5 leaves row 3 current.
void Dataset::cancel()
{
    if (m_state == State::Edit) {
        m_buffer.clear();
        setState(State::Browse);
        emit rowChanged(m_current);
    } else if (m_state == State::Insert) {
        const int at = m_current;
        m_buffer.clear();
        m_state = State::Browse;
        emit aboutToRemoveRow(at);
        m_rows.removeAt(at);
        emit rowRemoved(at);
        emit stateChanged();
        m_current = -1;
        setCurrent(qMin(at, int(m_rows.size()) - 1));
        if (m_rows.isEmpty())
            m_eof = m_bof = true;
    }
}

// The first position whose row sorts after the given one, so a row goes after any equals. Sorted
// by name, rows "A" and "C" put "B" at 1 and another "C" at 2.
int Dataset::sortedPosition(const QVariantList &row) const
{
    QList<int> columns;
    for (const QString &f : m_sortFields)
        columns << fieldIndex(f);
    int pos = 0;
    for (; pos < m_rows.size(); ++pos) {
        bool before = false;
        for (int c : std::as_const(columns)) {
            if (lessThan(row.at(c), m_rows.value(pos, c))) {
                before = true;
                break;
            }
            if (lessThan(m_rows.value(pos, c), row.at(c)))
                break;
        }
        if (before)
            break;
    }
    return pos;
}

// Unknown sort fields are skipped; when none is known the rows stay as they are. The comparator
// gets row indices into the keys gathered above, and a stable sort keeps equal rows in their
// order.
void Dataset::sortRows()
{
    QList<int> columns;
    for (const QString &f : std::as_const(m_sortFields)) {
        const int c = fieldIndex(f);
        if (c >= 0)
            columns << c;
    }
    if (columns.isEmpty())
        return;
    // Each sort value converted once, not once per comparison.
    QList<QVariantList> keys(m_rows.size());
    for (int row = 0; row < m_rows.size(); ++row)
        for (int c : std::as_const(columns))
            keys[row] << m_rows.value(row, c);
    m_rows.stableSort([&](int a, int b) {
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (lessThan(keys.at(a).at(i), keys.at(b).at(i)))
                return true;
            if (lessThan(keys.at(b).at(i), keys.at(a).at(i)))
                return false;
        }
        return false;
    });
}

void Dataset::post()
{
    if (m_state != State::Edit && m_state != State::Insert)
        return;
    const bool inserting = m_state == State::Insert;

    // An in-memory row is stored from the buffer. With sort fields it is moved to its sorted place
    // through the remove and insert signals, and m_current is set to -1 so the new index is
    // signalled.
    if (m_kind == DatasetKind::MemTable) {
        const QVariantList row = m_buffer;
        m_buffer.clear();
        setState(State::Browse);
        int at = m_current;
        m_rows.setRow(at, row);
        if (!m_sortFields.isEmpty()) {
            emit aboutToRemoveRow(at);
            m_rows.removeAt(at);
            emit rowRemoved(at);
            const int pos = sortedPosition(row);
            emit aboutToInsertRow(pos);
            m_rows.insert(pos, row);
            emit rowInserted(pos);
            m_current = -1;
            at = pos;
        }
        setCurrent(at);
        emit rowChanged(at);
        return;
    }

    if (m_table.isEmpty())
        fail(QStringLiteral("no update table"));
    loadTableInfo();
    QStringList columns;
    QList<int> indexes;
    for (int i = 0; i < m_fields.count(); ++i) {
        // Columns that are not in the update table, such as joined or computed ones, are never
        // written.
        if (!m_changed.at(i) || !m_tableColumns.contains(m_fields.fieldName(i).toLower()))
            continue;
        // An editor left as it was writes nothing, so that another user's
        // change of that column is neither overwritten nor refused.
        if (!inserting && identical(m_buffer.at(i), m_rows.value(m_current, i)))
            continue;
        columns << m_fields.fieldName(i);
        indexes << i;
    }
    QVariantMap values;
    QString sql;
    // Key values are taken from the row as read, not from the buffer, so a changed key column
    // still finds the row.
    QStringList keys = inserting ? QStringList() : keyColumns();
    const bool keyless = !inserting && keys.isEmpty();
    // Only changed columns are sent: name and city give "INSERT INTO `t` (`name`, `city`) VALUES
    // (:v0, :v1)".
    if (inserting) {
        QStringList names;
        QStringList holders;
        for (int i = 0; i < columns.size(); ++i) {
            names << quoteName(columns.at(i));
            holders << QStringLiteral(":v%1").arg(i);
            values.insert(QStringLiteral("v%1").arg(i), m_buffer.at(indexes.at(i)));
        }
        sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoteName(m_table), names.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")));
    } else {
        if (columns.isEmpty()) {  // nothing changed: no round trip
            m_buffer.clear();
            setState(State::Browse);
            emit rowChanged(m_current);
            return;
        }
        QStringList sets;
        for (int i = 0; i < columns.size(); ++i) {
            sets << QStringLiteral("%1 = :v%2").arg(quoteName(columns.at(i))).arg(i);
            values.insert(QStringLiteral("v%1").arg(i), m_buffer.at(indexes.at(i)));
        }
        QStringList where;
        // Without a key, each table column must hold its read value, and LIMIT 1 changes one row
        // of any identical copies.
        if (keyless) {
            // The row is known by all of its values.
            for (const int i : tableFieldIndexes())
                keys << m_fields.fieldName(i);
        }
        for (int k = 0; k < keys.size(); ++k) {
            const QString holder = QStringLiteral("k%1").arg(k);
            where << (keyless ? holdsCondition(keys.at(k), holder)
                              : QStringLiteral("%1 = :%2").arg(quoteName(keys.at(k)), holder));
            values.insert(holder, m_rows.value(m_current, fieldIndex(keys.at(k))));
        }
        // Each written column must still hold what was read: another user's
        // change of it is not overwritten unseen.
        if (!keyless) {
            // Example: id 7 with city changed from Utrecht gives "UPDATE `t` SET `city` = :v0
            // WHERE `id` = :k0 AND `city` <=> BINARY :o0".
            for (int i = 0; i < columns.size(); ++i) {
                const QString holder = QStringLiteral("o%1").arg(i);
                where << holdsCondition(columns.at(i), holder);
                values.insert(holder, m_rows.value(m_current, indexes.at(i)));
            }
        }
        sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                  .arg(quoteName(m_table), sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
        if (keyless)
            sql += QStringLiteral(" LIMIT 1");
    }
    StatementResult r = m_connection->run(sql, values, StatementKind::Write);
    if (!r)
        fail(r.error);
    // The connection counts matched rows: none means the row is gone.
    if (!inserting && r.query.numRowsAffected() == 0) {
        // Keyless: the row is looked for again among the rows re-read. Keyed: the edit ends, the
        // row is re-read by its key, and the text names a change when it still exists or a
        // deletion when refreshRecord removed it.
        if (keyless) {
            postToKeylessRowFoundAgain(indexes);
            return;
        }
        m_buffer.clear();
        setState(State::Browse);
        emit rowChanged(m_current);
        fail(refreshRecord() ? data::rowChangedText() : rowGoneText());
    }
    notePostedInUnit();
    // Auto-increment columns the user did not set take the new id.
    if (inserting) {
        m_lastInsertId = r.query.lastInsertId();
        for (int i = 0; i < m_fields.count(); ++i) {
            const auto it = m_tableColumns.constFind(m_fields.fieldName(i).toLower());
            if (it != m_tableColumns.cend() && it->autoIncrement && !m_changed.at(i) && m_lastInsertId.isValid())
                m_buffer[i] = m_lastInsertId.toLongLong();
        }
    }
    // The row keeps the buffer as sent, plus any new id; it is not read back.
    m_rows.setRow(m_current, m_buffer);
    m_buffer.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
}

// The result columns that exist in the update table, in result order; for a keyless row they are
// what identifies it.
QList<int> Dataset::tableFieldIndexes() const
{
    QList<int> out;
    for (int i = 0; i < m_fields.count(); ++i)
        if (m_tableColumns.contains(m_fields.fieldName(i).toLower()))
            out << i;
    return out;
}

// Runs after a keyless update matched nothing. It keeps the row as read, the edited values and the
// other rows, then re-reads. Each re-read row is matched against one remaining old row, so
// duplicates count one by one, and the rows left unmatched have appeared. Example: read (Ann,
// Utrecht, 1), this user sets the city to Delft, and another user set the phone to 2. (Ann,
// Utrecht, 2) appears, its city and name hold what was read, and it is updated by all of its new
// values.
void Dataset::postToKeylessRowFoundAgain(const QList<int> &changed)
{
    const QList<int> columns = tableFieldIndexes();
    const QVariantList read = m_rows.row(m_current);
    const QVariantList edited = m_buffer;
    QList<QVariantList> others;
    for (int row = 0; row < m_rows.size(); ++row)
        if (row != m_current)
            others << m_rows.row(row);
    m_buffer.clear();
    setState(State::Browse);
    emit rowChanged(m_current);
    fetch(m_current);

    // Equal as stored at each given index.
    const auto same = [&](const QVariantList &a, const QVariantList &b, const QList<int> &at) {
        return std::all_of(at.cbegin(), at.cend(), [&](int i) { return identical(a.value(i), b.value(i)); });
    };
    // The rows that were not there as read: a row changed by another user
    // is among them, a deleted one is not.
    QList<int> appeared;
    for (int row = 0; row < m_rows.size(); ++row) {
        const QVariantList now = m_rows.row(row);
        const auto it = std::find_if(others.begin(), others.end(),
                                     [&](const QVariantList &o) { return same(o, now, columns); });
        if (it != others.end())
            others.erase(it);
        else
            appeared << row;
    }
    QList<int> untouched;  // the columns this user did not change
    for (const int i : columns)
        if (!changed.contains(i))
            untouched << i;
    // This row, changed by another user in other columns only: its columns
    // that this user changed still hold what was read, and some other
    // column still holds its value too. Exactly one such row takes the change.
    int found = -1;
    bool several = false;
    for (const int row : std::as_const(appeared)) {
        const QVariantList now = m_rows.row(row);
        const bool sharesOne = std::any_of(untouched.cbegin(), untouched.cend(),
                                           [&](int i) { return identical(now.value(i), read.value(i)); });
        if (!same(now, read, changed) || !sharesOne)
            continue;
        // A second candidate counts only when it differs somewhere. Identical copies are one
        // target, since LIMIT 1 changes just one of them.
        if (found >= 0 && !same(m_rows.row(found), now, columns))
            several = true;
        else if (found < 0)
            found = row;
    }
    if (found >= 0 && !several) {
        const QVariantList target = m_rows.row(found);
        QStringList sets;
        QStringList where;
        QVariantMap values;
        for (int n = 0; n < changed.size(); ++n) {
            sets << QStringLiteral("%1 = :v%2").arg(quoteName(m_fields.fieldName(changed.at(n)))).arg(n);
            values.insert(QStringLiteral("v%1").arg(n), edited.at(changed.at(n)));
        }
        for (int n = 0; n < columns.size(); ++n) {
            const QString holder = QStringLiteral("k%1").arg(n);
            where << holdsCondition(m_fields.fieldName(columns.at(n)), holder);
            values.insert(holder, target.value(columns.at(n)));
        }
        StatementResult r = m_connection->run(QStringLiteral("UPDATE %1 SET %2 WHERE %3 LIMIT 1")
                                                  .arg(quoteName(m_table), sets.join(QStringLiteral(", ")),
                                                       where.join(QStringLiteral(" AND "))),
                                              values, StatementKind::Write);
        if (!r)
            fail(r.error);
        // One row changed: the re-read row takes this user's values locally and becomes current.
        // Otherwise the target has moved again, and it is re-read before the error.
        if (r.query.numRowsAffected() == 1) {
            notePostedInUnit();
            QVariantList merged = target;
            for (const int i : changed)
                merged[i] = edited.at(i);
            m_rows.setRow(found, merged);
            setCurrent(found);
            emit rowChanged(found);
            return;
        }
        fetch(found);
        fail(data::rowChangedText());
    }
    // The same row with this user's columns changed by another user.
    for (const int row : std::as_const(appeared)) {
        // Every untouched column still holds its read value, so only this user's columns were
        // changed by another user; that row is shown before the error.
        if (same(m_rows.row(row), read, untouched)) {
            setCurrent(row);
            fail(data::rowChangedText());
        }
    }
    // Nothing appeared: the row was deleted. Rows appeared but none fits: it was changed or
    // deleted.
    fail(appeared.isEmpty() ? rowGoneText() : rowChangedOrGoneText());
}

void Dataset::deleteRecord()
{
    // An insert in progress is only discarded, and no statement is run. An edit is cancelled, not
    // posted, before the delete.
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    if (m_state == State::Edit)
        cancel();
    if (m_current < 0)
        fail(QStringLiteral("no current row to delete"));
    if (m_readOnly)
        fail(QStringLiteral("read-only"));
    if (m_kind != DatasetKind::MemTable) {
        if (m_table.isEmpty())
            fail(QStringLiteral("no update table"));
        // Loaded even when key fields are given, because a keyless delete needs the table's column
        // list.
        loadTableInfo();
        QStringList keys = keyColumns();
        const bool keyless = keys.isEmpty();
        // Without a key, each table column must hold its read value (null-safe, letter case
        // counted), and LIMIT 1 deletes one of any identical copies.
        if (keyless) {
            for (int i = 0; i < m_fields.count(); ++i)
                if (m_tableColumns.contains(m_fields.fieldName(i).toLower()))
                    keys << m_fields.fieldName(i);
        }
        QStringList where;
        QVariantMap values;
        for (int k = 0; k < keys.size(); ++k) {
            const QString holder = QStringLiteral("k%1").arg(k);
            where << (keyless ? holdsCondition(keys.at(k), holder)
                              : QStringLiteral("%1 = :%2").arg(quoteName(keys.at(k)), holder));
            values.insert(holder, m_rows.value(m_current, fieldIndex(keys.at(k))));
        }
        QString sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteName(m_table), where.join(QStringLiteral(" AND ")));
        if (keyless)
            sql += QStringLiteral(" LIMIT 1");
        StatementResult r = m_connection->run(sql, values, StatementKind::Write);
        if (!r)
            fail(r.error);
        notePostedInUnit();
    }
    // An in-memory table skips the statement and only removes the row locally. The cursor stays at
    // the same index, clamped to the new last row.
    const int at = m_current;
    emit aboutToRemoveRow(at);
    m_rows.removeAt(at);
    emit rowRemoved(at);
    m_current = -1;
    setCurrent(qMin(at, int(m_rows.size()) - 1));
    if (m_rows.isEmpty())
        m_eof = m_bof = true;
}

// Returns false when there is no current row, and true for an in-memory table without reading. A
// pending edit is posted first; post itself calls this only after leaving the edit state.
bool Dataset::refreshRecord()
{
    if (m_current < 0)
        return false;
    if (m_kind == DatasetKind::MemTable)
        return true;
    postIfEditing();
    const QStringList keys = keyColumns();
    if (keys.isEmpty())
        fail(QStringLiteral("no key to re-read the row by"));
    QStringList parts;
    QVariantMap keyValues;
    for (int k = 0; k < keys.size(); ++k) {
        // The key uses its qualified form and key_ placeholders. With key field "o.id" the
        // statement gains "o.id = :key_0", and the key values override same-named bound values.
        parts << QStringLiteral("%1 = :%2%3").arg(keyExpression(keys.at(k)), KeyPrefix).arg(k);
        keyValues.insert(KeyPrefix + QString::number(k), m_rows.value(m_current, fieldIndex(keys.at(k))));
    }
    const QString sql = SqlText::andCondition(effectiveSql(), parts.join(QStringLiteral(" AND ")));
    QVariantMap values = boundValues(sql);
    for (auto it = keyValues.cbegin(); it != keyValues.cend(); ++it)
        values.insert(it.key(), it.value());
    StatementResult r = m_connection->run(sql, values, StatementKind::Read);
    if (!r)
        fail(r.error);
    const int at = m_current;
    // Found: the row is replaced by position with the same column layout, and the details follow.
    // Not found: the row is removed, the cursor stays at the clamped index, and the result is
    // false.
    if (r.query.next()) {
        QVariantList row;
        for (int i = 0; i < m_fields.count(); ++i)
            row << normalised(r.query.value(i));
        m_rows.setRow(at, row);
        emit rowChanged(at);
        for (Dataset *d : std::as_const(m_details))
            d->masterMoved();
        return true;
    }
    emit aboutToRemoveRow(at);
    m_rows.removeAt(at);
    emit rowRemoved(at);
    m_current = -1;
    setCurrent(qMin(at, int(m_rows.size()) - 1));
    return false;
}

} // namespace data
