#pragma once

#include <QByteArray>
#include <QCache>
#include <QHash>
#include <QString>
#include <QStringList>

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
    /// Sends the read of a SKU's picture not cached yet, so that the server
    /// works on it while the window draws; picture() then takes its reply.
    void sendAhead(const QString &sku);
    /// The pictures of several SKUs (the visible cards), those not cached
    /// read with one statement per MaxBatch; empty for a SKU without one.
    /// Throws DataError.
    QHash<QString, QByteArray> fetchMany(const QStringList &skus);
    /// Sends the first read fetchMany() would make for these SKUs, so that
    /// the server works on it while the window draws; fetchMany() of the
    /// same list then takes its reply. False when all are cached.
    bool sendAhead(const QStringList &skus);

    static constexpr int MaxBatch = 64;
    /// Forget a SKU after its picture was written or removed.
    void invalidate(const QString &sku);
    void clear();
    bool isCached(const QString &sku) const { return m_cache.contains(sku); }

private:
    /// The SKUs not cached, each once, in their order.
    QStringList notCached(const QStringList &skus) const;
    void keep(const QString &sku, const QByteArray &bytes);

    Connection *m_connection;
    QCache<QString, QByteArray> m_cache;
};

} // namespace data
