/*
 * Tests the .xls writer end to end: each case fills an XlsWorkbook through its sheets, saves it
 * under one temporary folder and reads the file back with testing::readXlsBack, which yields a
 * JSON object of streams, sheets, cells, formats, shapes and pictures. Cells, widths, heights,
 * selection, number formats, long shared-string texts, picture storage and anchoring, and save
 * failures are each checked against what that reader reports. Picture inputs come from small
 * painted images encoded in memory, plus one padded JPEG large enough to change the container's
 * layout.
 */
#include "platform/XlsWorkbook.h"
#include "support/XlsReadBack.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QtTest>

using platform::XlsSheet;
using platform::XlsWorkbook;

namespace {

// Encodes the image in memory under the given Qt format name, so the tests can hand raw file bytes
// to addPicture without touching disk.
QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

/// A picture whose halves differ, so a turned or cut copy shows.
QImage sample(int width, int height)
{
    // Only the top-left quarter is blue, e.g. 60 by 45 pixels of a 120 by 90 sample, so a
    // mirrored, rotated or cropped copy compares unequal.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(200, 30, 30));
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height / 2, QColor(20, 20, 220));
    return image;
}

/// A JPEG of more than 7 MB: comment segments padded in after its start.
QByteArray largeJpeg()
{
    QByteArray jpeg = encoded(sample(64, 48), "JPEG");
    QByteArray padding;
    for (int i = 0; i < 120; ++i) {
        // Each segment is a 4-byte comment marker and length followed by 65533 payload bytes,
        // 65537 bytes in all; 120 of them add 7,864,440 bytes.
        padding.append("\xFF\xFE\xFF\xFF", 4);
        padding.append(QByteArray(65533, char('a' + i % 26)));
    }
    // Offset 2 places the segments right after the two-byte start-of-image marker and ahead of the
    // encoded image, so the file still decodes to the same pixels.
    jpeg.insert(2, padding);
    return jpeg;
}

} // namespace

class TestXlsWorkbook : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole test object; every save writes book.xls in it, replacing the
    // previous case's file.
    QTemporaryDir m_dir;

    // Saves the book and reads it back; an empty object means either step failed, with a warning
    // giving the reported cause, so the comparisons that follow fail.
    QJsonObject writeAndRead(const XlsWorkbook &book)
    {
        const QString path = m_dir.filePath(QStringLiteral("book.xls"));
        QString error;
        if (!book.save(path, &error)) {
            qWarning("save failed: %s", qPrintable(error));
            return {};
        }
        const QJsonObject read = testing::readXlsBack(path, &error);
        if (read.isEmpty())
            qWarning("read back failed: %s", qPrintable(error));
        return read;
    }

private slots:
    void cellsWidthsHeightAndSelection()
    {
        XlsWorkbook book;
        XlsSheet &sheet = book.addSheet(QStringLiteral("Product Request"));
        sheet.setText(0, 0, QStringLiteral("Product_SKU"));
        sheet.setText(1, 0, QStringLiteral("Product_Name"));
        sheet.setText(1, 1, QStringLiteral("Lampe Éclair — 灯"));
        sheet.setText(2, 0, QStringLiteral("Product_Name"));   // shared once
        sheet.setNumber(3, 1, 12.75);
        sheet.setNumber(4, 1, 0);
        sheet.setText(5, 1, QStringLiteral("gone"));
        // Setting an empty text clears the cell written on the line before, so (5, 1) is expected
        // to hold nothing.
        sheet.setText(5, 1, QString());
        // Row 70000 lies past the 65,536 rows an .xls sheet can hold, so this write is expected to
        // leave no trace.
        sheet.setText(70000, 0, QStringLiteral("outside"));
        sheet.setColumnWidth(0, 30);
        sheet.setColumnWidth(1, 100);
        sheet.setRowHeight(18, 30);
        sheet.selectCell(0, 2);

        const QJsonObject read = writeAndRead(book);
        // The compound file is expected to hold a single stream named Workbook.
        QCOMPARE(read.value("streams").toArray(), QJsonArray{QStringLiteral("Workbook")});
        const QJsonObject s = read.value("sheets").toArray().at(0).toObject();
        QCOMPARE(s.value("name").toString(), QStringLiteral("Product Request"));
        QCOMPARE(s.value("cells").toArray().size(), 5);
        QCOMPARE(testing::xlsCell(s, 0, 0), (QJsonObject{{"type", "text"}, {"value", "Product_SKU"}}));
        QCOMPARE(testing::xlsCell(s, 0, 1).value("type").toString(), QStringLiteral("empty"));
        QCOMPARE(testing::xlsCell(s, 1, 1).value("value").toString(), QStringLiteral("Lampe Éclair — 灯"));
        QCOMPARE(testing::xlsCell(s, 2, 0).value("value").toString(), QStringLiteral("Product_Name"));
        QCOMPARE(testing::xlsCell(s, 3, 1), (QJsonObject{{"type", "number"}, {"value", 12.75}}));
        QCOMPARE(testing::xlsCell(s, 4, 1), (QJsonObject{{"type", "number"}, {"value", 0}}));
        // Widths are stored in 1/256 of a character: 30 becomes 7680 and 100 becomes 25600.
        QCOMPARE(s.value("columnWidths").toObject(), (QJsonObject{{"0", 7680}, {"1", 25600}}));
        // Heights are stored in twentieths of a point: 30 becomes 600.
        QCOMPARE(s.value("rowHeights").toObject(), (QJsonObject{{"18", 600}}));
        QCOMPARE(s.value("selection").toObject(), (QJsonObject{{"row", 0}, {"column", 2}}));
        QVERIFY(s.value("shapes").toArray().isEmpty());
        QVERIFY(read.value("pictures").toArray().isEmpty());
    }

    /// Number formats of their own, shared between cells and sheets, one
    /// with a character beyond Latin-1; cells without one stay General.
    void numberFormats()
    {
        XlsWorkbook book;
        const QString money = QStringLiteral("\"\u20AC \"#,##0.00##;\"\u20AC -\"#,##0.00##");
        const QString thousands = QStringLiteral("#,##0");
        XlsSheet &first = book.addSheet(QStringLiteral("One"));
        first.setNumber(0, 0, 1.6325, money);
        first.setNumber(1, 0, 1234.5, money);
        first.setNumber(2, 0, 7);
        first.setNumber(3, 0, 7000, thousands);
        XlsSheet &second = book.addSheet(QStringLiteral("Two"));
        second.setNumber(0, 1, -3, money);

        const QJsonObject read = writeAndRead(book);
        const QJsonObject one = read.value("sheets").toArray().at(0).toObject();
        const QJsonObject two = read.value("sheets").toArray().at(1).toObject();
        QCOMPARE(testing::xlsCell(one, 0, 0), (QJsonObject{{"type", "number"}, {"value", 1.6325}}));
        QCOMPARE(testing::xlsFormat(one, 0, 0), money);
        QCOMPARE(testing::xlsFormat(one, 1, 0), money);
        QCOMPARE(testing::xlsFormat(one, 2, 0), QStringLiteral("General"));
        QCOMPARE(testing::xlsFormat(one, 3, 0), thousands);
        QCOMPARE(testing::xlsCell(two, 0, 1), (QJsonObject{{"type", "number"}, {"value", -3}}));
        QCOMPARE(testing::xlsFormat(two, 0, 1), money);
    }

    /// Texts that span several records of the shared string table.
    void longTexts_data()
    {
        QTest::addColumn<QStringList>("texts");
        // Repeats the piece and cuts the result to exactly length characters, so a piece that does
        // not divide the length ends mid-piece.
        auto repeated = [](const QString &piece, int length) {
            QString text;
            while (text.size() < length)
                text += piece;
            return text.left(length);
        };
        QTest::newRow("20,000 plain characters") << QStringList{repeated(QStringLiteral("Specifications "), 20000)};
        // The euro sign forces this text to be stored wide, two bytes per character, so it crosses
        // record boundaries at a different character count than the plain one.
        QTest::newRow("20,000 characters, some beyond Latin-1")
            << QStringList{repeated(QStringLiteral("Größe € 30 x 40 cm; "), 20000)};
        QStringList many;
        // Odd rows carry a check mark beyond Latin-1, so narrow and wide texts alternate across
        // the table's records.
        for (int i = 0; i < 3000; ++i)
            many << (i % 2 ? QStringLiteral("Zeile %1 ✓").arg(i) : QStringLiteral("row %1").arg(i));
        QTest::newRow("3,000 short texts, narrow and wide") << many;
        // The first record holds 8224 bytes: 8 of counts, 3 of each text's header.
        QTest::newRow("a wide text whose header no longer fits a record")
            << QStringList{repeated(QStringLiteral("x"), 8224 - 8 - 3 - 4), repeated(QStringLiteral("€"), 9000)};
        // In the row above, 8224 − 8 − 3 − 4 = 8209 narrow characters bring the first record to
        // 8220 bytes, leaving 4, one short of the 3-byte header plus a 2-byte character of the
        // wide text; here one character fewer leaves exactly those 5 bytes.
        QTest::newRow("a wide text with room for its header and one character")
            << QStringList{repeated(QStringLiteral("x"), 8224 - 8 - 3 - 5), repeated(QStringLiteral("€"), 9000)};
    }

    void longTexts()
    {
        QFETCH(QStringList, texts);
        XlsWorkbook book;
        XlsSheet &sheet = book.addSheet(QStringLiteral("Texts"));
        for (int i = 0; i < texts.size(); ++i)
            sheet.setText(i, 1, texts.at(i));
        // A number after the last text checks that the cell records written after a long string
        // table still read back.
        sheet.setNumber(texts.size(), 1, 7);

        const QJsonObject s = writeAndRead(book).value("sheets").toArray().at(0).toObject();
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(testing::xlsCell(s, i, 1).value("value").toString(), texts.at(i));
        QCOMPARE(testing::xlsCell(s, int(texts.size()), 1).value("value").toDouble(), 7.0);
    }

    void textLongerThanACellHoldsIsCut()
    {
        XlsWorkbook book;
        book.addSheet(QStringLiteral("S")).setText(0, 0, QString(40000, QLatin1Char('z')));
        const QJsonObject s = writeAndRead(book).value("sheets").toArray().at(0).toObject();
        // The 40,000-character text is expected back cut to XlsSheet::MaxTextLength characters
        // rather than refused.
        QCOMPARE(testing::xlsCell(s, 0, 0).value("value").toString(), QString(XlsSheet::MaxTextLength, QLatin1Char('z')));
    }

    void pictures_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QString>("kind");
        // storedAsGiven marks inputs whose bytes must come back unchanged; for the others only the
        // decoded pixels are compared.
        QTest::addColumn<bool>("storedAsGiven");
        // needsDifat marks a stream too large for the compound file's header to list all its FAT
        // sectors: the header lists 109, and with 512-byte sectors each covers 128 sectors,
        // 7,143,424 bytes in all.
        QTest::addColumn<bool>("needsDifat");
        QTest::newRow("JPEG") << encoded(sample(120, 90), "JPEG") << "jpeg" << true << false;
        QTest::newRow("PNG") << encoded(sample(120, 90), "PNG") << "png" << true << false;
        // BMP is expected to be converted to PNG, so its bytes differ and only its pixels are
        // compared.
        QTest::newRow("BMP becomes PNG") << encoded(sample(33, 21), "BMP") << "png" << false << false;
        QTest::newRow("JPEG above 7 MB") << largeJpeg() << "jpeg" << true << true;
    }

    void pictures()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QString, kind);
        QFETCH(bool, storedAsGiven);
        QFETCH(bool, needsDifat);

        XlsWorkbook book;
        XlsSheet &sheet = book.addSheet(QStringLiteral("Product Request"));
        sheet.setText(0, 0, QStringLiteral("Product_SKU"));
        sheet.setColumnWidth(0, 30);
        QVERIFY(sheet.addPicture(0, 2, picture));

        const QJsonObject read = writeAndRead(book);
        QCOMPARE(read.value("difatSectors").toInt() > 0, needsDifat);
        const QJsonArray pictures = read.value("pictures").toArray();
        QCOMPARE(pictures.size(), 1);
        QCOMPARE(pictures.at(0).toObject().value("kind").toString(), kind);
        const QByteArray stored = testing::xlsPictureBytes(read, 0);
        if (storedAsGiven)
            QCOMPARE(stored, picture);
        // Both sides are decoded and brought to one pixel format, so a PNG made from a BMP still
        // matches the BMP's own pixels.
        QCOMPARE(QImage::fromData(stored).convertToFormat(QImage::Format_RGB32),
                 QImage::fromData(picture).convertToFormat(QImage::Format_RGB32));

        const QJsonObject s = read.value("sheets").toArray().at(0).toObject();
        const QJsonArray shapes = s.value("shapes").toArray();
        QCOMPARE(shapes.size(), 1);
        const QJsonObject shape = shapes.at(0).toObject();
        // Pictures are numbered from 1 in the shape, so the only picture is 1.
        QCOMPARE(shape.value("picture").toInt(), 1);
        QCOMPARE(shape.value("column").toInt(), 2);
        QCOMPARE(shape.value("row").toInt(), 0);
        // Zero offsets put the picture's corner on the corner of the cell at column 2, row 0.
        QCOMPARE(shape.value("dx").toInt(), 0);
        QCOMPARE(shape.value("dy").toInt(), 0);
        // The text cell next to the picture must survive the drawing records.
        QCOMPARE(testing::xlsCell(s, 0, 0).value("value").toString(), QStringLiteral("Product_SKU"));
    }

    void pictureAtItsOwnSize()
    {
        // 64-pixel columns and 17-pixel rows: 200 x 60 pixels end in column
        // 2 + 3 (8 pixels in) and row 3 (9 pixels in).
        XlsWorkbook book;
        XlsSheet &sheet = book.addSheet(QStringLiteral("S"));
        QVERIFY(sheet.addPicture(0, 2, encoded(sample(200, 60), "PNG")));
        const QJsonObject shape =
            writeAndRead(book).value("sheets").toArray().at(0).toObject().value("shapes").toArray().at(0).toObject();
        QCOMPARE(shape.value("endColumn").toInt(), 5);
        QCOMPARE(shape.value("endRow").toInt(), 3);
    }

    void notAPictureIsRefused()
    {
        XlsWorkbook book;
        XlsSheet &sheet = book.addSheet(QStringLiteral("S"));
        QVERIFY(!sheet.addPicture(0, 2, QByteArray("%PDF-1.4 not a picture")));
        // Empty input is refused as well, and neither refused call may leave a picture behind.
        QVERIFY(!sheet.addPicture(0, 2, QByteArray()));
        QVERIFY(sheet.pictures().empty());
    }

    void saveReportsAFolderItCannotWrite()
    {
        XlsWorkbook book;
        book.addSheet(QStringLiteral("S")).setText(0, 0, QStringLiteral("x"));
        QString error;
        // The missing subfolder is never created, so save must fail and fill error.
        QVERIFY(!book.save(m_dir.filePath(QStringLiteral("missing/book.xls")), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(TestXlsWorkbook)
#include "tst_xlsworkbook.moc"
