#pragma once

#include "admin/UserAccount.h"
#include "catalogue/RegionListFilter.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace data {
class TMainData;
class Dataset;
}

namespace catalogue {

using admin::ActionResult;

/// A list condition with its bound values, for Dataset::setFilter.
struct ListFilter {
    QString condition;
    QVariantMap values;
};

/// The two product lists: all SKUs, or the SKUs of one category (a join,
/// so its columns are qualified).
enum class ProductList { All, Category };

/// What narrows the product lists of one user.
struct ListScope {
    /// Shopper, "Viewer" and "Region Manager": published, active SKUs of
    /// their own regions only, in every list.
    bool limited = false;
    int homeRegion = 0;  ///< `country_id` of the user
    RegionListFilter regions = RegionListFilter::build(0, QString(), QString());
    bool showInactive = false;
    /// The selected region of an edition with a catalogue per customer; 0 for none.
    int customerRegion = 0;

    static ListScope forUser(const QString &role, int homeRegion, const QString &moreCountry,
                             const QString &viewCountry);
};

/// What a role gets on the products tab.
struct ProductsRights {
    bool limited = false;            ///< the read-only catalogue of published, active SKUs
    bool activation = false;         ///< activate, deactivate and show inactive SKUs
    bool edit = false;               ///< "Edit", "Change Reservations", publishing, the "InActive" column
    bool rename = false;             ///< "Rename SKU"
    bool newProduct = false;         ///< "New Product"
    bool hidePriceAndStock = false;  ///< no "Price" row and no "AV Stock" column

    static ProductsRights forRole(const QString &role);
};

/// Roles that get the read-only catalogue.
bool isLimitedRole(const QString &role);

/// The list's filter when the tab opens (and after a rename): by
/// `ShowInactive` for staff, published and active in the user's regions for
/// the limited roles; the customer's region where the edition has one.
ListFilter openingFilter(const ListScope &scope, ProductList list = ProductList::All);

/// The list's filter for a search text: every word must be in the SKU or the
/// name (bound, "%" and "_" keep their pattern meaning).
ListFilter searchFilter(const QString &text, const ListScope &scope, ProductList list = ProductList::All);

/// One row of the status table: the SKU in one region.
struct StatusRow {
    int countryId = 0;
    QString countryName;
    bool exists = false;     ///< the SKU has a row in the region
    bool published = false;  ///< `Check`
    bool noLongerUsed = false;
    int productId = 0;
    int stock = 0;
    int reserved = 0;
    int totalStock = 0;
    QDate created;

    /// "dd-mmm-yyyy"; empty where the SKU has no row.
    QString createdText() const;
};

/// The region a status row stands for.
struct StatusRegion {
    int id = 0;
    QString name;
};

/// Texts of the outcomes a frame shows.
QString createdMeanwhileText();
QString noCategoryText(const QString &region);

QString noProductSelectedText();

/// What the products tab reads for its status table and writes.
class ProductsLogic
{
public:
    explicit ProductsLogic(data::TMainData &mainData);

    /// The regions of the status table, by name: the user's regions, or the
    /// customer's region alone.
    QList<StatusRegion> statusRegions(const RegionListFilter &regions, int customerRegion = 0);

    /// The SKU's row in each region, read in one statement whatever its
    /// `active`; with `skuRows`, every row of the SKU too (all its columns
    /// and its price), for the details.
    QList<StatusRow> statusRows(const QString &sku, const QList<StatusRegion> &regions,
                                QList<QHash<QString, QVariant>> *skuRows = nullptr);

    /// Applies a filter to the list it is for and re-reads it.
    void applyFilter(ProductList list, const ListFilter &filter);
    /// Sends the read of applyFilter() with this filter now; applyFilter()
    /// takes its reply (Dataset::sendAhead).
    void sendAhead(ProductList list, const ListFilter &filter);
    data::Dataset *listDataset(ProductList list) const;

    /// Publishes or hides one region's row; refused when the row is gone.
    ActionResult setPublished(int productId, bool publish);

    /// Sets `active` in every row of the SKU; value is the rows changed.
    ActionResult setActive(const QString &sku, bool active);

    /// Creates the SKU's row in a region from the source row and publishes
    /// it, with its price row and its link to the region's first category,
    /// all or nothing. Value is the new `product_id`.
    ActionResult createAndPublish(const QString &sku, int sourceProductId, int regionId);

    /// Has the tenant's server send the SKU to the Boutique.
    ActionResult transferToBoutique(const QString &sku);

private:
    data::TMainData &m_mainData;
};

} // namespace catalogue
