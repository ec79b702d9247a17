/*
 * Decides, from a user's function text, which main-window actions and buttons are shown, hidden or
 * disabled. A fixed table of role rules is merged by roleEffects into one RoleEffects for a role,
 * and applyRoleEffects then applies it to controls found by object name. Commands that some rule
 * shows are hidden for every role that no showing rule covers.
 */
#include "app/RoleTable.h"

#include <QAbstractButton>
#include <QAction>
#include <QWidget>

namespace app {

namespace {

const QString btnCategories = QStringLiteral("btnCategories");
const QString btnUsers = QStringLiteral("btnUsers");

// The three shopper-like rules share the same hidden and disabled lists and differ only in how
// they match.
RoleRule shopperRule(RoleMatch match, QStringList roles)
{
    RoleRule r;
    r.match = match;
    r.roles = std::move(roles);
    r.hidden = {btnCategories, btnUsers, QStringLiteral("Categories1")};
    r.disabled = {QStringLiteral("Users1")};
    return r;
}

// findChildren searches the whole tree under the window; actions are listed first, then buttons.
QList<QObject *> controlsNamed(QWidget &window, const QString &name)
{
    QList<QObject *> found;
    const auto actions = window.findChildren<QAction *>(name);
    for (QAction *a : actions)
        found << a;
    const auto buttons = window.findChildren<QAbstractButton *>(name);
    for (QAbstractButton *b : buttons)
        found << b;
    return found;
}

void setShown(QObject *control, bool shown)
{
    if (auto *a = qobject_cast<QAction *>(control))
        a->setVisible(shown);
    else if (auto *w = qobject_cast<QWidget *>(control))
        w->setVisible(shown);
}

void setDisabled(QObject *control)
{
    if (auto *a = qobject_cast<QAction *>(control))
        a->setEnabled(false);
    else if (auto *w = qobject_cast<QWidget *>(control))
        w->setEnabled(false);
}

// Keeps first-seen order and drops duplicates, so merging several rules never repeats a name.
void appendNew(QStringList &to, const QStringList &names)
{
    for (const QString &n : names) {
        if (!to.contains(n))
            to << n;
    }
}

} // namespace

const QList<RoleRule> &roleTable()
{
    // Built once, on first use, and shared by every caller after that.
    static const QList<RoleRule> table = [] {
        QList<RoleRule> t;
        RoleRule admin;
        admin.roles = {QStringLiteral("Shop Administrator")};
        admin.shown = roleRestrictedCommands();
        t << admin;

        RoleRule viewer;
        viewer.roles = {QStringLiteral("Viewer")};
        viewer.functionTwice = true;
        viewer.hidden = {btnCategories, btnUsers};
        viewer.disabled = {QStringLiteral("btnShop"), QStringLiteral("btnQuicklists"),
                           QStringLiteral("btnAddresses"), QStringLiteral("Createnew1"),
                           QStringLiteral("Quicklists1"), QStringLiteral("CheckOut1"),
                           QStringLiteral("Addresses2"), QStringLiteral("Categories1"),
                           QStringLiteral("Users1")};
        t << viewer;

        // Contains lets any role text that includes "Shopper" match, such as "Senior Shopper"; the
        // case must match, so "shopper" does not.
        t << shopperRule(RoleMatch::Contains, {QStringLiteral("Shopper")});
        t << shopperRule(RoleMatch::Equals, {QStringLiteral("Region Manager")});
        t << shopperRule(RoleMatch::Equals, {QStringLiteral("Warehouse Admin")});
        return t;
    }();
    return table;
}

QStringList roleRestrictedCommands()
{
    return {QStringLiteral("N4"), QStringLiteral("SKUconversionlist1"), QStringLiteral("CustomerDetails1"),
            QStringLiteral("RepopulateContacts1"), QStringLiteral("Externalproductsreport1")};
}

bool roleIs(const QString &role, const QString &name)
{
    return role == name;
}

bool roleHas(const QString &role, const QString &part)
{
    return role.contains(part, Qt::CaseSensitive);
}

bool ruleApplies(const RoleRule &rule, const QString &role)
{
    for (const QString &r : rule.roles) {
        if (rule.match == RoleMatch::Equals ? roleIs(role, r) : roleHas(role, r))
            return true;
    }
    return false;
}

RoleEffects roleEffects(const QString &role)
{
    RoleEffects e;
    QStringList shownByAnyRule;
    // Shown names are collected from every rule, including rules that do not apply, so that the
    // step below can hide them.
    for (const RoleRule &rule : roleTable()) {
        appendNew(shownByAnyRule, rule.shown);
        if (!ruleApplies(rule, role))
            continue;
        appendNew(e.shown, rule.shown);
        appendNew(e.hidden, rule.hidden);
        appendNew(e.disabled, rule.disabled);
        e.functionTwice = e.functionTwice || rule.functionTwice;
    }
    // What a rule shows stays hidden for every role the rule does not cover.
    for (const QString &n : shownByAnyRule) {
        // For the role "Viewer", the five admin commands are shown by no applying rule, so they
        // join hidden alongside btnCategories and btnUsers.
        if (!e.shown.contains(n))
            appendNew(e.hidden, {n});
    }
    return e;
}

QStringList applyRoleEffects(QWidget &window, const RoleEffects &effects)
{
    QStringList missing;
    const auto each = [&](const QStringList &names, const auto &apply) {
        for (const QString &name : names) {
            const QList<QObject *> controls = controlsNamed(window, name);
            // Each unmatched name is reported once, even if it appears in several lists.
            if (controls.isEmpty() && !missing.contains(name))
                missing << name;
            for (QObject *c : controls)
                apply(c);
        }
    };
    // The order matters: hiding runs after showing and disabling runs last, so a name that is both
    // shown and hidden ends up hidden.
    each(effects.shown, [](QObject *c) { setShown(c, true); });
    each(effects.hidden, [](QObject *c) { setShown(c, false); });
    each(effects.disabled, [](QObject *c) { setDisabled(c); });
    return missing;
}

} // namespace app
