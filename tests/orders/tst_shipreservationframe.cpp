/*
 * Qt Test suite that drives the ship-reservation tab through its own widgets against a reservation
 * built by ReservationFixture, then checks the stored rows, the prompts shown and the close
 * requests. Most tests start from a fresh fixture, log a user in and put the order list on the
 * reservation with focusReservation, then open the frame inside a Host page through Tab. messages,
 * orderValue and deliveryCity read back the recorded prompts and the database itself, so
 * assertions see what was written rather than what the widgets still hold. The last test drives
 * the order list instead, with session callbacks that count opens.
 */
#include "orders/ShipReservationFrame.h"

#include "orders/OrdersFrame.h"
#include "ui/common/CurrentTheme.h"

#include "ReservationFixture.h"
#include "support/TestTheme.h"

#include "ui/common/LimitedEditors.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QtTest>

using orders::TfrmShipReservation;
using testing::ReservationFixture;

namespace {

/// The tab page: counts the requests to close the tab.
struct Host : QWidget {
    // Tests read this only after QCoreApplication::processEvents, so a close request that was
    // queued has been delivered before it is counted.
    int closeRequests = 0;
    bool event(QEvent *e) override
    {
        // Accepting the close-tab event here stops it at the page, so a test can count requests
        // without anything being torn down; every other event goes to QWidget as usual.
        if (e->type() == ui::CloseTabEvent::WM_CLOSETAB) {
            ++closeRequests;
            return true;
        }
        return QWidget::event(e);
    }
};

/// The order list as the orders tab leaves it: open, on the reservation,
/// and the parameters row of region 3.
void focusReservation(ReservationFixture &f, const QString &login, const QString &toonCustomerRef = QStringLiteral("J"))
{
    f.logIn(login);
    // Parameters row 3 with the given ToonCustomerRef; the opening data shows that "J" and "" show
    // the reference field and "N" hides it.
    f.tdb.insert(QStringLiteral("jos_qel_parameters"),
                 {{QStringLiteral("ID"), 3}, {QStringLiteral("ToonCustomerRef"), toonCustomerRef}});
    // Both datasets are re-read so the new parameters row and the order are visible to the frame
    // before it opens.
    f.md->dbParameters->requery();
    f.md->qryOrders->requery();
    // A failing QVERIFY here returns only from this helper; the test is marked failed but the
    // caller goes on.
    QVERIFY(f.md->qryOrders->locate(QStringLiteral("order_id"), f.order));
}

struct Tab {
    // host must be declared before frame, because frame's initializer takes &host; the frame is
    // parented to host and goes away with it when the Tab leaves scope.
    Host host;
    TfrmShipReservation *frame;
    explicit Tab(ReservationFixture &f)
        : frame(new TfrmShipReservation(*f.md, &host))
    {
        // The page is sized and shown before Initialize, which the visibility and focus checks
        // rely on.
        host.resize(1100, 760);
        host.show();
        frame->Initialize();
    }
};

QStringList messages(const ReservationFixture &f)
{
    QStringList texts;
    for (const platform::Prompt &p : f.prompts)
        if (p.kind == QLatin1String("message"))
            texts << p.text;
    return texts;
}

QString orderValue(const ReservationFixture &f, const char *column)
{
    // The column name is spliced into the SQL text, while the order id is bound as a parameter;
    // callers here pass only literal column names.
    return f.tdb.scalar(QStringLiteral("SELECT %1 FROM jos_vm_orders WHERE order_id = ?").arg(QLatin1String(column)),
                        {f.order}).toString();
}

QString deliveryCity(const ReservationFixture &f)
{
    // The 'ST' row is the order's delivery address, the one the frame's address fields edit.
    return f.tdb.scalar(QStringLiteral("SELECT city FROM jos_vm_order_user_info WHERE order_id = ? "
                                       "AND address_type = 'ST'"), {f.order}).toString();
}

} // namespace

/// The ship-reservation tab driven as its users use it, on a real tenant.
class TestShipReservationFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }

    void opening_data()
    {
        QTest::addColumn<QString>("toonCustomerRef");
        QTest::addColumn<QString>("opties");
        QTest::addColumn<bool>("refShown");
        QTest::addColumn<bool>("priceShown");
        // ToonCustomerRef decides the reference field; opties "0100010000" differs from
        // "0100000000" only at its sixth character, and that case hides the price rows.
        QTest::newRow("reference shown") << "J" << "0100000000" << true << true;
        QTest::newRow("empty switch shows it too") << "" << "0100000000" << true << true;
        QTest::newRow("reference hidden") << "N" << "0100000000" << false << true;
        QTest::newRow("prices hidden") << "J" << "0100010000" << true << false;
    }
    void opening()
    {
        QFETCH(QString, toonCustomerRef);
        QFETCH(QString, opties);
        QFETCH(bool, refShown);
        QFETCH(bool, priceShown);
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        // The owner's opties are set before login so the frame reads them when it opens.
        f.tdb.exec(QStringLiteral("UPDATE jos_users SET opties = ? WHERE username = 'owner'"), {opties});
        // The address book's current row has a sender comment of its own.
        f.tdb.insert(QStringLiteral("jos_vm_user_info"),
                     {{QStringLiteral("user_info_id"), QStringLiteral("abc")}, {QStringLiteral("user_id"), f.owner},
                      {QStringLiteral("address_type"), QStringLiteral("ST")}, {QStringLiteral("country_id"), 3},
                      {QStringLiteral("sendercomment"), QStringLiteral("From the address book")}});
        // Although the address book row carries its own sender comment, the frame still shows
        // "With love" below, so the order's own comment is the one shown.
        f.md->dbAddress->setParamAndRequery(QStringLiteral("region"), 3);
        focusReservation(f, QStringLiteral("owner"), toonCustomerRef);
        Tab tab(f);
        TfrmShipReservation &frame = *tab.frame;

        QCOMPARE(frame.btnSluiten->text(), QStringLiteral("Keep as Reservation"));
        QCOMPARE(frame.btnShip->text(), QStringLiteral("Save changes and ship Order"));
        QCOMPARE(frame.lblRef->isVisibleTo(&frame), refShown);
        QCOMPARE(frame.RefEdit->isVisibleTo(&frame), refShown);
        // Focus lands on RefEdit when it is shown, otherwise on CustomerNote.
        QCOMPARE(frame.focusWidget(), refShown ? static_cast<QWidget *>(frame.RefEdit) : frame.CustomerNote);
        QCOMPARE(frame.RefEdit->text(), QStringLiteral("PO-7"));
        QCOMPARE(frame.CustomerNote->toPlainText(), QStringLiteral("Call first"));
        // The stored text uses "\r" (see shipsWithTheEdits), so the memo shows it with "\n" line
        // breaks.
        QCOMPARE(frame.DeliveryEdit1->toPlainText(), QStringLiteral("Dock 4\nRamp B\n"));
        QCOMPARE(frame.SenderComment->toPlainText(), QStringLiteral("With love"));
        QCOMPARE(frame.cxDBTextEdit1->text(), QStringLiteral("Acme"));
        QCOMPARE(frame.cxDBTextEdit8->text(), QStringLiteral("Gent"));
        QCOMPARE(frame.cxDBLookupComboBox1->currentText(), QStringLiteral("Belgium"));
        // Limits follow the columns: 250 for the reference, 64 for the company, 32 for the city.
        QCOMPARE(ui::characterLimit(frame.RefEdit), 250);
        QCOMPARE(ui::characterLimit(frame.cxDBTextEdit1), 64);
        QCOMPARE(ui::characterLimit(frame.cxDBTextEdit8), 32);

        // The tester checks the card model's consistency for as long as it lives and reports
        // through QtTest.
        QAbstractItemModelTester tester(frame.cardModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(frame.cardModel()->rowCount(), 4);
        // Four cards; the third card's first column reads "Z".
        QCOMPARE(frame.cardModel()->index(2, 0).data().toString(), QStringLiteral("Z"));
        const QStringList rows =
            frame.cardModel()->index(0, 0).data(orders::ReservationCardView::RowsRole).toStringList();
        // RowsRole flattens a card into label/value pairs; "Price" and its value are appended only
        // when prices are shown.
        QCOMPARE(rows.mid(0, 4), (QStringList{"Description", "Line 1", "Quantity", "4"}));
        QCOMPARE(rows.mid(4), (priceShown ? QStringList{"Price", QStringLiteral("\u20AC 10.00")} : QStringList()));
        QVERIFY(messages(f).isEmpty());
    }

    void memosHoldNoMoreThanTheirColumn()
    {
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        focusReservation(f, QStringLiteral("owner"));
        Tab tab(f);
        // 300 characters go in, only the first 250 are kept.
        tab.frame->PersonalMSG->setPlainText(QString(300, QLatin1Char('x')));
        QCOMPARE(tab.frame->PersonalMSG->toPlainText().size(), 250);
    }

    /// Edits, "Save changes and ship Order": the edits and the shipment
    /// stored, the Part's message, the list re-read and the tab closed.
    void shipsWithTheEdits()
    {
        ReservationFixture f;
        // 4711 becomes the order number that the expected message quotes.
        QVERIFY(f.setUpReservation(4711));
        focusReservation(f, QStringLiteral("owner"));
        Tab tab(f);
        TfrmShipReservation &frame = *tab.frame;
        // selectAll before typing replaces the text, whereas keepAsReservationDiscardsEdits
        // appends to it.
        frame.cxDBTextEdit8->selectAll();
        QTest::keyClicks(frame.cxDBTextEdit8, QStringLiteral("Gent-Zuid"));
        // The country is picked by its item data "NLD", the code later found in the stored
        // address.
        frame.cxDBLookupComboBox1->setCurrentIndex(frame.cxDBLookupComboBox1->findData(QStringLiteral("NLD")));
        frame.SenderComment->selectAll();
        QTest::keyClicks(frame.SenderComment, QStringLiteral("Enjoy"));

        QTest::mouseClick(frame.btnShip, Qt::LeftButton);

        QCOMPARE(messages(f), QStringList{QStringLiteral("Order   4711 has been processed to be shipped.")});
        QCOMPARE(orderValue(f, "order_status"), QStringLiteral("P"));
        QCOMPARE(orderValue(f, "emailversturen"), QStringLiteral("1"));
        QCOMPARE(orderValue(f, "sendercomment"), QStringLiteral("Enjoy"));
        // Untouched texts are stored exactly as they were.
        QCOMPARE(orderValue(f, "deliveryinstr"), QStringLiteral("Dock 4\rRamp B\r"));
        // Only the edited fields differ: the city and country of the delivery address, the sender
        // comment, plus status "P" and emailversturen "1".
        QCOMPARE(deliveryCity(f), QStringLiteral("Gent-Zuid"));
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT country FROM jos_vm_order_user_info WHERE order_id = ? "
                                             "AND address_type = 'ST'"), {f.order}).toString(),
                 QStringLiteral("NLD"));
        // The list's current row already reads "P", so the list was re-read after shipping.
        QCOMPARE(f.md->qryOrders->value(QStringLiteral("order_status")).toString(), QStringLiteral("P"));
        QCoreApplication::processEvents();
        QCOMPARE(tab.host.closeRequests, 1);
    }

    /// "Keep as Reservation" closes the tab and writes nothing; the edits
    /// are gone when the tab opens again.
    void keepAsReservationDiscardsEdits()
    {
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        focusReservation(f, QStringLiteral("owner"));
        // The snapshot is taken before the tab opens, so any write by the tab would show up as a
        // difference.
        const QStringList before = f.snapshot();
        {
            // The inner block destroys the tab before the database is compared.
            Tab tab(f);
            QTest::keyClicks(tab.frame->cxDBTextEdit8, QStringLiteral("-Noord"));
            QTest::keyClicks(tab.frame->RefEdit, QStringLiteral("-2"));
            QTest::keyClicks(tab.frame->SenderComment, QStringLiteral(" and more"));
            QTest::mouseClick(tab.frame->btnSluiten, Qt::LeftButton);
            QCoreApplication::processEvents();
            QCOMPARE(tab.host.closeRequests, 1);
        }
        QCOMPARE(f.snapshot(), before);
        // The list dataset is left browsing, not editing.
        QCOMPARE(f.md->qryOrders->state(), data::Dataset::State::Browse);
        // A later save of the list's rows has nothing of the tab to write.
        f.md->qryOrders->refresh();
        Tab again(f);
        // Reopening shows the stored values, not the typed ones.
        QCOMPARE(again.frame->cxDBTextEdit8->text(), QStringLiteral("Gent"));
        QCOMPARE(again.frame->RefEdit->text(), QStringLiteral("PO-7"));
        QCOMPARE(again.frame->SenderComment->toPlainText(), QStringLiteral("With love"));
    }

    /// Shipped by someone else while the tab was open: told, nothing
    /// written twice, the tab closes.
    void shippedMeanwhile()
    {
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        focusReservation(f, QStringLiteral("owner"));
        Tab tab(f);
        // Only orderId is set; the other connection ships the order as "boss" while this tab is
        // still open.
        orders::ReservationShipment other;
        other.orderId = f.order;
        auto second = testing::openConnection(f.tdb);
        QVERIFY(second);
        QVERIFY(orders::shipReservation(*second, other, f.actor(QStringLiteral("boss"))).ok());
        // The state after the other shipment must stay exactly as it is after this tab's ship
        // click.
        const QStringList shipped = f.snapshot();

        QTest::keyClicks(tab.frame->CustomerNote, QStringLiteral(" later"));
        QTest::mouseClick(tab.frame->btnShip, Qt::LeftButton);

        QCOMPARE(messages(f), QStringList{orders::reservationGoneText()});
        QCOMPARE(f.snapshot(), shipped);
        QCoreApplication::processEvents();
        QCOMPARE(tab.host.closeRequests, 1);
    }

    /// "Ship Reservation" in the order list: enabled for a reservation,
    /// refused for a shopper who did not place it, otherwise it opens the tab.
    void orderListOpensTheTab_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QStringList>("told");
        // Owner and manager open the tab once with no message; another shopper gets the refusal
        // text and nothing opens.
        QTest::newRow("owner") << "owner" << 1 << QStringList();
        QTest::newRow("manager") << "boss" << 1 << QStringList();
        QTest::newRow("another shopper")
            << "stranger" << 0 << QStringList{orders::ActionTexts::shipReservationRefused()};
    }
    void orderListOpensTheTab()
    {
        QFETCH(QString, login);
        QFETCH(int, opened);
        QFETCH(QStringList, told);
        ReservationFixture f;
        QVERIFY(f.setUpReservation());
        // A shopper sees the region's orders, but ships only their own reservations.
        f.addUser(QStringLiteral("stranger"), QStringLiteral("Shopper"));
        f.logIn(login);
        // Region 3 matches the region used by the other tests' parameters row.
        f.region.region = 3;
        int opens = 0;
        orders::OrdersSession session;
        // The callbacks stand in for the host: region hands back the fixture's region by
        // reference, and opening just counts.
        session.region = [&f] { return f.region; };
        session.openShipReservation = [&opens] { ++opens; };
        orders::TfrmOrders list(*f.md);
        list.setSession(session);
        list.show();
        list.Initialize();
        QVERIFY(f.md->qryOrders->locate(QStringLiteral("order_id"), f.order));
        // The button is visible and enabled even for the stranger; the refusal comes only on
        // click.
        QVERIFY(list.btnShipReservation->isVisibleTo(&list));
        QVERIFY(list.btnShipReservation->isEnabled());
        QTest::mouseClick(list.btnShipReservation, Qt::LeftButton);
        QCOMPARE(opens, opened);
        QCOMPARE(messages(f), told);
    }
};

// QTEST_MAIN supplies main; the moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestShipReservationFrame)
#include "tst_shipreservationframe.moc"
