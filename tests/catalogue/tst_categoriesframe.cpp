/*
 * Drives catalogue::TfrmCategories against a test database with mouse clicks, key clicks and
 * widget setters, then checks both the widgets and the stored category links. Each test builds a
 * Fixture that seeds regions, categories and products. The Fixture installs a prompt answerer that
 * records each prompt and picks choice 0, and an exit handler that throws ProgramExit. Helpers
 * find product rows by SKU and click cells at their visual centres, so frames are shown at a fixed
 * size first. Dialog tests hand a callback to testing::whenModalShows under a ModalGuard; the
 * callback fills and presses the dialog's named children.
 */
#include "catalogue/CategoriesFrame.h"
#include "catalogue/CategoriesModels.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "ui/common/LimitedEditors.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <memory>

using catalogue::CategoriesSession;
using catalogue::TfrmCategories;

namespace {

/// Regions 1 Belgium, 2 Netherlands and 3 School; Belgium with the top
/// categories Books and Toys, Puzzles under Toys and the products P1 to P3;
/// Netherlands with Games. The parameters allow editing categories. Prompts
/// are recorded and answered with the first choice; an exit throws.
struct Fixture {
    testing::TestDatabase tdb;
    std::unique_ptr<data::TMainData> md;
    QList<platform::Prompt> prompts;
    // Ids returned by the inserts in setUp; they stay 0 until setUp has run.
    int books = 0, toys = 0, puzzles = 0, games = 0;
    int p1 = 0, p2 = 0, p3 = 0;

    // categorieEdit is written into the parameters row. The assignment refusal test passes "N" to
    // get the not-allowed message.
    bool setUp(const QString &categorieEdit = QStringLiteral("J"))
    {
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!testing::connectTo(*md->MyConnection, tdb))
            return false;
        for (const auto &[id, name] : QList<std::pair<int, QString>>{
                 {1, QStringLiteral("Belgium")}, {2, QStringLiteral("Netherlands")}, {3, QStringLiteral("School")}})
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                       {QStringLiteral("country_name"), name}});
        tdb.insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), 1},
                                                          {QStringLiteral("CategorieEdit"), categorieEdit}});
        // Only Puzzles gets a parent (Toys); the others keep parent 0 and sit at the top of their
        // region.
        books = category(QStringLiteral("Books"), 1, 1);
        toys = category(QStringLiteral("Toys"), 1, 2);
        puzzles = category(QStringLiteral("Puzzles"), 1, 3, toys);
        games = category(QStringLiteral("Games"), 2, 1);
        p1 = product(QStringLiteral("P1"), QStringLiteral("Grandma's pie"));
        p2 = product(QStringLiteral("P2"), QStringLiteral("Jigsaw"));
        p3 = product(QStringLiteral("P3"), QStringLiteral("Atlas"));
        // The answerer captures this, records every prompt whatever its kind and answers 0.
        // messages() keeps only the "message" kind, and question checks read prompts directly.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return 0;
        });
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
        // Opened last, after the parameters and country rows they read are in place.
        md->dbParameters->open();
        md->dbCountry->open();
        return true;
    }

    // Both handlers are cleared so that no later test calls an answerer that captures a destroyed
    // fixture.
    ~Fixture()
    {
        platform::setAnswerer({});
        platform::setExitHandler({});
    }

    int category(const QString &name, int region, int order, int parent = 0) const
    {
        return int(tdb.insert(QStringLiteral("jos_vm_category"), {{QStringLiteral("category_name"), name},
                                                                  {QStringLiteral("country_id"), region},
                                                                  {QStringLiteral("list_order"), order},
                                                                  {QStringLiteral("parent_id"), parent}}));
    }

    int product(const QString &sku, const QString &name) const
    {
        return int(tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), sku},
                                                                 {QStringLiteral("product_name"), name},
                                                                 {QStringLiteral("country_id"), 1}}));
    }

    void link(int productId, int categoryId) const
    {
        tdb.insert(QStringLiteral("jos_vm_product_category_xref"),
                   {{QStringLiteral("product_id"), productId}, {QStringLiteral("category_id"), categoryId}});
    }

    // Ordered by id so that the result compares directly with lists passed through sorted().
    QList<int> linksOf(int productId) const
    {
        QList<int> out;
        QSqlQuery q(tdb.db());
        q.prepare(QStringLiteral("SELECT category_id FROM jos_vm_product_category_xref WHERE product_id = ? "
                                 "ORDER BY category_id"));
        q.addBindValue(productId);
        q.exec();
        while (q.next())
            out << q.value(0).toInt();
        return out;
    }

    QStringList messages() const
    {
        QStringList out;
        for (const platform::Prompt &p : prompts) {
            if (p.kind == QLatin1String("message"))
                out << p.text;
        }
        return out;
    }

    /// The tab as the main window opens it on the selector given.
    std::unique_ptr<TfrmCategories> open(const QStringList &entries, const QString &text, bool customer = false)
    {
        auto frame = std::make_unique<TfrmCategories>(*md);
        CategoriesSession session;
        session.selectorEntries = entries;
        session.selectorText = text;
        session.customerAdministration = customer;
        frame->setSession(session);
        frame->resize(1280, 730);
        frame->show();
        frame->Initialize();
        return frame;
    }
};

// The first entry is a pseudo entry; the real regions follow in id order 1 to 3.
const QStringList regionsSelector{QStringLiteral("All Regions"), QStringLiteral("Belgium"),
                                  QStringLiteral("Netherlands"), QStringLiteral("School")};

/// The product row of a SKU in the tab's list.
int productRow(TfrmCategories &frame, const QString &sku)
{
    auto *model = frame.productModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, model->columnOf(QStringLiteral("product_sku"))).data().toString() == sku)
            return row;
    }
    // When the SKU is not listed the result is -1, and index(-1, 0) then yields an invalid index.
    return -1;
}

QStringList listedSkus(TfrmCategories &frame)
{
    QStringList out;
    auto *model = frame.productModel();
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, model->columnOf(QStringLiteral("product_sku"))).data().toString();
    return out;
}

void clickProduct(TfrmCategories &frame, const QString &sku, Qt::KeyboardModifiers modifiers = {})
{
    const QModelIndex cell = frame.productModel()->index(productRow(frame, sku), 0);
    // Scrolled first so that the cell lies inside the viewport before its centre is clicked.
    frame.ProductView->scrollTo(cell);
    QTest::mouseClick(frame.ProductView->viewport(), Qt::LeftButton, modifiers,
                      frame.ProductView->visualRect(cell).center());
}

void clickCategory(TfrmCategories &frame, int categoryId, Qt::KeyboardModifiers modifiers = {})
{
    // No scrolling here; the node must already be expanded and visible for the click to hit it.
    const QModelIndex node = frame.treeModel()->indexOf(categoryId);
    QTest::mouseClick(frame.CategoryView->viewport(), Qt::LeftButton, modifiers,
                      frame.CategoryView->visualRect(node).center());
}

QList<int> sorted(QList<int> ids)
{
    std::sort(ids.begin(), ids.end());
    return ids;
}

} // namespace

/// The categories tab driven as a shop administrator uses it.
class TestCategoriesFrame : public QObject
{
    Q_OBJECT

private slots:
    void opensOnARealRegion_data();
    void opensOnARealRegion();
    void assignsTheSelectedProductsWithTheirParents();
    void assignRefusesOnTheScreen();
    void twoTabsAssignOneProduct();
    void focusedProductMarksItsCategories();
    void firstProductMarkedWithoutAClick();
    void filtersTheProductList();
    void editDescription();
    void addAndDeleteThroughTheDialog();
};

// A countryFilter of 0 leaves dbCountry unfiltered, and a nonzero id narrows it to that country
// before the tab opens. A pseudo entry such as All Regions or Multiple Customers resolves to the
// entry after it, entries[1]. The last row narrows dbCountry to Belgium, yet the tab still settles
// on Netherlands with id 2.
void TestCategoriesFrame::opensOnARealRegion_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("countryFilter");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("shown");
    QTest::newRow("All Regions") << regionsSelector << "All Regions" << 0 << 1 << "Belgium";
    QTest::newRow("Multiple Customers") << QStringList{"Multiple Customers", "Netherlands", "School"}
                                        << "Multiple Customers" << 0 << 2 << "Netherlands";
    QTest::newRow("one region") << regionsSelector << "School" << 0 << 3 << "School";
    QTest::newRow("regions narrowed by another tab") << regionsSelector << "Netherlands" << 1 << 2 << "Netherlands";
}

void TestCategoriesFrame::opensOnARealRegion()
{
    QFETCH(QStringList, entries);
    QFETCH(QString, text);
    QFETCH(int, countryFilter);
    QFETCH(int, region);
    QFETCH(QString, shown);
    Fixture f;
    QVERIFY(f.setUp());
    if (countryFilter)
        f.md->dbCountry->setFilter(QStringLiteral("country_id = :only"), {{QStringLiteral("only"), countryFilter}});
    std::unique_ptr<TfrmCategories> frame;
    // An exit throws through the fixture's handler. Catching it turns the exit into a named
    // failure instead of an uncaught exception.
    try {
        frame = f.open(entries, text);
    } catch (const platform::ProgramExit &) {
        QFAIL("the tab ended the program");
    }
    QCOMPARE(frame->Region->value(), region);
    QCOMPARE(frame->RegionEdit->currentText(), shown);
    QCOMPARE(f.md->dbCategories->param(QStringLiteral("region")).toInt(), region);
    QCOMPARE(f.messages(), QStringList());

    // Choosing the pseudo entry in the box shows the first real region again.
    frame->RegionEdit->setCurrentIndex(2);
    frame->RegionEdit->setCurrentIndex(0);
    QCOMPARE(frame->RegionEdit->currentIndex(), 1);
    // The expected id is looked up by the name in entries[1], so the check holds for both selector
    // lists.
    QCOMPARE(frame->Region->value(), f.tdb.scalar(QStringLiteral("SELECT country_id FROM jos_country WHERE country_name = ?"),
                                                  {entries.at(1)}).toInt());
}

// P1 and P2 are selected and must each get Books, Toys and Puzzles. Toys comes in as Puzzles'
// parent although it is not clicked, as selectedCategoryIds already shows. P3 is linked to Books
// but not selected, so it must keep Books only.
void TestCategoriesFrame::assignsTheSelectedProductsWithTheirParents()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.books);
    f.link(f.p3, f.books);
    auto frame = f.open(regionsSelector, QStringLiteral("Belgium"));
    // Reports any inconsistency in the tree model's signals and data as a test failure while the
    // test runs.
    QAbstractItemModelTester tester(frame->treeModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Toys has to be expanded for Puzzles to have a visible rectangle that clickCategory can hit.
    QVERIFY(frame->CategoryView->isExpanded(frame->treeModel()->indexOf(f.toys)));

    clickProduct(*frame, QStringLiteral("P1"));
    clickProduct(*frame, QStringLiteral("P2"), Qt::ControlModifier);
    // The marking follows the product selection before the categories are picked.
    QTRY_VERIFY(!frame->Timer1->isActive());
    clickCategory(*frame, f.books);
    clickCategory(*frame, f.puzzles, Qt::ControlModifier);
    QCOMPARE(sorted(frame->selectedCategoryIds()), sorted({f.books, f.toys, f.puzzles}));

    QTest::mouseClick(frame->btnAssign, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(frame->btnAssign->text(), QStringLiteral("Assign Category"));
    QVERIFY(frame->btnAssign->isEnabled());
    const QList<int> all = sorted({f.books, f.toys, f.puzzles});
    QCOMPARE(f.linksOf(f.p1), all);
    QCOMPARE(f.linksOf(f.p2), all);
    QCOMPARE(f.linksOf(f.p3), QList<int>{f.books});
}

void TestCategoriesFrame::assignRefusesOnTheScreen()
{
    Fixture f;
    QVERIFY(f.setUp(QStringLiteral("N")));
    auto frame = f.open(regionsSelector, QStringLiteral("Belgium"));
    clickProduct(*frame, QStringLiteral("P1"));
    QTRY_VERIFY(!frame->Timer1->isActive());
    clickCategory(*frame, f.books);
    QTest::mouseClick(frame->btnAssign, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{catalogue::assignNotAllowedText()});
    QCOMPARE(f.linksOf(f.p1), QList<int>());

    // On "All Regions" only the empty category selection is refused.
    f.prompts.clear();
    auto all = f.open(regionsSelector, QStringLiteral("All Regions"));
    clickProduct(*all, QStringLiteral("P1"));
    QTRY_VERIFY(!all->Timer1->isActive());
    all->CategoryView->clearSelection();
    QTest::mouseClick(all->btnAssign, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("At least select one product to asign to a category....")});
}

/// Two users' tabs on one product linked to Books and Toys: one adds
/// Puzzles, the other keeps Books only, each read before the other pressed
/// "Assign Category". The second is told and writes nothing; its tree then
/// marks the links as stored.
void TestCategoriesFrame::twoTabsAssignOneProduct()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.books);
    f.link(f.p1, f.toys);
    auto mine = f.open(regionsSelector, QStringLiteral("Belgium"));
    // A second TMainData with its own connection to the same database, so each tab reads the links
    // on its own.
    auto otherData = std::make_unique<data::TMainData>();
    QVERIFY(testing::connectTo(*otherData->MyConnection, f.tdb));
    otherData->dbParameters->open();
    otherData->dbCountry->open();
    auto theirs = std::make_unique<TfrmCategories>(*otherData);
    // Copies the first tab's session so both tabs open on Belgium.
    theirs->setSession(mine->session());
    theirs->resize(1280, 730);
    theirs->show();
    theirs->Initialize();

    // Both tabs read P1's links as Books and Toys before either one assigns.
    for (TfrmCategories *frame : {mine.get(), theirs.get()}) {
        clickProduct(*frame, QStringLiteral("P1"));
        QTRY_VERIFY(!frame->Timer1->isActive());
        QCOMPARE(sorted(frame->selectedCategoryIds()), sorted({f.books, f.toys}));
    }
    // The Ctrl click adds Puzzles (and its parent Toys) in theirs. The plain click in mine
    // replaces the selection with Books alone.
    clickCategory(*theirs, f.puzzles, Qt::ControlModifier);
    clickCategory(*mine, f.books);
    QCOMPARE(mine->selectedCategoryIds(), QList<int>{f.books});

    QTest::mouseClick(theirs->btnAssign, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList());
    QCOMPARE(f.linksOf(f.p1), sorted({f.books, f.toys, f.puzzles}));

    // Mine read Books and Toys, but the store now holds Books, Toys and Puzzles. It is refused,
    // writes nothing and re-marks its tree with the three stored links.
    QTest::mouseClick(mine->btnAssign, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{catalogue::linksChangedMeanwhileText()});
    QCOMPARE(f.linksOf(f.p1), sorted({f.books, f.toys, f.puzzles}));
    QCOMPARE(sorted(mine->selectedCategoryIds()), sorted({f.books, f.toys, f.puzzles}));

    // Pressed again on what is shown now, it is stored.
    clickCategory(*mine, f.books);
    QTest::mouseClick(mine->btnAssign, Qt::LeftButton);
    // Still one message: the second press on the refreshed tab is stored without a prompt.
    QCOMPARE(f.messages().size(), 1);
    QCOMPARE(f.linksOf(f.p1), QList<int>{f.books});
}

// Timer1 defers marking for 250 ms after a click, which is why the checks use QTRY. P3's link to
// Games belongs to region 2 and is not in Belgium's tree, so only Toys and Puzzles are marked. P2
// has no links and clears the marking.
void TestCategoriesFrame::focusedProductMarksItsCategories()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.books);
    f.link(f.p3, f.puzzles);
    f.link(f.p3, f.toys);
    f.link(f.p3, f.games);  // another region's category is not in the tree
    auto frame = f.open(regionsSelector, QStringLiteral("Belgium"));
    QCOMPARE(frame->Timer1->interval(), 250);
    clickProduct(*frame, QStringLiteral("P3"));
    // Still active right after the click, which shows that the marking waits for the timer.
    QVERIFY(frame->Timer1->isActive());
    QTRY_COMPARE(sorted(frame->selectedCategoryIds()), sorted({f.toys, f.puzzles}));
    clickProduct(*frame, QStringLiteral("P1"));
    QTRY_COMPARE(frame->selectedCategoryIds(), QList<int>{f.books});
    clickProduct(*frame, QStringLiteral("P2"));
    QTRY_COMPARE(frame->selectedCategoryIds(), QList<int>());
}

/// On opening and after a region change the first product is focused and
/// its categories are marked; nothing is selected for an assignment.
void TestCategoriesFrame::firstProductMarkedWithoutAClick()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.books);
    f.link(f.p1, f.toys);
    // Inserted directly because product() puts every product in region 1.
    const int n1 = int(f.tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), QStringLiteral("N1")},
                                                                      {QStringLiteral("country_id"), 2}}));
    f.link(n1, f.games);
    auto frame = f.open(regionsSelector, QStringLiteral("Belgium"));
    QCOMPARE(frame->ProductView->currentIndex().row(), productRow(*frame, QStringLiteral("P1")));
    QTRY_COMPARE(sorted(frame->selectedCategoryIds()), sorted({f.books, f.toys}));
    QVERIFY(frame->ProductView->selectionModel()->selectedRows().isEmpty());

    // The list reloads at once on the region change, as the plain QCOMPARE below shows; only the
    // marking waits for the timer.
    frame->RegionEdit->setCurrentText(QStringLiteral("Netherlands"));
    QCOMPARE(listedSkus(*frame), QStringList{"N1"});
    QCOMPARE(frame->ProductView->currentIndex().row(), 0);
    QTRY_COMPARE(frame->selectedCategoryIds(), QList<int>{f.games});
    QVERIFY(frame->ProductView->selectionModel()->selectedRows().isEmpty());
}

// Text filtering waits for SlowSearchTimer at 500 ms and is checked with QTRY. The category filter
// applies immediately, as the plain QCOMPARE after setCurrentIndex shows.
void TestCategoriesFrame::filtersTheProductList()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p2, f.toys);
    f.link(f.p3, f.toys);
    auto frame = f.open(regionsSelector, QStringLiteral("Belgium"));
    QCOMPARE(listedSkus(*frame), (QStringList{"P1", "P2", "P3"}));
    QCOMPARE(frame->SlowSearchTimer->interval(), 500);

    // "a's" occurs only in "Grandma's pie", so only P1 remains.
    QTest::keyClicks(frame->FilterEdit, QStringLiteral("a's"));
    QVERIFY(frame->SlowSearchTimer->isActive());
    QTRY_COMPARE(listedSkus(*frame), QStringList{"P1"});

    // The category filter keeps the text filter in force.
    frame->FilterEdit->clear();
    // "a" occurs in all three names, Grandma's pie, Jigsaw and Atlas, so the list is full again.
    QTest::keyClicks(frame->FilterEdit, QStringLiteral("a"));
    QTRY_COMPARE(listedSkus(*frame), (QStringList{"P1", "P2", "P3"}));
    frame->CategoryFilter->setCurrentIndex(frame->CategoryFilter->findText(QStringLiteral("Toys")));
    QCOMPARE(listedSkus(*frame), (QStringList{"P2", "P3"}));
    // The Toys filter leaves P2 and P3; "Atl" narrows that to Atlas, P3.
    frame->FilterEdit->setText(QStringLiteral("Atl"));
    QTRY_COMPARE(listedSkus(*frame), QStringList{"P3"});
    // Clearing the category keeps "Atl" in force, so P3 alone remains until the text is cleared
    // too.
    QTest::mouseClick(frame->btnClearCategory, Qt::LeftButton);
    QCOMPARE(frame->CategoryFilter->currentText(), QString());
    QTRY_COMPARE(listedSkus(*frame), QStringList{"P3"});
    frame->FilterEdit->clear();
    QTRY_COMPARE(listedSkus(*frame), (QStringList{"P1", "P2", "P3"}));
}

void TestCategoriesFrame::editDescription()
{
    Fixture f;
    QVERIFY(f.setUp());
    // A second Books in region 2, so that an all-regions rename can be counted as two rows named
    // Novels.
    f.category(QStringLiteral("Books"), 2, 2);
    auto frame = f.open(regionsSelector, QStringLiteral("Belgium"));
    // With nothing selected and then with two selected, the button gives the two messages checked
    // below, in that order.
    frame->CategoryView->clearSelection();
    QTest::mouseClick(frame->cxButton1, Qt::LeftButton);
    frame->selectCategories({f.books, f.toys});
    QTest::mouseClick(frame->cxButton1, Qt::LeftButton);
    QCOMPARE(f.messages(), (QStringList{QStringLiteral("Please select a Category to edit first."),
                                        QStringLiteral("Only one Category can be edited at a time. Click a sub-category "
                                                       "again to select it by itself.")}));

    // Ticked by default: the name changes in every region.
    testing::ModalGuard guard;
    frame->selectCategories({f.books});
    bool ticked = false;
    // Runs when the dialog shows modally. It checks the old name, the ticked and visible checkbox
    // and the 128-character limit, then saves a padded name.
    testing::whenModalShows([&](QWidget *dialog) {
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("oldname"))->text(), QStringLiteral("Books"));
        auto *all = dialog->findChild<QCheckBox *>(QStringLiteral("chkAllRegions"));
        ticked = all->isChecked() && all->isVisible();
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("CategoryEdit"));
        QCOMPARE(ui::characterLimit(edit), 128);
        edit->setText(QStringLiteral("  Novels "));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
    });
    QTest::mouseClick(frame->cxButton1, Qt::LeftButton);
    QVERIFY(ticked);
    // The padded "  Novels " must be stored trimmed, since the count matches only 'Novels'
    // exactly, once per region.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE category_name = 'Novels'")).toInt(), 2);
    QCOMPARE(frame->treeModel()->nameOf(f.books), QStringLiteral("Novels"));

    // An empty name keeps the dialog open with its message.
    bool emptyShown = false;
    // A name of only a space counts as empty. The dialog must stay visible with lblEmpty shown,
    // and Cancel then closes it.
    testing::whenModalShows([&](QWidget *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("CategoryEdit"))->setText(QStringLiteral(" "));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
        emptyShown = dialog->isVisible() && dialog->findChild<QLabel *>(QStringLiteral("lblEmpty"))->isVisible();
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    frame->selectCategories({f.books});
    QTest::mouseClick(frame->cxButton1, Qt::LeftButton);
    QVERIFY(emptyShown);

    // The customer edition renames within the customer only.
    auto customer = f.open(regionsSelector, QStringLiteral("Belgium"), true);
    customer->selectCategories({f.books});
    bool hidden = false;
    testing::whenModalShows([&](QWidget *dialog) {
        auto *all = dialog->findChild<QCheckBox *>(QStringLiteral("chkAllRegions"));
        hidden = !all->isChecked() && !all->isVisible();
        dialog->findChild<QLineEdit *>(QStringLiteral("CategoryEdit"))->setText(QStringLiteral("Comics"));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnSave")), Qt::LeftButton);
    });
    QTest::mouseClick(customer->cxButton1, Qt::LeftButton);
    QVERIFY(hidden);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT category_name FROM jos_vm_category WHERE category_id = ?"), {f.books})
                 .toString(), QStringLiteral("Comics"));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE category_name = 'Novels'")).toInt(), 1);
}

void TestCategoriesFrame::addAndDeleteThroughTheDialog()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.puzzles);
    auto frame = f.open(regionsSelector, QStringLiteral("Belgium"));
    testing::ModalGuard guard;

    // A subcategory of the current category.
    frame->CategoryView->setCurrentIndex(frame->treeModel()->indexOf(f.puzzles));
    testing::whenModalShows([&](QWidget *dialog) {
        QCOMPARE(dialog->findChild<QLabel *>(QStringLiteral("lblCurrent"))->text(), QStringLiteral("Puzzles"));
        QVERIFY(!dialog->findChild<QCheckBox *>(QStringLiteral("chkAllRegions"))->isEnabled());
        dialog->findChild<QLineEdit *>(QStringLiteral("CategoryEdit"))->setText(QStringLiteral("3D puzzles"));
        dialog->findChild<QCheckBox *>(QStringLiteral("chkSubCategory"))->setChecked(true);
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnAdd")), Qt::LeftButton);
    });
    QTest::mouseClick(frame->btnAddRemove, Qt::LeftButton);
    // The new category's id is looked up by its name.
    const int added = f.tdb.scalar(QStringLiteral("SELECT category_id FROM jos_vm_category WHERE category_name = '3D puzzles'")).toInt();
    QCOMPARE(frame->treeModel()->parentIdOf(added), f.puzzles);
    QVERIFY(frame->treeModel()->indexOf(added).isValid());

    // Puzzles now has a subcategory; its removal is refused, then the new one goes for Books.
    testing::whenModalShows([&](QWidget *dialog) {
        auto *replacement = dialog->findChild<QComboBox *>(QStringLiteral("NewCategory"));
        replacement->setCurrentIndex(replacement->findText(QStringLiteral("Books")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnDelete")), Qt::LeftButton);
        // After the refusal the dialog stays open, so Cancel closes it.
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnCancel")), Qt::LeftButton);
    });
    QTest::mouseClick(frame->btnAddRemove, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Please delete all sub-categories first.")});

    // P2 is linked to the new category to show its link moving to the replacement chosen in the
    // dialog.
    f.link(f.p2, added);
    frame->CategoryView->setCurrentIndex(frame->treeModel()->indexOf(added));
    testing::whenModalShows([&](QWidget *dialog) {
        auto *replacement = dialog->findChild<QComboBox *>(QStringLiteral("NewCategory"));
        replacement->setCurrentIndex(replacement->findText(QStringLiteral("Books")));
        QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("btnDelete")), Qt::LeftButton);
    });
    QTest::mouseClick(frame->btnAddRemove, Qt::LeftButton);
    // The question defaults to choice 1, while the answerer picks 0. The deletion that follows
    // shows that choice 0 goes ahead and P2's link is moved to Books.
    QCOMPARE(f.prompts.last().kind, QStringLiteral("question"));
    QCOMPARE(f.prompts.last().text, QStringLiteral("Are you sure you want to delete category : 3D puzzles ?"));
    QCOMPARE(f.prompts.last().defaultChoice, 1);
    QCOMPARE(f.linksOf(f.p2), QList<int>{f.books});
    QVERIFY(!frame->treeModel()->indexOf(added).isValid());
}

// Uses a full application object because the frame, views and dialogs are widgets.
QTEST_MAIN(TestCategoriesFrame)
#include "tst_categoriesframe.moc"
