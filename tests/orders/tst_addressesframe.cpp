/*
 * Drives TfrmAddresses, the addresses tab, through its widgets with QtTest, as shoppers, managers
 * and administrators would use it, on an AddressFixture database. Each slot builds its own fixture
 * and users and logs one in. It then constructs the frame on f.md, sets its region, shows it and
 * calls Initialize before any click. Dialogs the frame opens modally are handled by callbacks
 * registered with testing::whenModalShows before the click that opens them; each callback reads or
 * fills the dialog and presses its buttons. Results are checked on database rows, the dbAddress
 * dataset, the frame's labels and buttons, the deliveryAddressChosen signal and the prompts the
 * fixture records.
 */
#include "orders/AddressDialogs.h"
#include "orders/AddressesFrame.h"

#include "support/ModalGuard.h"

#include "AddressFixture.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using orders::TfrmAddresses;

namespace {

// The expected text when checkout is tried with an address whose e-mail lacks an @; the \r
// separates its two lines.
const QString emailMessage =
    QStringLiteral("Sorry, the email address should be filled correctly.\rPlease ammend in the next screen.");

/// Clicks the list row of an address as the user would.
void clickAddress(TfrmAddresses &frame, data::TMainData &md, const QString &id)
{
    // Searches dbAddress for the id and takes the grid row with the same index as that dataset
    // row. It scrolls that row into view so its rectangle lies inside the viewport, then clicks
    // its center. If no row matches, QFAIL marks the test failed.
    data::Dataset *list = md.dbAddress;
    for (int row = 0; row < list->rowCount(); ++row) {
        if (list->value(row, list->fieldIndex(QStringLiteral("user_info_id"))).toString() == id) {
            const QModelIndex index = frame.gridModel()->index(row, 0);
            frame.Grid->scrollTo(index);
            QTest::mouseClick(frame.Grid->viewport(), Qt::LeftButton, {}, frame.Grid->visualRect(index).center());
            return;
        }
    }
    QFAIL("address not listed");
}

// Fills every field a complete address needs, finding each one by object name, and picks the
// country whose item data is "BEL".
void fillComplete(QWidget *dialog)
{
    auto edit = [dialog](const char *name) { return dialog->findChild<QLineEdit *>(QString::fromLatin1(name)); };
    QTest::keyClicks(edit("GridCompany"), QStringLiteral("Ovrel Pop-up Gent"));
    QTest::keyClicks(edit("GridAddress1"), QStringLiteral("Kouter 1"));
    QTest::keyClicks(edit("GridZip"), QStringLiteral("9000"));
    QTest::keyClicks(edit("GridCity"), QStringLiteral("Gent"));
    QTest::keyClicks(edit("GridPhone"), QStringLiteral("+32 9 1"));
    QTest::keyClicks(edit("GridEmail"), QStringLiteral("pop@ovrel.test"));
    auto *country = dialog->findChild<QComboBox *>(QStringLiteral("GridCountry"));
    country->setCurrentIndex(country->findData(QStringLiteral("BEL")));
}

QPushButton *buttonOf(QWidget *dialog, const char *name)
{
    // Returns null when the dialog has no button of that name.
    return dialog->findChild<QPushButton *>(QString::fromLatin1(name));
}

} // namespace

/// The addresses tab and its dialogs driven as shoppers and staff use them.
class TestAddressesFrame : public QObject
{
    Q_OBJECT

private slots:
    void nextNeedsAnEmailWithAt();
    void editorWritesOnlyWhenSaved();
    void searchWithOneMatchEnablesNext();
    void deleteAsksFirst();
    void warehouseChoiceGoesOnToCheckout_data();
    void warehouseChoiceGoesOnToCheckout();
    void copyToAChosenUser();
    void columnsWholeOnNarrowScreens_data();
    void columnsWholeOnNarrowScreens();
};

void TestAddressesFrame::nextNeedsAnEmailWithAt()
{
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    // noMail gets the e-mail "nobody.test", which has no @. The cart line and the cart requery
    // give the frame something to check out.
    const int me = f.addUser(QStringLiteral("shopper"), QStringLiteral("Shopper"));
    const QString noMail = f.addAddress(QStringLiteral("A without mail"), me, 1, QStringLiteral("nobody.test"));
    const QString withMail = f.addAddress(QStringLiteral("B with mail"), me, 1);
    f.addCartLine(me);
    f.logIn(QStringLiteral("shopper"));
    f.md->dbShoppingCart->setParamAndRequery(QStringLiteral("user"), me);
    testing::ModalGuard guard;

    TfrmAddresses frame(*f.md);
    int checkOuts = 0;
    // Counts each time the frame runs the checkout command.
    frame.setCheckOutCommand([&] { ++checkOuts; });
    frame.setRegion(1);
    frame.setScreenHeight(700);
    frame.show();
    frame.Initialize();
    // Checks the grid model's consistency for the rest of the test.
    QAbstractItemModelTester tester(frame.gridModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy chosen(&frame, &TfrmAddresses::deliveryAddressChosen);
    // The main Next is shown but stays disabled until an address is selected.
    QVERIFY(frame.btnCheckOut->isVisible());
    QVERIFY(!frame.btnCheckOut->isEnabled());
    QVERIFY(frame.btnCheckoutExtra->isVisible());
    QCOMPARE(frame.gridModel()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Contact"));

    // The small top "Next" still wants an address pointed at.
    QTest::mouseClick(frame.btnCheckoutExtra, Qt::LeftButton);
    // With nothing selected, no address is chosen and exactly one message is recorded.
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(f.texts(QStringLiteral("message")), QStringList{QStringLiteral("Please select an address first.")});

    clickAddress(frame, *f.md, noMail);
    QVERIFY(frame.btnCheckOut->isEnabled());
    QCOMPARE(frame.lblEmail->text(), QStringLiteral("nobody.test"));
    QString title;
    // Registered before the click that opens the edit dialog; it records the dialog's title and
    // presses cxButton2.
    testing::whenModalShows([&](QWidget *dialog) {
        title = dialog->findChild<QLabel *>(QStringLiteral("cxLabel1"))->text();
        QTest::mouseClick(buttonOf(dialog, "cxButton2"), Qt::LeftButton);
    });
    // The selected address has no @ in its e-mail, so the message and the edit dialog appear, and
    // neither the signal nor the checkout follows.
    QTest::mouseClick(frame.btnCheckOut, Qt::LeftButton);
    QCOMPARE(f.texts(QStringLiteral("message")).last(), emailMessage);
    QCOMPARE(title, QStringLiteral("Edit Current selected Address"));
    QCOMPARE(chosen.count(), 0);
    QCOMPARE(checkOuts, 0);

    // The top "Next" skips the e-mail test.
    QTest::mouseClick(frame.btnCheckoutExtra, Qt::LeftButton);
    // One emit carries noMail; takeFirst then empties the spy, so the next count starts again from
    // zero.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.takeFirst().first().toString(), noMail);

    clickAddress(frame, *f.md, withMail);
    QTest::mouseClick(frame.btnCheckOut, Qt::LeftButton);
    // After takeFirst, a count of 1 means one new emit. checkOuts reaches 2: one from the top Next
    // and one from this click.
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), withMail);
    QCOMPARE(frame.chosenAddressId(), withMail);
    QCOMPARE(checkOuts, 2);
}

void TestAddressesFrame::editorWritesOnlyWhenSaved()
{
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    // A limited shopper in region 2; for this role the move-stock and copy buttons stay hidden.
    const int me = f.addUser(QStringLiteral("limited"), QStringLiteral("Limited Shopper"), 2);
    f.logIn(QStringLiteral("limited"));
    testing::ModalGuard guard;
    TfrmAddresses frame(*f.md);
    frame.setRegion(2);
    frame.show();
    frame.Initialize();
    QVERIFY(!frame.btnMoveStock->isVisibleTo(&frame));
    QVERIFY(!frame.btnCopyAddress->isVisibleTo(&frame));

    // New, then Cancel: nothing written.
    testing::whenModalShows([](QWidget *dialog) { QTest::mouseClick(buttonOf(dialog, "cxButton2"), Qt::LeftButton); });
    QTest::mouseClick(frame.btnNewAddress, Qt::LeftButton);
    QCOMPARE(f.addressCount(), 0);

    // Names that make too long a contact are refused; the dialog stays open.
    bool stayedOpen = false;
    // Three names of 32 'n' each make the contact too long. Save leaves the dialog open and
    // records only contactTooLongText, then Cancel closes it and nothing is written.
    testing::whenModalShows([&](QWidget *dialog) {
        fillComplete(dialog);
        for (const char *name : {"GridFirstName", "GridMiddleName", "GridLastName"})
            QTest::keyClicks(dialog->findChild<QLineEdit *>(QString::fromLatin1(name)), QString(32, QLatin1Char('n')));
        QTest::mouseClick(buttonOf(dialog, "cxButton1"), Qt::LeftButton);
        stayedOpen = dialog->isVisible();
        QTest::mouseClick(buttonOf(dialog, "cxButton2"), Qt::LeftButton);
    });
    QTest::mouseClick(frame.btnNewAddress, Qt::LeftButton);
    QVERIFY(stayedOpen);
    QCOMPARE(f.texts(QStringLiteral("message")), QStringList{orders::contactTooLongText()});
    QCOMPARE(f.addressCount(), 0);

    // A one-time address: the box unticked; a last name cannot pass its column.
    int typedLength = 0;
    // 33 characters are typed but the field keeps 32. The box starts ticked, and unticking it
    // stores extra_field_5 as "Y", which marks a one-time address.
    testing::whenModalShows([&](QWidget *dialog) {
        fillComplete(dialog);
        auto *last = dialog->findChild<QLineEdit *>(QStringLiteral("GridLastName"));
        QTest::keyClicks(last, QString(33, QLatin1Char('L')));
        typedLength = int(last->text().size());
        auto *box = dialog->findChild<QCheckBox *>(QStringLiteral("cxCheckBox1"));
        QVERIFY(box->isChecked());
        box->setChecked(false);
        QTest::mouseClick(buttonOf(dialog, "cxButton1"), Qt::LeftButton);
    });
    QTest::mouseClick(frame.btnNewAddress, Qt::LeftButton);
    QCOMPARE(typedLength, 32);
    QCOMPARE(f.addressCount(), 1);
    // After saving, the current row of dbAddress is the new address.
    const QString id = f.md->dbAddress->value(QStringLiteral("user_info_id")).toString();
    QCOMPARE(f.column(id, QStringLiteral("extra_field_5")).toString(), QStringLiteral("Y"));
    QCOMPARE(f.column(id, QStringLiteral("user_id")).toInt(), me);
    QCOMPARE(f.column(id, QStringLiteral("country_id")).toInt(), 2);
    QCOMPARE(frame.lblCompany->text(), QStringLiteral("Ovrel Pop-up Gent"));
    // The stored country code BEL is shown as the name "Belgium".
    QCOMPARE(frame.cxLabel7->text(), QStringLiteral("Belgium"));

    // Editing it keeps it one-time: the box starts from the stored value.
    bool startedTicked = true;
    // The box starts unticked because the stored value is "Y"; only the city changes, and
    // extra_field_5 stays "Y".
    testing::whenModalShows([&](QWidget *dialog) {
        startedTicked = dialog->findChild<QCheckBox *>(QStringLiteral("cxCheckBox1"))->isChecked();
        auto *city = dialog->findChild<QLineEdit *>(QStringLiteral("GridCity"));
        city->clear();
        QTest::keyClicks(city, QStringLiteral("Brugge"));
        QTest::mouseClick(buttonOf(dialog, "cxButton1"), Qt::LeftButton);
    });
    QTest::mouseClick(frame.btnEditAddress, Qt::LeftButton);
    QVERIFY(!startedTicked);
    QCOMPARE(f.column(id, QStringLiteral("extra_field_5")).toString(), QStringLiteral("Y"));
    QCOMPARE(f.column(id, QStringLiteral("city")).toString(), QStringLiteral("Brugge"));
    QCOMPARE(frame.lblZipCity->text(), QStringLiteral("9000 Brugge"));
}

void TestAddressesFrame::searchWithOneMatchEnablesNext()
{
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("shopper"), QStringLiteral("Shopper"));
    const int other = f.addUser(QStringLiteral("other"), QStringLiteral("Shopper"));
    f.addAddress(QStringLiteral("Store Gent"), me, 1);
    f.addAddress(QStringLiteral("Store Brugge"), other, 1);
    f.addAddress(QStringLiteral("Store School"), me, 2);
    f.addCartLine(me);
    f.logIn(QStringLiteral("shopper"));
    f.md->dbShoppingCart->setParamAndRequery(QStringLiteral("user"), me);
    TfrmAddresses frame(*f.md);
    frame.setRegion(1);
    frame.show();
    frame.Initialize();
    // Two addresses are listed for region 1; the region-2 address is not.
    QCOMPARE(f.md->dbAddress->rowCount(), 2);

    // The search runs when TimerSlowSearch times out, not on each key, so the spy waits for that
    // timeout.
    QSignalSpy fired(frame.TimerSlowSearch, &QTimer::timeout);
    QTest::keyClicks(frame.SearchEdit, QStringLiteral("Store"));
    QVERIFY(fired.wait());
    QCOMPARE(f.md->dbAddress->rowCount(), 2);
    // With two matches and none selected, Next stays disabled.
    QVERIFY(!frame.btnCheckOut->isEnabled());
    // Appending makes the text "Store Brug"; one match is left, and it enables Next without a
    // click.
    QTest::keyClicks(frame.SearchEdit, QStringLiteral(" Brug"));
    QVERIFY(fired.wait());
    QCOMPARE(f.md->dbAddress->rowCount(), 1);
    QVERIFY(frame.btnCheckOut->isEnabled());
}

void TestAddressesFrame::deleteAsksFirst()
{
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("shopper"), QStringLiteral("Shopper"));
    const QString named = f.addAddress(QStringLiteral("Store Gent"), me, 1);
    const QString unnamed = f.addAddress(QStringLiteral("Unnamed"), me, 1);
    // With company NULL, the delete prompt has to use its wording for an address without a contact
    // name.
    f.tdb.exec(QStringLiteral("UPDATE jos_vm_user_info SET company = NULL WHERE user_info_id = ?"), {unnamed});
    f.logIn(QStringLiteral("shopper"));
    TfrmAddresses frame(*f.md);
    frame.setRegion(1);
    frame.show();
    frame.Initialize();

    clickAddress(frame, *f.md, named);
    // Answer 1 keeps both addresses; the prompt names the company and offers choice 1 as its
    // default.
    f.answer = 1;  // No
    QTest::mouseClick(frame.cxButton3, Qt::LeftButton);
    QCOMPARE(f.addressCount(), 2);
    QCOMPARE(f.prompts.last().text, QStringLiteral("Are you sure you want to delete the address for Store Gent ?"));
    QCOMPARE(f.prompts.last().defaultChoice, 1);

    // Answer 0 deletes, so both the table and the listed dataset drop to one address.
    f.answer = 0;
    clickAddress(frame, *f.md, unnamed);
    QTest::mouseClick(frame.cxButton3, Qt::LeftButton);
    QCOMPARE(f.prompts.last().text,
             QStringLiteral("Are you sure you want to delete this address without a contact name ?"));
    QCOMPARE(f.addressCount(), 1);
    QCOMPARE(f.md->dbAddress->rowCount(), 1);
}

void TestAddressesFrame::warehouseChoiceGoesOnToCheckout_data()
{
    QTest::addColumn<QString>("search");
    // An empty search skips the search step, so the dialog opens over the whole list.
    QTest::newRow("whole list") << QString();
    // The search narrows the region's book to a row that is not the warehouse's.
    QTest::newRow("search active") << QStringLiteral("Store");
}

void TestAddressesFrame::warehouseChoiceGoesOnToCheckout()
{
    QFETCH(QString, search);
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("manager"), QStringLiteral("Manager"));
    f.addAddress(QStringLiteral("Store Gent"), me, 1);
    // The depot's address is filed under region -4 and carries an e-mail.
    const QString depot = f.addAddress(QStringLiteral("Depot"), me, -4, QStringLiteral("depot@kesto.test"));
    // Region 5 is added with no address, which makes choosing it fail.
    f.addRegion(5, QStringLiteral("Second depot"), true);  // without an address
    f.addCartLine(me);
    f.logIn(QStringLiteral("manager"));
    f.md->dbShoppingCart->setParamAndRequery(QStringLiteral("user"), me);
    testing::ModalGuard guard;
    TfrmAddresses frame(*f.md);
    frame.setRegion(1);
    frame.setEditionSwitches(false, true);
    frame.show();
    frame.Initialize();
    QSignalSpy chosen(&frame, &TfrmAddresses::deliveryAddressChosen);
    QVERIFY(frame.btnMoveStock->isVisible());
    QVERIFY(frame.btnMoveStock->isEnabled());

    // The region without an address is refused; Cancel lists the region again.
    bool refusedStayedOpen = false;
    bool editingOffered = true;
    testing::whenModalShows([&](QWidget *dialog) {
        // Records whether cxButton1 is offered; in this dialog it must stay hidden.
        editingOffered = buttonOf(dialog, "cxButton1")->isVisibleTo(dialog);
        auto *view = dialog->findChild<QTableView *>(QStringLiteral("ExternalView"));
        // Selects row 1, the region without an address. Ship is refused with missingWarehouseText
        // and the dialog stays open, then Cancel closes it.
        view->setCurrentIndex(view->model()->index(1, 0));  // "Second depot"
        QTest::mouseClick(buttonOf(dialog, "btnShip"), Qt::LeftButton);
        refusedStayedOpen = dialog->isVisible();
        QTest::mouseClick(buttonOf(dialog, "btnCancel"), Qt::LeftButton);
    });
    QTest::mouseClick(frame.btnMoveStock, Qt::LeftButton);
    QVERIFY(refusedStayedOpen);
    QVERIFY(!editingOffered);
    QVERIFY(f.texts(QStringLiteral("plain")).contains(orders::missingWarehouseText()));
    QCOMPARE(chosen.count(), 0);
    // After Cancel the list still shows region 1.
    QCOMPARE(f.md->dbAddress->param(QStringLiteral("region")).toInt(), 1);

    if (!search.isEmpty()) {
        QTest::keyClicks(frame.SearchEdit, search);
        // Calls the timer's slot directly instead of waiting for the timeout.
        frame.TimerSlowSearchTimer();
        QCOMPARE(f.md->dbAddress->rowCount(), 1);
    }
    QString shown;
    testing::whenModalShows([&](QWidget *dialog) {
        // Row 1 of AddressGrid shows "Depot", and Ship is pressed without changing the selection.
        shown = dialog->findChild<QTableWidget *>(QStringLiteral("AddressGrid"))->item(1, 0)->text();
        QTest::mouseClick(buttonOf(dialog, "btnShip"), Qt::LeftButton);
    });
    QTest::mouseClick(frame.btnMoveStock, Qt::LeftButton);
    QCOMPARE(shown, QStringLiteral("Depot"));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().first().toString(), depot);
    // After shipping, the list switches to region -4, the search text is cleared and the timer
    // stopped, also when a search was active.
    QCOMPARE(f.md->dbAddress->param(QStringLiteral("region")).toInt(), -4);
    QCOMPARE(frame.listedRegion(), -4);
    QCOMPARE(f.md->dbAddress->rowCount(), 1);
    QVERIFY(frame.SearchEdit->text().isEmpty());
    QVERIFY(!frame.TimerSlowSearch->isActive());
}

void TestAddressesFrame::copyToAChosenUser()
{
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    // The admin's home is region 1 and the target's is region 2; of the admin's three addresses,
    // two are in region 1.
    const int admin = f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 1);
    const int target = f.addUser(QStringLiteral("target"), QStringLiteral("Limited Shopper"), 2);
    f.addAddress(QStringLiteral("Store Gent"), admin, 1);
    f.addAddress(QStringLiteral("Store Brugge"), admin, 1);
    f.addAddress(QStringLiteral("Elsewhere"), admin, 2);
    f.logIn(QStringLiteral("admin"));
    testing::ModalGuard guard;
    TfrmAddresses frame(*f.md);
    frame.setRegion(1);
    frame.show();
    frame.Initialize();
    QVERIFY(frame.btnCopyAddress->isVisible());

    // The first press with nobody selected gives "Please select 1 user first". The target's row is
    // then found by scanning lkpUsers, using the same row index in UserView, and the second press
    // asks the question and reports the copy.
    testing::whenModalShows([&](QWidget *dialog) {
        QTest::mouseClick(buttonOf(dialog, "cxButton2"), Qt::LeftButton);  // nobody chosen yet
        auto *users = dialog->findChild<QTableView *>(QStringLiteral("UserView"));
        data::Dataset *list = f.md->lkpUsers;
        for (int row = 0; row < list->rowCount(); ++row)
            if (list->value(row, list->fieldIndex(QStringLiteral("id"))).toInt() == target)
                users->selectRow(row);
        QTest::mouseClick(buttonOf(dialog, "cxButton2"), Qt::LeftButton);
    });
    QTest::mouseClick(frame.btnCopyAddress, Qt::LeftButton);
    QCOMPARE(f.texts(QStringLiteral("message")),
             (QStringList{QStringLiteral("Please select 1 user first"), QStringLiteral("Addresses where copied")}));
    QCOMPARE(f.texts(QStringLiteral("question")), QStringList{QStringLiteral("Copy these adresses to target Person")});
    // The target gets the two region-1 addresses; "Elsewhere", in region 2, is not copied.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info WHERE user_id = ? AND country_id = 1"),
                          {target}).toInt(),
             2);
}

void TestAddressesFrame::columnsWholeOnNarrowScreens_data()
{
    // The tab's room in the main window on a screen of 1280x1024 and of 1024x700.
    QTest::addColumn<QSize>("room");
    QTest::newRow("1280x1024") << QSize(1276, 725);
    QTest::newRow("1024x700") << QSize(1020, 620);
}

void TestAddressesFrame::columnsWholeOnNarrowScreens()
{
    QFETCH(QSize, room);
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("shopper"), QStringLiteral("Shopper"));
    f.addAddress(QStringLiteral("Store Gent"), me, 1);
    f.logIn(QStringLiteral("shopper"));
    TfrmAddresses frame(*f.md);
    frame.setRegion(1);
    // The frame is resized before it is shown, and the test waits for it to be exposed so the
    // viewport has its final width. processEvents after Initialize lets any pending layout run
    // before the columns are measured.
    frame.resize(room);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.Initialize();
    QCoreApplication::processEvents();
    QVERIFY(!frame.Grid->horizontalScrollBar()->isVisible());
    const QHeaderView *header = frame.Grid->horizontalHeader();
    QCOMPARE(header->count(), 3);
    // The third column's right edge must lie inside the viewport.
    QVERIFY(header->sectionViewportPosition(2) + header->sectionSize(2) <= frame.Grid->viewport()->width());
    // Each column keeps a share of the room that shows its caption.
    for (int c = 0; c < 3; ++c)
        QVERIFY(header->sectionSize(c) >= header->sectionSizeHint(c));
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestAddressesFrame)
#include "tst_addressesframe.moc"
