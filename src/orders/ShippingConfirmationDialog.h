#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace orders {

/// Asks for the shipping information and an extra comment before an order
/// is marked shipped.
class TdlgShippingconfirmation : public QDialog
{
    Q_OBJECT

public:
    explicit TdlgShippingconfirmation(QWidget *owner = nullptr);

    /// The shipping information, "|" and the extra comment, every character
    /// as typed.
    QString confirmation() const;

    QLabel *lblShip = nullptr;
    QPlainTextEdit *ShipMemo = nullptr;
    QLabel *lblComment = nullptr;
    QPlainTextEdit *CommentMemo = nullptr;
    QPushButton *btnConfirm = nullptr;
    QPushButton *btnCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *m_owner;
};

/// Shows the shipping confirmation modally: the joined text when the user
/// confirms, shippingCancelled() ("CANCEL") otherwise.
QString GetShippingConfirmation(QWidget *owner);

} // namespace orders
