#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace app {

/// How a rule of the role table recognises a role (`jos_users.function`).
enum class RoleMatch {
    Equals,    ///< the whole text, letter case included
    Contains,  ///< the part occurs in the text, letter case included
};

/// One row of the role table: the roles it applies to and what it does to
/// the main window's commands (menu actions) and buttons, by object name.
struct RoleRule {
    RoleMatch match = RoleMatch::Equals;
    QStringList roles;           ///< any of these texts
    QStringList shown;           ///< commands or buttons shown (hidden for everyone else)
    QStringList hidden;          ///< commands or buttons hidden
    QStringList disabled;        ///< commands or buttons disabled
    bool functionTwice = false;  ///< the caption repeats the role once more
};

/// The role rules in the order they apply. The main window and later
/// screens read this one table.
const QList<RoleRule> &roleTable();

/// Commands shown only to roles whose rule shows them.
QStringList roleRestrictedCommands();

/// Whether a rule applies to a role.
bool ruleApplies(const RoleRule &rule, const QString &role);

/// Role tests used across screens: whole text, or one of the parts
/// "Shopper", "Manager", "Limited".
bool roleIs(const QString &role, const QString &name);
bool roleHas(const QString &role, const QString &part);

/// What the table does for one role, with every applicable rule merged.
struct RoleEffects {
    QStringList shown;
    QStringList hidden;
    QStringList disabled;
    bool functionTwice = false;
};

RoleEffects roleEffects(const QString &role);

/// Shows, hides and disables the named actions and buttons under the
/// window. Names without a control are skipped. Returns the names not found.
QStringList applyRoleEffects(QWidget &window, const RoleEffects &effects);

} // namespace app
