/*
 * Builds a frameless dialog that shows an order's customer reference and one line editor per
 * external address field, pre-filled from the loaded address. It reports back only the fields
 * whose text differs from what was loaded. ResendExternalOrder drives it. It reads the delivery
 * address first and returns a failure result without showing anything if that read fails. It then
 * runs the dialog modally and, on acceptance, hands the changed fields to resendExternal, which
 * stores them and moves the order's lines in one transaction; a cancel yields no result at all.
 */
#include "orders/ExternAddressDialog.h"

#include "ui/common/LimitedEditors.h"
#include "ui/common/MessageDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace orders {

TdlgExternAddress::TdlgExternAddress(const QString &customerRef, const QVariantMap &address, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , m_owner(owner)
    , m_original(address)
{
    setObjectName(QStringLiteral("dlgExternAddress"));
    setWindowTitle(QStringLiteral("Opnieuw Extern versturen"));
    resize(460, 420);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    lblReference = new QLabel(QStringLiteral("Order Referentie :"), this);
    lblReference->setObjectName(QStringLiteral("lblReference"));
    lblCustomerRef = new QLabel(customerRef, this);
    lblCustomerRef->setObjectName(QStringLiteral("lblCustomerRef"));
    // Plain text, so a reference containing markup-like characters is shown literally instead of
    // being read as rich text.
    lblCustomerRef->setTextFormat(Qt::PlainText);
    top->addWidget(lblReference);
    top->addWidget(lblCustomerRef, 1);
    layout->addLayout(top);

    // The address as a vertical grid: one row per field, edited in place.
    auto *grid = new QFormLayout;
    grid->setObjectName(QStringLiteral("AddressGrid"));
    // Editors are created in externAddressFields order and keyed by field name in m_editors;
    // changedFields walks the same list, so every name it looks up has an editor.
    for (const AddressField &f : externAddressFields()) {
        // A field missing from the address map gives an empty editor; its empty text then equals
        // the empty string of the missing original, so it only counts as changed once something is
        // typed.
        auto *edit = new QLineEdit(address.value(f.name).toString(), this);
        edit->setObjectName(f.name);
        ui::limitCharacters(edit, f.maxLength);
        edit->setAccessibleName(f.name);
        grid->addRow(f.name, edit);
        m_editors.insert(f.name, edit);
    }
    layout->addLayout(grid, 1);

    btnResend = new QPushButton(QStringLiteral("Opnieuw Extern versturen"), this);
    btnResend->setObjectName(QStringLiteral("btnResend"));
    btnCancel = new QPushButton(QStringLiteral("Annuleren"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnResend);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    connect(btnResend, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

QVariantMap TdlgExternAddress::changedFields() const
{
    QVariantMap changed;
    for (const AddressField &f : externAddressFields()) {
        const QString now = m_editors.value(f.name)->text();
        // The comparison is on text: an untouched 'Main St' is skipped, while 'Main St ' with an
        // added space is returned in full as the new value.
        if (now != m_original.value(f.name).toString())
            changed.insert(f.name, now);
    }
    return changed;
}

void TdlgExternAddress::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Centres on the owner on every show, after the base handling has run.
    ui::centreOnOwner(this, m_owner);
}

std::optional<OrderActionResult> ResendExternalOrder(QWidget *owner, data::Connection &connection, int orderId,
                                                     const QString &customerRef)
{
    bool ok = false;
    const QVariantMap address = loadDeliveryAddress(connection, orderId, &ok);
    if (!ok)
        return OrderActionResult{ActionStatus::NotStored,
                                 QStringLiteral("The delivery address of this order could not be read."), 0};
    TdlgExternAddress dialog(customerRef, address, owner);
    // A cancelled dialog stores nothing and leaves no edit behind: the
    // editors go with it.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return resendExternal(connection, orderId, dialog.changedFields());
}

} // namespace orders
