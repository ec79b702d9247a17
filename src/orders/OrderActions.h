#pragma once

#include <QDateTime>
#include <QSqlError>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace data {
class Connection;
class Dataset;
}

namespace orders {

/// How an order action ended.
enum class ActionStatus {
    Done,              ///< every write stored
    Refused,           ///< a check said no before anything was written
    ChangedMeanwhile,  ///< the order was no longer as the list showed it; nothing written
    NotStored,         ///< a statement or the commit failed; nothing written
    Unknown,           ///< the connection broke while committing: stored or not, nobody knows
};

/// The outcome of one action: the frame shows message (when not empty) and
/// re-reads the list whenever the database may differ from what it shows.
struct OrderActionResult {
    ActionStatus status = ActionStatus::NotStored;
    QString message;
    int value = 0;  ///< what the action gave, where it gives something

    bool ok() const { return status == ActionStatus::Done; }
    explicit operator bool() const { return ok(); }
    /// Anything but a refusal before writing may leave the list out of date.
    bool needsRefresh() const { return status != ActionStatus::Refused; }
};

/// Who acts: the logged-in user's id, role (`function`) and `name`.
struct Actor {
    int id = 0;
    QString role;
    QString name;
};

/// The user on the current row of `users` (the data module's `qryUsers`);
/// nobody (id 0) when it is closed or has no row.
Actor actorOf(const data::Dataset &users);

/// Texts the order list shows for the actions' refusals and questions.
namespace ActionTexts {
QString notProcessedYet();
QString cancelQuestion();
QString cancelReservationQuestion();
QString cancelReservationRefused();
QString shipReservationRefused();
QString noExternalItems();
QString xmlResendQuestion();
QString emptyComment();
QString changedMeanwhile();
} // namespace ActionTexts

/// Runs an action's unit again, three times at most, while the server undoes
/// it for a deadlock or a lock wait time-out: nothing of such a unit stays,
/// and its status test runs anew.
OrderActionResult runAgainOnLockConflict(const data::Connection &connection,
                                         const std::function<OrderActionResult()> &unit);

/// A deadlock or a lock wait time-out.
bool isLockConflict(const QSqlError &error);

/// A unit that did not store, told in plain words: a lock conflict, a lost
/// connection (the user checks `subject`, "order" or "reservation", again)
/// or the server's own reason.
OrderActionResult notStoredResult(const data::Connection &connection, const QString &subject);

/// The order's owner, any role containing "Manager", "Shop Administrator" and
/// "Kesto Management" may ship or cancel a reservation.
bool mayHandleReservation(const Actor &actor, int ownerUserId);

/// What GetShippingConfirmation returns when the user cancels.
QString shippingCancelled();

/// The history comment of a shipment from the confirmation text
/// ("shipping information|extra comment").
QString shipmentComment(const QString &confirmation);

/// Marks a pending order shipped: header and every line 'S' and a history
/// row. Refused with the waiting message while the outside process has not
/// handled the order (`emailversturen` = 1).
OrderActionResult shipOrder(data::Connection &connection, int orderId, const QString &confirmation);

/// Cancels a pending order: header and lines 'X', each line's quantity back
/// into its product row's stock, a history row.
OrderActionResult cancelOrder(data::Connection &connection, int orderId);

/// Cancels a reservation: header and lines 'X', each line's quantity moved
/// from the reservation back into the stock, a history row naming the actor.
OrderActionResult cancelReservation(data::Connection &connection, int orderId, const Actor &actor);

/// The fields of an order's delivery address that may be corrected before
/// outside-supplier data is sent again, with their column widths.
struct AddressField {
    QString name;
    int maxLength = 0;
};
const QList<AddressField> &externAddressFields();

/// The delivery address row ('ST') of an order: field name to value, for
/// the fields above; empty when the order has none.
QVariantMap loadDeliveryAddress(data::Connection &connection, int orderId, bool *ok = nullptr);

/// How many lines of the order carry the status 'E' (external data sent);
/// -1 when it could not be read.
int externalLineCount(data::Connection &connection, int orderId);

/// Stores the corrected delivery address (when given) and marks every line
/// in 'E' to be sent again ('F'), as one unit.
OrderActionResult resendExternal(data::Connection &connection, int orderId,
                                 const QVariantMap &changedAddress = {});

/// Asks the outside process to send the order XML again (`xmlverstuurd` 0).
OrderActionResult resendXml(data::Connection &connection, int orderId);

/// One held order (`jos_qel_onhold`). The table has no key: the row is
/// found again by its three values as stored, NULLs included.
struct HeldOrder {
    QString orderRef;
    QDate date;
    QString reason;
    QVariantList stored;  ///< `OrderRef`, `Datum`, `Reden` as read
};
/// The held orders by date, reference and reason.
QList<HeldOrder> loadHeldOrders(data::Connection &connection, bool *ok = nullptr);

/// Releases a hold by deleting its row (one row, should two be alike).
OrderActionResult releaseHold(data::Connection &connection, const HeldOrder &hold);

/// One row of an order's status history.
struct HistoryRow {
    int id = 0;
    QDateTime dateAdded;
    QString code;
    int customerNotified = 0;
    QString comments;
};

/// The texts, status, delivery postal code and history of one order.
struct OrderDetail {
    bool found = false;
    int orderId = 0;
    QString orderStatus;
    QString customerRef;
    QString customerNote;
    QString deliveryInstr;
    QString personalMsg;
    QString senderComment;
    QString zip;
    QList<HistoryRow> history;  ///< in key order
};
OrderDetail loadOrderDetail(data::Connection &connection, int orderId, bool *ok = nullptr);

/// Appends a comment to the order's history, repeating the last row's status
/// code (the header's status when there is no row yet).
OrderActionResult addOrderComment(data::Connection &connection, int orderId, const QString &text,
                                  const QDateTime &now = QDateTime::currentDateTime());

} // namespace orders
