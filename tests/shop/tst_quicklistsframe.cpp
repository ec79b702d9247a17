/*
 * Tests the quicklists tab TfrmQuickLists, its edit-name and move-to-quicklist dialogs, and the
 * shop's save button, all driven by clicks. Lists sets up a shopper with two products, two
 * quicklists and requeried datasets, and Tab shows and initialises a frame over that data module.
 * whenShown waits until a dialog of a given type is the active modal widget and then runs a
 * scripted step inside it. Questions and messages go through the fixture's prompt hook: f.answer
 * answers them, and f.prompts records them.
 */
#include "shop/QuickListsFrame.h"

#include "shop/CartPanel.h"
#include "shop/QuickListDialogs.h"
#include "shop/QuickListLogic.h"
#include "shop/ShoppingCartFrame.h"
#include "ui/common/CurrentTheme.h"

#include "CartFixture.h"
#include "ShopFixture.h"
#include "support/ModalGuard.h"
#include "support/TestTheme.h"

#include "ui/common/LimitedEditors.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using orders::TfrmQuickLists;
using testing::CartFixture;

namespace {

// This posts a zero-delay timer. If the active modal widget is a T, it runs step on it; otherwise
// it posts itself again, so it retries on each event-loop pass. It must be called before the call
// that opens the dialog, since that call blocks in the dialog's own loop.
template <typename T>
void whenShown(std::function<void(T *)> step)
{
    QTimer::singleShot(0, [step] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()))
            step(dialog);
        else
            whenShown<T>(step);
    });
}

/// Two quicklists of the shopper (listed by name: "a Once" before "b Kept")
/// and the products A and B of region 3 with the picks made as at login.
struct Lists {
    // once and kept hold the ids of the two quicklists after setUp.
    CartFixture f;
    int once = 0;
    int kept = 0;

    // opties is the option string given to the fixture; deleteLine changes its fifth character to
    // test option 5.
    bool setUp(const QString &opties = QStringLiteral("0100000000"))
    {
        if (!f.setUp(QStringLiteral("Shopper"), opties))
            return false;
        // Products A and B, priced 2.0 and 3.0. The selection is made before login, as the login
        // does it.
        f.addProduct(QStringLiteral("A"), 3, 10, 2.0);
        f.addProduct(QStringLiteral("B"), 3, 10, 3.0);
        f.makeSelection();
        f.logIn();
        // kept is added first and so gets the lower id, but "a Once" sorts before it by name.
        kept = f.addQuicklist(QStringLiteral("b Kept"), QStringLiteral("Y"),
                              {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}});
        once = f.addQuicklist(QStringLiteral("a Once"), QStringLiteral("N"), {{QStringLiteral("B"), 5}});
        // The datasets are requeried after the direct inserts so that they hold the new lists,
        // filtered to this user.
        f.md->dbQuickLists->setParamAndRequery(QStringLiteral("user"), f.userId);
        f.md->dbQuickListItems->requery();
        return true;
    }

    /// Focuses a quicklist in the tab's grid, as a click does.
    void focus(TfrmQuickLists &frame, int id)
    {
        // This finds the dataset row with the id and makes the same row current in the frame's
        // list model. It relies on the model showing the dataset's rows in the same order.
        data::Dataset *lists = f.md->dbQuickLists;
        for (int row = 0; row < lists->rowCount(); ++row)
            if (lists->value(row, lists->fieldIndex(QStringLiteral("id"))).toInt() == id)
                frame.QuicklistView->setCurrentIndex(frame.listModel()->index(row, 0));
    }

    QStringList lines(int id) const
    {
        QStringList out;
        QSqlQuery q(f.tdb.db());
        // SKUs of one list in line order.
        q.prepare(QStringLiteral("SELECT sku FROM jos_qel_quicklists_items WHERE id = ? ORDER BY line"));
        q.addBindValue(id);
        q.exec();
        while (q.next())
            out << q.value(0).toString();
        return out;
    }

    QString name(int id) const
    {
        // For a deleted list, the tests expect this to read back as an empty string.
        return f.tdb.scalar(QStringLiteral("SELECT description FROM jos_qel_quicklists WHERE id = ?"), {id}).toString();
    }
};

// Resizes and shows the frame, then calls Initialize, in that order.
struct Tab {
    TfrmQuickLists frame;
    explicit Tab(Lists &l)
        : frame(*l.f.md)
    {
        frame.resize(900, 600);
        frame.show();
        frame.Initialize();
    }
};

} // namespace

/// The quicklists tab, its two dialogs and the shop's "Save to Quicklist",
/// driven as a shopper uses them.
class TestQuickListsFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }

    void showsListsAndTheirLines()
    {
        Lists l;
        QVERIFY(l.setUp());
        Tab tab(l);
        TfrmQuickLists &frame = tab.frame;
        // Both testers report through QtTest, so a rule broken by either model fails the slot.
        QAbstractItemModelTester lists(frame.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QAbstractItemModelTester items(frame.itemModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(frame.cxLabel1->text(), QStringLiteral("QuickLists"));
        QCOMPARE(frame.cxLabel2->text(), QStringLiteral("Content"));
        QCOMPARE(frame.btnDeleteQuicklist->text(), QStringLiteral("Delete selected Quicklist"));
        QCOMPARE(frame.cxButton1->text(), QStringLiteral("Edit Name"));
        QCOMPARE(frame.btnDeleteLines->text(), QStringLiteral("Delete selected item"));
        QAbstractItemModel *m = frame.listModel();
        QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name Quicklist"));
        QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Permanent"));
        // Row 0 is "a Once" because lists show sorted by name. permanent shows as a check state,
        // unchecked for N and checked for Y.
        QCOMPARE(m->index(0, 0).data().toString(), QStringLiteral("a Once"));
        QCOMPARE(m->index(0, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        QCOMPARE(m->index(1, 1).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // Focusing the kept list loads its lines A and B into the item model.
        l.focus(frame, l.kept);
        QAbstractItemModel *lines = frame.itemModel();
        QCOMPARE(lines->rowCount(), 2);
        QCOMPARE(lines->index(1, 0).data().toString(), QStringLiteral("B"));
        QCOMPARE(lines->index(1, 1).data().toInt(), 2);
        // The item model gives the product name under DescriptionRole and centres the quantity
        // column.
        QCOMPARE(lines->index(1, 0).data(orders::QuickListItemsModel::DescriptionRole).toString(),
                 QStringLiteral("Name B"));
        QVERIFY(lines->index(1, 1).data(Qt::TextAlignmentRole).toInt() & Qt::AlignHCenter);
    }

    /// "Delete selected item": asked (default No) unless option 5 is set.
    void deleteLine_data()
    {
        QTest::addColumn<QString>("opties");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QStringList>("left");
        const QStringList question{QStringLiteral("Are you sure you want to delete B from this Quicklist ?")};
        // Answer 0 means Yes and 1 means No. With option 5 set, no question is asked, so B is
        // deleted even though the answer is 1.
        QTest::newRow("asked, yes") << "0100000000" << 0 << question << QStringList{"A"};
        QTest::newRow("asked, no") << "0100000000" << 1 << question << QStringList{"A", "B"};
        QTest::newRow("option 5: not asked") << "0100100000" << 1 << QStringList() << QStringList{"A"};
    }
    void deleteLine()
    {
        QFETCH(QString, opties);
        QFETCH(int, answer);
        QFETCH(QStringList, asked);
        QFETCH(QStringList, left);
        Lists l;
        QVERIFY(l.setUp(opties));
        Tab tab(l);
        l.focus(tab.frame, l.kept);
        // Row 1 is line B, so the question names B.
        tab.frame.QuickListItemView->setCurrentIndex(tab.frame.itemModel()->index(1, 0));
        l.f.answer = [answer](const platform::Prompt &) { return answer; };
        QTest::mouseClick(tab.frame.btnDeleteLines, Qt::LeftButton);
        QCOMPARE(l.f.promptTexts(QStringLiteral("question")), asked);
        if (!asked.isEmpty())
            QCOMPARE(l.f.prompts.last().defaultChoice, 1);
        QCOMPARE(l.lines(l.kept), left);
        QCOMPARE(tab.frame.itemModel()->rowCount(), left.size());
    }

    /// "Delete selected Quicklist": asked (default No); Yes removes the
    /// list with its lines, and a shop that shows it leaves it.
    void deleteList()
    {
        Lists l;
        QVERIFY(l.setUp());
        // A cart panel over the same data module shows the kept list, so the slot can check what
        // the delete does to a shop that shows it.
        orders::CartPanel panel(*l.f.md);
        QStringList hooks;
        orders::ShopSelectionHooks h;
        // The hook records each call to standardSelection, so the slot can check that the shop
        // fell back to it once.
        h.standardSelection = [&hooks] { hooks << QStringLiteral("standardSelection"); };
        panel.setHooks(h);
        panel.setRegion(3);
        panel.Initialize();
        panel.QuickListSelectChange(panel.QuickListSelect->findData(l.kept));
        QCOMPARE(panel.chosenQuicklist(), l.kept);

        Tab tab(l);
        l.focus(tab.frame, l.kept);
        // Answer 1, No, keeps the list with both lines.
        l.f.answer = [](const platform::Prompt &) { return 1; };
        QTest::mouseClick(tab.frame.btnDeleteQuicklist, Qt::LeftButton);
        QCOMPARE(l.f.promptTexts(QStringLiteral("question")),
                 QStringList{QStringLiteral("Are you sure you want to delete this Quicklist ?")});
        QCOMPARE(l.f.prompts.last().defaultChoice, 1);
        QCOMPARE(l.lines(l.kept).size(), 2);

        // With the answer hook cleared, the second click must delete the list.
        l.f.answer = {};
        QTest::mouseClick(tab.frame.btnDeleteQuicklist, Qt::LeftButton);
        QCOMPARE(l.name(l.kept), QString());
        QVERIFY(l.lines(l.kept).isEmpty());
        QCOMPARE(l.lines(l.once), QStringList{"B"});
        QCOMPARE(tab.frame.listModel()->rowCount(), 1);
        // The shop's selector is emptied and the shop shows its own selection again.
        QCOMPARE(panel.QuickListSelect->currentIndex(), -1);
        // After the delete the selector keeps one entry, has nothing current, and no quicklist is
        // chosen.
        QCOMPARE(panel.QuickListSelect->count(), 1);
        QCOMPARE(panel.chosenQuicklist(), 0);
        QCOMPARE(hooks, QStringList{QStringLiteral("standardSelection")});
        // The clear button is hidden once no quicklist is chosen.
        QVERIFY(!panel.btnQuickListClear->isVisibleTo(&panel));
    }

    /// "Edit Name": "Save" writes the text as typed (also empty); "Cancel"
    /// writes the unchanged name back.
    void editName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("save");
        QTest::addColumn<QString>("stored");
        // Save stores the text as typed, including a trailing blank or nothing. Cancel leaves "b
        // Kept".
        QTest::newRow("renamed") << "Spring " << true << "Spring ";
        QTest::newRow("emptied") << "" << true << "";
        QTest::newRow("cancelled") << "Spring" << false << "b Kept";
    }
    void editName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, save);
        QFETCH(QString, stored);
        Lists l;
        QVERIFY(l.setUp());
        Tab tab(l);
        l.focus(tab.frame, l.kept);
        testing::ModalGuard guard;
        QString shown;
        // The step reads the pre-filled name and checks the labels and that the character limit
        // equals QuickListNameWidth. It then retypes the text and clicks Save (cxButton1) or
        // Cancel (cxButton2).
        whenShown<orders::TdlgEditQuickListDescription>([&](orders::TdlgEditQuickListDescription *d) {
            shown = d->DescriptionEdit->text();
            QCOMPARE(d->lblTitle->text(), QStringLiteral("Edit Quicklist Description"));
            QCOMPARE(d->lblDescription->text(), QStringLiteral("Description :"));
            QCOMPARE(ui::characterLimit(d->DescriptionEdit), orders::QuickListNameWidth);
            d->DescriptionEdit->clear();
            QTest::keyClicks(d->DescriptionEdit, typed);
            QTest::mouseClick(save ? d->cxButton1 : d->cxButton2, Qt::LeftButton);
        });
        QTest::mouseClick(tab.frame.cxButton1, Qt::LeftButton);
        QCOMPARE(shown, QStringLiteral("b Kept"));
        QCOMPARE(l.name(l.kept), stored);
        // The lists dataset's current row must show the stored name too, without a requery here.
        QCOMPARE(l.f.md->dbQuickLists->value(QStringLiteral("description")).toString(), stored);
    }

    /// The save dialog: the name messages keep it open; a valid name and
    /// "Move" store a one-use list and empty the cart; "Back" writes nothing.
    void moveCartDialog()
    {
        Lists l;
        QVERIFY(l.setUp());
        // The cart lines are made as B then A, to show that numbering follows SKU order.
        l.f.addCartLine(QStringLiteral("B"), 4, 3.0);
        l.f.addCartLine(QStringLiteral("A"), 1, 2.0);
        // Foo exists so that typing " Foo" is refused as a taken name.
        l.f.addQuicklist(QStringLiteral("Foo"), QStringLiteral("Y"), {});
        l.f.md->dbQuickLists->requery();
        l.f.md->dbShoppingCart->setParamAndRequery(QStringLiteral("user"), l.f.userId);
        QWidget owner;
        testing::ModalGuard guard;
        QStringList seen;
        whenShown<orders::TdlgMoveToQuickList>([&](orders::TdlgMoveToQuickList *d) {
            // seen holds the title, then cxButton4, cxButton2 and cxButton1, then the checkbox and
            // cxButton3, in the order compared below.
            seen << d->lblTitle->text() << d->cxButton4->text() << d->cxButton2->text() << d->cxButton1->text()
                 << d->cxCheckBox1->text() << d->cxButton3->text();
            // The checkbox starts checked. The view lists three quicklists: the two from setUp
            // plus Foo.
            QVERIFY(d->cxCheckBox1->isChecked());
            QCOMPARE(d->QuicklistView->model()->rowCount(), 3);
            // " Foo" matches Foo after trimming, so cxButton4 gets the taken message. Blanks only
            // then get the missing message, and the dialog stays open.
            QTest::keyClicks(d->DescriptionEdit, QStringLiteral(" Foo"));
            QTest::mouseClick(d->cxButton4, Qt::LeftButton);
            d->DescriptionEdit->clear();
            QTest::keyClicks(d->DescriptionEdit, QStringLiteral("   "));
            QTest::mouseClick(d->cxButton2, Qt::LeftButton);
            QVERIFY(d->isVisible());
            d->DescriptionEdit->clear();
            QTest::keyClicks(d->DescriptionEdit, QStringLiteral("Weekly"));
            // Unchecking makes the list one-use, stored with permanent 'N'; cxButton1 then moves
            // the cart.
            d->cxCheckBox1->setChecked(false);
            QTest::mouseClick(d->cxButton1, Qt::LeftButton);
        });
        orders::MoveCartToQuickList(&owner, *l.f.md);

        QCOMPARE(seen, (QStringList{"Save / Move Cart to Quicklist",
                                    "Save with selected Quantities (Shoppingcart kept)",
                                    "Save without Quantities (Shoppingcart kept)",
                                    "Move with selected Quantities (Shoppingcart emptied)",
                                    "Keep permanent (Otherwise deleted after one time use.)", "Back"}));
        // The two name messages appear in the order they were triggered.
        QCOMPARE(l.f.promptTexts(QStringLiteral("message")),
                 (QStringList{orders::QuickListTexts::nameTaken(), orders::QuickListTexts::nameMissing()}));
        const int weekly = l.f.tdb.scalar(QStringLiteral("SELECT id FROM jos_qel_quicklists WHERE description = "
                                                         "'Weekly' AND permanent = 'N'")).toInt();
        QVERIFY(weekly > 0);
        // Numbered in the cart's order, by SKU, not in the order the lines were made.
        QCOMPARE(l.lines(weekly), (QStringList{"A", "B"}));
        // The cart is empty in the table and in its dataset, and the lists dataset can find the
        // new list.
        QVERIFY(l.f.cart().isEmpty());
        QCOMPARE(l.f.md->dbShoppingCart->rowCount(), 0);
        QVERIFY(l.f.md->dbQuickLists->locate(QStringLiteral("id"), weekly));

        // "Back": nothing written.
        l.f.addCartLine(QStringLiteral("A"), 1, 2.0);
        // The list count before "Back", which must not change.
        const int before = l.f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists")).toInt();
        whenShown<orders::TdlgMoveToQuickList>([](orders::TdlgMoveToQuickList *d) {
            QTest::keyClicks(d->DescriptionEdit, QStringLiteral("Never"));
            QTest::mouseClick(d->cxButton3, Qt::LeftButton);
        });
        orders::MoveCartToQuickList(&owner, *l.f.md);
        QCOMPARE(l.f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists")).toInt(), before);
        QCOMPARE(l.f.cart().size(), 1);
    }

    /// The shop's "Save to Quicklist" with a filled cart opens the dialog,
    /// and the saved list appears in the shop's selector.
    void shopSavesTheCart()
    {
        testing::ShopFixture f;
        QVERIFY(f.setUp());
        const int pens = f.addCategory(1, QStringLiteral("Pens"), 0, 1);
        f.addProduct({"OV1", "Pen blue", 1, pens, 10, 6, 2.5, "Y", 1, true});
        // Anna's cart row is written directly: 6 at 2.5, with a line price of 15.0.
        const int user = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), 1);
        f.logIn(QStringLiteral("anna"));
        QVERIFY(f.makeUserSelection());
        f.tdb.insert(QStringLiteral("jos_qel_shoppingcart"),
                     {{QStringLiteral("user_id"), user}, {QStringLiteral("sku"), QStringLiteral("OV1")},
                      {QStringLiteral("description"), QStringLiteral("Pen blue")}, {QStringLiteral("quantity"), 6},
                      {QStringLiteral("item_price"), 2.5}, {QStringLiteral("line_price"), 15.0}});
        // The shop is built for the same region as the product, then set to non-compact and
        // initialised, which enables the save button with the cart filled.
        orders::TfrmShoppingCart shop(*f.md);
        shop.setRegion(1);
        shop.setCompact(false);
        shop.Initialize();
        orders::CartPanel *cart = shop.cartPanel();
        QVERIFY(cart->btnMovetoQuicklist->isEnabled());

        testing::ModalGuard guard;
        whenShown<orders::TdlgMoveToQuickList>([](orders::TdlgMoveToQuickList *d) {
            QTest::keyClicks(d->DescriptionEdit, QStringLiteral("Pens"));
            // cxButton4 saves with quantities and keeps the cart, so the cart row stays and the
            // saved line keeps quantity 6.
            QTest::mouseClick(d->cxButton4, Qt::LeftButton);
        });
        QTest::mouseClick(cart->btnMovetoQuicklist, Qt::LeftButton);

        // The new list appears in the shop's selector without any further call from the test.
        QVERIFY(cart->QuickListSelect->findText(QStringLiteral("Pens")) >= 0);
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_shoppingcart")).toInt(), 1);
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT quantity FROM jos_qel_quicklists_items WHERE sku = 'OV1'")).toInt(),
                 6);
    }
};

QTEST_MAIN(TestQuickListsFrame)
#include "tst_quicklistsframe.moc"
