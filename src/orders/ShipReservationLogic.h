#pragma once

#include "orders/OrderActions.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace data {
class Connection;
}

namespace orders {

/// One line of a reservation as its tab shows it.
struct ReservationLine {
    int itemId = 0;
    QString sku;
    QString name;
    int quantity = 0;
    QVariant finalPrice;  ///< `product_final_price`; null when the line has none
};

/// A reservation as the ship-reservation tab opens it: its header texts,
/// its delivery address ('ST') and its lines, read fresh by the order's id.
struct Reservation {
    bool found = false;
    int orderId = 0;
    int userId = 0;
    int region = 0;
    QString status;
    QVariantMap texts;    ///< the editable order texts, by column (reservationTextFields)
    int addressId = 0;    ///< `order_info_id` of the delivery address; 0 when the order has none
    QVariantMap address;  ///< its editable fields, by column (reservationAddressFields)
    QList<ReservationLine> lines;  ///< in the order they were written
};

/// The order's texts the tab edits, with their column widths.
const QList<AddressField> &reservationTextFields();
/// The delivery-address fields the tab edits, with their column widths.
const QList<AddressField> &reservationAddressFields();

Reservation loadReservation(data::Connection &connection, int orderId, bool *ok = nullptr);

/// The ship countries for the country box: 3-letter code and name, by name.
QList<QPair<QString, QString>> shipCountries(data::Connection &connection, bool *ok = nullptr);

/// What "Save changes and ship Order" hands over: only the fields the user
/// changed are written, so an unchanged text is stored exactly as it was.
struct ReservationShipment {
    int orderId = 0;
    QVariantMap changedTexts;    ///< column -> text, of reservationTextFields
    QVariantMap changedAddress;  ///< column -> text, of reservationAddressFields
    QDate shipDate = QDate::currentDate();
};

/// Turns a reservation into a pending order as one unit: the header moves
/// from 'R' to 'P' (only while it is still a reservation the actor may
/// ship) with the ship date, `emailversturen` 1 and the changed texts;
/// every line's reserved quantity is released from its product rows of the
/// region (by SKU), the line set to 'P' with its `saldo` (stock plus
/// reservation of the region's published, active product row before the
/// release; a line whose SKU has no such row keeps its `saldo`); the
/// changed delivery address is stored. No history row is written.
OrderActionResult shipReservation(data::Connection &connection, const ReservationShipment &shipment,
                                  const Actor &actor);

/// "Order " + the id right-aligned in six places + " has been processed to be shipped."
QString reservationShippedText(int orderId);

/// Told when the reservation was no longer there to ship.
QString reservationGoneText();

} // namespace orders
