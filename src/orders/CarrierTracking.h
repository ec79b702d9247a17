#pragma once

#include <QString>

namespace orders {

/// Scheme and host of each carrier's public tracking page, from the
/// edition settings.
struct CarrierAddresses {
    QString bpost;
    QString dpd;
    QString ups;
};

/// What the order details show about a shipment.
struct CarrierTracking {
    bool shown = false;  ///< the carrier line is shown
    QString line;        ///< "Shipped via ..."
    QString link;        ///< the tracking page; empty for no link
};

/// Reads carrier and tracking number from the last history row of an order:
/// only a row with the code 'S' shows anything; the number follows the
/// marker "TRACKING NUMBER(S)" and four further characters. zip is the
/// delivery address's postal code (bpost wants it).
CarrierTracking carrierTracking(const QString &lastCode, const QString &lastComment, const QString &zip,
                                const CarrierAddresses &addresses);

} // namespace orders
