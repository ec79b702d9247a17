/*
 * Tests the PDF viewer dialog using a one-page PDF that is built in memory once and then opened
 * either from a temporary file or as stored bytes in TdlgPDFView. Each test checks the loaded
 * document, the view's zoom mode, whether saving is enabled, and which colours and fonts the
 * dialog takes on. Saving is driven by swapping in a file chooser through
 * ui::setPdfSaveFileChooser and a scripted prompt answerer through platform::setAnswerer. cleanup
 * clears both hooks after every test. The naming rule pdfSaveName is checked directly as a table
 * and again end to end through the save button, and the last test reads the stored document of a
 * request seeded in a test database.
 */
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "support/TestTheme.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/PdfViewDialog.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using testing::testTheme;

/// A one-page PDF with a black block in its upper half.
QByteArray onePagePdf()
{
    // The writer targets a QBuffer over the returned array, so the PDF never touches the disk.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner scope ends the painter and then the writer before returning, so the finished
        // PDF is flushed into bytes first.
        QPdfWriter writer(&buffer);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        // The viewport is in the writer's device units; the black block fills rows 0 to height/2,
        // which gives the viewer test plenty of dark pixels to find.
        const QRect page = painter.viewport();
        painter.fillRect(QRect(0, 0, page.width(), page.height() / 2), Qt::black);
        painter.drawText(QPoint(100, page.height() - 200), QStringLiteral("Request"));
    }
    return bytes;
}

// Samples every fourth pixel in each direction and counts those with grey level below 40. More
// than 100 dark samples counts as the black block being drawn; a 400x300 viewport gives 100x75 =
// 7500 samples.
bool showsDarkPixels(QWidget *w)
{
    const QImage image = w->grab().toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            if (qGray(image.pixel(x, y)) < 40)
                ++dark;
    return dark > 100;
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array, so a missing file fails the comparison
    // instead of aborting the test.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

/// The PDF viewer: a chosen file or the stored document of a request, and
/// "Save to disk" for the stored one.
class TestPdfViewDialog : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase and read by every test that needs a valid document.
    QByteArray m_pdf;

private slots:
    void initTestCase()
    {
        m_pdf = onePagePdf();
        // Guards the fixture, so a writer that produced no PDF fails here rather than confusingly
        // in later tests.
        QVERIFY(m_pdf.startsWith("%PDF"));
        ui::setCurrentTheme(testTheme());
    }
    void cleanup()
    {
        // The hooks are lambdas capturing a finished test's locals by reference, so they are
        // cleared before the next test can call them.
        platform::setAnswerer({});
        ui::setPdfSaveFileChooser({});
    }

    void saveName_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // The extension check ignores case and looks only at the end: "x.pdf.bak" is kept as it
        // is, while "mypdf" gets ".PDF" because "pdf" without the dot does not count.
        QTest::newRow("no extension") << "report" << "report.PDF";
        QTest::newRow("lower-case extension kept") << "Report.pdf" << "Report.pdf";
        QTest::newRow("upper-case extension kept") << "REPORT.PDF" << "REPORT.PDF";
        QTest::newRow(".pdf inside the name kept") << "x.pdf.bak" << "x.pdf.bak";
        QTest::newRow("pdf without the dot") << "mypdf" << "mypdf.PDF";
        // The name is cut before the extension is added: 300 letters become 255, and ".PDF" brings
        // the total to 259.
        QTest::newRow("cut to 255 first") << QString(300, QLatin1Char('a')) << QString(255, QLatin1Char('a')) + ".PDF";
    }
    void saveName()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(ui::pdfSaveName(chosen), written);
    }

    void showsAFileFitToWidthWithoutSaving()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("upload.pdf"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(m_pdf);
        f.close();

        ui::TdlgPDFView dialog(nullptr, testTheme());
        QString error;
        // loadFile fills the error text on failure, and QVERIFY2 prints it.
        QVERIFY2(dialog.loadFile(path, &error), qPrintable(error));
        QCOMPARE(dialog.document->pageCount(), 1);
        QCOMPARE(dialog.PdfView->document(), dialog.document);
        QCOMPARE(dialog.PdfView->zoomMode(), QPdfView::ZoomMode::FitToWidth);
        // A chosen file cannot be saved from here; only the stored-document mode enables the
        // second button.
        QVERIFY(!dialog.cxButton2->isEnabled());
        // The panel keeps its own colours; only OK takes the theme.
        QVERIFY(dialog.Panel->startColor() != QColor("#800000"));
        QCOMPARE(dialog.cxButton1->palette().color(QPalette::Button), QColor("#404337"));
        // Unlike the stored mode, file mode sets no hotColor property on the save button.
        QVERIFY(!dialog.cxButton2->property("hotColor").isValid());

        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Rendering happens after the window is exposed, so QTRY polls the viewport for up to five
        // seconds until the block appears.
        QTRY_VERIFY_WITH_TIMEOUT(showsDarkPixels(dialog.PdfView->viewport()), 5000);
    }

    void storedDocumentIsThemedAndSavable()
    {
        ui::TdlgPDFView dialog(nullptr, testTheme());
        // Stored mode enables saving and themes the panel and the save button, unlike file mode
        // above.
        QVERIFY(dialog.loadStored(m_pdf));
        QCOMPARE(dialog.document->pageCount(), 1);
        QVERIFY(dialog.cxButton2->isEnabled());
        QCOMPARE(dialog.Panel->startColor(), QColor("#800000"));
        QCOMPARE(dialog.Panel->stopColor(), QColor("#FF0000"));
        QCOMPARE(dialog.cxButton2->property("hotColor").value<QColor>(), QColor("#F0B400"));
        QCOMPARE(dialog.cxButton2->font().family(), QStringLiteral("Arial"));
    }

    void brokenDocumentsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // One row lacks the PDF header; the other has the header but breaks off after the first
        // object line.
        QTest::newRow("not a PDF") << QByteArray("JPEG-ish bytes");
        QTest::newRow("cut short") << QByteArray("%PDF-1.4\n1 0 obj");
    }
    void brokenDocumentsAreRefused()
    {
        QFETCH(QByteArray, bytes);
        QString error;
        // An empty path with bytes asks for the stored mode; the second call gives a path that
        // does not exist and no stored bytes.
        QVERIFY(!ui::ShowPDFViewDialog(nullptr, QString(), false, bytes, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!ui::ShowPDFViewDialog(nullptr, QStringLiteral("/nonexistent/upload.pdf"), false, std::nullopt, &error));
        QVERIFY(!error.isEmpty());
    }

    void noStoredDocumentShowsAnEmptyViewer()
    {
        ui::TdlgPDFView dialog(nullptr, testTheme());
        // An empty stored document is accepted and yields a viewer with no pages rather than an
        // error.
        QVERIFY(dialog.loadStored(QByteArray()));
        QCOMPARE(dialog.document->pageCount(), 0);
    }

    void saveToDisk_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("report") << "report" << "report.PDF";
        QTest::newRow("Report.pdf") << "Report.pdf" << "Report.pdf";
    }
    void saveToDisk()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QTemporaryDir dir;
        // An older file of that name is replaced.
        QFile old(dir.filePath(written));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Comparing the whole file to m_pdf afterwards proves that this longer content was
        // replaced, not kept or appended to.
        old.write("older and longer content than nothing");
        old.close();

        // The chooser returns the raw chosen name inside the temporary directory; the dialog turns
        // it into the written name.
        ui::setPdfSaveFileChooser([&](QWidget *) { return dir.filePath(chosen); });
        ui::TdlgPDFView dialog(nullptr, testTheme());
        QVERIFY(dialog.loadStored(m_pdf));
        dialog.cxButton2->click();
        QCOMPARE(readAll(dir.filePath(written)), m_pdf);
        // Exactly one file exists afterwards, so no file under the unadjusted name was written
        // alongside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{written});
    }

    void cancelledOrFailedSaveWritesNothing()
    {
        QTemporaryDir dir;
        QList<platform::Prompt> seen;
        // Records every prompt and answers 0 to each.
        platform::setAnswerer([&](const platform::Prompt &p) {
            seen << p;
            return 0;
        });
        ui::TdlgPDFView dialog(nullptr, testTheme());
        QVERIFY(dialog.loadStored(m_pdf));

        // A scripted answerer without a chooser: the save dialog is cancelled.
        dialog.cxButton2->click();
        // The click produces exactly one prompt, the save-file question, and nothing further once
        // it is answered 0.
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, QStringLiteral("saveFile"));

        // A file that cannot be created: a message, and no file.
        seen.clear();
        // The subdirectory "missing" does not exist, so the file cannot be created.
        ui::setPdfSaveFileChooser([&](QWidget *) { return dir.filePath(QStringLiteral("missing/report")); });
        dialog.cxButton2->click();
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, QStringLiteral("message"));
        // The message names the adjusted file name, with ".PDF" already appended.
        QVERIFY(seen[0].text.contains(QStringLiteral("report.PDF")));
        // Neither a file nor a directory was created in the temporary directory.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }

    void storedDocumentOfTheOpenRequest()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        const qint64 id = tdb.insert("jos_qel_productrequests",
                                     {{"product_name", "Lamp"}, {"request_status", "R"}, {"pdffile", m_pdf}});
        // A second row with other bytes shows that the dialog picks the request selected by id.
        tdb.insert("jos_qel_productrequests", {{"product_name", "Other"}, {"pdffile", QByteArray("%PDF-other")}});
        data::TMainData mainData;
        QVERIFY(testing::connectTo(*mainData.MyConnection, tdb));
        // Selects the open request; an empty path with no stored bytes makes ShowPDFViewDialog
        // read the document from this query.
        mainData.dbFullProductRequest->setParamAndRequery(QStringLiteral("id"), id);

        QTemporaryDir dir;
        ui::setPdfSaveFileChooser([&](QWidget *) { return dir.filePath(QStringLiteral("report")); });
        QList<platform::Prompt> seen;
        // Answer 1 picks the second choice of the viewer prompt, as the comment below says.
        platform::setAnswerer([&](const platform::Prompt &p) {
            seen << p;
            return 1;  // "Save to disk"
        });
        QString error;
        QVERIFY2(ui::ShowPDFViewDialog(nullptr, QString(), false, std::nullopt, &error), qPrintable(error));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, QStringLiteral("pdfView"));
        QCOMPARE(seen[0].choices, (QStringList{QStringLiteral("OK"), QStringLiteral("Save to disk")}));
        // The saved file must hold the selected row's bytes, under the name adjusted from
        // "report".
        QCOMPARE(readAll(dir.filePath(QStringLiteral("report.PDF"))), m_pdf);
    }
};

// QTEST_MAIN creates the application object that the widgets and grabbing need.
QTEST_MAIN(TestPdfViewDialog)
#include "tst_pdfviewdialog.moc"
