/*
 * Reads one order into an OrderDocument and lays it out as one of three printed reports.
 * readOrderDocument runs its statements in a fixed order: header with delivery address, the
 * ordering user's billing address as sender, optional report parameters (logo and name lines), the
 * order lines, then, if asked, serial numbers per SKU. The first failing statement stops the read
 * with its plain error text, and ok stays false. The confirmation, delivery note and pallet note
 * builders each place fields at fixed millimetre positions in page header, detail and footer
 * bands, and orderReport picks one by DocumentKind. Only the delivery note prints serial numbers,
 * each with Code 39 bars.
 */
#include "orders/OrderDocuments.h"

#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/Money.h"
#include "platform/ReportBarcode.h"
#include "platform/ReportFormat.h"

#include <QHash>
#include <QSqlQuery>

namespace orders {

namespace {

namespace fmt = platform::reportformat;
using platform::Report;
using platform::ReportBand;
using platform::ReportFont;

// Page margin given to every Report; palletNote also subtracts it twice to find the usable width.
// ThinLine is used for the delivery note's rules, Line for boxes and rules elsewhere.
constexpr double Margin = 6.35;
constexpr double ThinLine = 0.6;
constexpr double Line = 0.75;

ReportFont font(double points, bool underline = false)
{
    ReportFont f;
    f.points = points;
    f.underline = underline;
    return f;
}

// A NULL column gives an empty string, so missing address or note fields print as nothing.
QString text(const QSqlQuery &q, int column)
{
    return q.value(column).toString();
}

QString failure(const data::StatementResult &r)
{
    return data::plainErrorText(r.error);
}

// For example "Delivery Note 1234" as the report title for order 1234.
QString orderTitle(const QString &document, const OrderDocument &order)
{
    return document + QLatin1Char(' ') + QString::number(order.orderId);
}

} // namespace

// On a failed statement, error is set and ok stays false, but fields filled before that step keep
// their values. An order id with no header row gives ok true and found false, with a default
// document.
OrderDocumentRead readOrderDocument(data::Connection &connection, int orderId, const QVariant &parametersId,
                                    bool withSerials)
{
    OrderDocumentRead read;
    OrderDocument &doc = read.document;
    doc.orderId = orderId;

    // The creation time as the order list shows it: two hours earlier.
    auto h = connection.run(
        QStringLiteral("SELECT o.user_id, "
                       "CAST(DATE_ADD('1970-01-01 00:00:00', INTERVAL (o.cdate - 7200) SECOND) AS DATETIME), "
                       "o.customerref, o.personalmsg, o.deliveryinstr, o.sendercomment, o.customer_note, "
                       "a.company, CONCAT_WS(' ', NULLIF(a.first_name, ''), NULLIF(a.middle_name, ''), "
                       "NULLIF(a.last_name, '')), a.first_name, a.last_name, a.address_1, a.address_2, a.zip, "
                       "a.city, a.country, a.phone_1, a.user_email, c.country_name "
                       "FROM jos_vm_orders o "
                       "LEFT JOIN jos_vm_order_user_info a ON a.order_id = o.order_id AND a.address_type = 'ST' "
                       "LEFT JOIN jos_country c ON c.country_id = o.country_id "
                       "WHERE o.order_id = :id ORDER BY a.order_info_id LIMIT 1"),
        {{QStringLiteral("id"), orderId}});
    if (!h.ok) {
        read.error = failure(h);
        return read;
    }
    // No header row means the order does not exist, which is not an error.
    if (!h.query.next()) {
        read.ok = true;
        return read;
    }
    read.found = true;
    const QSqlQuery &q = h.query;
    // The user id links the order to its sender address below.
    const int userId = q.value(0).toInt();
    doc.orderDate = q.value(1).toDateTime();
    // Kept as a QVariant so a NULL reference can be told apart from an empty one; the serial
    // lookup skips orders whose reference is NULL.
    doc.customerRef = q.value(2);
    doc.personalMsg = text(q, 3);
    doc.deliveryInstr = text(q, 4);
    doc.senderComment = text(q, 5);
    doc.customerNote = text(q, 6);
    // Both joins are LEFT JOINs, so an order with no 'ST' address still reads, with every address
    // field empty. ORDER BY order_info_id LIMIT 1 takes the first 'ST' row when there are several.
    DocumentAddress &st = doc.delivery;
    // The NULLIF calls turn empty name parts into NULL, which CONCAT_WS skips: "Ann", "" and "Lee"
    // give "Ann Lee", not "Ann  Lee".
    st.company = text(q, 7);
    st.contact = text(q, 8);
    st.firstName = text(q, 9);
    st.lastName = text(q, 10);
    st.address1 = text(q, 11);
    st.address2 = text(q, 12);
    st.zip = text(q, 13);
    st.city = text(q, 14);
    st.country = text(q, 15);
    st.phone = text(q, 16);
    st.email = text(q, 17);
    doc.regionName = text(q, 18);

    // The sender is the user's first 'BT' address row by key; without one, hasSender stays false
    // and the confirmation's From box is drawn empty.
    auto bt = connection.run(QStringLiteral("SELECT company, CONCAT_WS(' ', first_name, last_name), address_1, "
                                            "address_2, zip, city, country, phone_1, user_email "
                                            "FROM jos_vm_user_info WHERE address_type = 'BT' AND user_id = :id "
                                            "ORDER BY user_info_id LIMIT 1"),
                             {{QStringLiteral("id"), userId}});
    if (!bt.ok) {
        read.error = failure(bt);
        return read;
    }
    if (bt.query.next()) {
        doc.hasSender = true;
        DocumentAddress &s = doc.sender;
        s.company = text(bt.query, 0);
        s.contact = text(bt.query, 1);
        s.address1 = text(bt.query, 2);
        s.address2 = text(bt.query, 3);
        s.zip = text(bt.query, 4);
        s.city = text(bt.query, 5);
        s.country = text(bt.query, 6);
        s.phone = text(bt.query, 7);
        s.email = text(bt.query, 8);
    }

    // A null parametersId skips this step, and a missing parameter row is not an error; either way
    // the logo and report-name lines stay empty.
    if (!parametersId.isNull()) {
        auto p = connection.run(QStringLiteral("SELECT Logo, ReportNaam, ReportLine1, ReportLine2, ReportLine3 "
                                               "FROM jos_qel_parameters WHERE ID = :id"),
                                {{QStringLiteral("id"), parametersId}});
        if (!p.ok) {
            read.error = failure(p);
            return read;
        }
        if (p.query.next()) {
            const QByteArray logo = p.query.value(0).toByteArray();
            // An empty logo blob leaves the logo image as it was, empty.
            if (!logo.isEmpty())
                doc.logo.loadFromData(logo);
            doc.reportName = text(p.query, 1);
            doc.reportLine1 = text(p.query, 2);
            doc.reportLine2 = text(p.query, 3);
            doc.reportLine3 = text(p.query, 4);
        }
    }

    auto l = connection.run(QStringLiteral("SELECT order_item_sku, order_item_name, product_final_price, "
                                           "product_quantity FROM jos_vm_order_item WHERE order_id = :id "
                                           "ORDER BY order_item_id"),
                            {{QStringLiteral("id"), orderId}});
    if (!l.ok) {
        read.error = failure(l);
        return read;
    }
    // One entry per line in key order; the empty last member is the serials list, filled below
    // only if serials are asked for.
    while (l.query.next())
        doc.lines.append({text(l.query, 0), text(l.query, 1), l.query.value(2), l.query.value(3), {}});

    // The serial numbers of a line are those stored for its SKU under the
    // order's reference; an order without a reference has none to match.
    if (withSerials && !doc.customerRef.isNull() && !doc.lines.isEmpty()) {
        // Each SKU is bound once; the duplicate check compares exact text, so SKUs differing only
        // in case are bound separately, which the IN list tolerates.
        QStringList skus;
        for (const DocumentLine &line : std::as_const(doc.lines))
            if (!skus.contains(line.sku))
                skus.append(line.sku);
        QVariantMap values{{QStringLiteral("ref"), doc.customerRef.toString()}};
        QStringList names;
        // One named placeholder per SKU, so SKU text never enters the SQL: two SKUs give "IN (:s0,
        // :s1)" with s0 and s1 bound to them.
        for (int i = 0; i < skus.size(); ++i) {
            const QString name = QStringLiteral("s%1").arg(i);
            names.append(QLatin1Char(':') + name);
            values.insert(name, skus.at(i));
        }
        auto s = connection.run(QStringLiteral("SELECT sku, serialnr FROM jos_qel_serialnumbers "
                                               "WHERE customerref = :ref AND sku IN (%1) ORDER BY id")
                                    .arg(names.join(QStringLiteral(", "))),
                                values);
        if (!s.ok) {
            read.error = failure(s);
            return read;
        }
        // The database compares SKUs without regard to case, and so do we.
        QHash<QString, QStringList> bySku;
        // Serials are collected per case-folded SKU in id order, so two lines with the same SKU
        // both get the same full list.
        while (s.query.next())
            bySku[text(s.query, 0).toCaseFolded()].append(text(s.query, 1));
        for (DocumentLine &line : doc.lines)
            line.serials = bySku.value(line.sku.toCaseFolded());
    }
    read.ok = true;
    return read;
}

// Page header with logo, date, From and To boxes and the order id and reference; a column-title
// band; one band per line; and a footer with the quantity total and four note blocks.
Report orderConfirmation(const OrderDocument &order, const ui::FormatSettings &format)
{
    Report report(orderTitle(QStringLiteral("Order Confirmation"), order), QPageLayout::Portrait, Margin);

    ReportBand header(99.5);
    header.picture(QRectF(6.6, 1.1, 56.6, 25.9), order.logo);
    header.text(67.2, 2.6, QStringLiteral("Order Confirmation"), font(24));
    header.text(168.5, 5.0, fmt::date(order.orderDate, format.locale), font(11), 21.4, Qt::AlignRight);

    header.text(6.3, 27.5, QStringLiteral("From :"), font(12));
    const QRectF fromBox(6.3, 33.6, 84.1, 61.1);
    header.box(fromBox, Line);
    if (order.hasSender) {
        const DocumentAddress &s = order.sender;
        const double left = 9.0;
        // Text stops 1 mm inside the box's right edge: fromBox.right() is 6.3 + 84.1 = 90.4, so
        // the width is 90.4 - 1 - 9.0 = 80.4.
        const double width = fromBox.right() - 1.0 - left;
        header.text(left, 34.9, s.company, font(11), width);
        header.text(left, 42.3, s.contact, font(11), width);
        header.text(left, 48.7, s.address1, font(11), width);
        header.text(left, 54.0, s.address2, font(11), width);
        header.text(left, 59.5, s.zip, font(11), 17.2);
        header.text(28.0, 59.5, s.city, font(11), fromBox.right() - 1.0 - 28.0);
        header.text(left, 65.4, s.country, font(11), width);
        header.text(left, 71.4, s.phone, font(11), width);
        header.text(left, 78.6, s.email, font(11), width);
    }

    header.text(92.9, 27.5, QStringLiteral("To :"), font(12));
    const QRectF toBox(92.9, 33.6, 102.1, 61.1);
    header.box(toBox, Line);
    {
        const DocumentAddress &d = order.delivery;
        const double left = 95.8;
        // toBox.right() is 92.9 + 102.1 = 195.0, giving a width of 195.0 - 1 - 95.8 = 98.2.
        const double width = toBox.right() - 1.0 - left;
        header.text(left, 34.9, d.company, font(12), width);
        header.text(left, 42.3, d.contact, font(12), width);
        header.text(left, 48.7, d.address1, font(12), width);
        header.text(left, 54.0, d.address2, font(12), width);
        header.text(left, 59.5, d.zip, font(12), 24.9);
        header.text(122.2, 59.5, d.city, font(12), toBox.right() - 1.0 - 122.2);
        header.text(left, 65.4, d.country, font(11), width);
        header.text(left, 71.4, d.phone, font(11), width);
        header.text(left, 78.6, d.email, font(11), width);
    }
    header.text(7.4, 89.2, QStringLiteral("Order ID :"), font(11));
    header.text(25.1, 89.2, QString::number(order.orderId), font(11), fromBox.right() - 1.0 - 25.1);
    header.text(94.7, 89.2, QStringLiteral("Customer Ref"), font(11));
    header.text(120.9, 89.2, order.customerRef.toString(), font(11), toBox.right() - 1.0 - 120.9);
    report.setPageHeader(header);

    ReportBand columns(9.8);
    columns.text(6.9, 0, QStringLiteral("Description"), font(12));
    columns.text(104.8, 0, QStringLiteral("SKU"), font(12));
    columns.text(146.3, 0, QStringLiteral("Price"), font(12));
    columns.text(175.9, 0, QStringLiteral("Qty"), font(12));
    columns.line(6.9, 5.8, 186.3, Line);
    report.addBand(columns);

    // Quantities are summed as whole numbers; a quantity that does not convert adds 0.
    qint64 total = 0;
    for (const DocumentLine &line : order.lines) {
        ReportBand detail(7.1);
        detail.text(10.8, 1.6, line.name, font(11), 93.4);
        detail.text(108.2, 1.6, line.sku, font(11), 38.6);
        detail.text(149.8, 1.6, data::moneyText(line.price, 2, format.locale), font(11), 21.2,
                    Qt::AlignRight);
        detail.text(175.9, 1.6, fmt::whole(line.quantity, format.locale), font(11), 17.2, Qt::AlignRight);
        report.addBand(detail);
        total += line.quantity.toLongLong();
    }

    ReportBand footer(85.2);
    footer.line(6.3, 0, 187.3, Line);
    footer.text(6.3, 2.1, QStringLiteral("Total number of good to receive"), font(11));
    footer.text(176.5, 2.1, fmt::whole(total, format.locale), font(11), 17.2, Qt::AlignRight);
    footer.text(5.6, 11.4, QStringLiteral("Personal Message"), font(11, true));
    footer.memo(QRectF(5.6, 16.4, 187.1, 11.4), order.personalMsg, font(11), false);
    footer.text(5.6, 28.3, QStringLiteral("Sender Comment"), font(11, true));
    footer.memo(QRectF(5.6, 33.1, 186.8, 14.0), order.senderComment, font(11), true);
    footer.text(5.6, 48.7, QStringLiteral("Comment"), font(11, true));
    footer.memo(QRectF(5.6, 54.0, 187.1, 10.3), order.deliveryInstr, font(11), false);
    footer.text(5.6, 64.3, QStringLiteral("Customer Note"), font(11, true));
    footer.memo(QRectF(5.6, 69.8, 187.1, 14.8), order.customerNote, font(11), true);
    report.addBand(footer);
    return report;
}

// Page header with logo, report-name lines, the shipping address box with the order facts on its
// right, and the column titles; a thin rule as page footer; then the line bands, with
// serial-number bands after each line that has serials.
Report deliveryNote(const OrderDocument &order, const ui::FormatSettings &format)
{
    Report report(orderTitle(QStringLiteral("Delivery Note"), order), QPageLayout::Portrait, Margin);

    ReportBand header(91.2);
    header.picture(QRectF(4.0, 2.9, 48.2, 29.4), order.logo);
    header.line(52.9, 2.9, 109.5, Line);
    header.line(52.9, 15.3, 110.6, Line);
    header.text(68.5, 5.0, QStringLiteral("DELIVERY NOTE"), font(24));
    header.text(52.9, 15.3, order.reportName, font(11), 49.5);
    header.text(52.9, 20.4, order.reportLine1, font(8), 132.5);
    header.text(53.2, 24.3, order.reportLine2, font(8), 132.5);
    header.text(53.2, 28.6, order.reportLine3, font(8), 132.5);

    const QRectF box(4.0, 33.3, 192.1, 46.0);
    header.box(box, Line);
    header.text(6.9, 34.9, QStringLiteral("Shipping"), font(11));
    header.text(6.3, 40.0, QStringLiteral("Address"), font(11));
    const DocumentAddress &d = order.delivery;
    const double left = 24.9;
    const double rightColumn = 112.4;
    // Address text ends 1 mm before the right-hand column: 112.4 - 1 - 24.9 = 86.5.
    const double width = rightColumn - 1.0 - left;
    header.text(left, 34.9, d.company, font(12), width);
    header.text(left, 41.3, d.contact, font(12), width);
    header.text(left, 50.5, d.address1, font(12), width);
    header.text(left, 55.8, d.address2, font(12), width);
    header.text(left, 61.4, d.zip, font(12), 24.9);
    header.text(51.3, 61.4, d.city, font(12), rightColumn - 1.0 - 51.3);
    header.text(left, 67.2, d.country, font(11), width);
    header.text(25.7, 73.6, d.phone, font(11), width);
    // box.right() is 4.0 + 192.1 = 196.1, so the order values end at 195.1.
    const double valueRight = box.right() - 1.0;
    header.text(rightColumn, 34.9, QStringLiteral("Order ID :"), font(11));
    header.text(130.2, 34.9, QString::number(order.orderId), font(11), valueRight - 130.2);
    header.text(rightColumn, 41.5, QStringLiteral("Order date"), font(11));
    header.text(135.2, 41.5, fmt::dateTime(order.orderDate, format.locale), font(11), valueRight - 135.2);
    header.text(rightColumn, 49.5, QStringLiteral("Subgroup"), font(11));
    header.text(135.2, 49.5, order.regionName, font(11), valueRight - 135.2);
    header.text(113.0, 59.1, QStringLiteral("Ref"), font(11));
    header.text(135.7, 59.1, order.customerRef.toString(), font(11), valueRight - 135.7);

    header.text(8.0, 83.0, QStringLiteral("SKU"), font(12));
    header.text(61.4, 83.0, QStringLiteral("Description"), font(12));
    header.text(179.1, 83.0, QStringLiteral("Quantity"), font(12));
    header.line(6.8, 90.0, 189.4, ThinLine);
    report.setPageHeader(header);

    ReportBand pageFooter(5.7);
    pageFooter.line(3.2, 0.8, 192.2, ThinLine);
    report.setPageFooter(pageFooter);

    // A line is 10.4 mm; its serial numbers print from 6.1 mm down, one
    // band each, and the rest of the line's height follows them.
    constexpr double LineHeight = 10.4;
    constexpr double SerialsTop = 6.1;
    constexpr double BarsLeft = 116.6;
    for (const DocumentLine &line : order.lines) {
        // A line without serials takes one 10.4 band. With serials its band is cut to 6.1, the
        // serial bands follow, and a 10.4 - 6.1 = 4.3 band closes the line.
        ReportBand detail(line.serials.isEmpty() ? LineHeight : SerialsTop);
        detail.text(6.3, 0.8, line.sku, font(11), 52.1);
        detail.text(61.4, 0.8, line.name, font(11), 93.4);
        detail.text(179.1, 0.8, fmt::whole(line.quantity, format.locale), font(11), 13.5, Qt::AlignRight);
        report.addBand(detail);
        if (line.serials.isEmpty())
            continue;
        for (const QString &serial : line.serials) {
            ReportBand band(16.9);
            band.text(20.7, 4.0, QStringLiteral("serialnumber :"), font(12));
            band.text(51.2, 4.0, serial, font(12), 61.8);
            // Bar sizes come from code39Fit for the serial's length and SerialBarsWidthMm. When
            // code39Bars gives no bars, the band still prints the serial as text.
            const platform::Code39Widths widths = platform::code39Fit(int(serial.size()), SerialBarsWidthMm);
            if (const auto bars = platform::code39Bars(serial, widths.narrowMm, widths.ratio))
                band.bars(BarsLeft, 2.8, 7.8, *bars);
            report.addBand(band);
        }
        report.addBand(ReportBand(LineHeight - SerialsTop));
    }
    return report;
}

// Landscape, without format settings: the delivery address in 36-point type and both notes, all in
// one detail band under an empty page header.
Report palletNote(const OrderDocument &order)
{
    Report report(orderTitle(QStringLiteral("Pallet Note"), order), QPageLayout::Landscape, Margin);
    // Paper width less both margins; widths below are measured up to this edge, so 100.5 starts a
    // field of right - 100.5.
    const double right = report.paperSize().width() - 2 * Margin;
    report.setPageHeader(ReportBand(5.8));

    const DocumentAddress &d = order.delivery;
    const ReportFont large = font(36);
    ReportBand detail(160.9);
    detail.text(24.3, 4.0, d.company, large, 239.4);
    detail.text(24.3, 20.6, d.firstName, large, 74.6);
    detail.text(100.5, 20.6, d.lastName, large, right - 100.5);
    detail.text(24.3, 36.2, d.address1, large, right - 24.3);
    detail.text(24.3, 52.4, d.address2, large, right - 24.3);
    detail.text(24.3, 69.3, d.zip, large, 64.8);
    detail.text(93.1, 69.3, d.city, large, right - 93.1);
    detail.text(24.3, 85.5, d.country, large, right - 24.3);
    detail.text(24.3, 102.1, d.phone, large, right - 24.3);
    detail.text(26.7, 122.8, QStringLiteral("Delivery note :"), font(12));
    detail.memo(QRectF(25.7, 129.4, 237.1, 5.0), order.deliveryInstr, font(12), true);
    detail.text(25.7, 139.2, QStringLiteral("Customer note :"), font(12));
    detail.memo(QRectF(25.4, 147.4, 237.3, 5.0), order.customerNote, font(12), true);
    report.addBand(detail);
    return report;
}

// PalletNote leaves the switch and reaches the same return as any value the switch does not list,
// so every other kind also gives a pallet note.
Report orderReport(DocumentKind kind, const OrderDocument &order, const ui::FormatSettings &format)
{
    switch (kind) {
    case DocumentKind::Confirmation:
        return orderConfirmation(order, format);
    case DocumentKind::DeliveryNote:
        return deliveryNote(order, format);
    case DocumentKind::PalletNote:
        break;
    }
    return palletNote(order);
}

} // namespace orders
