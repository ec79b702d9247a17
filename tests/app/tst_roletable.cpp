/*
 * Tests roleEffects, applyRoleEffects and roleHas against a window that carries the main window's
 * menu command and button names. For each role row, roles builds a fresh Window, gets the role's
 * effects, applies them, and then checks every command and button against the row's hidden and
 * disabled lists. Any control that is not listed must keep its design state.
 * missingControlsAreReported applies the Viewer effects to an empty window and expects the names
 * it could not find to come back. Role texts are matched exactly, as the lowercase and
 * trailing-blank rows show.
 */
#include "app/RoleTable.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

using namespace app;

namespace {

// These are the object names of the menu actions, in menu order. N4 becomes a separator rather
// than an action, but it still carries its name so the role effects can find it and hide it.
const QStringList MenuItems{"Createnew1", "SearchOrders1", "Quicklists1", "CheckOut1", "Addresses2",
                            "Categories1", "Users1", "Products1", "N4", "SKUconversionlist1",
                            "CustomerDetails1", "RepopulateContacts1", "Externalproductsreport1"};
const QStringList Buttons{"btnShop", "btnProducts", "btnOrders", "btnQuicklists", "btnAddresses",
                          "btnCategories", "btnUsers", "btnOptions", "btnHelp", "btnExit"};
// These items are hidden on the design. Every row except the administrator's expects them hidden,
// so roles that leave them alone still list them.
const QStringList AdminItems{"N4", "SKUconversionlist1", "CustomerDetails1", "RepopulateContacts1",
                             "Externalproductsreport1"};

/// A window with the main window's named commands and buttons, the admin
/// items hidden as on the design.
struct Window {
    QMainWindow window;
    Window()
    {
        QMenu *menu = window.menuBar()->addMenu("Data");
        for (const QString &name : MenuItems) {
            // A separator is itself a QAction, so naming it and setting its visibility work the
            // same as for the other commands.
            QAction *a = name == "N4" ? menu->addSeparator() : menu->addAction(name);
            a->setObjectName(name);
            a->setVisible(!AdminItems.contains(name));
        }
        auto *central = new QWidget(&window);
        // The buttons are parented to central, which the window owns after setCentralWidget, so
        // nothing here is deleted by hand.
        for (const QString &name : Buttons)
            (new QPushButton(name, central))->setObjectName(name);
        window.setCentralWidget(central);
    }
    QAction *action(const QString &n) { return window.findChild<QAction *>(n); }
    QPushButton *button(const QString &n) { return window.findChild<QPushButton *>(n); }
    // The action lookup runs first and the button lookup second. For a button, isHidden is used
    // rather than isVisible because the window is never shown, so isVisible would report false for
    // every button.
    bool visible(const QString &n)
    {
        if (QAction *a = action(n))
            return a->isVisible();
        return !button(n)->isHidden();
    }
    bool enabled(const QString &n)
    {
        if (QAction *a = action(n))
            return a->isEnabled();
        return button(n)->isEnabled();
    }
};

} // namespace

/// The role table on a window: per role, which commands and buttons end up
/// hidden or disabled; everything else keeps its design state.
class TestRoleTable : public QObject
{
    Q_OBJECT

private slots:
    void roles_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("hidden");
        QTest::addColumn<QStringList>("disabled");
        QTest::addColumn<bool>("functionTwice");

        // Shopper-like roles hide the Categories and Users buttons, the Categories command and the
        // admin items, and disable only the Users command.
        const QStringList shopperHidden = QStringList{"btnCategories", "btnUsers", "Categories1"} + AdminItems;
        const QStringList shopperDisabled{"Users1"};
        // The hidden list is empty, so the admin items, which are hidden on the design, must be
        // made visible by this role's effects.
        QTest::newRow("Shop Administrator") << "Shop Administrator" << QStringList{} << QStringList{} << false;
        // Viewer is the only row that expects functionTwice to be true.
        QTest::newRow("Viewer") << "Viewer" << QStringList{"btnCategories", "btnUsers"} + AdminItems
                                << QStringList{"btnShop", "btnQuicklists", "btnAddresses", "Createnew1",
                                               "Quicklists1", "CheckOut1", "Addresses2", "Categories1", "Users1"}
                                << true;
        for (const char *role : {"Shopper", "Shopper Express", "Shopper NoStock", "Shopper Requests",
                                 "Limited Shopper", "Region Manager", "Warehouse Admin"})
            QTest::newRow(role) << role << shopperHidden << shopperDisabled << false;
        // A test row needs a name, so the empty role is listed as "no role". These roles leave
        // every control at its design state.
        for (const char *role : {"Manager", "Kesto Employee", "Kesto Management", ""})
            QTest::newRow(role[0] ? role : "no role") << role << AdminItems << QStringList{} << false;
        // Exact texts: another letter case is another role.
        QTest::newRow("viewer in small letters") << "viewer" << AdminItems << QStringList{} << false;
        QTest::newRow("shopper in small letters") << "shopper" << AdminItems << QStringList{} << false;
        QTest::newRow("shop administrator in small letters") << "shop administrator" << AdminItems << QStringList{}
                                                             << false;
        // A trailing blank makes the text a different role, which falls back to the design state.
        QTest::newRow("region manager with a blank") << "Region Manager " << AdminItems << QStringList{} << false;
    }

    void roles()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, hidden);
        QFETCH(QStringList, disabled);
        QFETCH(bool, functionTwice);

        Window w;
        const RoleEffects effects = roleEffects(role);
        QCOMPARE(effects.functionTwice, functionTwice);
        // An empty list means every control named by the effects was found in the window.
        QCOMPARE(applyRoleEffects(w.window, effects), QStringList{});
        for (const QString &name : MenuItems + Buttons) {
            // The control name is given as the failure message so that a mismatch says which
            // control broke.
            QVERIFY2(w.visible(name) == !hidden.contains(name), qPrintable(name));
            // A hidden action reports itself disabled whatever it was set to.
            if (w.visible(name))
                QVERIFY2(w.enabled(name) == !disabled.contains(name), qPrintable(name));
        }
    }

    void missingControlsAreReported()
    {
        QMainWindow bare;
        const QStringList missing = applyRoleEffects(bare, roleEffects("Viewer"));
        QVERIFY(missing.contains("btnShop"));
        QVERIFY(missing.contains("Users1"));
    }

    void roleParts_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("part");
        QTest::addColumn<bool>("has");
        QTest::newRow("Limited Shopper has Limited") << "Limited Shopper" << "Limited" << true;
        QTest::newRow("Region Manager has Manager") << "Region Manager" << "Manager" << true;
        QTest::newRow("Shopper Express has Shopper") << "Shopper Express" << "Shopper" << true;
        QTest::newRow("letter case counts") << "limited shopper" << "Limited" << false;
    }

    void roleParts()
    {
        QFETCH(QString, role);
        QFETCH(QString, part);
        QFETCH(bool, has);
        // roleHas finds the part inside the role text, and the last row shows that the match is
        // case-sensitive.
        QCOMPARE(roleHas(role, part), has);
    }
};

QTEST_MAIN(TestRoleTable)
#include "tst_roletable.moc"
