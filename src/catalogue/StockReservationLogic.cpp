/*
 * Holds the stock dialog's editing rules and its storage. The free functions keep an internal row
 * within its rules: new stock at least 0, difference equal to new minus old, both clamped to int.
 * They also parse typed numbers, sum totals and check the roles allowed to change the total.
 * read() loads a SKU's region rows and splits them by the region's external_stock flag. apply()
 * checks the total rule and returns early when nothing changed. Otherwise, inside one Transaction,
 * ApplyStock adds each change to the stored stock and logs a reservation row, and
 * admin::finishChange finishes the unit.
 */
#include "catalogue/StockReservationLogic.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/LocalTime.h"

#include <QSqlError>

#include <algorithm>
#include <limits>

namespace catalogue {

namespace {

// %1 receives the plain text of the connection's last error.
const QString notStoredText = QStringLiteral("The stock changes were not stored: %1");

int clampedStock(qint64 value)
{
    // A 64-bit intermediate is clamped into int, so the int maximum plus 1 stays at the int
    // maximum.
    return int(std::clamp<qint64>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// A typed number; empty and unreadable text count as 0.
qint64 typedNumber(const QString &typed)
{
    bool ok = false;
    // The text is trimmed first, so " 7 " reads as 7. Text that is empty, unreadable or
    // fractional, such as "1.5", fails the parse and counts as 0.
    const qint64 value = typed.trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

void setNewStock(InternalStockRow &row, qint64 value)
{
    // The value is floored at 0 before clamping. The difference is then recomputed from the
    // clamped new stock: old 10 and value 7 give new 7 and difference -3.
    row.newStock = clampedStock(std::max<qint64>(value, 0));
    row.difference = clampedStock(qint64(row.newStock) - row.oldStock);
}

/// The writes of one save, each a statement of the open unit in the order
/// the outside process reports them.
class ApplyStock
{
public:
    // The time is taken once, so every log row of one save carries the same time.
    ApplyStock(data::Connection &connection, const QString &sku, int userId)
        : m_connection(connection), m_sku(sku), m_userId(userId), m_now(data::localUnixTime())
    {
    }

    /// Adds the change to the stored stock, so that orders taken meanwhile
    /// stay counted; a decrease that orders have made too large for the
    /// stock left fails the unit, as does a region row that is gone.
    bool addToStock(int countryId, int change, const QString &region)
    {
        // The change is added in SQL rather than a final value being written, so orders taken
        // meanwhile stay counted. The change is bound twice, once for the sum and once for the
        // check. For an increase, :increase lets the row through; a decrease must leave at least
        // 0.
        auto r = m_connection.run(
            QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock + :change "
                           "WHERE product_sku = :sku AND country_id = :region "
                           "AND (:increase OR product_in_stock + :change2 >= 0)"),
            {{QStringLiteral("change"), change}, {QStringLiteral("sku"), m_sku},
             {QStringLiteral("region"), countryId}, {QStringLiteral("increase"), change >= 0},
             {QStringLiteral("change2"), change}},
            data::StatementKind::Write);
        if (!r.ok)
            return false;
        // With no row matched, the row is gone or the decrease no longer fits: 3 in stock and a
        // change of -5 give -2. The refusal text is kept, and the transaction is failed with it.
        if (r.query.numRowsAffected() < 1) {
            m_refusal = QStringLiteral("The stock of %1 in %2 was changed meanwhile, or the product is no longer "
                                       "there; nothing was changed. Please open the stock again.")
                            .arg(m_sku, region);
            m_connection.failTransaction(data::ownError(m_refusal));
            return false;
        }
        ++m_written;
        return true;
    }

    bool log(int countryId, int quantity, int oldStock, int newStock, bool totalChange)
    {
        auto r = m_connection.run(
            QStringLiteral("INSERT INTO jos_qel_reservations (product_sku, country_id, quantity, oldstock, newstock, "
                           "`date`, xml_versturen, total_stock_change, user_id) "
                           "VALUES (:sku, :region, :quantity, :old, :new, :now, 1, :total, :user)"),
            {{QStringLiteral("sku"), m_sku}, {QStringLiteral("region"), countryId},
             {QStringLiteral("quantity"), quantity}, {QStringLiteral("old"), oldStock},
             {QStringLiteral("new"), newStock}, {QStringLiteral("now"), m_now},
             {QStringLiteral("total"), totalChange ? 1 : 0}, {QStringLiteral("user"), m_userId}},
            data::StatementKind::Write);
        // Only successful inserts are counted. apply() reports this count.
        if (r.ok)
            ++m_logged;
        return r.ok;
    }

    QString refusal() const { return m_refusal; }
    int logged() const { return m_logged; }

private:
    data::Connection &m_connection;
    QString m_sku;
    int m_userId;
    qint64 m_now;
    QString m_refusal;
    int m_written = 0;
    int m_logged = 0;
};

} // namespace

void applyStockEdit(InternalStockRow &row, StockEdit edit, const QString &typed)
{
    switch (edit) {
    case StockEdit::NewStockUp:
        // Adding in 64 bits keeps the int maximum from overflowing before the clamp.
        setNewStock(row, qint64(row.newStock) + 1);
        break;
    case StockEdit::NewStockDown:
        // Down stops at 0.
        setNewStock(row, row.newStock >= 1 ? qint64(row.newStock) - 1 : 0);
        break;
    case StockEdit::NewStockTyped: {
        const qint64 value = typedNumber(typed);
        setNewStock(row, value < 1 ? 0 : value);
        break;
    }
    case StockEdit::DifferenceUp:
        // While difference equals new minus old, oldStock plus difference is the current new
        // stock.
        setNewStock(row, qint64(row.oldStock) + row.difference + 1);
        break;
    case StockEdit::DifferenceDown:
        // At 0 the row stays at 0. Otherwise new stock drops by one, so old 5 with difference -2
        // gives new 2 and difference -3.
        setNewStock(row, row.newStock >= 1 ? qint64(row.oldStock) + row.difference - 1 : 0);
        break;
    case StockEdit::DifferenceTyped: {
        // A typed difference is taken relative to the old stock. Old 5 with "-8" gives -3, which
        // becomes new 0 and difference -5.
        const qint64 value = qint64(row.oldStock) + typedNumber(typed);
        setNewStock(row, value >= 1 ? value : 0);
        break;
    }
    }
}

int typedStock(const QString &typed)
{
    return clampedStock(std::max<qint64>(typedNumber(typed), 0));
}

StockTotals stockTotals(const QList<InternalStockRow> &rows)
{
    StockTotals totals;
    for (const InternalStockRow &row : rows) {
        totals.oldTotal += row.oldStock;
        totals.newTotal += row.newStock;
    }
    return totals;
}

QString totalText(int value)
{
    // The value is padded on the left to a width of five, so 42 shows as "   42". A longer number
    // is not cut.
    return QStringLiteral("%1").arg(value, 5);
}

QString totalUnchangedText()
{
    return QStringLiteral("Amount of total stock can not be changed.");
}

bool mayChangeTotal(const QString &role)
{
    return role == QLatin1String("Shop Administrator") || role == QLatin1String("Kesto Management")
           || role == QLatin1String("Kesto Employee");
}

StockReservationLogic::StockReservationLogic(data::Connection &connection) : m_connection(connection)
{
}

StockRows StockReservationLogic::read(const QString &sku)
{
    StockRows rows;
    // An empty SKU returns no rows without running a query.
    if (sku.isEmpty())
        return rows;
    // The LEFT JOIN keeps product rows whose region row is missing; they come back with an empty
    // name.
    auto r = m_connection.run(
        QStringLiteral("SELECT p.country_id, c.country_name, c.external_stock, p.product_in_stock, p.product_publish "
                       "FROM jos_vm_product p LEFT JOIN jos_country c ON c.country_id = p.country_id "
                       "WHERE p.product_sku = :sku ORDER BY p.country_id"),
        {{QStringLiteral("sku"), sku}});
    if (!r.ok)
        throw data::DataError(QString(), r.error);
    while (r.query.next()) {
        const int region = r.query.value(0).toInt();
        const QString name = r.query.value(1).toString();
        const int stock = r.query.value(3).toInt();
        // Only an external_stock of 1 means an outside warehouse. A NULL from a missing region
        // reads as 0 and so counts as internal.
        if (r.query.value(2).toLongLong() == 1) {
            // Both stock fields start at the stored value, so apply() skips the row until it is
            // edited.
            rows.external.append({region, name, stock, stock});
        } else {
            InternalStockRow row;
            row.countryId = region;
            row.countryName = name;
            row.oldStock = row.newStock = stock;
            row.published = r.query.value(4).toString() == QLatin1String("Y");
            rows.internal.append(row);
        }
    }
    return rows;
}

ActionResult StockReservationLogic::apply(const QString &sku, const StockRows &rows, int userId,
                                          bool totalChangeAllowed)
{
    const int totalDifference = stockTotals(rows.internal).difference();
    // The total rule comes first. Moving 3 from one internal region to another keeps the total
    // difference at 0, so any user may make that move.
    if (totalDifference != 0 && !totalChangeAllowed)
        return ActionResult::refused(totalUnchangedText());
    const bool anyInternal = std::any_of(rows.internal.cbegin(), rows.internal.cend(),
                                         [](const InternalStockRow &row) { return row.difference != 0; });
    const bool anyExternal = std::any_of(rows.external.cbegin(), rows.external.cend(),
                                         [](const ExternalStockRow &row) { return row.stock != row.originalStock; });
    // With nothing changed, no unit is opened and done(0) is returned.
    if (!anyInternal && !anyExternal)
        return ActionResult::done(0);

    data::Transaction unit(m_connection);
    ApplyStock steps(m_connection, sku, userId);
    // The steps' own refusal text is preferred over the connection's error.
    auto failed = [&] {
        return ActionResult::refused(steps.refusal().isEmpty()
                                         ? notStoredText.arg(data::plainErrorText(m_connection.lastError()))
                                         : steps.refusal());
    };
    for (const InternalStockRow &row : rows.internal) {
        if (row.difference == 0)
            continue;
        if (!steps.addToStock(row.countryId, row.difference, row.countryName)
            || !steps.log(row.countryId, row.difference, row.oldStock, row.newStock, false))
            return failed();
    }
    // The change of the sum is logged once more as its own row, with region 0 and both stocks 0.
    if (totalDifference != 0 && !steps.log(0, totalDifference, 0, 0, true))
        return failed();
    for (const ExternalStockRow &row : rows.external) {
        if (row.stock == row.originalStock)
            continue;
        // The outside change is the new stock minus the stock read, clamped to int. Its log row is
        // flagged as a total change.
        const int change = clampedStock(qint64(row.stock) - row.originalStock);
        if (!steps.addToStock(row.countryId, change, row.region)
            || !steps.log(row.countryId, change, row.originalStock, row.stock, true))
            return failed();
    }
    return admin::finishChange(unit, m_connection, notStoredText, steps.logged());
}

} // namespace catalogue
