/*
 * Holds one user's shopping-cart work against the database: moving picked quantities from
 * userselection into jos_qel_shoppingcart, checking cart lines against the stock in a region,
 * editing and deleting lines, and reading the total. Picks and stock checks share the
 * sellableInRegion condition, which withSellable splices into each query. Writes made of several
 * statements run inside a data::Transaction. Every failure comes back as a CartOutcome whose
 * message failure() builds from the connection's last error, or notCommitted() builds when it is
 * not known whether the commit was stored. When the role checks stock, a StockQuestion from the
 * caller decides whether short lines cancel the action, are deleted, or are cut to what is
 * available.
 */
#include "shop/CartLogic.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/ErrorText.h"
#include "data/Money.h"
#include "ui/common/FormatSettings.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace orders {

namespace {

// This is the only role that skips the stock comparison; every other role, an empty one included,
// checks stock.
const QString noStockRole = QStringLiteral("Shopper NoStock");

/// The region's published, active product rows; `p` is the product table.
const char *const sellableInRegion = "p.country_id = :region AND p.product_publish = BINARY 'Y' AND p.active = 1";

// Replaces every "{sellable}" placeholder. Because the condition binds :region, each query built
// with it must be given a "region" value.
QString withSellable(const char *sql)
{
    return QString::fromLatin1(sql).replace(QStringLiteral("{sellable}"), QLatin1String(sellableInRegion));
}

/// The user's cart line as the unit found it, locked.
struct LockedLine {
    QString sku;  ///< as stored: with the user, what finds the row again
    qint64 quantity = 0;
};

} // namespace

bool checksStock(const QString &role)
{
    return role != noStockRole;
}

QString cartTotalText(const QVariant &total, const ui::FormatSettings &fmt)
{
    // A null total gives only the caption; any other total is shown with two decimals by the
    // format settings.
    if (total.isNull())
        return QStringLiteral("Total Value");
    return QStringLiteral("Total value : ") + fmt.money(total.toDouble(), 2);
}

bool belowMinimumOrder(const QVariant &minimumOrder, double total)
{
    // A null or blank minimum means there is no minimum. Otherwise the test is strict: with a
    // minimum of 50 and a total of 50, the order is not below it.
    if (minimumOrder.isNull() || minimumOrder.toString().trimmed().isEmpty())
        return false;
    return minimumOrder.toDouble() > total;
}

QString minimumOrderQuestion(double minimumOrder, double surcharge, const ui::FormatSettings &fmt)
{
    return QStringLiteral("Your order is below the minimumorder amount (") + fmt.money(minimumOrder, 2)
           + QStringLiteral("), a subcharge of ") + fmt.money(surcharge, 2)
           + QStringLiteral(" will be added. Do you want to proceed or continue shopping ?");
}

// The inner joins keep only products that have a picture row, a userselection row and an item on
// the quicklist bound as :quicklist, so the caller binds both :quicklist and :region.
QString quicklistSelectionSql()
{
    // The standard selection's columns and names, so that the cards and the
    // shop's filter (search, category, stock) work on it unchanged.
    return withSellable(
        "SELECT DISTINCT p.product_id, p.product_sku, p.product_name, p.product_in_stock, "
        "p.product_in_reservation, userselection.quantity, pp.product_price, p.packaging_unit "
        "FROM jos_vm_product p "
        "JOIN jos_qel_pictures pic ON pic.sku = p.product_sku "
        "JOIN userselection ON userselection.sku = p.product_sku "
        "JOIN jos_qel_quicklists_items qi ON qi.sku = p.product_sku "
        "LEFT JOIN jos_vm_product_category_xref x ON x.product_id = p.product_id "
        "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
        "WHERE {sellable} AND qi.id = :quicklist "
        "ORDER BY p.product_sku");
}

QString quantityBelowOneText(const QString &sku, qint64 quantity)
{
    return QStringLiteral("The shopping cart holds %1 with quantity %2, and every quantity must be one or higher. "
                          "Please change or delete that line in the cart first.")
        .arg(sku)
        .arg(quantity);
}

// Runs inside the caller's transaction and returns false at the first statement that fails,
// leaving the rest to the caller. Each short SKU is either deleted outright or collapsed into a
// single line set to the available stock.
bool writeStockAnswer(data::Connection &connection, int userId, const QList<ShortLine> &lines, int answer)
{
    for (const ShortLine &line : lines) {
        // The SKU compares as its column does, so every line of the product is met.
        const QVariantMap key{{QStringLiteral("user"), userId}, {QStringLiteral("sku"), line.sku}};
        // Both DeleteShortLines and a ChangeToAvailable line with no stock end here: with 0
        // available, the line goes instead of being kept at quantity 0.
        if (answer != ChangeToAvailable || line.available < 1) {
            if (!connection.run(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = :user AND sku = :sku"),
                                key, data::StatementKind::Write))
                return false;
            continue;
        }
        // Several lines of one product become one, so the stock is not
        // handed out once per line.
        auto count = connection.run(QStringLiteral("SELECT COUNT(*) FROM jos_qel_shoppingcart "
                                                   "WHERE user_id = :user AND sku = :sku FOR UPDATE"),
                                    key);
        // FOR UPDATE locks the SKU's rows for the rest of the unit, so the count stays true while
        // the extra rows are deleted.
        if (!count || !count.query.next())
            return false;
        // Example: three rows for one SKU give a count of 3 and an extra of 2, so DELETE … LIMIT 2
        // leaves exactly one row for the update below.
        const qint64 extra = count.query.value(0).toLongLong() - 1;
        if (extra > 0
            && !connection.run(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = :user AND sku = :sku "
                                              "LIMIT %1").arg(extra),
                               key, data::StatementKind::Write))
            return false;
        // The line value follows the quantity, as the cart itself keeps it.
        QVariantMap values = key;
        // The same quantity is bound under two names, one for each placeholder in the statement.
        // For example, an item price of 2.5 with 3 available stores a line price of 7.5.
        values.insert(QStringLiteral("qty"), line.available);
        values.insert(QStringLiteral("qty2"), line.available);
        if (!connection.run(QStringLiteral("UPDATE jos_qel_shoppingcart SET quantity = :qty, "
                                           "line_price = ROUND(item_price * :qty2, 4) WHERE user_id = :user AND sku = :sku"),
                            values, data::StatementKind::Write))
            return false;
    }
    return true;
}

void fillOutOfStock(data::Dataset &outOfStock, const QList<ShortLine> &lines)
{
    // Closing and reopening empties the dataset before it is refilled. SKU and description are cut
    // to 64 characters, and first() leaves the cursor on the first row.
    outOfStock.close();
    outOfStock.open();
    for (const ShortLine &line : lines) {
        outOfStock.append();
        outOfStock.setValue(QStringLiteral("SKU"), line.sku.left(64));
        outOfStock.setValue(QStringLiteral("Requested"), line.requested);
        outOfStock.setValue(QStringLiteral("Available"), line.available);
        outOfStock.setValue(QStringLiteral("Description"), line.description.left(64));
        outOfStock.post();
    }
    outOfStock.first();
}

// Whether stock is checked is fixed here from the role and does not change afterwards.
CartLogic::CartLogic(data::Connection &connection, int userId, const QString &role)
    : m_connection(connection)
    , m_userId(userId)
    , m_checksStock(orders::checksStock(role))
{
}

// The message reads as the given action, a colon and the reason, for example "The line was not
// deleted: <error text>.". A lost connection gets a plain sentence that includes the error-code
// note.
CartOutcome CartLogic::failure(const QString &what) const
{
    CartOutcome out;
    out.kind = CartOutcome::Kind::Failed;
    const QSqlError error = m_connection.lastError();
    // A lost connection is told in words, not in the driver's.
    if (data::Connection::isConnectionLoss(error) || error.type() == QSqlError::ConnectionError) {
        const QString note = data::errorCodeNote(error);
        out.message = what + QStringLiteral(": the connection to the database was lost%1. Please try again.").arg(note);
    } else {
        out.message = what + QStringLiteral(": ") + data::plainErrorText(error) + u'.';
    }
    return out;
}

CartOutcome CartLogic::notCommitted(data::CommitOutcome stored) const
{
    // Any outcome that is known not to be stored is reported from the last error. Only Unknown
    // gets the text saying the change may have been stored.
    if (stored != data::CommitOutcome::Unknown)
        return failure(QStringLiteral("The shopping cart was not changed"));
    // The commit may have reached the server: say so instead of "not changed".
    CartOutcome out;
    out.kind = CartOutcome::Kind::Failed;
    out.message = QStringLiteral("The connection was lost while the shopping cart was being stored; "
                                 "it is not known whether the change was stored. The cart is shown as it is stored now.");
    return out;
}

// Reads every nonzero userselection row whose product can be sold in the region. Negative picks
// are read too, and the write below skips them. On success the outcome is reset to its default, so
// a caller can test failed() on it.
QList<Pick> CartLogic::picks(int region, CartOutcome *outcome)
{
    QList<Pick> list;
    auto r = m_connection.run(
        withSellable("SELECT DISTINCT p.product_sku, p.product_name, p.product_in_stock, us.quantity, pp.product_price "
                     "FROM userselection us "
                     "JOIN jos_vm_product p ON p.product_sku = us.sku "
                     "LEFT JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                     "WHERE us.quantity <> 0 AND {sellable} "
                     "ORDER BY p.product_sku"),
        {{QStringLiteral("region"), region}});
    if (!r) {
        if (outcome)
            *outcome = failure(QStringLiteral("The picked quantities could not be read"));
        return list;
    }
    QString previous;
    while (r.query.next()) {
        Pick pick;
        pick.sku = r.query.value(0).toString();
        // A product with several price rows is still one pick.
        if (!list.isEmpty() && pick.sku == previous)
            continue;
        previous = pick.sku;
        pick.name = r.query.value(1).toString();
        pick.stock = r.query.value(2).toLongLong();
        pick.quantity = r.query.value(3).toLongLong();
        pick.price = r.query.value(4);
        list.append(pick);
    }
    if (outcome)
        *outcome = CartOutcome();
    return list;
}

CartOutcome CartLogic::addToShoppingCart(int region, int quicklistId, const StockQuestion &ask)
{
    CartOutcome out;
    // A failure to read the picks stops the action before anything is written.
    QList<Pick> list = picks(region, &out);
    if (out.failed())
        return out;

    if (m_checksStock) {
        QList<ShortLine> shortPicks;
        for (const Pick &pick : std::as_const(list)) {
            // A pick is short when it exceeds the stock. For example, a quantity of 5 with a stock
            // of 3 becomes a short line that requested 5 with 3 available.
            if (pick.quantity > pick.stock)
                shortPicks.append({pick.sku, pick.quantity, pick.stock, pick.name});
        }
        if (!shortPicks.isEmpty()) {
            // Without a question callback the action counts as cancelled, and any answer other
            // than the two accepted ones leaves the cart untouched.
            const int answer = ask ? ask(shortPicks) : CancelStockAnswer;
            if (answer != DeleteShortLines && answer != ChangeToAvailable) {
                out.kind = CartOutcome::Kind::Cancelled;
                return out;
            }
            for (Pick &pick : list) {
                if (pick.quantity <= pick.stock)
                    continue;
                // Never a negative line: no stock means nothing to add.
                pick.quantity = answer == ChangeToAvailable && pick.stock >= 1 ? pick.stock : 0;
            }
        }
    }

    // Two shoppers writing their carts at the same moment can deadlock on
    // the index gap between their lines; the server undoes one unit, which
    // then simply runs again.
    auto write = [&]() -> CartOutcome {
        // The counter restarts at zero on each try, because the lambda may run up to three times.
        out.linesWritten = 0;
        // Every statement below runs in this unit and is committed only at the end, so the cart,
        // the picks and the quicklist change together.
        data::Transaction unit(m_connection);
        if (!unit.isActive())
            return failure(QStringLiteral("The shopping cart was not changed"));

        // The user's lines, locked, so that one SKU keeps one line.
        auto lines = m_connection.run(
            QStringLiteral("SELECT sku, quantity FROM jos_qel_shoppingcart WHERE user_id = :user "
                           "ORDER BY sku FOR UPDATE"),
            {{QStringLiteral("user"), m_userId}});
        if (!lines)
            return failure(QStringLiteral("The shopping cart was not changed"));
        // Only the first row read for a SKU supplies its stored quantity.
        QHash<QString, LockedLine> bySku;
        while (lines.query.next()) {
            const QString sku = lines.query.value(0).toString();
            if (!bySku.contains(sku))
                bySku.insert(sku, {sku, lines.query.value(1).toLongLong()});
        }

        QStringList rows;
        QVariantMap values;
        values.insert(QStringLiteral("user"), m_userId);
        for (const Pick &pick : std::as_const(list)) {
            if (pick.quantity <= 0)
                continue;
            // Counts every pick with a positive quantity, whether it updates an existing line or
            // inserts a new one.
            ++out.linesWritten;
            const auto found = bySku.constFind(pick.sku);
            if (found != bySku.constEnd()) {
                // Later additions keep the line's own item price.
                const qint64 quantity = found->quantity + pick.quantity;
                auto r = m_connection.run(
                    QStringLiteral("UPDATE jos_qel_shoppingcart SET quantity = :quantity, "
                                   "line_price = ROUND(:factor * item_price, 4) WHERE user_id = :user AND sku = :sku"),
                    {{QStringLiteral("quantity"), quantity}, {QStringLiteral("factor"), quantity},
                     {QStringLiteral("user"), m_userId}, {QStringLiteral("sku"), found->sku}},
                    data::StatementKind::Write);
                if (!r)
                    return failure(QStringLiteral("The shopping cart was not changed"));
                continue;
            }
            // New lines are gathered into one multi-row INSERT with numbered placeholders. Two new
            // picks give "(:user, :s0, …), (:user, :s1, …)". A pick without a price stores NULL
            // for both prices.
            const int n = int(rows.size());
            rows << QStringLiteral("(:user, :s%1, :d%1, :q%1, :p%1, :l%1)").arg(n);
            values.insert(QStringLiteral("s%1").arg(n), pick.sku);
            values.insert(QStringLiteral("d%1").arg(n), pick.name);
            values.insert(QStringLiteral("q%1").arg(n), pick.quantity);
            values.insert(QStringLiteral("p%1").arg(n), pick.price.isNull() ? QVariant()
                                                                             : QVariant(data::roundedMoney(pick.price.toDouble())));
            values.insert(QStringLiteral("l%1").arg(n),
                          pick.price.isNull() ? QVariant()
                                              : QVariant(data::Money::fromVariant(pick.price).times(pick.quantity).toDouble()));
            bySku.insert(pick.sku, {pick.sku, pick.quantity});
        }
        if (!rows.isEmpty()) {
            auto r = m_connection.run(QStringLiteral("INSERT INTO jos_qel_shoppingcart "
                                                     "(user_id, sku, description, quantity, item_price, line_price) VALUES ")
                                          + rows.join(QStringLiteral(", ")),
                                      values, data::StatementKind::Write);
            if (!r)
                return failure(QStringLiteral("The shopping cart was not changed"));
        }

        // The picks are in the cart now.
        if (!m_connection.run(QStringLiteral("UPDATE userselection SET Quantity = 0"), {}, data::StatementKind::Write))
            return failure(QStringLiteral("The shopping cart was not changed"));

        // A quicklist id of zero or less skips this step. The items are deleted before the list
        // itself, and both deletes match only this user's non-permanent list.
        if (quicklistId > 0) {
            // Consumed by its own id; a permanent list stays.
            const QVariantMap list{{QStringLiteral("id"), quicklistId}, {QStringLiteral("user"), m_userId}};
            auto items = m_connection.run(
                QStringLiteral("DELETE qi FROM jos_qel_quicklists_items qi JOIN jos_qel_quicklists q ON q.id = qi.id "
                               "WHERE q.id = :id AND q.user_id = :user AND q.permanent = BINARY 'N'"),
                list, data::StatementKind::Write);
            if (!items)
                return failure(QStringLiteral("The shopping cart was not changed"));
            auto head = m_connection.run(QStringLiteral("DELETE FROM jos_qel_quicklists WHERE id = :id AND user_id = :user "
                                                        "AND permanent = BINARY 'N'"),
                                         list, data::StatementKind::Write);
            if (!head)
                return failure(QStringLiteral("The shopping cart was not changed"));
            // The list counts as consumed only when its own row was deleted, so a permanent list
            // or another user's list leaves this false.
            out.quicklistConsumed = head.query.numRowsAffected() > 0;
        }

        // Any result other than Stored is reported through notCommitted.
        if (const data::CommitOutcome stored = unit.commit(); stored != data::CommitOutcome::Stored)
            return notCommitted(stored);
        return out;
    };
    // Tries up to three times. A retry happens only when the driver's native error code is one of
    // the two listed; success, any other error or the third try returns at once.
    for (int tries = 1;; ++tries) {
        const CartOutcome written = write();
        const QString code = m_connection.lastError().nativeErrorCode();
        if (!written.failed() || tries == 3 || (code != QLatin1String("1213") && code != QLatin1String("1205")))
            return written;
    }
}

// Sums the quantities of duplicate lines per SKU. The available figure is the stock of the
// sellable product with the lowest product_id in the region. For example, lines of 2 and 3 against
// a stock of 4 make a short line that requested 5 with 4 available.
QList<ShortLine> CartLogic::shortCartLines(int region, CartOutcome *outcome)
{
    QList<ShortLine> lines;
    auto r = m_connection.run(
        withSellable("SELECT c.sku, SUM(c.quantity), MIN(c.description), "
                     "(SELECT p.product_in_stock FROM jos_vm_product p WHERE p.product_sku = c.sku AND {sellable} "
                     "ORDER BY p.product_id LIMIT 1) AS available, MIN(c.quantity) "
                     "FROM jos_qel_shoppingcart c WHERE c.user_id = :user GROUP BY c.sku ORDER BY c.sku"),
        {{QStringLiteral("region"), region}, {QStringLiteral("user"), m_userId}});
    if (!r) {
        if (outcome)
            *outcome = failure(QStringLiteral("The shopping cart could not be checked"));
        return lines;
    }
    while (r.query.next()) {
        const QString sku = r.query.value(0).toString();
        // A single line below 1 stops the whole check with an empty list. With a null outcome, the
        // caller cannot tell this from a cart that has no short lines.
        if (const qint64 lowest = r.query.value(4).toLongLong(); lowest < 1) {
            // The table allows it (the web shop shares it); it would be written as stock coming back.
            if (outcome) {
                outcome->kind = CartOutcome::Kind::Failed;
                outcome->message = quantityBelowOneText(sku, lowest);
            }
            return {};
        }
        // Not published or not active in the region: no stock at all.
        const qint64 available = r.query.value(3).isNull() ? 0 : r.query.value(3).toLongLong();
        const qint64 quantity = r.query.value(1).toLongLong();
        if (quantity > available)
            lines.append({sku, quantity, available, r.query.value(2).toString()});
    }
    if (outcome)
        *outcome = CartOutcome();
    return lines;
}

// Short lines are read for every role, but only roles that check stock are asked about them. The
// chosen answer is written in one unit, and then the line count and the total are read.
CartCheck CartLogic::checkShoppingCart(int region, const StockQuestion &ask)
{
    CartCheck check;
    // Read for every role: a line below quantity 1 stops the road for all.
    const QList<ShortLine> lines = shortCartLines(region, &check.outcome);
    if (check.outcome.failed())
        return check;
    if (m_checksStock) {
        if (!lines.isEmpty()) {
            const int answer = ask ? ask(lines) : CancelStockAnswer;
            if (answer != DeleteShortLines && answer != ChangeToAvailable) {
                check.outcome.kind = CartOutcome::Kind::Cancelled;
                return check;
            }
            data::Transaction unit(m_connection);
            if (!unit.isActive()) {
                check.outcome = failure(QStringLiteral("The shopping cart was not changed"));
                return check;
            }
            if (!writeStockAnswer(m_connection, m_userId, lines, answer)) {
                check.outcome = failure(QStringLiteral("The shopping cart was not changed"));
                return check;
            }
            // Counts the SKUs that were answered, not the rows that were deleted or updated.
            check.outcome.linesWritten = int(lines.size());
            if (const data::CommitOutcome stored = unit.commit(); stored != data::CommitOutcome::Stored) {
                check.outcome = notCommitted(stored);
                return check;
            }
        }
    }

    auto r = m_connection.run(
        QStringLiteral("SELECT COUNT(*), ROUND(SUM(line_price), 4) FROM jos_qel_shoppingcart WHERE user_id = :user"),
        {{QStringLiteral("user"), m_userId}});
    if (!r || !r.query.next()) {
        check.outcome = failure(QStringLiteral("The shopping cart could not be checked"));
        return check;
    }
    check.cartEmpty = r.query.value(0).toLongLong() == 0;
    // An empty cart gives a null total, which cartTotalText shows as the bare caption.
    check.total = check.cartEmpty ? QVariant() : QVariant(r.query.value(1).toDouble());
    return check;
}

// A wanted quantity below 1 is stored as 1 and flagged, so both 0 and -3 store 1 with raisedToOne
// set. The statement updates every line of the SKU for this user and succeeds even when no row
// matches. It opens no unit of its own, and stepQuantity calls it inside one.
QuantityEdit CartLogic::setQuantity(const QString &sku, qint64 wanted)
{
    QuantityEdit edit;
    edit.raisedToOne = wanted < 1;
    edit.quantity = edit.raisedToOne ? 1 : wanted;
    auto r = m_connection.run(QStringLiteral("UPDATE jos_qel_shoppingcart SET quantity = :quantity, "
                                             "line_price = ROUND(:factor * item_price, 4) WHERE user_id = :user AND sku = :sku"),
                              {{QStringLiteral("quantity"), edit.quantity},
                               {QStringLiteral("factor"), edit.quantity},
                               {QStringLiteral("sku"), sku},
                               {QStringLiteral("user"), m_userId}},
                              data::StatementKind::Write);
    if (!r)
        edit.outcome = failure(QStringLiteral("The quantity was not changed"));
    return edit;
}

// Locks and reads the current quantity, adds the step and lets setQuantity clamp the result. For
// example, 1 with a step of -1 gives 0, which is stored as 1. The commit happens only after the
// update succeeded.
QuantityEdit CartLogic::stepQuantity(const QString &sku, int step)
{
    QuantityEdit edit;
    data::Transaction unit(m_connection);
    if (!unit.isActive()) {
        edit.outcome = failure(QStringLiteral("The quantity was not changed"));
        return edit;
    }
    auto r = m_connection.run(
        QStringLiteral("SELECT quantity FROM jos_qel_shoppingcart WHERE user_id = :user AND sku = :sku "
                       "LIMIT 1 FOR UPDATE"),
        {{QStringLiteral("sku"), sku}, {QStringLiteral("user"), m_userId}});
    if (!r) {
        edit.outcome = failure(QStringLiteral("The quantity was not changed"));
        return edit;
    }
    // The line vanished before it could be locked, so the message states that instead of quoting a
    // database error.
    if (!r.query.next()) {
        edit.outcome.kind = CartOutcome::Kind::Failed;
        edit.outcome.message = QStringLiteral("This line is no longer in your shopping cart.");
        return edit;
    }
    edit = setQuantity(sku, r.query.value(0).toLongLong() + step);
    if (!edit.outcome.failed()) {
        if (const data::CommitOutcome stored = unit.commit(); stored != data::CommitOutcome::Stored)
            edit.outcome = notCommitted(stored);
    }
    return edit;
}

// Deletes every line of the SKU for this user, and succeeds even when none matched.
CartOutcome CartLogic::deleteLine(const QString &sku)
{
    if (!m_connection.run(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = :user AND sku = :sku"),
                          {{QStringLiteral("sku"), sku}, {QStringLiteral("user"), m_userId}},
                          data::StatementKind::Write))
        return failure(QStringLiteral("The line was not deleted"));
    return {};
}

CartOutcome CartLogic::clearCart()
{
    if (!m_connection.run(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = :user"),
                          {{QStringLiteral("user"), m_userId}}, data::StatementKind::Write))
        return failure(QStringLiteral("The shopping cart was not emptied"));
    return {};
}

QVariant CartLogic::cartTotal(CartOutcome *outcome)
{
    // SUM over no rows gives NULL, so an empty cart returns a null value. On success the outcome
    // is reset to its default.
    auto r = m_connection.run(
        QStringLiteral("SELECT ROUND(SUM(line_price), 4) AS Totaal from jos_qel_shoppingcart where user_id = :user"),
        {{QStringLiteral("user"), m_userId}});
    if (!r || !r.query.next()) {
        if (outcome)
            *outcome = failure(QStringLiteral("The cart total could not be read"));
        return {};
    }
    if (outcome)
        *outcome = CartOutcome();
    const QVariant total = r.query.value(0);
    return total.isNull() ? QVariant() : QVariant(total.toDouble());
}

// Every pick is set to zero first, and then the quicklist's quantities are copied onto the rows
// whose product is sellable in the region and has a picture. The count of lines is the number of
// affected rows the driver reports. A failed commit is reported with the same message as any other
// failure here.
CartOutcome CartLogic::copyQuicklistPicks(int quicklistId, int region)
{
    const QString what = QStringLiteral("The quantities of the quicklist could not be picked");
    // The list's quantities replace every pick: one left on a row the view
    // no longer shows would be counted and added unseen.
    data::Transaction unit(m_connection);
    if (!unit.isActive()
        || !m_connection.run(QStringLiteral("UPDATE userselection SET Quantity = 0"), {}, data::StatementKind::Write))
        return failure(what);
    auto r = m_connection.run(
        withSellable("UPDATE userselection us "
                     "JOIN jos_qel_quicklists_items qi ON qi.sku = us.sku AND qi.id = :quicklist "
                     "JOIN jos_vm_product p ON p.product_sku = us.sku "
                     "JOIN jos_qel_pictures pic ON pic.sku = p.product_sku "
                     "SET us.quantity = qi.quantity "
                     "WHERE {sellable}"),
        {{QStringLiteral("quicklist"), quicklistId}, {QStringLiteral("region"), region}},
        data::StatementKind::Write);
    if (!r)
        return failure(what);
    CartOutcome out;
    out.linesWritten = r.query.numRowsAffected();
    if (unit.commit() != data::CommitOutcome::Stored)
        return failure(what);
    return out;
}

} // namespace orders
