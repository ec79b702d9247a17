/*
 * Tests the report engine used for order documents. The tests cover value formats per locale,
 * bands whose growing memos push later items down, and the flow of body bands over pages between a
 * page header and footer. They also cover Code 39 bar widths and decoding, PDF output checked by
 * reading word positions back in millimetres, and the preview dialog with its save action. The
 * previewer, save chooser and answerer are global hooks set by some tests, and cleanup resets all
 * three.
 */
#include "platform/ReportBarcode.h"
#include "platform/ReportFormat.h"
#include "platform/ReportOutput.h"
#include "platform/ReportPainter.h"
#include "platform/Prompt.h"

#include "support/PdfWords.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;
using testing::PdfWord;

namespace {

// A report font with only its point size set; everything else keeps the ReportFont defaults.
ReportFont font(double points)
{
    ReportFont f;
    f.points = points;
    return f;
}

/// The bars drawn alone on white at `dpi`, with quiet zones around them.
QImage barsImage(const QList<ReportBar> &bars, int dpi)
{
    // The bars are set 10 mm in and 5 mm down in a 20 mm band on a report with no margin, so white
    // surrounds them on the rendered page 0.
    ReportBand band(20);
    band.bars(10, 5, 10, bars);
    Report report(QStringLiteral("bars"), QPageLayout::Landscape, 0);
    report.addBand(band);
    return reportPageImage(report, 0, dpi);
}

// Long enough to need several lines in a 40 mm box at 11 points, so a growing memo must grow by
// more than 15 mm.
const QString LongText = QStringLiteral(
    "This text is far too long for one line of a narrow box, so the box has to grow to show all of it, "
    "and whatever stands below the box moves down by as much as the box grew.");

} // namespace

/// The report painter of the order documents: bands that grow with their
/// texts, pages that the bands flow over, the formats, the Code 39 bars, and
/// the PDF and preview it produces.
class TestReportPainter : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        setReportPreviewer({});
        setReportSaveChooser({});
        setAnswerer({});
    }

    void formats_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("expected");
        const QLocale c = QLocale::c();  // leaves out thousands separators by itself
        const QLocale de(QLocale::German, QLocale::Germany);
        const QLocale be(QLocale::Dutch, QLocale::Belgium);
        // The C locale's expected output carries a comma separator, so whole() must group the
        // thousands for C as well.
        QTest::newRow("whole C") << c << "whole" << QVariant(12345) << QStringLiteral("12,345");
        QTest::newRow("whole German") << de << "whole" << QVariant(-12345) << QStringLiteral("-12.345");
        // A null integer gives an empty string, not "0".
        QTest::newRow("whole null") << c << "whole" << QVariant(QMetaType(QMetaType::Int)) << QString();
        // date() keeps only the date of a QDateTime; 23:59 on the 5th still shows as the 5th.
        QTest::newRow("date C") << c << "date" << QVariant(QDateTime(QDate(2026, 3, 5), QTime(23, 59)))
                                << QStringLiteral("05/03/2026");
        QTest::newRow("date German") << de << "date" << QVariant(QDate(2026, 3, 5)) << QStringLiteral("05.03.2026");
        QTest::newRow("date Flemish") << be << "date" << QVariant(QDate(2026, 3, 5)) << QStringLiteral("05/03/2026");
        QTest::newRow("date empty") << c << "date" << QVariant(QDateTime()) << QString();
        QTest::newRow("date-time C") << c << "dateTime" << QVariant(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)))
                                     << QStringLiteral("5 Mar 2026 14:07:09");
        QTest::newRow("date-time German") << de << "dateTime"
                                          << QVariant(QDateTime(QDate(2026, 3, 5), QTime(14, 7, 9)))
                                          << QStringLiteral("05.03.26 14:07:09");
        // At exactly midnight dateTime() drops the time and shows the date alone.
        QTest::newRow("date-time midnight") << de << "dateTime" << QVariant(QDateTime(QDate(2026, 3, 5), QTime(0, 0)))
                                            << QStringLiteral("05.03.26");
    }

    void formats()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, kind);
        QFETCH(QVariant, value);
        QFETCH(QString, expected);
        QString got;
        if (kind == QLatin1String("whole"))
            got = reportformat::whole(value, locale);
        else if (kind == QLatin1String("date"))
            got = reportformat::date(value, locale);
        else
            got = reportformat::dateTime(value, locale);
        QCOMPARE(got, expected);
    }

    void growingMemoPushesWhatLiesBelow()
    {
        ReportBand band(30);
        band.text(0, 2, QStringLiteral("above"), font(11));
        band.memo(QRectF(0, 8, 40, 5), LongText, font(11), true);
        band.text(0, 14, QStringLiteral("below"), font(11));
        band.line(0, 20, 50, 0.75);
        band.memo(QRectF(60, 8, 40, 5), LongText, font(11), false);

        const ReportBand out = band.laidOut();
        const QList<ReportItem> &items = out.items();
        // Growth is the laid-out height minus the 5 mm the memo was given.
        const double grown = items.at(1).rect.height() - 5;
        QVERIFY2(grown > 15, qPrintable(QString::number(grown)));
        // Items above the memo keep their place; only items starting below it move.
        QCOMPARE(items.at(0).rect.top(), 2.0);
        QCOMPARE(items.at(2).rect.top(), 14 + grown);
        QCOMPARE(items.at(3).rect.top(), 20 + grown);
        QCOMPARE(out.designHeight(), 30 + grown);
        // A fixed memo keeps its box and only the words that fit into it.
        QCOMPARE(items.at(4).rect, QRectF(60, 8, 40, 5));
        QVERIFY(LongText.startsWith(items.at(4).text));
        QVERIFY(items.at(4).text.size() > 10 && items.at(4).text.size() < 40);
        // The fixed memo cuts at a word boundary: the character right after the kept text is a
        // blank.
        QCOMPARE(LongText.at(items.at(4).text.size()), QLatin1Char(' '));

        // Two growing memos: the second is pushed by the first and pushes in turn.
        ReportBand chain(20);
        chain.memo(QRectF(0, 0, 40, 5), LongText, font(11), true);
        chain.memo(QRectF(0, 6, 40, 5), LongText, font(11), true);
        chain.text(0, 12, QStringLiteral("last"), font(11));
        const ReportBand c = chain.laidOut();
        const double g1 = c.items().at(0).rect.height() - 5;
        const double g2 = c.items().at(1).rect.height() - 5;
        QCOMPARE(c.items().at(1).rect.top(), 6 + g1);
        // The last text moves by the sum of both growths, since each memo's growth shifts
        // everything below it.
        QCOMPARE(c.items().at(2).rect.top(), 12 + g1 + g2);

        // A short text needs no more than its box: nothing moves.
        ReportBand calm(30);
        calm.memo(QRectF(0, 8, 40, 10), QStringLiteral("short"), font(11), true);
        calm.text(0, 19, QStringLiteral("below"), font(11));
        const ReportBand k = calm.laidOut();
        // The 10 mm box holds "short", so nothing below moves and the band keeps its 30 mm.
        QCOMPARE(k.items().at(1).rect.top(), 19.0);
        QCOMPARE(k.designHeight(), 30.0);
    }

    void bandsFlowOverPagesUnderHeaderAndFooter()
    {
        Report report(QStringLiteral("flow"), QPageLayout::Portrait, 6.35);
        ReportBand header(20);
        header.text(0, 0, QStringLiteral("header"), font(11));
        report.setPageHeader(header);
        report.setPageFooter(ReportBand(10));
        for (int i = 0; i < 6; ++i)
            report.addBand(ReportBand(50));

        // 297 - 2 x 6.35 - 20 - 10 leaves 254.3 mm: five bands a page.
        const QList<ReportPage> pages = report.pages();
        QCOMPARE(pages.size(), 2);
        // Each page's band list starts with its header and footer and then holds its body bands.
        QCOMPARE(pages.at(0).bands.size(), 2 + 5);
        QCOMPARE(pages.at(1).bands.size(), 2 + 1);
        for (const ReportPage &page : pages) {
            QCOMPARE(page.bands.at(0).top, 6.35);  // header
            QCOMPARE(page.bands.at(1).top, 297 - 6.35 - 10);  // footer
            QCOMPARE(page.bands.at(2).top, 6.35 + 20);  // first body band
            QCOMPARE(page.bands.at(2).left, 6.35);
        }
        // Index 6 is the fifth body band: 6.35 + 20 + 200 = 226.35 mm.
        QCOMPARE(pages.at(0).bands.at(6).top, 6.35 + 20 + 4 * 50);

        // Landscape turns the paper.
        Report wide(QStringLiteral("wide"), QPageLayout::Landscape, 6.35);
        QCOMPARE(wide.paperSize(), QSizeF(297, 210));
        // A report without body bands still has one page.
        QCOMPARE(wide.pages().size(), 1);
    }

    void pdfHoldsTextsWhereTheyWerePlaced()
    {
        Report report(QStringLiteral("Placed"), QPageLayout::Landscape, 6.35);
        ReportBand band(100);
        band.text(20, 10, QStringLiteral("Left"), font(12));
        // Width 50 with right alignment: the text's right edge should sit at 100 + 50 mm from the
        // band's left, plus the margin.
        band.text(100, 10, QStringLiteral("Right"), font(11), 50, Qt::AlignRight);
        // A width of 10 mm is far too small for the text, so it must be cut.
        band.text(20, 30, QStringLiteral("Cut-off-at-the-width-of-its-box"), font(11), 10);
        band.memo(QRectF(20, 50, 60, 5), QStringLiteral("first\rsecond"), font(11), true);
        // 10.3 mm fits two lines at 11 points but not a third. "Call first" must not appear even
        // in part.
        band.memo(QRectF(100, 50, 60, 10.3), QStringLiteral("Ring at reception\rLoading dock\rCall first"), font(11),
                  false);
        // A frame drawn over the texts, which must not disturb the words read back.
        band.box(QRectF(10, 5, 200, 80), 0.75);
        report.addBand(band);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("placed.pdf"));
        QString error;
        QVERIFY2(writeReportPdf(report, pdf, &error), qPrintable(error));

        QPdfDocument doc;
        QCOMPARE(doc.load(pdf), QPdfDocument::Error::None);
        // 842 by 595 points is A4 turned to landscape.
        QCOMPARE(doc.pagePointSize(0).toSize(), QSize(842, 595));
        QCOMPARE(doc.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("Placed"));

        const QList<PdfWord> words = testing::pdfWords(pdf);
        const PdfWord left = testing::pdfWord(words, QStringLiteral("Left"));
        QVERIFY(!left.mm.isNull());
        // Positions read from the PDF carry the 6.35 mm margin. Tolerances of under a millimetre
        // allow for glyph side bearings and rounding.
        QVERIFY2(std::abs(left.mm.left() - (6.35 + 20)) < 0.8, qPrintable(QString::number(left.mm.left())));
        QVERIFY2(std::abs(left.mm.top() - (6.35 + 10)) < 1.0, qPrintable(QString::number(left.mm.top())));
        const PdfWord right = testing::pdfWord(words, QStringLiteral("Right"));
        QVERIFY2(std::abs(right.mm.right() - (6.35 + 150)) < 0.8, qPrintable(QString::number(right.mm.right())));
        // A line break in a memo starts a new line below the first.
        const PdfWord first = testing::pdfWord(words, QStringLiteral("first"));
        const PdfWord second = testing::pdfWord(words, QStringLiteral("second"));
        QVERIFY(second.mm.top() > first.mm.bottom() - 0.5);
        QCOMPARE(second.mm.left(), first.mm.left());
        // A fixed memo prints the lines that fit into its box, no line cut through.
        QVERIFY(!testing::pdfWord(words, QStringLiteral("Loading")).mm.isNull());
        QVERIFY(testing::pdfWord(words, QStringLiteral("Call")).mm.isNull());
        // A text too long for its box ends in "…" and holds only what it shows.
        const QString full = QStringLiteral("Cut-off-at-the-width-of-its-box");
        int cut = 0;
        // Exactly one word may start with "Cut": the text is drawn once, cut and ended with an
        // ellipsis, and stays inside its 10 mm box.
        for (const PdfWord &w : words) {
            if (!w.text.startsWith(QLatin1String("Cut")))
                continue;
            ++cut;
            QVERIFY2(w.text.endsWith(QChar(0x2026)), qPrintable(w.text));
            QVERIFY2(w.text.size() < full.size() && full.startsWith(w.text.chopped(1)), qPrintable(w.text));
            QVERIFY2(w.mm.right() < 6.35 + 30 + 0.3, qPrintable(QString::number(w.mm.right())));
        }
        QCOMPARE(cut, 1);
    }

    void pdfIsWrittenWholeOrNotAtAll()
    {
        Report report(QStringLiteral("r"), QPageLayout::Portrait, 6.35);
        QTemporaryDir dir;
        QString error;
        // Writing into a folder that does not exist fails and fills in error.
        QVERIFY(!writeReportPdf(report, dir.filePath(QStringLiteral("missing/folder/r.pdf")), &error));
        QVERIFY(!error.isEmpty());
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QFile old(pdf);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // An existing file at the target is replaced by a complete PDF. Even an empty report gives
        // one page.
        QVERIFY(writeReportPdf(report, pdf, &error));
        QCOMPARE(testing::pdfPageCount(pdf), 1);
    }

    void code39BarsDecode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("decoded");
        QTest::newRow("serial") << "SN0123456789" << "SN0123456789";
        QTest::newRow("punctuation") << "AB-12.5 /+%$" << "AB-12.5 /+%$";
        QTest::newRow("small letters") << "sn7a" << "SN7A";
        QTest::newRow("one digit") << "7" << "7";
    }

    void code39BarsDecode()
    {
        QFETCH(QString, text);
        QFETCH(QString, decoded);
        // Narrow bars of 0.254 mm with a wide-to-narrow ratio of 3, so a wide bar is 0.762 mm.
        const auto bars = code39Bars(text, 0.254, 3.0);
        QVERIFY(bars);
        // Five bars a character, start and stop included, each narrow or wide.
        QCOMPARE(bars->size(), 5 * (text.size() + 2));
        double end = 0;
        for (const ReportBar &b : *bars) {
            QVERIFY2(qFuzzyCompare(b.width, 0.254) || qFuzzyCompare(b.width, 0.762), qPrintable(QString::number(b.width)));
            end = b.x + b.width;
        }
        // The last bar ends exactly at the module count times the narrow width, so code39Modules
        // gives the total width.
        QVERIFY(qFuzzyCompare(end, code39Modules(int(text.size()), 3.0) * 0.254));
        if (!testing::haveBarcodeReader())
            QSKIP("zbarimg (zbar-tools) is not installed");
        // 300 dpi makes each 0.254 mm bar about three pixels wide. Lower-case input is drawn and
        // read back as upper case.
        QCOMPARE(testing::decodeCode39(barsImage(*bars, 300)), QStringList{decoded});
    }

    void code39RefusesWhatItCannotCarry()
    {
        // An empty text, an underscore and an accented letter all yield no bars instead of a
        // partial code.
        QVERIFY(!code39Bars(QString(), 0.254, 3.0));
        QVERIFY(!code39Bars(QStringLiteral("SN_1"), 0.254, 3.0));
        QVERIFY(!code39Bars(QStringLiteral("SN\u00E91"), 0.254, 3.0));
    }

    void previewShowsEveryPageAndSavesPdf()
    {
        Report report(QStringLiteral("Two/pages"), QPageLayout::Portrait, 6.35);
        for (int i = 0; i < 2; ++i) {
            // Two 200 mm bands cannot share a portrait page of 284.3 mm usable height, so there
            // are two pages.
            ReportBand band(200);
            band.text(10, 10, QStringLiteral("Page%1").arg(i + 1), font(12));
            report.addBand(band);
        }
        QPrinter printer(QPrinter::HighResolution);
        ReportPreviewDialog dialog(report, &printer);
        QVERIFY(dialog.preview());
        dialog.preview()->updatePreview();
        QCOMPARE(dialog.preview()->pageCount(), 2);
        QCOMPARE(dialog.preview()->viewMode(), QPrintPreviewWidget::SinglePageView);
        QCOMPARE(dialog.preview()->zoomMode(), QPrintPreviewWidget::FitToWidth);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Two/pages"));

        QTemporaryDir dir;
        QString proposed;
        setReportSaveChooser([&](QWidget *, const QString &name) {
            proposed = name;
            return dir.filePath(QStringLiteral("saved.pdf"));
        });
        dialog.saveAsPdfAction->trigger();
        // The title's slash would be read as a folder separator, so the proposed file name gets an
        // underscore instead.
        QCOMPARE(proposed, QStringLiteral("Two_pages.pdf"));
        const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
        QCOMPARE(testing::pdfPageCount(saved), 2);
        QCOMPARE(testing::pdfWord(testing::pdfWords(saved, 2), QStringLiteral("Page2")).text, QStringLiteral("Page2"));

        // Cancelled: nothing written.
        setReportSaveChooser([](QWidget *, const QString &) { return QString(); });
        QFile::remove(saved);
        dialog.saveAsPdfAction->trigger();
        QVERIFY(!QFile::exists(saved));

        Report wide(QStringLiteral("wide"), QPageLayout::Landscape, 6.35);
        QPrinter printer2(QPrinter::HighResolution);
        ReportPreviewDialog widePreview(wide, &printer2);
        // Portrait previews fit the page width; landscape previews fit the whole page in view.
        QCOMPARE(widePreview.preview()->zoomMode(), QPrintPreviewWidget::FitInView);
        QCOMPARE(printer2.pageLayout().orientation(), QPageLayout::Landscape);
    }

    void previewGoesThroughOnePlace()
    {
        Report report(QStringLiteral("Shown"), QPageLayout::Portrait, 6.35);
        QStringList seen;
        // With a previewer set, previewReport hands the report to it and shows no dialog itself.
        setReportPreviewer([&](const Report &r, QWidget *) { seen << r.title(); });
        previewReport(report, nullptr);
        QCOMPARE(seen, QStringList{QStringLiteral("Shown")});

        // Without a previewer a scripted session answers the preview as a prompt.
        setReportPreviewer({});
        QList<Prompt> prompts;
        setAnswerer([&](const Prompt &p) {
            prompts << p;
            // Returning 0 answers the prompt. Its kind and title let a scripted session tell which
            // report was previewed.
            return 0;
        });
        previewReport(report, nullptr);
        QCOMPARE(prompts.size(), 1);
        QCOMPARE(prompts.at(0).kind, QStringLiteral("reportPreview"));
        QCOMPARE(prompts.at(0).title, QStringLiteral("Shown"));
    }
};

QTEST_MAIN(TestReportPainter)
#include "tst_reportpainter.moc"
