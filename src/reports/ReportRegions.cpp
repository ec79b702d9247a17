/*
 * Reads the user's and the tenant's regions for the report screens and builds each screen's region
 * box from them. ReportUser takes the user's region fields from a users dataset and turns them
 * into a RegionListFilter. readTenantRegions lists every region, and regionBox combines that list
 * with the filter into the box's entries and its opening choice. narrowRegionDataset then leaves
 * the same filter on the shared region dataset.
 */
#include "reports/ReportRegions.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Dataset.h"

namespace reports {

ReportUser ReportUser::fromUsers(const data::Dataset &qryUsers)
{
    ReportUser u;
    u.homeRegion = qryUsers.value(QStringLiteral("country_id")).toInt();
    u.moreCountry = qryUsers.value(QStringLiteral("more_country")).toString();
    u.viewCountry = qryUsers.value(QStringLiteral("view_country")).toString();
    return u;
}

catalogue::RegionListFilter ReportUser::filter() const
{
    return catalogue::RegionListFilter::build(homeRegion, moreCountry, viewCountry);
}

QList<TenantRegion> readTenantRegions(data::Connection &connection)
{
    // Ordered by name in SQL, so the region box lists the visible regions alphabetically without
    // sorting them again.
    auto r = connection.run(QStringLiteral("SELECT country_id, country_name FROM jos_country ORDER BY country_name"));
    // A failed query throws instead of returning an empty list, so a caller never mistakes an
    // error for a tenant without regions.
    if (!r)
        throw data::DataError(QStringLiteral("jos_country"), r.error);
    QList<TenantRegion> regions;
    while (r.query.next())
        regions.append({r.query.value(0).toInt(), r.query.value(1).toString()});
    return regions;
}

QString allRegionsText()
{
    return QStringLiteral("All Regions");
}

QString multipleRegionsText()
{
    return QStringLiteral("Multiple Regions");
}

RegionBox regionBox(const QList<TenantRegion> &tenant, const catalogue::RegionListFilter &filter, int homeRegion,
                    PseudoRule rule)
{
    QList<RegionBoxEntry> visible;
    // An invalid filter leaves no visible regions, so the box then holds at most the pseudo entry.
    if (filter.isValid()) {
        const QList<int> ids = filter.regionIds();
        for (const TenantRegion &r : tenant)
            if (filter.allRegions() || ids.contains(r.id))
                visible.append({r.name, r.id});
    }

    RegionBox box;
    box.region = homeRegion;
    // Ranking gets a pseudo entry for every tenant size but one, including an empty tenant, while
    // Detail needs two or more regions. Example: an empty tenant gives Ranking true and Detail
    // false.
    const bool pseudo = rule == PseudoRule::Ranking ? tenant.size() != 1 : tenant.size() >= 2;
    if (pseudo) {
        // A non-zero home region makes the box open on -1, the user's regions, even when too few
        // regions are visible to add the Multiple Regions entry, e.g. Detail with one visible
        // region.
        if (homeRegion != 0) {
            const int needed = rule == PseudoRule::Ranking ? 1 : 2;
            if (visible.size() >= needed)
                box.entries.append({multipleRegionsText(), -1});
            box.region = -1;
        } else {
            // Home region 0 stands for all regions: the entry carries 0 and box.region keeps 0.
            box.entries.append({allRegionsText(), 0});
        }
    }
    // The visible regions always follow the pseudo entry, in the tenant's name order.
    box.entries += visible;
    return box;
}

void narrowRegionDataset(data::Dataset &dbCountry, const catalogue::RegionListFilter &filter)
{
    // The filter is set before any open, so a closed dataset opens already narrowed, and an open
    // one is not reopened.
    dbCountry.setFilter(filter.condition());
    if (!dbCountry.isOpen())
        dbCountry.open();
}

} // namespace reports
