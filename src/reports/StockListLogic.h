#pragma once

#include "catalogue/RegionListFilter.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace data {
class Connection;
}

namespace reports {

/// The three grids of the stock list, one chosen when the tab opens.
enum class StockViewKind {
    Plain,     ///< `StockView` over `dbStockList`
    Extended,  ///< `ExtendedStockView` over `dbExtendedStockList`
    Ovrel,     ///< `OvrelView` over `dbOvrelStockList`
};

/// The view for the number of listed regions and the edition's switches:
/// one region gives the plain view in every edition; `RegionStockPivot`
/// wins over `ExtendedStockPivot`.
StockViewKind chooseStockView(int listedRegions, bool regionStockPivot, bool extendedStockPivot);

/// How a search text narrows the list.
enum class SearchMatch {
    SkuStartsNameContains,  ///< the switch buttons' filter
    Anywhere,               ///< the search box's own filter
};

/// What the shown query is narrowed by; each of the screen's three
/// routines builds one whole.
struct StockCondition {
    bool publishedOnly = false;
    /// A region part: product rows of these regions in the plain view; in
    /// the pivots the SKUs with a row in one of them (sums stay over all
    /// rows). No value: no region part.
    std::optional<QList<int>> regions;
    bool inStockOnly = false;
    QString search;
    SearchMatch match = SearchMatch::Anywhere;

    bool operator==(const StockCondition &) const = default;
};

/// A statement with its bound values.
struct StockQuery {
    QString sql;
    QVariantMap values;
};

/// The query of a view with a condition. No statement carries a picture:
/// the rows in view read theirs on demand.
StockQuery stockQuery(StockViewKind view, const StockCondition &condition);

/// The state of the switch buttons and the screen's region, as the
/// routines read it.
struct StockSwitches {
    bool publishedOnly = true;   ///< the published button reads "Include Unpublished"
    bool inStockOnly = false;    ///< the out-of-stock button reads "Show Out-of-Stock"
    int region = 0;              ///< `Region`: > 0 one region, -1 several, 0 all
    catalogue::RegionListFilter regionList = catalogue::RegionListFilter::build(0, QString(), QString());
};

/// The region part from `Region`: above 0 that region, -1 the user's list
/// (none for a user of all regions), 0 none.
std::optional<QList<int>> regionPart(const StockSwitches &switches);

/// The switch buttons' filter (plain and extended view).
StockCondition buttonFilter(const StockSwitches &switches, const QString &search);
/// The search box's filter (any view); the text is cut to 255 characters.
StockCondition searchFilter(const StockSwitches &switches, const QString &search);
/// The region routine's filter (pivots): the ticked regions, no search.
StockCondition regionFilter(const StockSwitches &switches, const QList<int> &tickedRegions);

/// A region of the check list: `dbRegions`.
struct StockRegion {
    int RegionNumber = 0;
    QString RegionName;
    QString ColumnName;  ///< `wardex_region`: the field of its pivot column
};

/// A region column of a pivot: its field, caption and region id (0: the
/// query returns no such column).
struct RegionColumn {
    QString field;
    QString caption;
    int regionId = 0;
};
QList<RegionColumn> extendedRegionColumns();
QList<RegionColumn> ovrelRegionColumns();

/// What the stock list reads besides its grid.
class StockListLogic
{
public:
    explicit StockListLogic(data::Connection &connection);

    /// Regions in the tenant's table (decides whether `Region` is -1).
    int regionCount();
    /// The user's regions by name (all of them for a user of all regions).
    QList<StockRegion> listedRegions(const catalogue::RegionListFilter &filter);
    /// The product row the product sheet shows for a SKU: its first
    /// published, active row by region id; 0 when it has none.
    int productSheetRow(const QString &sku);

private:
    data::Connection &m_connection;
};

/// Told when a SKU of the list has no published, active row to show.
QString noProductSheetText(const QString &sku);

} // namespace reports
