#pragma once

#include "orders/OrderActions.h"

#include <QString>

class QWidget;

namespace data {
class Connection;
}

namespace orders {

/// What the order list shows of its focused order; orderId 0 when the list
/// is empty.
struct FocusedOrder {
    int orderId = 0;
    int userId = 0;
    QString status;
    bool emailPending = false;  ///< `emailversturen` as last read
    QString customerRef;
};

/// The order list's actions with their questions and messages. Each returns
/// true when the list must be read again (something was or may have been
/// written, or the order turned out to have changed meanwhile).
namespace OrderActionFlow {

bool ship(QWidget *owner, data::Connection &connection, const FocusedOrder &order);
bool cancel(QWidget *owner, data::Connection &connection, const FocusedOrder &order);
bool cancelReservation(QWidget *owner, data::Connection &connection, const FocusedOrder &order, const Actor &actor);
/// The permission test of "Ship Reservation"; shows the refusal and returns
/// false when the actor may not ship it.
bool mayShipReservation(QWidget *owner, const FocusedOrder &order, const Actor &actor);
bool resendExtern(QWidget *owner, data::Connection &connection, const FocusedOrder &order);
bool resendXml(QWidget *owner, data::Connection &connection, const FocusedOrder &order);
/// Held orders are another table; the list needs no re-read afterwards.
void onHold(QWidget *owner, data::Connection &connection);

} // namespace OrderActionFlow
} // namespace orders
