/*
 * Builds the SQL behind the stock report's three views, the filter conditions fed into it, and the
 * region and product lookups the report tab makes. A condition comes from buttonFilter,
 * searchFilter or regionFilter, depending on which control asked for new rows. chooseStockView
 * picks the view from the region count and the session's two pivot switches. stockQuery then turns
 * view and condition into SQL text plus named bound values. The plain view sums product rows per
 * SKU, while both pivots add one summed column per region and filter the grouped rows in an outer
 * query. StockListLogic's methods throw DataError when a query fails.
 */
#include "reports/StockListLogic.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/LikePattern.h"

namespace reports {

namespace {

constexpr int MaxSearch = 255;

/// "IN (:r0,:r1)" with the ids bound; no ids match no row.
QString inList(const QList<int> &ids, QVariantMap &values)
{
    // An empty list yields "IN (NULL)" rather than the invalid "IN ()"; comparing with NULL is
    // never true, so an empty selection matches no row.
    if (ids.isEmpty())
        return QStringLiteral("IN (NULL)");
    QStringList names;
    // Each id gets its own placeholder: ids {3, 7} give "IN (:r0,:r1)" with r0 = 3 and r1 = 7
    // added to the values.
    for (int i = 0; i < ids.size(); ++i) {
        const QString name = QStringLiteral("r%1").arg(i);
        names << QLatin1Char(':') + name;
        values.insert(name, ids.at(i));
    }
    return QStringLiteral("IN (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
}

QString searchPart(const QString &prefix, const StockCondition &c, QVariantMap &values)
{
    using namespace data::LikePattern;
    // Only the SKU pattern depends on the match mode: Anywhere makes it a contains pattern, any
    // other mode a prefix pattern. The name is always matched with contains.
    values.insert(QStringLiteral("skuPattern"), c.match == SearchMatch::Anywhere
                                                    ? contains(c.search, Wildcards::Literal)
                                                    : startsWith(c.search, Wildcards::Literal));
    values.insert(QStringLiteral("namePattern"), contains(c.search, Wildcards::Literal));
    // The prefix picks the alias: "p." tests raw product rows in the plain query, "s." tests
    // grouped columns in a pivot's outer query.
    return QStringLiteral("(%1 OR %2)")
        .arg(condition(prefix + QStringLiteral("product_sku"), QStringLiteral("skuPattern")),
             condition(prefix + QStringLiteral("product_name"), QStringLiteral("namePattern")));
}

QString stockColumn(int region, const QString &counters, const QString &field)
{
    // For example, region 4, counters "p.product_in_stock" and field "Germany" give "SUM(CASE WHEN
    // p.country_id = 4 THEN p.product_in_stock END) AS Germany". Rows of other regions yield NULL,
    // which SUM skips, so a SKU with no row in that region gets NULL rather than 0.
    return QStringLiteral("SUM(CASE WHEN p.country_id = %1 THEN %2 END) AS %3").arg(region).arg(counters, field);
}

StockQuery plainQuery(const StockCondition &c)
{
    StockQuery q;
    // These conditions act on product rows before GROUP BY, so the sums cover only rows in the
    // chosen regions that pass the other tests.
    QStringList where{QStringLiteral("p.active = 1")};
    // BINARY makes the comparison byte-exact, so a lowercase 'y' does not count as published.
    if (c.publishedOnly)
        where << QStringLiteral("p.product_publish = BINARY 'Y'");
    if (c.regions)
        where << QStringLiteral("p.country_id ") + inList(*c.regions, q.values);
    // Product rows whose stock is all reserved are left out before summing.
    if (c.inStockOnly)
        where << QStringLiteral("p.product_in_stock > 0");
    if (!c.search.isEmpty())
        where << searchPart(QStringLiteral("p."), c, q.values);
    // stock is available plus reserved, and total multiplies that sum by the highest price found
    // among the SKU's rows.
    q.sql = QStringLiteral(
                "SELECT p.product_sku, MAX(p.product_name) AS name, "
                "SUM(p.product_in_stock + p.product_in_reservation) AS stock, "
                "SUM(p.product_in_reservation) AS resstock, SUM(p.product_in_stock) AS avstock, "
                "SUM(p.product_in_stock + p.product_in_reservation) * MAX(pp.product_price) AS total, "
                "MAX(p.product_publish) AS product_publish "
                "FROM jos_vm_product p JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                "WHERE %1 GROUP BY p.product_sku ORDER BY p.product_sku")
                .arg(where.join(QStringLiteral(" AND ")));
    return q;
}

/// The outer conditions of a pivot, on its grouped columns.
QString outerWhere(const StockCondition &c, QVariantMap &values)
{
    // These test the grouped row: inStockOnly checks the SKU's summed actual_stock, and
    // publishedOnly checks MAX(product_publish), not each product row.
    QStringList where{QStringLiteral("s.active = 1")};
    if (c.inStockOnly)
        where << QStringLiteral("s.actual_stock > 0");
    if (c.publishedOnly)
        where << QStringLiteral("s.product_publish = BINARY 'Y'");
    if (!c.search.isEmpty())
        where << searchPart(QStringLiteral("s."), c, values);
    return where.join(QStringLiteral(" AND "));
}

/// A SKU stays when one of its rows lies in the regions.
QString regionHaving(const StockCondition &c, QVariantMap &values)
{
    // The IN test gives 1 or 0 per row, so the sum counts the SKU's rows inside the regions. The
    // region columns themselves still cover every region, and an empty list keeps no SKU.
    return c.regions ? QStringLiteral(" HAVING SUM(p.country_id %1) > 0").arg(inList(*c.regions, values)) : QString();
}

StockQuery extendedQuery(const StockCondition &c)
{
    StockQuery q;
    const QString both = QStringLiteral("p.product_in_stock + p.product_in_reservation");
    QStringList regions;
    // One column per entry of extendedRegionColumns, each summing available plus reserved stock.
    for (const RegionColumn &r : extendedRegionColumns())
        regions << stockColumn(r.regionId, both, r.field);
    const QString having = regionHaving(c, q.values);
    q.sql = QStringLiteral(
                "SELECT s.* FROM (SELECT p.product_sku, MIN(p.country_id) AS country_id, "
                "MAX(p.product_name) AS product_name, MAX(p.product_publish) AS product_publish, %1, "
                "SUM(%2) * MAX(pp.product_price) AS total, SUM(p.product_in_stock) AS avstock, "
                "SUM(p.product_in_reservation) AS resstock, SUM(%2) AS actual_stock, "
                "MAX(p.minimum_stock) AS minimum_stock, MAX(p.active) AS active "
                "FROM jos_vm_product p JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                "WHERE p.active = 1 GROUP BY p.product_sku%3) s WHERE %4 ORDER BY s.product_sku")
                .arg(regions.join(QStringLiteral(", ")), both, having, outerWhere(c, q.values));
    return q;
}

StockQuery ovrelQuery(const StockCondition &c)
{
    StockQuery q;
    QStringList regions;
    // Entries whose regionId is 0 get no SQL column; only available stock is summed.
    for (const RegionColumn &r : ovrelRegionColumns())
        if (r.regionId > 0)
            regions << stockColumn(r.regionId, QStringLiteral("p.product_in_stock"), r.field);
    const QString having = regionHaving(c, q.values);
    // Unlike the extended pivot, there is no row-level active filter, so inactive rows add to the
    // sums. The LEFT JOIN keeps SKUs without a price row, whose price is then NULL.
    q.sql = QStringLiteral(
                "SELECT s.* FROM (SELECT p.product_sku, MIN(p.country_id) AS country_id, "
                "MAX(p.product_name) AS product_name, MAX(p.product_publish) AS product_publish, "
                "MAX(pp.product_price) AS price, %1, SUM(p.product_in_stock) AS actual_stock, "
                "MAX(p.minimum_stock) AS minimum_stock, MAX(p.active) AS active "
                "FROM jos_vm_product p LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                "GROUP BY p.product_sku%2) s WHERE %3 ORDER BY s.product_sku")
                .arg(regions.join(QStringLiteral(", ")), having, outerWhere(c, q.values));
    return q;
}

} // namespace

StockViewKind chooseStockView(int listedRegions, bool regionStockPivot, bool extendedStockPivot)
{
    // Fewer than two listed regions always means the plain view. The regional pivot wins when both
    // switches are set: (5, true, true) gives Ovrel, (1, true, true) gives Plain.
    if (listedRegions < 2)
        return StockViewKind::Plain;
    if (regionStockPivot)
        return StockViewKind::Ovrel;
    if (extendedStockPivot)
        return StockViewKind::Extended;
    return StockViewKind::Plain;
}

StockQuery stockQuery(StockViewKind view, const StockCondition &condition)
{
    switch (view) {
    case StockViewKind::Plain:
        return plainQuery(condition);
    case StockViewKind::Extended:
        return extendedQuery(condition);
    case StockViewKind::Ovrel:
        return ovrelQuery(condition);
    }
    // Reached only for a value outside the enum, giving an empty query.
    return {};
}

std::optional<QList<int>> regionPart(const StockSwitches &switches)
{
    // A positive region filters on that region alone. -1 (several) with a narrowed list filters on
    // the list's ids. Otherwise nullopt means no region condition at all.
    if (switches.region > 0)
        return QList<int>{switches.region};
    if (switches.region == -1 && !switches.regionList.allRegions())
        return switches.regionList.regionIds();
    return std::nullopt;
}

// The search text is not shortened here. The SKU must start with it, while the name may contain it
// anywhere.
StockCondition buttonFilter(const StockSwitches &switches, const QString &search)
{
    StockCondition c;
    c.publishedOnly = switches.publishedOnly;
    c.regions = regionPart(switches);
    c.inStockOnly = switches.inStockOnly;
    c.search = search;
    c.match = SearchMatch::SkuStartsNameContains;
    return c;
}

StockCondition searchFilter(const StockSwitches &switches, const QString &search)
{
    // The search is cut to MaxSearch characters and matched anywhere in both SKU and name.
    StockCondition c = buttonFilter(switches, search.left(MaxSearch));
    c.match = SearchMatch::Anywhere;
    return c;
}

// The search text and the switches' region are ignored. No ticked region leaves regions unset, so
// every region is read, unlike an empty list passed to inList.
StockCondition regionFilter(const StockSwitches &switches, const QList<int> &tickedRegions)
{
    StockCondition c;
    c.publishedOnly = switches.publishedOnly;
    c.inStockOnly = switches.inStockOnly;
    if (!tickedRegions.isEmpty())
        c.regions = tickedRegions;
    return c;
}

QList<RegionColumn> extendedRegionColumns()
{
    // field becomes the column alias in stockColumn, and regionId is compared with p.country_id.
    return {
        {QStringLiteral("Accounting"), QStringLiteral("Accounting"), 1},
        {QStringLiteral("Benelux_Kesto"), QStringLiteral("Benelux Kesto"), 2},
        {QStringLiteral("France_Sales_Kesto"), QStringLiteral("France Sales"), 3},
        {QStringLiteral("France_Marketing_Kesto"), QStringLiteral("France Marketing"), 16},
        {QStringLiteral("Germany"), QStringLiteral("Germany"), 4},
        {QStringLiteral("Germany_Kesto"), QStringLiteral("Germany Kesto"), 5},
        {QStringLiteral("Italy"), QStringLiteral("Italy"), 6},
        {QStringLiteral("Italy_Kesto"), QStringLiteral("Italy Kesto"), 7},
        {QStringLiteral("Netherlands_Kesto"), QStringLiteral("Netherlands _Kesto"), 15},
        {QStringLiteral("Nordic"), QStringLiteral("Nordic"), 8},
        {QStringLiteral("Nordic_Kesto"), QStringLiteral("Nordic Kesto"), 9},
        {QStringLiteral("Office_Kesto"), QStringLiteral("Office Kesto"), 10},
        {QStringLiteral("Spain"), QStringLiteral("Spain"), 11},
        {QStringLiteral("Spain_Kesto"), QStringLiteral("Spain Kesto"), 12},
        {QStringLiteral("UK_Kesto"), QStringLiteral("UK_Kesto"), 13},
        {QStringLiteral("Website"), QStringLiteral("Website"), 14},
    };
}

QList<RegionColumn> ovrelRegionColumns()
{
    // Entries with regionId 0 produce no column in ovrelQuery.
    return {
        {QStringLiteral("School"), QStringLiteral("School"), 17},
        {QStringLiteral("Belgium"), QStringLiteral("Belgium"), 7},
        {QStringLiteral("Nederland"), QStringLiteral("Nederland"), 0},
        {QStringLiteral("UK"), QStringLiteral("UK"), 0},
        {QStringLiteral("NPP"), QStringLiteral("NPP"), 0},
        {QStringLiteral("Sweden"), QStringLiteral("Sweden"), 0},
        {QStringLiteral("Sales"), QStringLiteral("Sales"), 0},
        {QStringLiteral("Events_and_Projects"), QStringLiteral("Events_and_Projects"), 0},
        {QStringLiteral("SpareParts"), QStringLiteral("SpareParts"), 13},
        {QStringLiteral("Warehousing"), QStringLiteral("Warehousing"), 18},
    };
}

StockListLogic::StockListLogic(data::Connection &connection)
    : m_connection(connection)
{
}

int StockListLogic::regionCount()
{
    auto r = m_connection.run(QStringLiteral("SELECT COUNT(*) FROM jos_country"));
    if (!r.ok)
        throw data::DataError(QString(), r.error);
    // An empty result counts as 0 regions.
    return r.query.next() ? r.query.value(0).toInt() : 0;
}

QList<StockRegion> StockListLogic::listedRegions(const catalogue::RegionListFilter &filter)
{
    QString sql = QStringLiteral("SELECT country_id, country_name, wardex_region FROM jos_country");
    QVariantMap values;
    // A list covering all regions adds no WHERE and reads every row of jos_country.
    if (!filter.allRegions()) {
        // A damaged list lists nothing rather than every region.
        const QList<int> ids = filter.isValid() ? filter.regionIds() : QList<int>();
        // Returns without querying when no ids remain.
        if (ids.isEmpty())
            return {};
        sql += QStringLiteral(" WHERE country_id ") + inList(ids, values);
    }
    sql += QStringLiteral(" ORDER BY country_name");
    auto r = m_connection.run(sql, values);
    if (!r.ok)
        throw data::DataError(QString(), r.error);
    QList<StockRegion> regions;
    while (r.query.next())
        regions.append({r.query.value(0).toInt(), r.query.value(1).toString(), r.query.value(2).toString()});
    return regions;
}

int StockListLogic::productSheetRow(const QString &sku)
{
    // Of the SKU's published, active rows, the one with the lowest country_id supplies the
    // product_id.
    auto r = m_connection.run(QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = :sku "
                                             "AND product_publish = BINARY 'Y' AND active = 1 "
                                             "ORDER BY country_id LIMIT 1"),
                              {{QStringLiteral("sku"), sku}});
    if (!r.ok)
        throw data::DataError(QString(), r.error);
    // 0 when no row matches.
    return r.query.next() ? r.query.value(0).toInt() : 0;
}

QString noProductSheetText(const QString &sku)
{
    return QStringLiteral("SKU %1 has no published, active product to show.").arg(sku);
}

} // namespace reports
