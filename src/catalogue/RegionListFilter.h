#pragma once

#include <QList>
#include <QString>

namespace catalogue {

/// The region condition of a user's report and catalogue screens, built from
/// the home region, `more_country` and `view_country`. The stored lists are
/// read as whole numbers first, so the condition holds nothing but ids.
class RegionListFilter
{
public:
    /// Builds the filter of a user; a damaged list or no region at all
    /// gives an invalid filter with errorText().
    static RegionListFilter build(int homeRegion, const QString &moreCountry,
                                  const QString &viewCountry);

    bool isValid() const { return m_error.isEmpty(); }
    QString errorText() const { return m_error; }

    /// True for a user of all regions: no condition.
    bool allRegions() const { return m_all; }

    /// The region ids in the order of the condition (home region first).
    QList<int> regionIds() const { return m_ids; }

    /// "country_id in (5,7)" for the given column; empty for all regions.
    /// An invalid filter gives a condition that no row meets, so a caller
    /// that misses the error shows nothing rather than every region.
    QString condition(const QString &column = QStringLiteral("country_id")) const;

private:
    bool m_all = false;
    QList<int> m_ids;
    QString m_error;
};

} // namespace catalogue
