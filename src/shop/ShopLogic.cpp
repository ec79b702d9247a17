/*
 * Holds the shop's quantity rules, search filter and category tree as free functions, plus
 * ShopLogic, which runs its statements on one shared Connection. Reads and writes go through
 * must(), so any failed statement becomes a data::DataError carrying the statement's name.
 * addToCart() is the exception: it uses its own transaction helper and returns an AddOutcome
 * instead of throwing. The selection statements and categoryCountsOf() work as a pair: the tree's
 * counts can be taken from the first selection read, or from categoryCounts() when that read lacks
 * the category links.
 */
#include "shop/ShopLogic.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/LikePattern.h"
#include "data/Money.h"

#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>

#include <algorithm>

namespace orders {

namespace {

// Returns the result only when the statement succeeded, so callers can step through r.query at
// once; on failure the DataError is tagged with `name`, which lets the caller tell the statements
// apart.
data::StatementResult must(data::Connection &connection, const QString &name, const QString &sql,
                           const QVariantMap &values = {},
                           data::StatementKind kind = data::StatementKind::Read)
{
    data::StatementResult r = connection.run(sql, values, kind);
    if (!r)
        throw data::DataError(name, r.error);
    return r;
}

/// Raised to the next multiple of the packaging unit, unless it is the
/// whole stock.
qint64 roundToPackaging(qint64 q, qint64 pu, qint64 stock)
{
    // Callers pass only non-negative q, and q = 0 stays 0. With pu = 5 and stock = 20: 7 becomes
    // 10, 10 stays 10, and 7 stays 7 when the stock is exactly 7. Nothing here caps the rounded
    // value at the stock.
    if (q != stock && q % pu != 0)
        return pu * (q / pu + 1);
    return q;
}

// Anything that is not a plain whole number reads as 0, including empty text and "2.5";
// surrounding blanks are ignored.
qint64 readWhole(const QString &text)
{
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

bool ShopContext::option(int position) const
{
    // Positions outside the string count as off. With the default "0100000000", only option(2) is
    // on.
    return position >= 1 && position <= opties.size() && opties.at(position - 1) == QLatin1Char('1');
}

QString msgQuantityNegative()
{
    return QStringLiteral("Quantity must be zero or higher.");
}

QString msgQuantityExceedsStock()
{
    return QStringLiteral("Quantity exceeds stock, quantity changed.");
}

QString msgQuantityPackaging()
{
    return QStringLiteral("Quantity updated to meet Packaging Unit.");
}

QString msgRequestExceedsStock()
{
    return QStringLiteral("Requested amount exceeds current stock, please change quantity");
}

QuantityOutcome applyQuantityRules(const QuantityInput &in)
{
    QuantityOutcome out;
    // A zero or negative packaging unit acts as 1, so the modulo in roundToPackaging never divides
    // by zero.
    const qint64 pu = in.packagingUnit > 0 ? in.packagingUnit : 1;
    const qint64 stock = in.stock;

    if (in.action == QuantityAction::Typed) {
        const qint64 typed = readWhole(in.text);
        qint64 v = typed;
        if (typed < 0) {
            v = 0;
            out.messages << msgQuantityNegative();
        }
        // Typed 30 with stock 12 and pu 5 gives 12 and one message, because 12 equals the stock
        // and is not rounded. The no-stock role skips this cap. Typed -1 with stock -5 raises both
        // messages and ends at 0.
        if (typed > stock && !in.noStockRole) {
            v = std::max<qint64>(stock, 0);
            out.messages << msgQuantityExceedsStock();
        }
        // The packaging message appears only when rounding actually changed the value, after any
        // earlier messages.
        const qint64 rounded = roundToPackaging(v, pu, stock);
        if (rounded != v)
            out.messages << msgQuantityPackaging();
        out.quantity = rounded;
        return out;
    }

    // For the buttons, `text` holds the card's current quantity; a negative or unreadable value
    // starts from 0.
    qint64 q = std::max<qint64>(readWhole(in.text), 0);
    if (in.action == QuantityAction::Plus) {
        // Plus adds one unit only while the stock is above the pick, or always for the no-stock
        // role. The cap on the next line applies to every role: with q = 8, pu = 5 and stock = 10,
        // 13 is capped to 10.
        if (stock - q > 0 || in.noStockRole)
            q += pu;
        if (q > stock)
            q = std::max<qint64>(stock, 0);
    } else if (in.action == QuantityAction::Minus) {
        // Minus from 7 with pu = 5 gives 2, and the rounding below then raises that to 5 unless
        // the stock is 2.
        if (q > 0)
            q = std::max<qint64>(q - pu, 0);
    }
    q = roundToPackaging(q, pu, stock);

    // A zero pick adds nothing and reports no error. Otherwise the rounded pick is either refused,
    // leaving the card's quantity as it is, or moved into addQuantity with the card reset to 0.
    if (in.action == QuantityAction::AddToCart && q > 0) {
        if (stock - q < 0 && !in.noStockRole) {
            out.refused = true;
            out.quantity = q;
            out.messages << msgRequestExceedsStock();
            return out;
        }
        out.addQuantity = q;
        q = 0;
    }
    out.quantity = q;
    return out;
}

QStringList searchWords(const QString &text)
{
    // Compiled once and shared by every call.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return text.trimmed().split(blanks, Qt::SkipEmptyParts);
}

// Each word gets its own pair of placeholders (ws<i>, wn<i>) bound to the same pattern, so a word
// may match in the SKU or the name, while all words must match. The category id is an int written
// straight into the text. An empty search with no category and no stock view gives empty text.
SqlCondition selectionFilter(const QString &searchText, int categoryId, bool onlyInStock)
{
    SqlCondition c;
    QStringList parts;
    const QStringList words = searchWords(searchText);
    for (int i = 0; i < words.size(); ++i) {
        const QString pattern = data::LikePattern::contains(words.at(i), data::LikePattern::Wildcards::Kept);
        const QString sku = QStringLiteral("ws%1").arg(i);
        const QString name = QStringLiteral("wn%1").arg(i);
        parts << QStringLiteral("(%1 OR %2)")
                     .arg(data::LikePattern::condition(QStringLiteral("product_sku"), sku),
                          data::LikePattern::condition(QStringLiteral("product_name"), name));
        c.values.insert(sku, pattern);
        c.values.insert(name, pattern);
    }
    if (categoryId > 0)
        parts << QStringLiteral("category_id = %1").arg(categoryId);
    if (onlyInStock)
        parts << QStringLiteral("product_in_stock > 0");
    c.text = parts.join(QStringLiteral(" AND "));
    return c;
}

QString showAllProductsText()
{
    return QStringLiteral("Show all products");
}

// The root is always the first node, and its filter is the user's category limit.
QList<CategoryNode> buildCategoryTree(const QList<CategoryRow> &categories, const QHash<int, qint64> &counts,
                                      int categoryLimit)
{
    QList<CategoryNode> nodes;
    CategoryNode root;
    root.key = CategoryNode::RootKey;
    root.parentKey = CategoryNode::NoParent;
    root.filterCategory = categoryLimit;
    root.description = showAllProductsText();
    nodes << root;

    QList<CategoryNode> kept;
    qint64 topSum = 0;
    for (const CategoryRow &c : categories) {
        // A non-zero limit keeps only that one category, so its sub-categories are dropped.
        if (categoryLimit != 0 && c.id != categoryLimit)
            continue;
        const qint64 items = counts.value(c.id, 0);
        // Categories without a counted product are left out of the tree.
        if (items <= 0)
            continue;
        CategoryNode n;
        n.key = c.id;
        n.parentKey = c.parentId;  // resolved below
        n.filterCategory = c.id;
        n.description = c.name;
        n.items = items;
        // Only top-level categories add to the root's total. If the limit names a sub-category,
        // the root shows 0.
        if (c.parentId == 0)
            topSum += items;
        kept << n;
    }
    // Keys are collected after filtering. A parent that was dropped, or a category that names
    // itself as parent, leaves the child at NoParent.
    QSet<int> keys;
    for (const CategoryNode &n : kept)
        keys.insert(n.key);
    for (CategoryNode &n : kept) {
        if (n.parentKey == 0)
            n.parentKey = CategoryNode::RootKey;
        else if (!keys.contains(n.parentKey) || n.parentKey == n.key)
            n.parentKey = CategoryNode::NoParent;
    }
    // Index 0 is the root appended above.
    nodes[0].items = topSum;
    nodes << kept;
    return nodes;
}

ShopLogic::ShopLogic(data::Connection &connection, const ShopContext &context)
    : m_connection(connection)
    , m_context(context)
{
}

QString ShopLogic::standardSelectionSql()
{
    // userselection keeps its own name: the cart narrows by
    // "userselection.quantity <> 0". One row per product, with its category
    // links, so the category tree is counted from the rows instead of a
    // second pass over the links. Only active rows: the rest could be picked
    // but never added, and the counts leave them out too.
    return QStringLiteral(
        "SELECT p.product_id, p.product_sku, p.product_name, p.product_in_stock, "
        "p.product_in_reservation, userselection.quantity, pp.product_price, p.packaging_unit, "
        "GROUP_CONCAT(x.category_id) AS category_ids "
        "FROM jos_vm_product p "
        "JOIN userselection ON userselection.sku = p.product_sku "
        "JOIN jos_vm_product_category_xref x ON x.product_id = p.product_id "
        "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
        "WHERE p.product_publish = BINARY 'Y' AND p.active = 1 AND p.country_id = :region "
        "GROUP BY p.product_id "
        "ORDER BY p.product_sku");
}

QString ShopLogic::selectionSql()
{
    // DISTINCT: a product with several category links is one card.
    return QStringLiteral(
        "SELECT DISTINCT p.product_id, p.product_sku, p.product_name, p.product_in_stock, "
        "p.product_in_reservation, userselection.quantity, pp.product_price, p.packaging_unit "
        "FROM jos_vm_product p "
        "JOIN userselection ON userselection.sku = p.product_sku "
        "JOIN jos_vm_product_category_xref x ON x.product_id = p.product_id "
        "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
        "WHERE p.product_publish = BINARY 'Y' AND p.active = 1 AND p.country_id = :region "
        "ORDER BY p.product_sku");
}

std::optional<QHash<int, qint64>> categoryCountsOf(const data::Dataset &selection, bool onlyInStock)
{
    // Rows read with selectionSql() have no category_ids column, so in that case this returns no
    // value.
    const int links = selection.fieldIndex(QStringLiteral("category_ids"));
    const int stock = selection.fieldIndex(QStringLiteral("product_in_stock"));
    if (links < 0 || stock < 0)
        return std::nullopt;
    QHash<int, qint64> counts;
    for (int row = 0; row < selection.rowCount(); ++row) {
        // Mirrors the `product_in_stock > 0` clause of categoryCountSql().
        if (onlyInStock && selection.value(row, stock).toLongLong() <= 0)
            continue;
        // "12,40,40": one count per link, as the statement counts them.
        const QByteArray ids = selection.value(row, links).toByteArray();
        int id = 0;
        bool digits = false;
        // Any non-digit byte ends an id, so extra separators are harmless; an empty or null value
        // adds nothing for that row.
        for (const char ch : ids) {
            if (ch >= '0' && ch <= '9') {
                id = id * 10 + (ch - '0');
                digits = true;
            } else if (digits) {
                ++counts[id];
                id = 0;
                digits = false;
            }
        }
        // The last id has no separator after it and is counted here.
        if (digits)
            ++counts[id];
    }
    return counts;
}

QString ShopLogic::categoryCountSql(bool onlyInStock)
{
    QString sql = QStringLiteral(
        "SELECT x.category_id, COUNT(*) FROM jos_vm_product_category_xref x "
        "JOIN jos_vm_product p ON p.product_id = x.product_id "
        "JOIN jos_vm_category c ON c.category_id = x.category_id "
        "WHERE c.country_id = :region AND p.product_publish = BINARY 'Y' AND p.active = 1");
    // The stock clause has to come before GROUP BY, which is appended last.
    if (onlyInStock)
        sql += QStringLiteral(" AND p.product_in_stock > 0");
    sql += QStringLiteral(" GROUP BY x.category_id");
    return sql;
}

QHash<int, qint64> ShopLogic::categoryCounts(bool onlyInStock) const
{
    data::StatementResult r = must(m_connection, QStringLiteral("dbQuery"), categoryCountSql(onlyInStock),
                                   {{QStringLiteral("region"), m_context.region}});
    QHash<int, qint64> counts;
    // Column 0 is the category id and column 1 its product count.
    while (r.query.next())
        counts.insert(r.query.value(0).toInt(), r.query.value(1).toLongLong());
    return counts;
}

void ShopLogic::setPicked(const QString &sku, qint64 quantity)
{
    // A negative quantity is stored as 0.
    must(m_connection, QStringLiteral("dbUserSelection"),
         QStringLiteral("UPDATE userselection SET quantity = :q WHERE sku = :sku"),
         {{QStringLiteral("q"), std::max<qint64>(quantity, 0)}, {QStringLiteral("sku"), sku}},
         data::StatementKind::Write);
}

void ShopLogic::zeroPicked()
{
    must(m_connection, QStringLiteral("MySQLZeroSelection"), QStringLiteral("UPDATE userselection SET Quantity = 0"),
         {}, data::StatementKind::Write);
}

qint64 ShopLogic::pickedTotal() const
{
    data::StatementResult r = must(m_connection, QStringLiteral("qryTotalQuantityUSerSelection"),
                                   QStringLiteral("SELECT SUM(Quantity) as Total from userselection"));
    // On an empty table SUM gives NULL, which converts to 0.
    return r.query.next() ? r.query.value(0).toLongLong() : 0;
}

namespace {
/// One try of adding a card to the cart, as one unit.
AddOutcome addOnce(data::Connection &connection, int userId, const QString &sku, const QString &name, double price,
                   qint64 quantity)
{
    // Every early return below leaves before commit(), so the unit is never committed on those
    // paths.
    data::Transaction unit(connection);
    const QVariantMap key{{QStringLiteral("user"), userId}, {QStringLiteral("sku"), sku}};
    // FOR UPDATE locks an existing line, so a concurrent add waits instead of reading the same old
    // quantity.
    data::StatementResult line = connection.run(
        QStringLiteral("SELECT quantity, item_price FROM jos_qel_shoppingcart "
                       "WHERE user_id = :user AND sku = :sku LIMIT 1 FOR UPDATE"),
        key);
    if (!line)
        return AddOutcome::Failed;
    data::StatementResult written;
    if (line.query.next()) {
        // The line price is recomputed from the stored item price, not from `price`. For example,
        // 4 at 2.50 plus 2 gives 6 and 15.00.
        const qint64 total = line.query.value(0).toLongLong() + quantity;
        const double itemPrice = line.query.value(1).toDouble();
        written = connection.run(QStringLiteral("UPDATE jos_qel_shoppingcart SET quantity = :q, line_price = :lp "
                                                "WHERE user_id = :user AND sku = :sku LIMIT 1"),
                                 {{QStringLiteral("q"), total},
                                  {QStringLiteral("lp"), data::Money::fromDouble(itemPrice).times(total).toDouble()},
                                  {QStringLiteral("user"), userId}, {QStringLiteral("sku"), sku}},
                                 data::StatementKind::Write);
        // An update that matches no row, or more than one, counts as a failed try.
        if (written && written.query.numRowsAffected() != 1)
            return AddOutcome::Failed;
    } else {
        // A new line is priced at `price`, and its description is cut to 255 characters.
        written = connection.run(
            QStringLiteral("INSERT INTO jos_qel_shoppingcart (user_id, sku, description, quantity, item_price, "
                           "line_price) VALUES (:user, :sku, :d, :q, :ip, :lp)"),
            {{QStringLiteral("user"), userId}, {QStringLiteral("sku"), sku},
             {QStringLiteral("d"), name.left(255)}, {QStringLiteral("q"), quantity},
             {QStringLiteral("ip"), data::roundedMoney(price)},
             {QStringLiteral("lp"), data::Money::fromDouble(price).times(quantity).toDouble()}},
            data::StatementKind::Write);
    }
    if (!written)
        return AddOutcome::Failed;
    // The pick is reset inside the same unit, so the cart and userselection change together.
    if (!connection.run(QStringLiteral("UPDATE userselection SET quantity = 0 WHERE sku = :sku"),
                          {{QStringLiteral("sku"), sku}}, data::StatementKind::Write))
        return AddOutcome::Failed;
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        return AddOutcome::Added;
    case data::CommitOutcome::Unknown:
        return AddOutcome::Unknown;
    case data::CommitOutcome::NotStored:
        break;
    }
    return AddOutcome::Failed;
}
} // namespace

AddOutcome ShopLogic::addToCart(const QString &sku, const QString &name, double price, qint64 quantity)
{
    // A non-positive quantity fails without running any statement.
    if (quantity <= 0)
        return AddOutcome::Failed;
    // Two shoppers adding a new line each at the same moment can deadlock on
    // the index gap between their carts; the server undoes one unit, which
    // then simply runs again.
    for (int tries = 1;; ++tries) {
        const AddOutcome out = addOnce(m_connection, m_context.userId, sku, name, price, quantity);
        // Only a Failed try with one of these two server error codes runs again, for at most three
        // tries in all; any other outcome, including Unknown, returns at once.
        const QString code = m_connection.lastError().nativeErrorCode();
        if (out != AddOutcome::Failed || tries == 3 || (code != QLatin1String("1213") && code != QLatin1String("1205")))
            return out;
    }
}

int ShopLogic::cartLineCount() const
{
    data::StatementResult r = must(m_connection, QStringLiteral("dbShoppingCart"),
                                   QStringLiteral("SELECT COUNT(*) FROM jos_qel_shoppingcart WHERE user_id = :user"),
                                   {{QStringLiteral("user"), m_context.userId}});
    return r.query.next() ? r.query.value(0).toInt() : 0;
}

void ShopLogic::emptyCart()
{
    // Only the current user's lines are deleted.
    must(m_connection, QStringLiteral("MySQLCMD"),
         QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = :user"),
         {{QStringLiteral("user"), m_context.userId}}, data::StatementKind::Write);
}

} // namespace orders
