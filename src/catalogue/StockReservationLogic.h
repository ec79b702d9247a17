#pragma once

#include "admin/UserAccount.h"

#include <QList>
#include <QString>

namespace data {
class Connection;
}

namespace catalogue {

using admin::ActionResult;

/// One region row of a SKU whose stock lies in the own warehouse.
struct InternalStockRow {
    int countryId = 0;
    QString countryName;
    int oldStock = 0;    ///< `product_in_stock` when the dialog opened
    int newStock = 0;
    int difference = 0;  ///< newStock - oldStock
    bool published = false;
};

/// One region row of a SKU whose stock lies in an outside warehouse.
struct ExternalStockRow {
    int countryId = 0;
    QString region;
    int stock = 0;          ///< the stock to be
    int originalStock = 0;  ///< `product_in_stock` when the dialog opened
};

/// The SKU's rows as the stock dialog edits them.
struct StockRows {
    QList<InternalStockRow> internal;
    QList<ExternalStockRow> external;
};

/// The edits of an internal row: the buttons and the typed values of its
/// two editable columns.
enum class StockEdit { NewStockUp, NewStockDown, NewStockTyped, DifferenceUp, DifferenceDown, DifferenceTyped };

/// Applies one edit to an internal row. A typed text counts as 0 when empty;
/// no edit leaves the new stock below 0.
void applyStockEdit(InternalStockRow &row, StockEdit edit, const QString &typed = QString());

/// A typed outside-warehouse stock: empty counts as 0, below 0 becomes 0.
int typedStock(const QString &typed);

/// The sums of the internal rows.
struct StockTotals {
    int oldTotal = 0;
    int newTotal = 0;
    int difference() const { return newTotal - oldTotal; }
};
StockTotals stockTotals(const QList<InternalStockRow> &rows);

/// A total as the dialog shows it: right-aligned in five characters.
QString totalText(int value);

/// Refusal of a save that changes the total while that is not allowed.
QString totalUnchangedText();

/// Whether a role may change the total of the internal regions.
bool mayChangeTotal(const QString &role);

/// Reads a SKU's region rows and applies the stock dialog's changes.
class StockReservationLogic
{
public:
    explicit StockReservationLogic(data::Connection &connection);

    /// The SKU's rows by region id, split by where the region keeps its stock.
    /// Throws DataError when the read fails.
    StockRows read(const QString &sku);

    /// Adds each row's change to its stored stock and logs it, all or
    /// nothing: the moves between internal regions, a total row when their
    /// sum changed (refused unless `totalChangeAllowed`), then the outside
    /// warehouses' corrections. Value is the number of log rows written;
    /// each log row holds the stock before and after as it really moved, and
    /// `message` tells, when another user changed a stock since the reading,
    /// what it holds now instead of what was typed.
    ActionResult apply(const QString &sku, const StockRows &rows, int userId, bool totalChangeAllowed);

private:
    data::Connection &m_connection;
};

} // namespace catalogue
