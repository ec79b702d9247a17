/*
 * Validates a new password and stores it for one user inside a transaction, after locking the
 * target row and checking the actor's rights on it.
 */
#include "admin/PasswordChange.h"

#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/SaltedPassword.h"

namespace admin {

QString passwordTooShortText()
{
    return QStringLiteral("Password should be at least 6 characters");
}

ActionResult changePassword(data::Connection &connection, const UserAccount &actor,
                            int targetUserId, const QString &newPassword)
{
    const QString password = newPassword.trimmed();
    // Length is counted after trimming: "  abc12 " becomes "abc12", 5 characters, and is refused
    // before any database work.
    if (password.size() < 6)
        return ActionResult::refused(passwordTooShortText());

    data::Transaction unit(connection);
    QString refusal;
    // The row lock taken here holds until the unit ends, so the rights just checked cannot change
    // before the update.
    if (!lockForChange(connection, actor, targetUserId, &refusal))
        return ActionResult::refused(refusal);

    auto r = connection.run(QStringLiteral("UPDATE jos_users SET password = :password WHERE id = :id"),
                            {{QStringLiteral("password"), data::SaltedPassword::make(password)},
                             {QStringLiteral("id"), targetUserId}},
                            data::StatementKind::Write);
    const QString notStored = QStringLiteral("The password was not stored: %1");
    if (!r.ok)
        return ActionResult::refused(notStored.arg(data::plainErrorText(connection.lastError())));
    return finishChange(unit, connection, notStored);
}

} // namespace admin
