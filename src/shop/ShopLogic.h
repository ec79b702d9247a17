#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace data {
class Connection;
class Dataset;
}

namespace orders {

/// Who shops where: what the shop tab reads from the session when it opens.
struct ShopContext {
    int userId = 0;
    int region = 0;
    QString role;
    QString opties = QStringLiteral("0100000000");
    int categoryLimit = 0;  ///< the user's `catagory_id`; 0 = all categories

    /// Option flag at a 1-based position is '1'.
    bool option(int position) const;
    bool noStockRole() const { return role == QLatin1String("Shopper NoStock"); }
    bool hideOutOfStockAtStart() const { return option(3); }
    bool hidePrices() const { return option(6) || noStockRole(); }
    bool hidePictures() const { return option(8); }
};

/// The four quantity messages.
QString msgQuantityNegative();
QString msgQuantityExceedsStock();
QString msgQuantityPackaging();
QString msgRequestExceedsStock();

/// What happened to a card's quantity.
enum class QuantityAction { Typed, Plus, Minus, AddToCart };

struct QuantityInput {
    QuantityAction action = QuantityAction::Typed;
    QString text;            ///< typed text, or the card's (validated) quantity for a button
    qint64 stock = 0;        ///< product_in_stock of the card
    qint64 packagingUnit = 1;  ///< 0 counts as 1
    bool noStockRole = false;
};

struct QuantityOutcome {
    qint64 quantity = 0;    ///< what the card and userselection get
    QStringList messages;   ///< shown in this order
    qint64 addQuantity = 0; ///< AddToCart: the amount to put into the cart (0: nothing)
    bool refused = false;   ///< AddToCart: over the stock, nothing is written
};

/// The quantity rules of a card: typed values, the plus, minus and add
/// buttons, packaging units and the stock cap. A pick is never negative,
/// even on a negative stock.
QuantityOutcome applyQuantityRules(const QuantityInput &input);

/// A WHERE condition with its own bound values.
struct SqlCondition {
    QString text;
    QVariantMap values;
};

/// The search text's words: trimmed, split at runs of blanks.
QStringList searchWords(const QString &text);

/// The selection grid's filter: every word in the SKU or the name (LIKE,
/// bound, '%' and '_' keep their meaning), the category, the stock view.
SqlCondition selectionFilter(const QString &searchText, int categoryId, bool onlyInStock);

/// A category of the region as the category list gives it.
struct CategoryRow {
    int id = 0;
    int parentId = 0;
    QString name;
};

/// One node of the category tree. The root's key is RootKey, which no
/// category can have; its filter is the user's category limit.
struct CategoryNode {
    static constexpr int RootKey = -2;
    static constexpr int NoParent = -1;
    int key = 0;
    int parentKey = NoParent;
    int filterCategory = 0;  ///< the category condition's id; 0 adds none
    QString description;
    qint64 items = 0;
};

/// The root's caption.
QString showAllProductsText();

/// The tree: the root, then every category (in the given order) that the
/// limit lets through and that counts products. Top-level categories hang
/// under the root, whose count is their sum; a category whose parent is
/// left out stands at the top level.
QList<CategoryNode> buildCategoryTree(const QList<CategoryRow> &categories, const QHash<int, qint64> &counts,
                                      int categoryLimit);

/// Outcome of adding one card to the cart. Unknown: the connection went
/// during the commit, so the cart and the picks are to be read again.
enum class AddOutcome { Added, Failed, Unknown };

/// Products per category counted from the rows the selection dataset holds
/// (each row carries its category links; the selection holds active rows only), as the
/// count statement gives them while the rows are the region's whole
/// selection under its first filter. No value when the rows lack the links.
std::optional<QHash<int, qint64>> categoryCountsOf(const data::Dataset &selection, bool onlyInStock);

/// What the shop's left and middle columns read and write: the picked
/// quantities in `userselection`, the category counts, the cart line of
/// one product. Every method throws data::DataError when a statement fails.
class ShopLogic
{
public:
    ShopLogic(data::Connection &connection, const ShopContext &context);

    const ShopContext &context() const { return m_context; }

    /// The selection grid's statement: the region's published, active rows
    /// of the SKUs in userselection that belong to a category. Pictures are never
    /// part of it; they are read when a card shows.
    static QString standardSelectionSql();
    /// The same rows without their category links, as the grid reads them
    /// again after its first read (a search, a category, the cart's
    /// moves): the tree is counted from the first read only.
    static QString selectionSql();

    /// Products per category of the region in one statement: published,
    /// active, and with stock when `onlyInStock`.
    QHash<int, qint64> categoryCounts(bool onlyInStock) const;
    /// That statement, the region bound as `:region`.
    static QString categoryCountSql(bool onlyInStock);

    /// Sets one SKU's picked quantity; a SKU without a row is left alone.
    void setPicked(const QString &sku, qint64 quantity);
    /// Sets every picked quantity to 0.
    void zeroPicked();
    /// SUM(quantity) of userselection (0 when empty).
    qint64 pickedTotal() const;

    /// Adds `quantity` of one product to the user's cart line (created at
    /// `price` when there is none) and sets its pick to 0, as one unit.
    AddOutcome addToCart(const QString &sku, const QString &name, double price, qint64 quantity);

    int cartLineCount() const;
    /// Deletes every cart line of the user.
    void emptyCart();

private:
    data::Connection &m_connection;
    ShopContext m_context;
};

} // namespace orders
