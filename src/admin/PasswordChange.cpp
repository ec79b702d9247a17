#include "admin/PasswordChange.h"

#include "data/Connection.h"
#include "data/SaltedPassword.h"

namespace admin {

QString passwordTooShortText()
{
    return QStringLiteral("Password should be at least 6 characters");
}

QString passwordMismatchText()
{
    return QStringLiteral("The two passwords are not the same. Please type the new password twice.");
}

ActionResult changePassword(data::Connection &connection, const UserAccount &actor,
                            int targetUserId, const QString &newPassword,
                            const QString &repeated)
{
    const QString password = newPassword.trimmed();
    if (password.size() < 6)
        return ActionResult::refused(passwordTooShortText());
    if (password != repeated.trimmed())
        return ActionResult::refused(passwordMismatchText());

    data::Transaction unit(connection);
    QString refusal;
    if (!lockForChange(connection, actor, targetUserId, &refusal))
        return ActionResult::refused(refusal);

    auto r = connection.run(QStringLiteral("UPDATE jos_users SET password = :password WHERE id = :id"),
                            {{QStringLiteral("password"), data::SaltedPassword::make(password)},
                             {QStringLiteral("id"), targetUserId}},
                            data::StatementKind::Write);
    const QString notStored = QStringLiteral("The password was not stored: %1");
    if (!r.ok)
        return ActionResult::refused(notStored.arg(connection.lastError().text()));
    return finishChange(unit, connection, notStored);
}

} // namespace admin
