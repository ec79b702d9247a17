/*
 * Exercises the stock list frame on a StockFixture database. fill adds three regions and a few
 * SKUs; each test then adds a user and opens the frame through open, which sets the session flags
 * before Initialize. The checks cover which grid and region a user gets, the region and search
 * timers with their filters, column sizing, the Excel workbook's cells, actions on the focused
 * row, how often the grid is drawn while loading, and both e-mail outputs. The e-mail composer is
 * replaced by a fake, and cleanup resets it after each test.
 */
#include "platform/MailComposer.h"
#include "reports/ReportNames.h"
#include "reports/ReportOutput.h"
#include "reports/StockListFrame.h"
#include "reports/StockListModel.h"
#include "StockFixture.h"
#include "support/TestTheme.h"
#include "support/XlsxCells.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/WaitNotices.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using reports::TfrmStockList;

namespace {

/// Regions 7 "Belgium" and 17 "School" with pivot columns, 30 "Atlantis"
/// whose column no pivot has; SKUs in each.
void fill(testing::StockFixture &f)
{
    // Regions 7 and 17 have pivot columns; 30 has none, and the region routine names it in a
    // prompt.
    f.addRegion(7, QStringLiteral("Belgium"), QStringLiteral("Belgium"));
    f.addRegion(17, QStringLiteral("School"), QStringLiteral("School"));
    f.addRegion(30, QStringLiteral("Atlantis"), QStringLiteral("Atlantis"));
    // The third value is the stock: S-2 has 0 for the out-of-stock cases, and U-1 passes "N" so it
    // is unpublished.
    f.add({QStringLiteral("B-1"), 7, 4, 1, 2.0, QStringLiteral("Belgian")});
    f.add({QStringLiteral("S-1"), 17, 6, 0, 3.0, QStringLiteral("Schoolbag")});
    f.add({QStringLiteral("S-2"), 17, 0, 0, 3.0, QStringLiteral("Empty")});
    f.add({QStringLiteral("U-1"), 17, 2, 0, 1.0, QStringLiteral("Unpublished"), QStringLiteral("N")});
}

QStringList listed(const TfrmStockList &frame)
{
    // SKUs in model row order, so the frame's current filters decide which rows appear.
    QStringList out;
    for (int r = 0; r < frame.model()->rowCount(); ++r)
        out << frame.model()->sku(r);
    return out;
}

std::unique_ptr<TfrmStockList> open(testing::StockFixture &f, reports::StockListSession session = {})
{
    // The session source is set before Initialize, which reads the pivot flags from it; a default
    // session is used when none is given.
    auto frame = std::make_unique<TfrmStockList>(*f.md);
    frame->setSessionSource([session] { return session; });
    frame->Initialize();
    return frame;
}

/// What the grid showed at each of its drawings.
class DrawingWatch : public QObject
{
public:
    explicit DrawingWatch(const TfrmStockList &frame) : m_frame(frame) {}
    // One record per paint: the model's row count, and whether pictures were held for the rows
    // then visible.
    struct Drawing {
        int rows = 0;
        bool pictures = false;
    };
    QList<Drawing> drawings;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // A negative first means no row is visible, and then the drawing counts as without
        // pictures; the filter returns false so every paint still reaches the viewport.
        if (e->type() == QEvent::Paint) {
            const auto [first, last] = m_frame.visibleRows();
            drawings.append({m_frame.model() ? m_frame.model()->rowCount() : 0,
                             first >= 0 && m_frame.model()->picturesHeld(first, last)});
        }
        return false;
    }

private:
    const TfrmStockList &m_frame;
};

} // namespace

class TestStockListFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }
    // Resets the fake composer after each test, so the one set in emails does not carry into later
    // tests.
    void cleanup() { platform::MailComposer::setFake({}); }

    void viewForUser_data()
    {
        QTest::addColumn<int>("home");
        QTest::addColumn<QString>("more");
        QTest::addColumn<bool>("regionPivot");
        QTest::addColumn<bool>("extendedPivot");
        QTest::addColumn<QString>("grid");
        QTest::addColumn<int>("region");
        // Home 7 with more "0" gives StockView at region 7. With several regions, OvrelView needs
        // the region pivot, ExtendedStockView the extended one, and otherwise StockView is used;
        // Region() is -1 in every row but the first.
        QTest::newRow("one region") << 7 << "0" << true << true << "StockView" << 7;
        QTest::newRow("several, region pivot") << -1 << "7,17" << true << true << "OvrelView" << -1;
        QTest::newRow("several, extended pivot") << 7 << "17,30" << false << true << "ExtendedStockView" << -1;
        QTest::newRow("several, neither") << 0 << "0" << false << false << "StockView" << -1;
    }
    void viewForUser()
    {
        QFETCH(int, home);
        QFETCH(QString, more);
        QFETCH(bool, regionPivot);
        QFETCH(bool, extendedPivot);
        QFETCH(QString, grid);
        QFETCH(int, region);
        testing::StockFixture f;
        QVERIFY(f.setUp());
        fill(f);
        f.addUser(QStringLiteral("u"), home, more);
        auto frame = open(f, {0, regionPivot, extendedPivot});
        QCOMPARE(frame->shownGrid()->objectName(), grid);
        QVERIFY(frame->shownGrid()->isVisibleTo(frame.get()));
        QCOMPARE(frame->Region(), region);
        // The region routine runs from RegionTimer, so after Initialize the timer has only been
        // started.
        QVERIFY(frame->RegionTimer->isActive());  // the ticks start the region routine
        QCOMPARE(f.md->dbCountry->rowCount(), frame->RegionCheck->count());
        // The extended view also lists the unpublished U-1, since no condition has been applied
        // yet; the other grids leave it out.
        if (grid == QLatin1String("ExtendedStockView"))
            QCOMPARE(listed(*frame), (QStringList{"B-1", "S-1", "S-2", "U-1"}));  // no condition yet
        else
            QVERIFY(!listed(*frame).contains("U-1"));
    }

    /// A user of several regions without any listed sees an empty list, not an error.
    void userWithoutRegions()
    {
        testing::StockFixture f;
        QVERIFY(f.setUp());
        fill(f);
        // The empty fourth argument gives the user no regions at all.
        f.addUser(QStringLiteral("nobody"), -1, QStringLiteral("0"), QString());
        auto frame = open(f, {0, true, false});
        QCOMPARE(frame->RegionCheck->count(), 0);
        QCOMPARE(frame->view(), reports::StockViewKind::Plain);
        QCOMPARE(frame->model()->rowCount(), 0);
        // The out-of-stock switch runs on the empty list without error or prompt.
        QTest::mouseClick(frame->btnOutOfStock, Qt::LeftButton);
        QCOMPARE(frame->model()->rowCount(), 0);
        QVERIFY(f.prompts.isEmpty());
    }

    /// With reservations the plain view shows both counters.
    void reservationsShowTheCounters()
    {
        testing::StockFixture f;
        QVERIFY(f.setUp());
        fill(f);
        // Turns reservations on for region 7; dbParameters is reopened so the frame reads the new
        // row.
        f.tdb.insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), 7}, {QStringLiteral("Reservations"), "J"}});
        f.md->dbParameters->open();
        f.addUser(QStringLiteral("u"), 7);
        auto frame = open(f);
        const auto *model = frame->model();
        QVERIFY(!frame->StockView->isColumnHidden(model->columnOf("avstock")));
        QVERIFY(!frame->StockView->isColumnHidden(model->columnOf("resstock")));
        QCOMPARE(frame->StockView->columnWidth(2), 280);
        // Only B-1 is in region 7, hence one product.
        QCOMPARE(frame->lblFooter->text(), QStringLiteral("# of products: 1     Total Value: € 10.00"));
    }

    /// At 1280 wide the columns take the room their texts need and the name
    /// the rest of the grid.
    void nameTakesTheRest()
    {
        testing::StockFixture f;
        QVERIFY(f.setUp());
        fill(f);
        f.add({QStringLiteral("LONG-SKU-000001"), 7, 12345, 0, 10.0, QStringLiteral("A rather long product name")});
        f.addUser(QStringLiteral("u"), 7);
        auto frame = open(f);
        // QTRY is used because the widths are set only after the window is shown and laid out; the
        // visible columns must then fill the viewport exactly, with no horizontal scroll.
        frame->resize(1280, 730);
        frame->show();
        QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
        QTableView *grid = frame->StockView;
        const auto *model = frame->model();
        QTRY_VERIFY(grid->columnWidth(model->columnOf("product_sku"))
                    >= grid->fontMetrics().horizontalAdvance(QStringLiteral("LONG-SKU-000001")));
        int used = 0;
        for (int c = 0; c < model->columnCount(); ++c)
            used += grid->isColumnHidden(c) ? 0 : grid->columnWidth(c);
        QCOMPARE(used, grid->viewport()->width());
        QVERIFY(grid->columnWidth(model->columnOf("name")) > 500);
        QCOMPARE(grid->horizontalScrollBar()->maximum(), 0);
    }

    /// "Save to Excel" keeps numbers native and gives each cell the format
    /// its column shows: stock with thousands separators, value in euro.
    void workbookCellsReadAsShown()
    {
        testing::StockFixture f;
        QVERIFY(f.setUp());
        f.addRegion(7, QStringLiteral("Belgium"), QStringLiteral("Belgium"));
        f.add({QStringLiteral("B-1"), 7, 12345, 0, 0.73, QStringLiteral("Belgian")});
        f.addUser(QStringLiteral("u"), 7);
        auto frame = open(f);
        QCOMPARE(frame->model()->rowCount(), 1);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("stock.xlsx"));
        // Native keeps numbers as numbers rather than formatted text.
        const ui::XlsxExportResult written = frame->output()->writeXlsx(file, ui::XlsxValues::Native);
        QVERIFY2(written.ok, qPrintable(written.error));
        // Each cell comes back as an array of kind, value and number format; row 0 is the header,
        // whose value at index 1 names the column.
        const QJsonArray rows = testing::xlsxCells(file);
        QCOMPARE(rows.size(), 2);
        QHash<QString, QJsonArray> cell;
        for (int c = 0; c < rows.at(0).toArray().size(); ++c)
            cell.insert(rows.at(0).toArray().at(c).toArray().at(1).toString(), rows.at(1).toArray().at(c).toArray());
        QCOMPARE(cell.value(QStringLiteral("Stock")), (QJsonArray{"number", 12345.0, "#,##0"}));
        const QJsonArray value = cell.value(QStringLiteral("Value"));
        QCOMPARE(value.at(0).toString(), QStringLiteral("number"));
        // 12345 * 0.73 = 9011.85, compared as a double with qFuzzyCompare.
        QVERIFY(qFuzzyCompare(value.at(1).toDouble(), 12345 * 0.73));
        QCOMPARE(value.at(2).toString(), QStringLiteral("\"\u20AC \"#,##0.00;\"\u20AC -\"#,##0.00"));
        QCOMPARE(cell.value(QStringLiteral("SKU")), (QJsonArray{"text", "B-1", "General"}));
    }

    /// The region routine filters by the ticked regions, shows their
    /// columns and names every region without a column, on every run.
    void regionRoutine()
    {
        testing::StockFixture f;
        QVERIFY(f.setUp());
        fill(f);
        f.addUser(QStringLiteral("m"), -1, QStringLiteral("7,17,30"));
        auto frame = open(f, {7, true, false});
        // Two direct runs, each naming Atlantis again, hence two identical prompts; U-1 stays out
        // of the list as unpublished.
        frame->RegionTimerTimer();
        frame->RegionTimerTimer();
        // Only the region without a column is named; those with one never are.
        QStringList messages;
        for (const platform::Prompt &p : f.prompts)
            messages << p.text;
        QCOMPARE(messages, QStringList(2, QStringLiteral("Db Regio Atlantis niet gevonden.")));

        const auto *model = frame->model();
        QCOMPARE(listed(*frame), (QStringList{"B-1", "S-1", "S-2"}));
        // Unticking a region restarts the timer instead of filtering; the following run leaves
        // only Belgium's B-1.
        frame->RegionCheck->findItems(QStringLiteral("School"), Qt::MatchExactly).first()->setCheckState(Qt::Unchecked);
        QVERIFY(frame->RegionTimer->isActive());
        frame->RegionTimerTimer();
        QCOMPARE(listed(*frame), QStringList{"B-1"});
        QVERIFY(frame->OvrelView->isColumnHidden(model->columnOf("School")));
        QVERIFY(!frame->OvrelView->isColumnHidden(model->columnOf("Belgium")));
        QVERIFY(frame->OvrelView->isColumnHidden(model->columnOf("actual_stock")));  // a region was selected

        // With no region ticked, all rows are listed again and Belgium's column is hidden too.
        frame->btnNoneClick();
        frame->RegionTimerTimer();
        QCOMPARE(listed(*frame), (QStringList{"B-1", "S-1", "S-2"}));
        QVERIFY(frame->OvrelView->isColumnHidden(model->columnOf("Belgium")));

        // Out-of-stock hides S-2, which has stock 0, and relabels the button; Published then
        // brings in the unpublished U-1.
        QTest::mouseClick(frame->btnOutOfStock, Qt::LeftButton);
        QCOMPARE(frame->btnOutOfStock->text(), QStringLiteral("Show Out-of-Stock"));
        QCOMPARE(listed(*frame), (QStringList{"B-1", "S-1"}));
        QTest::mouseClick(frame->btnPublished, Qt::LeftButton);
        QCOMPARE(frame->btnPublished->text(), QStringLiteral("Exclude Unpublished"));
        QCOMPARE(listed(*frame), (QStringList{"B-1", "S-1", "U-1"}));
    }

    /// The search waits for its timer and matches anywhere; the switch
    /// buttons match SKUs from their start.
    void searchAndSwitches()
    {
        testing::StockFixture f;
        QVERIFY(f.setUp());
        fill(f);
        f.addUser(QStringLiteral("m"), 0);
        auto frame = open(f);
        QCOMPARE(frame->view(), reports::StockViewKind::Plain);
        // "-1" starts the 500 ms timer, and the list keeps its 3 rows until the timer fires.
        QTest::keyClicks(frame->SearchEdit, QStringLiteral("-1"));
        QVERIFY(frame->SearchTimer->isActive());
        QCOMPARE(frame->SearchTimer->interval(), 500);
        QCOMPARE(listed(*frame).size(), 3);
        // start(0) makes the timer fire on the next event pass, so the filter comes from the
        // timer's own slot; "-1" found anywhere keeps B-1 and S-1.
        frame->SearchTimer->start(0);  // the timer's own firing filters
        QTRY_VERIFY(!frame->SearchTimer->isActive());
        QCOMPARE(listed(*frame), (QStringList{"B-1", "S-1"}));
        // The switch matches the typed "-1" from the start of the SKU. A second click, with "S"
        // typed, toggles back and lists S-1 and S-2, stock 0 included.
        QTest::mouseClick(frame->btnOutOfStock, Qt::LeftButton);
        QCOMPARE(listed(*frame), QStringList{});  // no SKU begins with "-1"
        frame->SearchEdit->setText(QStringLiteral("S"));
        QTest::mouseClick(frame->btnOutOfStock, Qt::LeftButton);
        QCOMPARE(listed(*frame), (QStringList{"S-1", "S-2"}));
    }

    /// Clipboard, the product sheet and the viewer's disabled outputs.
    void focusedRowActions()
    {
        testing::StockFixture f;
        QVERIFY(f.setUp());
        fill(f);
        f.add({QStringLiteral("N-1"), 7, 1, 0, 1.0, QStringLiteral("Gone"), QStringLiteral("Y"), false});
        f.addPicture(QStringLiteral("B-1"));
        // A Viewer user: all five output buttons are disabled.
        f.addUser(QStringLiteral("v"), 7, QStringLiteral("0"), QString(), QStringLiteral("Viewer"));
        auto frame = open(f);
        for (QPushButton *b : {frame->btnPrint, frame->btnSaveExcel, frame->btnSavePDF, frame->btnEmailExcel,
                               frame->btnEmailPDF})
            QVERIFY(!b->isEnabled());
        // The first row is focused from the start, with its picture shown.
        QCOMPARE(frame->StockView->currentIndex().row(), 0);
        QVERIFY(!frame->ProductPicture->icon().isNull());
        // The clipboard takes the focused row's SKU, B-1.
        QTest::mouseClick(frame->btnClipboard, Qt::LeftButton);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("B-1"));
        // With a product row present, the click asks for a productDetail prompt for B-1; once B-1
        // is set inactive, the click gives a plain message with noProductSheetText.
        frame->ProductPictureClick();
        QCOMPARE(f.prompts.last().kind, QStringLiteral("productDetail"));
        QCOMPARE(f.prompts.last().text, QStringLiteral("B-1"));

        // A SKU listed in one view may have lost its last published, active row.
        f.tdb.exec(QStringLiteral("UPDATE jos_vm_product SET active = 0 WHERE product_sku = 'B-1'"));
        frame->ProductPictureClick();
        QCOMPARE(f.prompts.last().kind, QStringLiteral("message"));
        QCOMPARE(f.prompts.last().text, reports::noProductSheetText(QStringLiteral("B-1")));
    }

    /// Opened in a shown window, the tab is drawn while the server reads the
    /// rows, and the rows while it reads their pictures; each read goes once.
    void drawnWhileTheServerReads()
    {
        testing::StockFixture f;
        QVERIFY(f.setUp());
        fill(f);
        f.addPicture(QStringLiteral("B-1"));
        f.addUser(QStringLiteral("u"), 7);
        TfrmStockList frame(*f.md);
        frame.setSessionSource([] { return reports::StockListSession{}; });
        // The frame is shown and its first exposure handled before the watch is installed, so only
        // drawings during Initialize and after it are counted.
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QCoreApplication::processEvents();
        DrawingWatch watch(frame);
        frame.StockView->viewport()->installEventFilter(&watch);
        const qint64 before = f.md->MyConnection->statementCount();
        frame.Initialize();
        // Its regions (the shared list, the user's and their count), the rows, the pictures.
        QCOMPARE(f.md->MyConnection->statementCount() - before, 5);
        // Two drawings during Initialize: with no rows while regions were read, then with one row
        // but no pictures while pictures were read.
        QCOMPARE(watch.drawings.size(), 2);
        QCOMPARE(watch.drawings.at(0).rows, 0);
        QCOMPARE(watch.drawings.at(1).rows, 1);
        QVERIFY(!watch.drawings.at(1).pictures);
        QVERIFY(frame.model()->picturesHeld(0, 0));
        QVERIFY(!frame.ProductPicture->icon().isNull());  // the focused row's, read with the rows in view
        // The next event pass draws once more, now with pictures held.
        QCoreApplication::processEvents();
        QCOMPARE(watch.drawings.size(), 3);  // then only what the pictures changed
        QVERIFY(watch.drawings.at(2).pictures);
    }

    /// Both e-mails: the stock list's names, subject, body and print title.
    void emails_data()
    {
        QTest::addColumn<bool>("pdf");
        QTest::newRow("excel") << false;
        QTest::newRow("pdf") << true;
    }
    void emails()
    {
        QFETCH(bool, pdf);
        testing::StockFixture f;
        QVERIFY(f.setUp());
        fill(f);
        f.addUser(QStringLiteral("m"), -1, QStringLiteral("7,17"));
        auto frame = open(f);
        platform::MailDraft sent;
        // The fake captures the draft and reports success, so no mail client opens.
        platform::MailComposer::setFake([&](const platform::MailDraft &d) {
            sent = d;
            return platform::MailResult{true, {}};
        });
        QPushButton *button = pdf ? frame->btnEmailPDF : frame->btnEmailExcel;
        QTest::mouseClick(button, Qt::LeftButton);
        // After sending, the button is enabled again and the patience dialog is hidden.
        QVERIFY(button->isEnabled());
        QVERIFY(!ui::dlgPatience()->isVisible());
        // Subject and attachment base name are "StockReport", a date and six digits; the suffix is
        // in upper case.
        static const QRegularExpression stamped(QStringLiteral("^StockReport \\d\\d-\\d\\d-\\d{4} \\d{6}$"));
        QVERIFY2(stamped.match(sent.subject).hasMatch(), qPrintable(sent.subject));
        QCOMPARE(sent.body, pdf ? QStringLiteral("Please find attached your PDF stockreport.\r\n")
                                : QStringLiteral("Please find attached your Excel stockreport.\r\n"));
        const QFileInfo file(sent.attachment);
        QVERIFY(file.isFile());
        QVERIFY(stamped.match(file.completeBaseName()).hasMatch());
        QCOMPARE(file.suffix(), pdf ? QStringLiteral("PDF") : QStringLiteral("XLSX"));
        QCOMPARE(frame->output()->title(), QStringLiteral("StockReport ") + reports::shortDate());
    }
};

QTEST_MAIN(TestStockListFrame)
#include "tst_stocklistframe.moc"
