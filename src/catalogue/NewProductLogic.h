#pragma once

#include "catalogue/RegionListFilter.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace data {
class Connection;
}

namespace catalogue {

/// One entry of the new product's region list: the region's id is kept, as
/// two regions may share a name.
struct RegionEntry {
    int id = 0;
    QString name;
    bool operator==(const RegionEntry &) const = default;
};

/// The regions a new product may be created in: the chosen customer alone
/// where the edition administers customers and one is chosen; otherwise the
/// user's regions by name. Empty with `error` set when they cannot be read.
QList<RegionEntry> newProductRegions(data::Connection &connection, const RegionListFilter &regions,
                                     bool customerAdministration, const QString &selectorText, int selectedRegion,
                                     QString *error = nullptr);

/// The entry checked when the dialog opens: the first, the tenth in an
/// edition that numbers SKUs itself (the first when there are fewer); -1
/// for an empty list.
int initiallyCheckedRegion(int entries, bool autoSkuNumbering);

/// Whether "Create AND Publish also" starts checked for a role.
bool publishesByDefault(const QString &role);

/// What the new-product dialog asks to be written.
struct NewProduct {
    QString sku;
    QList<RegionEntry> regions;  ///< the checked entries, in list order
    bool publish = false;
    /// The product row whose values and picture a duplicate takes; 0 for a new product.
    int duplicateOf = 0;
    /// The picture a product without its own gets (already encoded).
    QByteArray placeholder;
};

/// How a creation ended; the frame shows message by its kind.
struct NewProductOutcome {
    enum Kind { Created, TooShort, ControlCharacters, Exists, NoRegion, RegionNotFound, NoCategory, SourceGone, NotStored };
    Kind kind = NotStored;
    QString message;
    QString sku;  ///< the trimmed SKU
    bool ok() const { return kind == Created; }
};

QString skuTooShortText();
QString skuExistsText();
QString noRegionCheckedText();
QString regionNotFoundText();

/// Creates the product: for every checked region a product row, a price row
/// and a link to the region's first category, and the SKU's one picture row,
/// in one unit. The SKU is trimmed and checked first; a region that is gone
/// or has no category stops it before anything is written; the SKU's
/// existence is checked again with its rows locked, so of two users creating
/// one SKU only one succeeds.
NewProductOutcome createNewProduct(data::Connection &connection, NewProduct request);

} // namespace catalogue
