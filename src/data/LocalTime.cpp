/*
 * Converts between moments and the local Unix time of the tenant tables by moving the local
 * wall-clock fields into UTC and back, so no zone offset enters the number.
 */
#include "data/LocalTime.h"


namespace data {

qint64 localUnixTime(const QDateTime &moment)
{
    const QDateTime local = moment.toLocalTime();
    return QDateTime(local.date(), local.time(), Qt::UTC).toSecsSinceEpoch();
}

QDateTime fromLocalUnixTime(qint64 seconds)
{
    const QDateTime wall = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return QDateTime(wall.date(), wall.time(), Qt::LocalTime);
}

} // namespace data
