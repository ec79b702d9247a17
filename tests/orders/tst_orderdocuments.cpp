/*
 * Tests the order confirmation, delivery note and pallet note from database to printed page.
 * DocumentsFixture builds on OrdersFixture: it adds a sender address, a parameters row for region
 * 3 with a logo and report lines, and then orders, items and serial numbers. readOrderDocument
 * reads one order into a document, and a builder turns that into a platform::Report. Printed
 * writes the report to PDF and reads the words back with their positions, so checks can match
 * whole lines or text at millimetre positions. Later tests click the orders frame's print buttons
 * with the previewer replaced by a capturing function, or damage the database and expect a message
 * and no preview.
 */
#include "orders/OrderDocuments.h"
#include "orders/OrdersFrame.h"
#include "platform/ReportOutput.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/WaitNotices.h"

#include "OrderFixture.h"
#include "OrdersFixture.h"
#include "support/PdfWords.h"
#include "support/TestTheme.h"

#include <QBuffer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using orders::DocumentKind;
using orders::OrderDocumentRead;
using orders::TfrmOrders;
using testing::OrdersFixture;
using testing::PdfWord;

namespace {

// Expected positions in the tests are measured from the printable area; adding this 6.35 mm offset
// turns them into page coordinates.
constexpr double Margin = 6.35;

// One order item; price is written to both the item price and the final price.
struct Line {
    QString sku;
    QString name;
    double price = 0;
    int quantity = 0;
};

/// The documents' tenant: the orders fixture of the order list, a shopper
/// with his sender ('BT') address, and the parameters row of region 3 with
/// a logo and the report lines.
struct DocumentsFixture {
    OrdersFixture f;
    // The shopper owns orders by default and is the user_id of every address row the fixture
    // writes.
    int shopper = 0;
    int nobody = 0;  ///< a user without a 'BT' address

    // Returns false if the base fixture fails; otherwise returns whether the shared parameters
    // dataset could be positioned on the new row with ID 3.
    bool setUp()
    {
        if (!f.setUp())
            return false;
        shopper = f.addUser(QStringLiteral("shopper"), QStringLiteral("Kesto Management"));
        nobody = f.addUser(QStringLiteral("nobody"), QStringLiteral("Shopper"));
        // Only the shopper gets a BT (sender) address in region 3; missingSenderLeavesFromEmpty
        // relies on nobody having none.
        testing::OrderTenant(f.tdb).addAddress(
            QStringLiteral("btshopper"), shopper, 3,
            {{QStringLiteral("address_type"), QStringLiteral("BT")},
             {QStringLiteral("company"), QStringLiteral("Sender Works")},
             {QStringLiteral("first_name"), QStringLiteral("Sam")},
             {QStringLiteral("last_name"), QStringLiteral("Zender")},
             {QStringLiteral("address_1"), QStringLiteral("Senderlaan 5")},
             {QStringLiteral("address_2"), QStringLiteral("Bus 2")},
             {QStringLiteral("zip"), QStringLiteral("2000")},
             {QStringLiteral("city"), QStringLiteral("Antwerpen")},
             {QStringLiteral("phone_1"), QStringLiteral("03-111")},
             {QStringLiteral("user_email"), QStringLiteral("sam@sender.test")}});
        // Any valid PNG will do as the logo blob, so a plain 120×40 image is encoded in memory.
        QImage logo(120, 40, QImage::Format_RGB32);
        logo.fill(Qt::darkBlue);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
        f.tdb.insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), 3},
                                                            {QStringLiteral("Logo"), png},
                                                            {QStringLiteral("ReportNaam"), QStringLiteral("Ovrel Depot")},
                                                            {QStringLiteral("ReportLine1"), QStringLiteral("Quay 1")},
                                                            {QStringLiteral("ReportLine2"), QStringLiteral("9000 Gent")},
                                                            {QStringLiteral("ReportLine3"), QStringLiteral("VAT BE0123")}});
        // The dataset is opened after the insert so it contains the new row.
        f.md->dbParameters->open();
        return f.md->dbParameters->locate(QStringLiteral("ID"), 3);
    }

    // Defaults a test changes field by field; customerref is a QVariant so a NULL can be stored,
    // and created is taken as local time.
    struct Order {
        int userId = 0;
        QVariant customerref = QStringLiteral("REF-77");
        QDateTime created = QDateTime(QDate(2026, 12, 1), QTime(1, 30));  ///< wall-clock time
        QList<Line> lines;
        QString address2 = QStringLiteral("Floor 3");
        QString deliveryInstr = QStringLiteral("Ring twice");
        QString customerNote = QStringLiteral("Fragile goods");
    };

    int addOrder(const Order &o)
    {
        // A userId of 0 means the shopper; cdate and mdate both come from localUnixTime of
        // created.
        const int id = int(f.tdb.insert(QStringLiteral("jos_vm_orders"),
                                        {{QStringLiteral("user_id"), o.userId ? o.userId : shopper},
                                         {QStringLiteral("vendor_id"), 1},
                                         {QStringLiteral("country_id"), 3},
                                         {QStringLiteral("order_status"), QStringLiteral("S")},
                                         {QStringLiteral("cdate"), data::localUnixTime(o.created)},
                                         {QStringLiteral("mdate"), data::localUnixTime(o.created)},
                                         {QStringLiteral("order_total"), 1},
                                         {QStringLiteral("customerref"), o.customerref},
                                         {QStringLiteral("personalmsg"), QStringLiteral("Happy holidays")},
                                         {QStringLiteral("sendercomment"), QStringLiteral("Sent with care")},
                                         {QStringLiteral("deliveryinstr"), o.deliveryInstr},
                                         {QStringLiteral("customer_note"), o.customerNote}}));
        // The ST row is the delivery address the documents print; address_2 can be emptied for the
        // pallet-note test.
        f.tdb.insert(QStringLiteral("jos_vm_order_user_info"),
                     {{QStringLiteral("order_id"), id},
                      {QStringLiteral("user_id"), shopper},
                      {QStringLiteral("address_type"), QStringLiteral("ST")},
                      {QStringLiteral("company"), QStringLiteral("Acme School")},
                      {QStringLiteral("first_name"), QStringLiteral("Jan")},
                      {QStringLiteral("middle_name"), QStringLiteral("de")},
                      {QStringLiteral("last_name"), QStringLiteral("Peeters")},
                      {QStringLiteral("address_1"), QStringLiteral("Schoolstraat 9")},
                      {QStringLiteral("address_2"), o.address2},
                      {QStringLiteral("zip"), QStringLiteral("9000")},
                      {QStringLiteral("city"), QStringLiteral("Gent")},
                      {QStringLiteral("country"), QStringLiteral("BEL")},
                      {QStringLiteral("phone_1"), QStringLiteral("09-222")},
                      {QStringLiteral("user_email"), QStringLiteral("jan@school.test")}});
        // The order's own copy of the sender must not be taken for the delivery address.
        f.tdb.insert(QStringLiteral("jos_vm_order_user_info"),
                     {{QStringLiteral("order_id"), id},
                      {QStringLiteral("user_id"), shopper},
                      {QStringLiteral("address_type"), QStringLiteral("BT")},
                      {QStringLiteral("company"), QStringLiteral("Order BT copy")}});
        // Every item gets status S; an empty lines list gives an order with no items.
        for (const Line &l : o.lines)
            f.tdb.insert(QStringLiteral("jos_vm_order_item"), {{QStringLiteral("order_id"), id},
                                                               {QStringLiteral("order_item_sku"), l.sku},
                                                               {QStringLiteral("order_item_name"), l.name},
                                                               {QStringLiteral("product_quantity"), l.quantity},
                                                               {QStringLiteral("product_item_price"), l.price},
                                                               {QStringLiteral("product_final_price"), l.price},
                                                               {QStringLiteral("order_status"), QStringLiteral("S")}});
        return id;
    }

    // itemnr is always 1; ref is a QVariant so a row with a NULL reference can be stored. The
    // serial tests show that matching goes by SKU and customer reference.
    void addSerial(const QString &sku, const QString &serial, const QVariant &ref)
    {
        f.tdb.insert(QStringLiteral("jos_qel_serialnumbers"), {{QStringLiteral("sku"), sku},
                                                               {QStringLiteral("itemnr"), 1},
                                                               {QStringLiteral("serialnr"), serial},
                                                               {QStringLiteral("customerref"), ref}});
    }

    OrderDocumentRead read(int orderId, bool serials = true)
    {
        // The region is fixed at 3; serials decides whether serial numbers are read, and the
        // confirmation tests pass false.
        return orders::readOrderDocument(*f.md->MyConnection, orderId, 3, serials);
    }
};

/// Writes a document as PDF and reads its first page's words back.
struct Printed {
    // The temporary directory removes the PDF when Printed goes out of scope.
    QTemporaryDir dir;
    QString pdf;
    QList<PdfWord> words;
    QStringList lines;

    // Fails when writing the PDF fails (the error is logged) or when no words can be read back
    // from it.
    bool print(const platform::Report &report)
    {
        pdf = dir.filePath(QStringLiteral("document.pdf"));
        QString error;
        if (!platform::writeReportPdf(report, pdf, &error)) {
            qWarning("%s", qPrintable(error));
            return false;
        }
        words = testing::pdfWords(pdf);
        lines = testing::pdfLines(words);
        return !words.isEmpty();
    }
    bool hasLine(const QString &line) const { return lines.contains(line); }
    /// The words that start at (x, y) of the printable area and within
    /// `width` to its right, left to right.
    QString at(double x, double y, double width = 60) const
    {
        // A word is taken when its top is within 1.2 mm of Margin + y and its left edge lies from
        // 0.8 mm before x to x + width. For example, at(168.5, 5.0, 21.4) takes tops between 10.15
        // and 12.55 mm and lefts from 174.05 mm up to 196.25 mm.
        QList<PdfWord> hit;
        for (const PdfWord &w : words)
            if (std::abs(w.mm.top() - (Margin + y)) < 1.2 && w.mm.left() >= Margin + x - 0.8
                && w.mm.left() < Margin + x + width)
                hit << w;
        // Sorting by left edge makes the words read left to right whatever order the PDF gives
        // them in.
        std::sort(hit.begin(), hit.end(), [](const PdfWord &a, const PdfWord &b) { return a.mm.left() < b.mm.left(); });
        QStringList texts;
        for (const PdfWord &w : hit)
            texts << w.text;
        return texts.join(QLatin1Char(' '));
    }
    /// Words in a box given in millimetres from the printable area's corner.
    QStringList in(const QRectF &box) const { return testing::pdfWordsIn(words, box.translated(Margin, Margin)); }
};

// Only the locale is set; it decides the number and date separators the documents print.
ui::FormatSettings formatOf(const QLocale &locale)
{
    ui::FormatSettings format;
    format.locale = locale;
    return format;
}

/// Counts how often a widget is shown.
struct ShowCounter : QObject {
    int shown = 0;
    // Returning false lets every event through; each Show, repeated ones included, is counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++shown;
        return false;
    }
};

// Counts whole words that match exactly.
int countOf(const QList<PdfWord> &words, const QString &text)
{
    return int(std::count_if(words.cbegin(), words.cend(), [&](const PdfWord &w) { return w.text == text; }));
}

} // namespace

/// The three order documents, read from a real tenant for the order alone,
/// written to PDF and read back by poppler, their barcodes read by zbar.
class TestOrderDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }
    // Restores the default previewer, so a lambda that captured a finished test's locals is never
    // called again.
    void cleanup() { platform::setReportPreviewer({}); }

    void confirmationPrintsTheOrder_data()
    {
        // The first item costs 1234.5 and the others 2.0; total is the sum of the quantities.
        // 2+5+1 prints 8, and 1200+3000 prints "4,200" in the C locale and "4.200" in German,
        // where the date separators change too.
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QList<int>>("quantities");
        QTest::addColumn<QString>("price");  // the amount after the euro sign
        QTest::addColumn<QString>("total");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("firstLine");
        const QLocale c = QLocale::c();
        const QLocale de(QLocale::German, QLocale::Germany);
        QTest::newRow("three lines") << c << QList<int>{2, 5, 1} << QStringLiteral("1,234.50")
                                     << QStringLiteral("8") << QStringLiteral("30/11/2026")
                                     << QStringLiteral("Article 0 SKU-0 \u20AC 1,234.50 2");
        QTest::newRow("thousands") << c << QList<int>{1200, 3000} << QStringLiteral("1,234.50")
                                   << QStringLiteral("4,200") << QStringLiteral("30/11/2026")
                                   << QStringLiteral("Article 0 SKU-0 \u20AC 1,234.50 1,200");
        QTest::newRow("German separators") << de << QList<int>{1200, 3000} << QStringLiteral("1.234,50")
                                           << QStringLiteral("4.200") << QStringLiteral("30.11.2026")
                                           << QStringLiteral("Article 0 SKU-0 \u20AC 1.234,50 1.200");
    }

    void confirmationPrintsTheOrder()
    {
        QFETCH(QLocale, locale);
        QFETCH(QList<int>, quantities);
        QFETCH(QString, price);
        QFETCH(QString, total);
        QFETCH(QString, date);
        QFETCH(QString, firstLine);
        DocumentsFixture d;
        OVREL_REQUIRE_DB(d.f.tdb);
        QVERIFY(d.setUp());
        DocumentsFixture::Order o;
        // Item i gets SKU-i and the name "Article i".
        for (int i = 0; i < quantities.size(); ++i)
            o.lines << Line{QStringLiteral("SKU-%1").arg(i), QStringLiteral("Article %1").arg(i),
                            i == 0 ? 1234.5 : 2.0, quantities.at(i)};
        const int id = d.addOrder(o);

        // The confirmation needs no serial numbers, so they are not read.
        const OrderDocumentRead read = d.read(id, false);
        QVERIFY2(read.ok && read.found, qPrintable(read.error));
        Printed p;
        QVERIFY(p.print(orders::orderConfirmation(read.document, formatOf(locale))));

        QVERIFY(p.hasLine(QStringLiteral("Order Confirmation")));
        // The date box starts 168.5 mm in and is 21.4 mm wide.
        QCOMPARE(p.at(168.5, 5.0, 21.4), date);  // 01:30 shown two hours earlier
        QVERIFY(p.hasLine(QStringLiteral("From : To :")));
        QVERIFY(p.hasLine(QStringLiteral("Sender Works Acme School")));
        QVERIFY(p.hasLine(QStringLiteral("Sam Zender Jan de Peeters")));
        QVERIFY(p.hasLine(QStringLiteral("2000 Antwerpen 9000 Gent")));
        QVERIFY(p.hasLine(QStringLiteral("sam@sender.test jan@school.test")));
        QVERIFY(p.hasLine(QStringLiteral("Order ID : %1 Customer Ref REF-77").arg(id)));
        QVERIFY(p.hasLine(QStringLiteral("Description SKU Price Qty")));
        // On failure, every printed line is shown joined by '|'.
        QVERIFY2(p.hasLine(firstLine), qPrintable(p.lines.join(QLatin1Char('|'))));
        QVERIFY(p.hasLine(QStringLiteral("Total number of good to receive ") + total));
        for (const QString &text : {QStringLiteral("Personal Message"), QStringLiteral("Happy holidays"),
                                    QStringLiteral("Sender Comment"), QStringLiteral("Sent with care"),
                                    QStringLiteral("Comment"), QStringLiteral("Ring twice"),
                                    QStringLiteral("Customer Note"), QStringLiteral("Fragile goods")})
            QVERIFY2(p.hasLine(text), qPrintable(text));
        // Amounts and quantities end at the right edge of their columns.
        const PdfWord amount = testing::pdfWord(p.words, price);
        // Right-aligned columns: the price must end within 0.6 mm of 6.35 + 149.8 + 21.2 = 177.35
        // mm, and the total within 0.6 mm of 6.35 + 176.5 + 17.2 = 200.05 mm.
        QVERIFY2(std::abs(amount.mm.right() - (Margin + 149.8 + 21.2)) < 0.6, qPrintable(QString::number(amount.mm.right())));
        const PdfWord sum = testing::pdfWord(p.words, total);
        QVERIFY2(std::abs(sum.mm.right() - (Margin + 176.5 + 17.2)) < 0.6, qPrintable(QString::number(sum.mm.right())));
        // The title word's top is expected within 1.5 mm of 8.95 mm.
        QVERIFY(std::abs(testing::pdfWord(p.words, QStringLiteral("Confirmation")).mm.top() - (Margin + 2.6)) < 1.5);
    }

    /// Whatever a tenant writes into a name prints and stays in the PDF's
    /// text: accents, the euro sign and emoji (a font covers them); a name
    /// too long for its column ends in "…".
    void tenantTextsPrintWhole()
    {
        DocumentsFixture d;
        OVREL_REQUIRE_DB(d.f.tdb);
        QVERIFY(d.setUp());
        DocumentsFixture::Order o;
        // The emoji lies outside the Basic Multilingual Plane; the second name is twelve "WIDE "
        // plus "End", which is longer than its column.
        o.lines << Line{QStringLiteral("SKU-E"), QStringLiteral("Café Müller \U0001F4E6 Box"), 12.5, 2}
                << Line{QStringLiteral("SKU-L"), QStringLiteral("WIDE ").repeated(12) + QStringLiteral("End"), 1, 1};
        o.customerNote = QStringLiteral("Zürich \U0001F389 gift");
        const int id = d.addOrder(o);
        const OrderDocumentRead read = d.read(id, false);
        QVERIFY2(read.ok && read.found, qPrintable(read.error));
        Printed p;
        QVERIFY(p.print(orders::orderConfirmation(read.document, formatOf(QLocale::c()))));
        const QString all = p.lines.join(QLatin1Char('|'));
        QVERIFY2(p.hasLine(QStringLiteral("Café Müller \U0001F4E6 Box SKU-E \u20AC 12.50 2")), qPrintable(all));
        QVERIFY2(p.hasLine(QStringLiteral("Zürich \U0001F389 gift")), qPrintable(all));
        // The long name must be cut: its start remains, "End" disappears, and U+2026 marks the
        // cut.
        QVERIFY2(all.contains(QStringLiteral("WIDE WIDE")) && !all.contains(QStringLiteral("End"))
                     && all.contains(QChar(0x2026)),
                 qPrintable(all));
    }

    void deliveryNoteGivesEachSerialItsBandAndBarcode()
    {
        DocumentsFixture d;
        OVREL_REQUIRE_DB(d.f.tdb);
        QVERIFY(d.setUp());
        DocumentsFixture::Order o;
        // Two laptops, two bags and one dock; the first and third items get serials below.
        o.lines = {{QStringLiteral("LAPTOP-14"), QStringLiteral("Laptop 14 inch"), 700, 2},
                   {QStringLiteral("BAG"), QStringLiteral("Laptop bag"), 20, 2},
                   {QStringLiteral("DOCK"), QStringLiteral("Docking station"), 90, 1}};
        const int id = d.addOrder(o);
        // The dock's serial is inserted between the two laptop serials; each must still end up
        // under its own SKU.
        d.addSerial(QStringLiteral("LAPTOP-14"), QStringLiteral("SN0000000001"), QStringLiteral("REF-77"));
        d.addSerial(QStringLiteral("DOCK"), QStringLiteral("D-77.3"), QStringLiteral("REF-77"));
        d.addSerial(QStringLiteral("LAPTOP-14"), QStringLiteral("SN0000000002"), QStringLiteral("REF-77"));
        // Not this order's: another reference, a SKU the order does not hold.
        d.addSerial(QStringLiteral("LAPTOP-14"), QStringLiteral("SN9999999999"), QStringLiteral("REF-78"));
        d.addSerial(QStringLiteral("MOUSE"), QStringLiteral("SN8888888888"), QStringLiteral("REF-77"));

        const OrderDocumentRead read = d.read(id);
        QVERIFY2(read.ok && read.found, qPrintable(read.error));
        // Serials attach to a line by SKU and by the order's reference: the laptops get two, the
        // bags none, and the other reference and the unknown SKU get nothing.
        QCOMPARE(read.document.lines.at(0).serials, (QStringList{"SN0000000001", "SN0000000002"}));
        QVERIFY(read.document.lines.at(1).serials.isEmpty());
        Printed p;
        QVERIFY(p.print(orders::deliveryNote(read.document, formatOf(QLocale::c()))));

        QVERIFY(p.hasLine(QStringLiteral("DELIVERY NOTE")));
        QVERIFY(p.hasLine(QStringLiteral("Ovrel Depot")));
        for (const QString &t : {QStringLiteral("Quay 1"), QStringLiteral("9000 Gent"), QStringLiteral("VAT BE0123")})
            QVERIFY2(p.hasLine(t), qPrintable(t));
        // An expected text at a position and within a width, as Printed::at reads it.
        struct Placed {
            double x, y, width;
            QString text;
        };
        // The shipping address sits in the left column and the order data in the right. The order
        // created at 01:30 is expected as 23:30 on the previous day, and the subgroup as the
        // region name.
        const QList<Placed> header = {
            {6.9, 34.9, 15, QStringLiteral("Shipping")},
            {6.3, 40.0, 15, QStringLiteral("Address")},
            {24.9, 34.9, 80, QStringLiteral("Acme School")},
            {24.9, 41.3, 80, QStringLiteral("Jan de Peeters")},
            {24.9, 50.5, 80, QStringLiteral("Schoolstraat 9")},
            {24.9, 55.8, 80, QStringLiteral("Floor 3")},
            {24.9, 61.4, 80, QStringLiteral("9000 Gent")},
            {24.9, 67.2, 80, QStringLiteral("BEL")},
            {25.7, 73.6, 80, QStringLiteral("09-222")},
            {112.4, 34.9, 80, QStringLiteral("Order ID : %1").arg(id)},
            {112.4, 41.5, 80, QStringLiteral("Order date 30 Nov 2026 23:30:00")},
            {112.4, 49.5, 80, QStringLiteral("Subgroup Belgium")},
            {113.0, 59.1, 80, QStringLiteral("Ref REF-77")},
        };
        for (const Placed &h : header)
            QCOMPARE(p.at(h.x, h.y, h.width), h.text);
        QVERIFY(p.hasLine(QStringLiteral("SKU Description Quantity")));
        QVERIFY(p.hasLine(QStringLiteral("serialnumber : SN0000000001")));
        QVERIFY(p.hasLine(QStringLiteral("serialnumber : SN0000000002")));
        QVERIFY(p.hasLine(QStringLiteral("serialnumber : D-77.3")));
        // Exactly three "serialnumber" words: one per serial and none for the bag.
        QCOMPARE(countOf(p.words, QStringLiteral("serialnumber")), 3);
        QCOMPARE(countOf(p.words, QStringLiteral("SN9999999999")) + countOf(p.words, QStringLiteral("SN8888888888")), 0);

        // Two bands under the laptops, none under the bags, one under the dock.
        const double laptop = testing::pdfWord(p.words, QStringLiteral("LAPTOP-14")).mm.top();
        const double bag = testing::pdfWord(p.words, QStringLiteral("BAG")).mm.top();
        const double dock = testing::pdfWord(p.words, QStringLiteral("DOCK")).mm.top();
        const double first = testing::pdfWord(p.words, QStringLiteral("SN0000000001")).mm.top();
        const double second = testing::pdfWord(p.words, QStringLiteral("SN0000000002")).mm.top();
        // A plain row step is 6.1 + 4.3 = 10.4 mm, which is the step from bag to dock. The laptop
        // row adds one 16.9 mm band per serial, so laptop to bag is 10.4 + 2 × 16.9 = 44.2 mm.
        QVERIFY2(std::abs(bag - laptop - (6.1 + 2 * 16.9 + 4.3)) < 0.3, qPrintable(QString::number(bag - laptop)));
        QVERIFY2(std::abs(dock - bag - 10.4) < 0.3, qPrintable(QString::number(dock - bag)));
        QVERIFY2(std::abs(second - first - 16.9) < 0.3, qPrintable(QString::number(second - first)));
        QVERIFY(first > laptop && second < bag);

        // The layout checks above have already run; only decoding needs the external reader.
        if (!testing::haveBarcodeReader())
            QSKIP("zbarimg (zbar-tools) is not installed");
        // The first page is rendered at 300 dpi, and its Code 39 barcodes must decode to exactly
        // the three serials.
        QCOMPARE(testing::decodeCode39(testing::pdfPageImage(p.pdf, 0, 300)),
                 (QStringList{"D-77.3", "SN0000000001", "SN0000000002"}));
    }

    void longSerialsKeepTheirBarcodesInTheBox_data()
    {
        // While the serial fits, the narrowest bar is 0.254 mm. At 16 and 20 characters the bars
        // shrink to 2 × 25.4 / 300 ≈ 0.169 mm, two dots at 300 dpi.
        QTest::addColumn<QString>("serial");
        QTest::addColumn<double>("narrowest");
        QTest::newRow("11, printed widths") << QStringLiteral("SN-00000001") << 0.254;
        QTest::newRow("12") << QStringLiteral("SN-000000012") << 0.254;
        QTest::newRow("16") << QStringLiteral("SN/2026.000.0016") << 2 * 25.4 / 300;
        QTest::newRow("20, as long as the column allows") << QStringLiteral("ABCDEFGHIJ0123456789") << 2 * 25.4 / 300;
    }

    void longSerialsKeepTheirBarcodesInTheBox()
    {
        QFETCH(QString, serial);
        QFETCH(double, narrowest);
        DocumentsFixture d;
        OVREL_REQUIRE_DB(d.f.tdb);
        QVERIFY(d.setUp());
        DocumentsFixture::Order o;
        o.lines = {{QStringLiteral("LAPTOP-14"), QStringLiteral("Laptop"), 700, 1}};
        const int id = d.addOrder(o);
        d.addSerial(QStringLiteral("LAPTOP-14"), serial, QStringLiteral("REF-77"));
        const OrderDocumentRead read = d.read(id);
        QVERIFY(read.ok);
        const platform::Report report = orders::deliveryNote(read.document, formatOf(QLocale::c()));
        // The box starts at 6.35 + 116.6 = 122.95 mm. The bars must start there, reach past 40 mm
        // and end within 54.8 mm of it.
        const double boxLeft = Margin + 116.6;
        // Sentinels larger than any page measure; if no Bars item exists, leftmost stays 1000 and
        // the check below fails.
        double leftmost = 1000, rightmost = 0, thinnest = 1000;
        // Inspects the report model rather than the PDF: bar items on every page and band, with
        // item positions shifted by the band's left.
        for (const platform::ReportPage &page : report.pages())
            for (const platform::ReportPlacedBand &placed : page.bands)
                for (const platform::ReportItem &item : placed.band.items())
                    if (item.kind == platform::ReportItem::Kind::Bars) {
                        leftmost = std::min(leftmost, placed.left + item.rect.left());
                        rightmost = std::max(rightmost, placed.left + item.rect.right());
                        for (const platform::ReportBar &bar : item.bars)
                            thinnest = std::min(thinnest, bar.width);
                    }
        QVERIFY2(std::abs(leftmost - boxLeft) < 0.01, qPrintable(QString::number(leftmost)));
        QVERIFY2(rightmost > boxLeft + 40 && rightmost <= boxLeft + 54.8 + 0.01, qPrintable(QString::number(rightmost)));
        // Bars no thinner than two dots of a 300 dpi printer; the printed width while it fits.
        QVERIFY2(std::abs(thinnest - narrowest) < 0.001, qPrintable(QString::number(thinnest)));

        Printed p;
        QVERIFY(p.print(report));
        if (!testing::haveBarcodeReader())
            QSKIP("zbarimg (zbar-tools) is not installed");
        // The single barcode must decode to the whole serial, however long.
        QCOMPARE(testing::decodeCode39(testing::pdfPageImage(p.pdf, 0, 300)), QStringList{serial});
    }

    void missingSenderLeavesFromEmpty()
    {
        DocumentsFixture d;
        OVREL_REQUIRE_DB(d.f.tdb);
        QVERIFY(d.setUp());
        DocumentsFixture::Order o;
        // This user has no BT address, so the document has no sender.
        o.userId = d.nobody;
        o.lines = {{QStringLiteral("A"), QStringLiteral("Article"), 1, 1}};
        const int id = d.addOrder(o);
        const OrderDocumentRead read = d.read(id, false);
        QVERIFY(read.ok && read.found);
        QVERIFY(!read.document.hasSender);
        Printed p;
        QVERIFY(p.print(orders::orderConfirmation(read.document, formatOf(QLocale::c()))));
        // The box above "Order ID :" holds nothing; the delivery box is filled.
        QCOMPARE(p.in(QRectF(6.3, 33.6, 84.1, 54.0)), QStringList());
        QVERIFY(p.in(QRectF(92.9, 33.6, 102.1, 54.0)).contains(QStringLiteral("Acme")));
        QVERIFY(p.hasLine(QStringLiteral("From : To :")));
        // Nor is the order's own copy of the sender taken instead.
        QCOMPARE(countOf(p.words, QStringLiteral("copy")), 0);
    }

    void serialsFollowTheReference_data()
    {
        QTest::addColumn<QVariant>("reference");
        QTest::addColumn<QStringList>("printed");
        // A QVariant of type QString with no value is stored as SQL NULL. A NULL reference gets no
        // serials, not even the one with a NULL reference; an empty reference matches only the
        // empty one; a reference with a quote must still match exactly.
        QTest::newRow("NULL reference: no serial numbers") << QVariant(QMetaType(QMetaType::QString)) << QStringList();
        QTest::newRow("empty reference matches empty") << QVariant(QString(QLatin1String(""))) << QStringList{"E-1"};
        QTest::newRow("reference with a quote") << QVariant(QStringLiteral("O'Neil")) << QStringList{"Q-1"};
    }

    void serialsFollowTheReference()
    {
        QFETCH(QVariant, reference);
        QFETCH(QStringList, printed);
        DocumentsFixture d;
        OVREL_REQUIRE_DB(d.f.tdb);
        QVERIFY(d.setUp());
        DocumentsFixture::Order o;
        o.customerref = reference;
        o.lines = {{QStringLiteral("A"), QStringLiteral("Article"), 1, 3}};
        const int id = d.addOrder(o);
        // Confirms that NULL and empty were stored as meant before the serial results depend on
        // it.
        QVERIFY(d.f.tdb.scalar(QStringLiteral("SELECT customerref IS NULL FROM jos_vm_orders WHERE order_id = ?"), {id})
                    .toBool()
                == reference.isNull());
        // Three serials for the same SKU, with an empty, a NULL and a quoted reference.
        d.addSerial(QStringLiteral("A"), QStringLiteral("E-1"), QString(QLatin1String("")));
        d.addSerial(QStringLiteral("A"), QStringLiteral("N-1"), QVariant(QMetaType(QMetaType::QString)));
        d.addSerial(QStringLiteral("A"), QStringLiteral("Q-1"), QStringLiteral("O'Neil"));

        const OrderDocumentRead read = d.read(id);
        QVERIFY2(read.ok && read.found, qPrintable(read.error));
        QCOMPARE(read.document.lines.size(), 1);
        QCOMPARE(read.document.lines.at(0).serials, printed);
        Printed p;
        QVERIFY(p.print(orders::deliveryNote(read.document, formatOf(QLocale::c()))));
        QVERIFY(p.hasLine(QStringLiteral("A Article 3")));
        // One "serialnumber" line per serial the document holds.
        QCOMPARE(countOf(p.words, QStringLiteral("serialnumber")), int(printed.size()));
    }

    void palletNoteKeepsItsLinesWithoutSecondAddressLine()
    {
        DocumentsFixture d;
        OVREL_REQUIRE_DB(d.f.tdb);
        QVERIFY(d.setUp());
        DocumentsFixture::Order o;
        // No second address line, and a two-line instruction separated by a lone CR.
        o.address2.clear();
        o.deliveryInstr = QStringLiteral("Deliver to room 2.14\rAsk for the secretariat");
        o.lines = {{QStringLiteral("A"), QStringLiteral("Article"), 1, 1}};
        const int id = d.addOrder(o);
        const OrderDocumentRead read = d.read(id, false);
        QVERIFY(read.ok && read.found);
        Printed p;
        QVERIFY(p.print(orders::palletNote(read.document)));
        // An A4 page in landscape is 842 × 595 points.
        QPdfDocument doc;
        QCOMPARE(doc.load(p.pdf), QPdfDocument::Error::None);
        QCOMPARE(doc.pageCount(), 1);
        QCOMPARE(doc.pagePointSize(0).toSize(), QSize(842, 595));

        // Positions are measured from 5.8 mm below the printable area's top.
        auto topOf = [&](const QString &word) { return testing::pdfWord(p.words, word).mm.top() - Margin - 5.8; };
        QVERIFY(std::abs(topOf(QStringLiteral("Acme")) - 4.0) < 2.0);
        QVERIFY(std::abs(topOf(QStringLiteral("Jan")) - 20.6) < 2.0);
        QVERIFY(std::abs(topOf(QStringLiteral("Peeters")) - 20.6) < 2.0);
        QVERIFY(std::abs(topOf(QStringLiteral("Schoolstraat")) - 36.2) < 2.0);
        QVERIFY(std::abs(topOf(QStringLiteral("Gent")) - 69.3) < 2.0);
        QVERIFY(std::abs(topOf(QStringLiteral("BEL")) - 85.5) < 2.0);
        QVERIFY(std::abs(topOf(QStringLiteral("09-222")) - 102.1) < 2.0);
        // The second address line stays empty; nothing moved up into it.
        QCOMPARE(p.in(QRectF(0, 5.8 + 52.4, 290, 14.6)), QStringList());
        // More than 10 mm tall fits a 36 pt font (about 12.7 mm).
        QCOMPARE(testing::pdfWord(p.words, QStringLiteral("Jan")).mm.height() > 10, true);  // 36 pt
        QVERIFY(p.hasLine(QStringLiteral("Delivery note :")));
        QVERIFY(p.hasLine(QStringLiteral("Deliver to room 2.14")));
        QVERIFY(p.hasLine(QStringLiteral("Ask for the secretariat")));
        // The second line of the instruction pushed "Customer note :" down.
        QVERIFY(topOf(QStringLiteral("Customer")) > 139.2 + 3);
        QVERIFY(p.hasLine(QStringLiteral("Fragile goods")));
    }

    void printButtonsOpenThePreview_data()
    {
        // The button's object name, the title prefix the preview must carry, and a line that must
        // be printed.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("printed");
        QTest::newRow("confirmation") << "btnOrderConfirmation" << "Order Confirmation" << "Order Confirmation";
        QTest::newRow("delivery note") << "btnDeliveryNote" << "Delivery Note" << "serialnumber : SN1";
        QTest::newRow("pallet note") << "btnPalletNote" << "Pallet Note" << "Acme School";
    }

    void printButtonsOpenThePreview()
    {
        QFETCH(QString, button);
        QFETCH(QString, title);
        QFETCH(QString, printed);
        DocumentsFixture d;
        OVREL_REQUIRE_DB(d.f.tdb);
        QVERIFY(d.setUp());
        DocumentsFixture::Order o;
        o.lines = {{QStringLiteral("A"), QStringLiteral("Article"), 1, 1}};
        const int id = d.addOrder(o);
        // The list focuses the newer order first, so the older one has to be located and focused
        // explicitly.
        d.addOrder(o);  // a newer one that the list focuses first
        d.addSerial(QStringLiteral("A"), QStringLiteral("SN1"), QStringLiteral("REF-77"));
        d.f.logIn(QStringLiteral("shopper"));
        // Another screen left the shared region list narrowed to another region.
        d.f.md->dbCountry->setFilter(QStringLiteral("country_id = :c"), {{QStringLiteral("c"), 7}});
        d.f.md->dbCountry->open();

        TfrmOrders frame(*d.f.md);
        orders::OrdersSession session;
        session.region = [] { return orders::RegionChoice{3, false}; };
        frame.setSession(session);
        frame.show();
        // Initialize runs after show.
        frame.Initialize();
        data::Dataset *q = d.f.md->qryOrders;
        // After locating the order, the frame is told that the focused record changed, so the
        // buttons act on that order.
        QVERIFY(q->locate(QStringLiteral("order_id"), id));
        frame.OrderviewFocusedRecordChanged();

        auto *b = frame.findChild<QPushButton *>(button);
        QVERIFY(b);
        QVERIFY(b->isVisibleTo(&frame));
        QVERIFY(b->isEnabled());
        QStringList titles;
        QStringList lines;
        QString region;
        bool noticeShown = false;
        platform::setReportPreviewer([&](const platform::Report &report, QWidget *owner) {
            QCOMPARE(owner, &frame);
            noticeShown = ui::dlgPatience()->isVisible();
            titles << report.title();
            Printed p;
            if (p.print(report)) {
                lines = p.lines;
                region = p.at(135.2, 49.5);
            }
        });
        // Counts how often the wait notice is shown during the click.
        ShowCounter notice;
        ui::dlgPatience()->installEventFilter(&notice);
        // The frame is made active before the click so that the later check of where focus lands
        // holds.
        frame.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&frame));
        QTest::mouseClick(b, Qt::LeftButton);
        ui::dlgPatience()->removeEventFilter(&notice);
        QCOMPARE(notice.shown, 1);  // while the document was prepared
        QCOMPARE(frame.focusWidget(), static_cast<QWidget *>(frame.Orderview));  // focus back on the grid
        // The title is the document name, a space and the order id.
        QCOMPARE(titles, QStringList{title + QLatin1Char(' ') + QString::number(id)});
        QVERIFY2(lines.contains(printed), qPrintable(lines.join(QLatin1Char('|'))));
        QVERIFY(!noticeShown);  // gone before the preview opens
        QVERIFY(!ui::dlgPatience()->isVisible());
        // Only the delivery note prints the region at this position.
        if (button == QLatin1String("btnDeliveryNote"))
            QCOMPARE(region, QStringLiteral("Belgium"));
        // A successful print raises no prompt.
        QVERIFY(d.f.prompts.isEmpty());
    }

    void failuresAreTold_data()
    {
        // Deleting all orders makes the pallet note find no order; dropping the serial table makes
        // the delivery note's read fail, and its message begins with the prefix followed by the
        // error.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("order gone") << "btnPalletNote" << "DELETE FROM jos_vm_orders"
                                    << "This order no longer exists.";
        QTest::newRow("serial numbers unreadable") << "btnDeliveryNote" << "DROP TABLE jos_qel_serialnumbers"
                                                   << "The order could not be read: ";
    }

    void failuresAreTold()
    {
        QFETCH(QString, button);
        QFETCH(QString, damage);
        QFETCH(QString, message);
        DocumentsFixture d;
        OVREL_REQUIRE_DB(d.f.tdb);
        QVERIFY(d.setUp());
        DocumentsFixture::Order o;
        o.lines = {{QStringLiteral("A"), QStringLiteral("Article"), 1, 1}};
        const int id = d.addOrder(o);
        d.f.logIn(QStringLiteral("shopper"));
        TfrmOrders frame(*d.f.md);
        orders::OrdersSession session;
        session.region = [] { return orders::RegionChoice{3, false}; };
        frame.setSession(session);
        frame.show();
        frame.Initialize();
        QVERIFY(d.f.md->qryOrders->locate(QStringLiteral("order_id"), id));
        // exec returns an empty string when the statement succeeds.
        QCOMPARE(d.f.tdb.exec(damage), QString());
        int previews = 0;
        platform::setReportPreviewer([&](const platform::Report &, QWidget *) { ++previews; });
        QTest::mouseClick(frame.findChild<QPushButton *>(button), Qt::LeftButton);
        // A failure opens no preview, shows exactly one message and leaves the wait notice hidden.
        QCOMPARE(previews, 0);
        QCOMPARE(d.f.prompts.size(), 1);
        QCOMPARE(d.f.prompts.at(0).kind, QStringLiteral("message"));
        QVERIFY2(d.f.prompts.at(0).text.startsWith(message), qPrintable(d.f.prompts.at(0).text));
        QVERIFY(!ui::dlgPatience()->isVisible());
    }
};

QTEST_MAIN(TestOrderDocuments)
#include "tst_orderdocuments.moc"
