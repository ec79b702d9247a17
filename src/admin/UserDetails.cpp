/*
 * Writes one in-grid editable detail column of a user row after checking the actor's grid rights,
 * the field name, the value and, under a row lock, the actor's authority over the target.
 */
#include "admin/UserDetails.h"

#include "admin/UsersLogic.h"
#include "data/Connection.h"
#include "data/ErrorText.h"

namespace admin {

QStringList userDetailFields()
{
    return {QStringLiteral("name"), QStringLiteral("email"), QStringLiteral("catagory_id")};
}

ActionResult changeUserDetail(data::Connection &connection, const UsersLogic &logic, int userId,
                              const QString &field, const QVariant &value)
{
    // Checked before any database work, from the button rights the UsersLogic holds.
    if (!logic.buttons().testFlag(UserButton::EditGrid))
        return ActionResult::refused(QStringLiteral("Your role does not allow this change."));
    // The column name is one of ours, never the caller's text.
    const int known = userDetailFields().indexOf(field);
    if (known < 0)
        return ActionResult::refused(QStringLiteral("\"%1\" cannot be changed here.").arg(field));
    const QString column = userDetailFields().at(known);

    QVariant stored;
    if (column == QLatin1String("catagory_id")) {
        bool ok = false;
        // Surrounding blanks are dropped: " 12 " stores 12, while "" or "1.5" is refused.
        const int category = value.toString().trimmed().toInt(&ok);
        if (!ok)
            return ActionResult::refused(QStringLiteral("The top category must be a whole number."));
        stored = category;
    } else {
        // Name and e-mail are stored as trimmed text.
        stored = value.toString().trimmed();
    }

    // All validation is done before the transaction opens, so a bad value never locks the row.
    data::Transaction unit(connection);
    QString refusal;
    if (!lockForChange(connection, logic.actor(), userId, &refusal))
        return ActionResult::refused(refusal);
    auto r = connection.run(QStringLiteral("UPDATE jos_users SET `%1` = :value WHERE id = :id").arg(column),
                            {{QStringLiteral("value"), stored}, {QStringLiteral("id"), userId}},
                            data::StatementKind::Write);
    const QString notStored = QStringLiteral("The change was not stored: %1");
    if (!r.ok)
        return ActionResult::refused(notStored.arg(data::plainErrorText(connection.lastError())));
    return finishChange(unit, connection, notStored);
}

} // namespace admin
