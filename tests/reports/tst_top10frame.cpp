/*
 * Drives the product ranking tab TfrmTop10 the way a user would, through its region, period and
 * order boxes, its grid, product picture and email button, on a ReportsFixture tenant. Each test
 * logs a user in, adds orders and order lines dated relative to the fixed clock Now, and opens the
 * frame through openFrame. openFrame sets a session with that clock and an "EUR" money formatter,
 * shows the frame, calls Initialize and attaches a model tester. The tests then change the boxes
 * and check the model, the texts the grid shows, the title and the prompts the fixture records.
 * The email test swaps in a fake MailComposer and reads the attached workbook back through a
 * python3 script with openpyxl.
 */
#include "data/Dataset.h"
#include "platform/MailComposer.h"
#include "reports/ReportOutput.h"
#include "reports/Top10Frame.h"
#include "ui/common/CurrentTheme.h"

#include "ReportsFixture.h"
#include "support/TestTheme.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using reports::TfrmTop10;
using testing::ReportsFixture;

namespace {

// A fixed clock, so line dates written as Now.addDays(n) fall inside or outside the period windows
// the same way on every run.
const QDateTime Now(QDate(2026, 7, 31), QTime(15, 30));

// Encodes a solid 40×30 image as JPEG bytes, ready to store as a product picture.
QByteArray jpeg(const QColor &colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

/// Every row of the first sheet, each cell as its text.
const char *readerScript = R"(
import sys, json, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
print(json.dumps([["" if c.value is None else str(c.value) for c in row] for row in ws.iter_rows()]))
)";

// Passes the script and the workbook path to python3 and waits up to 60 seconds. On a timeout or a
// nonzero exit it logs stderr and returns an empty array, which then fails the size check.
QJsonArray readWorkbook(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(readerScript), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("reader failed: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

// Members are destroyed in reverse order, so the tester goes before the frame whose model it
// watches.
struct Frame {
    std::unique_ptr<TfrmTop10> frame;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

Frame openFrame(ReportsFixture &f)
{
    Frame fr;
    fr.frame = std::make_unique<TfrmTop10>(*f.md);
    // The formatter prints values with two decimals, so 1851 shows as "EUR 1851.00".
    fr.frame->setSession({[] { return Now; }, [](double v) { return QStringLiteral("EUR %1").arg(v, 0, 'f', 2); }});
    fr.frame->show();
    fr.frame->Initialize();
    fr.tester = std::make_unique<QAbstractItemModelTester>(fr.frame->model(),
                                                           QAbstractItemModelTester::FailureReportingMode::QtTest);
    return fr;
}

QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

/// The grid's rows as their shown texts, cells joined by "|".
QStringList shown(const TfrmTop10 &frame)
{
    QStringList out;
    const QAbstractItemModel *m = frame.Top10View->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data(reports::DisplayTextRole).toString();
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

} // namespace

/// The ranking tab driven as a manager uses it, on a real tenant.
class TestTop10Frame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }
    void opensOnTheUsersRegions();
    void boxesResortAndRefocus();
    void pictureOfTheFocusedRowOpensItsSheet();
    void emailsTheRankingAsShown();
};

void TestTop10Frame::opensOnTheUsersRegions()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    // The manager is logged in with regions 3 and "7". The region box then offers "Multiple
    // Regions" first and opens on it.
    const int me = f.logIn(QStringLiteral("manager"), 3, QStringLiteral("7"));
    f.addLine(f.addOrder(me, 3), QStringLiteral("AB-1"), 1234, QStringLiteral("S"), Now.addDays(-2), 1.5);
    f.addLine(f.addOrder(me, 7), QStringLiteral("CD-2"), 3, QStringLiteral("S"), Now.addDays(-40));
    // EF-3's order is in region 105, outside the user's regions, and CD-2's line is 40 days old.
    // So the default 30-day window shows AB-1 alone, at 1234 × 1.5 = 1851.
    f.addLine(f.addOrder(me, 105), QStringLiteral("EF-3"), 5, QStringLiteral("S"), Now.addDays(-3));

    Frame fr = openFrame(f);
    TfrmTop10 &frame = *fr.frame;
    QCOMPARE(items(frame.RegionBox), (QStringList{"Multiple Regions", "Belgium", "Netherlands"}));
    QCOMPARE(frame.RegionBox->currentText(), QStringLiteral("Multiple Regions"));
    QCOMPARE(frame.PeriodEdit->currentText(), QStringLiteral("Last 30 days"));
    QCOMPARE(frame.OrderEdit->currentText(), QStringLiteral("Quantity sold"));
    QStringList headers;
    for (int c = 0; c < frame.model()->columnCount(); ++c)
        headers << frame.model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"SKU", "Product Name", "# of orders", "quantity", "Value"}));
    QCOMPARE(shown(frame), QStringList{"AB-1|AB-1 name|1| 1,234|EUR 1851.00"});

    // Widening to 90 days brings CD-2 in. Choosing Netherlands then leaves only CD-2 of the region
    // 7 order, 3 pieces for 7.50.
    frame.PeriodEdit->setCurrentText(QStringLiteral("Last 90 days"));
    QCOMPARE(frame.model()->rowCount(), 2);
    frame.RegionBox->setCurrentText(QStringLiteral("Netherlands"));
    QCOMPARE(shown(frame), QStringList{"CD-2|CD-2 name|1| 3|EUR 7.50"});
    QCOMPARE(frame.reportTitle(), QStringLiteral("Product Ranking Report - Quantity sold - Last 90 days - Netherlands"));
    // None of these steps raises a prompt.
    QVERIFY(f.prompts.isEmpty());
}

void TestTop10Frame::boxesResortAndRefocus()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    // Region 0 gives the "All Regions" entry. B has one line of 9, and A has two lines of 1 in the
    // same order.
    const int me = f.logIn(QStringLiteral("boss"), 0);
    const int order = f.addOrder(me, 3);
    f.addLine(order, QStringLiteral("B"), 9, QStringLiteral("S"), Now.addDays(-1));
    f.addLine(order, QStringLiteral("A"), 1, QStringLiteral("S"), Now.addDays(-1));
    f.addLine(order, QStringLiteral("A"), 1, QStringLiteral("S"), Now.addDays(-1));

    Frame fr = openFrame(f);
    TfrmTop10 &frame = *fr.frame;
    QCOMPARE(frame.RegionBox->itemText(0), QStringLiteral("All Regions"));
    QCOMPARE(frame.Top10View->currentIndex().row(), 0);
    // After a re-sort the focus returns to row 0, whichever row was current before.
    frame.Top10View->setCurrentIndex(frame.model()->index(1, 0));
    frame.OrderEdit->setCurrentText(QStringLiteral("Number of Orders"));
    // By number of orders A leads with two lines to B's one. By quantity B leads with 9 to A's 2.
    QCOMPARE(frame.model()->fieldValue(0, QStringLiteral("order_item_sku")).toString(), QStringLiteral("A"));
    QCOMPARE(frame.Top10View->currentIndex().row(), 0);
    frame.OrderEdit->setCurrentText(QStringLiteral("Quantity sold"));
    QCOMPARE(frame.model()->fieldValue(0, QStringLiteral("order_item_sku")).toString(), QStringLiteral("B"));
}

void TestTop10Frame::pictureOfTheFocusedRowOpensItsSheet()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("boss"), 0);
    const int order = f.addOrder(me, 3);
    // PIC sells 5 and BARE 1, so PIC is row 0 and focused on opening. Only PIC has a product row
    // and a stored picture.
    f.addLine(order, QStringLiteral("PIC"), 5, QStringLiteral("S"), Now.addDays(-1));
    f.addLine(order, QStringLiteral("BARE"), 1, QStringLiteral("S"), Now.addDays(-1));
    f.addProduct(QStringLiteral("PIC"), 3);
    f.tdb.insert(QStringLiteral("jos_qel_pictures"),
                 {{QStringLiteral("sku"), QStringLiteral("PIC")}, {QStringLiteral("picture"), jpeg(Qt::red)}});

    Frame fr = openFrame(f);
    TfrmTop10 &frame = *fr.frame;
    QVERIFY(!frame.ProductPicture->pixmap().isNull());
    // Clicking the picture raises one "productDetail" prompt whose text is the focused SKU.
    QTest::mouseClick(frame.ProductPicture, Qt::LeftButton);
    QCOMPARE(f.prompts.size(), 1);
    QCOMPARE(f.prompts.first().kind, QStringLiteral("productDetail"));
    QCOMPARE(f.prompts.first().text, QStringLiteral("PIC"));

    // Moving to BARE, which has no picture, clears the pixmap.
    frame.Top10View->setCurrentIndex(frame.model()->index(1, 0));
    QVERIFY(frame.ProductPicture->pixmap().isNull());
}

void TestTop10Frame::emailsTheRankingAsShown()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("boss"), 0);
    f.addLine(f.addOrder(me, 7), QStringLiteral("AB-1"), 1234, QStringLiteral("S"), Now.addDays(-2), 1.5);
    QList<platform::MailDraft> drafts;
    QJsonArray attached;
    // The fake records each draft and reads its workbook during the send, then reports success.
    platform::MailComposer::setFake([&](const platform::MailDraft &draft) {
        drafts << draft;
        attached = readWorkbook(draft.attachment);
        return platform::MailResult{true, {}};
    });

    Frame fr = openFrame(f);
    TfrmTop10 &frame = *fr.frame;
    frame.RegionBox->setCurrentText(QStringLiteral("Netherlands"));
    frame.OrderEdit->setCurrentText(QStringLiteral("Value sold"));
    QTest::mouseClick(frame.btnEmail, Qt::LeftButton);
    // Clearing the fake after the click restores MailComposer's normal sending.
    platform::MailComposer::setFake({});

    QCOMPARE(drafts.size(), 1);
    // The title joins the report name, order box, period box and region box with " - ".
    const QString title = QStringLiteral("Product Ranking Report - Value sold - Last 30 days - Netherlands");
    // The subject is the title with the stamp right behind it.
    QVERIFY2(QRegularExpression(QStringLiteral("^") + QRegularExpression::escape(title)
                                + QStringLiteral("\\d\\d-\\d\\d-\\d{4} \\d{6}$"))
                 .match(drafts.first().subject)
                 .hasMatch(),
             qPrintable(drafts.first().subject));
    QCOMPARE(drafts.first().body, QStringLiteral("Please find attached your Excel Ranking report.\r\n"));
    // The attachment is the title with ".XLSX", while the subject adds the stamp and the output's
    // title stays the bare title.
    QCOMPARE(QFileInfo(drafts.first().attachment).fileName(), title + QStringLiteral(".XLSX"));
    QCOMPARE(frame.output()->title(), title);
    // The workbook holds the texts the grid shows.
    QCOMPARE(attached.size(), 2);
    // Row 0 of the sheet holds the headers and row 1 the AB-1 line, including the padded quantity
    // and the "EUR" value.
    QCOMPARE(attached.at(1).toArray(), (QJsonArray{"AB-1", "AB-1 name", "1", " 1,234", "EUR 1851.00"}));
    // The button is enabled again once the email has gone.
    QVERIFY(frame.btnEmail->isEnabled());
}

QTEST_MAIN(TestTop10Frame)
#include "tst_top10frame.moc"
