/*
 * Builds and runs three kinds of row writes through a Connection, using checked names and bound
 * values only. One is a status-guarded UPDATE that reports whether the single row still had the
 * status. Another is a SELECT ... FOR UPDATE that locks rows in ascending key order inside an open
 * transaction. The last is a multi-row INSERT split into statements under the server's bound-value
 * limit. A malformed request is refused before any SQL is sent, and failTransaction marks the open
 * unit failed.
 */
#include "data/RowWrites.h"

#include "data/Connection.h"
#include "data/SqlText.h"

#include <algorithm>

namespace data {

namespace {

/// The server refuses statements with more bound values than this.
constexpr int MaxBoundValues = 65535;

QString quoted(const QString &name)
{
    // Wraps a name in backticks; every caller passes only names isIdentifier accepted, and those
    // cannot contain a backtick.
    return u'`' + name + u'`';
}

QSqlError usageError(const QString &text)
{
    return QSqlError(QStringLiteral("Row write refused"), text, QSqlError::StatementError);
}

bool allIdentifiers(const QStringList &names)
{
    return std::all_of(names.cbegin(), names.cend(), [](const QString &n) { return SqlText::isIdentifier(n); });
}

bool lessKey(const QVariant &a, const QVariant &b)
{
    // QVariant::compare gives Unordered for values that cannot be compared, and those count as not
    // less.
    return QVariant::compare(a, b) == QPartialOrdering::Less;
}

} // namespace

StatusChange updateOnStatus(Connection &connection, const StatusUpdate &update)
{
    const QStringList keyColumns = update.key.keys();
    const QStringList setColumns = update.set.keys();
    // Both maps must be non-empty: without a key the UPDATE would reach every row with the status,
    // and without a set it would have nothing to write.
    if (!SqlText::isIdentifier(update.table) || !SqlText::isIdentifier(update.statusColumn)
        || keyColumns.isEmpty() || setColumns.isEmpty() || !allIdentifiers(keyColumns)
        || !allIdentifiers(setColumns)) {
        connection.failTransaction(usageError(QStringLiteral("status update of %1 is malformed").arg(update.table)));
        return StatusChange::Failed;
    }
    QStringList sets;
    QStringList where;
    QVariantMap values;
    int i = 0;
    for (auto it = update.set.cbegin(); it != update.set.cend(); ++it, ++i) {
        // Placeholders are numbered rather than named after columns, so column names never enter
        // placeholder names: two set columns give :s0 and :s1.
        sets << QStringLiteral("%1 = :s%2").arg(quoted(it.key())).arg(i);
        values.insert(QStringLiteral("s%1").arg(i), it.value());
    }
    i = 0;
    for (auto it = update.key.cbegin(); it != update.key.cend(); ++it, ++i) {
        where << QStringLiteral("%1 = :k%2").arg(quoted(it.key())).arg(i);
        values.insert(QStringLiteral("k%1").arg(i), it.value());
    }
    where << QStringLiteral("%1 = BINARY :expected").arg(quoted(update.statusColumn));
    // The expected status is bound like every other value; BINARY in the condition makes the
    // comparison byte for byte.
    values.insert(QStringLiteral("expected"), update.expected);
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                            .arg(quoted(update.table), sets.join(QStringLiteral(", ")),
                                 where.join(QStringLiteral(" AND ")));
    StatementResult r = connection.run(sql, values, StatementKind::Write);
    if (!r)
        return StatusChange::Failed;
    // The connection counts matched rows, so a row already holding the new
    // values still counts as changed.
    const int matched = r.query.numRowsAffected();
    // One matched row means the guard held. Zero means the status changed or the row went first.
    // Two or more mean the key does not name a single row.
    if (matched == 1)
        return StatusChange::Changed;
    if (matched == 0)
        return StatusChange::ChangedMeanwhile;
    connection.failTransaction(
        usageError(QStringLiteral("status update of %1 matched %2 rows").arg(update.table).arg(matched)));
    return StatusChange::Failed;
}

LockedRows lockRows(Connection &connection, const RowLock &lock)
{
    LockedRows out;
    const QStringList alsoColumns = lock.also.keys();
    if (!SqlText::isIdentifier(lock.table) || !SqlText::isIdentifier(lock.keyColumn) || lock.columns.isEmpty()
        || !allIdentifiers(lock.columns) || !allIdentifiers(alsoColumns)) {
        out.error = usageError(QStringLiteral("row lock of %1 is malformed").arg(lock.table));
        connection.failTransaction(out.error);
        return out;
    }
    // This is checked after the shape, and it fails no unit because none is open.
    if (!connection.inTransaction()) {
        out.error = usageError(QStringLiteral("rows of %1 locked outside a unit").arg(lock.table));
        return out;
    }
    // One statement text per number of keys, whatever their order.
    QVariantList keys = lock.keys;
    // Sorting and dropping duplicates fixes both the lock order and the statement text: keys {7,
    // 3, 7} become [3, 7], bound as :k0 and :k1, so the same set in any order gives the same text.
    std::sort(keys.begin(), keys.end(), lessKey);
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    // Reached only when lock.keys was empty: there is nothing to lock, and that counts as success
    // without a statement.
    if (keys.isEmpty()) {
        out.ok = true;
        return out;
    }
    QStringList columns;
    for (const QString &c : lock.columns)
        columns << quoted(c);
    QStringList holders;
    QVariantMap values;
    for (int i = 0; i < keys.size(); ++i) {
        holders << QStringLiteral(":k%1").arg(i);
        values.insert(QStringLiteral("k%1").arg(i), keys.at(i));
    }
    QStringList where{QStringLiteral("%1 IN (%2)").arg(quoted(lock.keyColumn), holders.join(QStringLiteral(", ")))};
    int i = 0;
    for (auto it = lock.also.cbegin(); it != lock.also.cend(); ++it, ++i) {
        where << QStringLiteral("%1 = :a%2").arg(quoted(it.key())).arg(i);
        values.insert(QStringLiteral("a%1").arg(i), it.value());
    }
    // ORDER BY the key column makes the server take the row locks in ascending key order.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 FOR UPDATE")
                            .arg(columns.join(QStringLiteral(", ")), quoted(lock.table),
                                 where.join(QStringLiteral(" AND ")), quoted(lock.keyColumn));
    StatementResult r = connection.run(sql, values, StatementKind::Read);
    if (!r) {
        out.error = r.error;
        return out;
    }
    // Each row becomes a map keyed by the requested column names, read by position in the order of
    // lock.columns.
    while (r.query.next()) {
        QVariantMap row;
        for (int c = 0; c < lock.columns.size(); ++c)
            row.insert(lock.columns.at(c), r.query.value(c));
        out.rows << row;
    }
    out.ok = true;
    return out;
}

InsertedRows insertRows(Connection &connection, const QString &table, const QStringList &columns,
                        const QList<QVariantList> &rows)
{
    InsertedRows out;
    // Every row must carry exactly one value per column; one short or long row refuses the whole
    // insert before anything is sent.
    const bool wellFormed = SqlText::isIdentifier(table) && !columns.isEmpty() && allIdentifiers(columns)
        && std::all_of(rows.cbegin(), rows.cend(), [&](const QVariantList &row) { return row.size() == columns.size(); });
    if (!wellFormed) {
        out.error = usageError(QStringLiteral("rows for %1 do not fit its columns").arg(table));
        connection.failTransaction(out.error);
        return out;
    }
    QStringList names;
    for (const QString &c : columns)
        names << quoted(c);
    const QString head = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(quoted(table), names.join(QStringLiteral(", ")));
    // Rows per statement keep bound values within the limit. With 4 columns that is 65535 / 4 =
    // 16383 rows, so 40000 rows go in three statements of 16383, 16383 and 7234. With more columns
    // than the limit, each statement takes one row.
    const int perStatement = std::max(1, MaxBoundValues / int(columns.size()));
    for (int from = 0; from < rows.size(); from += perStatement) {
        const int to = std::min(int(rows.size()), from + perStatement);
        QStringList tuples;
        QVariantMap values;
        int n = 0;
        for (int r = from; r < to; ++r) {
            QStringList holders;
            for (const QVariant &v : rows.at(r)) {
                // Value numbering runs across the whole statement, so with 2 columns the second
                // row binds :v2 and :v3.
                const QString name = QStringLiteral("v%1").arg(n++);
                holders << u':' + name;
                values.insert(name, v);
            }
            tuples << u'(' + holders.join(QStringLiteral(", ")) + u')';
        }
        StatementResult result = connection.run(head + tuples.join(QStringLiteral(", ")), values, StatementKind::Write);
        // A failing statement returns at once; rows of earlier statements stay inserted, and count
        // says how many.
        if (!result) {
            out.error = result.error;
            return out;
        }
        // Only the first statement's insert id is kept, which is the id of the first row inserted.
        if (from == 0)
            out.firstId = result.query.lastInsertId();
        out.count += result.query.numRowsAffected();
    }
    out.ok = true;
    return out;
}

} // namespace data
