#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace data {
class Connection;
}

namespace catalogue {

/// One region's row of a new product as a way of creating products provides
/// it: creation and duplication, create and publish, an approved request.
/// The columns every new row starts with are the routine's own.
struct NewProductRow {
    QString sku;
    int regionId = 0;
    qint64 now = 0;        ///< `cdate` and `mdate` of the product and price rows (local Unix time)
    bool publish = false;
    /// Further product columns this way writes; the others keep their defaults.
    QVariantMap columns;
    /// Columns written by a second statement right after the insert; none when empty.
    QVariantMap followUp;
    QVariant price;        ///< `product_price` of the price row
    int categoryId = 0;    ///< the category the row is linked to
};

/// Links a product row to a category while holding the category's row, so
/// that a delete of the category cannot leave the link behind.
enum class LinkOutcome { Linked, CategoryGone, Failed };
LinkOutcome linkProductRow(data::Connection &connection, int productId, int categoryId);
/// Refusal of a new product row whose category was deleted meanwhile.
QString linkCategoryGoneText();

/// What writing a new product's rows came to: `Linked` with the new
/// `product_id`; `Failed` when a statement failed (the connection holds why).
struct NewProductRows {
    LinkOutcome outcome = LinkOutcome::Failed;
    int productId = 0;
};

/// Writes a new product row with its price row and its category link, inside
/// the caller's unit.
NewProductRows writeNewProductRows(data::Connection &connection, const NewProductRow &row);

} // namespace catalogue
