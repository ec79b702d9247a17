/*
 * Drives the shop tab's cart column through its widgets the way a shopper would, against a
 * CartFixture that seeds the database and records each prompt shown. Each test seeds cart lines,
 * products or quicklists first, then builds a Panel, which logs in, installs callbacks that count
 * or log calls, and shows and initializes the real CartPanel. Buttons are clicked or keys typed,
 * and the results are read back from the fixture's stored cart, its recorded prompts and the
 * panel's labels. Prompt answers come from the fixture's answer callback. Quantity edits are
 * queued, so settle() pumps events before anything is checked.
 */
#include "shop/CartPanel.h"

#include "shop/CartLinesModel.h"
#include "ui/common/CurrentTheme.h"

#include "CartFixture.h"
#include "support/ModalGuard.h"
#include "support/TestTheme.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

using orders::CartPanel;
using testing::Quantities;

namespace {

// Pins the locale to US English so the number part of each total is formatted like "11.50"
// whatever the machine's locale is.
ui::FormatSettings englishMoney()
{
    ui::FormatSettings fmt;
    fmt.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return fmt;
}

/// The cart column set up as the shop tab opens it, for region 3.
struct Panel {
    CartPanel panel;
    // Counts calls of the open-addresses callback; the checkout tests read it to see whether
    // checkout went on to the address step.
    int addressesOpened = 0;
    // Names of the selection hooks in call order, so a test can check both which hooks ran and
    // their order.
    QStringList hooks;

    // Logs in before anything touches the panel, and installs the hooks before show() so that
    // focus events and Initialize() already find them. The format is set after Initialize() and
    // followed by refreshCart(), so the first total shown uses englishMoney().
    explicit Panel(testing::CartFixture &f)
        : panel(*f.md)
    {
        f.logIn();
        panel.setRegion(3);
        panel.setOpenAddresses([this] { ++addressesOpened; });
        orders::ShopSelectionHooks h;
        // Returns guardAnswer as it is when the guard fires, not as it was at construction, so a
        // test can change the answer between focus changes.
        h.confirmLosePicks = [this] { hooks << QStringLiteral("guard"); return guardAnswer; };
        h.clearSearch = [this] { hooks << QStringLiteral("clearSearch"); };
        h.selectionChanged = [this] { hooks << QStringLiteral("selectionChanged"); };
        h.standardSelection = [this] { hooks << QStringLiteral("standardSelection"); };
        h.resetSelection = [this] { hooks << QStringLiteral("resetSelection"); };
        h.focusSelection = [this] { hooks << QStringLiteral("focusSelection"); };
        panel.setHooks(h);
        panel.resize(500, 600);
        panel.show();
        panel.Initialize();
        panel.setFormat(englishMoney());
        panel.refreshCart();
    }

    // True by default, so the guard lets the selection go unless a test sets this to false.
    bool guardAnswer = true;

    // Scans the model's SKU column, so tests don't depend on row order; returns -1 when no row
    // holds the SKU.
    int rowOf(const QString &sku) const
    {
        orders::CartLinesModel *m = panel.cartModel();
        for (int row = 0; row < m->rowCount(); ++row)
            if (m->index(row, orders::CartLinesModel::SkuColumn).data().toString() == sku)
                return row;
        return -1;
    }

    // Resolves the row on each call instead of keeping it. For an unknown SKU it passes -1 to
    // quantityEditor.
    orders::CartQuantityEditor *editor(const QString &sku) const { return panel.quantityEditor(rowOf(sku)); }
};

/// Waits for the queued edit of a quantity editor to be handled.
void settle()
{
    // Two passes, so that events posted while the first pass handles the queued edit are delivered
    // by the second before the test checks anything.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

} // namespace

/// The cart column of the shop tab driven as a shopper uses it.
class TestCartPanel : public QObject
{
    Q_OBJECT

private slots:
    // Sets the theme once, before any test builds a panel.
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }
    void editsQuantities();
    void refreshReadsLinesAndTotalOnce();
    void clearItem_data();
    void clearItem();
    void clearCartAndSaveToQuicklist();
    void next_data();
    void next();
    void nextWithEmptyCart();
    void pricesHidden_data();
    void pricesHidden();
    void quicklistViewAndAdd();
};

// Traces the total through each edit: 3 × 2.5 + 1 × 4.0 = 11.50. Plus on A gives 4 × 2.5 + 4 =
// 14.00. Minus on B, which is at 1, is refused with a message. Typing 7 gives 17.5 + 4 = 21.50.
// Typing 0 brings a second message and leaves A at 1.
void TestCartPanel::editsQuantities()
{
    testing::CartFixture f;
    QVERIFY(f.setUp());
    f.addCartLine(QStringLiteral("A"), 3, 2.5);
    f.addCartLine(QStringLiteral("B"), 1, 4.0);
    Panel p(f);
    // Checks the model's consistency after every change made during the test and reports any
    // breach as a QtTest failure.
    QAbstractItemModelTester tester(p.panel.cartModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(p.panel.lblTotal->text(), QStringLiteral("Total value : \u20AC 11.50"));
    QCOMPARE(p.panel.cartModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Line Value"));
    QCOMPARE(p.panel.cartModel()->index(p.rowOf(QStringLiteral("A")), 0).data(orders::CartLinesModel::DescriptionRole)
                 .toString(), QStringLiteral("Name A"));
    QVERIFY(p.editor(QStringLiteral("A")));
    QCOMPARE(p.editor(QStringLiteral("A"))->btnPlus->toolTip(), QStringLiteral("Increase Quantity"));

    QTest::mouseClick(p.editor(QStringLiteral("A"))->btnPlus, Qt::LeftButton);
    settle();
    QCOMPARE(f.cart(), (Quantities{{"A", 4}, {"B", 1}}));
    QCOMPARE(p.panel.lblTotal->text(), QStringLiteral("Total value : \u20AC 14.00"));
    QCOMPARE(p.editor(QStringLiteral("A"))->edit->text(), QStringLiteral("4"));

    // B already has quantity 1, so this click must show the message and leave the stored cart as
    // it was.
    QTest::mouseClick(p.editor(QStringLiteral("B"))->btnMinus, Qt::LeftButton);
    settle();
    QCOMPARE(f.promptTexts(QStringLiteral("message")),
             QStringList{QStringLiteral("Quantity must be one or higher, otherwise delete the item.")});
    QCOMPARE(f.cart(), (Quantities{{"A", 4}, {"B", 1}}));

    QLineEdit *edit = p.editor(QStringLiteral("A"))->edit;
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("7"));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    QCOMPARE(f.cart(), (Quantities{{"A", 7}, {"B", 1}}));
    QCOMPARE(f.linePrice(QStringLiteral("A")), 17.5);
    QCOMPARE(p.panel.lblTotal->text(), QStringLiteral("Total value : \u20AC 21.50"));
    // The line stays in editing.
    QCOMPARE(QApplication::focusWidget(), p.editor(QStringLiteral("A"))->edit);

    // Fetches the editor again instead of reusing the pointer from before the last edit.
    edit = p.editor(QStringLiteral("A"))->edit;
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("0"));
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    QCOMPARE(f.promptTexts(QStringLiteral("message")).size(), 2);
    // Zero is rejected like minus at 1, but here the stored quantity ends at 1 rather than keeping
    // the 7 set before.
    QCOMPARE(f.cart(), (Quantities{{"A", 1}, {"B", 1}}));
    QCOMPARE(f.cartFaults(), QStringList());
}

void TestCartPanel::refreshReadsLinesAndTotalOnce()
{
    testing::CartFixture f;
    QVERIFY(f.setUp());
    f.addCartLine(QStringLiteral("A"), 3, 2.5);
    Panel p(f);
    QCOMPARE(p.panel.lblTotal->text(), QStringLiteral("Total value : \u20AC 7.50"));
    // A line written elsewhere: the lines and the total are read once each.
    f.addCartLine(QStringLiteral("B"), 1, 4.0);
    // Counts statements on the connection, so the difference shows that one refresh runs exactly
    // two: one for the lines and one for the total.
    const qint64 before = f.md->MyConnection->statementCount();
    p.panel.refreshCart();
    QCOMPARE(f.md->MyConnection->statementCount() - before, 2);
    QCOMPARE(p.panel.cartModel()->rowCount(), 2);
    QCOMPARE(p.panel.lblTotal->text(), QStringLiteral("Total value : \u20AC 11.50"));
}

void TestCartPanel::clearItem_data()
{
    // In each options string, the character at the fifth position decides whether deleting asks
    // first. An answer of 0 confirms the delete and 1 keeps the line.
    QTest::addColumn<QString>("opties");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("asked, yes") << "0100000000" << 0 << true << true;
    QTest::newRow("asked, no") << "0100000000" << 1 << true << false;
    QTest::newRow("option 5: no question") << "0100100000" << 1 << false << true;
}

void TestCartPanel::clearItem()
{
    QFETCH(QString, opties);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, deleted);
    testing::CartFixture f;
    QVERIFY(f.setUp(QStringLiteral("Shopper"), opties));
    f.answer = [answer](const platform::Prompt &) { return answer; };
    f.addCartLine(QStringLiteral("ONLY"), 2, 3.0);
    Panel p(f);
    // Delete acts on the current index, so a row is made current first.
    p.panel.CartView->setCurrentIndex(p.panel.cartModel()->index(0, 1));
    QTest::mouseClick(p.panel.btnDeleteItem, Qt::LeftButton);
    QCOMPARE(f.promptTexts(QStringLiteral("question")),
             asked ? QStringList{QStringLiteral("Are you sure you want to delete ONLY from your Shoppingcart ?")}
                   : QStringList());
    if (asked)
        QCOMPARE(f.prompts.first().defaultChoice, 1);
    QCOMPARE(f.cart().isEmpty(), deleted);
    // The total follows, the removal of the last line included.
    QCOMPARE(p.panel.lblTotal->text(), deleted ? QStringLiteral("Total Value") : QStringLiteral("Total value : \u20AC 6.00"));
    QCOMPARE(p.panel.cartModel()->rowCount(), deleted ? 0 : 1);

    // On an empty cart the button does nothing.
    f.prompts.clear();
    // With no lines left, a second click raises no prompt at all.
    if (deleted) {
        QTest::mouseClick(p.panel.btnDeleteItem, Qt::LeftButton);
        QCOMPARE(f.prompts.size(), 0);
    }
}

void TestCartPanel::clearCartAndSaveToQuicklist()
{
    testing::CartFixture f;
    QVERIFY(f.setUp());
    f.addCartLine(QStringLiteral("A"), 2, 3.0);
    f.addCartLine(QStringLiteral("B"), 1, 1.0);
    Panel p(f);
    // Saving a filled cart as a quicklist is not offered yet.
    QVERIFY(!p.panel.btnMovetoQuicklist->isEnabled());

    // Answering 1 declines the question, so both lines stay, as the size check shows.
    f.answer = [](const platform::Prompt &) { return 1; };
    QTest::mouseClick(p.panel.btnClearCart, Qt::LeftButton);
    QCOMPARE(f.promptTexts(QStringLiteral("question")),
             QStringList{QStringLiteral("Are you sure you want to empty your shopping cart ?")});
    QCOMPARE(f.prompts.last().defaultChoice, 0);
    QCOMPARE(f.cart().size(), 2);

    // With the answer callback cleared, the clearing goes ahead. The quicklist button is then
    // enabled, and clicking it reports that there is nothing to move.
    f.answer = {};
    QTest::mouseClick(p.panel.btnClearCart, Qt::LeftButton);
    QCOMPARE(f.cart(), Quantities());
    QCOMPARE(p.panel.lblTotal->text(), QStringLiteral("Total Value"));
    QVERIFY(p.panel.btnMovetoQuicklist->isEnabled());
    QTest::mouseClick(p.panel.btnMovetoQuicklist, Qt::LeftButton);
    QCOMPARE(f.promptTexts(QStringLiteral("message")),
             QStringList{QStringLiteral("There is nothing in the cart to move to a quicklist.")});
}

void TestCartPanel::next_data()
{
    QTest::addColumn<double>("minimum");
    QTest::addColumn<int>("stockOfA");
    QTest::addColumn<int>("stockAnswer");
    QTest::addColumn<int>("minimumAnswer");
    QTest::addColumn<bool>("askedMinimum");
    QTest::addColumn<int>("opened");
    QTest::addColumn<Quantities>("cart");

    // Minimum rows: the check is strict, so a 40 minimum against the 40 total asks nothing, while
    // 50 asks. Answer 0 stays in the shop and 1 opens the addresses. Stock rows: a stock of 2 for
    // A is below its quantity of 4, which brings the stock dialog. In the last row, deleting A
    // leaves 10, which is below 50, so the minimum question follows and its answer 0 stops
    // checkout.
    const Quantities full{{"A", 4}, {"B", 1}};  // 4 x 7.5 + 10 = 40
    QTest::newRow("enough, no minimum") << 0.0 << 10 << 2 << 0 << false << 1 << full;
    QTest::newRow("equal to minimum") << 40.0 << 10 << 2 << 0 << false << 1 << full;
    QTest::newRow("below, continue shopping") << 50.0 << 10 << 2 << 0 << true << 0 << full;
    QTest::newRow("below, proceed") << 50.0 << 10 << 2 << 1 << true << 1 << full;
    // The stock answer is the dialog's choice: delete (0), change (1), cancel (2).
    QTest::newRow("short, cancel") << 0.0 << 2 << 2 << 0 << false << 0 << full;
    QTest::newRow("short, change") << 0.0 << 2 << 1 << 0 << false << 1 << Quantities{{"A", 2}, {"B", 1}};
    QTest::newRow("short, delete") << 0.0 << 2 << 0 << 0 << false << 1 << Quantities{{"B", 1}};
    QTest::newRow("no stock, change deletes") << 0.0 << 0 << 1 << 0 << false << 1 << Quantities{{"B", 1}};
    QTest::newRow("short, delete, then below minimum") << 50.0 << 2 << 0 << 0 << true << 0 << Quantities{{"B", 1}};
}

void TestCartPanel::next()
{
    QFETCH(double, minimum);
    QFETCH(int, stockOfA);
    QFETCH(int, stockAnswer);
    QFETCH(int, minimumAnswer);
    QFETCH(bool, askedMinimum);
    QFETCH(int, opened);
    QFETCH(Quantities, cart);

    testing::CartFixture f;
    QVERIFY(f.setUp());
    // The parameter row has ID 3, the region Panel sets. The minimumorderkost value is the
    // subcharge quoted in the question.
    f.tdb.insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), 3},
                                                        {QStringLiteral("minimumorder"), minimum},
                                                        {QStringLiteral("minimumorderkost"), 7.5}});
    // Reopened so that the row just inserted is read.
    f.md->dbParameters->open();
    f.addProduct(QStringLiteral("A"), 3, stockOfA, 7.5);
    f.addProduct(QStringLiteral("B"), 3, 10, 10.0);
    f.addCartLine(QStringLiteral("A"), 4, 7.5);
    f.addCartLine(QStringLiteral("B"), 1, 10.0);
    // Captures the fetched row values by reference and picks the answer by prompt kind. Every
    // prompt that isn't the stock dialog gets minimumAnswer.
    f.answer = [&](const platform::Prompt &prompt) {
        // The dialog's choices: delete (0), change (1), cancel (2).
        if (prompt.kind == QLatin1String("insufficientStock"))
            return stockAnswer;
        return minimumAnswer;
    };
    Panel p(f);
    QTest::mouseClick(p.panel.btnCheckOut, Qt::LeftButton);
    QCOMPARE(p.addressesOpened, opened);
    QCOMPARE(f.cart(), cart);
    QCOMPARE(f.cartFaults(), QStringList());
    const QStringList questions = f.promptTexts(QStringLiteral("question"));
    QCOMPARE(questions.size(), askedMinimum ? 1 : 0);
    if (askedMinimum) {
        QCOMPARE(questions.first(), QStringLiteral("Your order is below the minimumorder amount (\u20AC 50.00), a "
                                                   "subcharge of \u20AC 7.50 will be added. Do you want to proceed "
                                                   "or continue shopping ?"));
        QCOMPARE(f.prompts.last().choices, (QStringList{"Continue Shopping", "Proceed"}));
        QCOMPARE(f.prompts.last().defaultChoice, 0);
    }
    // Only a short stock for A brings the stock dialog and leaves one row in OutOfStock.
    QCOMPARE(f.promptTexts(QStringLiteral("insufficientStock")).size(), stockOfA < 4 ? 1 : 0);
    QCOMPARE(f.md->OutOfStock->rowCount(), stockOfA < 4 ? 1 : 0);
    // The grid shows what is stored.
    QCOMPARE(p.panel.cartModel()->rowCount(), cart.size());
}

// An empty cart goes straight to the addresses with no prompt, even against a 500 minimum.
void TestCartPanel::nextWithEmptyCart()
{
    testing::CartFixture f;
    QVERIFY(f.setUp());
    f.tdb.insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), 3},
                                                        {QStringLiteral("minimumorder"), 500.0}});
    f.md->dbParameters->open();
    Panel p(f);
    QTest::mouseClick(p.panel.btnCheckOut, Qt::LeftButton);
    QCOMPARE(p.addressesOpened, 1);
    QCOMPARE(f.prompts.size(), 0);
}

void TestCartPanel::pricesHidden_data()
{
    // Either a sixth options character of 1 or the role "Shopper NoStock" hides both the total and
    // the line value column.
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("opties");
    QTest::addColumn<bool>("hidden");
    QTest::newRow("shown") << "Shopper" << "0100000000" << false;
    QTest::newRow("option 6") << "Shopper" << "0100010000" << true;
    QTest::newRow("no stock role") << "Shopper NoStock" << "0100000000" << true;
}

void TestCartPanel::pricesHidden()
{
    QFETCH(QString, role);
    QFETCH(QString, opties);
    QFETCH(bool, hidden);
    testing::CartFixture f;
    QVERIFY(f.setUp(role, opties));
    Panel p(f);
    // isVisible is meaningful here only because Panel has shown the panel.
    QCOMPARE(p.panel.lblTotal->isVisible(), !hidden);
    QCOMPARE(p.panel.CartView->isColumnHidden(orders::CartLinesModel::LineValueColumn), hidden);
}

void TestCartPanel::quicklistViewAndAdd()
{
    testing::CartFixture f;
    QVERIFY(f.setUp());
    f.addProduct(QStringLiteral("P1"), 3, 10, 2.0);
    f.addProduct(QStringLiteral("P2"), 3, 10, 3.0);
    f.makeSelection();
    // The "Y" list has no lines and the "N" list has two. The selector holds two entries, with "b
    // once" second.
    const int empty = f.addQuicklist(QStringLiteral("a empty"), QStringLiteral("Y"), {});
    const int once = f.addQuicklist(QStringLiteral("b once"), QStringLiteral("N"),
                                    {{QStringLiteral("P1"), 2}, {QStringLiteral("P2"), 1}});
    Panel p(f);
    QComboBox *select = p.panel.QuickListSelect;
    QCOMPARE(select->count(), 2);
    QCOMPARE(select->itemText(1), QStringLiteral("b once"));
    QVERIFY(p.panel.btnMovetoQuicklist->isVisible());
    QVERIFY(!p.panel.btnQuickListClear->isVisible());

    // Entering the selector asks the guard; No sends the focus back.
    p.panel.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&p.panel));
    // When the guard answers no, focusSelection runs. When it answers yes, clearSearch runs.
    p.guardAnswer = false;
    select->setFocus();
    QCOMPARE(p.hooks, (QStringList{"guard", "focusSelection"}));
    p.hooks.clear();
    p.guardAnswer = true;
    // Focus is moved away first, so the next setFocus is a fresh focus-in.
    p.panel.btnCheckOut->setFocus();
    select->setFocus();
    QCOMPARE(p.hooks, (QStringList{"guard", "clearSearch"}));
    p.hooks.clear();

    select->setCurrentIndex(select->findData(empty));
    // setCurrentIndex does not emit activated, so the test emits it as a user's pick would.
    emit select->activated(select->currentIndex());
    QCOMPARE(f.promptTexts(QStringLiteral("message")), QStringList{QStringLiteral("Quicklist is empty....")});
    // Picking the empty list only shows a message and leaves no list chosen.
    QCOMPARE(p.panel.chosenQuicklist(), 0);

    select->setCurrentIndex(select->findData(once));
    emit select->activated(select->currentIndex());
    QCOMPARE(p.panel.chosenQuicklist(), once);
    // Choosing a list copies its lines into the picks. The clear button then replaces the save
    // button, and selectionChanged fires.
    QCOMPARE(f.picks(), (Quantities{{"P1", 2}, {"P2", 1}}));
    QCOMPARE(f.md->dbCartSelection->rowCount(), 2);
    QVERIFY(p.panel.btnQuickListClear->isVisible());
    QVERIFY(!p.panel.btnMovetoQuicklist->isVisible());
    QCOMPARE(p.hooks, QStringList{"selectionChanged"});
    p.hooks.clear();

    // Adding moves the picks into the cart, giving 2 × 2.0 + 1 × 3.0 = 7.00, and empties the
    // picks.
    QTest::mouseClick(p.panel.btnAddtoCart, Qt::LeftButton);
    QCOMPARE(f.cart(), (Quantities{{"P1", 2}, {"P2", 1}}));
    QCOMPARE(f.picks(), Quantities());
    QCOMPARE(p.panel.cartModel()->rowCount(), 2);
    QCOMPARE(p.panel.lblTotal->text(), QStringLiteral("Total value : \u20AC 7.00"));
    // The one-use list is gone, from the database and from the selector.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists WHERE id = ?"), {once}).toInt(), 0);
    // The selector drops the used list and has no current entry. standardSelection then
    // resetSelection run, in that order.
    QCOMPARE(select->count(), 1);
    QCOMPARE(select->currentIndex(), -1);
    QCOMPARE(f.md->dbQuickLists->rowCount(), 1);
    QCOMPARE(p.panel.chosenQuicklist(), 0);
    QVERIFY(!p.panel.btnQuickListClear->isVisible());
    QVERIFY(p.panel.btnMovetoQuicklist->isVisible());
    QCOMPARE(p.hooks, (QStringList{"standardSelection", "resetSelection"}));
}

QTEST_MAIN(TestCartPanel)
#include "tst_cartpanel.moc"
