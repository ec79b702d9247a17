/*
 * Builds two quicklist dialogs and the two functions that run them. MoveCartToQuickList makes sure
 * the user's quicklists are open, then runs TdlgMoveToQuickList. That dialog's three save buttons
 * close it with their mode code, but only after the name passes checkQuickListName. The function
 * then stores the cart through moveCartToQuickList and re-reads the cart and quicklist queries.
 * EditQuickListDescription runs TdlgEditQuickListDescription over a given name and returns the
 * edited text, or the old name on cancel. Both dialogs are frameless, filled by a gradient panel
 * from panelOf, and centred on the owner's window when shown.
 */
#include "shop/QuickListDialogs.h"

#include "data/DataError.h"
#include "data/ErrorText.h"
#include "data/MainData.h"
#include "shop/QuickListLogic.h"
#include "shop/QuickListsFrame.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/LimitedEditors.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace orders {

namespace {

QPushButton *button(const QString &text, QWidget *parent, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

/// A borderless dialog filled by one gradient panel; returns the panel.
ui::GradientPanel *panelOf(QDialog *dialog)
{
    // The panel fills the dialog with no margins, so the frameless dialog shows only the gradient
    // and what is laid out on it.
    auto *panel = new ui::GradientPanel(dialog);
    panel->setObjectName(QStringLiteral("Panel"));
    auto *fill = new QVBoxLayout(dialog);
    fill->setContentsMargins(0, 0, 0, 0);
    fill->addWidget(panel);
    return panel;
}

QLabel *titleLabel(const QString &text, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("lblTitle"));
    QFont bold = l->font();
    bold.setBold(true);
    bold.setPixelSize(16);
    l->setFont(bold);
    return l;
}

void setShopFont(QWidget *w, const QString &family)
{
    // Only the font family changes, while size and weight stay, so a title label keeps its bold 16
    // pixels.
    QFont f = w->font();
    f.setFamily(family);
    w->setFont(f);
}

} // namespace

// --- TdlgMoveToQuickList -----------------------------------------------------

TdlgMoveToQuickList::TdlgMoveToQuickList(data::TMainData &md, int userId, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_connection(*md.MyConnection)
    , m_userId(userId)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("dlgMoveToQuickList"));
    setWindowTitle(QStringLiteral("Save / Move Cart to Quicklist"));
    resize(520, 460);
    ui::GradientPanel *panel = panelOf(this);
    // Its own colours: a light green running to grey.
    panel->setColors(QColor(0xC0, 0xDC, 0xC0), QColor(0xC0, 0xC0, 0xC0));

    lblTitle = titleLabel(windowTitle(), panel);
    // Shows names only: the view lists the user's existing quicklists for reference while a new
    // name is typed, and it takes neither selection nor focus.
    m_lists = new QuickListsModel(md.dbQuickLists, this);
    m_lists->setNamesOnly(true);
    QuicklistView = new QTableView(panel);
    QuicklistView->setObjectName(QStringLiteral("QuicklistView"));
    QuicklistView->setModel(m_lists);
    QuicklistView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QuicklistView->setSelectionMode(QAbstractItemView::NoSelection);
    QuicklistView->setFocusPolicy(Qt::NoFocus);
    QuicklistView->verticalHeader()->hide();
    QuicklistView->horizontalHeader()->setStretchLastSection(true);
    lblDescription = new QLabel(QStringLiteral("Name quicklist :"), panel);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    DescriptionEdit = new QLineEdit(panel);
    DescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
    // Typing stops at QuickListNameWidth characters, the same limit the edit dialog uses.
    ui::limitCharacters(DescriptionEdit, QuickListNameWidth);
    lblDescription->setBuddy(DescriptionEdit);
    cxButton4 = button(QStringLiteral("Save with selected Quantities (Shoppingcart kept)"), panel,
                       QStringLiteral("cxButton4"));
    cxButton2 = button(QStringLiteral("Save without Quantities (Shoppingcart kept)"), panel,
                       QStringLiteral("cxButton2"));
    cxButton1 = button(QStringLiteral("Move with selected Quantities (Shoppingcart emptied)"), panel,
                       QStringLiteral("cxButton1"));
    cxCheckBox1 = new QCheckBox(QStringLiteral("Keep permanent (Otherwise deleted after one time use.)"), panel);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    // Starts checked; keepPermanent() reads it after the dialog has closed.
    cxCheckBox1->setChecked(true);
    cxButton3 = button(QStringLiteral("Back"), panel, QStringLiteral("cxButton3"));

    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(lblTitle);
    layout->addWidget(QuicklistView, 1);
    auto *name = new QHBoxLayout;
    name->addWidget(lblDescription);
    name->addWidget(DescriptionEdit, 1);
    layout->addLayout(name);
    for (QWidget *w : std::initializer_list<QWidget *>{cxButton4, cxButton2, cxButton1, cxCheckBox1})
        layout->addWidget(w);
    auto *back = new QHBoxLayout;
    back->addStretch(1);
    back->addWidget(cxButton3);
    layout->addLayout(back);

    const ui::ThemeValues &theme = ui::currentTheme();
    for (QPushButton *b : {cxButton4, cxButton2, cxButton1, cxButton3})
        ui::applyButtonTheme(b, theme);
    ui::applyGridTheme(QuicklistView, theme);
    for (QWidget *w : std::initializer_list<QWidget *>{DescriptionEdit, lblTitle, lblDescription, cxCheckBox1})
        setShopFont(w, theme.ShopFont);

    // Each save button passes its mode. saveWith closes the dialog with that code only when the
    // name is valid, and MoveCartToQuickList later turns the code back into a QuickListMode.
    connect(cxButton4, &QPushButton::clicked, this, [this] { saveWith(SaveWithQuantities); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { saveWith(SaveWithoutQuantities); });
    connect(cxButton1, &QPushButton::clicked, this, [this] { saveWith(MoveWithQuantities); });
    connect(cxButton3, &QPushButton::clicked, this, &QDialog::reject);
    DescriptionEdit->setFocus();
}

bool TdlgMoveToQuickList::checkValidity()
{
    bool ok = false;
    // ok reports whether the lists could be read. When it is false, the check result is ignored
    // and the connection's last error is shown instead.
    const QuickListName check = checkQuickListName(m_connection, m_userId, DescriptionEdit->text(), &ok);
    if (!ok) {
        ui::ShowMessageDialog(this, QStringLiteral("The quicklists could not be read: %1.")
                                        .arg(data::plainErrorText(m_connection.lastError())));
        return false;
    }
    // Missing and Taken each show their text and keep the dialog open; only Valid returns true.
    switch (check) {
    case QuickListName::Missing:
        ui::ShowMessageDialog(this, QuickListTexts::nameMissing());
        return false;
    case QuickListName::Taken:
        ui::ShowMessageDialog(this, QuickListTexts::nameTaken());
        return false;
    case QuickListName::Valid:
        break;
    }
    return true;
}

void TdlgMoveToQuickList::saveWith(int result)
{
    // On failure the dialog stays open, with focus back on the name so it can be corrected.
    if (checkValidity())
        done(result);
    else
        DescriptionEdit->setFocus();
}

bool TdlgMoveToQuickList::keepPermanent() const
{
    return cxCheckBox1->isChecked();
}

QString TdlgMoveToQuickList::description() const
{
    return DescriptionEdit->text();
}

void TdlgMoveToQuickList::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres after the base show, on the owner's top-level window; with no owner, nullptr is
    // passed on.
    ui::centreOnOwner(this, m_owner ? m_owner->window() : nullptr);
}

// --- TdlgEditQuickListDescription --------------------------------------------

TdlgEditQuickListDescription::TdlgEditQuickListDescription(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("dlgEditQuickListDescription"));
    setWindowTitle(QStringLiteral("Edit Quicklist Description"));
    resize(460, 150);
    const ui::ThemeValues &theme = ui::currentTheme();
    ui::GradientPanel *panel = panelOf(this);
    // Takes the theme's ordinary gradient, unlike the move dialog with its own fixed colours.
    const auto [start, stop] = ui::gradientColors(theme, ui::GradientKind::Ordinary);
    panel->setColors(start, stop);

    lblTitle = titleLabel(windowTitle(), panel);
    lblDescription = new QLabel(QStringLiteral("Description :"), panel);
    lblDescription->setObjectName(QStringLiteral("lblDescription"));
    DescriptionEdit = new QLineEdit(panel);
    DescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
    ui::limitCharacters(DescriptionEdit, QuickListNameWidth);
    lblDescription->setBuddy(DescriptionEdit);
    cxButton1 = button(QStringLiteral("Save"), panel, QStringLiteral("cxButton1"));
    cxButton2 = button(QStringLiteral("Cancel"), panel, QStringLiteral("cxButton2"));

    auto *layout = new QVBoxLayout(panel);
    layout->addWidget(lblTitle);
    auto *name = new QHBoxLayout;
    name->addWidget(lblDescription);
    name->addWidget(DescriptionEdit, 1);
    layout->addLayout(name);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    layout->addLayout(buttons);

    for (QPushButton *b : {cxButton1, cxButton2})
        ui::applyButtonTheme(b, theme);
    for (QWidget *w : std::initializer_list<QWidget *>{DescriptionEdit, lblTitle, lblDescription, cxButton1, cxButton2})
        setShopFont(w, theme.ShopFont);
    // Save accepts without checking the name; the caller receives the text as typed.
    connect(cxButton1, &QPushButton::clicked, this, &QDialog::accept);
    connect(cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    DescriptionEdit->setFocus();
}

void TdlgEditQuickListDescription::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    ui::centreOnOwner(this, m_owner ? m_owner->window() : nullptr);
}

// --- the two functions -------------------------------------------------------

void MoveCartToQuickList(QWidget *owner, data::TMainData &md)
{
    const data::Dataset *me = md.qryUsers;
    // The user id is 0 when the user query is closed or has no current row (recNo below 0).
    const int userId = me->isOpen() && me->recNo() >= 0 ? me->value(QStringLiteral("id")).toInt() : 0;
    try {
        // Opens the lists for this user only when they are closed, then re-reads the items query;
        // an already open list query keeps whatever user parameter it had.
        if (!md.dbQuickLists->isOpen()) {
            md.dbQuickLists->setParamAndRequery(QStringLiteral("user"), userId);
            md.dbQuickListItems->requery();
        }
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(owner, e.message());
        return;
    }

    TdlgMoveToQuickList dialog(md, userId, owner);
    const int result = dialog.exec();
    // Only the three save codes go on to storing; any other result returns without writing.
    if (result != MoveWithQuantities && result != SaveWithoutQuantities && result != SaveWithQuantities)
        return;
    // The dialog's result is cast straight to QuickListMode, so the codes that saveWith passes to
    // done() must equal the mode values.
    const OrderActionResult stored = moveCartToQuickList(*md.MyConnection, userId, dialog.description(),
                                                         dialog.keepPermanent(), QuickListMode(result));
    // A failed store is reported, but the queries below are re-read anyway.
    if (!stored.ok())
        ui::ShowMessageDialog(owner, stored.message);
    try {
        // The cart back on its first line; the shop's selector shows the new list.
        if (md.dbShoppingCart->isOpen())
            md.dbShoppingCart->requery();
        // The lists and their items are re-read whether or not the cart query was open.
        md.dbQuickLists->requery();
        md.dbQuickListItems->requery();
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(owner, e.message());
    }
}

QString EditQuickListDescription(QWidget *owner, const QString &name)
{
    TdlgEditQuickListDescription dialog(owner);
    dialog.DescriptionEdit->setText(name);
    // Cancel returns the name unchanged; Save returns the edited text as typed, even when it is
    // empty.
    if (dialog.exec() != QDialog::Accepted)
        return name;
    return dialog.DescriptionEdit->text();
}

} // namespace orders
