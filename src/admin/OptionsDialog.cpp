/*
 * Shows the session user's option flags as check boxes, each written to the database as soon as it
 * is clicked, and a button that forgets the remembered login. The constructor reads the flags and
 * role from the current qryUsers row and builds one box per UserOptions::boxes() entry, keyed by
 * position in m_boxes. A click runs boxClicked, which stores the flag, refreshes qryUsers and
 * calls the matching OptionEffects callback.
 */
#include "admin/OptionsDialog.h"

#include "admin/UserOptions.h"
#include "data/MainData.h"
#include "platform/UserSettings.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ThemeRule.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace admin {

TdlgOptions::TdlgOptions(data::TMainData &md, const QString &editionCode, OptionEffects effects,
                         QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_md(md)
    , m_editionCode(editionCode)
    , m_effects(std::move(effects))
{
    setObjectName(QStringLiteral("dlgOptions"));
    setModal(true);
    // Design size for the first layout pass; it is widened at the end of the constructor once the
    // theme font is known.
    setFixedSize(271, 461);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto *heading = new QLabel(QStringLiteral("Program Options :"), this);
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    btnClearLogin = new QPushButton(QStringLiteral("Clear User details from login"), this);
    btnClearLogin->setObjectName(QStringLiteral("btnClearLogin"));
    layout->addWidget(btnClearLogin);

    // Without an open, positioned user row the flags and role stay empty: isOn then reads the
    // defaults and every box is disabled, so boxClicked never runs without a user id.
    const bool hasUser = md.qryUsers->isOpen() && md.qryUsers->recNo() >= 0;
    const QString flags = hasUser ? md.qryUsers->value(QStringLiteral("opties")).toString() : QString();
    const QString role = hasUser ? md.qryUsers->value(QStringLiteral("function")).toString() : QString();
    for (const UserOptions::Box &b : UserOptions::boxes()) {
        auto *check = new QCheckBox(b.caption, this);
        check->setObjectName(b.objectName);
        check->setChecked(UserOptions::isOn(flags, b.position));
        check->setVisible(UserOptions::isVisible(b.position, role));
        check->setEnabled(hasUser);
        const int position = b.position;
        // clicked, not toggled: only the person's clicks are stored.
        connect(check, &QCheckBox::clicked, this, [this, position](bool on) { boxClicked(position, on); });
        m_boxes.insert(position, check);
        layout->addWidget(check);
    }
    layout->addStretch();

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    layout->addWidget(btnOK, 0, Qt::AlignRight);

    connect(btnClearLogin, &QPushButton::clicked, this, &TdlgOptions::btnClearLoginClick);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    ui::applyTheme(this, ui::currentTheme(), std::nullopt);
    // The design size, or more where the shop font needs it: no text is cut.
    setFixedSize(QSize(271, 461).expandedTo(layout->totalSizeHint()));
}

void TdlgOptions::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (QWidget *owner = parentWidget()) {
        const QWidget *form = owner->window();
        // Centres on the owner's top-level window, not on the owner widget itself; with the design
        // size of 271x461 the top-left lands 135,230 up and left of that window's centre.
        move(form->mapToGlobal(form->rect().center()) - QPoint(width() / 2, height() / 2));
    }
}

void TdlgOptions::boxClicked(int position, bool checked)
{
    QCheckBox *check = m_boxes.value(position);
    data::Dataset *user = m_md.qryUsers;
    // Reverts the box to its state before the click; the blocker keeps the revert from emitting
    // signals.
    const auto undo = [&] {
        const QSignalBlocker blocker(check);
        check->setChecked(!checked);
    };
    try {
        const auto stored = UserOptions::setFlag(*m_md.MyConnection, user->value(QStringLiteral("id")).toInt(),
                                                 user->value(QStringLiteral("function")).toString(), position,
                                                 checked);
        // setFlag gives nothing both when the role may not change this position and when the write
        // or the re-read failed.
        if (!stored) {
            undo();
            ui::ShowMessageDialog(this, QStringLiteral("The option could not be stored."));
            return;
        }
        // The session's copy of the row follows the stored flags.
        user->refreshRecord();
    } catch (const data::DataError &e) {
        ui::ShowMessageDialog(this, e.message());
        return;
    }
    // The main window is told only after the flag is stored; a callback that was not set is
    // skipped.
    if (position == UserOptions::HideMenuBar && m_effects.menuBarHidden)
        m_effects.menuBarHidden(checked);
    else if (position == UserOptions::HideTabs && m_effects.tabsHidden)
        m_effects.tabsHidden(checked);
}

void TdlgOptions::btnClearLoginClick()
{
    // Settings are per edition code, so this removes the remembered user name, password and
    // auto-login entry for this edition only; sync writes the removal out at once.
    platform::UserSettings settings(m_editionCode);
    for (const char *name : {"UserName", "Password", "AutoLogin"})
        settings.remove(QString::fromLatin1(name));
    settings.sync();
    // Disabled so the clearing is done at most once per showing of the dialog.
    btnClearLogin->setEnabled(false);
}

void ShowOptionsDialog(QWidget *AOwner, const QString &editionCode, const OptionEffects &effects)
{
    TdlgOptions dialog(data::MainData(), editionCode, effects, AOwner);
    dialog.exec();
}

} // namespace admin
