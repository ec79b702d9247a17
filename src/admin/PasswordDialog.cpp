/*
 * Provides the modal dialog that sets a user's password and the entry point that opens it for the
 * focused row of the users grid. ShowPasswordDialog takes the target from dbUsers and the actor
 * from the session user in qryUsers, reloaded from the database; TdlgPassword keeps both and hands
 * the typed text to changePassword on Save. A refusal keeps the dialog open with a message;
 * success closes it and the grid row is re-read.
 */
#include "admin/PasswordDialog.h"

#include "admin/PasswordChange.h"
#include "data/MainData.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/Dialogs.h"
#include "ui/common/ThemeRule.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

namespace {

/// The session's user as an actor; nothing when qryUsers holds no row.
std::optional<UserAccount> sessionActor(data::TMainData &md)
{
    if (!md.qryUsers->isOpen() || md.qryUsers->recNo() < 0)
        return std::nullopt;
    // The actor is read fresh by id rather than taken from the cached qryUsers row, so the rights
    // used are those stored now; a failed read also gives nothing.
    return loadAccount(*md.MyConnection, md.qryUsers->value(QStringLiteral("id")).toInt());
}

void centreOn(QWidget *dialog, QWidget *owner)
{
    if (!owner)
        return;
    const QWidget *form = owner->window();
    const QPoint centre = form->mapToGlobal(form->rect().center());
    // Offsets by half the dialog size, e.g. 545x233 puts the top-left 272,116 up and left of the
    // window centre.
    dialog->move(centre - QPoint(dialog->width() / 2, dialog->height() / 2));
}

} // namespace

TdlgPassword::TdlgPassword(data::Connection &connection, const UserAccount &actor, int userId,
                           const QString &userCaption, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_connection(connection)
    , m_actor(actor)
    , m_userId(userId)
{
    setObjectName(QStringLiteral("dlgPassword"));
    setModal(true);
    setFixedSize(545, 233);

    auto *heading = new QLabel(QStringLiteral("Change password "), this);
    QFont big = heading->font();
    big.setBold(true);
    big.setPixelSize(16);
    heading->setFont(big);
    lblUsername = new QLabel(userCaption, this);
    lblUsername->setObjectName(QStringLiteral("lblUsername"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("User :"), this), 0, 0);
    fields->addWidget(lblUsername, 0, 1);
    fields->addWidget(new QLabel(QStringLiteral("New password :"), this), 1, 0);
    fields->addWidget(edtPassword, 1, 1);
    fields->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnSave);
    buttons->addWidget(btnCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(heading);
    layout->addLayout(fields);
    layout->addStretch();
    layout->addLayout(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TdlgPassword::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    // Only the shop font and, on the buttons, the hot text colour come from
    // the theme; every other colour stays as designed.
    const ui::ThemeValues &theme = ui::currentTheme();
    // Only the family changes, so sizes and weights set above, like the 16 px bold heading, are
    // kept.
    for (QWidget *w : findChildren<QWidget *>()) {
        QFont f = w->font();
        f.setFamily(theme.ShopFont);
        w->setFont(f);
    }
    ui::ThemeValues hotTextOnly = theme;
    hotTextOnly.ColorButton = hotTextOnly.ColorButtonHot = hotTextOnly.ColorButtonText = ui::WinColor{ui::WinColor::Default};
    for (QPushButton *b : {btnSave, btnCancel})
        ui::applyButtonTheme(b, hotTextOnly);
    // Grows past the design size only where the theme font needs more room.
    setFixedSize(QSize(545, 233).expandedTo(layout->totalSizeHint()));
}

void TdlgPassword::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOn(this, parentWidget());
    // Focus is set after the base showEvent, so typing starts in the password field.
    edtPassword->setFocus();
}

void TdlgPassword::btnSaveClick()
{
    const ActionResult result = changePassword(m_connection, m_actor, m_userId, edtPassword->text());
    // On refusal the dialog stays open with the typed text, so the user can correct it and save
    // again.
    if (!result) {
        ui::ShowMessageDialog(this, result.message);
        return;
    }
    accept();
}

void ShowPasswordDialog(QWidget *AOwner)
{
    data::TMainData &md = data::MainData();
    data::Dataset *users = md.dbUsers;
    try {
        // No focused user row: nothing to change, and no message is shown.
        if (!users->isOpen() || users->recNo() < 0)
            return;
        const auto actor = sessionActor(md);
        if (!actor) {
            ui::ShowMessageDialog(AOwner, userUnreadableText());
            return;
        }
        const int userId = users->value(QStringLiteral("id")).toInt();
        const QString caption = users->value(QStringLiteral("username")).toString() + QStringLiteral(" : ")
                                + users->value(QStringLiteral("name")).toString();
        TdlgPassword dialog(*md.MyConnection, *actor, userId, caption, AOwner);
        // Re-read only when the grid is still on the same user; if the focused row moved
        // meanwhile, refreshing would reload a different record.
        if (dialog.exec() == QDialog::Accepted && users->recNo() >= 0
            && users->value(QStringLiteral("id")).toInt() == userId)
            users->refreshRecord();
    } catch (const data::DataError &e) {
        // Errors raised by the dataset calls or the dialog's work reach the owner as a message
        // instead of propagating.
        ui::ShowMessageDialog(AOwner, e.message());
    }
}

} // namespace admin
