/*
 * A frameless modal dialog asks for two free texts before an order is marked shipped: the shipping
 * information and an extra comment. GetShippingConfirmation builds it on the stack and runs it
 * with exec(). Confirm hands back confirmation(), which is the two texts joined by '|'. Any other
 * end gives shippingCancelled().
 */
#include "orders/ShippingConfirmationDialog.h"

#include "orders/OrderActions.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/MessageDialogs.h"
#include "ui/common/ThemeRule.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orders {

TdlgShippingconfirmation::TdlgShippingconfirmation(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("dlgShippingconfirmation"));
    setWindowTitle(QStringLiteral("Confirm Shipment, shipping information"));
    resize(560, 330);

    auto *layout = new QVBoxLayout(this);
    // The frameless window shows no title bar, so the window title is repeated as a bold heading
    // inside the dialog.
    auto *title = new QLabel(windowTitle(), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);

    // "&&" shows as a single '&'; a lone '&' would turn the next letter into a keyboard shortcut.
    lblShip = new QLabel(QStringLiteral("Shipping information (UPS, DPD, Fedex, etc, and Track && Trace code)"), this);
    lblShip->setObjectName(QStringLiteral("lblShip"));
    ShipMemo = new QPlainTextEdit(this);
    ShipMemo->setObjectName(QStringLiteral("ShipMemo"));
    // Tab moves on to the next control instead of typing a tab character into the text.
    ShipMemo->setTabChangesFocus(true);
    lblShip->setBuddy(ShipMemo);
    lblComment = new QLabel(QStringLiteral("Extra comments"), this);
    lblComment->setObjectName(QStringLiteral("lblComment"));
    CommentMemo = new QPlainTextEdit(this);
    CommentMemo->setObjectName(QStringLiteral("CommentMemo"));
    CommentMemo->setTabChangesFocus(true);
    lblComment->setBuddy(CommentMemo);
    layout->addWidget(lblShip);
    // Both text boxes get stretch factor 1, so they share any extra height equally and the labels
    // keep their own height.
    layout->addWidget(ShipMemo, 1);
    layout->addWidget(lblComment);
    layout->addWidget(CommentMemo, 1);

    btnConfirm = new QPushButton(QStringLiteral("Confirm Shipment"), this);
    btnConfirm->setObjectName(QStringLiteral("btnConfirm"));
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnConfirm);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnConfirm, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    const ui::ThemeValues &theme = ui::currentTheme();
    ui::applyButtonTheme(btnConfirm, theme);
    ui::applyButtonTheme(btnCancel, theme);
    // The cursor starts in the shipping box, the first thing the user fills in.
    ShipMemo->setFocus();
}

QString TdlgShippingconfirmation::confirmation() const
{
    return ShipMemo->toPlainText() + QLatin1Char('|') + CommentMemo->toPlainText();
}

void TdlgShippingconfirmation::showEvent(QShowEvent *event)
{
    // The base class runs first, so the window is shown with its final size before it is placed
    // over the owner.
    QDialog::showEvent(event);
    ui::centreOnOwner(this, m_owner);
}

QString GetShippingConfirmation(QWidget *owner)
{
    TdlgShippingconfirmation dialog(owner);
    // Escape and closing the window both reject, so they give the same result as Cancel.
    if (dialog.exec() != QDialog::Accepted)
        return shippingCancelled();
    return dialog.confirmation();
}

} // namespace orders
