#pragma once

#include "platform/ReportPainter.h"
#include "ui/common/FormatSettings.h"

#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace data {
class Connection;
}

namespace orders {

/// An address as the documents print it; the country is the stored code.
struct DocumentAddress {
    QString company;
    QString contact;  ///< the names joined by blanks
    QString firstName;
    QString lastName;
    QString address1;
    QString address2;
    QString zip;
    QString city;
    QString country;
    QString phone;
    QString email;
};

/// One order line with the serial numbers stored for its SKU under the
/// order's customer reference.
struct DocumentLine {
    QString sku;
    QString name;
    QVariant price;     ///< product_final_price; null prints empty
    QVariant quantity;  ///< product_quantity; null prints empty
    QStringList serials;
};

/// One order as its three documents print it.
struct OrderDocument {
    int orderId = 0;
    QDateTime orderDate;   ///< the creation time as the order list shows it
    QVariant customerRef;  ///< null when the order has no reference at all
    QString personalMsg;
    QString deliveryInstr;
    QString senderComment;
    QString customerNote;
    DocumentAddress delivery;  ///< the order's 'ST' address
    bool hasSender = false;    ///< the ordering user has a 'BT' address
    DocumentAddress sender;
    QString regionName;
    QImage logo;
    QString reportName;
    QString reportLine1;
    QString reportLine2;
    QString reportLine3;
    QList<DocumentLine> lines;
};

/// How reading an order for its documents ended.
struct OrderDocumentRead {
    bool ok = false;     ///< false: a statement failed (error)
    bool found = false;  ///< the order exists
    QString error;
    OrderDocument document;
};

/// Reads one order for its documents, by itself rather than from the shared
/// datasets, which other screens may have filtered or moved: the header
/// with its delivery address, the lines in the order they were written, the
/// 'BT' address of the user who placed it, the name of the order's own
/// region, and the logo and report lines of the parameters row
/// `parametersId` (none when null). With `withSerials`, each line gets its
/// serial numbers; an order without a reference (NULL) gets none.
OrderDocumentRead readOrderDocument(data::Connection &connection, int orderId, const QVariant &parametersId,
                                    bool withSerials);

enum class DocumentKind { Confirmation, DeliveryNote, PalletNote };

/// Width of the box of a serial number's barcode on the delivery note; a
/// number too long for it at the printed widths gets narrower bars.
constexpr double SerialBarsWidthMm = 54.8;

/// The order confirmation: sender and delivery address, lines with prices,
/// the total quantity and the order's texts.
platform::Report orderConfirmation(const OrderDocument &order, const ui::FormatSettings &format);
/// The delivery note: the delivery address and the lines, each serial
/// number of a line on a band of its own with its Code 39 barcode.
platform::Report deliveryNote(const OrderDocument &order, const ui::FormatSettings &format);
/// The pallet note: the delivery address in large print, landscape.
platform::Report palletNote(const OrderDocument &order);
platform::Report orderReport(DocumentKind kind, const OrderDocument &order, const ui::FormatSettings &format);

} // namespace orders
