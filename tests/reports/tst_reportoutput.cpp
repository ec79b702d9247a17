/*
 * Drives reports::ReportOutput from a table view through each of its outputs: the export stamp,
 * Excel workbooks with native or displayed values, PDF export, the report layout on paper, caption
 * shading, printing and e-mail. Prompts go to an answerer installed for each test that records
 * every prompt and answers 0. The mail composer and printer chooser are faked where a test needs
 * them, and cleanup resets all three. For the whole run the current directory is a temporary
 * folder, so files saved under their proposed names land there. Written files are read back
 * through testing::xlsxCells and, for PDFs, the pdfinfo and pdftotext programs.
 */
#include "platform/MailComposer.h"
#include "platform/Prompt.h"
#include "reports/ReportNames.h"
#include "reports/ReportGridModel.h"
#include "reports/ReportOutput.h"
#include "support/TestTheme.h"
#include "support/XlsxCells.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/FitColumns.h"
#include "ui/common/WaitNotices.h"

#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace {

/// Every cell of the first sheet as [kind, value], without its number format.
QJsonArray readWorkbook(const QString &path)
{
    // Drops each cell's third element, the number format xlsxCells also returns, and keeps one
    // array of [kind, value] pairs per row.
    QJsonArray rows;
    for (const QJsonValue &row : testing::xlsxCells(path)) {
        QJsonArray cells;
        for (const QJsonValue &cell : row.toArray())
            cells.append(QJsonArray{cell.toArray().at(0), cell.toArray().at(1)});
        rows.append(cells);
    }
    return rows;
}

QString run(const QString &program, const QStringList &args)
{
    // Waits at most 60 seconds and returns only standard output, decoded as UTF-8.
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

/// Shows amounts as the stock list does: two decimals behind a euro sign.
class MoneyDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The locale is ignored and every amount gets a dot and two decimals; for example, 1293.5
    // becomes "€ 1293.50".
    QString displayText(const QVariant &value, const QLocale &) const override
    {
        return QStringLiteral("€ ") + QString::number(value.toDouble(), 'f', 2);
    }
};

/// A small grid: SKU, a hidden column, an amount shown with a euro sign and a
/// picture column with no values; `rows` rows.
struct Grid {
    QStandardItemModel model;
    QTableView view;
    // Row r holds SKU-r padded to four digits and the amount 1234.5 + r; row 39, for example,
    // gives SKU-0039 and 1273.5. Column 1 is hidden and column 2 is painted by MoneyDelegate, and
    // the exports must honour both.
    explicit Grid(int rows = 3)
    {
        model.setHorizontalHeaderLabels({QStringLiteral("SKU"), QStringLiteral("Secret"), QStringLiteral("Value"),
                                         QStringLiteral("Picture")});
        for (int r = 0; r < rows; ++r) {
            auto *sku = new QStandardItem;
            sku->setData(QStringLiteral("SKU-%1").arg(r, 4, 10, QLatin1Char('0')), Qt::DisplayRole);
            auto *secret = new QStandardItem(QStringLiteral("hidden%1").arg(r));
            auto *value = new QStandardItem;
            value->setData(1234.5 + r, Qt::DisplayRole);
            // The fourth item is empty, so the picture column has no value.
            model.appendRow({sku, secret, value, new QStandardItem});
        }
        view.setModel(&model);
        view.setColumnHidden(1, true);
        view.setItemDelegateForColumn(2, new MoneyDelegate(&view));
    }
};

} // namespace

class TestReportOutput : public QObject
{
    Q_OBJECT

    QList<platform::Prompt> m_prompts;
    // Holds the folder made current for the run; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir m_dir;
    // The directory that was current before initTestCase, restored in cleanupTestCase.
    QString m_previous;

private slots:
    void initTestCase()
    {
        ui::setCurrentTheme(testing::testTheme());
        QVERIFY(m_dir.isValid());
        m_previous = QDir::currentPath();
        // Tests look up saved files through m_dir, so the working directory must be this folder.
        QDir::setCurrent(m_dir.path());
    }
    void cleanupTestCase() { QDir::setCurrent(m_previous); }
    void init()
    {
        m_prompts.clear();
        // Every prompt is appended to m_prompts and answered with 0, which lets tests check which
        // dialogs came and in what order.
        platform::setAnswerer([this](const platform::Prompt &p) {
            m_prompts.append(p);
            return 0;
        });
    }
    void cleanup()
    {
        // Resetting the answerer, the mail composer fake and the printer chooser keeps one test's
        // fakes from reaching the next test.
        platform::setAnswerer({});
        platform::MailComposer::setFake({});
        reports::ReportOutput::setPrinterChooser({});
    }

    void stamp_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("stamp");
        // The stamp is the day, month and year joined by dashes, a space, then hours, minutes and
        // seconds with no separators, each zero-padded: 5 March 2026 at 07:08:09 becomes
        // 05-03-2026 070809.
        QTest::newRow("morning") << QDateTime(QDate(2026, 3, 5), QTime(7, 8, 9)) << "05-03-2026 070809";
        QTest::newRow("midnight") << QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0)) << "01-01-2027 000000";
        QTest::newRow("evening") << QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)) << "31-12-2026 235958";
    }
    void stamp()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, stamp);
        QCOMPARE(reports::exportStamp(moment), stamp);
    }

    /// "Save to Excel": native numbers, the shown columns in order, every
    /// row; a dot in the proposed name stays.
    void saveToExcelWritesNativeValues()
    {
        // Forty rows plus the caption row give the 41 workbook rows checked below.
        Grid g(40);
        reports::ReportOutput out(nullptr, QPageLayout::Landscape, true);
        out.setGrid(&g.view);
        const ui::XlsxExportResult result = out.saveToExcel(QStringLiteral("AB.12"));
        QVERIFY2(result.ok, qPrintable(result.error));
        // The save dialog is the first prompt.
        QCOMPARE(m_prompts.first().kind, QStringLiteral("saveFile"));
        QVERIFY(QFile::exists(m_dir.filePath(QStringLiteral("AB.12.xlsx"))));
        const QJsonArray rows = readWorkbook(m_dir.filePath(QStringLiteral("AB.12.xlsx")));
        QCOMPARE(rows.size(), 41);
        // The hidden Secret column is left out, so the caption row has three cells.
        QCOMPARE(rows.at(0).toArray(), (QJsonArray{QJsonArray{"text", "SKU"}, QJsonArray{"text", "Value"},
                                                   QJsonArray{"text", "Picture"}}));
        QCOMPARE(rows.at(1).toArray().at(0).toArray(), (QJsonArray{"text", "SKU-0000"}));
        // Workbook row 40 is grid row 39; its amount goes in as the number 1273.5, not as the euro
        // text MoneyDelegate shows.
        QCOMPARE(rows.at(40).toArray().at(1).toArray(), (QJsonArray{"number", 1234.5 + 39}));
    }

    /// Each cell of a report grid goes into the workbook native, with its
    /// column's display format as number format: money in euro with two
    /// decimals, counts with thousands separators, date-times with the time.
    void saveToExcelKeepsTheColumnFormats()
    {
        using reports::CellFormat;
        // The date column names no format, yet its cells come out as dates with a time format;
        // quantity uses Count and saldo Thousands, and both are written with thousands separators.
        reports::ReportGridModel model({{QStringLiteral("sku"), QStringLiteral("SKU")},
                                        {QStringLiteral("quantity"), QStringLiteral("quantity"), CellFormat::Count},
                                        {QStringLiteral("saldo"), QStringLiteral("Saldo"), CellFormat::Thousands},
                                        {QStringLiteral("total"), QStringLiteral("Value"), CellFormat::Money},
                                        {QStringLiteral("at"), QStringLiteral("Date")}});
        const QList<QVariantList> rows{
            {QStringLiteral("AB-1"), 12345, -2500, 51.05, QDateTime(QDate(2026, 2, 21), QTime(14, 33, 31))},
            {QStringLiteral("AB-2"), 3, QVariant(), -0.7, QVariant()}};
        model.setRows(&rows, {QStringLiteral("sku"), QStringLiteral("quantity"), QStringLiteral("saldo"),
                              QStringLiteral("total"), QStringLiteral("at")});
        QTableView view;
        view.setModel(&model);
        reports::ReportOutput out(nullptr, QPageLayout::Portrait, false);
        out.setGrid(&view);
        // Displayed texts come from the model's DisplayTextRole; the writeXlsx call below shows
        // that role reaching the workbook.
        out.setDisplayText([](const QModelIndex &index) { return index.data(reports::DisplayTextRole).toString(); });
        const ui::XlsxExportResult result = out.saveToExcel(QStringLiteral("Formats"));
        QVERIFY2(result.ok, qPrintable(result.error));
        const QJsonArray cells = testing::xlsxCells(result.fileName);
        // One caption row and two data rows.
        QCOMPARE(cells.size(), 3);
        // Both the positive and the negative section put the euro sign first, with the minus after
        // it.
        const QString money = QStringLiteral("\"\u20AC \"#,##0.00;\"\u20AC -\"#,##0.00");
        QCOMPARE(cells.at(1).toArray(), (QJsonArray{QJsonArray{"text", "AB-1", "General"},
                                                    QJsonArray{"number", 12345, "#,##0"},
                                                    QJsonArray{"number", -2500, "#,##0"},
                                                    QJsonArray{"number", 51.05, money},
                                                    QJsonArray{"date", "2026-02-21T14:33:31", "dd-mm-yyyy hh:mm:ss"}}));
        QCOMPARE(cells.at(2).toArray().at(3).toArray(), (QJsonArray{"number", -0.7, money}));
        // The e-mailed workbook holds the texts the grid shows.
        QTemporaryDir dir;
        const QString shown = dir.filePath(QStringLiteral("shown.xlsx"));
        // Writing with DisplayedText puts the shown text in the cell instead of the number.
        QVERIFY(out.writeXlsx(shown, ui::XlsxValues::DisplayedText).ok);
        QCOMPARE(testing::xlsxCells(shown).at(1).toArray().at(3).toArray().at(1).toString(),
                 QStringLiteral("\u20AC 51.05"));
    }

    /// The PDF: options, save dialog, A4 landscape, the title and every row
    /// over as many pages as they need.
    void saveToPdfWritesEveryRow()
    {
        // Sixty rows overflow one landscape page, so the PDF must span at least two pages, as the
        // last check requires.
        Grid g(60);
        reports::ReportOutput out(nullptr, QPageLayout::Landscape, true);
        out.setGrid(&g.view);
        QVERIFY(out.saveToPdf(QStringLiteral("StockReport 05-03-2026 070809")));
        // PDF export asks for its options first and then for the file name.
        QCOMPARE(m_prompts.size(), 2);
        QCOMPARE(m_prompts.at(0).kind, QStringLiteral("pdfExportOptions"));
        QCOMPARE(m_prompts.at(1).kind, QStringLiteral("saveFile"));
        const QString pdf = m_dir.filePath(QStringLiteral("StockReport 05-03-2026 070809.pdf"));
        QVERIFY(QFile::exists(pdf));
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        // A4 landscape in points; the width may read 841 or 842, with or without decimals.
        QVERIFY2(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(info));
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.contains(QStringLiteral("StockReport 05-03-2026 070809")));
        // Column 1 is hidden, so none of its hiddenN texts reach the PDF.
        QVERIFY(!text.contains(QStringLiteral("hidden")));
        for (int r = 0; r < 60; ++r)
            QVERIFY2(text.contains(QStringLiteral("SKU-%1").arg(r, 4, 10, QLatin1Char('0'))), qPrintable(QString::number(r)));
        // The last row's amount, 1234.5 + 59 = 1293.5, as MoneyDelegate shows it.
        QVERIFY(text.contains(QStringLiteral("€ 1293.50")));
        QVERIFY(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+[2-9]"))));
    }

    /// A printout fits its columns to the paper, whatever the window it was
    /// printed from: every text whole where the page has room, the rest
    /// column taking what is left, and giving way first where it has not.
    void columnsFitThePaper_data()
    {
        QTest::addColumn<QList<int>>("windowWidths");  // SKU, name, value in pixels
        QTest::addColumn<QString>("rest");             // how the grid names its rest column
        QTest::addColumn<int>("nameLength");
        QTest::addColumn<bool>("nameWhole");
        // Column widths as a 1280-wide window, a 1024-wide window and an almost collapsed one
        // would leave them; the printout must come out the same for all three.
        const QList<int> wide{90, 1000, 100};
        const QList<int> narrow{160, 400, 100};
        const QList<int> tiny{30, 30, 30};
        // fitted attaches ui::FitColumns to the name column, stretched sets its header section to
        // Stretch, and widest sets neither.
        for (const QString &rest : {QStringLiteral("fitted"), QStringLiteral("stretched"), QStringLiteral("widest")}) {
            QTest::newRow(qPrintable(rest + QStringLiteral(", 1280 window"))) << wide << rest << 40 << true;
            QTest::newRow(qPrintable(rest + QStringLiteral(", 1024 window"))) << narrow << rest << 40 << true;
            QTest::newRow(qPrintable(rest + QStringLiteral(", tiny window"))) << tiny << rest << 40 << true;
            // A 400-character name cannot fit on the page and must be elided.
            QTest::newRow(qPrintable(rest + QStringLiteral(", name longer than the page"))) << wide << rest << 400
                                                                                            << false;
        }
    }
    void columnsFitThePaper()
    {
        QFETCH(QList<int>, windowWidths);
        QFETCH(QString, rest);
        QFETCH(int, nameLength);
        QFETCH(bool, nameWhole);

        QStandardItemModel model;
        model.setHorizontalHeaderLabels({QStringLiteral("SKU"), QStringLiteral("Name"), QStringLiteral("Value")});
        QStringList skus, names;
        for (int r = 0; r < 6; ++r) {
            // The SKUs run from NEW-OV10001-A to NEW-OV10006-F.
            skus << QStringLiteral("NEW-OV1000%1-%2").arg(r + 1).arg(QChar(u'A' + r));
            // Each name starts with "Fineliner r " and is padded with m to exactly nameLength
            // characters; for 40, "Fineliner 0 " takes 12 characters and 28 m follow.
            names << (QStringLiteral("Fineliner %1 ").arg(r) + QString(nameLength, QLatin1Char('m'))).left(nameLength);
            auto *value = new QStandardItem;
            value->setData(1234.5 + r, Qt::DisplayRole);
            model.appendRow({new QStandardItem(skus.last()), new QStandardItem(names.last()), value});
        }
        QTableView view;
        view.setModel(&model);
        view.setItemDelegateForColumn(2, new MoneyDelegate(&view));
        if (rest == QLatin1String("fitted"))
            new ui::FitColumns(&view, 1);
        else if (rest == QLatin1String("stretched"))
            view.horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
        // Widths are set after the resize mode so that they describe the window the grid was
        // printed from.
        for (int c = 0; c < 3; ++c)
            view.setColumnWidth(c, windowWidths.at(c));

        reports::ReportOutput out(nullptr, QPageLayout::Landscape, true);
        out.setGrid(&view);
        // report() builds the layout without printing, so the bands and item rectangles can be
        // inspected directly.
        const platform::Report report = out.report();
        // Usable width in millimetres between the two grid margins; the value column's right edge
        // plus one must reach it.
        const double pageWidth = report.paperSize().width() - 2 * reports::GridMarginMm;
        // One band per model row.
        QCOMPARE(report.bands().size(), 6);
        for (int r = 0; r < 6; ++r) {
            QList<platform::ReportItem> texts;
            for (const platform::ReportItem &item : report.bands().at(r).items())
                if (item.kind == platform::ReportItem::Kind::Text)
                    texts << item;
            QCOMPARE(texts.size(), 3);
            QCOMPARE(texts.at(0).text, skus.at(r));
            QCOMPARE(texts.at(2).text, QStringLiteral("€ %1").arg(1234.5 + r, 0, 'f', 2));
            if (nameWhole)
                QCOMPARE(texts.at(1).text, names.at(r));
            else
                QVERIFY2(texts.at(1).text.endsWith(QChar(0x2026)) && texts.at(1).text.size() > 60,
                         qPrintable(texts.at(1).text));
            // The columns fill the page's width, the SKU as narrow as its
            // texts allow, the name between it and the value.
            const QRectF sku = texts.at(0).rect, name = texts.at(1).rect, value = texts.at(2).rect;
            // The SKU column stays under 40 mm whatever its window width, from 30 to 160 pixels.
            QVERIFY2(sku.width() < 40, qPrintable(QString::number(sku.width())));
            QVERIFY(name.left() > sku.right() && value.left() > name.right());
            QVERIFY(name.width() > value.width());
            QVERIFY2(qAbs(value.right() + 1 - pageWidth) < 0.01, qPrintable(QString::number(value.right())));
        }
    }

    /// Shading greys the column captions; without it they stay white.
    void shading_data()
    {
        QTest::addColumn<bool>("shaded");
        QTest::newRow("shaded") << true;
        QTest::newRow("plain") << false;
    }
    void shading()
    {
        QFETCH(bool, shaded);
        Grid g;
        // The third constructor argument turns caption shading on or off.
        reports::ReportOutput out(nullptr, QPageLayout::Portrait, shaded);
        out.setGrid(&g.view);
        out.setTitle(QStringLiteral("Shades"));
        const platform::Report report = out.report();
        // Portrait A4 in millimetres.
        QCOMPARE(report.paperSize(), QSizeF(210, 297));
        // Page 0 is rendered at 50 dots per inch, so one millimetre is 50 / 25.4, about 1.97
        // pixels.
        const QImage page = platform::reportPageImage(report, 0, 50);
        // Just right of the left margin, in the middle of the caption row.
        const double mm = 50 / 25.4;
        const QColor corner = page.pixelColor(qRound((reports::GridMarginMm + 0.3) * mm),
                                              qRound((reports::GridMarginMm + reports::GridHeaderMm + 3) * mm));
        QCOMPARE(corner == QColor(Qt::white), !shaded);
    }

    /// "Print" uses the last title set, also when an e-mail set it.
    void printKeepsTheLastTitle()
    {
        Grid g;
        reports::ReportOutput out(nullptr, QPageLayout::Landscape, true);
        out.setGrid(&g.view);
        QPushButton button;
        // The fake accepts every draft, so emailPdf succeeds without a real mail client.
        platform::MailComposer::setFake([](const platform::MailDraft &) { return platform::MailResult{true, {}}; });
        // The second draft entry, StockReport 17/12/26, becomes the report title, as the e-mail
        // test confirms through title().
        QVERIFY(out.emailPdf(&button, {QStringLiteral("StockReport x"), QStringLiteral("StockReport 17/12/26"),
                                      [] { return QStringLiteral("subject"); }, QStringLiteral("body")}));
        const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
        // The chooser turns the printout into a PDF file without any dialog, so pdftotext can read
        // it.
        reports::ReportOutput::setPrinterChooser([&](QPrinter &printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printed);
            return true;
        });
        QVERIFY(out.print());
        const QString text = run(QStringLiteral("pdftotext"), {printed, QStringLiteral("-")});
        // The title set by the e-mail appears in the printout.
        QVERIFY2(text.contains(QStringLiteral("StockReport 17/12/26")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("SKU-0002")));
    }

    /// An e-mailed workbook holds the texts as shown; the mail program gets
    /// subject, body and the file, which is still there afterwards.
    void emailThroughXdgEmail()
    {
        // The xdg-email script written into this folder logs each argument it receives on a line
        // of its own.
        QTemporaryDir bin;
        QVERIFY(bin.isValid());
        const QString log = bin.filePath(QStringLiteral("args"));
        QFile script(bin.filePath(QStringLiteral("xdg-email")));
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n").arg(log).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        // With the folder first on PATH, the export finds this script before any installed
        // xdg-email; the old PATH is restored right after sending, before any check can fail.
        qputenv("PATH", bin.path().toUtf8() + ":" + path);

        Grid g;
        reports::ReportOutput out(nullptr, QPageLayout::Landscape, true);
        out.setGrid(&g.view);
        QPushButton button;
        // The stamp is taken before sending and the file name must carry exactly this stamp, while
        // the subject is computed later by its lambda and so is compared only by length.
        const QString stamp = reports::exportStamp();
        const bool sent = out.emailExcel(&button, {QStringLiteral("StockReport ") + stamp, QStringLiteral("StockReport day"),
                                                   [] { return QStringLiteral("StockReport ") + reports::exportStamp(); },
                                                   QStringLiteral("Please find attached your Excel stockreport.")});
        qputenv("PATH", path);
        QVERIFY(sent);
        // After sending, the button is enabled again and the patience notice is hidden.
        QVERIFY(button.isEnabled());
        QVERIFY(!ui::dlgPatience()->isVisible());
        QCOMPARE(out.title(), QStringLiteral("StockReport day"));

        QFile args(log);
        QVERIFY(args.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'));
        const int subject = lines.indexOf(QStringLiteral("--subject"));
        QVERIFY(subject >= 0);
        QVERIFY(lines.at(subject + 1).startsWith(QStringLiteral("StockReport ")));
        // The reference string only supplies the length of a StockReport name with a stamp.
        QCOMPARE(lines.at(subject + 1).size(), QStringLiteral("StockReport 17-12-2026 053412").size());
        // The body arrives with a carriage return after its text, which stays at the end of its
        // logged line once the log is split on newlines.
        QCOMPARE(lines.at(lines.indexOf(QStringLiteral("--body")) + 1),
                 QStringLiteral("Please find attached your Excel stockreport.\r"));
        const QString attached = lines.at(lines.indexOf(QStringLiteral("--attach")) + 1);
        // The attachment is named after the draft's first entry plus .XLSX in capitals, and it
        // still exists after the mail program returns.
        QCOMPARE(QFileInfo(attached).fileName(), QStringLiteral("StockReport ") + stamp + QStringLiteral(".XLSX"));
        QVERIFY(QFile::exists(attached));
        const QJsonArray rows = readWorkbook(attached);
        // One caption row plus the three Grid rows.
        QCOMPARE(rows.size(), 4);
        // Amounts go in as MoneyDelegate's text, not as numbers.
        QCOMPARE(rows.at(1).toArray().at(1).toArray(), (QJsonArray{"text", "€ 1234.50"}));
    }

    /// Whatever fails, the button comes back, the notice goes and the
    /// person reads why.
    void failingEmailRestoresTheScreen_data()
    {
        // In the export case, writing the workbook fails; in the mail program case, the export
        // succeeds and the fake composer reports failure.
        QTest::addColumn<bool>("exportFails");
        QTest::newRow("export") << true;
        QTest::newRow("mail program") << false;
    }
    void failingEmailRestoresTheScreen()
    {
        QFETCH(bool, exportFails);
        Grid g;
        reports::ReportOutput out(nullptr, QPageLayout::Landscape, true);
        out.setGrid(&g.view);
        QPushButton button;
        bool asked = false;
        platform::MailComposer::setFake([&](const platform::MailDraft &) {
            asked = true;
            return platform::MailResult{false, QStringLiteral("The mail program could not open the message.")};
        });
        // A folder in the file's place makes the export fail.
        const QString file = reports::ReportOutput::emailFileName({QStringLiteral("Blocked"), {}, {}, {}},
                                                                  QStringLiteral(".XLSX"));
        if (exportFails)
            QVERIFY(QDir().mkpath(file));
        const bool sent = out.emailExcel(&button, {QStringLiteral("Blocked"), QStringLiteral("t"), {}, {}});
        // The blocking folder is removed before the checks, so a failing check does not leave it
        // behind.
        if (exportFails)
            QDir(file).removeRecursively();
        QVERIFY(!sent);
        // The composer is reached only when the export worked.
        QCOMPARE(asked, !exportFails);
        QVERIFY(button.isEnabled());
        QVERIFY(!ui::dlgPatience()->isVisible());
        // The last prompt is a message that tells why sending failed.
        QCOMPARE(m_prompts.last().kind, QStringLiteral("message"));
        QVERIFY(!m_prompts.last().text.isEmpty());
    }
};

QTEST_MAIN(TestReportOutput)
#include "tst_reportoutput.moc"
