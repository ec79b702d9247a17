#pragma once

#include <QSqlDatabase>
#include <QString>

namespace data {

/// A compact UUID: the server's UUID() text with every '-' removed
/// (32 hexadecimal characters). Used for address keys and order numbers.
QString compactUuid(const QString &serverUuid);

/// Asks the server for a new UUID and returns its compact form; an empty
/// text when the statement fails.
QString newCompactUuid(const QSqlDatabase &db);

} // namespace data
