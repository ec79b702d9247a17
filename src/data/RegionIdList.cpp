/*
 * Reads and writes comma-joined region id lists. parse accepts only items made of digits and
 * returns the non-zero ids without repeats, in first-seen order. format writes a list back, with
 * "0" for none, and contains checks one id against what parse returns.
 */
#include "data/RegionIdList.h"

#include <QStringList>

namespace data::RegionIdList {

std::optional<QList<int>> parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    QList<int> ids;
    // Blank text and a lone "0" both mean the empty list, which is the form format writes.
    if (trimmed.isEmpty() || trimmed == QLatin1String("0"))
        return ids;
    const QStringList parts = trimmed.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const QString item = part.trimmed();
        if (item.isEmpty())
            return std::nullopt;
        // Only ASCII digits pass after trimming, so " 5" is read but "+5", "-5" and "5a" give
        // nothing; toInt still refuses a number too large for int.
        for (const QChar c : item) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return std::nullopt;
        }
        bool ok = false;
        const int id = item.toInt(&ok);
        if (!ok)
            return std::nullopt;
        // Zeros and repeats are dropped: "3,0,3,7" gives [3, 7].
        if (id != 0 && !ids.contains(id))
            ids.append(id);
    }
    return ids;
}

QString format(const QList<int> &ids)
{
    if (ids.isEmpty())
        return QStringLiteral("0");
    QStringList parts;
    parts.reserve(ids.size());
    for (const int id : ids)
        parts.append(QString::number(id));
    return parts.join(QLatin1Char(','));
}

bool contains(const QString &text, int regionId)
{
    const auto ids = parse(text);
    return ids && ids->contains(regionId);
}

} // namespace data::RegionIdList
