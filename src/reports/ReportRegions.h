#pragma once

#include "catalogue/RegionListFilter.h"

#include <QList>
#include <QString>

namespace data {
class Connection;
class Dataset;
}

namespace reports {

/// The user's regions as the report screens read them from `qryUsers`.
struct ReportUser {
    int homeRegion = 0;
    QString moreCountry = QStringLiteral("0");
    QString viewCountry;

    static ReportUser fromUsers(const data::Dataset &qryUsers);
    catalogue::RegionListFilter filter() const;
};

/// A region of the tenant.
struct TenantRegion {
    int id = 0;
    QString name;
};

/// Every region of the tenant by name, read by the screen itself so that a
/// filter another tab left on the shared region dataset changes nothing.
/// Throws data::DataError.
QList<TenantRegion> readTenantRegions(data::Connection &connection);

QString allRegionsText();
QString multipleRegionsText();

/// One entry of a report's region box; it keeps the region it was listed
/// with, so a choice never has to be looked up by its text.
struct RegionBoxEntry {
    QString text;
    int region = 0;  ///< 0 all regions, -1 the user's regions, else the region's id
};

/// When the box gets its pseudo entry: the ranking adds "Multiple Regions"
/// as soon as the user sees one region, the detail report only from two on.
enum class PseudoRule { Ranking, Detail };

/// A report screen's region box as it opens.
struct RegionBox {
    QList<RegionBoxEntry> entries;
    int region = 0;  ///< `Region` after the opening
};

/// The entries for a user: at most one pseudo entry ("All Regions" for a
/// user of all regions, "Multiple Regions" otherwise, none in a tenant of
/// one region), then the names of the regions the user may see, by name.
RegionBox regionBox(const QList<TenantRegion> &tenant, const catalogue::RegionListFilter &filter, int homeRegion,
                    PseudoRule rule);

/// Leaves the user's regions as the filter of the shared region dataset, as
/// every report screen does when it opens (later screens list from it).
void narrowRegionDataset(data::Dataset &dbCountry, const catalogue::RegionListFilter &filter);

} // namespace reports
