/*
 * Describes the main menu as fixed tables and turns them into Qt actions. subMenus gives the bar's
 * submenus in order, menuEntries gives the items that go into them by submenu objectName, and
 * buttonCommands maps navigation buttons to item names. buildMainMenu creates the submenus first
 * so each entry can find its menu, then makes one action per entry; buildFunctionKeys adds twelve
 * key-only actions. Every action is parented to and added to the owner widget, so the returned map
 * and list stay valid as long as that widget lives.
 */
#include "app/CommandTable.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace app {

// A function-local static, so the list is built once, on first call. The first string of each pair
// is the objectName that menu entries refer to, the second the visible caption, and list order is
// the order on the bar.
const QList<QPair<QString, QString>> &subMenus()
{
    static const QList<QPair<QString, QString>> m{
        {QStringLiteral("General1"), QStringLiteral("General")},
        {QStringLiteral("Processing1"), QStringLiteral("Processing")},
        {QStringLiteral("Reports1"), QStringLiteral("Reports")},
        {QStringLiteral("Data1"), QStringLiteral("Data")},
    };
    return m;
}

// Entries are added in this order, so the order inside each submenu is the order here. The fields
// after the caption are hidden, separator and shortcut, in MenuEntry's order.
const QList<MenuEntry> &menuEntries()
{
    // These names repeat the first strings of subMenus; buildMainMenu looks each entry's submenu
    // up by them.
    static const QString general = QStringLiteral("General1");
    static const QString processing = QStringLiteral("Processing1");
    static const QString reports = QStringLiteral("Reports1");
    static const QString dataMenu = QStringLiteral("Data1");
    // N4 is a hidden separator with no caption. Help has an empty menu, so buildMainMenu puts it
    // straight on the bar, after the four submenus.
    static const QList<MenuEntry> e{
        {general, QStringLiteral("Info1"), QStringLiteral("Info"), false, false, {}},
        {general, QStringLiteral("PrinterSetup1"), QStringLiteral("Printer Setup"), false, false, {}},
        {general, QStringLiteral("Options1"), QStringLiteral("Options"), false, false, {}},
        {general, QStringLiteral("Exit1"), QStringLiteral("Exit"), false, false, QKeySequence(Qt::ALT | Qt::Key_X)},
        {processing, QStringLiteral("Createnew1"), QStringLiteral("Shop"), false, false, {}},
        {processing, QStringLiteral("SearchOrders1"), QStringLiteral("Search Orders"), false, false, {}},
        {processing, QStringLiteral("Quicklists1"), QStringLiteral("Quicklists"), false, false, {}},
        {processing, QStringLiteral("CheckOut1"), QStringLiteral("CheckOut"), true, false, {}},
        {processing, QStringLiteral("ShipReservation1"), QStringLiteral("Ship Reservation"), true, false, {}},
        {reports, QStringLiteral("StockList1"), QStringLiteral("Stocklist"), false, false, {}},
        {reports, QStringLiteral("Top10products1"), QStringLiteral("Product Ranking"), false, false, {}},
        {reports, QStringLiteral("ProductOrderdetail1"), QStringLiteral("Product-Order detail"), false, false, {}},
        {reports, QStringLiteral("NewProductSKURequestsandstatuses1"),
         QStringLiteral("New Product (SKU) Requests and statuses"), true, false, {}},
        {dataMenu, QStringLiteral("Addresses2"), QStringLiteral("Addresses"), false, false, {}},
        {dataMenu, QStringLiteral("Categories1"), QStringLiteral("Categories"), false, false, {}},
        {dataMenu, QStringLiteral("Users1"), QStringLiteral("Users"), false, false, {}},
        {dataMenu, QStringLiteral("Products1"), QStringLiteral("Products"), false, false, {}},
        {dataMenu, QStringLiteral("N4"), QString(), true, true, {}},
        {dataMenu, QStringLiteral("SKUconversionlist1"),
         QStringLiteral("Special Tables (SKUConversie, OrderType, Externe supplier, Samengestelde artikelen)"), true,
         false, {}},
        {dataMenu, QStringLiteral("CustomerDetails1"), QStringLiteral("Customer Details"), true, false, {}},
        {dataMenu, QStringLiteral("RepopulateContacts1"), QStringLiteral("Repair prices/contacts"), true, false, {}},
        {dataMenu, QStringLiteral("Externalproductsreport1"), QStringLiteral("External products report"), true, false,
         {}},
        {QString(), QStringLiteral("Help1"), QStringLiteral("Help (F1)"), false, false, {}},
    };
    return e;
}

// Keys are button objectNames and values are entry names from menuEntries; btnExit and
// btnExitExtra both lead to the same Exit1 item.
const QHash<QString, QString> &buttonCommands()
{
    static const QHash<QString, QString> b{
        {QStringLiteral("btnPrinterSetup"), QStringLiteral("PrinterSetup1")},
        {QStringLiteral("btnOptions"), QStringLiteral("Options1")},
        {QStringLiteral("btnExit"), QStringLiteral("Exit1")},
        {QStringLiteral("btnExitExtra"), QStringLiteral("Exit1")},
        {QStringLiteral("btnShop"), QStringLiteral("Createnew1")},
        {QStringLiteral("btnOrders"), QStringLiteral("SearchOrders1")},
        {QStringLiteral("btnQuicklists"), QStringLiteral("Quicklists1")},
        {QStringLiteral("btnAddresses"), QStringLiteral("Addresses2")},
        {QStringLiteral("btnCategories"), QStringLiteral("Categories1")},
        {QStringLiteral("btnUsers"), QStringLiteral("Users1")},
        {QStringLiteral("btnHelp"), QStringLiteral("Help1")},
    };
    return b;
}

QHash<QString, QAction *> buildMainMenu(QMenuBar *bar, QWidget *owner)
{
    bar->setObjectName(QStringLiteral("MainMenu"));
    QHash<QString, QMenu *> menus;
    // Submenus are made before any entry so every entry's menu is already in the map. The menu and
    // its menuAction share the objectName, so either can be found by it.
    for (const auto &[name, caption] : subMenus()) {
        QMenu *menu = bar->addMenu(caption);
        menu->setObjectName(name);
        menu->menuAction()->setObjectName(name);
        menus.insert(name, menu);
    }
    QHash<QString, QAction *> actions;
    for (const MenuEntry &e : menuEntries()) {
        // Parented to owner, so deleting the owner deletes every action made here.
        auto *action = new QAction(e.caption, owner);
        action->setObjectName(e.name);
        action->setSeparator(e.separator);
        // An empty key sequence means no shortcut. WindowShortcut lets Alt+X work anywhere in the
        // owner's window, not only when the menu has focus.
        if (!e.shortcut.isEmpty()) {
            action->setShortcut(e.shortcut);
            action->setShortcutContext(Qt::WindowShortcut);
        }
        // An empty menu name puts the action on the bar itself. Any other name must be one of
        // subMenus' names, since the submenu is fetched with value().
        if (e.menu.isEmpty())
            bar->addAction(action);
        else
            menus.value(e.menu)->addAction(action);
        owner->addAction(action);
        // Hidden items still run when a screen triggers them; only a
        // disabled item refuses.
        action->setVisible(!e.hidden);
        // Keyed by objectName; every name in menuEntries is distinct, so no action is replaced.
        actions.insert(e.name, action);
    }
    return actions;
}

QList<QAction *> buildFunctionKeys(QWidget *owner)
{
    QList<QAction *> keys;
    // Qt's F1 to F12 key codes are consecutive, so Key_F1 + n - 1 reaches each: n = 5 gives
    // Key_F5, objectName FK5 and text F5.
    for (int n = 1; n <= 12; ++n) {
        auto *action = new QAction(QStringLiteral("F%1").arg(n), owner);
        action->setObjectName(QStringLiteral("FK%1").arg(n));
        action->setShortcut(QKeySequence(Qt::Key(Qt::Key_F1 + n - 1)));
        action->setShortcutContext(Qt::WindowShortcut);
        // Added to the owner so the keys fire without any menu or button showing them.
        owner->addAction(action);
        keys << action;
    }
    return keys;
}

} // namespace app
