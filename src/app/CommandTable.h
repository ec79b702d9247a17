#pragma once

#include <QHash>
#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QMenuBar;
class QWidget;

namespace app {

/// One entry of the main menu. The name is the menu item's objectName, by
/// which the session's role tests find it.
struct MenuEntry {
    QString menu;  ///< objectName of its submenu; empty for an item on the bar itself
    QString name;
    QString caption;
    bool hidden = false;
    bool separator = false;
    QKeySequence shortcut;
};

/// The main menu in order: General, Processing, Reports, Data, then Help.
const QList<MenuEntry> &menuEntries();
/// objectName and caption of each submenu, in order.
const QList<QPair<QString, QString>> &subMenus();

/// Which menu item each navigation button clicks.
const QHash<QString, QString> &buttonCommands();

/// Fills the menu bar with every entry; every action is owned by `owner`
/// and also added to it, so short-cuts work while the menu bar is hidden.
/// Returns the actions by name.
QHash<QString, QAction *> buildMainMenu(QMenuBar *bar, QWidget *owner);

/// FK1 to FK12 with the keys F1 to F12, on the window itself.
QList<QAction *> buildFunctionKeys(QWidget *owner);

} // namespace app
