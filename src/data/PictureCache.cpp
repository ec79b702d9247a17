/*
 * Reads product pictures by SKU from jos_qel_pictures and keeps them in a QCache whose cost is
 * counted in kilobytes. picture() and fetchMany() look in the cache first, run the read through
 * the connection and store every answer, empty ones included, so a SKU without a picture is not
 * read again until invalidate() or clear(). Each sendAhead() issues the same statement and values
 * that the matching read would run next, so that read can take its reply.
 */
#include "data/PictureCache.h"

#include "data/Connection.h"
#include "data/DataError.h"

#include <QSqlQuery>

namespace data {

PictureCache::PictureCache(Connection *connection, int maxKilobytes)
    : m_connection(connection)
{
    // The limit is in kilobytes because keep() charges each entry one plus its size in whole
    // kilobytes.
    m_cache.setMaxCost(maxKilobytes);
}

namespace {
const QString OnePicture = QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = :sku");
}

QByteArray PictureCache::picture(const QString &sku)
{
    if (const QByteArray *hit = m_cache.object(sku))
        return *hit;
    StatementResult r = m_connection->run(OnePicture, {{QStringLiteral("sku"), sku}});
    if (!r)
        throw DataError(QStringLiteral("dbPictures"), r.error);
    QByteArray bytes;
    if (r.query.next())
        bytes = r.query.value(0).toByteArray();
    keep(sku, bytes);
    return bytes;
}

void PictureCache::sendAhead(const QString &sku)
{
    if (!m_cache.contains(sku))
        m_connection->sendAhead(OnePicture, {{QStringLiteral("sku"), sku}});
}

QStringList PictureCache::notCached(const QStringList &skus) const
{
    QStringList missing;
    for (const QString &sku : skus)
        if (!m_cache.contains(sku) && !missing.contains(sku))
            missing << sku;
    return missing;
}

namespace {
/// The read of one batch: a few fixed lengths of the list keep the
/// statements few; the places left over stay NULL, which matches nothing.
QString batchRead(const QStringList &batch, QVariantMap &values)
{
    // Places double from 8: a batch of 20 SKUs gets 32 marks, with s0 to s19 bound to the SKUs and
    // s20 to s31 left NULL.
    int places = 8;
    while (places < batch.size())
        places *= 2;
    QStringList marks;
    for (int i = 0; i < places; ++i) {
        marks << QStringLiteral(":s%1").arg(i);
        values.insert(QStringLiteral("s%1").arg(i), i < batch.size() ? QVariant(batch.at(i)) : QVariant());
    }
    return QStringLiteral("SELECT sku, picture FROM jos_qel_pictures WHERE sku IN (%1)").arg(marks.join(u','));
}
}

bool PictureCache::sendAhead(const QStringList &skus)
{
    const QStringList missing = notCached(skus);
    if (missing.isEmpty())
        return false;
    QVariantMap values;
    // Only the first MaxBatch missing SKUs, in the same order and with the same duplicates dropped
    // as in fetchMany(), so the text and values equal its first statement.
    const QString sql = batchRead(missing.mid(0, MaxBatch), values);
    m_connection->sendAhead(sql, values);
    return true;
}

QHash<QString, QByteArray> PictureCache::fetchMany(const QStringList &skus)
{
    QHash<QString, QByteArray> found;
    for (const QString &sku : skus)
        if (const QByteArray *hit = m_cache.object(sku))
            found.insert(sku, *hit);
    const QStringList missing = notCached(skus);
    for (qsizetype from = 0; from < missing.size(); from += MaxBatch) {
        const QStringList batch = missing.mid(from, MaxBatch);
        QVariantMap values;
        StatementResult r = m_connection->run(batchRead(batch, values), values);
        if (!r)
            throw DataError(QStringLiteral("dbPictures"), r.error);
        QHash<QString, QByteArray> read;
        while (r.query.next())
            read.insert(r.query.value(0).toString(), r.query.value(1).toByteArray());
        for (const QString &sku : batch) {
            // The column compares without regard to case; the asked SKU is the key.
            QByteArray bytes = read.value(sku);
            // A null array means the asked spelling was not among the returned keys; a returned
            // key that differs only in case then supplies the picture.
            if (bytes.isNull()) {
                for (auto it = read.cbegin(); it != read.cend(); ++it)
                    if (it.key().compare(sku, Qt::CaseInsensitive) == 0)
                        bytes = it.value();
            }
            keep(sku, bytes);
            found.insert(sku, bytes);
        }
    }
    return found;
}

void PictureCache::keep(const QString &sku, const QByteArray &bytes)
{
    // A 5000-byte picture costs 1 + 4 = 5; an empty one still costs 1.
    m_cache.insert(sku, new QByteArray(bytes), 1 + int(bytes.size() / 1024));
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
