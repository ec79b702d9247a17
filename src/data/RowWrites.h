#pragma once

#include <QList>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

namespace data {

class Connection;

/// What a conditional status update did.
enum class StatusChange {
    Changed,           ///< exactly the one row had the expected status and was changed
    ChangedMeanwhile,  ///< the row no longer has the expected status (or is gone): nothing changed
    Failed,            ///< the statement failed; inside a unit the unit failed with it
};

/// One row's change that only applies while the row still has the status
/// the screen saw, so that an action never runs twice.
struct StatusUpdate {
    QString table;
    QVariantMap key;         ///< column -> value; together they name one row
    QString statusColumn;
    QString expected;        ///< compared byte for byte: 'S' and 's' differ
    QVariantMap set;         ///< column -> new value, all bound
};

/// UPDATE ... WHERE key AND status = BINARY expected. More than one row
/// matching is a fault of the key: Failed, and the open unit fails.
StatusChange updateOnStatus(Connection &connection, const StatusUpdate &update);

/// A set of rows to read and lock until the unit ends.
struct RowLock {
    QString table;
    QStringList columns;     ///< read back, in this order
    QString keyColumn;       ///< rows are locked in ascending order of this column
    QVariantList keys;       ///< the rows' key values (duplicates allowed)
    QVariantMap also;        ///< further conditions, column -> equal value
};

/// The rows a lock read, in key order, each by column name.
struct LockedRows {
    bool ok = false;
    QSqlError error;
    QList<QVariantMap> rows;
    explicit operator bool() const { return ok; }
};

/// SELECT ... FOR UPDATE over the keys in one statement, in a fixed order so
/// that two programs locking overlapping sets cannot deadlock on the order.
/// Only inside a Transaction (a lock outside one ends at once).
LockedRows lockRows(Connection &connection, const RowLock &lock);

/// What a multi-row insert did.
struct InsertedRows {
    bool ok = false;
    QSqlError error;
    int count = 0;           ///< rows inserted
    QVariant firstId;        ///< auto-increment id of the first row, when the table has one
    explicit operator bool() const { return ok; }
};

/// Inserts every row (one value per column each) in one INSERT statement
/// with bound values; very many rows go in as few statements as the
/// server's limit of bound values allows.
InsertedRows insertRows(Connection &connection, const QString &table, const QStringList &columns,
                        const QList<QVariantList> &rows);

} // namespace data
