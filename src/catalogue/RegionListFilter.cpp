/*
 * Turns a user's home region and two stored region lists into one of three outcomes: every region,
 * a list of unique ids, or an error text. build() reads the home region first, then the extra
 * list, then the view-only list, and fills the fields in that order. condition() only reads those
 * fields, so it must be called on a filter that build() returned.
 */
#include "catalogue/RegionListFilter.h"

#include "data/RegionIdList.h"

#include <QStringList>

namespace catalogue {

namespace {

/// Appends the ids of a stored list; false when it is damaged.
bool appendList(QList<int> &ids, const QString &stored)
{
    // A false result means the stored text could not be read. Ids appended before the failure stay
    // in the list, so the caller clears it.
    const auto parsed = data::RegionIdList::parse(stored);
    if (!parsed)
        return false;
    // Duplicates are skipped, so when 5 is already present and the list gives 5 and 7, only 7 is
    // added.
    for (const int id : *parsed) {
        if (!ids.contains(id))
            ids.append(id);
    }
    return true;
}

} // namespace

RegionListFilter RegionListFilter::build(int homeRegion, const QString &moreCountry,
                                         const QString &viewCountry)
{
    RegionListFilter filter;
    // Zero means every region, and then neither stored list is read.
    if (homeRegion == 0) {
        filter.m_all = true;
        return filter;
    }
    // -1 means the user has no home region but may still get regions from the lists. Any other
    // negative value is an error.
    if (homeRegion > 0) {
        filter.m_ids.append(homeRegion);
    } else if (homeRegion != -1) {
        filter.m_error = QStringLiteral("The home region of this user (%1) is not valid.").arg(homeRegion);
        return filter;
    }
    if (!appendList(filter.m_ids, moreCountry)) {
        filter.m_error = QStringLiteral("The extra regions of this user (\"%1\") cannot be read. "
                                        "Please have them corrected on the users screen.")
                             .arg(moreCountry);
        // Clearing keeps an invalid filter from holding a partial list of ids.
        filter.m_ids.clear();
        return filter;
    }
    if (!appendList(filter.m_ids, viewCountry)) {
        filter.m_error = QStringLiteral("The view-only regions of this user (\"%1\") cannot be read. "
                                        "Please have them corrected on the users screen.")
                             .arg(viewCountry);
        filter.m_ids.clear();
        return filter;
    }
    // Reached, for example, with home region -1 and two lists that give no ids.
    if (filter.m_ids.isEmpty())
        filter.m_error = QStringLiteral("No regions have been given to this user.");
    return filter;
}

QString RegionListFilter::condition(const QString &column) const
{
    if (!isValid())
        return QStringLiteral("1 = 0");
    if (m_all)
        return QString();
    QStringList parts;
    parts.reserve(m_ids.size());
    for (const int id : m_ids)
        parts.append(QString::number(id));
    return column + QStringLiteral(" in (") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace catalogue
