#pragma once

#include "admin/UserAccount.h"

#include <QString>

namespace data {
class Connection;
}

namespace admin {

/// Text shown for a new password that is too short.
QString passwordTooShortText();

/// Sets a new password for a user: stored salted, blanks around it removed.
/// Refused when too short or when the user has rights the actor has not;
/// nothing is written then.
ActionResult changePassword(data::Connection &connection, const UserAccount &actor,
                            int targetUserId, const QString &newPassword);

} // namespace admin
