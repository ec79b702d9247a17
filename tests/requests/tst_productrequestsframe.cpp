/*
 * Tests the product request list frame: the rows and captions of its grid, their order, the live
 * search box and how requests are opened. Each test builds a RequestsFixture, logs in, constructs
 * the frame on the fixture's data module, shows it, and calls Initialize before reading the view's
 * model. Text typed into NameEdit filters the rows at once, and the focus reason decides whether
 * entering the box clears it. Opening goes through the callback given to setRequestOpener, so no
 * form is shown.
 */
#include "requests/ProductRequestsFrame.h"

#include "RequestsFixture.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using namespace requests;

namespace {

/// The rows of the grid as shown, one text per row: "id|sku|name|by|date|status".
QStringList shownRows(const TfrmProductRequests &frame)
{
    // Joins the shown cells of each row with '|', so a whole row is compared as one string.
    QStringList rows;
    const QAbstractItemModel *model = frame.ProductRequestView->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

QStringList shownNames(const TfrmProductRequests &frame)
{
    QStringList names;
    const QAbstractItemModel *model = frame.ProductRequestView->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names << model->index(row, ProductRequestListModel::NameColumn).data().toString();
    return names;
}

} // namespace

/// The request list as its users drive it, on a real tenant.
class TestProductRequestsFrame : public QObject
{
    Q_OBJECT

private slots:
    void listShowsEveryRequestButT();
    void requesterSearchesOnlyTheirOwn();
    void searchEmptiesOnlyWhenEntered_data();
    void searchEmptiesOnlyWhenEntered();
    void openingARequest();
};

void TestProductRequestsFrame::listShowsEveryRequestButT()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    // One request for each status letter. 'T' is stored but never listed.
    const QStringList letters = {"R", "A", "D", "C", "P", "H", "T"};
    QList<int> ids;
    for (const QString &letter : letters)
        ids << f.addRequest(letter, f.otherRequester, QStringLiteral("Item ") + letter,
                            {{QStringLiteral("product_sku"), QStringLiteral("SKU-") + letter}});
    f.logIn(QStringLiteral("manager"));
    TfrmProductRequests frame(*f.md);
    frame.show();
    frame.Initialize();
    QAbstractItemModelTester tester(frame.ProductRequestView->model(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);

    QStringList captions;
    for (int column = 0; column < frame.ProductRequestView->model()->columnCount(); ++column)
        captions << frame.ProductRequestView->model()->headerData(column, Qt::Horizontal).toString();
    QCOMPARE(captions, (QStringList{"ID", "SKU", "Product Name", "Requested by", "Date requested", "Request Status"}));
    const QString by = QStringLiteral("|other name|01-12-2026|");
    // Rows come newest first, in descending id order, with each status letter shown as its text.
    QCOMPARE(shownRows(frame),
             (QStringList{QString::number(ids[5]) + "|SKU-H|Item H" + by + "On Hold, more info requested",
                          QString::number(ids[4]) + "|SKU-P|Item P" + by + "Product Activated",
                          QString::number(ids[3]) + "|SKU-C|Item C" + by + "Cancelled",
                          QString::number(ids[2]) + "|SKU-D|Item D" + by + "Denied",
                          QString::number(ids[1]) + "|SKU-A|Item A" + by + "Approved",
                          QString::number(ids[0]) + "|SKU-R|Item R" + by + "Pending"}));
    QCOMPARE(frame.lblSearch->text(), QStringLiteral("Search :"));
    QCOMPARE(frame.NameEdit->toolTip(), QStringLiteral("type part of a productname or sku"));
    QCOMPARE(frame.lblDoubleClick->text(), QStringLiteral("doubleclicking a row also goes to edit/view request."));

    // The SKU of a 'T' request matches, and still it is not listed.
    QTest::keyClicks(frame.NameEdit, QStringLiteral("SKU-T"));
    QCOMPARE(shownRows(frame), QStringList());
    frame.NameEdit->clear();
    // All six rows match, which shows that the search ignores case and takes '_' as any single
    // character.
    QTest::keyClicks(frame.NameEdit, QStringLiteral("sku-_"));
    QCOMPARE(shownRows(frame).size(), 6);
}

void TestProductRequestsFrame::requesterSearchesOnlyTheirOwn()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Pen 12"));
    f.addRequest(QStringLiteral("A"), f.otherRequester, QStringLiteral("Tape 12"));
    f.addRequest(QStringLiteral("H"), f.requester, QStringLiteral("Stapler"),
                 {{QStringLiteral("product_sku"), QStringLiteral("ST-120")}});
    f.addRequest(QStringLiteral("D"), f.otherRequester, QStringLiteral("Glue"));
    // The requester sees only their own two requests, newest first.
    f.logIn(QStringLiteral("requests"));
    TfrmProductRequests frame(*f.md);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.Initialize();
    QCOMPARE(shownNames(frame), (QStringList{"Stapler", "Pen 12"}));

    frame.NameEdit->setFocus();
    // "12" matches the name "Pen 12" and also the SKU "ST-120", so both rows stay.
    QTest::keyClicks(frame.NameEdit, QStringLiteral("12"));
    QCOMPARE(shownNames(frame), (QStringList{"Stapler", "Pen 12"}));
    QTest::keyClick(frame.NameEdit, Qt::Key_Backspace);
    // After the backspace, the search is "120", which only the Stapler's SKU contains.
    QTest::keyClicks(frame.NameEdit, QStringLiteral("20"));
    QCOMPARE(shownNames(frame), QStringList{"Stapler"});
    // Quote marks are searched as plain text, so no row matches.
    QTest::keyClicks(frame.NameEdit, QStringLiteral("' OR 'a'='a"));
    QCOMPARE(shownNames(frame), QStringList());

    // Leaving the box and coming back empties it: all their own requests again.
    frame.ProductRequestView->setFocus();
    frame.NameEdit->setFocus(Qt::TabFocusReason);
    QCOMPARE(frame.NameEdit->text(), QString());
    QCOMPARE(shownNames(frame), (QStringList{"Stapler", "Pen 12"}));
}

void TestProductRequestsFrame::searchEmptiesOnlyWhenEntered_data()
{
    // Focus reasons where the person moves into the box clear it. A popup closing, the window
    // being activated again, or focus given by code leave it as typed.
    QTest::addColumn<Qt::FocusReason>("reason");
    QTest::addColumn<bool>("emptied");
    QTest::newRow("Tab") << Qt::TabFocusReason << true;
    QTest::newRow("Shift+Tab") << Qt::BacktabFocusReason << true;
    QTest::newRow("mouse") << Qt::MouseFocusReason << true;
    QTest::newRow("label shortcut") << Qt::ShortcutFocusReason << true;
    QTest::newRow("menu closed") << Qt::PopupFocusReason << false;
    QTest::newRow("window activated again") << Qt::ActiveWindowFocusReason << false;
    QTest::newRow("given by the program") << Qt::OtherFocusReason << false;
}

/// The search survives a focus that comes back without the person moving
/// into the box (a menu closed with Escape, another window left).
void TestProductRequestsFrame::searchEmptiesOnlyWhenEntered()
{
    QFETCH(Qt::FocusReason, reason);
    QFETCH(bool, emptied);
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Pen 12"));
    f.addRequest(QStringLiteral("H"), f.requester, QStringLiteral("Stapler"));
    f.logIn(QStringLiteral("requests"));
    TfrmProductRequests frame(*f.md);
    frame.show();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    frame.Initialize();
    frame.NameEdit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(frame.NameEdit, QStringLiteral("Pen"));
    QCOMPARE(shownNames(frame), QStringList{"Pen 12"});

    // Focus moves away first, so the next setFocus is a real return to the box.
    frame.ProductRequestView->setFocus(Qt::TabFocusReason);
    frame.NameEdit->setFocus(reason);
    QVERIFY(frame.NameEdit->hasFocus());
    QCOMPARE(frame.NameEdit->text(), emptied ? QString() : QStringLiteral("Pen"));
    // When cleared, both requests show; when kept, only the "Pen" match.
    QCOMPARE(shownNames(frame).size(), emptied ? 2 : 1);
}

void TestProductRequestsFrame::openingARequest()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    f.logIn(QStringLiteral("manager"));
    TfrmProductRequests frame(*f.md);
    QList<int> opened;
    bool buttonsHidden = true;
    // The callback records each opened id and whether the three buttons were hidden while it ran.
    frame.setRequestOpener([&](QWidget *, int id) {
        opened << id;
        for (QPushButton *b : {frame.btnEditRequest, frame.btnCreateRequest, frame.btnSluiten})
            buttonsHidden = buttonsHidden && b->isHidden();
    });
    frame.show();
    frame.Initialize();

    // On an empty list neither the button nor a double click opens anything.
    QTest::mouseClick(frame.btnEditRequest, Qt::LeftButton);
    frame.ProductRequestViewCellDblClick();
    QCOMPARE(opened, QList<int>());

    const int first = f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Pen"));
    const int second = f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Tape"));
    // The two requests were added after Initialize, so typing re-reads the list and shows them
    // newest first.
    QTest::keyClicks(frame.NameEdit, QStringLiteral("e"));
    QCOMPARE(shownNames(frame), (QStringList{"Tape", "Pen"}));
    // Row 1 is Pen, the first request added.
    frame.ProductRequestView->setCurrentIndex(frame.ProductRequestView->model()->index(1, 2));
    QTest::mouseClick(frame.btnEditRequest, Qt::LeftButton);
    const QRect cell = frame.ProductRequestView->visualRect(frame.ProductRequestView->model()->index(0, 2));
    // A click selects row 0, Tape, and the double click opens it.
    QTest::mouseClick(frame.ProductRequestView->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(frame.ProductRequestView->viewport(), Qt::LeftButton, {}, cell.center());
    // Create opens with id 0, meaning a new request.
    QTest::mouseClick(frame.btnCreateRequest, Qt::LeftButton);
    QCOMPARE(opened, (QList<int>{first, second, 0}));
    QVERIFY(buttonsHidden);
    // Each opening clears the search box.
    QCOMPARE(frame.NameEdit->text(), QString());
    // Every button is visible again once the opener returns.
    for (QPushButton *b : {frame.btnEditRequest, frame.btnCreateRequest, frame.btnSluiten})
        QVERIFY(!b->isHidden());
}

QTEST_MAIN(TestProductRequestsFrame)
#include "tst_productrequestsframe.moc"
