/*
 * Judges a finished stress run by reading the orders, with their lines, history and address rows,
 * the stock counters and the stock-change log. It compares them with the journals of what shopper
 * and staff processes were told. checkRun first replays a ledger, from the tenant's starting
 * counters through every stored order, its final status and every logged stock move. It then
 * checks each order's shape, every told outcome, the log, the renames, and the wording of
 * messages. Each invariant becomes a Check in one Report with counts beside it, and the catalogue
 * and admin checks append theirs last.
 */
#include "StressChecks.h"

#include "RawServerText.h"
#include "StressAdminChecks.h"
#include "StressCatalogueChecks.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cmath>

namespace stress {

namespace {

// value is the line's final price and price its unit price; value must equal price × quantity.
// productId comes through COALESCE, so a NULL id reads as 0.
struct Line {
    QString sku;
    int quantity = 0;
    int productId = 0;  ///< 0 when the line has none
    QString status;
    double price = 0;
    double value = 0;
};

struct History {
    QString code;
    int notified = 0;
    QString comments;
};

// shipTo and billTo count the order's address rows of each type. A whole order needs exactly one
// of each.
struct Order {
    int id = 0;
    int region = 0;
    QString status;
    QString address;
    QString tag;        ///< the order attempt
    int tryNumber = 0;  ///< which of the attempt's tries stored it
    QString reference;
    double total = 0;
    double subtotal = 0;
    QList<Line> lines;
    QList<History> history;
    int shipTo = 0;
    int billTo = 0;
};

/// A SKU renamed "X" to "X.1" and back stays the same article.
QString family(const QString &sku) { return sku.section(QLatin1Char('.'), 0, 0).toCaseFolded(); }
// For example, "ABC.1" in region 3 and "abc" in region 3 both give "abc@3". The ledger, counters
// and log meet on this key.
QString key(const QString &sku, int region) { return family(sku) + QLatin1Char('@') + QString::number(region); }

/// One row of the stock-change log.
struct LogRow {
    // Rows with region 0, or with totalChange set, are kept when read but fail the logged check.
    // The stock sum and ledger skip region 0. date is the raw column value, used only to group the
    // rows of one save.
    QString sku;
    int region = 0;
    qint64 quantity = 0;
    bool totalChange = false;
    int user = 0;
    qint64 date = 0;
};

// Appends to rows rather than replacing them, and returns false only when the query failed.
bool readLog(data::Connection &c, QList<LogRow> &rows)
{
    auto r = c.run(QStringLiteral("SELECT product_sku, country_id, quantity, total_stock_change, user_id, `date` "
                                  "FROM jos_qel_reservations"));
    while (r.ok && r.query.next())
        rows.append({r.query.value(0).toString(), r.query.value(1).toInt(), r.query.value(2).toLongLong(),
                     r.query.value(3).toInt() != 0, r.query.value(4).toInt(), r.query.value(5).toLongLong()});
    return r.ok;
}

// All four queries run before any row is read. If one failed, its error text is returned and
// orders stays untouched. Lines and history come in id order, so history.first() is the row
// written when the order was created.
bool readOrders(data::Connection &c, QMap<int, Order> &orders, QString *error)
{
    auto h = c.run(QStringLiteral("SELECT order_id, country_id, order_status, user_info_id, customer_note, customerref, "
                                  "order_total, order_subtotal FROM jos_vm_orders"));
    auto l = c.run(QStringLiteral("SELECT order_id, order_item_sku, product_quantity, COALESCE(product_id, 0), "
                                  "order_status, product_item_price, product_final_price FROM jos_vm_order_item "
                                  "ORDER BY order_item_id"));
    auto s = c.run(QStringLiteral("SELECT order_id, order_status_code, customer_notified, comments "
                                  "FROM jos_vm_order_history ORDER BY order_status_history_id"));
    auto a = c.run(QStringLiteral("SELECT order_id, address_type, COUNT(*) FROM jos_vm_order_user_info "
                                  "GROUP BY order_id, address_type"));
    for (const auto *r : {&h, &l, &s, &a})
        if (!r->ok) {
            *error = r->error.text();
            return false;
        }
    while (h.query.next()) {
        Order o;
        o.id = h.query.value(0).toInt();
        o.region = h.query.value(1).toInt();
        o.status = h.query.value(2).toString();
        o.address = h.query.value(3).toString();
        // The shopper's note: the attempt's tag and the try that wrote it.
        const QString note = h.query.value(4).toString();
        // The note "t17 try 2" gives tag "t17" and try 2. A note without " try " becomes the whole
        // tag with try 0.
        o.tag = note.section(QStringLiteral(" try "), 0, 0);
        o.tryNumber = note.section(QStringLiteral(" try "), 1).toInt();
        o.reference = h.query.value(5).toString();
        o.total = h.query.value(6).toDouble();
        o.subtotal = h.query.value(7).toDouble();
        orders.insert(o.id, o);
    }
    // operator[] creates a default Order for a line, history or address row whose header is
    // missing. Such an entry keeps id 0 and an empty status, so checkRun reports it as unfinished
    // "order 0".
    while (l.query.next())
        orders[l.query.value(0).toInt()].lines.append(
            {l.query.value(1).toString(), l.query.value(2).toInt(), l.query.value(3).toInt(), l.query.value(4).toString(),
             l.query.value(5).toDouble(), l.query.value(6).toDouble()});
    while (s.query.next())
        orders[s.query.value(0).toInt()].history.append(
            {s.query.value(1).toString(), s.query.value(2).toInt(), s.query.value(3).toString()});
    while (a.query.next()) {
        Order &o = orders[a.query.value(0).toInt()];
        (a.query.value(1).toString() == QLatin1String("ST") ? o.shipTo : o.billTo) += a.query.value(2).toInt();
    }
    return true;
}

// Starts at index 1 to skip the creation row. A notified value of -1 matches any. For the history
// P, then X with notified 2, countCode(o, "X", 2) is 1 and countCode(o, "X", 4) is 0.
int countCode(const Order &o, const QString &code, int notified = -1)
{
    int n = 0;
    for (int i = 1; i < o.history.size(); ++i)
        if (o.history.at(i).code == code && (notified < 0 || o.history.at(i).notified == notified))
            ++n;
    return n;
}

} // namespace

bool Report::allHold() const
{
    for (const Check &c : checks)
        if (!c.holds())
            return false;
    return true;
}

QString Report::text() const
{
    QString out;
    out += QStringLiteral("Counts\n");
    for (const auto &[name, value] : counts)
        out += QStringLiteral("  %1 %2\n").arg(name + QLatin1Char(':'), -44).arg(value);
    out += QStringLiteral("Invariants\n");
    for (const Check &c : checks) {
        out += QStringLiteral("  %1 %2 (%3 checked, %4 faults)\n")
                   .arg(c.holds() ? QStringLiteral("HOLDS ") : QStringLiteral("BROKEN"), c.name)
                   .arg(c.checked)
                   .arg(c.faultCount);
        for (const QString &f : c.faults)
            out += QStringLiteral("      - ") + f + QLatin1Char('\n');
    }
    out += allHold() ? QStringLiteral("All invariants hold.\n") : QStringLiteral("SOME INVARIANTS ARE BROKEN.\n");
    return out;
}

Report checkRun(data::Connection &c, const Tenant &tenant, const QList<QJsonObject> &shopperEvents,
                const QList<QJsonObject> &staffEvents, const RunFigures &figures)
{
    Report report;
    QMap<int, Order> orders;
    QString error;
    Check readable(QStringLiteral("the database can be read after the run"));
    readable.checked = 1;
    bool countersOk = false;
    // The counters are read first. Because of the ||, readLog runs only when the orders and
    // counters were both read.
    const QHash<int, Counters> now = readCounters(c, &countersOk);
    QList<LogRow> log;
    if (!readOrders(c, orders, &error) || !countersOk || !readLog(c, log)) {
        // error is set only by readOrders. When it is empty, the failure came from the counters or
        // the log, and the connection's last error is reported. No other check is appended.
        readable.fault(error.isEmpty() ? c.lastError().text() : error);
        report.checks << readable;
        return report;
    }
    report.checks << readable;

    // The ledger: the starting counters moved by what the stored orders and
    // their final statuses say happened.
    QHash<QString, std::pair<qint64, qint64>> expected;  // key -> (stock, reserved)
    QHash<int, QString> keyOfProduct;
    for (const Counters &s : tenant.start) {
        // Both maps use the family key, so a start row still matches after its SKU was renamed.
        // keyOfProduct lets cancellations return stock to the product a line named.
        expected.insert(key(s.sku, s.region), {s.stock, s.reserved});
        keyOfProduct.insert(s.productId, key(s.sku, s.region));
    }
    QSet<QString> touchedWithoutStockTest;
    // Adds to the expected (stock, reserved) of a key. A key absent from the start counters is
    // ignored, as an UPDATE that matches no row changes nothing.
    auto move = [&](const QString &k, qint64 stock, qint64 reserved) {
        auto it = expected.find(k);
        if (it == expected.end())
            return;  // the statement matches no row
        it->first += stock;
        it->second += reserved;
    };

    Check whole(QStringLiteral("every order whole (lines, one first history row, ST and BT, totals)"));
    Check twice(QStringLiteral("no action applied twice (history and final status agree)"));
    Check unfinished(QStringLiteral("no header left in 'N'"));
    for (const Order &o : std::as_const(orders)) {
        ++whole.checked;
        ++twice.checked;
        ++unfinished.checked;
        const QString id = QStringLiteral("order %1").arg(o.id);
        // A header in 'N' or with no status is only reported. Its shape, history and ledger moves
        // are all skipped.
        if (o.status == QLatin1String("N") || o.status.isEmpty()) {
            unfinished.fault(id + QStringLiteral(" has status '") + o.status + QLatin1Char('\''));
            continue;
        }
        if (o.lines.isEmpty())
            whole.fault(id + QStringLiteral(" has no lines"));
        if (o.history.isEmpty()) {
            whole.fault(id + QStringLiteral(" has no history"));
            continue;
        }
        const History &first = o.history.first();
        // A first history code of R marks a reservation, and the first row's comment must match
        // it: "Reserved in Shopping App" rather than "Shopping App".
        const bool reservation = first.code == QLatin1String("R");
        const QString firstComment = reservation ? QStringLiteral("Reserved in Shopping App") : QStringLiteral("Shopping App");
        if ((first.code != QLatin1String("P") && !reservation) || first.comments != firstComment)
            whole.fault(id + QStringLiteral(" first history row is '%1' %2").arg(first.code, first.comments));
        for (int i = 1; i < o.history.size(); ++i)
            if (o.history.at(i).comments.contains(QLatin1String("Shopping App")))
                whole.fault(id + QStringLiteral(" has a second first-history row"));
        if (o.shipTo != 1 || o.billTo != 1)
            whole.fault(id + QStringLiteral(" has %1 ST and %2 BT rows").arg(o.shipTo).arg(o.billTo));
        double sum = 0;
        for (const Line &l : o.lines) {
            sum += l.value;
            if (std::abs(l.value - l.price * l.quantity) > 0.00005)
                whole.fault(id + QStringLiteral(" line %1 value %2 for %3 x %4").arg(l.sku).arg(l.value).arg(l.quantity).arg(l.price));
            if (l.status != o.status)
                whole.fault(id + QStringLiteral(" line %1 is '%2' under a header '%3'").arg(l.sku, l.status, o.status));
        }
        // Lines must sum to the total within 0.00005, and the total must equal the subtotal
        // exactly.
        if (std::abs(o.total - sum) > 0.00005 || o.total != o.subtotal)
            whole.fault(id + QStringLiteral(" total %1 subtotal %2 for lines worth %3").arg(o.total).arg(o.subtotal).arg(sum));

        const int shipped = countCode(o, QStringLiteral("S"));
        const int cancelledOrder = countCode(o, QStringLiteral("X"), 2);
        const int cancelledReservation = countCode(o, QStringLiteral("X"), 4);
        const int cancelled = countCode(o, QStringLiteral("X"));
        // Any history row after the first other than one S or one X breaks the size rule. For
        // example, P,S,S has shipped 2, P,S,X has both, and P,C has 2 rows for 0 counted, so all
        // three fail.
        if (shipped > 1 || cancelled > 1 || (shipped && cancelled) || o.history.size() != 1 + shipped + cancelled)
            twice.fault(id + QStringLiteral(" history: %1 shipped, %2 cancelled, %3 rows").arg(shipped).arg(cancelled).arg(o.history.size()));
        // The final status must agree with the history. An R status is allowed only on a
        // reservation nothing has happened to.
        const bool consistent = (o.status == QLatin1String("S") && shipped == 1)
                                || (o.status == QLatin1String("X") && cancelled == 1)
                                || (o.status == QLatin1String("P") && !shipped && !cancelled)
                                || (o.status == QLatin1String("R") && reservation && !shipped && !cancelled);
        // An X with notified 4, the row a cancelReservation action must leave, is allowed only on
        // a reservation.
        if (!consistent || (cancelledReservation && !reservation))
            twice.fault(id + QStringLiteral(" status '%1' after history of %2 rows").arg(o.status).arg(o.history.size()));

        // Orders sent to the tenant's warehouse address move stock into Depot as well. W is 0
        // otherwise, which skips that move.
        const int W = o.address == tenant.warehouseAddress ? Depot : 0;
        // A reservation counts as shipped once it became pending or shipped, or was cancelled as
        // an order (an X with notified 2).
        const bool shippedReservation = reservation && (o.status == QLatin1String("P") || o.status == QLatin1String("S")
                                                        || cancelledOrder > 0);
        for (const Line &l : o.lines) {
            if (o.region == School)
                touchedWithoutStockTest.insert(key(l.sku, o.region));
            // Worked case: a reservation of 3 in region 2 that was later shipped gives stock -3
            // and reserved +3, then reserved -3 below, netting -3 and 0. Had it been cancelled as
            // a reservation instead, stock +3 and reserved -3 come back, netting 0 and 0.
            move(key(l.sku, o.region), -l.quantity, reservation ? l.quantity : 0);
            if (W)
                move(key(l.sku, W), l.quantity, reservation ? -l.quantity : 0);
            if (shippedReservation)
                move(key(l.sku, o.region), 0, -l.quantity);
            // Cancellations give stock back through the line's product id, not its SKU. Lines
            // without an id, or with an id absent from the start counters, give nothing back. Each
            // counted cancellation row moves it once more.
            if (l.productId && keyOfProduct.contains(l.productId)) {
                for (int i = 0; i < cancelledOrder; ++i)
                    move(keyOfProduct.value(l.productId), l.quantity, 0);
                for (int i = 0; i < cancelledReservation; ++i)
                    move(keyOfProduct.value(l.productId), l.quantity, -l.quantity);
            }
        }
    }

    // The stock dialog's saves, as their log rows tell them.
    for (const LogRow &row : std::as_const(log))
        if (row.region != 0)
            move(key(row.sku, row.region), row.quantity, 0);

    Check ledger(QStringLiteral("stock and reservation counters = start moved by the stored orders and actions"
                                " and the stock-change log"));
    Check negative(QStringLiteral("no stock below 0 for roles held to stock"));
    for (const Counters &n : now) {
        ++ledger.checked;
        const QString k = key(n.sku, n.region);
        // A counter with no start row is expected to stand at (0, 0).
        const auto want = expected.value(k);
        if (n.stock != want.first || n.reserved != want.second)
            ledger.fault(QStringLiteral("%1 in region %2: stock %3 reserved %4, the ledger says %5 and %6")
                             .arg(n.sku).arg(n.region).arg(n.stock).arg(n.reserved).arg(want.first).arg(want.second));
        // School rows are exempt from the below-zero rule, though the ledger still covers them.
        if (n.region != School) {
            ++negative.checked;
            if (n.stock < 0)
                negative.fault(QStringLiteral("%1 in region %2 ends at %3").arg(n.sku).arg(n.region).arg(n.stock));
        }
    }
    // Each sample taken while running counts as one check, and all samples that saw a row below 0
    // make a single fault.
    negative.checked += figures.samples;
    if (figures.negativeStockSeen > 0)
        negative.fault(QStringLiteral("%1 rows held to stock were seen below 0 while running").arg(figures.negativeStockSeen));
    unfinished.checked += figures.samples;
    if (figures.unfinishedSeen > 0)
        unfinished.fault(QStringLiteral("%1 headers in 'N' were seen by another connection while running").arg(figures.unfinishedSeen));

    Check references(QStringLiteral("no duplicate reference in a region"));
    {
        // Keyed "region/reference". The first order keeps the slot, and each later one with the
        // same trimmed reference in the same region fails, naming both ids. Blank references are
        // skipped.
        QHash<QString, int> seen;
        for (const Order &o : std::as_const(orders)) {
            const QString ref = o.reference.trimmed();
            if (ref.isEmpty())
                continue;
            ++references.checked;
            const QString k = QString::number(o.region) + QLatin1Char('/') + ref;
            if (seen.contains(k))
                references.fault(QStringLiteral("'%1' in region %2: orders %3 and %4").arg(ref).arg(o.region).arg(seen.value(k)).arg(o.id));
            else
                seen.insert(k, o.id);
        }
    }

    // What the shoppers were told against what was stored.
    Check once(QStringLiteral("no order written twice"));
    Check told(QStringLiteral("every outcome told to a shopper or staff member is true"));
    Check carts(QStringLiteral("cart empty after each stored order, intact after each refused or failed one"));
    QHash<QString, int> orderOfTag;
    for (const Order &o : std::as_const(orders)) {
        ++once.checked;
        if (orderOfTag.contains(o.tag))
            once.fault(QStringLiteral("'%1' stored as orders %2 and %3").arg(o.tag).arg(orderOfTag.value(o.tag)).arg(o.id));
        orderOfTag.insert(o.tag, o.id);
    }
    QSet<QString> attempts;
    // Keyed "tag/try", the same pair an order carries from its note, so each stored order can find
    // the try that wrote it.
    QHash<QString, QJsonObject> toldAtTry;  // "tag/try" -> what that try was told
    qint64 tries = 0, stored = 0, refusedForStock = 0, shortStock = 0, failed = 0, failedLost = 0, unknown = 0,
           duplicates = 0, addressGone = 0, fillFailures = 0, uncertainCarts = 0;
    for (const QJsonObject &e : shopperEvents) {
        const QString kind = e.value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String("fillFailed") || kind == QLatin1String("answerFailed")) {
            ++fillFailures;
            continue;
        }
        if (kind != QLatin1String("ship"))
            continue;
        ++tries;
        const QString tag = e.value(QStringLiteral("tag")).toString();
        const QString result = e.value(QStringLiteral("result")).toString();
        attempts.insert(tag);
        toldAtTry.insert(tag + QLatin1Char('/') + QString::number(e.value(QStringLiteral("try")).toInt()), e);
        ++carts.checked;
        // A changed cart passes only when the shopper was told the cart change's outcome was
        // uncertain. It is then counted rather than failed.
        if (!e.value(QStringLiteral("cartHolds")).toBool() && e.value(QStringLiteral("cartUncertain")).toBool())
            ++uncertainCarts;  // the shopper was told that a cart change may or may not be stored
        else if (!e.value(QStringLiteral("cartHolds")).toBool())
            carts.fault(QStringLiteral("%1 (%2, try %3): cart before %4, after %5")
                            .arg(tag, result)
                            .arg(e.value(QStringLiteral("try")).toInt())
                            .arg(QString::fromUtf8(QJsonDocument(e.value(QStringLiteral("before")).toObject()).toJson(QJsonDocument::Compact)),
                                 QString::fromUtf8(QJsonDocument(e.value(QStringLiteral("after")).toObject()).toJson(QJsonDocument::Compact))));
        if (result == QLatin1String("Written")) {
            ++stored;
            ++told.checked;
            const int id = e.value(QStringLiteral("orderId")).toInt();
            // Written must name the order this tag is stored as, and that order must exist.
            if (orderOfTag.value(tag) != id || !orders.contains(id))
                told.fault(QStringLiteral("%1 told stored as order %2, which the database does not hold").arg(tag).arg(id));
        } else if (result == QLatin1String("Unknown")) {
            ++unknown;
        } else if (result == QLatin1String("ShortStock")) {
            ++shortStock;
            // An answer of 2 is what the count "given up for stock (Cancel answered)" tallies.
            if (e.value(QStringLiteral("answer")).toInt() == 2)
                ++refusedForStock;
        } else if (result == QLatin1String("Failed")) {
            ++failed;
            const QString m = e.value(QStringLiteral("message")).toString();
            // The message substrings only sort failures into the lost-connection count. No check
            // depends on them.
            if (m.contains(QLatin1String("lost"), Qt::CaseInsensitive) || m.contains(QLatin1String("gone away"))
                || m.contains(QLatin1String("connect"), Qt::CaseInsensitive) || m.contains(QLatin1String("shutdown"))
                || m.contains(QLatin1String("killed"), Qt::CaseInsensitive))
                ++failedLost;
        } else if (result == QLatin1String("DuplicateReference")) {
            ++duplicates;
        } else if (result == QLatin1String("AddressGone")) {
            ++addressGone;
        }
    }
    // Every stored order against what the try that wrote it was told:
    // stored (with its number) or unknown, never "nothing stored".
    for (const Order &o : std::as_const(orders)) {
        ++told.checked;
        // When no try was journaled for the order's tag and try, the lookup gives an empty object.
        // The result is then empty and is reported as "nothing".
        const QJsonObject e = toldAtTry.value(o.tag + QLatin1Char('/') + QString::number(o.tryNumber));
        const QString result = e.value(QStringLiteral("result")).toString();
        if (result == QLatin1String("Unknown")
            || (result == QLatin1String("Written") && e.value(QStringLiteral("orderId")).toInt() == o.id))
            continue;
        told.fault(QStringLiteral("order %1 ('%2', try %3) is stored although its shopper was told %4: %5")
                       .arg(o.id).arg(o.tag).arg(o.tryNumber)
                       .arg(result.isEmpty() ? QStringLiteral("nothing") : result,
                            e.value(QStringLiteral("message")).toString()));
    }

    QHash<int, int> finalActions;  // order -> Done ship/cancel/cancel reservation
    QHash<int, int> shippedReservations;
    QHash<QString, qint64> doneBy;
    qint64 actions = 0, actionsDone = 0, meanwhile = 0, notStored = 0, actionUnknown = 0, refused = 0, outside = 0;
    for (const QJsonObject &e : staffEvents) {
        const QString kind = e.value(QStringLiteral("kind")).toString();
        if (kind == QLatin1String("outside")) {
            ++outside;
            continue;
        }
        if (kind != QLatin1String("action"))
            continue;
        ++actions;
        const QString status = e.value(QStringLiteral("status")).toString();
        const QString action = e.value(QStringLiteral("action")).toString();
        const int id = e.value(QStringLiteral("order")).toInt();
        if (status == QLatin1String("ChangedMeanwhile"))
            ++meanwhile;
        else if (status == QLatin1String("NotStored"))
            ++notStored;
        else if (status == QLatin1String("Unknown"))
            ++actionUnknown;
        else if (status == QLatin1String("Refused"))
            ++refused;
        // Only Done actions are checked against the history. The other statuses are just counted
        // above.
        if (status != QLatin1String("Done"))
            continue;
        ++actionsDone;
        ++doneBy[action];
        ++told.checked;
        // An id the database lacks gives a default Order with empty history, so whatever the
        // action, it fails to show.
        const Order o = orders.value(id);
        bool shows = false;
        if (action == QLatin1String("ship"))
            shows = countCode(o, QStringLiteral("S")) == 1;
        else if (action == QLatin1String("cancel"))
            shows = countCode(o, QStringLiteral("X"), 2) == 1;
        else if (action == QLatin1String("cancelReservation"))
            shows = countCode(o, QStringLiteral("X"), 4) == 1;
        else  // a shipped reservation: a pending order now, or handled on since
            shows = !o.history.isEmpty() && o.history.first().code == QLatin1String("R")
                    && o.status != QLatin1String("R") && countCode(o, QStringLiteral("X"), 4) == 0;
        if (!shows)
            told.fault(QStringLiteral("%1 of order %2 told done, the history does not show it").arg(action).arg(id));
        // ship, cancel and cancelReservation share one counter per order, so at most one of them
        // may be told done. A second is a fault under twice.
        if (action != QLatin1String("shipReservation") && ++finalActions[id] > 1)
            twice.fault(QStringLiteral("order %1 got %2 final actions told done").arg(id).arg(finalActions.value(id)));
        if (action == QLatin1String("shipReservation") && ++shippedReservations[id] > 1)
            twice.fault(QStringLiteral("reservation %1 told shipped %2 times").arg(id).arg(shippedReservations.value(id)));
    }

    // Stock saves and renames of the staff.
    Check logged(QStringLiteral("every stock change logged once: each save's moves sum to 0, no total row, "
                                "as many rows as the saves told stored"));
    Check renamed(QStringLiteral("every rename whole: a SKU's product rows and order lines under one code"));
    qint64 savesDone = 0, savesRefused = 0, savesUnknown = 0, rowsTold = 0, renamesDone = 0, renamesRefused = 0;
    for (const QJsonObject &e : staffEvents) {
        const QString kind = e.value(QStringLiteral("kind")).toString();
        const QString status = e.value(QStringLiteral("status")).toString();
        if (kind == QLatin1String("stock")) {
            if (status == QLatin1String("Done")) {
                ++savesDone;
                // rowsTold sums the log rows each Done save says it wrote.
                rowsTold += e.value(QStringLiteral("logged")).toInt();
            } else if (status == QLatin1String("Unknown")) {
                ++savesUnknown;
            } else {
                ++savesRefused;
            }
        } else if (kind == QLatin1String("rename")) {
            if (status == QLatin1String("Done"))
                ++renamesDone;
            else
                ++renamesRefused;
        }
    }
    {
        QHash<QString, qint64> perSave;  // user, second and article -> sum of the moves
        qint64 moveRows = 0;
        for (const LogRow &row : std::as_const(log)) {
            ++logged.checked;
            if (row.region == 0 || row.totalChange) {
                logged.fault(QStringLiteral("%1: a total change of %2 in region %3").arg(row.sku).arg(row.quantity).arg(row.region));
                continue;
            }
            ++moveRows;
            // Keyed "user/date/article". Moving 4 pieces from Depot to Reserve writes -4 and +4
            // under one key, which sums to 0. Rows of two saves that share user, second and
            // article add together.
            perSave[QStringLiteral("%1/%2/%3").arg(row.user).arg(row.date).arg(family(row.sku))] += row.quantity;
        }
        for (auto it = perSave.cbegin(); it != perSave.cend(); ++it)
            if (it.value() != 0)
                logged.fault(QStringLiteral("the moves of save %1 sum to %2").arg(it.key()).arg(it.value()));
        // The count may exceed what Done saves reported by at most two rows per save of unknown
        // outcome.
        if (moveRows < rowsTold || moveRows > rowsTold + 2 * savesUnknown)
            logged.fault(QStringLiteral("%1 log rows for saves told to have written %2 (and %3 saves of unknown outcome)")
                             .arg(moveRows).arg(rowsTold).arg(savesUnknown));
    }
    {
        // Current codes come from the counters read after the run, grouped by article family.
        QHash<QString, QSet<QString>> codes;  // article -> the codes of its product rows
        for (const Counters &n : now)
            codes[family(n.sku)].insert(n.sku);
        for (auto it = codes.cbegin(); it != codes.cend(); ++it) {
            ++renamed.checked;
            if (it.value().size() != 1)
                renamed.fault(QStringLiteral("article %1 has product rows under %2")
                                  .arg(it.key(), QStringList(it.value().cbegin(), it.value().cend()).join(QLatin1Char(','))));
        }
        for (const Order &o : std::as_const(orders)) {
            for (const Line &l : o.lines) {
                // Lines of articles with zero or several current codes are skipped. Several codes
                // have already failed above.
                const QSet<QString> current = codes.value(family(l.sku));
                if (current.size() != 1)
                    continue;
                ++renamed.checked;
                // The code must match exactly, so a line under "X.1" after the product went back
                // to "X" fails.
                if (!current.contains(l.sku))
                    renamed.fault(QStringLiteral("order %1 has a line %2, its product is %3")
                                      .arg(o.id).arg(l.sku, *current.cbegin()));
            }
        }
    }

    // Users hear the program's words, never the server's or the driver's.
    Check plain(QStringLiteral("no server or client text told (error codes, QMYSQL, lost connection, gone away, "
                               "WSREP, provider status, deadlock)"));
    for (const QList<QJsonObject> *events : {&shopperEvents, &staffEvents}) {
        for (const QJsonObject &e : *events) {
            // Start-up failures are judged under prompts instead. Events without a message are
            // skipped.
            if (e.value(QStringLiteral("kind")).toString() == QLatin1String("fatal"))
                continue;  // a process's own start-up failure, not a user's message
            const QString m = e.value(QStringLiteral("message")).toString();
            if (m.isEmpty())
                continue;
            ++plain.checked;
            const QString raw = rawServerText(m);
            if (!raw.isEmpty())
                plain.fault(QStringLiteral("told (\"%1\"): %2").arg(raw, m));
        }
    }

    Check prompts(QStringLiteral("no message shown but the reconnect question; every process ended well"));
    qint64 reconnects = 0, questions = 0;
    for (const QList<QJsonObject> *events : {&shopperEvents, &staffEvents}) {
        for (const QJsonObject &e : *events) {
            const QString kind = e.value(QStringLiteral("kind")).toString();
            // A fatal event fails the check and then falls through to the summary test, which
            // skips it.
            if (kind == QLatin1String("fatal"))
                prompts.fault(QStringLiteral("a process could not start: ") + e.value(QStringLiteral("message")).toString());
            if (kind != QLatin1String("summary"))
                continue;
            ++prompts.checked;
            reconnects += e.value(QStringLiteral("reconnects")).toInt();
            questions += e.value(QStringLiteral("reconnectQuestions")).toInt();
            for (const QJsonValue &p : e.value(QStringLiteral("unexpectedPrompts")).toArray())
                prompts.fault(p.toString());
        }
    }
    for (const QString &f : figures.processFailures)
        prompts.fault(f);

    // The list order here is the report's order after the readable check.
    report.checks << ledger << negative << unfinished << whole << twice << references << once << told << carts
                  << logged << renamed << plain << prompts;
    // This assignment replaces the counts, so it must come before checkCatalogue and checkAdmin,
    // which append theirs.
    report.counts = {
        {QStringLiteral("order attempts"), attempts.size()},
        {QStringLiteral("DoShip calls"), tries},
        {QStringLiteral("orders stored"), stored},
        {QStringLiteral("orders in the database"), orders.size()},
        {QStringLiteral("of which reservations"), std::count_if(orders.cbegin(), orders.cend(), [](const Order &o) {
             // Reservations are counted by their first history code, whatever happened to them
             // later.
             return !o.history.isEmpty() && o.history.first().code == QLatin1String("R"); })},
        {QStringLiteral("of which to the outside warehouse"), std::count_if(orders.cbegin(), orders.cend(), [&](const Order &o) {
             return o.address == tenant.warehouseAddress; })},
        {QStringLiteral("refused for stock (stock dialog)"), shortStock},
        {QStringLiteral("given up for stock (Cancel answered)"), refusedForStock},
        {QStringLiteral("refused: duplicate reference"), duplicates},
        {QStringLiteral("refused: address gone"), addressGone},
        {QStringLiteral("failed (rolled back)"), failed},
        {QStringLiteral("failed by a lost connection"), failedLost},
        {QStringLiteral("commit outcome unknown"), unknown},
        {QStringLiteral("cart changes that failed"), fillFailures},
        {QStringLiteral("carts changed after a cart change of unknown outcome"), uncertainCarts},
        {QStringLiteral("staff actions"), actions},
        {QStringLiteral("staff actions done"), actionsDone},
        {QStringLiteral("  orders shipped"), doneBy.value(QStringLiteral("ship"))},
        {QStringLiteral("  orders cancelled"), doneBy.value(QStringLiteral("cancel"))},
        {QStringLiteral("  reservations cancelled"), doneBy.value(QStringLiteral("cancelReservation"))},
        {QStringLiteral("  reservations shipped"), doneBy.value(QStringLiteral("shipReservation"))},
        {QStringLiteral("staff actions: changed meanwhile"), meanwhile},
        {QStringLiteral("staff actions: refused"), refused},
        {QStringLiteral("staff actions: not stored"), notStored},
        {QStringLiteral("staff actions: outcome unknown"), actionUnknown},
        {QStringLiteral("outside process: e-mails sent"), outside},
        {QStringLiteral("stock saves stored"), savesDone},
        {QStringLiteral("stock saves refused"), savesRefused},
        {QStringLiteral("stock saves of unknown outcome"), savesUnknown},
        {QStringLiteral("stock-change log rows"), std::count_if(log.cbegin(), log.cend(), [](const LogRow &row) {
             // Region 0 rows are left out, so this count matches the rows the logged check counts
             // as moves.
             return row.region != 0; })},
        {QStringLiteral("SKUs renamed"), renamesDone},
        {QStringLiteral("renames refused or failed"), renamesRefused},
        {QStringLiteral("connections killed"), figures.kills},
        {QStringLiteral("  of which during a COMMIT"), figures.commitKills},
        {QStringLiteral("server restarts"), figures.restarts},
        {QStringLiteral("silent reconnects"), reconnects},
        {QStringLiteral("reconnect questions answered"), questions},
        {QStringLiteral("samples taken while running"), figures.samples},
    };
    // Both append their checks and counts after everything above. The catalogue checks come first.
    checkCatalogue(c, staffEvents, report);
    checkAdmin(c, staffEvents, report);
    return report;
}

} // namespace stress
