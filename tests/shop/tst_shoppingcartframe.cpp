/*
 * Drives the shop tab as a shopper would, through Qt Test, against a test database that a fixture
 * fills. ShopTab builds a tenant with two regions, categories, products, parameters and a
 * logged-in user, then opens the frame on region 1 and waits for its category tree to show. Each
 * test makes its own ShopTab, so no state carries over from one test to the next. Helper functions
 * report layout faults: controls outside the frame, overlapping or cut, and table columns that do
 * not show whole. CardPaints records what each paint of the card view drew. Tests read results
 * back through the selection model's roles, the fixture's picked quantities and recorded prompts,
 * and cart rows queried straight from the database.
 */
#include "shop/ShoppingCartFrame.h"

#include "app/ConnectionStep.h"
#include "data/PictureCache.h"
#include "shop/CartPanel.h"
#include "shop/SelectionDelegate.h"
#include "shop/SelectionModel.h"

#include "ShopFixture.h"

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QBuffer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPaintEvent>
#include <QScreen>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

using orders::SelectionDelegate;
using orders::SelectionModel;
using orders::TfrmShoppingCart;

namespace {

/// Region 1 holds pens (OV1 stock 10 unit 6, OV2 no stock) and a mug in a
/// second category; region 2 a pen of its own.
struct ShopTab {
    // The fixture whose database (`tdb`), data module (`md`), prompt answer and recorded questions
    // and messages the tests reach through `f`.
    testing::ShopFixture f;
    // Category ids that addCategory returns for region 1; they stay zero until setUp runs. Tests
    // use them to file extra products and to limit a user.
    int pens = 0;
    int mugs = 0;
    // The shopper's id, used to filter cart lines and quicklists by user.
    int userId = 0;
    // Declared after `f`, so it is destroyed before the fixture, because members are destroyed in
    // reverse order of declaration.
    std::unique_ptr<TfrmShoppingCart> frame;

    // `opties` is the option string handed to addUser; the test rows each set one character, for
    // example the third in "0110000000" to hide products without stock. `popup` is the start
    // question and `reservations` is "J" or "N". Returns false as soon as a fixture step fails.
    bool setUp(const QString &opties = QStringLiteral("0100000000"), const QString &popup = QString(),
               const QString &reservations = QStringLiteral("N"), const QString &role = QStringLiteral("Shopper"))
    {
        // Returning early lets the caller's QVERIFY report the failure instead of running on a
        // half-built database.
        if (!f.setUp())
            return false;
        // Two categories in region 1 and one of the same name in region 2, so a test can tell
        // whether the shop reads only its own region's categories.
        pens = f.addCategory(1, QStringLiteral("Pens"), 0, 1);
        mugs = f.addCategory(1, QStringLiteral("Mugs"), 0, 2);
        const int theirs = f.addCategory(2, QStringLiteral("Pens"));
        // OV1 and OV2 go into Pens and OV3 into Mugs; OV9 belongs to region 2. OV2's stock of 0 is
        // what the stock switch hides.
        f.addProduct({"OV1", "Pen blue", 1, pens, 10, 6, 2.5, "Y", 1, true});
        f.addProduct({"OV2", "Pen red", 1, pens, 0});
        f.addProduct({"OV3", "Mug", 1, mugs, 5});
        f.addProduct({"OV9", "Pen of region 2", 2, theirs});
        f.addParameters(1, reservations, popup);
        // The user is added with the chosen role and option string, then logged in; the user
        // selection is made last and its result is setUp's result.
        userId = f.addUser(QStringLiteral("anna"), role, 1, opties);
        f.logIn(QStringLiteral("anna"));
        return f.makeUserSelection();
    }

    // Builds the frame on region 1 in the non-compact layout and calls Initialize without showing
    // the frame. Tests that need a shown window first, or a compact layout, build the frame
    // themselves. The reference returned stays valid until the next open or until the ShopTab is
    // destroyed.
    TfrmShoppingCart &open()
    {
        frame = std::make_unique<TfrmShoppingCart>(*f.md);
        frame->setRegion(1);
        frame->setCompact(false);
        frame->Initialize();
        // The category tree follows the cards, as the shopper sees it.
        if (!QTest::qWaitFor([this] { return !frame->CategoryView->isHidden(); }))
            QTest::qFail("the category tree did not follow the cards", __FILE__, __LINE__);
        return *frame;
    }

    // Lists the SKU of each row in row order, so comparisons check the order of the cards as well
    // as which cards there are.
    QStringList skus() const
    {
        QStringList out;
        SelectionModel *m = frame->selectionModel();
        for (int row = 0; row < m->rowCount(); ++row)
            out << m->index(row).data(SelectionModel::SkuRole).toString();
        return out;
    }

    int rowOf(const QString &sku) const { return frame->selectionModel()->rowOfSku(sku); }

    // Reads the cart from the database, not from the frame. COALESCE turns "no line" into 0
    // instead of NULL, and SUM covers any number of lines of one SKU: for example, two adds of 6
    // give 12 however they are stored.
    int cartQuantity(const QString &sku) const
    {
        return f.tdb.scalar(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM jos_qel_shoppingcart "
                                           "WHERE user_id = ? AND sku = ?"), {userId, sku}).toInt();
    }
};

/// Every shown control lies inside `frame`, none overlaps another and none
/// is narrower than its text needs; failures name the controls.
QStringList layoutFaults(QWidget *frame, const QList<QWidget *> &controls)
{
    QStringList faults;
    QList<QPair<QWidget *, QRect>> placed;
    // Controls are checked in list order. Each one is compared only with the visible ones placed
    // before it, so an overlap is reported once, under the later control's name.
    for (QWidget *w : controls) {
        // Hidden controls are skipped, so controls that a role or option hides add no faults.
        if (!w->isVisible())
            continue;
        // The control's rectangle in frame coordinates, so that it can be compared with the
        // frame's rect and with the other controls.
        const QRect r(w->mapTo(frame, QPoint(0, 0)), w->size());
        // contains() needs the whole rectangle inside; sticking out by one pixel already counts as
        // outside.
        if (!frame->rect().contains(r))
            faults << w->objectName() + QStringLiteral(" outside");
        // minimumSizeHint is taken as the width the control's text needs.
        if (w->width() < w->minimumSizeHint().width())
            faults << w->objectName() + QStringLiteral(" cut");
        for (const auto &[other, rect] : std::as_const(placed))
            if (r.intersects(rect))
                faults << w->objectName() + QStringLiteral(" over ") + other->objectName();
        placed.append({w, r});
    }
    return faults;
}

/// A table whose columns all show whole, without a horizontal scroll bar.
QStringList columnFaults(QTableView *view)
{
    QStringList faults;
    // A visible horizontal scroll bar means the columns together are wider than the view.
    if (view->horizontalScrollBar()->isVisible())
        faults << view->objectName() + QStringLiteral(" scrolls");
    const QHeaderView *header = view->horizontalHeader();
    // Hidden sections are skipped; every shown section must end inside the viewport.
    for (int c = 0; c < header->count(); ++c) {
        if (header->isSectionHidden(c))
            continue;
        // sectionViewportPosition already allows for scrolling. Example: a section at 900 with
        // size 150 ends at 1050, which is past a 1000-pixel viewport, so that column counts as
        // cut.
        if (header->sectionViewportPosition(c) + header->sectionSize(c) > view->viewport()->width())
            faults << view->objectName() + QStringLiteral(" column %1 cut").arg(c);
    }
    return faults;
}

/// What each paint of the cards drew: its region and whether the cards in
/// it were waiting for their pictures.
class CardPaints : public QObject
{
public:
    // One entry per paint event. The counts cover only the cards whose rectangles meet the painted
    // region.
    struct Paint {
        QRegion region;
        int due = 0;       ///< cards drawn without their picture, its read sent
        int pictures = 0;  ///< cards drawn with their picture
    };
    // Item views paint on their viewport, not on the view itself, so the filter goes there. It
    // stays installed as long as this object lives.
    CardPaints(QListView *view) : m_view(view) { view->viewport()->installEventFilter(this); }
    // Filled in the order the paint events arrive; tests compare its size and entries by index.
    QList<Paint> paints;

    // Returning false lets every event go on to the viewport, so the recording never changes what
    // is drawn.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::Paint)
            return false;
        Paint p;
        p.region = static_cast<QPaintEvent *>(e)->region();
        QAbstractItemModel *m = m_view->model();
        // All model rows are scanned; rows whose visual rectangle misses the paint region are
        // skipped.
        for (int row = 0; row < m->rowCount(); ++row) {
            if (!p.region.intersects(m_view->visualRect(m->index(row, 0))))
                continue;
            // The two roles are counted separately, so one card could add to both counts in the
            // same paint.
            p.due += m->index(row, 0).data(SelectionModel::PictureDueRole).toBool() ? 1 : 0;
            p.pictures += m->index(row, 0).data(SelectionModel::HasPictureRole).toBool() ? 1 : 0;
        }
        paints << p;
        return false;
    }

private:
    QListView *m_view;
};

} // namespace

/// The shop tab driven as a shopper uses it, on a real tenant.
class TestShoppingCartFrame : public QObject
{
    Q_OBJECT

private slots:
    void opensOnTheRegionsCardsAndCategories();
    void treeFollowsTheCards();
    // Each _data function adds named rows, and QFETCH in the test of the same name reads them one
    // row at a time.
    void optionsShapeTheScreen_data();
    void optionsShapeTheScreen();
    void reservedStockFollowsTheParameters();
    void forgottenPicksAreCountedAtOpening();
    void startQuestion_data();
    void startQuestion();
    void guardOnCategoryChange_data();
    void guardOnCategoryChange();
    void oneStatementPerBurstOfTyping();
    void cardButtonsByKeyboardAndMouse();
    void typedQuantityIsValidated();
    void addingOneCardFillsTheCart();
    void picturesAreReadForVisibleCardsOnly();
    void searchDrawsTheCardsWhileTheirPicturesAreRead();
    void stockViewSwitchRebuildsTreeAndFilter();
    void reconnectRereadsAndSaysPicksAreGone();
    void cartColumnTakesThePicksAndResetsTheSelection();
    void quicklistChoiceKeepsItsQuantitiesAndOnlyThem();
    void everyControlWholeAtScreenSizes_data();
    void everyControlWholeAtScreenSizes();
    void categoriesTabKeepsItsRegion();
};

void TestShoppingCartFrame::opensOnTheRegionsCardsAndCategories()
{
    ShopTab t;
    QVERIFY(t.setUp());
    TfrmShoppingCart &frame = t.open();
    QCOMPARE(frame.openedRegion(), 1);
    QCOMPARE(t.skus(), (QStringList{"OV1", "OV2", "OV3"}));
    // From here on, the model tester checks the model's consistency on every change, so the
    // category re-reads below also test the model's signals.
    QAbstractItemModelTester tester(frame.selectionModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QTreeWidget *tree = frame.CategoryView;
    QVERIFY(!tree->isHidden());
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *root = tree->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Show all products"));
    // The root counts all three products of region 1; "Pens" counts 2, so with the default options
    // a product without stock still counts.
    QCOMPARE(root->text(1), QStringLiteral("3"));
    QCOMPARE(root->childCount(), 2);
    QCOMPARE(root->child(0)->text(0), QStringLiteral("Pens"));
    QCOMPARE(root->child(0)->text(1), QStringLiteral("2"));
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("0"));
    QCOMPARE(frame.btnSwitchOutOfStockView->text(), QStringLiteral("Hide items without stock"));

    // Choosing a category narrows the cards; the model follows the re-read.
    tree->setCurrentItem(root->child(1));
    // The slot is called directly after the current item moves. Nothing is picked, so no guard
    // question comes before the re-read.
    frame.CategoryViewFocusedNodeChanged();
    QCOMPARE(t.skus(), QStringList{"OV3"});
    tree->setCurrentItem(root);
    frame.CategoryViewFocusedNodeChanged();
    QCOMPARE(t.skus().size(), 3);
}

/// The shop reads its categories for itself: the categories tab's list,
/// open on another region, keeps that region's categories.
void TestShoppingCartFrame::categoriesTabKeepsItsRegion()
{
    ShopTab t;
    QVERIFY(t.setUp());
    data::Dataset *categoriesTab = t.f.md->dbCategories;
    // The categories tab's dataset is opened on region 2 before the shop opens; region 2 has a
    // single category.
    categoriesTab->setParam(QStringLiteral("region"), 2);
    categoriesTab->open();
    QCOMPARE(categoriesTab->rowCount(), 1);

    TfrmShoppingCart &frame = t.open();
    // The shop still shows region 1's two categories, and afterwards the tab's dataset keeps its
    // region 2 parameter and row, so the shop read its categories without touching that dataset.
    QCOMPARE(frame.CategoryView->topLevelItem(0)->childCount(), 2);
    QCOMPARE(categoriesTab->param(QStringLiteral("region")).toInt(), 2);
    QCOMPARE(categoriesTab->rowCount(), 1);
    QCOMPARE(categoriesTab->value(0, categoriesTab->fieldIndex(QStringLiteral("country_id"))).toInt(), 2);
}

void TestShoppingCartFrame::treeFollowsTheCards()
{
    // A user limited to the pens: the cards come first, with the limit and
    // their pictures; a filter applied before the tree is there keeps it.
    ShopTab t;
    QVERIFY(t.setUp());
    // Limits the user to the Pens category; exec returns an empty string on success.
    QCOMPARE(t.f.tdb.exec(QStringLiteral("UPDATE jos_users SET catagory_id = ? WHERE id = ?"), {t.pens, t.userId}),
             QString());
    // Logging in again loads the user's new limit.
    t.f.logIn(QStringLiteral("anna"));
    t.frame = std::make_unique<TfrmShoppingCart>(*t.f.md);
    TfrmShoppingCart &frame = *t.frame;
    frame.setRegion(1);
    frame.setCompact(false);
    // Unlike open(), the frame is shown before Initialize, so that the cards are visible when they
    // are first read; the checks below find OV1's picture already there with none pending.
    frame.resize(1280, 730);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.Initialize();
    QCOMPARE(t.skus(), (QStringList{"OV1", "OV2"}));
    // Right after Initialize the tree is still hidden and the creating label shows: the cards are
    // there before the tree.
    QVERIFY(frame.CategoryView->isHidden());
    QVERIFY(!frame.lblCreating->isHidden());
    QVERIFY(frame.selectionModel()->index(t.rowOf(QStringLiteral("OV1"))).data(SelectionModel::HasPictureRole).toBool());
    QCOMPARE(frame.selectionModel()->pendingPictures(), 0);
    // A search tick before the tree exists must keep the category limit: still only the two pens.
    frame.TimerSlowSearchTimer();
    QCOMPARE(t.skus(), (QStringList{"OV1", "OV2"}));

    // QTRY_VERIFY waits until the tree shows up; after that the creating label is gone and the
    // root is the current item.
    QTRY_VERIFY(!frame.CategoryView->isHidden());
    QVERIFY(frame.lblCreating->isHidden());
    QTreeWidgetItem *root = frame.CategoryView->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("Show all products"));
    QCOMPARE(root->text(1), QStringLiteral("2"));
    QCOMPARE(root->childCount(), 1);
    QCOMPARE(root->child(0)->text(0), QStringLiteral("Pens"));
    QCOMPARE(frame.CategoryView->currentItem(), root);
    // A second search tick, now with the tree built, keeps the same limit.
    frame.TimerSlowSearchTimer();
    QCOMPARE(t.skus(), (QStringList{"OV1", "OV2"}));
}

void TestShoppingCartFrame::optionsShapeTheScreen_data()
{
    QTest::addColumn<QString>("opties");
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("skus");
    QTest::addColumn<bool>("price");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<bool>("stock");
    QTest::newRow("defaults") << "0100000000" << "Shopper" << "Hide items without stock"
                              << QStringList{"OV1", "OV2", "OV3"} << true << true << true;
    QTest::newRow("3 hides products without stock") << "0110000000" << "Shopper" << "Show items without stock"
                                                    << QStringList{"OV1", "OV3"} << true << true << true;
    QTest::newRow("6 hides prices") << "0100010000" << "Shopper" << "Hide items without stock"
                                    << QStringList{"OV1", "OV2", "OV3"} << false << true << true;
    QTest::newRow("8 hides pictures") << "0100000100" << "Shopper" << "Hide items without stock"
                                      << QStringList{"OV1", "OV2", "OV3"} << true << false << true;
    // The NoStock role hides both stock and prices but leaves pictures, and it hides the stock
    // switch as well.
    QTest::newRow("NoStock sees no stock nor prices") << "0100000000" << "Shopper NoStock" << "Hide items without stock"
                                                      << QStringList{"OV1", "OV2", "OV3"} << false << true << false;
}

void TestShoppingCartFrame::optionsShapeTheScreen()
{
    QFETCH(QString, opties);
    QFETCH(QString, role);
    QFETCH(QString, caption);
    QFETCH(QStringList, skus);
    QFETCH(bool, price);
    QFETCH(bool, pictures);
    QFETCH(bool, stock);
    ShopTab t;
    // Only the option string and the role change between rows; there is no start question and
    // reservations are off.
    QVERIFY(t.setUp(opties, QString(), QStringLiteral("N"), role));
    TfrmShoppingCart &frame = t.open();
    QCOMPARE(frame.btnSwitchOutOfStockView->text(), caption);
    QCOMPARE(t.skus(), skus);
    QCOMPARE(frame.selectionDelegate()->showPrice(), price);
    QCOMPARE(frame.selectionDelegate()->showPictures(), pictures);
    QCOMPARE(frame.selectionDelegate()->showStock(), stock);
    // The stock switch is shown exactly when stock is shown.
    QCOMPARE(frame.btnSwitchOutOfStockView->isHidden(), !stock);
    QCOMPARE(frame.selectionModel()->picturesShown(), pictures);

    // Without pictures no card ever asks for one.
    const qint64 before = t.f.md->MyConnection->statementCount();
    frame.resize(1280, 730);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QCoreApplication::processEvents();
    // Loading pending pictures directly makes the cache check below independent of timer timing.
    frame.selectionModel()->loadPendingPictures();
    QCOMPARE(t.f.md->pictures().isCached(QStringLiteral("OV1")), pictures);
    // Without pictures the count must not move at all, so not a single statement was run for
    // pictures.
    if (!pictures)
        QCOMPARE(t.f.md->MyConnection->statementCount(), before);
}

void TestShoppingCartFrame::reservedStockFollowsTheParameters()
{
    // Each flag gets a fresh ShopTab and frame; "J" turns on the reservation display in the
    // delegate, "N" leaves it off.
    for (const QString &flag : {QStringLiteral("J"), QStringLiteral("N")}) {
        ShopTab t;
        QVERIFY(t.setUp(QStringLiteral("0100000000"), QString(), flag));
        QCOMPARE(t.open().selectionDelegate()->showReservation(), flag == u"J");
    }
}

void TestShoppingCartFrame::forgottenPicksAreCountedAtOpening()
{
    ShopTab t;
    QVERIFY(t.setUp());
    // Picks left behind by an earlier shop tab of this connection.
    QVERIFY(t.f.md->MyConnection->run(QStringLiteral("UPDATE userselection SET quantity = 6 WHERE sku = 'OV1'"), {},
                                      data::StatementKind::Write));
    TfrmShoppingCart &frame = t.open();
    // The label, the guard state and the card all show the 6 at opening, so picks are read when
    // the tab opens.
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("6"));
    QVERIFY(!frame.nothingPicked());
    QCOMPARE(frame.selectionModel()->index(t.rowOf(QStringLiteral("OV1"))).data(SelectionModel::QuantityRole).toLongLong(), 6);
}

void TestShoppingCartFrame::startQuestion_data()
{
    QTest::addColumn<QString>("popup");
    QTest::addColumn<bool>("cartLine");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<int>("linesAfter");
    // Answer 0 is Yes and 1 is No. Yes keeps the one cart line and No removes it.
    QTest::newRow("Yes keeps the cart") << "Open day?" << true << 0 << true << 1;
    QTest::newRow("No empties the cart") << "Open day?" << true << 1 << true << 0;
    QTest::newRow("empty cart: no question") << "Open day?" << false << 1 << false << 0;
    // With an empty start question no question is asked even though the cart has a line, and the
    // line stays.
    QTest::newRow("no pop-up question: no question") << "" << true << 1 << false << 1;
}

void TestShoppingCartFrame::startQuestion()
{
    QFETCH(QString, popup);
    QFETCH(bool, cartLine);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(int, linesAfter);
    ShopTab t;
    QVERIFY(t.setUp(QStringLiteral("0100000000"), popup));
    // The cart line is inserted before open because the question is asked while the frame opens.
    if (cartLine)
        t.f.tdb.insert(QStringLiteral("jos_qel_shoppingcart"), {{QStringLiteral("user_id"), t.userId},
                                                                {QStringLiteral("sku"), QStringLiteral("OV3")},
                                                                {QStringLiteral("quantity"), 2}});
    // The answer is set before open for the same reason: the fixture answers the question during
    // Initialize.
    t.f.answer = answer;
    t.open();
    QCOMPARE(t.f.questions().contains(TfrmShoppingCart::keepCartText()), asked);
    // Both the database and the frame's cart dataset must agree on the number of lines left.
    QCOMPARE(t.cartQuantity(QStringLiteral("OV3")) > 0 ? 1 : 0, linesAfter);
    QCOMPARE(t.f.md->dbShoppingCart->rowCount(), linesAfter);
}

void TestShoppingCartFrame::guardOnCategoryChange_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("moved");
    QTest::newRow("Yes drops the picks and filters") << 0 << true;
    QTest::newRow("No keeps the node and the picks") << 1 << false;
}

void TestShoppingCartFrame::guardOnCategoryChange()
{
    QFETCH(int, answer);
    QFETCH(bool, moved);
    ShopTab t;
    QVERIFY(t.setUp());
    TfrmShoppingCart &frame = t.open();
    // One plus on OV1 gives its packaging unit, 6, so something is picked before the category
    // change.
    frame.SelectionViewQuantityButtonClick(t.rowOf(QStringLiteral("OV1")), SelectionDelegate::PlusButton);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("6"));

    t.f.answer = answer;
    QTreeWidgetItem *root = frame.CategoryView->topLevelItem(0);
    frame.CategoryView->setCurrentItem(root->child(1));
    frame.CategoryViewFocusedNodeChanged();
    // Exactly one question, the guard, is asked whichever answer follows.
    QCOMPARE(t.f.questions(), QStringList{TfrmShoppingCart::guardText()});
    // Yes moves to Mugs, re-reads to OV3 only and drops the pick; No puts the tree back, keeps all
    // three cards and keeps the 6.
    QCOMPARE(frame.CategoryView->currentItem() == root->child(1), moved);
    QCOMPARE(t.skus(), moved ? QStringList{"OV3"} : (QStringList{"OV1", "OV2", "OV3"}));
    QCOMPARE(t.f.picked(QStringLiteral("OV1")), moved ? 0 : 6);
    QCOMPARE(frame.lblSelectedQuantity->text(), moved ? QStringLiteral("0") : QStringLiteral("6"));

    // "View Quicklists" asks the same while something is picked.
    t.f.prompts.clear();
    frame.btnQuickListsClick();
    QCOMPARE(t.f.questions().size(), moved ? 0 : 1);
}

void TestShoppingCartFrame::oneStatementPerBurstOfTyping()
{
    ShopTab t;
    QVERIFY(t.setUp());
    TfrmShoppingCart &frame = t.open();
    // Counts the debounce timer's timeouts, one per search that actually runs.
    QSignalSpy fired(frame.TimerSlowSearch, &QTimer::timeout);
    const qint64 before = t.f.md->MyConnection->statementCount();
    const int preparedBefore = t.f.md->MyConnection->preparedCount();
    // Typing "pen  blue" key by key runs no statement while the keys arrive.
    QTest::keyClicks(frame.SearchEdit, QStringLiteral("pen  blue"));
    QCOMPARE(t.f.md->MyConnection->statementCount(), before);
    // One timeout for the whole burst; the double space still finds "Pen blue" and no other card.
    QVERIFY(fired.wait(5000));
    QCOMPARE(fired.size(), 1);
    // One statement; prepared first when the session has not run it yet.
    QCOMPARE(t.f.md->MyConnection->statementCount(),
             before + 1 + (t.f.md->MyConnection->preparedCount() - preparedBefore));
    QCOMPARE(t.skus(), QStringList{"OV1"});
    // The tree was counted from the first read: a search reads no category links.
    QCOMPARE(t.f.md->dbCartSelection->fieldIndex(QStringLiteral("category_ids")), -1);

    // The clear button empties the box and shows all again.
    frame.SearchEditClear();
    QVERIFY(fired.wait(5000));
    QCOMPARE(t.skus().size(), 3);

    // While something is picked, typing does not re-read.
    frame.SelectionViewQuantityButtonClick(t.rowOf(QStringLiteral("OV3")), SelectionDelegate::PlusButton);
    QTest::keyClicks(frame.SearchEdit, QStringLiteral("mug"));
    QVERIFY(!frame.TimerSlowSearch->isActive());
}

void TestShoppingCartFrame::cardButtonsByKeyboardAndMouse()
{
    ShopTab t;
    QVERIFY(t.setUp());
    TfrmShoppingCart &frame = t.open();
    frame.resize(1280, 730);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    orders::SelectionCardView *view = frame.SelectionView;
    const QModelIndex ov1 = frame.selectionModel()->index(t.rowOf(QStringLiteral("OV1")));
    auto quantity = [&] { return ov1.data(SelectionModel::QuantityRole).toLongLong(); };

    // Keyboard: + and - on the focused card.
    view->setFocus();
    view->setCurrentIndex(ov1);
    // OV1's packaging unit is 6 and its stock is 10: the first plus gives 6 and the second gives
    // 10, not 12.
    QTest::keyClick(view, Qt::Key_Plus);
    QCOMPARE(quantity(), 6);
    QTest::keyClick(view, Qt::Key_Plus);
    QCOMPARE(quantity(), 10);
    QTest::keyClick(view, Qt::Key_Minus);
    QCOMPARE(quantity(), 6);  // 4, raised to the packaging unit
    // The fixture's stored pick and the label follow the card's quantity.
    QCOMPARE(t.f.picked(QStringLiteral("OV1")), 6);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("6"));

    // Mouse: the painted buttons of a card.
    const orders::CardGeometry g = frame.selectionDelegate()->geometry(view->visualRect(ov1).adjusted(2, 2, -2, -2));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, g.minus.center());
    // Minus from 6 gives 0, and plus gives 6 again.
    QCOMPARE(quantity(), 0);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, g.plus.center());
    QCOMPARE(quantity(), 6);

    // Ctrl+Enter adds the card to the cart.
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(t.cartQuantity(QStringLiteral("OV1")), 6);
    QCOMPARE(quantity(), 0);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("0"));

    // The cart button with the mouse, then again by keyboard over the stock.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, g.plus.center());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, g.add.center());
    QCOMPARE(t.cartQuantity(QStringLiteral("OV1")), 12);
    QVERIFY(t.f.messages().isEmpty());
}

void TestShoppingCartFrame::typedQuantityIsValidated()
{
    ShopTab t;
    QVERIFY(t.setUp());
    TfrmShoppingCart &frame = t.open();
    frame.resize(1280, 730);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    orders::SelectionCardView *view = frame.SelectionView;
    const QModelIndex ov1 = frame.selectionModel()->index(t.rowOf(QStringLiteral("OV1")));
    view->setFocus();
    view->setCurrentIndex(ov1);

    // Typing a digit on the card starts the editor with it.
    QTest::keyClick(view, Qt::Key_7);
    auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(ov1));
    QVERIFY(editor);
    QCOMPARE(editor->text(), QStringLiteral("7"));
    // Return commits 7, which becomes 12, the next multiple of 6, with the packaging message. QTRY
    // waits for the message because it comes after the event loop runs.
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE(t.f.messages(), QStringList{orders::msgQuantityPackaging()});
    QCOMPARE(ov1.data(SelectionModel::QuantityRole).toLongLong(), 12);
    QCOMPARE(t.f.picked(QStringLiteral("OV1")), 12);

    // 12 of a stock of 10 cannot go into the cart.
    t.f.prompts.clear();
    // A request of 12 against a stock of 10 shows the stock message; the cart stays empty and the
    // pick stays at 12.
    frame.SelectionViewQuantityButtonClick(ov1.row(), SelectionDelegate::AddButton);
    QCOMPARE(t.f.messages(), QStringList{orders::msgRequestExceedsStock()});
    QCOMPARE(t.cartQuantity(QStringLiteral("OV1")), 0);
    QCOMPARE(t.f.picked(QStringLiteral("OV1")), 12);

    // The rules' messages, as typed.
    t.f.prompts.clear();
    // A typed -3 shows the negative message and resets both the pick and the label to 0.
    frame.SelectionViewQuantityValidate(ov1.row(), QStringLiteral("-3"));
    QCOMPARE(t.f.messages(), QStringList{orders::msgQuantityNegative()});
    QCOMPARE(t.f.picked(QStringLiteral("OV1")), 0);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("0"));
}

void TestShoppingCartFrame::addingOneCardFillsTheCart()
{
    ShopTab t;
    QVERIFY(t.setUp());
    TfrmShoppingCart &frame = t.open();
    // Counts cartChanged so that one add can be checked to emit it exactly once.
    QSignalSpy changed(&frame, &TfrmShoppingCart::cartChanged);
    const int row = t.rowOf(QStringLiteral("OV3"));
    // Typing 2 then adding moves the 2 into the cart as one line and resets the pick to 0.
    frame.SelectionViewQuantityValidate(row, QStringLiteral("2"));
    frame.SelectionViewQuantityButtonClick(row, SelectionDelegate::AddButton);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(t.cartQuantity(QStringLiteral("OV3")), 2);
    QCOMPARE(t.f.md->dbShoppingCart->rowCount(), 1);
    QCOMPARE(t.f.picked(QStringLiteral("OV3")), 0);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("0"));

    // The card's name opens the product sheet of that row.
    QString opened;
    // The hook is replaced so that no product sheet opens; the lambda only records the id it is
    // given.
    frame.showProductDetail = [&](QWidget *, const QString &id) { opened = id; };
    frame.SelectionViewCellClick(row);
    // The id passed to the hook matches the model's product id for that row.
    QCOMPARE(opened, frame.selectionModel()->index(row).data(SelectionModel::ProductIdRole).toString());
}

void TestShoppingCartFrame::picturesAreReadForVisibleCardsOnly()
{
    ShopTab t;
    QVERIFY(t.setUp());
    // 300 extra products PX0000 to PX0299, numbered with four zero-padded digits, all in region
    // 1's Pens.
    for (int i = 0; i < 300; ++i)
        t.f.addProduct({QStringLiteral("PX%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Picture card"), 1,
                        t.pens, 10, 1, 1.0, "Y", 1, true});
    // INSERT IGNORE adds a zero-quantity selection row for every product and skips those already
    // there; the 300 extras need it because the user selection was made in setUp, before they
    // existed.
    QVERIFY(t.f.md->MyConnection->run(QStringLiteral("INSERT IGNORE INTO userselection SELECT product_sku, 0 "
                                                     "FROM jos_vm_product"), {}, data::StatementKind::Write));
    TfrmShoppingCart &frame = t.open();
    // 303 rows: OV1 to OV3 plus the 300 extras. OV9 is in region 2 and does not show.
    QCOMPARE(frame.selectionModel()->rowCount(), 303);
    frame.resize(1280, 730);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    // Waits until nothing is pending and a card at the top has its picture.
    QTRY_VERIFY(frame.selectionModel()->pendingPictures() == 0 && t.f.md->pictures().isCached(QStringLiteral("OV1")));
    int cached = 0;
    for (int i = 0; i < 300; ++i)
        cached += t.f.md->pictures().isCached(QStringLiteral("PX%1").arg(i, 4, 10, QLatin1Char('0'))) ? 1 : 0;
    // Between 1 and 19 of the 300 extras are cached, so only the cards in and near the view had
    // their pictures read.
    QVERIFY2(cached > 0 && cached < 20, qPrintable(QString::number(cached)));
}

void TestShoppingCartFrame::searchDrawsTheCardsWhileTheirPicturesAreRead()
{
    // The cards a search finds are drawn while the server reads their
    // pictures (no placeholder meanwhile), then only their picture boxes:
    // the tab then looks as when drawn whole.
    ShopTab t;
    QVERIFY(t.setUp());
    // 20 fillers push the stamp cards out of the first screen, which is checked by ZZ1 not being
    // cached before the search.
    for (int i = 0; i < 20; ++i)
        t.f.addProduct({QStringLiteral("PX%1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Filler card"), 1,
                        t.pens, 10, 1, 1.0, "Y", 1, true});
    // Checked pictures smaller than the box: drawn scaled, as photos are.
    QImage checked(100, 100, QImage::Format_RGB32);
    for (int y = 0; y < checked.height(); ++y)
        for (int x = 0; x < checked.width(); ++x)
            checked.setPixelColor(x, y, (x / 3 + y / 3) % 2 ? Qt::darkBlue : Qt::yellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    checked.save(&buffer, "PNG");
    // Stamp 1 to 3 as ZZ1 to ZZ3, each with its own picture row.
    for (int i = 1; i <= 3; ++i) {
        t.f.addProduct({QStringLiteral("ZZ%1").arg(i), QStringLiteral("Stamp %1").arg(i), 1, t.pens, 10, 1, 1.0,
                        "Y", 1});
        t.f.tdb.insert(QStringLiteral("jos_qel_pictures"),
                       {{QStringLiteral("sku"), QStringLiteral("ZZ%1").arg(i)}, {QStringLiteral("picture"), bytes}});
    }
    QVERIFY(t.f.md->MyConnection->run(QStringLiteral("INSERT IGNORE INTO userselection SELECT product_sku, 0 "
                                                     "FROM jos_vm_product"), {}, data::StatementKind::Write));
    TfrmShoppingCart &frame = t.open();
    frame.resize(1280, 730);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    QTRY_VERIFY(frame.selectionModel()->pendingPictures() == 0 && t.f.md->pictures().isCached(QStringLiteral("OV1")));
    QCoreApplication::processEvents();
    QVERIFY(!t.f.md->pictures().isCached(QStringLiteral("ZZ1")));

    // The paint recorder is installed only now, so it counts just the paints that follow the
    // search.
    CardPaints cards(frame.SelectionView);
    frame.SearchEdit->setText(QStringLiteral("stamp"));
    // The search tick is called directly so it runs at once, without waiting for the timer.
    frame.TimerSlowSearchTimer();
    QCOMPARE(t.skus(), (QStringList{"ZZ1", "ZZ2", "ZZ3"}));
    QCoreApplication::processEvents();
    // Exactly two paints: the first has all three cards waiting for their pictures, the second has
    // all three pictures.
    QCOMPARE(cards.paints.size(), 2);
    QCOMPARE(cards.paints.at(0).due, 3);
    QCOMPARE(cards.paints.at(0).pictures, 0);
    QCOMPARE(cards.paints.at(1).due, 0);
    QCOMPARE(cards.paints.at(1).pictures, 3);
    // The second paint's region minus the three picture boxes must be empty: only the boxes were
    // redrawn.
    QRegion boxes;
    for (int row = 0; row < 3; ++row) {
        boxes += frame.selectionDelegate()->pictureArea(frame.SelectionView->visualRect(frame.selectionModel()->index(row)));
    }
    QVERIFY((cards.paints.at(1).region - boxes).isEmpty());

    // What is on screen is what drawing the cards whole gives.
    QWidget *viewport = frame.SelectionView->viewport();
    const QRect area(viewport->mapTo(&frame, QPoint(0, 0)), viewport->size());
    // The screen grab shows what was actually drawn; the widget grab redraws the viewport in full.
    // Equal images mean the partial repaints left nothing stale.
    const QImage shown = frame.screen()->grabWindow(frame.winId()).toImage().copy(area).convertToFormat(QImage::Format_RGB32);
    const QImage whole = frame.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), whole.size());
    QVERIFY(shown == whole);
}

void TestShoppingCartFrame::stockViewSwitchRebuildsTreeAndFilter()
{
    ShopTab t;
    QVERIFY(t.setUp());
    TfrmShoppingCart &frame = t.open();
    // Hiding items without stock drops OV2; the root now counts 2 and Pens counts 1, so the tree
    // is recounted. A second click shows all three cards again.
    frame.btnSwitchOutOfStockView->click();
    QCOMPARE(frame.btnSwitchOutOfStockView->text(), QStringLiteral("Show items without stock"));
    QCOMPARE(t.skus(), (QStringList{"OV1", "OV3"}));
    QTreeWidgetItem *root = frame.CategoryView->topLevelItem(0);
    QCOMPARE(root->text(1), QStringLiteral("2"));
    QCOMPARE(root->child(0)->text(1), QStringLiteral("1"));
    frame.btnSwitchOutOfStockView->click();
    QCOMPARE(t.skus().size(), 3);
}

void TestShoppingCartFrame::reconnectRereadsAndSaysPicksAreGone()
{
    ShopTab t;
    QVERIFY(t.setUp());
    data::Connection &connection = *t.f.md->MyConnection;
    // The session makes userselection, and makes it again after a reconnect.
    QVERIFY(connection.run(QStringLiteral("DROP TEMPORARY TABLE userselection"), {}, data::StatementKind::Write));
    app::ConnectionStep session(connection);
    QVERIFY(session.prepareUserSelection());
    TfrmShoppingCart &frame = t.open();
    frame.SelectionViewQuantityButtonClick(t.rowOf(QStringLiteral("OV1")), SelectionDelegate::PlusButton);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("6"));

    // The server's id for this connection, used to kill it from the fixture's second connection.
    data::StatementResult id = connection.run(QStringLiteral("SELECT CONNECTION_ID()"));
    QVERIFY(id && id.query.next());
    QCOMPARE(t.f.tdb.exec(QStringLiteral("KILL CONNECTION %1").arg(id.query.value(0).toLongLong())), QString());
    QVERIFY(connection.run(QStringLiteral("SELECT 1")));  // the next read reconnects silently

    // The frame tells the shopper once that the picks are gone, resets the label, re-reads all
    // three cards and drops OV1's pick.
    QTRY_COMPARE(t.f.messages(), QStringList{TfrmShoppingCart::lostPicksText()});
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("0"));
    QCOMPARE(t.skus().size(), 3);
    QCOMPARE(t.f.picked(QStringLiteral("OV1")), 0);
    // The screen goes on working on the new connection.
    frame.SelectionViewQuantityButtonClick(t.rowOf(QStringLiteral("OV3")), SelectionDelegate::PlusButton);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("1"));
    QCOMPARE(t.f.messages().size(), 1);
}

void TestShoppingCartFrame::cartColumnTakesThePicksAndResetsTheSelection()
{
    ShopTab t;
    QVERIFY(t.setUp());
    TfrmShoppingCart &frame = t.open();
    QVERIFY(frame.cartPanel());
    // The add button lives outside the cart panel.
    QVERIFY(frame.btnAddtoCart && !frame.cartPanel()->isAncestorOf(frame.btnAddtoCart));
    // Typing 2 on OV3 and one plus on OV1 give 8 picked. A category and a search text are set as
    // well, so the reset after the add can be checked.
    frame.SelectionViewQuantityValidate(t.rowOf(QStringLiteral("OV3")), QStringLiteral("2"));
    frame.SelectionViewQuantityButtonClick(t.rowOf(QStringLiteral("OV1")), SelectionDelegate::PlusButton);
    QTreeWidgetItem *root = frame.CategoryView->topLevelItem(0);
    frame.CategoryView->setCurrentItem(root->child(0));
    frame.SearchEdit->setText(QStringLiteral("pen"));
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("8"));

    // The add moves both picks into the cart, then puts the tree back on its root, clears the
    // search without starting the timer, and shows all three cards again.
    frame.btnAddtoCart->click();
    QCOMPARE(t.cartQuantity(QStringLiteral("OV1")), 6);
    QCOMPARE(t.cartQuantity(QStringLiteral("OV3")), 2);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("0"));
    QCOMPARE(frame.CategoryView->currentItem(), root);
    QVERIFY(frame.SearchEdit->text().isEmpty());
    QVERIFY(!frame.TimerSlowSearch->isActive());
    QCOMPARE(t.skus().size(), 3);
    QCOMPARE(t.f.picked(QStringLiteral("OV1")), 0);

    // Entering the quicklist selector while something is picked asks first.
    frame.SelectionViewQuantityButtonClick(t.rowOf(QStringLiteral("OV3")), SelectionDelegate::PlusButton);
    t.f.answer = 1;
    t.f.prompts.clear();
    // With one pick and No as the answer, guardPicks returns false after asking, and the pick
    // stays.
    QVERIFY(!frame.guardPicks());
    QCOMPARE(t.f.questions(), QStringList{TfrmShoppingCart::guardText()});
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("1"));
}

void TestShoppingCartFrame::quicklistChoiceKeepsItsQuantitiesAndOnlyThem()
{
    ShopTab t;
    QVERIFY(t.setUp());
    // Gives OV3 a picture, so the mugs list's card has one to show.
    t.f.tdb.insert(QStringLiteral("jos_qel_pictures"),
                   {{QStringLiteral("sku"), QStringLiteral("OV3")}, {QStringLiteral("picture"), testing::pngPicture(Qt::blue)}});
    // Inserts a permanent quicklist with one item line for the shopper and returns the new list's
    // id.
    auto addList = [&t](const QString &name, const QString &sku, int quantity) {
        const int id = int(t.f.tdb.insert(QStringLiteral("jos_qel_quicklists"),
                                          {{QStringLiteral("user_id"), t.userId}, {QStringLiteral("description"), name},
                                           {QStringLiteral("permanent"), QStringLiteral("Y")}}));
        t.f.tdb.insert(QStringLiteral("jos_qel_quicklists_items"),
                       {{QStringLiteral("id"), id}, {QStringLiteral("line"), 1}, {QStringLiteral("sku"), sku},
                        {QStringLiteral("description"), sku}, {QStringLiteral("quantity"), quantity}});
        return id;
    };
    const int pens = addList(QStringLiteral("a pens"), QStringLiteral("OV1"), 6);
    addList(QStringLiteral("b mugs"), QStringLiteral("OV3"), 2);
    TfrmShoppingCart &frame = t.open();
    frame.resize(1280, 800);
    frame.show();
    frame.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&frame));
    QComboBox *select = frame.cartPanel()->QuickListSelect;

    // Chosen with the mouse: the focus comes back from the drop-down, which
    // is no entering, and the list's quantities stay.
    QTest::mouseClick(select, Qt::LeftButton);
    QTRY_VERIFY(select->view()->isVisible());
    QTest::qWait(QApplication::doubleClickInterval() + 50);  // a release sooner is taken for the opening click's
    // The row of the pens list is found by its id as item data, and its rectangle in the drop-down
    // is clicked.
    const QRect item = select->view()->visualRect(select->model()->index(select->findData(pens), 0));
    QTest::mouseClick(select->view()->viewport(), Qt::LeftButton, {}, item.center());
    QTRY_VERIFY(!select->view()->isVisible());
    // The pens list is chosen and focus returns to the selector; no question is asked and its 6 of
    // OV1 stays picked.
    QCOMPARE(frame.cartPanel()->chosenQuicklist(), pens);
    QTRY_VERIFY(select->hasFocus());
    QCoreApplication::processEvents();
    QCOMPARE(t.f.questions(), QStringList());
    QCOMPARE(t.f.picked(QStringLiteral("OV1")), 6);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("6"));

    // Switched with the keyboard: the first list's picks leave with its cards.
    QTest::keyClick(select, Qt::Key_Down);
    QCOMPARE(t.skus(), QStringList{"OV3"});
    QCOMPARE(t.f.picked(QStringLiteral("OV1")), 0);
    QCOMPARE(frame.lblSelectedQuantity->text(), QStringLiteral("2"));
    QCOMPARE(t.f.questions(), QStringList());

    // A quantity the shopper changed is a pick made: entering asks, and No
    // keeps the selector from opening at all.
    frame.SelectionViewQuantityValidate(t.rowOf(QStringLiteral("OV3")), QStringLiteral("3"));
    frame.SelectionView->setFocus();
    t.f.answer = 1;
    QTest::mouseClick(select, Qt::LeftButton);
    QCOMPARE(t.f.questions(), QStringList{TfrmShoppingCart::guardText()});
    QVERIFY(!select->view()->isVisible());
    QVERIFY(!select->hasFocus());
    QCOMPARE(t.f.picked(QStringLiteral("OV3")), 3);

    // Only what the cards showed goes into the cart.
    frame.btnAddtoCart->click();
    QCOMPARE(t.cartQuantity(QStringLiteral("OV3")), 3);
    QCOMPARE(t.cartQuantity(QStringLiteral("OV1")), 0);
}

void TestShoppingCartFrame::everyControlWholeAtScreenSizes_data()
{
    // The tab's room in the main window on a screen of 1280x1024 and of 1024x700.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("opties");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<bool>("compact");
    // Four roles, each at two window sizes, give eight rows; only the Manager row sets the last
    // option character.
    const QList<std::pair<const char *, QString>> roles{{"Shopper", QStringLiteral("0100000000")},
                                                       {"Limited Shopper", QStringLiteral("0100000000")},
                                                       {"Shopper NoStock", QStringLiteral("0100000000")},
                                                       {"Manager", QStringLiteral("0100000001")}};
    for (const auto &[role, opties] : roles) {
        // Non-compact at the larger size and compact at the smaller one.
        QTest::addRow("%s, 1280x1024", role) << QString::fromLatin1(role) << opties << QSize(1276, 725) << false;
        QTest::addRow("%s, 1024x700", role) << QString::fromLatin1(role) << opties << QSize(1020, 620) << true;
    }
}

void TestShoppingCartFrame::everyControlWholeAtScreenSizes()
{
    QFETCH(QString, role);
    QFETCH(QString, opties);
    QFETCH(QSize, room);
    QFETCH(bool, compact);
    ShopTab t;
    // Reservations are on ("J"), so the reservation caption takes its room on the cards too.
    QVERIFY(t.setUp(opties, QString(), QStringLiteral("J"), role));
    // Twelve cards, OV100 to OV111, with a long wrapping name and large stock and price, to test
    // the widths.
    for (int i = 0; i < 12; ++i)
        t.f.addProduct({QStringLiteral("OV1%1").arg(i, 2, 10, QLatin1Char('0')),
                        QStringLiteral("A pen with a long name that wraps over more than one line of the card"), 1,
                        t.pens, 123456, 1, 12345.5, "Y", 1, true});
    QVERIFY(t.f.md->MyConnection->run(QStringLiteral("INSERT IGNORE INTO userselection SELECT product_sku, 0 "
                                                     "FROM jos_vm_product"), {}, data::StatementKind::Write));
    // A cart line with large numbers to test the cart's columns: 4500 × 12345.5 = 55554750.
    QVERIFY(t.f.md->MyConnection->run(
        QStringLiteral("INSERT INTO jos_qel_shoppingcart (user_id, sku, description, quantity, item_price, line_price) "
                       "VALUES (:u, 'OV1', 'Pen blue', 4500, 12345.5, 55554750)"),
        {{QStringLiteral("u"), t.userId}}, data::StatementKind::Write));
    // The frame is built here so that the compact flag and the size are set before it is shown and
    // initialized.
    auto frame = std::make_unique<TfrmShoppingCart>(*t.f.md);
    frame->setRegion(1);
    frame->setCompact(compact);
    frame->resize(room);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    frame->Initialize();
    QTRY_VERIFY(!frame->CategoryView->isHidden());
    QCoreApplication::processEvents();

    orders::CartPanel *cart = frame->cartPanel();
    // The order of this list decides which name an overlap is reported under.
    QStringList faults = layoutFaults(
        frame.get(), {frame->CategoryView, frame->btnClearQuantity, frame->btnSwitchOutOfStockView, frame->RzLabel1,
                      frame->SearchEdit, frame->SelectionView, frame->lblSelectedCaption, frame->lblSelectedQuantity,
                      frame->btnAddtoCart, frame->btnQuickLists, cart->CartView, cart->btnClearCart, cart->lblTotal,
                      cart->btnDeleteItem, cart->btnCheckOut, cart->btnMovetoQuicklist, cart->cxLabel1,
                      cart->QuickListSelect, frame->btnSluiten});
    faults << columnFaults(cart->CartView);

    // The cards: no scrolling sideways, and each card's right block inside.
    orders::SelectionCardView *cards = frame->SelectionView;
    if (cards->horizontalScrollBar()->isVisible())
        faults << QStringLiteral("cards scroll");
    // The first card is the one checked: it must end inside the viewport and be no more than 8
    // pixels narrower than it.
    const QRect card = cards->visualRect(frame->selectionModel()->index(0));
    if (card.right() >= cards->viewport()->width())
        faults << QStringLiteral("card wider than its view");
    if (card.width() < cards->viewport()->width() - 8)
        faults << QStringLiteral("card narrower than its view");
    const orders::CardGeometry g = frame->selectionDelegate()->geometry(card.adjusted(2, 2, -2, -2));
    // Parts that the delegate leaves null are skipped; every other part must lie between the
    // card's left and right edges.
    for (const QRect &part : {g.stockCaption, g.reservationCaption, g.priceCaption, g.name, g.add})
        if (!part.isNull() && (part.left() < card.left() || part.right() > card.right()))
            faults << QStringLiteral("card part cut");
    // All faults are joined into one failure message, so a single run lists every cut or
    // overlapping control.
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral(", "))));
}

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestShoppingCartFrame)
#include "tst_shoppingcartframe.moc"
