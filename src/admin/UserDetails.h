#pragma once

#include "admin/UserAccount.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace data {
class Connection;
}

namespace admin {

class UsersLogic;

/// The columns of a user row that the users grid edits in place, besides the
/// login name (UsersLogic::changeUsername): full name, e-mail, top category.
QStringList userDetailFields();

/// Writes one of those columns of a user, checked against the actor's
/// button rights and authority, and only while it still holds `read` (the
/// value the grid showed); the login name goes through
/// UsersLogic::changeUsername.
ActionResult changeUserDetail(data::Connection &connection, const UsersLogic &logic, int userId,
                              const QString &field, const QVariant &value,
                              const std::optional<QVariant> &read = std::nullopt);

} // namespace admin
