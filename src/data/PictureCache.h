#pragma once

#include <QByteArray>
#include <QCache>
#include <QString>

namespace data {

class Connection;

/// Product pictures by SKU, read one at a time when shown and kept in a
/// small cache; lists never carry the pictures themselves.
class PictureCache
{
public:
    explicit PictureCache(Connection *connection, int maxKilobytes = 16 * 1024);

    /// The stored picture of a SKU; empty when it has none. Throws DataError.
    QByteArray picture(const QString &sku);
    /// Forget a SKU after its picture was written or removed.
    void invalidate(const QString &sku);
    void clear();
    bool isCached(const QString &sku) const { return m_cache.contains(sku); }

private:
    Connection *m_connection;
    QCache<QString, QByteArray> m_cache;
};

} // namespace data
