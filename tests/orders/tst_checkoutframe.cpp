/*
 * Tests the checkout frame and its reservation dialog on a test tenant database. A fixture builds
 * the tenant (regions, a shopper, product A-1 with 10 in stock, two addresses and a parameters
 * row), logs the shopper in through the data module and installs a prompt answerer that records
 * every prompt and answers from a script. Each frame gets a session and a delivery address before
 * Initialize, after which the tests click buttons or type keys and read orders, cart lines, stock
 * and recorded messages back. The last two tests run the frame inside a test host to check tab
 * closing and the session the host hands over.
 */
#include "orders/CheckOutFrame.h"

#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "support/TestHost.h"

#include "OrderFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace orders;
using testing::OrderTenant;

namespace {

/// A tenant, the data module on it with the shopper logged in, and every
/// prompt recorded and answered from a script (first choice by default).
struct Fixture {
    testing::TestDatabase tdb;
    OrderTenant t{tdb};
    std::unique_ptr<data::TMainData> md;
    // Every prompt the code raises, questions as well as messages, in the order raised.
    QList<platform::Prompt> prompts;
    // Answers are used front first; once the list is empty every prompt gets 0, the first choice.
    QList<int> answers;
    // Runs while the prompt is still open, so a test can inspect or change what the dialog shows
    // before it is answered.
    std::function<void(const platform::Prompt &)> beforeAnswer;
    int shopper = 0;

    bool setUp(const QString &role = QStringLiteral("Shopper"), const QString &showRef = QStringLiteral("J"),
               const QString &reservations = QStringLiteral("J"))
    {
        // A false return fails the test through SET_UP.
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!testing::connectTo(*md->MyConnection, tdb))
            return false;
        t.addRegions();
        shopper = t.addUser(QStringLiteral("shopper"), role);
        t.addProduct(QStringLiteral("A-1"), OrderTenant::Belgium, 10, 0, 2.5);
        t.addAddress(QStringLiteral("home"), shopper, OrderTenant::Belgium,
                     {{QStringLiteral("title"), QStringLiteral("Ms")}, {QStringLiteral("middle_name"), QString()}});
        t.addAddress(QStringLiteral("office"), shopper, OrderTenant::Belgium);
        // The parameters row carries the two switches the frame reads: N hides the reference
        // fields, and only J shows the reservation button.
        tdb.exec(QStringLiteral("INSERT INTO jos_qel_parameters (ID, ToonCustomerRef, Reservations) VALUES (3, ?, ?)"),
                 {showRef, reservations});
        // Requerying the users query for the shopper is what logs the shopper in for the frame.
        md->qryUsers->setParamAndRequery(QStringLiteral("username"), QStringLiteral("shopper"));
        md->dbParameters->open();
        // The answerer captures this fixture, which is why the destructor clears it before the
        // fixture goes away.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            if (beforeAnswer)
                beforeAnswer(p);
            return answers.isEmpty() ? 0 : answers.takeFirst();
        });
        return true;
    }
    ~Fixture() { platform::setAnswerer({}); }

    // The session holds the region, its selector text and the order-type switch; session and
    // delivery address are both set before Initialize runs.
    std::unique_ptr<TfrmCheckOut> frame(bool orderTypeRegions = false, const QString &regionText = QStringLiteral("Belgium"))
    {
        auto f = std::make_unique<TfrmCheckOut>(*md);
        CheckOutSession session;
        session.region = OrderTenant::Belgium;
        session.regionText = regionText;
        session.orderTypeRegions = orderTypeRegions;
        f->setSession(session);
        f->setDeliveryAddress(QStringLiteral("home"));
        f->Initialize();
        return f;
    }

    // Only plain messages count; question prompts such as the stock and reservation dialogs are
    // left out.
    QStringList messages() const
    {
        QStringList texts;
        for (const platform::Prompt &p : prompts)
            if (p.kind == QLatin1String("message"))
                texts << p.text;
        return texts;
    }
};

// Declares the fixture, checks that the database is available and fails the test when setUp does;
// extra arguments go on to setUp.
#define SET_UP(f, ...) \
    Fixture f; \
    OVREL_REQUIRE_DB(f.tdb); \
    QVERIFY(f.setUp(__VA_ARGS__))

} // namespace

class TestCheckOutFrame : public QObject
{
    Q_OBJECT

private slots:
    void setUpFollowsSettings_data();
    void setUpFollowsSettings();
    void showsAddressAndCart();
    void senderCommentFollowsTheAddressUntilTyped();
    void fieldsHoldNoMoreThanTheirColumns();
    void shipOrderWritesAndConfirms();
    void orderTypeIsAskedWhereNeeded();
    void failureKeepsCartAndButtons();
    void cartChangedSinceShownIsNotWritten();
    void insufficientStockAnswers_data();
    void insufficientStockAnswers();
    void reservationDateRules_data();
    void reservationDateRules();
    void reservationUntilTheChosenDate();
    void orderRoadClosesByKeys();
    void hostGivesSessionAndClosesTheRoad();
};

// Reference fields hide only for N, the reservation button shows only for J, the express box only
// for the Shopper Express role, and the order-type box only when the session enables order types
// in a region other than Depot.
void TestCheckOutFrame::setUpFollowsSettings_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("showRef");
    QTest::addColumn<QString>("reservations");
    QTest::addColumn<bool>("orderTypes");
    QTest::addColumn<QString>("region");

    QTest::newRow("plain shopper") << "Shopper" << "J" << "N" << false << "Belgium";
    QTest::newRow("reference hidden, reservations") << "Shopper" << "N" << "J" << false << "Belgium";
    QTest::newRow("express, order types in School") << "Shopper Express" << "J" << "J" << true << "School";
    QTest::newRow("order types not in other regions") << "Shopper" << "J" << "J" << true << "Depot";
}

void TestCheckOutFrame::setUpFollowsSettings()
{
    QFETCH(QString, role);
    QFETCH(QString, showRef);
    QFETCH(QString, reservations);
    QFETCH(bool, orderTypes);
    QFETCH(QString, region);
    SET_UP(f, role, showRef, reservations);
    auto frame = f.frame(orderTypes, region);
    QCOMPARE(frame->RefEdit->isHidden(), showRef == QLatin1String("N"));
    QCOMPARE(frame->lblRef->isHidden(), showRef == QLatin1String("N"));
    QCOMPARE(frame->btnCreateReservation->isHidden(), reservations != QLatin1String("J"));
    QCOMPARE(frame->chkExpress->isHidden(), role != QLatin1String("Shopper Express"));
    QCOMPARE(frame->OrdertypeEdit->isHidden(), !(orderTypes && region != QLatin1String("Depot")));
    // The extra ship button stays hidden in every row.
    QVERIFY(frame->btnShipExtra->isHidden());
    QCOMPARE(frame->btnShip->text(), QStringLiteral("Ship order"));
}

void TestCheckOutFrame::showsAddressAndCart()
{
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 3, 2.5);
    auto frame = f.frame();
    // The company line comes from the chosen delivery address.
    QCOMPARE(frame->lblCompany->text(), QStringLiteral("Company home"));
    // Title and names joined by single blanks; the empty middle name leaves no gap.
    QCOMPARE(frame->lblContact->text(), QStringLiteral("Ms Ann Peeters"));
    // Column 2 holds the quantity; 3 units at 2.50 make the 7.50 shown after the label's prefix.
    QCOMPARE(frame->CartView->rowCount(), 1);
    QCOMPARE(frame->CartView->item(0, 2)->text(), QStringLiteral("3"));
    QVERIFY(frame->lblValue->text().startsWith(QLatin1String("Total value : ")));
    QVERIFY(frame->lblValue->text().contains(QLatin1String("7.50")));
}

// The sender comment follows each address change only until the user types in it; after the typed
// ! a switch back to home keeps the text.
void TestCheckOutFrame::senderCommentFollowsTheAddressUntilTyped()
{
    SET_UP(f);
    auto frame = f.frame();
    QCOMPARE(frame->SenderComment->toPlainText(), QStringLiteral("Thanks from home"));
    frame->setDeliveryAddress(QStringLiteral("office"));
    QCOMPARE(frame->SenderComment->toPlainText(), QStringLiteral("Thanks from office"));
    QCOMPARE(frame->lblCompany->text(), QStringLiteral("Company office"));
    frame->SenderComment->moveCursor(QTextCursor::End);
    QTest::keyClicks(frame->SenderComment, QStringLiteral("!"));
    frame->setDeliveryAddress(QStringLiteral("home"));
    QCOMPARE(frame->SenderComment->toPlainText(), QStringLiteral("Thanks from office!"));
}

void TestCheckOutFrame::fieldsHoldNoMoreThanTheirColumns()
{
    SET_UP(f);
    auto frame = f.frame();
    // Inputs are capped at their column sizes: 40 characters typed into the delivery line keep 30,
    // and 300 into the reference or the note keep 250.
    frame->DeliveryEdit1->insert(QString(40, QLatin1Char('x')));
    QCOMPARE(frame->DeliveryEdit1->text().size(), 30);
    frame->RefEdit->insert(QString(300, QLatin1Char('x')));
    QCOMPARE(frame->RefEdit->text().size(), 250);
    frame->customernote->setPlainText(QString(300, QLatin1Char('x')));
    QCOMPARE(frame->customernote->toPlainText().size(), 250);
}

void TestCheckOutFrame::shipOrderWritesAndConfirms()
{
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 3, 2.5);
    auto frame = f.frame();
    QTest::keyClicks(frame->RefEdit, QStringLiteral("PO-1"));
    QTest::keyClicks(frame->DeliveryEdit1, QStringLiteral("Dock"));
    QTest::keyClick(frame->DeliveryEdit1, Qt::Key_Return);
    // A single confirmation afterwards proves that Return in the delivery line did not ship an
    // order of its own; only the click did.
    QTest::mouseClick(frame->btnShip, Qt::LeftButton);

    const int id = f.tdb.scalar(QStringLiteral("SELECT MAX(order_id) FROM jos_vm_orders")).toInt();
    QVERIFY(id > 0);
    QCOMPARE(f.messages(), QStringList{confirmationText(false, id)});
    // The order is stored with status P, the typed reference, the delivery text and today as its
    // ship date.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT CONCAT(order_status, '|', customerref, '|', deliveryinstr, '|', "
                                         "DATE(shipdate) = ?) FROM jos_vm_orders WHERE order_id = ?"),
                          {QDate::currentDate(), id})
                 .toString(),
             QStringLiteral("P|PO-1|Dock\r\r|1"));
    // Shipping empties the cart and leaves the ship button usable for the next order.
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), 0);
    QVERIFY(frame->btnShip->isEnabled());
}

// In School with order types, shipping without a choice only shows the mandatory message; after
// choosing index 1 the stored type is SCH-TQ.
void TestCheckOutFrame::orderTypeIsAskedWhereNeeded()
{
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1, 2.5);
    auto frame = f.frame(true, QStringLiteral("School"));
    frame->btnShipClick();
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Please choose an ordertype. An Ordertype for this order is mandatory.")});
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 0);
    frame->OrdertypeEdit->setCurrentIndex(1);
    frame->btnShipClick();
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT ordertype FROM jos_vm_orders")).toString(), QStringLiteral("SCH-TQ"));
}

// The frame remembers the cart it showed; a cart changed by another session is refused with no
// order and untouched stock, and the view reloads to the two current lines.
void TestCheckOutFrame::cartChangedSinceShownIsNotWritten()
{
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1, 2.5);
    auto frame = f.frame();
    QCOMPARE(frame->CartView->rowCount(), 1);
    // A second session of the same user fills the cart meanwhile.
    f.t.addCartLine(f.shopper, QStringLiteral("B-9"), 10, 4.0);
    frame->btnShipClick();
    QCOMPARE(f.messages(), QStringList{cartChangedText()});
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 0);
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 10);
    QCOMPARE(frame->CartView->rowCount(), 2);
    QVERIFY(frame->btnShip->isEnabled());

    // What is shown now is what is written.
    f.prompts.clear();
    // Removing B-9 makes the two shown lines stale again, so the next click refuses once more and
    // reloads; the third click ships, and stock goes from 10 to 9.
    f.tdb.exec(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE sku = 'B-9'"));
    frame->btnShipClick();
    QCOMPARE(f.messages(), QStringList{cartChangedText()});
    f.prompts.clear();
    frame->btnShipClick();
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 1);
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 9);
}

void TestCheckOutFrame::failureKeepsCartAndButtons()
{
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1, 2.5);
    // The trigger makes every history insert fail, so the order cannot be completed.
    f.tdb.exec(QStringLiteral("CREATE TRIGGER refuse_history BEFORE INSERT ON jos_vm_order_history FOR EACH ROW "
                              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected failure'"));
    auto frame = f.frame();
    frame->btnShipClick();
    QCOMPARE(f.messages().size(), 1);
    // Plain words and the number, not the server's sentence.
    QVERIFY(f.messages().constFirst().contains(QLatin1String(" (code 1644)")));
    QVERIFY(!f.messages().constFirst().contains(QLatin1String("injected failure")));
    // After the failure both ship buttons work again, the cart line stays, no order row remains
    // and stock is still 10.
    QVERIFY(frame->btnShip->isEnabled());
    QVERIFY(frame->btnShipExtra->isEnabled());
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), 1);
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 0);
    QCOMPARE(f.t.stock(QStringLiteral("A-1"), OrderTenant::Belgium), 10);
}

// answer holds the stock dialog's choice; orders and cartLines are the counts expected afterwards.
void TestCheckOutFrame::insufficientStockAnswers_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("orders");
    QTest::addColumn<int>("cartLines");
    QTest::newRow("delete short lines") << int(DeleteShortLines) << 1 << 0;
    QTest::newRow("change to available") << int(ChangeToAvailable) << 1 << 0;
    QTest::newRow("cancel") << int(CancelStockAnswer) << 0 << 2;
}

void TestCheckOutFrame::insufficientStockAnswers()
{
    QFETCH(int, answer);
    QFETCH(int, orders);
    QFETCH(int, cartLines);
    SET_UP(f);
    // B-2 has 2 in stock but 5 in the cart, so it is the only short line; A-1 has enough.
    f.t.addProduct(QStringLiteral("B-2"), OrderTenant::Belgium, 2, 0, 1.0);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1, 2.5);
    f.t.addCartLine(f.shopper, QStringLiteral("B-2"), 5, 1.0);
    auto frame = f.frame();
    int asked = 0;
    // The dialog's buttons top to bottom: delete, change, cancel.
    f.answers = {answer == DeleteShortLines ? 0 : answer == ChangeToAvailable ? 1 : 2};
    // Checks the out-of-stock table while the dialog is still open: one row, B-2, with 2
    // available.
    f.beforeAnswer = [&](const platform::Prompt &p) {
        if (p.kind != QLatin1String("insufficientStock"))
            return;
        ++asked;
        data::Dataset *table = f.md->OutOfStock;
        table->first();
        QCOMPARE(table->rowCount(), 1);
        QCOMPARE(table->value(QStringLiteral("SKU")).toString(), QStringLiteral("B-2"));
        QCOMPARE(table->value(QStringLiteral("Available")).toInt(), 2);
    };
    frame->btnShipClick();
    QCOMPARE(asked, 1);
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), orders);
    QCOMPARE(f.t.count(QStringLiteral("jos_qel_shoppingcart")), cartLines);
    // Changing to available ships the 2 units of B-2 and leaves 0 in stock; deleting the short
    // line leaves B-2 at 2; cancelling writes no order and keeps both cart lines.
    QCOMPARE(f.t.stock(QStringLiteral("B-2"), OrderTenant::Belgium), answer == ChangeToAvailable ? 0 : 2);
    QVERIFY(frame->btnShip->isEnabled());
}

// The picker starts 90 days ahead. A past date is refused with a message and the picker reset to
// today; dates up to 365 days ahead are accepted; 400 days is not accepted, leaves no message and
// ends at 365 days.
void TestCheckOutFrame::reservationDateRules_data()
{
    QTest::addColumn<int>("daysAhead");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<int>("pickerDaysAfter");
    QTest::addColumn<bool>("message");
    QTest::newRow("yesterday") << -1 << false << 0 << true;
    QTest::newRow("today") << 0 << true << 0 << false;
    QTest::newRow("a year") << 365 << true << 365 << false;
    QTest::newRow("400 days") << 400 << false << 365 << false;
}

void TestCheckOutFrame::reservationDateRules()
{
    QFETCH(int, daysAhead);
    QFETCH(bool, accepted);
    QFETCH(int, pickerDaysAfter);
    QFETCH(bool, message);
    SET_UP(f);
    TdlgReservation dialog;
    const QDate today = QDate::currentDate();
    QCOMPARE(dialog.DatePicker->date(), today.addDays(90));
    dialog.DatePicker->setDateTime(QDateTime(today.addDays(daysAhead), QTime(0, 0)));
    dialog.btnReservationClick();
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    QCOMPARE(dialog.DatePicker->date(), today.addDays(pickerDaysAfter));
    QCOMPARE(f.messages().contains(QStringLiteral("Reservations can not be made in the past..")), message);
}

void TestCheckOutFrame::reservationUntilTheChosenDate()
{
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 2, 2.5);
    auto frame = f.frame();
    // Confirmed as proposed: 90 days ahead.
    frame->btnCreateReservationClick();
    const int id = f.tdb.scalar(QStringLiteral("SELECT MAX(order_id) FROM jos_vm_orders")).toInt();
    // The user's today, which differs from the server's around midnight.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT CONCAT(order_status, '|', DATEDIFF(shipdate, ?)) "
                                         "FROM jos_vm_orders WHERE order_id = ?"),
                          {QDate::currentDate(), id})
                 .toString(),
             QStringLiteral("R|90"));
    // Reserving writes status R with a ship date 90 days after the user's date and reserves both
    // units of A-1.
    QCOMPARE(f.t.reserved(QStringLiteral("A-1"), OrderTenant::Belgium), 2);
    QVERIFY(f.messages().contains(confirmationText(true, id)));

    // Cancelled: nothing.
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1, 2.5);
    frame->Initialize();  // the checkout opened again, on the new cart
    // The second choice cancels, so no second order is written.
    f.answers = {1};
    frame->btnCreateReservationClick();
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 1);

    // A date in the past is corrected to today; confirming that reserves until today.
    f.beforeAnswer = [](const platform::Prompt &p) {
        if (p.kind != QLatin1String("reservationDate"))
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<TdlgReservation *>(w); dialog && dialog->result() == 0
                && dialog->DatePicker->date() > QDate::currentDate())
                dialog->DatePicker->setDate(QDate::currentDate().addDays(-3));
    };
    frame->btnCreateReservationClick();
    // The past date was corrected to today and confirmed by the default first answer, so a second
    // order exists, 0 days from its ship date, and the past-date message was shown.
    QCOMPARE(f.t.count(QStringLiteral("jos_vm_orders")), 2);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT CONCAT(order_status, '|', DATEDIFF(shipdate, ?)) "
                                         "FROM jos_vm_orders ORDER BY order_id DESC LIMIT 1"),
                          {QDate::currentDate()})
                 .toString(),
             QStringLiteral("R|0"));
    QVERIFY(f.messages().contains(QStringLiteral("Reservations can not be made in the past..")));
}

// With ShoppingCart, Orders, Addresses, Overview and Users open and Overview current, closing the
// road removes ShoppingCart, Addresses and Overview, leaving Orders and Users.
void TestCheckOutFrame::orderRoadClosesByKeys()
{
    testing::TestHost host;
    // The orders tab sits between the road's tabs; the users tab comes after the checkout.
    for (const char *key : {"ShoppingCart", "Orders", "Addresses", "Overview", "Users"})
        host.open<ui::TfrmQelFrame>(QString::fromLatin1(key));
    host.pages()->setCurrentIndex(3);
    closeOrderRoadTabs(host, nullptr);
    QStringList left;
    for (int i = 0; i < host.pages()->count(); ++i)
        left << host.pages()->widget(i)->objectName();
    QCOMPARE(left, (QStringList{"Orders", "Users"}));
}

void TestCheckOutFrame::hostGivesSessionAndClosesTheRoad()
{
    SET_UP(f);
    f.t.addCartLine(f.shopper, QStringLiteral("A-1"), 1, 2.5);
    // The host supplies the region, the selector text and the order-type switch, so this frame
    // gets no setSession call.
    testing::TestHost host;
    host.region = OrderTenant::Belgium;
    host.selectorText = QStringLiteral("Belgium");
    host.orderTypes = true;
    host.open<ui::TfrmQelFrame>(QStringLiteral("Orders"));
    host.open<ui::TfrmQelFrame>(QStringLiteral("Addresses"));
    auto *frame = host.open<TfrmCheckOut>(TfrmCheckOut::key(), *f.md);
    frame->setDeliveryAddress(QStringLiteral("home"));
    frame->Initialize();
    // Belgium with order types: the host's region, selector text and switch.
    QVERIFY(!frame->OrdertypeEdit->isHidden());
    // Prices show with the euro sign and two decimals.
    QCOMPARE(frame->CartView->item(0, 3)->text(), QStringLiteral("\u20AC 2.50"));
    frame->OrdertypeEdit->setCurrentIndex(1);
    frame->btnShipClick();
    // The chosen order type and the host's region are written with the order.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT CONCAT(ordertype, '|', country_id) FROM jos_vm_orders")).toString(),
             QStringLiteral("BE-TQ|3"));
    // The closing is posted; the orders tab stays.
    QTRY_COMPARE(host.pages()->count(), 1);
    QCOMPARE(host.pages()->widget(0)->objectName(), QStringLiteral("Orders"));
}

// The frame needs widgets, so a full application object runs these tests, unlike the GUI-less
// ones.
QTEST_MAIN(TestCheckOutFrame)
#include "tst_checkoutframe.moc"
