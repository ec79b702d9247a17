/*
 * Drives the orders tab as a user would. Each slot builds a fixture database with users, region
 * parameters and orders, logs in, opens the frame, then clicks, types and reads the two list
 * models. openFrame wires a session, shows and initializes the frame, and attaches Qt model
 * testers to both models, so each model change during a slot is checked for consistency. Slots
 * inject the clock and the region through OrdersSession lambdas and read the prompts the fixture
 * records. The export slot reads the written workbook back through a Python openpyxl subprocess.
 * The theme is set once before any frame is built.
 */
#include "orders/OrderListModels.h"
#include "orders/OrdersFrame.h"
#include "ui/common/CurrentTheme.h"

#include "OrdersFixture.h"
#include "support/DrawnText.h"
#include "support/TestTheme.h"

#include <QAbstractItemModelTester>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using orders::OrdersSession;
using orders::RegionChoice;
using orders::TfrmOrders;
using testing::OrdersFixture;

namespace {

/// Every row of the first sheet, each cell as [kind, text].
const char *readerScript = R"(
import sys, json, datetime, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
def cell(v):
    if v is None: return ["empty", ""]
    if isinstance(v, bool): return ["bool", str(v)]
    if isinstance(v, (int, float)): return ["number", repr(float(v))]
    if isinstance(v, datetime.datetime): return ["date", v.isoformat()]
    return ["text", str(v)]
print(json.dumps([[cell(c.value) for c in row] for row in ws.iter_rows()]))
)";

// Runs the reader script with the workbook path as its argument and parses the printed JSON, where
// each row is an array of [kind, text] pairs. It waits at most 60000 ms. A timeout, a nonzero exit
// or output that is not a JSON array yields an empty array, so the caller's size check fails
// instead of indexing into missing data.
QJsonArray readWorkbook(const QString &path)
{
    QProcess python;
    // The script is passed inline with -c, so sys.argv[1] inside it is the path given after the
    // script.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(readerScript), path});
    // Standard error is printed only on failure, for example when the import of openpyxl fails, so
    // the log shows why the Python side stopped.
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("reader failed: %s", python.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(python.readAllStandardOutput()).array();
}

/// The parameters row of region 3 with the two switches the list reads.
void addParameters(OrdersFixture &f, const QString &toonCustomerRef, const QString &reservations)
{
    // Inserts the parameters row with ID 3 straight into the tenant table, then requeries the
    // shared parameters dataset so it holds the new row. Slots call this before opening a frame.
    f.tdb.insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), 3},
                                                        {QStringLiteral("ToonCustomerRef"), toonCustomerRef},
                                                        {QStringLiteral("Reservations"), reservations}});
    f.md->dbParameters->requery();
}

// Owns the frame and the two testers watching its models. Members are destroyed in reverse order
// of declaration, so both testers go before the frame and its models.
struct Frame {
    std::unique_ptr<TfrmOrders> frame;
    std::unique_ptr<QAbstractItemModelTester> orderTester;
    std::unique_ptr<QAbstractItemModelTester> lineTester;
};

// Builds a frame on the fixture's data module and keeps whatever clock and flags the caller put in
// the session. The order is setSession, show, Initialize, then the testers, so the testers start
// from the initialized models.
Frame openFrame(OrdersFixture &f, OrdersSession session = {})
{
    Frame fr;
    fr.frame = std::make_unique<TfrmOrders>(*f.md);
    // Only a missing region callback is filled. The lambda reads f.region at each call, so a slot
    // may change the region later, and since it captures the fixture by reference, the fixture
    // must outlive the frame.
    if (!session.region)
        session.region = [&f] { return f.region; };
    fr.frame->setSession(session);
    fr.frame->show();
    fr.frame->Initialize();
    // QtTest reporting mode turns any model inconsistency into a failure of the running slot.
    fr.orderTester = std::make_unique<QAbstractItemModelTester>(
        fr.frame->orderModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    fr.lineTester = std::make_unique<QAbstractItemModelTester>(
        fr.frame->lineModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    return fr;
}

// Scans the shared orders dataset for the order id and makes the same row number current in the
// view, so model row n is taken to match dataset row n. The staff slot checks the buttons right
// after this call.
void focusOrder(TfrmOrders &frame, int orderId)
{
    data::Dataset *q = frame.mainData().qryOrders;
    for (int row = 0; row < q->rowCount(); ++row) {
        if (q->value(row, q->fieldIndex(QStringLiteral("order_id"))).toInt() == orderId) {
            frame.Orderview->setCurrentIndex(frame.orderModel()->index(row, 0));
            return;
        }
    }
    // QFAIL records the failure and returns only from this helper; the calling slot then goes on.
    QFAIL("order not listed");
}

// Collects the horizontal header texts in column order, which lets slots pin exactly which columns
// a model shows.
QStringList headers(const QAbstractItemModel &model)
{
    QStringList h;
    for (int c = 0; c < model.columnCount(); ++c)
        h << model.headerData(c, Qt::Horizontal).toString();
    return h;
}

// Keeps only prompts of kind "message", in recorded order, dropping others such as the saveFile
// prompt of the export.
QStringList messages(const OrdersFixture &f)
{
    QStringList texts;
    for (const platform::Prompt &p : f.prompts)
        if (p.kind == QLatin1String("message"))
            texts << p.text;
    return texts;
}

} // namespace

/// The orders tab driven as its users use it, on a real tenant database.
class TestOrdersFrame : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every slot, so the theme is in place before any frame is created.
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }
    void shopperSeesHisRegionWithShopperButtons();
    void staffButtonsFollowTheFocusedOrder();
    void typingSearchesAfterAPause();
    void periodButtonsFillTheBoxesFromTheClock();
    void emptyDateBoxesTakeTypedDatesAndStartToday();
    void viewTogglesAndExternalPendingAfterReopening();
    void exportWritesTheShownColumnsAndRows();
    void unreadableRegionListIsTold();
    void nostockShopperSeesNoPrices();
    void drawnWhileTheServerReadsTheOrders();
};

namespace {

/// The orders listed at each drawing of a widget.
class DrawingWatch : public QObject
{
public:
    // Appends the order model's row count at each paint event of the widget it filters. A slot can
    // then tell whether the grid was drawn before the orders arrived and how often. Returning
    // false lets every event through, so drawing is unchanged. The frame reference must outlive
    // the watch.
    explicit DrawingWatch(const TfrmOrders &frame) : m_frame(frame) {}
    QList<int> rowsAtDrawing;
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Paint)
            rowsAtDrawing << m_frame.orderModel()->rowCount();
        return false;
    }

private:
    const TfrmOrders &m_frame;
};

} // namespace

/// Opened in a shown window, the grid is drawn while the server reads the
/// orders, and with them only what changed; each read goes once.
void TestOrdersFrame::drawnWhileTheServerReadsTheOrders()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    addParameters(f, QStringLiteral("N"), QStringLiteral("J"));
    const int me = f.addUser(QStringLiteral("staff"), QStringLiteral("Manager"), 3);
    f.addOrder(me, 3);
    f.addOrder(me, 3);
    f.logIn(QStringLiteral("staff"));
    f.region = RegionChoice{3, false};

    // Built by hand instead of with openFrame, so the window is exposed and the watches are
    // installed before Initialize runs. No model testers are attached here.
    TfrmOrders frame(*f.md);
    OrdersSession session;
    session.region = [&f] { return f.region; };
    frame.setSession(session);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Flushes pending events so the paints caused by showing the window happen before the watches
    // are installed.
    QCoreApplication::processEvents();
    DrawingWatch grid(frame), button(frame);
    frame.Orderview->viewport()->installEventFilter(&grid);
    frame.btnPending->installEventFilter(&button);
    // Taking the statement count just before Initialize makes the difference below count only what
    // Initialize sends.
    const qint64 before = f.md->MyConnection->statementCount();
    frame.Initialize();
    QCOMPARE(f.md->MyConnection->statementCount() - before, 4);  // users, countries, orders, the focused order's lines
    // During Initialize the grid was painted once with no rows, so it is drawn while the orders
    // are still being read, and the pending button already carries its caption.
    QCOMPARE(grid.rowsAtDrawing, QList<int>{0});
    QCOMPARE(frame.btnPending->text(), QStringLiteral("Pending"));
    // Processing events lets the arrived rows repaint the grid exactly once more, now with two
    // rows.
    QCoreApplication::processEvents();
    QCOMPARE(grid.rowsAtDrawing, (QList<int>{0, 2}));
    QVERIFY(button.rowsAtDrawing.isEmpty());  // drawn when shown, and not again
}

void TestOrdersFrame::shopperSeesHisRegionWithShopperButtons()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    addParameters(f, QStringLiteral("N"), QStringLiteral("J"));
    const int me = f.addUser(QStringLiteral("shopper"), QStringLiteral("Shopper"), 3);
    const int other = f.addUser(QStringLiteral("other"), QStringLiteral("Manager"), 3);
    f.addOrder(other, 3, QStringLiteral("S"));
    const int mine = f.addOrder(me, 3, QStringLiteral("N"));
    f.addOrder(me, 7);
    f.logIn(QStringLiteral("shopper"));
    f.region = RegionChoice{3, false};

    // The shopper's list holds region 3 only: the other user's shipped order and his own, not his
    // region 7 order, so two rows.
    Frame fr = openFrame(f);
    TfrmOrders &frame = *fr.frame;
    QCOMPARE(headers(*frame.orderModel()),
             (QStringList{"Kesto Order", "Status", "order_total", "Shopper", "OrderDate", "company", "Contact", "ZIP",
                          "City", "Country"}));
    QCOMPARE(headers(*frame.lineModel()),
             (QStringList{"Quantity", "SKU", "Description", "Unitprice", "Total price", "Status"}));
    QCOMPARE(frame.orderModel()->rowCount(), 2);
    // The newest order is focused; its status 'N' has no text.
    QCOMPARE(frame.orderModel()->index(0, 0).data().toInt(), mine);
    QCOMPARE(frame.Orderview->currentIndex().row(), 0);
    QCOMPARE(frame.orderModel()->index(0, 1).data().toString(), QString());
    QCOMPARE(frame.orderModel()->index(1, 1).data().toString(), QStringLiteral("Shipped"));
    // Columns 3, 6 and 9 show resolved texts (shopper name, contact, country name) rather than
    // stored ids or codes.
    QCOMPARE(frame.orderModel()->index(0, 3).data().toString(), QStringLiteral("shopper Name"));
    QCOMPARE(frame.orderModel()->index(0, 6).data().toString(), QStringLiteral("Jan Peeters"));
    QCOMPARE(frame.orderModel()->index(0, 9).data().toString(), QStringLiteral("Belgium"));
    // The focused order has one line, and its status text in column 5 is Pending.
    QCOMPARE(frame.lineModel()->rowCount(), 1);
    QCOMPARE(frame.lineModel()->index(0, 5).data().toString(), QStringLiteral("Pending"));

    // A shopper sees reservations and order confirmation but not on-hold, XML, external pending or
    // ship. isVisibleTo judges by the frame's own show and hide settings.
    QVERIFY(!frame.btnOnHold->isVisibleTo(&frame));
    QVERIFY(!frame.btnXML->isVisibleTo(&frame));
    QVERIFY(frame.btnReservations->isVisibleTo(&frame));
    QVERIFY(!frame.btnExternalPending->isVisibleTo(&frame));
    QVERIFY(frame.btnOrderConfirmation->isVisibleTo(&frame));
    QVERIFY(!frame.btnShip->isVisibleTo(&frame));
    QVERIFY(frame.btnExcel->isEnabled());
    // The focus check only holds when the test run has a focused window, hence the alternative.
    QVERIFY(frame.OrderDetailFilter->hasFocus() || !QApplication::focusWindow());

    // Another tab's search on the shared users dataset does not blank a name.
    f.md->dbUsers->setFilter(QStringLiteral("username = 'other'"));
    // After the shared users dataset is narrowed to another user, the shown name is unchanged, so
    // the name column does not depend on that dataset's current rows.
    f.md->dbUsers->requery();
    QCOMPARE(frame.orderModel()->index(0, 3).data().toString(), QStringLiteral("shopper Name"));

    // Prior and Next move the focus through the list.
    QTest::mouseClick(frame.cxButton2, Qt::LeftButton);
    QCOMPARE(frame.Orderview->currentIndex().row(), 1);
    // After moving to the second row the line status still reads Pending, so the line list follows
    // the focus.
    QCOMPARE(frame.lineModel()->index(0, 5).data().toString(), QStringLiteral("Pending"));
    QTest::mouseClick(frame.cxButton1, Qt::LeftButton);
    QCOMPARE(frame.Orderview->currentIndex().row(), 0);
}

void TestOrdersFrame::staffButtonsFollowTheFocusedOrder()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    // With the switches reversed, the customer reference column is shown and the reservations
    // button is hidden. The admin's region is 0.
    addParameters(f, QStringLiteral("J"), QStringLiteral("N"));
    const int me = f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    OrdersFixture::Order o;
    o.userId = me;
    o.status = QStringLiteral("R");
    // Two orders with status R, one with a ship date and one without, so the notice is checked in
    // both cases.
    o.shipdate = QDateTime(QDate(2027, 2, 3), QTime(0, 0));
    const int dated = f.addOrder(o);
    o.shipdate = QVariant();
    const int undated = f.addOrder(o);
    const int pending = f.addOrder(me, 3, QStringLiteral("P"));
    const int shipped = f.addOrder(me, 3, QStringLiteral("S"));
    f.logIn(QStringLiteral("admin"));

    Frame fr = openFrame(f);
    TfrmOrders &frame = *fr.frame;
    QVERIFY(frame.orderModel()->isColumnShown(QStringLiteral("OrderviewCustomerRef")));
    QVERIFY(!frame.btnReservations->isVisibleTo(&frame));
    QVERIFY(frame.btnOnHold->isVisibleTo(&frame));
    QVERIFY(frame.btnXML->isVisibleTo(&frame));
    QVERIFY(!frame.btnResendExtern->isVisibleTo(&frame));  // the newest order is shipped

    // A pending order shows ship, cancel and resend. Resend then stays visible even when a shipped
    // order is focused later.
    focusOrder(frame, pending);
    QVERIFY(frame.btnShip->isVisibleTo(&frame));
    QVERIFY(frame.btnCancel->isVisibleTo(&frame));
    QVERIFY(frame.btnResendExtern->isVisibleTo(&frame));
    QVERIFY(frame.btnShip->isEnabled());

    // A dated R order hides the ordinary actions and shows the reservation actions with a notice
    // built from its ship date.
    focusOrder(frame, dated);
    QVERIFY(!frame.btnShip->isVisibleTo(&frame));
    QVERIFY(!frame.btnCancel->isVisibleTo(&frame));
    QVERIFY(!frame.btnOrderConfirmation->isVisibleTo(&frame));
    QVERIFY(!frame.btnPalletNote->isVisibleTo(&frame));
    QVERIFY(frame.btnShipReservation->isVisibleTo(&frame));
    QVERIFY(frame.btnCancelReservation->isVisibleTo(&frame));
    QVERIFY(frame.lblReservation->isVisibleTo(&frame));
    QCOMPARE(frame.lblReservation->text(), orders::reservationNotice(QDate(2027, 2, 3)));

    // A reservation without a date shows the design text, not the last date.
    focusOrder(frame, undated);
    QCOMPARE(frame.lblReservation->text(), orders::reservationNoticeDesign());

    focusOrder(frame, shipped);
    QVERIFY(!frame.btnShipReservation->isVisibleTo(&frame));
    QVERIFY(!frame.lblReservation->isVisibleTo(&frame));
    QVERIFY(frame.btnDeliveryNote->isVisibleTo(&frame));
    QVERIFY(!frame.btnShip->isVisibleTo(&frame));
    QVERIFY(frame.btnResendExtern->isVisibleTo(&frame));  // once shown, it stays

    // "Kesto XML info" shows its two columns and "XML hersturen".
    QTest::mouseClick(frame.btnXML, Qt::LeftButton);
    // The XML toggle shows the resend button and brings in the sent flag column followed by its
    // date column. The newest order's flag reads No.
    QVERIFY(frame.btnXMLresend->isVisibleTo(&frame));
    const int xml = frame.orderModel()->columnOf(QStringLiteral("OrderviewXMLVerstuurd"));
    QVERIFY(xml >= 0);
    QCOMPARE(frame.orderModel()->headerData(xml + 1, Qt::Horizontal).toString(), QStringLiteral("XML Datum"));
    QCOMPARE(frame.orderModel()->index(0, xml).data().toString(), QStringLiteral("No"));
    // Any texts that swallowedAmpersands reports fail the check, and they are printed joined by
    // newlines with the failure.
    const QStringList lost = testing::swallowedAmpersands(&frame);
    QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
}

void TestOrdersFrame::typingSearchesAfterAPause()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("kesto"), QStringLiteral("Kesto Employee"), 0);
    OrdersFixture::Order o;
    o.userId = me;
    // The last name holds an apostrophe, which the typed search text "d'h" must match.
    o.lastName = QStringLiteral("D'Hondt");
    const int hondt = f.addOrder(o);
    o.lastName = QStringLiteral("Maes");
    o.status = QStringLiteral("S");
    f.addOrder(o);
    f.logIn(QStringLiteral("kesto"));

    Frame fr = openFrame(f);
    TfrmOrders &frame = *fr.frame;
    QCOMPARE(frame.orderModel()->rowCount(), 2);
    // Typing starts the slow-search timer instead of filtering at once. The count stays two until
    // the timer fires, and QTRY_COMPARE then polls until one row remains.
    QTest::keyClicks(frame.AddressFilter, QStringLiteral("d'h"));
    QVERIFY(frame.TimerSlowSearch->isActive());
    QCOMPARE(frame.orderModel()->rowCount(), 2);  // nothing before the pause
    QTRY_COMPARE(frame.orderModel()->rowCount(), 1);
    QCOMPARE(frame.orderModel()->index(0, 0).data().toInt(), hondt);
    QVERIFY(!frame.TimerSlowSearch->isActive());

    // The box takes no more than 255 characters.
    frame.OrderDetailFilter->setText(QString(300, u'x'));
    QCOMPARE(frame.OrderDetailFilter->text().size(), 255);
}

void TestOrdersFrame::periodButtonsFillTheBoxesFromTheClock()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("kesto"), QStringLiteral("Kesto Employee"), 0);
    OrdersFixture::Order o;
    o.userId = me;
    o.created = QDateTime(QDate(2027, 3, 20), QTime(8, 0));  // Saturday of "This week"
    const int inWeek = f.addOrder(o);
    o.created = QDateTime(QDate(2027, 2, 28), QTime(23, 0));  // last day of "Last Month"
    const int inFebruary = f.addOrder(o);
    f.logIn(QStringLiteral("kesto"));

    OrdersSession session;
    session.now = [] { return QDateTime(QDate(2027, 3, 22), QTime(9, 30)); };  // a Monday
    Frame fr = openFrame(f, session);
    TfrmOrders &frame = *fr.frame;
    // With the clock on a Monday, This week runs from the Saturday two days earlier to the Friday
    // four days later. The Saturday order is the only one listed once the timer fires.
    QTest::mouseClick(frame.btnThisWeek, Qt::LeftButton);
    QCOMPARE(TfrmOrders::boxDate(frame.FromFilter), QDate(2027, 3, 20));
    QCOMPARE(TfrmOrders::boxDate(frame.UntilFilter), QDate(2027, 3, 26));
    QTRY_COMPARE(frame.orderModel()->rowCount(), 1);
    QCOMPARE(frame.orderModel()->index(0, 0).data().toInt(), inWeek);

    // Last Month spans the previous month from its first to its last day, and the late-evening
    // order on that last day is included.
    QTest::mouseClick(frame.btnLastMonth, Qt::LeftButton);
    QCOMPARE(TfrmOrders::boxDate(frame.FromFilter), QDate(2027, 2, 1));
    QCOMPARE(TfrmOrders::boxDate(frame.UntilFilter), QDate(2027, 2, 28));
    QTRY_COMPARE(frame.orderModel()->index(0, 0).data().toInt(), inFebruary);
    QCOMPARE(frame.orderModel()->rowCount(), 1);

    // Clearing empties both boxes and lists both rows at once. The timer is then waited out to
    // show that it does not narrow the list again.
    QTest::mouseClick(frame.btnClearFilters, Qt::LeftButton);
    QVERIFY(!TfrmOrders::boxDate(frame.FromFilter).isValid());
    QVERIFY(!TfrmOrders::boxDate(frame.UntilFilter).isValid());
    QCOMPARE(frame.orderModel()->rowCount(), 2);
    QTRY_VERIFY(!frame.TimerSlowSearch->isActive());
    QCOMPARE(frame.orderModel()->rowCount(), 2);
}

void TestOrdersFrame::emptyDateBoxesTakeTypedDatesAndStartToday()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("kesto"), QStringLiteral("Kesto Employee"), 0);
    OrdersFixture::Order o;
    o.userId = me;
    o.created = QDateTime(QDate(2027, 5, 3), QTime(12, 0));
    f.addOrder(o);
    o.created = QDateTime(QDate(2027, 5, 5), QTime(23, 59, 30));  // late on the Until day
    const int lateOnFifth = f.addOrder(o);
    o.created = QDateTime(QDate(2027, 5, 6), QTime(0, 0, 10));
    f.addOrder(o);
    f.logIn(QStringLiteral("kesto"));

    // Today lies before every order's creation time, so a box that starts from today differs from
    // any order-based value.
    const QDate today(2027, 3, 22);
    OrdersSession session;
    session.now = [today] { return QDateTime(today, QTime(9, 30)); };
    Frame fr = openFrame(f, session);
    TfrmOrders &frame = *fr.frame;
    QCOMPARE(frame.orderModel()->rowCount(), 3);

    // Until typed by hand as 5 May: all of that day, nothing after it.
    frame.UntilFilter->setFocus();
    // The box keeps the text as typed with leading zeros. The Until day covers orders up to its
    // last seconds, so only the order after midnight drops out and two rows remain.
    QTest::keyClicks(frame.UntilFilter, QStringLiteral("05-05-2027"));
    QCOMPARE(TfrmOrders::boxDate(frame.UntilFilter), QDate(2027, 5, 5));
    QCOMPARE(frame.UntilFilter->text(), QStringLiteral("05-05-2027"));
    QTRY_COMPARE(frame.orderModel()->rowCount(), 2);
    QCOMPARE(frame.orderModel()->index(0, 0).data().toInt(), lateOnFifth);

    // A From date typed without leading zeros is still read, and it excludes the earliest order,
    // leaving one.
    QTest::keyClicks(frame.FromFilter, QStringLiteral("4-5-2027"));
    QCOMPARE(TfrmOrders::boxDate(frame.FromFilter), QDate(2027, 5, 4));
    QTRY_COMPARE(frame.orderModel()->rowCount(), 1);
    QTRY_VERIFY(!frame.TimerSlowSearch->isActive());

    // Stepping an empty box starts from today, never from the blank's own day.
    QTest::mouseClick(frame.btnClearFilters, Qt::LeftButton);
    QTRY_VERIFY(!frame.TimerSlowSearch->isActive());
    // Up on a cleared box sets the clock's day itself rather than stepping one day from it; Down
    // on the From box below does the same.
    QTest::keyClick(frame.UntilFilter, Qt::Key_Up);
    QCOMPARE(TfrmOrders::boxDate(frame.UntilFilter), today);
    QTest::mouseClick(frame.btnClearFilters, Qt::LeftButton);
    QTest::keyClick(frame.FromFilter, Qt::Key_Down);
    QCOMPARE(TfrmOrders::boxDate(frame.FromFilter), today);
    QTest::mouseClick(frame.btnClearFilters, Qt::LeftButton);
    QTRY_VERIFY(!frame.TimerSlowSearch->isActive());
    QCOMPARE(frame.orderModel()->rowCount(), 3);

    // The calendar of an empty box opens on today's month; opening sets no date.
    QTest::mouseClick(frame.UntilFilter, Qt::LeftButton, {},
                      QPoint(frame.UntilFilter->width() - 6, frame.UntilFilter->height() / 2));
    QCalendarWidget *calendar = frame.UntilFilter->calendarWidget();
    QTRY_VERIFY(calendar->isVisible());
    QCOMPARE(calendar->yearShown(), today.year());
    QCOMPARE(calendar->monthShown(), today.month());
    // The popup selects today while the box itself stays empty, both while open and after Escape.
    QCOMPARE(calendar->selectedDate(), today);
    QVERIFY(!TfrmOrders::boxDate(frame.UntilFilter).isValid());
    QTest::keyClick(calendar, Qt::Key_Escape);
    QTRY_VERIFY(!calendar->isVisible());
    QVERIFY(!TfrmOrders::boxDate(frame.UntilFilter).isValid());
}

void TestOrdersFrame::viewTogglesAndExternalPendingAfterReopening()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    addParameters(f, QStringLiteral("N"), QStringLiteral("J"));
    const int me = f.addUser(QStringLiteral("kesto"), QStringLiteral("Kesto Employee"), 0);
    f.addOrder(me, 3, QStringLiteral("P"));
    f.addOrder(me, 3, QStringLiteral("R"));
    OrdersFixture::Order o;
    o.userId = me;
    o.status = QStringLiteral("E");
    // An order with status E whose two lines are both F. The external-pending list holds two
    // orders, with this one second.
    o.lineStatuses = {QStringLiteral("F"), QStringLiteral("F")};
    const int resend = f.addOrder(o);
    f.logIn(QStringLiteral("kesto"));

    OrdersSession session;
    // With externalPendingOrders set in the session, the frame shows the external-pending button
    // and the order type and customer reference columns.
    session.externalPendingOrders = true;
    {
        Frame fr = openFrame(f, session);
        TfrmOrders &frame = *fr.frame;
        QVERIFY(frame.btnExternalPending->isVisibleTo(&frame));
        QVERIFY(frame.orderModel()->isColumnShown(QStringLiteral("OrderviewOrderType")));
        QVERIFY(frame.orderModel()->isColumnShown(QStringLiteral("OrderviewCustomerRef")));

        // Pending filters on status P, writes that condition into PendingFilter and turns its
        // caption to Show All. Choosing Reservations restores Pending's caption, so only one of
        // the two filters is on at a time.
        QTest::mouseClick(frame.btnPending, Qt::LeftButton);
        QCOMPARE(frame.btnPending->text(), QStringLiteral("Show All"));
        QCOMPARE(frame.PendingFilter->text(), QStringLiteral("o.order_status = BINARY 'P'"));
        QCOMPARE(frame.orderModel()->rowCount(), 1);
        QTest::mouseClick(frame.btnReservations, Qt::LeftButton);
        QCOMPARE(frame.btnPending->text(), QStringLiteral("Pending"));
        QCOMPARE(frame.btnReservations->text(), QStringLiteral("Show All"));
        QCOMPARE(frame.orderModel()->rowCount(), 1);
        QTest::mouseClick(frame.btnReservations, Qt::LeftButton);
        QCOMPARE(frame.btnReservations->text(), QStringLiteral("Reservations"));
        QCOMPARE(frame.orderModel()->rowCount(), 3);

        // External pending disables the period, pending and reservations buttons, and clearing
        // filters leaves it on with two rows.
        QTest::mouseClick(frame.btnExternalPending, Qt::LeftButton);
        QCOMPARE(frame.btnExternalPending->text(), QStringLiteral("Show All"));
        QCOMPARE(frame.orderModel()->rowCount(), 2);
        QCOMPARE(frame.orderModel()->index(1, 0).data().toInt(), resend);
        for (QPushButton *b : {frame.btnPending, frame.btnThisWeek, frame.btnLastWeek, frame.btnThisMonth,
                               frame.btnLastMonth, frame.btnReservations})
            QVERIFY(!b->isEnabled());
        QTest::mouseClick(frame.btnClearFilters, Qt::LeftButton);
        QCOMPARE(frame.btnExternalPending->text(), QStringLiteral("Show All"));
        QCOMPARE(frame.orderModel()->rowCount(), 2);
    }
    // The tab is gone; the shared list keeps its statement.
    Frame fr = openFrame(f, session);
    TfrmOrders &frame = *fr.frame;
    // A new frame on the same data module starts with the external-pending filter still applied
    // and the period buttons disabled, while Pending starts off. Turning the filter off brings
    // back all three orders.
    QCOMPARE(frame.btnExternalPending->text(), QStringLiteral("Show All"));
    QCOMPARE(frame.orderModel()->rowCount(), 2);
    QVERIFY(!frame.btnThisWeek->isEnabled());
    QCOMPARE(frame.btnPending->text(), QStringLiteral("Pending"));
    QTest::mouseClick(frame.btnExternalPending, Qt::LeftButton);
    QCOMPARE(frame.btnExternalPending->text(), QStringLiteral("External Pending"));
    QVERIFY(frame.btnThisWeek->isEnabled());
    QCOMPARE(frame.orderModel()->rowCount(), 3);
}

void TestOrdersFrame::exportWritesTheShownColumnsAndRows()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("manager"), QStringLiteral("Manager"), 3);
    OrdersFixture::Order o;
    o.userId = me;
    // Both region 3 orders share one creation time, and the region 7 order must not appear in the
    // export.
    o.created = QDateTime(QDate(2026, 6, 1), QTime(14, 30, 5));
    const int first = f.addOrder(o);
    o.status = QStringLiteral("X");
    o.country = QStringLiteral("NLD");
    const int second = f.addOrder(o);
    f.addOrder(me, 7);  // another region
    f.logIn(QStringLiteral("manager"));
    f.region = RegionChoice{3, false};

    // The workbook is looked for in the current directory, so that is switched to a temporary one
    // and restored right after the click, before any check can end the slot.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString previous = QDir::currentPath();
    QDir::setCurrent(dir.path());
    OrdersSession session;
    session.now = [] { return QDateTime(QDate(2027, 1, 1), QTime(9, 5, 7)); };
    Frame fr = openFrame(f, session);
    QTest::mouseClick(fr.frame->btnExcel, Qt::LeftButton);
    QDir::setCurrent(previous);

    // The fixture records the save prompt instead of asking a person, and it is the first prompt
    // of the slot.
    QVERIFY(!f.prompts.isEmpty());
    QCOMPARE(f.prompts.first().kind, QStringLiteral("saveFile"));
    // The file name is the fixed prefix plus the session clock as day-month-year and hours,
    // minutes and seconds without separators.
    const QString file = dir.filePath(QStringLiteral("Orderselection 01-01-2027 090507.xlsx"));
    QVERIFY(QFile::exists(file));
    const QJsonArray rows = readWorkbook(file);
    // A header row and the two region 3 orders, the newest first; the header matches the model's
    // shown columns.
    QCOMPARE(rows.size(), 3);
    QStringList header;
    for (const QJsonValue &c : rows.at(0).toArray())
        header << c.toArray().at(1).toString();
    QCOMPARE(header, headers(*fr.frame->orderModel()));
    auto cell = [&](int row, int column) { return rows.at(row).toArray().at(column).toArray(); };
    // Order ids are written as numbers, which the reader prints as floats, for example 5.0 for
    // order 5.
    QCOMPARE(cell(1, 0), (QJsonArray{"number", QString::number(double(second), 'f', 1)}));
    QCOMPARE(cell(2, 0), (QJsonArray{"number", QString::number(double(first), 'f', 1)}));
    QCOMPARE(cell(1, 1), (QJsonArray{"text", "Canceled"}));
    QCOMPARE(cell(1, 2), (QJsonArray{"number", "12.5"}));
    // The creation time is written as a real date, and the expected value is two hours earlier
    // than the time given to the order.
    QCOMPARE(cell(1, 4), (QJsonArray{"date", "2026-06-01T12:30:05"}));
    // The stored country code of the second order comes out as the country's name.
    QCOMPARE(cell(1, 9), (QJsonArray{"text", "Netherlands"}));
}

void TestOrdersFrame::unreadableRegionListIsTold()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    // A region manager with region -1 whose region list is not a plain list of numbers.
    const int me = f.addUser(QStringLiteral("rm"), QStringLiteral("Region Manager"), -1, QStringLiteral("3,7 or 1=1"));
    f.addOrder(me, 3);
    f.logIn(QStringLiteral("rm"));
    f.region = RegionChoice{-1, false};
    Frame fr = openFrame(f);
    // The list stays empty and exactly one message with that phrase is recorded. A later Pending
    // click requeries without telling again.
    QCOMPARE(fr.frame->orderModel()->rowCount(), 0);
    QCOMPARE(messages(f).size(), 1);
    QVERIFY(messages(f).first().contains(QStringLiteral("regions cannot be read")));
    QTest::mouseClick(fr.frame->btnPending, Qt::LeftButton);
    QCOMPARE(fr.frame->orderModel()->rowCount(), 0);
    QCOMPARE(messages(f).size(), 1);  // told once
}

void TestOrdersFrame::nostockShopperSeesNoPrices()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    // A NoStock shopper with region list "0" and usertype Viewer.
    f.addUser(QStringLiteral("nostock"), QStringLiteral("Shopper NoStock"), 3, QStringLiteral("0"),
              QStringLiteral("Viewer"));
    f.logIn(QStringLiteral("nostock"));
    f.region = RegionChoice{3, false};
    Frame fr = openFrame(f);
    TfrmOrders &frame = *fr.frame;
    // The Unitprice and Total price columns are left out of the line model for this user.
    QCOMPARE(headers(*frame.lineModel()), (QStringList{"Quantity", "SKU", "Description", "Status"}));
    QCOMPARE(frame.orderModel()->rowCount(), 0);
    // An empty list: no reservation buttons; the print buttons follow the rules.
    QVERIFY(!frame.btnShipReservation->isVisibleTo(&frame));
    QVERIFY(!frame.btnExcel->isEnabled());  // usertype "Viewer"
    // Next and clear filters on an empty list add no rows, and the attached testers check both
    // models meanwhile.
    QTest::mouseClick(frame.cxButton2, Qt::LeftButton);
    QTest::mouseClick(frame.btnClearFilters, Qt::LeftButton);
    QCOMPARE(frame.orderModel()->rowCount(), 0);
}

// QTEST_MAIN creates the application object the widgets need and runs every private slot. The moc
// include supplies the meta-object for Q_OBJECT in this source file.
QTEST_MAIN(TestOrdersFrame)
#include "tst_ordersframe.moc"
