#pragma once

#include "admin/UserAccount.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class Connection;
}

namespace admin {

/// Sets a new password for one user, typed once in a masked field.
class TdlgPassword : public QDialog
{
    Q_OBJECT

public:
    TdlgPassword(data::Connection &connection, const UserAccount &actor, int userId,
                 const QString &userCaption, QWidget *owner = nullptr);

    QLabel *lblUsername = nullptr;
    QLineEdit *edtPassword = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;

public slots:
    void btnSaveClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    data::Connection &m_connection;
    UserAccount m_actor;
    int m_userId;
};

/// The password dialog for the focused row of the data module's dbUsers,
/// acting as the session's user (qryUsers). The row is re-read after a save.
void ShowPasswordDialog(QWidget *AOwner);

} // namespace admin
