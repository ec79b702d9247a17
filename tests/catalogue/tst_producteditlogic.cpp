/*
 * Checks the non-widget functions behind the product editor against a CatalogueFixture database.
 * loadProductFields reads a SKU into ProductFields, and saveProductFields writes the edited copy
 * to each region row and existing price row of that SKU, comparing it with the copy that was read
 * so that changes made meanwhile are kept or refused. Picture storage, the cover download and the
 * removal of an unsaved new product are tested on their own. Several tests run a second session on
 * its own connection or thread and hold rows in an open transaction, which forces the order of
 * saves or makes one session wait for another. initTestCase trusts the loopback HTTPS server for
 * the whole process before any download.
 */
#include "catalogue/NewProductLogic.h"
#include "catalogue/ProductEditLogic.h"
#include "catalogue/SkuRenameLogic.h"
#include "catalogue/StockReservationLogic.h"
#include "CatalogueFixture.h"
#include "support/LoopbackHttpsServer.h"

#include <QtTest>

#include <QBuffer>
#include <QImageReader>
#include <QSqlQuery>

#include <atomic>
#include <thread>

using catalogue::CoverPicture;
using catalogue::ProductFields;

namespace {

// Encodes the image with the named Qt image format into memory and returns whatever the writer
// produced.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A solid dark-green ARGB32 image, used wherever only the size matters.
QImage filled(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::darkGreen);
    return image;
}

} // namespace

/// What the product editor reads and writes: the fields in every region row,
/// the price in every price row, pictures, the cover download, and the
/// removal of a new product that was not saved.
class TestProductEditLogic : public QObject
{
    Q_OBJECT

    /// NEW-1 made in Belgium and Austria as the new-product dialog makes it.
    static bool createNew(testing::CatalogueFixture &f)
    {
        // NEW-1 in Belgium (id 1) and Austria (id 2); returns only whether creation succeeded,
        // without the message.
        const auto created = catalogue::createNewProduct(
            *f.connection, {QStringLiteral("NEW-1"),
                            {{1, QStringLiteral("Belgium")}, {2, QStringLiteral("Austria")}},
                            false, 0, QByteArray("P")});
        return created.ok();
    }

private slots:
    // Runs once, before any test slot, so every HTTPS download in this process accepts the
    // loopback server.
    void initTestCase() { testing::LoopbackHttpsServer::trustInThisProcess(); }

    void saveWritesEveryRowOfTheSku()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        const QVariantMap old{{QStringLiteral("product_name"), QStringLiteral("Old name")},
                              {QStringLiteral("mdate"), 1000},
                              {QStringLiteral("AdminVeld3"), QStringLiteral("kept")},
                              {QStringLiteral("Vrijveld6"), QStringLiteral("six")}};
        // Three rows for SKU-1: Austria is inactive and region 3 has no price row, so the save
        // must reach inactive rows and must not add price rows. SKU-2 checks that other SKUs stay
        // untouched.
        const int belgium = f.addProduct(QStringLiteral("SKU-1"), 1, old);
        QVariantMap inactive = old;
        inactive.insert(QStringLiteral("active"), 0);
        const int austria = f.addProduct(QStringLiteral("SKU-1"), 2, inactive);
        f.addProduct(QStringLiteral("SKU-1"), 3, old);  // no price row
        f.addPrice(belgium, 1.0);
        f.addPrice(austria, 2.0);
        const int other = f.addProduct(QStringLiteral("SKU-2"), 1, old);
        f.addPrice(other, 9.0);

        // Reads the values through the shared connection; a column that is NULL comes back as an
        // empty string, as the HS code check shows.
        std::optional<ProductFields> fields = catalogue::loadProductFields(*f.connection, QStringLiteral("SKU-1"));
        QVERIFY(fields);
        // A copy of the values as read, kept as the baseline that saveProductFields compares with
        // the edited copy.
        const ProductFields read = *fields;
        QCOMPARE(fields->adminFields.at(2), QStringLiteral("kept"));
        QCOMPARE(fields->hsCode, QString());  // NULL shows as empty
        fields->name = QStringLiteral("New name");
        fields->price = 3.1415;
        fields->packagingUnit = 12;
        fields->hsCode = QStringLiteral("0808");
        fields->length = 1.5;
        fields->weight = 2.25;
        fields->ean = QStringLiteral("5400000000001");
        fields->minimumStock = 7;
        fields->shortDescription = QStringLiteral("Short");
        fields->freeFields[0] = QStringLiteral("one");
        QVERIFY(catalogue::saveProductFields(*f.connection, read, *fields));

        QSqlQuery q(f.tdb->db());
        QVERIFY(q.exec(QStringLiteral("SELECT country_id, product_name, packaging_unit, hs_code, product_length, "
                                      "product_weight, ean, minimum_stock, product_s_desc, Vrijveld1, Vrijveld6, "
                                      "AdminVeld3, mdate FROM jos_vm_product WHERE product_sku = 'SKU-1' "
                                      "ORDER BY country_id")));
        int rows = 0;
        while (q.next()) {
            ++rows;
            const QStringList got{q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                                  QString::number(q.value(4).toDouble()), QString::number(q.value(5).toDouble()),
                                  q.value(6).toString(), q.value(7).toString(), q.value(8).toString(),
                                  q.value(9).toString(), q.value(10).toString(), q.value(11).toString(),
                                  q.value(12).toString()};
            // Every row carries the new values, while Vrijveld6 and AdminVeld3, which were not
            // edited, keep theirs. mdate stays 1000, so saving does not touch it.
            QCOMPARE(got, (QStringList{"New name", "12", "0808", "1.5", "2.25", "5400000000001", "7", "Short", "one",
                                       "six", "kept", "1000"}));
        }
        QCOMPARE(rows, 3);
        // Only the two existing price rows get 3.1415, and the second count of rowsOf stays 2:
        // region 3 is given no price row.
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT GROUP_CONCAT(pp.product_price ORDER BY p.country_id) "
                                              "FROM jos_vm_product_price pp JOIN jos_vm_product p "
                                              "ON p.product_id = pp.product_id WHERE p.product_sku = 'SKU-1'"))
                     .toString(),
                 QStringLiteral("3.1415,3.1415"));
        QCOMPARE(f.rowsOf(QStringLiteral("SKU-1")).at(1), 2);
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT product_name FROM jos_vm_product WHERE product_sku = 'SKU-2'"))
                     .toString(),
                 QStringLiteral("Old name"));
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT product_price FROM jos_vm_product_price WHERE product_id = ?"),
                               {other}).toDouble(), 9.0);
    }

    // An empty message means only the refusal itself is checked. The renamed case points both
    // copies at a SKU that has no rows.
    void saveRefusals_data()
    {
        QTest::addColumn<int>("packagingUnit");
        QTest::addColumn<double>("price");
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("message");  // empty: only that it is refused
        QTest::newRow("packaging unit 0") << 0 << 2.5 << "SKU-1" << "The packaging unit must be at least 1.";
        QTest::newRow("negative price") << 4 << -5.0 << "SKU-1" << catalogue::negativePriceText();
        QTest::newRow("just below zero") << 4 << -0.0001 << "SKU-1" << catalogue::negativePriceText();
        QTest::newRow("renamed meanwhile") << 4 << 2.5 << "RENAMED" << "";
    }

    void saveRefusals()
    {
        QFETCH(int, packagingUnit);
        QFETCH(double, price);
        QFETCH(QString, sku);
        QFETCH(QString, message);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        const int first = f.addProduct(QStringLiteral("SKU-1"), 1, {{QStringLiteral("packaging_unit"), 4}});
        const int second = f.addProduct(QStringLiteral("SKU-1"), 2, {{QStringLiteral("packaging_unit"), 4}});
        for (int id : {first, second})
            f.tdb->insert(QStringLiteral("jos_vm_product_price"),
                          {{QStringLiteral("product_id"), id}, {QStringLiteral("product_price"), 2.5}});
        ProductFields read = *catalogue::loadProductFields(*f.connection, QStringLiteral("SKU-1"));
        // Set before copying, so both the baseline and the edited copy name RENAMED.
        read.sku = sku;
        ProductFields fields = read;
        fields.name = QStringLiteral("Changed");
        fields.packagingUnit = packagingUnit;
        fields.price = price;
        const catalogue::ActionResult saved = catalogue::saveProductFields(*f.connection, read, fields);
        QVERIFY(!saved);
        if (!message.isEmpty())
            QCOMPARE(saved.message, message);
        // Nothing of the refused values reached any region's rows.
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE packaging_unit = 4 "
                                              "AND product_name IS NULL")).toInt(), 2);
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_price WHERE product_price = 2.5"))
                     .toInt(), 2);
    }

    /// Two managers edit one SKU, the second having read it before the
    /// first saved: a field only one of them changed keeps that change; a
    /// field both changed refuses the later save, which writes nothing.
    void twoEditorsOneProduct_data()
    {
        // Each field pair is run twice: once with the saves in sequence and once with both saves
        // waiting on a held lock and then racing.
        QTest::addColumn<QString>("fieldA");
        QTest::addColumn<QString>("fieldB");
        QTest::addColumn<bool>("atOnce");
        for (const bool atOnce : {false, true}) {
            const char *when = atOnce ? "at once" : "one after the other";
            QTest::addRow("name, location, %s", when) << "name" << "location" << atOnce;
            QTest::addRow("price, free field, %s", when) << "price" << "free2" << atOnce;
            QTest::addRow("name twice, %s", when) << "name" << "name" << atOnce;
            QTest::addRow("price twice, %s", when) << "price" << "price" << atOnce;
        }
    }
    void twoEditorsOneProduct()
    {
        QFETCH(QString, fieldA);
        QFETCH(QString, fieldB);
        QFETCH(bool, atOnce);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        const QVariantMap old{{QStringLiteral("product_name"), QStringLiteral("Old")},
                              {QStringLiteral("location"), QStringLiteral("A-1")}};
        for (const int region : {1, 2, 3})
            f.addPrice(f.addProduct(QStringLiteral("SKU-1"), region, old), 1.5);
        // Applies one editor's change; the two editors set different prices (2.25 for A, 3.75 for
        // B), so the winner can be told apart.
        const auto edited = [](ProductFields p, const QString &field, const QString &by) {
            if (field == u"name")
                p.name = QStringLiteral("Name by ") + by;
            else if (field == u"location")
                p.location = QStringLiteral("Shelf ") + by;
            else if (field == u"free2")
                p.freeFields[1] = QStringLiteral("Free by ") + by;
            else if (field == u"price")
                p.price = by == u"A" ? 2.25 : 3.75;
            return p;
        };
        // DISTINCT over the three rows joined with their prices gives a single value only when
        // every row agrees.
        const auto stored = [&](const QString &field) {
            static const QHash<QString, QString> columns{{"name", "p.product_name"}, {"location", "p.location"},
                                                         {"free2", "p.Vrijveld2"}, {"price", "pp.product_price"}};
            return f.tdb->scalar(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT %1) FROM jos_vm_product p JOIN "
                                                "jos_vm_product_price pp ON pp.product_id = p.product_id "
                                                "WHERE p.product_sku = 'SKU-1'").arg(columns.value(field)))
                .toString();
        };
        // The price is compared through QString::number, so 2.25 must read back from the database
        // as the string 2.25.
        const auto valueOf = [](const ProductFields &p, const QString &field) {
            if (field == u"name")
                return p.name;
            if (field == u"location")
                return p.location;
            if (field == u"free2")
                return p.freeFields.at(1);
            return QString::number(p.price);
        };

        // Both editors read the product before either saves.
        const ProductFields read = *catalogue::loadProductFields(*f.connection, QStringLiteral("SKU-1"));
        auto second = testing::openConnection(*f.tdb);
        QVERIFY(second);
        const ProductFields readB = *catalogue::loadProductFields(*second, QStringLiteral("SKU-1"));
        // Each editor's changes are applied on top of its own read, so both copies start from the
        // same stored state.
        const ProductFields byA = catalogue::withEdits(read, read, edited(read, fieldA, QStringLiteral("A")));
        const ProductFields byB = catalogue::withEdits(readB, readB, edited(readB, fieldB, QStringLiteral("B")));

        admin::ActionResult first;
        admin::ActionResult later;
        bool aFirst = true;
        // A saves and commits before B saves, and B still holds the values it read before A's
        // save.
        if (!atOnce) {
            first = catalogue::saveProductFields(*f.connection, read, byA);
            later = catalogue::saveProductFields(*second, readB, byB);
        } else {
            // A third session holds the rows, so both saves start and wait.
            QSqlDatabase holder = f.tdb->openExtraConnection(QStringLiteral("holder"));
            QSqlQuery hold(holder);
            QVERIFY(hold.exec(QStringLiteral("START TRANSACTION")));
            // FOR UPDATE locks every product row. This statement has no WHERE, so the processlist
            // pattern below matches only the two saves.
            QVERIFY(hold.exec(QStringLiteral("SELECT product_id FROM jos_vm_product FOR UPDATE")));
            admin::ActionResult results[2];
            auto worker = [&](int slot) {
                auto connection = testing::openConnection(*f.tdb);
                if (connection)
                    results[slot] = slot == 0 ? catalogue::saveProductFields(*connection, read, byA)
                                              : catalogue::saveProductFields(*connection, readB, byB);
            };
            std::thread a(worker, 0);
            std::thread b(worker, 1);
            bool bothWaiting = false;
            // Polls up to 400 times, 25 ms apart, until exactly two sessions are running the
            // saves' locking SELECT, which means both are blocked on the held rows.
            for (int i = 0; i < 400 && !bothWaiting; ++i) {
                QSqlQuery q(holder);
                q.exec(QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE DB = DATABASE() "
                                      "AND INFO LIKE 'SELECT product_id FROM jos_vm_product WHERE%'"));
                bothWaiting = q.next() && q.value(0).toInt() == 2;
                if (!bothWaiting)
                    QTest::qWait(25);
            }
            // The holder commits and both threads are joined before any check, because a failing
            // QVERIFY returns from the function and destroying a joinable std::thread terminates
            // the program.
            const bool released = hold.exec(QStringLiteral("COMMIT"));
            a.join();
            b.join();
            QVERIFY(released);
            QVERIFY(bothWaiting);
            // Which one came first is the server's choice.
            aFirst = results[0].ok;
            first = aFirst ? results[0] : results[1];
            later = aFirst ? results[1] : results[0];
        }
        const ProductFields &firstFields = aFirst ? byA : byB;

        QVERIFY2(first.ok, qPrintable(first.message));
        // The same field changed twice: the later save is refused with ProductChangedMeanwhile and
        // its text, and the stored value is the winner's. Different fields: both changes are kept.
        if (fieldA == fieldB) {
            QVERIFY(!later);
            QCOMPARE(later.value, catalogue::ProductChangedMeanwhile);
            QCOMPARE(later.message, catalogue::productChangedMeanwhileText());
            QCOMPARE(stored(fieldA), valueOf(firstFields, fieldA));
        } else {
            QVERIFY2(later.ok, qPrintable(later.message));
            QCOMPARE(stored(fieldA), valueOf(byA, fieldA));
            QCOMPARE(stored(fieldB), valueOf(byB, fieldB));
        }
        // product_s_desc was never edited, so NULL in all three rows shows that neither save wrote
        // fields it had not changed.
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_s_desc IS NULL"))
                     .toInt(), 3);
    }

    // Captions are trimmed before the check: blanks-only rows stay hidden and ' Colour ' still
    // shows its row.
    void shownFieldRows_data()
    {
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QList<bool>>("shown");
        const QStringList none(8, QString());
        QStringList blanks(8, QStringLiteral("   "));
        QStringList sixth = none;
        sixth[5] = QStringLiteral(" Colour ");
        QList<bool> onlySixth(8, false);
        onlySixth[5] = true;
        QTest::newRow("empty") << none << QList<bool>(8, false);
        QTest::newRow("blanks only") << blanks << QList<bool>(8, false);
        QTest::newRow("a caption in field 6 only") << sixth << onlySixth;
    }

    void shownFieldRows()
    {
        QFETCH(QStringList, captions);
        QFETCH(QList<bool>, shown);
        QCOMPARE(catalogue::shownFieldRows(captions), shown);
    }

    // The stored picture is scaled to a height of 300 with the ratio kept, smaller pictures
    // included: 301x299 gives 301*300/299 = 302.006, stored as 302 wide.
    void pictureFromAFile_data()
    {
        QTest::addColumn<QSize>("original");
        QTest::addColumn<QSize>("stored");
        QTest::newRow("landscape") << QSize(600, 400) << QSize(450, 300);
        QTest::newRow("tall") << QSize(1000, 3000) << QSize(100, 300);
        QTest::newRow("width rounded down") << QSize(301, 299) << QSize(301 * 300 / 299, 300);
    }

    void pictureFromAFile()
    {
        QFETCH(QSize, original);
        QFETCH(QSize, stored);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        f.addProduct(QStringLiteral("SKU-1"), 1);
        // Compared as an engaged false: the product row exists but has no picture row yet.
        QCOMPARE(catalogue::hasPictureRow(*f.connection, QStringLiteral("SKU-1")), std::optional<bool>(false));

        // A PNG round trip, so the input is a decoded image like one read from a file.
        const QImage file = QImage::fromData(encoded(filled(original.width(), original.height()), "PNG"));
        QVERIFY(catalogue::storePicture(*f.connection, QStringLiteral("SKU-1"), catalogue::storedPictureJpeg(file)));

        const QByteArray bytes =
            f.tdb->scalar(QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = 'SKU-1'")).toByteArray();
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        // Stored as JPEG whatever the input format was, in exactly one row.
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), stored);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_pictures")), 1);
    }

    void pictureRowOfANewProduct()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        // The first call inserts a row and reports 1. The second call reports 0 and keeps ALT
        // rather than replacing it. No product row exists, and none is needed.
        QCOMPARE(catalogue::ensurePictureRow(*f.connection, QStringLiteral("SKU-1"), QByteArray("ALT")).value, 1);
        QCOMPARE(catalogue::ensurePictureRow(*f.connection, QStringLiteral("SKU-1"), QByteArray("OTHER")).value, 0);
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT picture FROM jos_qel_pictures")).toByteArray(), QByteArray("ALT"));
        // Empty bytes give a row whose picture is NULL, not an empty blob.
        QVERIFY(catalogue::ensurePictureRow(*f.connection, QStringLiteral("SKU-2"), QByteArray()));
        QVERIFY(f.tdb->scalar(QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = 'SKU-2'")).isNull());
    }

    void coverDownload_data()
    {
        QTest::addColumn<QString>("ean");
        QTest::addColumn<QByteArray>("body");  // served at /covers/<ean>; null: none (404)
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("requested");

        const QByteArray jpeg = encoded(filled(40, 60), "JPEG");
        // A blank or empty EAN is refused as NoEan without any request. A missing page, a body
        // that is not a picture, or a body over the 200 KiB limit passed below (300 KiB here) all
        // give NotFound. Characters of the EAN are percent-encoded in the path: slash as %2F,
        // space as %20, question mark as %3F.
        QTest::newRow("empty EAN") << "" << QByteArray() << int(CoverPicture::NoEan) << QStringList();
        QTest::newRow("blank EAN") << "  " << QByteArray() << int(CoverPicture::NoEan) << QStringList();
        QTest::newRow("not found") << "123" << QByteArray() << int(CoverPicture::NotFound)
                                   << QStringList{"/covers/123"};
        QTest::newRow("a JPEG") << "5412345678901" << jpeg << int(CoverPicture::Found)
                                << QStringList{"/covers/5412345678901"};
        QTest::newRow("not a picture") << "77" << QByteArray("<html>no</html>") << int(CoverPicture::NotFound)
                                       << QStringList{"/covers/77"};
        QTest::newRow("too large") << "88" << QByteArray(300 * 1024, 'x') << int(CoverPicture::NotFound)
                                   << QStringList{"/covers/88"};
        QTest::newRow("EAN percent-encoded") << "1/2 3?x" << jpeg << int(CoverPicture::Found)
                                             << QStringList{"/covers/1%2F2%203%3Fx"};
    }

    void coverDownload()
    {
        QFETCH(QString, ean);
        QFETCH(QByteArray, body);
        QFETCH(int, result);
        QFETCH(QStringList, requested);
        testing::LoopbackHttpsServer server;
        if (!body.isNull())
            server.setBody(requested.value(0), body);

        const CoverPicture cover = catalogue::downloadCover(server.httpsUrl(QStringLiteral("/covers/")).toString(),
                                                            ean, 5000, 200 * 1024);
        QCOMPARE(int(cover.result), result);
        QCOMPARE(server.requestedPaths(), requested);
        // Bytes come back only when the cover was found, and noCoverFoundText only when it was not
        // found.
        QCOMPARE(cover.bytes, result == CoverPicture::Found ? body : QByteArray());
        QCOMPARE(cover.message, result == CoverPicture::NotFound ? catalogue::noCoverFoundText() : QString());
    }

    void coverDownloadNeedsHttps()
    {
        testing::LoopbackHttpServer server;
        server.setBody(QStringLiteral("/covers/123"), encoded(filled(4, 4), "JPEG"));
        // Called with defaults for the last two arguments; a plain HTTP URL is refused as
        // NotSecure before any request is sent.
        const CoverPicture cover =
            catalogue::downloadCover(server.url(QStringLiteral("/covers/")).toString(), QStringLiteral("123"));
        QCOMPARE(int(cover.result), int(CoverPicture::NotSecure));
        QVERIFY(server.requestedPaths().isEmpty());
    }

    void unsavedNewProductLeavesNoRow()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        const int kept = f.addProduct(QStringLiteral("KEEP-1"), 1);
        f.addPrice(kept, 1.0);
        const QList<int> before = f.totals();
        const auto created = catalogue::createNewProduct(
            *f.connection, {QStringLiteral("NEW-1"),
                            {{1, QStringLiteral("Belgium")}, {2, QStringLiteral("Austria")}},
                            false, 0, QByteArray("P")});
        QVERIFY2(created.ok(), qPrintable(created.message));
        // Creation must change the totals; otherwise the return to the same totals after
        // discarding would prove nothing.
        QVERIFY(f.totals() != before);

        // Called without a NewProductSeen, discardNewProduct removes everything createNewProduct
        // made, and KEEP-1's product and price rows stay.
        QVERIFY(catalogue::discardNewProduct(*f.connection, QStringLiteral("NEW-1")));
        QCOMPARE(f.totals(), before);
        QCOMPARE(f.rowsOf(QStringLiteral("KEEP-1")), (QList<int>{1, 1, 0, 0}));
    }

    /// The editor of a new product is left while another user has stored
    /// something for it since the editor read it: the product stays, all of
    /// it, and the leaving user is told; with nothing from others it goes.
    void newProductLeftAfterOthersStoredForIt_data()
    {
        // Each SQL runs in a separate session before the editor is left. A stock move logged with
        // the stock back at 0 must still keep the product, so the log row counts on its own. A
        // change to another SKU must not.
        QTest::addColumn<QString>("meanwhile");  // SQL of the other session; empty: nothing
        QTest::addColumn<bool>("kept");

        QTest::newRow("nothing stored by others") << "" << false;
        QTest::newRow("stock booked into a region")
            << "UPDATE jos_vm_product SET product_in_stock = 50 WHERE product_sku = 'NEW-1' AND country_id = 1" << true;
        QTest::newRow("a stock move logged, the stock back at 0")
            << "INSERT INTO jos_qel_reservations (product_sku, country_id, quantity, oldstock, newstock) "
               "VALUES ('NEW-1', 2, 0, 0, 0)"
            << true;
        QTest::newRow("a reservation") << "UPDATE jos_vm_product SET product_in_reservation = 2 "
                                          "WHERE product_sku = 'NEW-1' AND country_id = 2"
                                       << true;
        QTest::newRow("an order line")
            << "INSERT INTO jos_vm_order_item (order_id, order_item_sku, product_quantity) VALUES (7, 'NEW-1', 3)"
            << true;
        QTest::newRow("a name saved by another editor")
            << "UPDATE jos_vm_product SET product_name = 'Named by B' WHERE product_sku = 'NEW-1'" << true;
        QTest::newRow("a picture loaded by another editor")
            << "UPDATE jos_qel_pictures SET picture = 'B' WHERE sku = 'NEW-1'" << true;
        QTest::newRow("another SKU's stock") << "UPDATE jos_vm_product SET product_in_stock = 9 "
                                                "WHERE product_sku = 'KEEP-1'"
                                             << false;
    }

    void newProductLeftAfterOthersStoredForIt()
    {
        QFETCH(QString, meanwhile);
        QFETCH(bool, kept);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        f.addPrice(f.addProduct(QStringLiteral("KEEP-1"), 1), 1.0);
        const QList<int> before = f.totals();
        QVERIFY(createNew(f));
        const QList<int> made = f.totals();
        const std::optional<ProductFields> read = catalogue::loadProductFields(*f.connection, QStringLiteral("NEW-1"));
        QVERIFY(read);
        // Records what this editor read, both fields and picture; discardNewProduct compares it
        // with the database to notice anything stored by others.
        const catalogue::NewProductSeen seen{*read, catalogue::readPicture(*f.connection, QStringLiteral("NEW-1"))};
        if (!meanwhile.isEmpty())
            testing::withOwnConnection(*f.tdb, QStringLiteral("other"), [&](QSqlDatabase &db) {
                QSqlQuery q(db);
                QVERIFY2(q.exec(meanwhile), qPrintable(q.lastError().text()));
            });

        const admin::ActionResult left = catalogue::discardNewProduct(*f.connection, QStringLiteral("NEW-1"), seen);
        QCOMPARE(left.ok, !kept);
        if (kept) {
            QCOMPARE(left.value, catalogue::NewProductKept);
            QCOMPARE(left.message, catalogue::newProductKeptText(QStringLiteral("NEW-1")));
            QCOMPARE(f.totals(), made);
        } else {
            QCOMPARE(f.totals(), before);
        }
        QCOMPARE(f.rowsOf(QStringLiteral("KEEP-1")), (QList<int>{1, 1, 0, 0}));
        // Whether the product goes or stays, discardNewProduct leaves no transaction open on the
        // connection.
        QVERIFY(!f.connection->inTransaction());
    }

    /// Another user books 50 into Belgium for the new product and has not
    /// committed when its editor is left: the removal waits for the booking
    /// and then keeps the product, so the stock and its log row stay true.
    void newProductLeftWhileStockIsBooked()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        QVERIFY(createNew(f));
        const std::optional<ProductFields> read = catalogue::loadProductFields(*f.connection, QStringLiteral("NEW-1"));
        QVERIFY(read);
        const catalogue::NewProductSeen seen{*read, catalogue::readPicture(*f.connection, QStringLiteral("NEW-1"))};

        catalogue::StockReservationLogic stock(*f.connection);
        // Sets Belgium's new stock to 50 in the rows read and applies it inside a transaction
        // opened on f.connection that is not committed, so the booking holds its rows.
        catalogue::StockRows rows = stock.read(QStringLiteral("NEW-1"));
        for (catalogue::InternalStockRow &row : rows.internal) {
            if (row.countryId == 1)
                catalogue::applyStockEdit(row, catalogue::StockEdit::NewStockTyped, QStringLiteral("50"));
        }
        auto booking = std::make_unique<data::Transaction>(*f.connection);
        QVERIFY(stock.apply(QStringLiteral("NEW-1"), rows, 42, true).ok);

        admin::ActionResult left = admin::ActionResult::done();
        std::atomic<bool> finished = false;
        // The removal runs on its own connection in a thread, because it has to block on the
        // uncommitted booking.
        std::thread editor([&] {
            if (auto connection = testing::openConnection(*f.tdb))
                left = catalogue::discardNewProduct(*connection, QStringLiteral("NEW-1"), seen);
            finished = true;
        });
        // Waits until one session is blocked or the thread has ended. Commit and join happen
        // before the checks so the thread is always joined.
        const bool waiting = f.tdb->waitForBlockedSessions(1, [&] { return finished.load(); });
        const bool committed = booking->commit() == data::CommitOutcome::Stored;
        editor.join();
        QVERIFY(waiting);
        QVERIFY(committed);

        QVERIFY(!left.ok);
        QCOMPARE(left.value, catalogue::NewProductKept);
        // The product was kept: NEW-1 still has both region rows, Belgium holds 50, and its stock
        // log rows remain.
        QCOMPARE(f.rowsOf(QStringLiteral("NEW-1")).first(), 2);
        QCOMPARE(f.count(QStringLiteral("SELECT product_in_stock FROM jos_vm_product "
                                        "WHERE product_sku = 'NEW-1' AND country_id = 1")),
                 50);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_reservations WHERE product_sku = 'NEW-1'")), 2);
    }

    /// The editor was opened before another user renamed the SKU; a picture
    /// it loads then is refused rather than written under a code that no
    /// product has, and the renamed product keeps its picture.
    void pictureAfterARename_data()
    {
        // Renaming only region 2 leaves OV10012 alive in region 1, so the picture may still be
        // stored under it.
        QTest::addColumn<bool>("allRegions");
        QTest::addColumn<bool>("renameWaiting");  // the rename is not yet committed when the picture comes
        QTest::addColumn<bool>("stored");

        QTest::newRow("renamed in every region") << true << false << false;
        QTest::newRow("rename committing while the picture waits") << true << true << false;
        QTest::newRow("renamed in another region only") << false << false << true;
    }

    void pictureAfterARename()
    {
        QFETCH(bool, allRegions);
        QFETCH(bool, renameWaiting);
        QFETCH(bool, stored);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        f.addProduct(QStringLiteral("OV10012"), 1);
        f.addProduct(QStringLiteral("OV10012"), 2);
        f.tdb->insert(QStringLiteral("jos_qel_pictures"), {{QStringLiteral("sku"), QStringLiteral("OV10012")},
                                                           {QStringLiteral("picture"), QByteArray("OLD")}});

        catalogue::SkuRenameLogic renaming(*f.connection);
        const catalogue::SkuRename rename{QStringLiteral("OV10012"), QStringLiteral("OV10012R"), allRegions ? 0 : 2,
                                          allRegions};
        // The rename runs in a transaction on f.connection; either it commits before the picture
        // is stored, or the store runs on another connection and waits for the commit.
        auto unit = std::make_unique<data::Transaction>(*f.connection);
        QVERIFY(renaming.rename(rename).renamed());
        admin::ActionResult picture = admin::ActionResult::done();
        if (renameWaiting) {
            std::atomic<bool> finished = false;
            std::thread editor([&] {
                if (auto connection = testing::openConnection(*f.tdb))
                    picture = catalogue::storePicture(*connection, QStringLiteral("OV10012"), QByteArray("NEW"));
                finished = true;
            });
            // As in the booking test: commit and join happen before checking whether the store had
            // blocked, so the thread is always joined.
            const bool waiting = f.tdb->waitForBlockedSessions(1, [&] { return finished.load(); });
            QVERIFY(unit->commit() == data::CommitOutcome::Stored);
            editor.join();
            QVERIFY(waiting);
        } else {
            QVERIFY(unit->commit() == data::CommitOutcome::Stored);
            picture = catalogue::storePicture(*f.connection, QStringLiteral("OV10012"), QByteArray("NEW"));
        }

        QCOMPARE(picture.ok, stored);
        auto pictureOf = [&](const QString &sku) {
            // BINARY makes the SKU match byte-exact rather than follow the column's collation.
            return f.tdb->scalar(QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = BINARY ?"), {sku})
                .toByteArray();
        };
        if (stored) {
            QCOMPARE(pictureOf(QStringLiteral("OV10012")), QByteArray("NEW"));
            return;
        }
        // Refused with the product-gone text. No row is left under the old SKU, and the renamed
        // SKU keeps its OLD picture.
        QCOMPARE(picture.message, catalogue::productGoneForPictureText(QStringLiteral("OV10012")));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_pictures WHERE sku = BINARY 'OV10012'")), 0);
        QCOMPARE(pictureOf(QStringLiteral("OV10012R")), QByteArray("OLD"));
        QVERIFY(!f.connection->inTransaction());
    }
};

// Runs each private slot in declaration order after initTestCase has trusted the loopback server.
QTEST_MAIN(TestProductEditLogic)
#include "tst_producteditlogic.moc"
