/*
 * Turns the server's UUID() text into compact keys by removing dashes; asking the server yields
 * empty text on any failure.
 */
#include "data/CompactUuid.h"

#include <QSqlQuery>
#include <QVariant>

namespace data {

QString compactUuid(const QString &serverUuid)
{
    QString compact = serverUuid;
    compact.remove(QLatin1Char('-'));
    return compact;
}

QString newCompactUuid(const QSqlDatabase &db)
{
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT UUID() AS UUID")) || !q.next())
        return QString();
    return compactUuid(q.value(0).toString());
}

} // namespace data
