#pragma once

#include "admin/UserAccount.h"

#include <QString>

namespace data {
class Connection;
}

namespace admin {

/// Text shown for a new password that is too short.
QString passwordTooShortText();
/// Text shown when the two typed passwords differ.
QString passwordMismatchText();

/// Sets a new password (typed twice) for a user: stored salted, blanks
/// around it removed. Refused when too short, when the two differ, or when
/// the user has more authority than the actor; nothing is written then.
ActionResult changePassword(data::Connection &connection, const UserAccount &actor,
                            int targetUserId, const QString &newPassword,
                            const QString &repeated);

} // namespace admin
