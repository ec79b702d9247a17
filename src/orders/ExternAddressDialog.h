#pragma once

#include "orders/OrderActions.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class Connection;
}

namespace orders {

/// Lets the user correct an order's delivery address before its
/// outside-supplier data is sent again.
class TdlgExternAddress : public QDialog
{
    Q_OBJECT

public:
    TdlgExternAddress(const QString &customerRef, const QVariantMap &address, QWidget *owner = nullptr);

    /// The fields the user changed, with their new values.
    QVariantMap changedFields() const;
    QLineEdit *field(const QString &name) const { return m_editors.value(name); }

    QLabel *lblReference = nullptr;
    QLabel *lblCustomerRef = nullptr;
    QPushButton *btnResend = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_owner;
    QVariantMap m_original;
    QHash<QString, QLineEdit *> m_editors;
};

/// Shows the address check for an order and, on confirmation, stores the
/// corrected address and queues its sent outside-supplier lines again, as
/// one unit. Nothing when the user cancels; a failed read of the address is
/// returned as a result without showing the dialog.
std::optional<OrderActionResult> ResendExternalOrder(QWidget *owner, data::Connection &connection, int orderId,
                                                     const QString &customerRef);

} // namespace orders
