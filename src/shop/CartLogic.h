#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace ui {
struct FormatSettings;
}

namespace data {
class Connection;
class Dataset;
enum class CommitOutcome;
}

namespace orders {

/// The answers of the insufficient-stock dialog (its modal results).
enum StockAnswer {
    DeleteShortLines = 1,   ///< "Delete Products with insufficient stock from order"
    CancelStockAnswer = 2,  ///< "Cancel, return to selection"
    ChangeToAvailable = 4,  ///< "Change quantities to available stock"
};

/// A product whose requested quantity the stock cannot cover.
struct ShortLine {
    QString sku;
    qint64 requested = 0;
    qint64 available = 0;
    QString description;
};

/// One picked product of the selected region, as adding to the cart reads it.
struct Pick {
    QString sku;
    QString name;
    qint64 stock = 0;
    qint64 quantity = 0;
    QVariant price;  ///< null without a price row
};

/// Shows the short lines and returns a StockAnswer.
using StockQuestion = std::function<int(const QList<ShortLine> &)>;

/// What a cart routine did.
struct CartOutcome {
    enum class Kind { Done, Cancelled, Failed };
    Kind kind = Kind::Done;
    QString message;  ///< why it failed
    int linesWritten = 0;
    bool quicklistConsumed = false;

    bool done() const { return kind == Kind::Done; }
    bool failed() const { return kind == Kind::Failed; }
};

/// What "Next" does after the stock part of the cart check.
struct CartCheck {
    CartOutcome outcome;
    bool cartEmpty = false;  ///< no lines left: straight to the addresses
    QVariant total;          ///< sum of the line values; null without lines
};

/// A cart line's quantity after an edit.
struct QuantityEdit {
    CartOutcome outcome;
    qint64 quantity = 0;
    bool raisedToOne = false;  ///< the wanted quantity was below 1
};

/// Whether a role's picks and cart are held against the stock.
bool checksStock(const QString &role);

/// The text of the cart total label: "Total value : " and the amount, or
/// "Total Value" when the cart has no lines (null total).
QString cartTotalText(const QVariant &total, const ui::FormatSettings &fmt);

/// Whether the cart total lies below the region's minimum order; an empty
/// minimum is below any total.
bool belowMinimumOrder(const QVariant &minimumOrder, double total);

/// The question asked when the cart total lies below the minimum order.
QString minimumOrderQuestion(double minimumOrder, double surcharge, const ui::FormatSettings &fmt);

/// The shop's quicklist view: the selection columns for the products of one
/// quicklist (parameters `region` and `quicklist`) that are published and
/// active in the region and have a picture.
QString quicklistSelectionSql();

/// Why a cart with a line below quantity 1 goes no further.
QString quantityBelowOneText(const QString &sku, qint64 quantity);

/// Applies an insufficient-stock answer to the user's cart, inside the
/// caller's unit: 1 deletes every line of each short product, 4 leaves the
/// product one line of the available stock (none when there is none). False
/// with the connection's lastError() when a statement failed.
bool writeStockAnswer(data::Connection &connection, int userId, const QList<ShortLine> &lines, int answer);

/// Fills the in-memory table the insufficient-stock dialog shows.
void fillOutOfStock(data::Dataset &outOfStock, const QList<ShortLine> &lines);

/// What the cart column of the shop writes: the user's cart lines, the
/// picked quantities of the session (`userselection`) and the quicklist a
/// shopper adds. Each unit runs in one transaction and reports its outcome.
class CartLogic
{
public:
    CartLogic(data::Connection &connection, int userId, const QString &role);

    int userId() const { return m_userId; }
    bool checksStock() const { return m_checksStock; }

    /// Every non-zero picked quantity of the region's published, active
    /// products, by SKU.
    QList<Pick> picks(int region, CartOutcome *outcome = nullptr);

    /// Moves the picked quantities of the region into the cart. Picks above
    /// the stock are put to `ask` first (not for a role without stock
    /// checks). A non-permanent quicklist (id > 0) that was being shown is
    /// consumed. All of it, and the reset of every pick to 0, is one unit.
    CartOutcome addToShoppingCart(int region, int quicklistId, const StockQuestion &ask);

    /// The products whose lines together ask more than the stock of the
    /// region's published, active product (0 when there is none), in one
    /// read; lines that are one SKU under the column's collation are one
    /// product. Fails with quantityBelowOneText() for a line below 1.
    QList<ShortLine> shortCartLines(int region, CartOutcome *outcome = nullptr);

    /// The stock part of "Next": short lines are put to `ask` and the answer
    /// applied to the cart; then the total.
    CartCheck checkShoppingCart(int region, const StockQuestion &ask);

    /// Sets the quantity (at least 1) of the line of `sku`, and its value
    /// with it. A line is the user's row of its SKU: the table has no key.
    QuantityEdit setQuantity(const QString &sku, qint64 wanted);
    /// Adds `step` (+1 or -1) to a line's quantity, never below 1.
    QuantityEdit stepQuantity(const QString &sku, int step);

    CartOutcome deleteLine(const QString &sku);
    CartOutcome clearCart();

    /// Sum of the line values; null when the cart has no lines.
    QVariant cartTotal(CartOutcome *outcome = nullptr);

    /// Copies the quantities of a quicklist into the picks of the products
    /// the quicklist view lists; every other pick becomes 0. Value: the
    /// number of picks set.
    CartOutcome copyQuicklistPicks(int quicklistId, int region);

private:
    CartOutcome failure(const QString &what) const;
    CartOutcome notCommitted(data::CommitOutcome stored) const;

    data::Connection &m_connection;
    int m_userId;
    bool m_checksStock;
};

} // namespace orders
