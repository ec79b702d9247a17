/*
 * Performs the order actions against the database and reports each outcome as an
 * OrderActionResult. Each writing action opens a data::Transaction, runs its statements inside it
 * and ends through finish, which maps the commit outcome to done, unknown or not stored. The
 * status-changing actions start with a conditional header update, and the others lock or check
 * their row first. Any failed step returns early through notStored, which builds the message from
 * the connection's error, and skips finish. shipOrder, cancelOrder and cancelReservation wrap one
 * attempt in runAgainOnLockConflict. The file also reads what the dialogs show: delivery address,
 * held orders, order detail and the acting user.
 */
#include "orders/OrderActions.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/ErrorText.h"
#include "data/RowWrites.h"

#include <QSqlQuery>

namespace orders {

namespace {

const QChar CR = QLatin1Char('\r');

QString key(const char *name) { return QString::fromLatin1(name); }

// value travels back to the caller; resendExternal uses it for the number of lines moved.
OrderActionResult done(int value = 0) { return {ActionStatus::Done, QString(), value}; }

OrderActionResult refused(const QString &text) { return {ActionStatus::Refused, text, 0}; }

OrderActionResult meanwhile(const QString &text = ActionTexts::changedMeanwhile())
{
    return {ActionStatus::ChangedMeanwhile, text, 0};
}

OrderActionResult notStored(const data::Connection &connection)
{
    return notStoredResult(connection, QStringLiteral("order"));
}

/// Ends a unit: a commit that fails leaves nothing behind; one whose answer
/// was lost may or may not have stored, so nothing is repeated.
OrderActionResult finish(data::Connection &connection, data::Transaction &unit, int value = 0)
{
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        return done(value);
    case data::CommitOutcome::Unknown:
        return {ActionStatus::Unknown,
                QStringLiteral("The connection to the database was lost while the change was being stored; "
                               "whether it was stored is not known. The list has been read again: please "
                               "check the order before trying again."),
                0};
    case data::CommitOutcome::NotStored:
        break;
    }
    // NotStored falls through to here, so a failed commit gets its message from the connection's
    // error like any other failed step.
    return notStored(connection);
}

using data::StatusChange;

/// Moves an order header from the status it is expected to have to another;
/// every action starts here, so an order that someone else has moved on is
/// left alone. also: further columns that must hold their values.
StatusChange changeOrderStatus(data::Connection &connection, int orderId, const QString &from,
                               const QString &to, const QVariantMap &also = {})
{
    data::StatusUpdate update;
    update.table = QStringLiteral("jos_vm_orders");
    // also is copied into the key first, so its columns join order_id in the update's condition;
    // {{emailversturen, 0}} makes the update match only a header whose flag is 0.
    update.key = also;
    // Inserted after also, so an order_id in also would be overwritten by orderId.
    update.key.insert(key("order_id"), orderId);
    update.statusColumn = QStringLiteral("order_status");
    update.expected = from;
    update.set = {{key("order_status"), to}};
    return data::updateOnStatus(connection, update);
}

bool setLines(data::Connection &connection, int orderId, const QString &to)
{
    // Every line of the order gets the new status, whatever status it had before.
    return connection.run(QStringLiteral("UPDATE jos_vm_order_item SET order_status = :to WHERE order_id = :id"),
                          {{key("id"), orderId}, {key("to"), to}}, data::StatementKind::Write).ok;
}

bool addHistory(data::Connection &connection, int orderId, const QString &code, int notified,
                const QString &comments, const QDateTime &now = QDateTime::currentDateTime())
{
    QDateTime added = now;
    // The time is cut to whole seconds: 14:03:27.845 is stored as 14:03:27.
    added.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return connection
        .run(QStringLiteral("INSERT INTO jos_vm_order_history "
                            "(order_id, order_status_code, date_added, customer_notified, comments) "
                            "VALUES (:id, :code, :added, :notified, :comments)"),
             {{key("id"), orderId}, {key("code"), code}, {key("added"), added},
              {key("notified"), notified}, {key("comments"), comments}},
             data::StatementKind::Write)
        .ok;
}

/// Gives the order's quantities back to its lines' product rows, one
/// statement for all lines (lines of one product summed).
bool returnStock(data::Connection &connection, int orderId, bool fromReservation)
{
    // From a reservation the quantity also leaves product_in_reservation: two lines of product 7
    // with 3 and 2 give l.q = 5, adding 5 to stock and taking 5 from reservation.
    const QString set = fromReservation
        ? QStringLiteral("p.product_in_stock = p.product_in_stock + l.q, "
                         "p.product_in_reservation = p.product_in_reservation - l.q")
        : QStringLiteral("p.product_in_stock = p.product_in_stock + l.q");
    // Quantities are summed per product first, so a product on several lines is updated once with
    // its total; lines without a product are left out.
    return connection
        .run(QStringLiteral("UPDATE jos_vm_product p JOIN "
                            "(SELECT product_id, COALESCE(SUM(product_quantity), 0) AS q "
                            "FROM jos_vm_order_item WHERE order_id = :id AND product_id IS NOT NULL "
                            "GROUP BY product_id) l ON l.product_id = p.product_id SET ")
                 + set,
             {{key("id"), orderId}}, data::StatementKind::Write)
        .ok;
}

} // namespace

bool isLockConflict(const QSqlError &error)
{
    // The driver's native error code is compared as text with two values; runAgainOnLockConflict
    // and notStoredResult both rely on this test.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("1213") || code == QLatin1String("1205");
}

OrderActionResult notStoredResult(const data::Connection &connection, const QString &subject)
{
    // The transaction's error, when valid, takes precedence over the last statement's error.
    const QSqlError error =
        connection.transactionError().isValid() ? connection.transactionError() : connection.lastError();
    if (isLockConflict(error))
        return {ActionStatus::NotStored,
                QStringLiteral("Other users were changing the same order or stock at the same moment; "
                               "nothing was changed. Please try again."),
                0};
    // %1 gets the error code note and %2 the subject, such as 'order' as passed by notStored.
    if (data::Connection::isConnectionLoss(error))
        return {ActionStatus::NotStored,
                QStringLiteral("The connection to the database was lost%1; nothing was changed. "
                               "Please check the %2 and try again.").arg(data::errorCodeNote(error), subject),
                0};
    return {ActionStatus::NotStored, QStringLiteral("The change was not stored: %1").arg(data::plainErrorText(error)), 0};
}

OrderActionResult runAgainOnLockConflict(const data::Connection &connection,
                                         const std::function<OrderActionResult()> &unit)
{
    // tries counts attempts: unit runs at most three times, and only a NotStored result with a
    // lock conflict as last error leads to another; any other result, or the third attempt, is
    // returned as it is.
    for (int tries = 1;; ++tries) {
        const OrderActionResult result = unit();
        if (result.status != ActionStatus::NotStored || tries == 3 || !isLockConflict(connection.lastError()))
            return result;
    }
}

namespace ActionTexts {
QString notProcessedYet() { return QStringLiteral("Sorry order not processed yet, please wait a few minutes and retry"); }
QString cancelQuestion()
{
    return QStringLiteral("Are you sure this order needs to be cancelled, items will be return to stock ?");
}
QString cancelReservationQuestion()
{
    return QStringLiteral("Are you sure you want to cancel this order ? If so, items will be returned to stock.");
}
QString cancelReservationRefused()
{
    return QStringLiteral("Only the owner of this reservation or a manager can cancel this order.");
}
QString shipReservationRefused()
{
    return QStringLiteral("Only the owner of this reservation or a manager can ship this order.");
}
QString noExternalItems() { return QStringLiteral("Order bevat geen externe items !"); }
QString xmlResendQuestion() { return QStringLiteral("Only to be used by Staff are you very sure ?"); }
QString emptyComment() { return QStringLiteral("Empty comments will not be added."); }
QString changedMeanwhile()
{
    return QStringLiteral("This order was changed by someone else in the meantime; nothing was done. "
                          "The list has been read again.");
}
} // namespace ActionTexts

namespace {
bool managesReservations(const QString &role)
{
    // Any role containing 'Manager' qualifies, besides two role names that must match exactly.
    return role.contains(QLatin1String("Manager")) || role == QLatin1String("Shop Administrator")
           || role == QLatin1String("Kesto Management");
}
} // namespace

bool mayHandleReservation(const Actor &actor, int ownerUserId)
{
    // Owners pass by id: actor.id 12 may handle an order whose owner userId is 12.
    return ownerUserId == actor.id || managesReservations(actor.role);
}

// Sentinel that OrderActionFlow::ship compares with the confirmation dialog's answer.
QString shippingCancelled() { return QStringLiteral("CANCEL"); }

QString shipmentComment(const QString &confirmation)
{
    // Split at the first '|': 'Track 123|leave at door' gives info 'Track 123' and extra 'leave at
    // door'; without a '|' all of it is info.
    const qsizetype bar = confirmation.indexOf(QLatin1Char('|'));
    QString info = bar < 0 ? confirmation : confirmation.left(bar);
    QString extra = bar < 0 ? QString() : confirmation.mid(bar + 1);
    // A blank info becomes 'Not available'; a blank extra adds nothing after the last CR, so the
    // comment then ends in a CR.
    if (info.trimmed().isEmpty())
        info = QStringLiteral("Not available");
    if (!extra.trimmed().isEmpty())
        extra = QStringLiteral("Extra comment :") + CR + extra;
    return QStringLiteral("Order shipped from external warehouse") + CR + QStringLiteral("Shipping Information :")
           + CR + info + CR + extra;
}

namespace {
OrderActionResult shipOrderOnce(data::Connection &connection, int orderId, const QString &confirmation)
{
    data::Transaction unit(connection);
    // The header moves from P to S only while its emailversturen is 0, checked in the same
    // conditional update.
    switch (changeOrderStatus(connection, orderId, QStringLiteral("P"), QStringLiteral("S"),
                              {{key("emailversturen"), 0}})) {
    case StatusChange::Failed:
        return notStored(connection);
    case StatusChange::ChangedMeanwhile: {
        // Still pending but not yet handled outside: the waiting message.
        auto r = connection.run(QStringLiteral("SELECT order_status = BINARY 'P' AND emailversturen <> 0 "
                                               "FROM jos_vm_orders WHERE order_id = :id"),
                                {{key("id"), orderId}});
        // A failed or empty re-read falls back to the general changed-meanwhile message.
        if (r.ok && r.query.next() && r.query.value(0).toBool())
            return meanwhile(ActionTexts::notProcessedYet());
        return meanwhile();
    }
    case StatusChange::Changed:
        break;
    }
    // Lines and history are written only after the header update matched, so a lost race leaves
    // them untouched.
    if (!setLines(connection, orderId, QStringLiteral("S")))
        return notStored(connection);
    if (!addHistory(connection, orderId, QStringLiteral("S"), 2, shipmentComment(confirmation)))
        return notStored(connection);
    return finish(connection, unit);
}
} // namespace

OrderActionResult shipOrder(data::Connection &connection, int orderId, const QString &confirmation)
{
    // Each call of the lambda runs shipOrderOnce, which opens its own Transaction, so a retry
    // starts a new unit.
    return runAgainOnLockConflict(connection, [&] { return shipOrderOnce(connection, orderId, confirmation); });
}

namespace {
OrderActionResult cancelOrderOnce(data::Connection &connection, int orderId)
{
    data::Transaction unit(connection);
    switch (changeOrderStatus(connection, orderId, QStringLiteral("P"), QStringLiteral("X"))) {
    case StatusChange::Failed:
        return notStored(connection);
    case StatusChange::ChangedMeanwhile:
        return meanwhile();
    case StatusChange::Changed:
        break;
    }
    // returnStock reads all of the order's lines regardless of their status, so it can run before
    // or after setLines within the unit.
    if (!returnStock(connection, orderId, false) || !setLines(connection, orderId, QStringLiteral("X")))
        return notStored(connection);
    if (!addHistory(connection, orderId, QStringLiteral("X"), 2,
                    QStringLiteral("Order cancelled by external warehouse")))
        return notStored(connection);
    return finish(connection, unit);
}
} // namespace

OrderActionResult cancelOrder(data::Connection &connection, int orderId)
{
    return runAgainOnLockConflict(connection, [&] { return cancelOrderOnce(connection, orderId); });
}

namespace {
OrderActionResult cancelReservationOnce(data::Connection &connection, int orderId, const Actor &actor)
{
    data::Transaction unit(connection);
    // The owner test rides on the conditional update, so it holds for the
    // row as stored, not as the list last showed it.
    const QVariantMap owner = managesReservations(actor.role) ? QVariantMap() : QVariantMap{{key("user_id"), actor.id}};
    // For a non-manager the user_id condition is added, so a reservation owned by someone else
    // fails to match, like a changed status.
    switch (changeOrderStatus(connection, orderId, QStringLiteral("R"), QStringLiteral("X"), owner)) {
    case StatusChange::Failed:
        return notStored(connection);
    case StatusChange::ChangedMeanwhile: {
        // After a miss, a header still in R means only the owner condition failed, so the actor is
        // refused; any other state counts as changed meanwhile.
        auto r = connection.run(QStringLiteral("SELECT order_status = BINARY 'R' FROM jos_vm_orders "
                                               "WHERE order_id = :id"),
                                {{key("id"), orderId}});
        if (r.ok && r.query.next() && r.query.value(0).toBool())
            return refused(ActionTexts::cancelReservationRefused());
        return meanwhile();
    }
    case StatusChange::Changed:
        break;
    }
    if (!returnStock(connection, orderId, true) || !setLines(connection, orderId, QStringLiteral("X")))
        return notStored(connection);
    if (!addHistory(connection, orderId, QStringLiteral("X"), 4,
                    QStringLiteral("Reservation cancelled by ") + actor.name))
        return notStored(connection);
    return finish(connection, unit);
}
} // namespace

OrderActionResult cancelReservation(data::Connection &connection, int orderId, const Actor &actor)
{
    return runAgainOnLockConflict(connection, [&] { return cancelReservationOnce(connection, orderId, actor); });
}

const QList<AddressField> &externAddressFields()
{
    // One list sets the field order and lengths for the dialog's editor limits, the column list of
    // loadDeliveryAddress and the columns and truncation in resendExternal.
    static const QList<AddressField> fields{
        {QStringLiteral("first_name"), 32}, {QStringLiteral("middle_name"), 32},
        {QStringLiteral("last_name"), 32},  {QStringLiteral("address_1"), 64},
        {QStringLiteral("address_2"), 64},  {QStringLiteral("city"), 32},
        {QStringLiteral("zip"), 32},        {QStringLiteral("country"), 32},
        {QStringLiteral("user_email"), 255}, {QStringLiteral("phone_1"), 32},
    };
    return fields;
}

QVariantMap loadDeliveryAddress(data::Connection &connection, int orderId, bool *ok)
{
    QStringList names;
    for (const auto &f : externAddressFields())
        names << f.name;
    // When several ST rows exist, the one with the lowest order_info_id is read.
    auto r = connection.run(QStringLiteral("SELECT %1 FROM jos_vm_order_user_info "
                                           "WHERE order_id = :id AND address_type = 'ST' "
                                           "ORDER BY order_info_id LIMIT 1")
                                .arg(names.join(QStringLiteral(", "))),
                            {{key("id"), orderId}});
    // ok reports the query, not the row: a missing address gives ok true and an empty map, which
    // the dialog shows as empty editors.
    if (ok)
        *ok = r.ok;
    QVariantMap row;
    if (r.ok && r.query.next()) {
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), r.query.value(i).toString());
    }
    return row;
}

int externalLineCount(data::Connection &connection, int orderId)
{
    auto r = connection.run(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_item "
                                           "WHERE order_id = :id AND order_status = BINARY 'E'"),
                            {{key("id"), orderId}});
    // -1 signals a failed read, kept apart from a real count of 0.
    if (!r.ok || !r.query.next())
        return -1;
    return r.query.value(0).toInt();
}

OrderActionResult resendExternal(data::Connection &connection, int orderId, const QVariantMap &changedAddress)
{
    data::Transaction unit(connection);
    // With no changes, the address update is skipped, but the lines are still moved.
    if (!changedAddress.isEmpty()) {
        QStringList sets;
        QVariantMap values{{key("id"), orderId}};
        for (const auto &f : externAddressFields()) {
            const auto it = changedAddress.constFind(f.name);
            if (it == changedAddress.cend())
                continue;
            sets << QStringLiteral("%1 = :%1").arg(f.name);
            // Values are cut to the field's length: a 40-character city is stored as its first 32
            // characters.
            values.insert(f.name, it->toString().left(f.maxLength));
        }
        if (!sets.isEmpty()) {
            // This update covers every ST row of the order, not only the one loadDeliveryAddress
            // read.
            auto r = connection.run(QStringLiteral("UPDATE jos_vm_order_user_info SET %1 "
                                                   "WHERE order_id = :id AND address_type = 'ST'")
                                        .arg(sets.join(QStringLiteral(", "))),
                                    values, data::StatementKind::Write);
            if (!r.ok)
                return notStored(connection);
        }
    }
    // Moving the E lines to F is the resend; the number moved becomes the result's value.
    auto lines = connection.run(QStringLiteral("UPDATE jos_vm_order_item SET order_status = 'F' "
                                               "WHERE order_id = :id AND order_status = BINARY 'E'"),
                                {{key("id"), orderId}}, data::StatementKind::Write);
    if (!lines.ok)
        return notStored(connection);
    const int moved = lines.query.numRowsAffected();
    // No E line at this point means they changed since externalLineCount ran; returning before
    // finish leaves the address update uncommitted.
    if (moved == 0)
        return meanwhile();
    return finish(connection, unit, moved);
}

OrderActionResult resendXml(data::Connection &connection, int orderId)
{
    data::Transaction unit(connection);
    // Locks the header too, so the outside process's own flag write waits.
    auto r = connection.run(QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE order_id = :id FOR UPDATE"),
                            {{key("id"), orderId}}, data::StatementKind::Write);
    if (!r.ok)
        return notStored(connection);
    // No header row means the order no longer exists.
    if (!r.query.next())
        return meanwhile();
    if (!connection.run(QStringLiteral("UPDATE jos_vm_orders SET xmlverstuurd = 0 WHERE order_id = :id"),
                        {{key("id"), orderId}}, data::StatementKind::Write)
             .ok)
        return notStored(connection);
    return finish(connection, unit);
}

QList<HeldOrder> loadHeldOrders(data::Connection &connection, bool *ok)
{
    QList<HeldOrder> rows;
    auto r = connection.run(
        QStringLiteral("SELECT OrderRef, Datum, Reden FROM jos_qel_onhold ORDER BY Datum, OrderRef, Reden"));
    if (ok)
        *ok = r.ok;
    // After a failed read the loop does not run and the list comes back empty.
    while (r.ok && r.query.next()) {
        QVariantList stored;
        for (int i = 0; i < 3; ++i) {
            const QVariant v = r.query.value(i);
            // stored keeps the three values as read, with nulls as null QVariants, so releaseHold
            // can match the same row later.
            stored << (v.isNull() ? QVariant() : v);
        }
        rows.append({stored.at(0).toString(), stored.at(1).toDate(), stored.at(2).toString(), stored});
    }
    return rows;
}

OrderActionResult releaseHold(data::Connection &connection, const HeldOrder &hold)
{
    // A HeldOrder without its three stored values cannot be matched and is reported as already
    // released.
    if (hold.stored.size() != 3)
        return meanwhile(QStringLiteral("This hold was released by someone else in the meantime. "
                                        "The list has been read again."));
    data::Transaction unit(connection);
    // <=> lets a null column match a null value, and LIMIT 1 removes only one of several identical
    // rows.
    auto r = connection.run(QStringLiteral("DELETE FROM jos_qel_onhold "
                                           "WHERE OrderRef <=> :ref AND Datum <=> :datum AND Reden <=> :reden LIMIT 1"),
                            {{key("ref"), hold.stored.at(0)}, {key("datum"), hold.stored.at(1)},
                             {key("reden"), hold.stored.at(2)}},
                            data::StatementKind::Write);
    if (!r.ok)
        return notStored(connection);
    // Zero rows affected means the hold is gone since the list was read.
    if (r.query.numRowsAffected() != 1)
        return meanwhile(QStringLiteral("This hold was released by someone else in the meantime. "
                                        "The list has been read again."));
    return finish(connection, unit);
}

OrderDetail loadOrderDetail(data::Connection &connection, int orderId, bool *ok)
{
    OrderDetail detail;
    detail.orderId = orderId;
    // ok only becomes true once both queries ran; an unknown order still gives ok true with found
    // false.
    if (ok)
        *ok = false;
    // The LEFT JOIN keeps the header when no ST address exists; zip is then empty.
    auto h = connection.run(QStringLiteral("SELECT o.order_status, o.customerref, o.customer_note, "
                                           "o.deliveryinstr, o.personalmsg, o.sendercomment, a.zip "
                                           "FROM jos_vm_orders o LEFT JOIN jos_vm_order_user_info a "
                                           "ON a.order_id = o.order_id AND a.address_type = 'ST' "
                                           "WHERE o.order_id = :id ORDER BY a.order_info_id LIMIT 1"),
                            {{key("id"), orderId}});
    if (!h.ok)
        return detail;
    if (h.query.next()) {
        detail.found = true;
        detail.orderStatus = h.query.value(0).toString();
        detail.customerRef = h.query.value(1).toString();
        detail.customerNote = h.query.value(2).toString();
        detail.deliveryInstr = h.query.value(3).toString();
        detail.personalMsg = h.query.value(4).toString();
        detail.senderComment = h.query.value(5).toString();
        detail.zip = h.query.value(6).toString();
    }
    auto r = connection.run(QStringLiteral("SELECT order_status_history_id, date_added, order_status_code, "
                                           "customer_notified, comments FROM jos_vm_order_history "
                                           "WHERE order_id = :id ORDER BY order_status_history_id"),
                            {{key("id"), orderId}});
    if (!r.ok)
        return detail;
    while (r.query.next())
        detail.history.append({r.query.value(0).toInt(), r.query.value(1).toDateTime(), r.query.value(2).toString(),
                               r.query.value(3).toInt(), r.query.value(4).toString()});
    if (ok)
        *ok = true;
    return detail;
}

OrderActionResult addOrderComment(data::Connection &connection, int orderId, const QString &text,
                                  const QDateTime &now)
{
    // Whitespace-only text is refused before any transaction is opened.
    if (text.trimmed().isEmpty())
        return refused(ActionTexts::emptyComment());
    data::Transaction unit(connection);
    // The header row is locked first, so two comments agree on the status
    // they repeat.
    auto header = connection.run(QStringLiteral("SELECT order_status FROM jos_vm_orders WHERE order_id = :id "
                                                "FOR UPDATE"),
                                 {{key("id"), orderId}}, data::StatementKind::Write);
    if (!header.ok)
        return notStored(connection);
    if (!header.query.next())
        return meanwhile();
    QString code = header.query.value(0).toString();
    // The newest history code takes precedence over the header status; the header's value is used
    // only when the order has no history.
    auto last = connection.run(QStringLiteral("SELECT order_status_code FROM jos_vm_order_history "
                                              "WHERE order_id = :id ORDER BY order_status_history_id DESC LIMIT 1"),
                               {{key("id"), orderId}}, data::StatementKind::Write);
    if (!last.ok)
        return notStored(connection);
    if (last.query.next())
        code = last.query.value(0).toString();
    if (!addHistory(connection, orderId, code, 0, text, now))
        return notStored(connection);
    return finish(connection, unit);
}

Actor actorOf(const data::Dataset &users)
{
    Actor a;
    // Without an open dataset positioned on a record, the Actor keeps its default values.
    if (users.isOpen() && users.recNo() >= 0) {
        a.id = users.value(QStringLiteral("id")).toInt();
        a.role = users.value(QStringLiteral("function")).toString();
        a.name = users.value(QStringLiteral("name")).toString();
    }
    return a;
}

} // namespace orders
