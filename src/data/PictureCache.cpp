#include "data/PictureCache.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QSqlQuery>

namespace data {

PictureCache::PictureCache(Connection *connection, int maxKilobytes)
    : m_connection(connection)
{
    m_cache.setMaxCost(maxKilobytes);
}

QByteArray PictureCache::picture(const QString &sku)
{
    if (const QByteArray *hit = m_cache.object(sku))
        return *hit;
    StatementResult r = m_connection->run(
        QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = :sku"), {{QStringLiteral("sku"), sku}});
    if (!r)
        throw DataError(QStringLiteral("dbPictures"), r.error.text(), r.error);
    QByteArray bytes;
    if (r.query.next())
        bytes = r.query.value(0).toByteArray();
    m_cache.insert(sku, new QByteArray(bytes), 1 + int(bytes.size() / 1024));
    return bytes;
}

void PictureCache::invalidate(const QString &sku)
{
    m_cache.remove(sku);
}

void PictureCache::clear()
{
    m_cache.clear();
}

} // namespace data
