/*
 * Checks the request workbook writer end to end. Each sheet case fills a RequestValues from
 * lamp(), writes an .xls into a temporary folder and reads it back as JSON through
 * testing::readXlsBack. It then compares cells, number formats, column widths, row heights, the
 * selection and the embedded picture. Other cases pin the two file-name helpers, the export flow
 * with its chooser hook and the platform answerer, and the real save dialog caught through
 * ModalGuard. cleanup() resets the chooser and the answerer after every test function, so a hook
 * set by one case cannot reach the next.
 */
#include "requests/RequestWorkbook.h"

#include "data/Money.h"
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/XlsReadBack.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using requests::RequestValues;

namespace {

// Serialises the image into an in-memory buffer in the named Qt image format and returns the
// bytes. The result of save is not checked, so the caller gets whatever the buffer holds.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// A 90 x 60 picture filled with one colour, with a single blue pixel at the top-left corner,
// encoded in the given format. sheet_data and exportProposesAndAppends take their picture bytes
// from here.
QByteArray picture(const char *format)
{
    QImage image(90, 60, QImage::Format_RGB32);
    image.fill(QColor(240, 200, 10));
    image.setPixelColor(0, 0, Qt::blue);
    return encoded(image, format);
}

/// A JPEG of more than 7 MB: comment segments padded in after its start.
QByteArray largeJpeg()
{
    // Starts from the small encoded JPEG that picture() makes, before any padding is added.
    QByteArray jpeg = picture("JPEG");
    QByteArray padding;
    // Each pass adds 4 + 65533 = 65537 bytes, so 120 passes add 7,864,440 bytes. That puts the
    // result above 7 MB whatever size the encoded image has.
    for (int i = 0; i < 120; ++i) {
        padding.append("\xFF\xFE\xFF\xFF", 4);
        padding.append(QByteArray(65533, 'p'));
    }
    // Inserting at offset 2 keeps the first two bytes of the encoded JPEG in front of all the
    // padding.
    jpeg.insert(2, padding);
    return jpeg;
}

// The baseline request. The expected list in sheet() repeats these values in row order, so a
// change here needs the same change there.
RequestValues lamp()
{
    RequestValues v;
    v.sku = QStringLiteral("Z00042");
    v.productName = QStringLiteral("Lamp");
    v.hsCode = QStringLiteral("9405.20");
    v.weight = 1.25;
    v.price = 19.5;
    v.minimumQuantity = QStringLiteral("500");
    v.countryOfProduction = QStringLiteral("China");
    v.supplier = QStringLiteral("Light & Co, +86 20 1234");
    v.quantityOrdered = 2000.0;
    v.productionTime = QStringLiteral("6 weeks");
    v.deliveryTime = QStringLiteral("8 weeks");
    v.cardboxSize = QStringLiteral("40x30x30");
    v.cardboxQuantity = QStringLiteral("12");
    v.cardboxWeight = QStringLiteral("15 kg");
    v.palletQuantity = QStringLiteral("480");
    v.palletSize = QStringLiteral("120x80");
    v.palletWeight = 600.0;
    v.specifications = QStringLiteral("Brass, 230 V");
    return v;
}

// The column-0 text of the sheet, one label per row from 0 to 18. sheet() checks every row against
// this list.
const QStringList labels = {
    "Product_SKU", "Product_Name", "HS_code", "Product_weight", "Price", "Minimum order quantity",
    "Country of Production", "Supplier & Contact details", "Total ordered quantity", "Production Time",
    "Delivery Time", "Product Unit", "Size Cardboard box", "Quantity per Cardboard box", "Weight per Cardboard box",
    "Quantity per pallet", "Size Pallet", "Weight Pallet", "Specifications/Content/Details",
};

} // namespace

class TestRequestWorkbook : public QObject
{
    Q_OBJECT

private:
    // One folder for the whole test object, deleted with it. Cases reuse the same file names, so
    // each write replaces the file of an earlier case.
    QTemporaryDir m_dir;

private slots:
    // Qt Test runs this after every test function. Passing empty hooks puts back the default
    // chooser and answerer.
    void cleanup()
    {
        requests::setRequestWorkbookChooser({});
        platform::setAnswerer({});
    }

    // Each row varies only the SKU, the specification and the picture. pictureKind is the kind the
    // read-back must report, and it is empty when no picture is expected.
    void sheet_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QString>("specifications");
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("pictureKind");

        QTest::newRow("no picture") << "Z00042" << "Brass, 230 V" << QByteArray() << "";
        QTest::newRow("JPEG, SKU to be decided") << "T.B.D." << "Brass, 230 V" << picture("JPEG") << "jpeg";
        QTest::newRow("PNG") << "Z00042" << "Brass, 230 V" << picture("PNG") << "png";
        QTest::newRow("picture above 7 MB") << "Z00042" << "Brass, 230 V" << largeJpeg() << "jpeg";
        // Repeats a phrase containing the non-ASCII characters Ø and an em dash until the text
        // reaches at least 20,000 characters. left(20000) then cuts it to exactly that length.
        QString spec;
        while (spec.size() < 20000)
            spec += QStringLiteral("Messing, 230 V, Ø 30 cm — ");
        QTest::newRow("20,000-character specification") << "Z00042" << spec.left(20000) << QByteArray() << "";
    }

    void sheet()
    {
        QFETCH(QString, sku);
        QFETCH(QString, specifications);
        QFETCH(QByteArray, picture);
        QFETCH(QString, pictureKind);

        RequestValues values = lamp();
        values.sku = sku;
        values.specifications = specifications;
        values.picture = picture;
        const QString path = m_dir.filePath(QStringLiteral("request.xls"));
        QString error;
        // Passing &error lets a failed write or read-back show the writer's own message in the
        // test log.
        QVERIFY2(requests::writeRequestWorkbook(values, path, &error), qPrintable(error));
        const QJsonObject book = testing::readXlsBack(path, &error);
        QVERIFY2(!book.isEmpty(), qPrintable(error));

        const QJsonArray sheets = book.value("sheets").toArray();
        QCOMPARE(sheets.size(), 1);
        const QJsonObject s = sheets.at(0).toObject();
        QCOMPARE(s.value("name").toString(), QStringLiteral("Product Request"));
        for (int row = 0; row < labels.size(); ++row)
            QCOMPARE(testing::xlsCell(s, row, 0), (QJsonObject{{"type", "text"}, {"value", labels.at(row)}}));

        auto text = [](const QString &t) { return QJsonObject{{"type", "text"}, {"value", t}}; };
        auto number = [](double n) { return QJsonObject{{"type", "number"}, {"value", n}}; };
        // The SKU "T.B.D." must come out as an empty cell rather than text. Fields held as doubles
        // come out as number cells. Row 11, "PIECE", is filled by the writer itself and not taken
        // from the values.
        const QList<QJsonObject> expected = {
            sku == "T.B.D." ? QJsonObject{{"type", "empty"}, {"value", ""}} : text(sku),
            text("Lamp"), text("9405.20"), number(1.25), number(19.5), text("500"), text("China"),
            text("Light & Co, +86 20 1234"), number(2000), text("6 weeks"), text("8 weeks"), text("PIECE"),
            text("40x30x30"), text("12"), text("15 kg"), text("480"), text("120x80"), number(600),
            text(specifications),
        };
        for (int row = 0; row < expected.size(); ++row)
            QCOMPARE(testing::xlsCell(s, row, 1), expected.at(row));
        // The price shows as money; the other numbers as they are.
        QCOMPARE(testing::xlsFormat(s, 4, 1), data::priceNumberFormat());
        // Rows 3, 8 and 17 are the weight, the ordered quantity and the pallet weight, the number
        // cells other than the price.
        for (int row : {3, 8, 17})
            QCOMPARE(testing::xlsFormat(s, row, 1), QStringLiteral("General"));
        QCOMPARE(s.value("cells").toArray().size(), 19);

        // Only columns 0 and 1 get a width, and only row 18, the specifications row, gets a
        // height. The selection is the cell at row 0, column 2, where the picture shape is also
        // anchored.
        QCOMPARE(s.value("columnWidths").toObject(), (QJsonObject{{"0", 7680}, {"1", 25600}}));
        QCOMPARE(s.value("rowHeights").toObject(), (QJsonObject{{"18", 600}}));
        QCOMPARE(s.value("selection").toObject(), (QJsonObject{{"row", 0}, {"column", 2}}));

        const QJsonArray shapes = s.value("shapes").toArray();
        // Without a picture the workbook must hold neither a shape nor a picture entry, and there
        // is nothing left to check.
        if (pictureKind.isEmpty()) {
            QVERIFY(shapes.isEmpty());
            QVERIFY(book.value("pictures").toArray().isEmpty());
            return;
        }
        QCOMPARE(shapes.size(), 1);
        QCOMPARE(shapes.at(0).toObject().value("column").toInt(), 2);
        QCOMPARE(shapes.at(0).toObject().value("row").toInt(), 0);
        QCOMPARE(book.value("pictures").toArray().at(0).toObject().value("kind").toString(), pictureKind);
        // The stored bytes must equal the input byte for byte, the padded 7 MB JPEG included, so
        // the writer must neither re-encode nor shrink the picture.
        QCOMPARE(testing::xlsPictureBytes(book, 0), picture);
    }

    // The weight is a QVariant. A double stays a number, and a zero stays the number 0 rather than
    // an empty cell. Text is trimmed and parsed (" 2.75 " gives 2.75), text that does not parse
    // stays text, and both a null variant and an empty QString give an empty cell.
    void numbersAsTheyStand_data()
    {
        QTest::addColumn<QVariant>("weight");
        QTest::addColumn<QJsonObject>("cell");
        QTest::newRow("number") << QVariant(0.5) << QJsonObject{{"type", "number"}, {"value", 0.5}};
        QTest::newRow("zero") << QVariant(0.0) << QJsonObject{{"type", "number"}, {"value", 0}};
        QTest::newRow("typed text") << QVariant(QStringLiteral(" 2.75 ")) << QJsonObject{{"type", "number"}, {"value", 2.75}};
        QTest::newRow("not a number") << QVariant(QStringLiteral("about 3 kg"))
                                      << QJsonObject{{"type", "text"}, {"value", "about 3 kg"}};
        QTest::newRow("null") << QVariant() << QJsonObject{{"type", "empty"}, {"value", ""}};
        QTest::newRow("empty text") << QVariant(QString()) << QJsonObject{{"type", "empty"}, {"value", ""}};
    }

    void numbersAsTheyStand()
    {
        QFETCH(QVariant, weight);
        QFETCH(QJsonObject, cell);
        RequestValues values = lamp();
        values.weight = weight;
        const QString path = m_dir.filePath(QStringLiteral("numbers.xls"));
        QVERIFY(requests::writeRequestWorkbook(values, path));
        const QJsonObject s = testing::readXlsBack(path).value("sheets").toArray().at(0).toObject();
        // Row 3, column 1 holds the weight value.
        QCOMPARE(testing::xlsCell(s, 3, 1), cell);
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("productName");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("plain") << "Lamp" << "Lamp.xls";
        // Each of / : " < > ? becomes an underscore, while spaces and Ø stay, and ".xls" is added.
        // Traced: "W:" becomes "W_", each quote becomes "_", and "<new>?" becomes "_new__".
        QTest::newRow("characters a file name cannot hold") << "Lamp 40/60 W: \"Ø\" <new>?" << "Lamp 40_60 W_ _Ø_ _new__.xls";
    }

    void fileNames()
    {
        QFETCH(QString, productName);
        QFETCH(QString, proposed);
        QCOMPARE(requests::proposedWorkbookName(productName), proposed);
    }

    void savedName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("saved");
        // ".xls" is added unless the name already ends in it in any letter case. "offer.xlsx" and
        // "offer.xls.old" do not end in it, so each gains a further ".xls".
        QTest::newRow("no extension") << "offer" << "offer.xls";
        QTest::newRow("upper case") << "OFFER.XLS" << "OFFER.XLS";
        QTest::newRow("another format's extension") << "offer.xlsx" << "offer.xlsx.xls";
        QTest::newRow(".xls inside the name") << "offer.xls.old" << "offer.xls.old.xls";
    }

    void savedName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, saved);
        QCOMPARE(requests::workbookFileName(chosen), saved);
    }

    // The current directory is switched to an empty folder, so the final check can show that
    // exporting leaves no file there, hidden files included.
    void exportProposesAndAppends()
    {
        QTemporaryDir work;
        const QString before = QDir::currentPath();
        QDir::setCurrent(work.path());
        QString proposed;
        requests::setRequestWorkbookChooser([&](QWidget *, const QString &p) {
            proposed = p;
            // The chooser returns a name without an extension, and the export must add ".xls" to
            // it.
            return m_dir.filePath(QStringLiteral("offer"));
        });
        RequestValues values = lamp();
        values.picture = picture("JPEG");
        const auto result = requests::exportRequestWorkbook(nullptr, values);
        // The directory is restored before any QCOMPARE, because a failing comparison returns from
        // the function at once and would leave it changed.
        QDir::setCurrent(before);

        QCOMPARE(proposed, QStringLiteral("Lamp.xls"));
        QVERIFY(!result.cancelled);
        QVERIFY(result.error.isEmpty());
        QCOMPARE(result.fileName, m_dir.filePath(QStringLiteral("offer.xls")));
        QVERIFY(!testing::readXlsBack(result.fileName).isEmpty());
        QVERIFY(QDir(work.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    }

    void exportCancelledWritesNothing()
    {
        // No chooser is set here, because cleanup cleared it, so the export asks through the
        // platform prompt. The answerer returns -1 for the "saveFile" prompt and 0 for any other.
        platform::setAnswerer([](const platform::Prompt &p) { return p.kind == "saveFile" ? -1 : 0; });
        const auto result = requests::exportRequestWorkbook(nullptr, lamp());
        QVERIFY(result.cancelled);
        QVERIFY(result.fileName.isEmpty());
    }

    void exportReportsAFileItCannotWrite()
    {
        // The chosen path lies in a folder that does not exist, so the write fails. The result is
        // then not marked as cancelled and carries an error text.
        requests::setRequestWorkbookChooser(
            [&](QWidget *, const QString &) { return m_dir.filePath(QStringLiteral("no such folder/offer")); });
        const auto result = requests::exportRequestWorkbook(nullptr, lamp());
        QVERIFY(!result.cancelled);
        QVERIFY(!result.error.isEmpty());
    }

    void saveDialog()
    {
        // The guard catches the first modal window that appears. The handler records what the file
        // dialog shows and then closes it, which leaves the chooser with an empty result.
        testing::ModalGuard guard;
        QString acceptLabel;
        QStringList filters;
        QStringList selected;
        testing::whenModalShows([&](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (dialog) {
                acceptLabel = dialog->labelText(QFileDialog::Accept);
                filters = dialog->nameFilters();
                selected = dialog->selectedFiles();
            }
            modal->close();
        });
        // If the modal is not a QFileDialog, the three captured values stay empty and the
        // comparisons that follow fail.
        QVERIFY(requests::chooseRequestWorkbookFile(nullptr, QStringLiteral("Lamp.xls")).isEmpty());
        QCOMPARE(acceptLabel, QStringLiteral("Export"));
        QCOMPARE(filters, QStringList{QStringLiteral("Excel (*.xls)")});
        QCOMPARE(selected.size(), 1);
        // Only the file name is pinned: the proposed name must be preselected, whatever folder the
        // dialog starts in.
        QVERIFY(selected.at(0).endsWith(QStringLiteral("/Lamp.xls")));
    }
};

// The widget-based main is needed because saveDialog shows a real QFileDialog.
QTEST_MAIN(TestRequestWorkbook)
#include "tst_requestworkbook.moc"
