/*
 * Drives the product-order detail tab as a manager uses it, against a seeded tenant, and checks
 * what the tab shows. It covers the opening period and SKU, the reservations button against the
 * region parameters, the period buttons, the region box, and the reservations and inbound
 * switches. It also covers how the SKU box and its list take and give up the focus, and the Excel,
 * PDF and print outputs. Each test builds a Tenant, which seeds the data and logs the manager in,
 * then opens the frame through openFrame with its clock pinned to Now. Exported files are read
 * back through python3 with openpyxl and through pdftotext, so those tools must be on the machine.
 */
#include "data/Dataset.h"
#include "reports/ProductOrderDetailFrame.h"
#include "reports/ReportOutput.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/OptionalDateEdit.h"

#include "ReportsFixture.h"
#include "support/TestTheme.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCompleter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using reports::TfrmProductOrderDetail;
using testing::ReportsFixture;

namespace {

// The frame's clock in every test. From 31 July 2026, this month runs from 1 to 31 July and last
// month is June, which decides which seeded lines the opening period holds.
const QDateTime Now(QDate(2026, 7, 31), QTime(15, 30));

/// Every row of the first sheet, each cell as its text.
const char *readerScript = R"(
import sys, json, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def cell(c):
    v = c.value
    if v is None: return ""
    if isinstance(v, datetime.datetime): return "date " + v.isoformat(sep=" ")
    if isinstance(v, float) and v.is_integer(): return "number " + str(int(v))
    if isinstance(v, int): return "number " + str(v)
    return str(v)
print(json.dumps([[cell(c) for c in row] for row in ws.iter_rows()]))
)";

// Runs the reader script in a separate python3 and parses its output as a JSON array of rows. A
// timeout after 60 seconds or a nonzero exit logs the error output and returns an empty array,
// which then fails the row-count check.
QJsonArray readWorkbook(const QString &path)
{
    QProcess python;
    // The script goes inline with -c, and the workbook path becomes its sys.argv[1].
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(readerScript), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("reader failed: %s", python.readAllStandardError().constData());
        return {};
    }
    // Output that is not a JSON array gives an empty array here.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

/// A tenant where AB-1 was ordered in June and July, reserved twice and
/// moved in stock; region 3's parameters offer reservations or not.
struct Tenant {
    // The tests declare the Tenant before the Frame, so the frame built on f.md is destroyed
    // first.
    ReportsFixture f;
    // The logged-in manager's user id, used as the owner of every seeded order.
    int me = 0;

    // A null string skips the parameters row entirely, while any other value, even "N" or "j", is
    // written as region 3's Reservations flag. Returns false only when the fixture itself fails to
    // set up.
    bool setUp(const QString &reservations)
    {
        if (!f.setUp())
            return false;
        if (!reservations.isNull()) {
            f.tdb.insert(QStringLiteral("jos_qel_parameters"),
                         {{QStringLiteral("ID"), 3}, {QStringLiteral("Reservations"), reservations}});
            // Opened after the insert so the parameters dataset reads the new row.
            f.md->dbParameters->open();
        }
        // Home region 3 with "7" as the further regions, which is why the region box opens on
        // Multiple Regions with Belgium and Netherlands.
        me = f.logIn(QStringLiteral("manager"), 3, QStringLiteral("7"));
        // AB-1 exists in region 3 and in region 105, outside the manager's regions. ZZ-9 exists
        // only in region 3, so the SKU list holds two SKUs.
        const int a3 = f.addProduct(QStringLiteral("AB-1"), 3);
        const int a105 = f.addProduct(QStringLiteral("AB-1"), 105);
        f.addProduct(QStringLiteral("ZZ-9"), 3);
        const QDateTime july(QDate(2026, 7, 10), QTime(10, 14, 33));
        // The Belgian July line of 1,500 with a saldo of 40 and the Netherlands line of 2 give the
        // opening total of 1,502.
        f.addLine(f.addOrder(me, 3, QStringLiteral("P"), QStringLiteral("July BE")), QStringLiteral("AB-1"), 1500,
                  QStringLiteral("P"), july, 1.0, 40);
        f.addLine(f.addOrder(me, 7, QStringLiteral("S"), QStringLiteral("July NL")), QStringLiteral("AB-1"), 2,
                  QStringLiteral("S"), july);
        // The only June line, reached by Last month or Since start.
        f.addLine(f.addOrder(me, 3, QStringLiteral("S"), QStringLiteral("June BE")), QStringLiteral("AB-1"), 3,
                  QStringLiteral("S"), july.addMonths(-1));
        // Region 105 is outside the manager's regions, so this line never shows in the frame.
        f.addLine(f.addOrder(me, 105, QStringLiteral("P"), QStringLiteral("July School")), QStringLiteral("AB-1"), 4,
                  QStringLiteral("P"), july);
        // The two reservations, R and r, are dated two years before and one year after July,
        // outside any period button; the reservations mode lists them without a period.
        f.addLine(f.addOrder(me, 3, QStringLiteral("R"), QStringLiteral("Reserved")), QStringLiteral("AB-1"), 5,
                  QStringLiteral("R"), july.addYears(-2));
        f.addLine(f.addOrder(me, 7, QStringLiteral("r"), QStringLiteral("Reserved too")), QStringLiteral("AB-1"), 6,
                  QStringLiteral("R"), july.addYears(1));
        // The region 3 movement from 10 to 25 is the stock change of 15 the inbound view shows;
        // the region 105 movement stays out.
        f.addMovement(a3, 10, 25, july);
        f.addMovement(a105, 10, 99, july);
        return true;
    }
};

// Holds the frame and a model tester on each of its two models, checking their consistency while
// the test drives the frame. Members are destroyed in reverse order, so the testers go before the
// frame whose models they watch.
struct Frame {
    std::unique_ptr<TfrmProductOrderDetail> frame;
    std::unique_ptr<QAbstractItemModelTester> orderTester;
    std::unique_ptr<QAbstractItemModelTester> inboundTester;
};

// Builds the frame on the tenant's model, pins its clock, shows it and calls Initialize, and only
// then attaches the testers to the loaded models.
Frame openFrame(ReportsFixture &f)
{
    Frame fr;
    fr.frame = std::make_unique<TfrmProductOrderDetail>(*f.md);
    // The session's clock always returns Now; the second member is left empty.
    fr.frame->setSession({[] { return Now; }, {}});
    // Shown before Initialize, since the tests later check which controls are visible.
    fr.frame->show();
    fr.frame->Initialize();
    fr.orderTester = std::make_unique<QAbstractItemModelTester>(
        fr.frame->orderModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fr.inboundTester = std::make_unique<QAbstractItemModelTester>(
        fr.frame->inboundModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    return fr;
}

// The company of each order row in model order, which the tests compare as exact ordered lists.
QStringList companies(const TfrmProductOrderDetail &frame)
{
    QStringList out;
    for (int r = 0; r < frame.orderModel()->rowCount(); ++r)
        out << frame.orderModel()->fieldValue(r, QStringLiteral("company")).toString();
    return out;
}

} // namespace

/// The product-order detail tab driven as a manager uses it.
class TestProductOrderDetailFrame : public QObject
{
    Q_OBJECT

private slots:
    // Set once, before any frame is built.
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }
    void opensOnThisMonthOfTheFirstSku();
    void reservationsButtonFollowsTheParameters_data();
    void reservationsButtonFollowsTheParameters();
    void periodsModesAndInbound();
    void skuBoxEnteredOnlyByThePerson_data();
    void skuBoxEnteredOnlyByThePerson();
    void skuListClosesAndStaysClosed();
    void skuBoxPutsBackTheShownSku_data();
    void skuBoxPutsBackTheShownSku();
    void clickIntoTheEnteredBoxOpensTheList();
    void skuListHoldsEverySkuWhateverTheProductsTabLeft();
    void saveToExcelProposesItsName();
    void pdfAndPrintCarryTheTitle();
};

void TestProductOrderDetailFrame::opensOnThisMonthOfTheFirstSku()
{
    Tenant t;
    QVERIFY(t.setUp(QStringLiteral("J")));
    Frame fr = openFrame(t.f);
    TfrmProductOrderDetail &frame = *fr.frame;

    // Now is 31 July, so the tab opens on the whole of July.
    QCOMPARE(frame.StartDate->date(), QDate(2026, 7, 1));
    QCOMPARE(frame.EndDate->date(), QDate(2026, 7, 31));
    // The first SKU, AB-1, is shown with its product name.
    QCOMPARE(frame.lblSKU->text(), QStringLiteral("AB-1 name"));
    QCOMPARE(frame.logic()->shownSku(), QStringLiteral("AB-1"));
    // The box is entered at the opening, which empties it.
    QVERIFY(frame.SKUEdit->text().isEmpty());
    // A user with further regions opens on the pseudo entry.
    QCOMPARE(frame.RegionBox->currentText(), QStringLiteral("Multiple Regions"));
    // Only the two July lines in the manager's regions: June is outside the period, region 105 is
    // outside the regions, and the reservations belong to the other mode.
    QCOMPARE(companies(frame), (QStringList{"July BE", "July NL"}));

    QStringList headers;
    for (int c = 0; c < frame.orderModel()->columnCount(); ++c)
        headers << frame.orderModel()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"Kesto Order nr.", "Order date", "Quantity", "Shopped by", "Destination",
                                   "Destination City", "Country", "Saldo"}));
    const auto text = [&](int row, int column) {
        return frame.orderModel()->index(row, column).data(reports::DisplayTextRole).toString();
    };
    // The quantity text keeps a leading space and a thousands separator.
    QCOMPARE(text(0, 2), QStringLiteral(" 1,500"));
    QCOMPARE(text(0, 7), QStringLiteral("40"));
    // The Netherlands line was seeded without a saldo and shows N/A.
    QCOMPARE(text(1, 7), QStringLiteral("N/A"));
    // 1,500 + 2 = 1,502.
    QCOMPARE(frame.lblTotal->text(), QStringLiteral("Total Quantity : 1,502"));
}

void TestProductOrderDetailFrame::reservationsButtonFollowsTheParameters_data()
{
    QTest::addColumn<QString>("reservations");
    QTest::addColumn<bool>("shown");
    // Only an exact capital J shows the button; N, a lowercase j and a missing parameters row all
    // hide it.
    QTest::newRow("J") << "J" << true;
    QTest::newRow("N") << "N" << false;
    QTest::newRow("j is not J") << "j" << false;
    QTest::newRow("no parameters row") << QString() << false;
}

void TestProductOrderDetailFrame::reservationsButtonFollowsTheParameters()
{
    QFETCH(QString, reservations);
    QFETCH(bool, shown);
    Tenant t;
    QVERIFY(t.setUp(reservations));
    Frame fr = openFrame(t.f);
    QCOMPARE(fr.frame->btnReservations->isVisible(), shown);
}

void TestProductOrderDetailFrame::periodsModesAndInbound()
{
    Tenant t;
    QVERIFY(t.setUp(QStringLiteral("J")));
    Frame fr = openFrame(t.f);
    TfrmProductOrderDetail &frame = *fr.frame;

    // Last month from 31 July starts on 1 June, leaving only the June line.
    QTest::mouseClick(frame.btnLastMonth, Qt::LeftButton);
    QCOMPARE(frame.StartDate->date(), QDate(2026, 6, 1));
    QCOMPARE(companies(frame), QStringList{"June BE"});
    // Since start clears both dates, so all three lines of the user's regions show, June first.
    QTest::mouseClick(frame.btnSinceStart, Qt::LeftButton);
    QVERIFY(frame.StartDate->isEmpty() && frame.EndDate->isEmpty());
    QCOMPARE(companies(frame), (QStringList{"June BE", "July BE", "July NL"}));
    // Belgium is region 3, which drops the Netherlands line; setting the text alone must reload
    // the grid.
    frame.RegionBox->setCurrentText(QStringLiteral("Belgium"));
    QCOMPARE(companies(frame), (QStringList{"June BE", "July BE"}));
    // Put back so the reservations see both regions.
    frame.RegionBox->setCurrentText(QStringLiteral("Multiple Regions"));

    // The reservations mode hides the period controls and lists only the R and r orders, whatever
    // their dates.
    QTest::mouseClick(frame.btnReservations, Qt::LeftButton);
    QCOMPARE(frame.lblTitle->text(), QStringLiteral("Product Reservations Report"));
    QCOMPARE(frame.btnReservations->text(), QStringLiteral("Switch to Orders"));
    QVERIFY(!frame.btnThisMonth->isVisible() && !frame.StartDate->isVisible() && !frame.lblEndDate->isVisible());
    QCOMPARE(companies(frame), (QStringList{"Reserved", "Reserved too"}));
    QCOMPARE(frame.proposedExcelName(), QStringLiteral("Reservation Report SKU AB-1 - Multiple Regions"));

    // Inbound from the reservations, the SKU box empty: every SKU of the user's regions.
    QTest::mouseClick(frame.btnInbound, Qt::LeftButton);
    QCOMPARE(frame.btnInbound->text(), QStringLiteral("Switch to Orders"));
    QVERIFY(frame.InboundView->isVisible() && !frame.ProductView->isVisible());
    // The one movement is AB-1's in region 3, from 10 to 25; region 105's is outside the user's
    // regions and ZZ-9 has none.
    QCOMPARE(frame.inboundModel()->rowCount(), 1);
    QCOMPARE(frame.inboundModel()->fieldValue(0, QStringLiteral("stockchange")).toInt(), 15);
    // The names follow the title, whatever view is shown.
    QCOMPARE(frame.proposedPdfTitle(), QStringLiteral("Reservation Report SKU AB-1 - Multiple Regions"));
    // A second click goes back to the grid, still in the reservations mode.
    QTest::mouseClick(frame.btnInbound, Qt::LeftButton);
    QCOMPARE(frame.btnInbound->text(), QStringLiteral("Switch to Inbound"));
    QVERIFY(frame.ProductView->isVisible());

    // Leaving the reservations brings back this month from Now, not the empty dates Since start
    // had left.
    QTest::mouseClick(frame.btnReservations, Qt::LeftButton);
    QCOMPARE(frame.lblTitle->text(), QStringLiteral("Product Order Detail Report"));
    QCOMPARE(frame.StartDate->date(), QDate(2026, 7, 1));
    QCOMPARE(frame.EndDate->date(), QDate(2026, 7, 31));
    QVERIFY(frame.btnThisMonth->isVisible());
    QCOMPARE(companies(frame), (QStringList{"July BE", "July NL"}));
    // No switch in this test raised a prompt.
    QVERIFY(t.f.prompts.isEmpty());
}

void TestProductOrderDetailFrame::skuBoxEnteredOnlyByThePerson_data()
{
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("entered");
    // Tab, Shift+Tab and the mouse count as the person entering the box. Focus that comes back
    // from a closed popup, from the window being activated or from the program does not.
    QTest::newRow("Tab") << Qt::TabFocusReason << true;
    QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason << true;
    QTest::newRow("mouse") << Qt::MouseFocusReason << true;
    QTest::newRow("its list closed") << Qt::PopupFocusReason << false;
    QTest::newRow("window activated again") << Qt::ActiveWindowFocusReason << false;
    QTest::newRow("given by the program") << Qt::OtherFocusReason << false;
}

/// Entering the SKU box empties it and drops its list down; a focus that
/// comes back by itself leaves the chosen SKU and the list closed.
void TestProductOrderDetailFrame::skuBoxEnteredOnlyByThePerson()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, entered);
    Tenant t;
    QVERIFY(t.setUp(QStringLiteral("J")));
    Frame fr = openFrame(t.f);
    TfrmProductOrderDetail &frame = *fr.frame;
    // The focus tests need the window active before setFocus and hasFocus mean anything.
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // ZZ-9 is chosen first, so a box that was not entered is seen to keep it rather than be
    // emptied.
    frame.SKUEditCloseUp(QStringLiteral("ZZ-9"));
    // Moving the focus away first makes the next setFocus a real focus-in with the given reason.
    frame.RegionBox->setFocus(Qt::TabFocusReason);

    frame.SKUEdit->setFocus(reason);
    QVERIFY(frame.SKUEdit->hasFocus());
    // Lets pending events run before the box and its list are checked.
    QTest::qWait(50);
    QCOMPARE(frame.SKUEdit->text(), entered ? QString() : QStringLiteral("ZZ-9"));
    QCOMPARE(frame.SKUList->popup()->isVisible(), entered);
    // Entering the box only changes the box; the shown SKU stays ZZ-9 either way.
    QCOMPARE(frame.logic()->shownSku(), QStringLiteral("ZZ-9"));
}

/// Escape, a choice and a click elsewhere close the SKU list for good; the
/// list shows every match it has room for, under its captions.
void TestProductOrderDetailFrame::skuListClosesAndStaysClosed()
{
    Tenant t;
    QVERIFY(t.setUp(QStringLiteral("J")));
    Frame fr = openFrame(t.f);
    TfrmProductOrderDetail &frame = *fr.frame;
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    // The popup is a table view, needed as one for its model and its row geometry.
    auto *list = qobject_cast<QTableView *>(frame.SKUList->popup());
    QVERIFY(list);
    // Enters the box by Tab from the region box and waits until the list drops down.
    const auto enter = [&] {
        frame.RegionBox->setFocus(Qt::TabFocusReason);
        frame.SKUEdit->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(list->isVisible());
    };

    enter();
    // Escape closes the list without a choice, so AB-1 stays shown.
    QTest::keyClick(list, Qt::Key_Escape);
    QTest::qWait(50);
    QVERIFY(!list->isVisible());
    QCOMPARE(frame.logic()->shownSku(), QStringLiteral("AB-1"));

    // Two matches: both rows show below the captions.
    enter();
    // Both AB-1 and ZZ-9 contain a dash, so the list holds two rows.
    QTest::keyClicks(frame.SKUEdit, QStringLiteral("-"));
    QTRY_COMPARE(list->model()->rowCount(), 2);
    QTRY_VERIFY(list->isVisible());
    // The second row lies inside the viewport, so the list is tall enough for both rows under its
    // header.
    QVERIFY(list->viewport()->rect().contains(list->visualRect(list->model()->index(1, 0))));

    // A choice by the keyboard: the SKU shows, the list stays closed.
    frame.SKUEdit->clear();
    QTest::keyClicks(frame.SKUEdit, QStringLiteral("ZZ"));
    QTRY_COMPARE(list->model()->rowCount(), 1);
    // Down selects the only row and Return chooses it.
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QTest::qWait(50);
    QVERIFY(!list->isVisible());
    QCOMPARE(frame.SKUEdit->text(), QStringLiteral("ZZ-9"));
    QCOMPARE(frame.lblSKU->text(), QStringLiteral("ZZ-9 name"));
    QCOMPARE(frame.logic()->shownSku(), QStringLiteral("ZZ-9"));

    // A click on the grid closes the list and leaves the SKU (the open list
    // holds the mouse, so the click reaches it outside its own area).
    enter();
    // A point 5 pixels in from the grid's lower-left corner, in global coordinates, which must lie
    // off the popup.
    const QPoint onGrid = frame.ProductView->viewport()->mapToGlobal(QPoint(5, frame.ProductView->viewport()->height() - 5));
    QVERIFY(!list->geometry().contains(onGrid));
    // Sent to the list because the open popup grabs the mouse, and mapped so it lands on the grid
    // point.
    QTest::mouseClick(list, Qt::LeftButton, {}, list->mapFromGlobal(onGrid));
    QTest::qWait(50);
    QVERIFY(!list->isVisible());
    // The list closed without a choice, so the ZZ-9 chosen above stays shown.
    QCOMPARE(frame.logic()->shownSku(), QStringLiteral("ZZ-9"));
}

void TestProductOrderDetailFrame::skuBoxPutsBackTheShownSku_data()
{
    QTest::addColumn<QString>("leave");
    QTest::newRow("Escape in the list after arrowing") << "list escape";
    QTest::newRow("Escape in the box, its list closed") << "box escape";
    QTest::newRow("Tab to the next control") << "tab";
    QTest::newRow("a click on another control") << "click";
}

/// The box never names another SKU than the one the grid, the label, the
/// total and the file names show: a list closed or a box left without a
/// choice puts the shown SKU back; an empty box shows it in grey.
void TestProductOrderDetailFrame::skuBoxPutsBackTheShownSku()
{
    QFETCH(QString, leave);
    Tenant t;
    QVERIFY(t.setUp(QStringLiteral("J")));
    Frame fr = openFrame(t.f);
    TfrmProductOrderDetail &frame = *fr.frame;
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    auto *list = qobject_cast<QTableView *>(frame.SKUList->popup());
    // At the opening the entered box is empty and names the shown SKU in grey.
    QVERIFY(frame.SKUEdit->text().isEmpty());
    // An empty box shows the shown SKU as its placeholder.
    QCOMPARE(frame.SKUEdit->placeholderText(), QStringLiteral("AB-1"));
    QCOMPARE(frame.lblSKU->text(), QStringLiteral("AB-1 name"));

    frame.RegionBox->setFocus(Qt::TabFocusReason);
    frame.SKUEdit->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(list->isVisible());
    // ZZ narrows the list to ZZ-9 alone.
    QTest::keyClicks(frame.SKUEdit, QStringLiteral("ZZ"));
    QTRY_COMPARE(list->model()->rowCount(), 1);
    if (leave == QLatin1String("list escape")) {
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(frame.SKUEdit->text(), QStringLiteral("ZZ-9"));  // arrowing shows the row
        QTest::keyClick(list, Qt::Key_Escape);
    } else if (leave == QLatin1String("box escape")) {
        // The list is hidden by hand so that Escape, Tab or the click reach the box rather than
        // the list.
        list->hide();
        QTest::keyClick(frame.SKUEdit, Qt::Key_Escape);
    } else if (leave == QLatin1String("tab")) {
        list->hide();
        QTest::keyClick(frame.SKUEdit, Qt::Key_Tab);
        QVERIFY(!frame.SKUEdit->hasFocus());
    } else {
        list->hide();
        // The button takes the focus and also reloads the grid for last year.
        QTest::mouseClick(frame.btnLastYear, Qt::LeftButton);
    }
    QTest::qWait(50);
    QVERIFY(!list->isVisible());
    // Every way out puts AB-1 back; the typed ZZ and the arrowed ZZ-9 never become the shown SKU.
    QCOMPARE(frame.SKUEdit->text(), QStringLiteral("AB-1"));
    QCOMPARE(frame.lblSKU->text(), QStringLiteral("AB-1 name"));
    QCOMPARE(frame.logic()->shownSku(), QStringLiteral("AB-1"));
    QVERIFY(frame.proposedExcelName().startsWith(QStringLiteral("OrderDetail Report SKU AB-1 - ")));
    // The distinct SKUs of the grid's rows.
    const QStringList skus = [&] {
        QStringList out;
        for (int r = 0; r < frame.orderModel()->rowCount(); ++r)
            out << frame.orderModel()->fieldValue(r, QStringLiteral("order_item_sku")).toString();
        out.removeDuplicates();
        return out;
    }();
    // Last year, 2025, holds no line, so the click case may leave the grid empty; every other case
    // shows this month's AB-1 lines.
    QVERIFY(skus.isEmpty() || skus == QStringList{"AB-1"});
}

/// A click into the box that already has the focus drops its list down again.
void TestProductOrderDetailFrame::clickIntoTheEnteredBoxOpensTheList()
{
    Tenant t;
    QVERIFY(t.setUp(QStringLiteral("J")));
    Frame fr = openFrame(t.f);
    TfrmProductOrderDetail &frame = *fr.frame;
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QWidget *list = frame.SKUList->popup();
    // At the opening the box has the focus without its list.
    QTest::qWait(50);
    QVERIFY(frame.SKUEdit->hasFocus());
    QVERIFY(!list->isVisible());

    // The box already has the focus, so this click gets no focus-in, yet it must still drop the
    // list.
    QTest::mouseClick(frame.SKUEdit, Qt::LeftButton);
    QTRY_VERIFY(list->isVisible());
    // Both SKUs, unfiltered.
    QCOMPARE(frame.SKUList->completionModel()->rowCount(), 2);
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!list->isVisible());
    // Escape puts the shown SKU back into the box.
    QCOMPARE(frame.SKUEdit->text(), QStringLiteral("AB-1"));

    // Again, on the shown SKU put back: the whole list, the box emptied.
    QTest::mouseClick(frame.SKUEdit, Qt::LeftButton);
    QTRY_VERIFY(list->isVisible());
    // The second click empties the box again, so the list is not narrowed by the text put back.
    QVERIFY(frame.SKUEdit->text().isEmpty());
    QCOMPARE(frame.SKUList->completionModel()->rowCount(), 2);
}

/// The SKU list is the catalogue's, whatever the products tab's search or
/// category left on its own list.
void TestProductOrderDetailFrame::skuListHoldsEverySkuWhateverTheProductsTabLeft()
{
    Tenant t;
    QVERIFY(t.setUp(QStringLiteral("J")));
    // The products tab's dataset, reached through the shared model.
    data::Dataset *productsList = t.f.md->dbMiniProduct;
    productsList->open();
    // Filters that list down to ZZ-9.
    productsList->setFilter(QStringLiteral("product_sku LIKE :search"), {{QStringLiteral("search"), QStringLiteral("ZZ%")}});
    QCOMPARE(productsList->rowCount(), 1);

    Frame fr = openFrame(t.f);
    TfrmProductOrderDetail &frame = *fr.frame;
    // The frame still starts on AB-1, so it does not take its SKUs from the filtered list.
    QCOMPARE(frame.logic()->shownSku(), QStringLiteral("AB-1"));
    QCOMPARE(frame.lblSKU->text(), QStringLiteral("AB-1 name"));
    // An empty prefix shows the completer's whole model.
    frame.SKUList->setCompletionPrefix(QString());
    QCOMPARE(frame.SKUList->completionModel()->rowCount(), 2);
    // The products tab's list keeps its search.
    QCOMPARE(productsList->rowCount(), 1);
}

void TestProductOrderDetailFrame::saveToExcelProposesItsName()
{
    Tenant t;
    QVERIFY(t.setUp(QStringLiteral("J")));
    Frame fr = openFrame(t.f);
    TfrmProductOrderDetail &frame = *fr.frame;
    frame.RegionBox->setCurrentText(QStringLiteral("Belgium"));

    // The file lands in the current directory, so the test switches to a temporary one around the
    // click.
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QTest::mouseClick(frame.btnExcel, Qt::LeftButton);
    // Put back right after the click so later steps and tests keep the working directory.
    QDir::setCurrent(previous);
    // One save-file prompt, whose text is the proposed name without the extension.
    QCOMPARE(t.f.prompts.size(), 1);
    QCOMPARE(t.f.prompts.first().kind, QStringLiteral("saveFile"));
    const QString name = QStringLiteral("OrderDetail Report SKU AB-1 - Belgium.xlsx");
    QCOMPARE(t.f.prompts.first().text + QStringLiteral(".xlsx"), name);
    // The header row and the one Belgian July line.
    const QJsonArray rows = readWorkbook(dir.filePath(name));
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).toArray().at(0).toString(), QStringLiteral("Kesto Order nr."));
    // The order date is a date cell that keeps the line's time.
    QCOMPARE(rows.at(1).toArray().at(1).toString(), QStringLiteral("date 2026-07-10 10:14:33"));
    // The quantity is stored as a number, not as the 1,500 text.
    QCOMPARE(rows.at(1).toArray().at(2).toString(), QStringLiteral("number 1500"));
    QCOMPARE(rows.at(1).toArray().at(4).toString(), QStringLiteral("July BE"));
}

// Extracts a PDF's text with pdftotext, keeping the layout and writing to standard output through
// "-". A missing tool or file gives empty text, which fails the checks on it.
QString pdfText(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // The wait's result is not checked; whatever was written by then is returned.
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestProductOrderDetailFrame::pdfAndPrintCarryTheTitle()
{
    Tenant t;
    QVERIFY(t.setUp(QStringLiteral("J")));
    Frame fr = openFrame(t.f);
    TfrmProductOrderDetail &frame = *fr.frame;
    frame.RegionBox->setCurrentText(QStringLiteral("Belgium"));
    // Since start in Belgium holds the June and the Belgian July lines.
    QTest::mouseClick(frame.btnSinceStart, Qt::LeftButton);

    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    QTest::mouseClick(frame.btnPdf, Qt::LeftButton);
    QDir::setCurrent(previous);
    QStringList kinds;
    for (const platform::Prompt &p : t.f.prompts)
        kinds << p.kind;
    // The export options prompt comes first, then the save prompt.
    QCOMPARE(kinds, (QStringList{"pdfExportOptions", "saveFile"}));
    // The PDF title is "Order Detail", with a space, where the Excel name has "OrderDetail".
    const QString title = QStringLiteral("Order Detail Report SKU AB-1 - Belgium");
    const QString text = pdfText(dir.filePath(title + QStringLiteral(".pdf")));
    QVERIFY2(text.contains(title), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("June BE")) && text.contains(QStringLiteral("July BE")));
    QVERIFY(!text.contains(QStringLiteral("July NL")));
    // 1,500 + 3 = 1,503.
    QVERIFY(text.contains(QStringLiteral("Total Quantity :")) && text.contains(QStringLiteral("1,503")));

    // "Print" prints the last title set, in the reservations the same way.
    QTest::mouseClick(frame.btnReservations, Qt::LeftButton);
    const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
    // Stands in for the printer dialog: it sends the print to a PDF file and accepts.
    reports::ReportOutput::setPrinterChooser([&](QPrinter &printer) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printed);
        return true;
    });
    QTest::mouseClick(frame.btnPrint, Qt::LeftButton);
    // Reset so later prints get the normal chooser.
    reports::ReportOutput::setPrinterChooser({});
    const QString printedText = pdfText(printed);
    // The printout still carries the orders title from the PDF export, while the proposed title
    // below already names the reservations.
    QVERIFY2(printedText.contains(title), qPrintable(printedText));
    QVERIFY(printedText.contains(QStringLiteral("Reserved")));
    QCOMPARE(frame.proposedPdfTitle(), QStringLiteral("Reservation Report SKU AB-1 - Belgium"));
}

// A full application, since the tests show widgets.
QTEST_MAIN(TestProductOrderDetailFrame)
#include "tst_productorderdetailframe.moc"
