#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace data {
class Connection;
class Transaction;
}

namespace admin {

/// Access classes of `jos_users.usertype`, lowest first.
enum class Authority { Registered = 1, Administrator = 2, SuperAdministrator = 3 };

/// The outcome of an administrative change: ok, or the text to show.
struct ActionResult {
    bool ok = false;
    QString message;
    int value = 0;  ///< what the change gave, where it gives something (a new id, a new state)
    explicit operator bool() const { return ok; }

    static ActionResult done(int value = 0) { return {true, QString(), value}; }
    static ActionResult refused(const QString &text) { return {false, text, 0}; }
};

/// The values of a user row that decide what may be done to or by the user.
struct UserAccount {
    int id = 0;
    QString role;       ///< `function`
    QString usertype;
    int homeRegion = 0; ///< `country_id`
    QString moreCountry;
    QString viewCountry;
};

/// Every role value, in the order the role list offers them.
QStringList roles();

/// What the role list shows for a stored role ("Shopper NoStock" has its own description).
QString roleDescription(const QString &role);

/// The access class a role gets; `current` for roles that keep theirs
/// ("Region Manager") and for unknown roles.
QString usertypeForRole(const QString &role, const QString &current);

/// The authority of a user: by the role's access class, by the stored
/// `usertype` where the role leaves it open. Unknown values count lowest.
Authority authorityOf(const QString &role, const QString &usertype);
Authority authorityOf(const UserAccount &account);

/// True when the actor holds every region right the target has: all
/// regions only when the actor has all; otherwise the target's home and
/// shop regions among the actor's shop regions, and the target's view
/// regions among all the actor's regions.
bool holdsRegionsOf(const UserAccount &actor, const UserAccount &target);

/// True when the actor holds every right the target has: the target's
/// authority is not above the actor's and its regions lie within the actor's.
bool canEdit(const UserAccount &actor, const UserAccount &target);

/// The user row with the given id; nothing when there is none or the read
/// failed. `lockRow` holds the row until the open transaction ends.
std::optional<UserAccount> loadAccount(data::Connection &connection, int userId,
                                       bool lockRow = false);

/// The user row, locked until the open transaction ends, when the actor may
/// change it; otherwise nothing, and `refusal` gets userUnreadableText() or
/// notAllowedText().
std::optional<UserAccount> lockForChange(data::Connection &connection, const UserAccount &actor,
                                         int userId, QString *refusal);

/// Inside the change's unit: true when the user's column still holds `read`,
/// the value the screen showed (text compared letter by letter); otherwise
/// `refusal` gets userChangedMeanwhileText() (or the read's failure). No
/// `read`: nothing to compare.
bool stillHolds(data::Connection &connection, int userId, const QString &column,
                const std::optional<QVariant> &read, QString *refusal);

/// Refusal of a change of a value another user changed since it was shown.
QString userChangedMeanwhileText();

/// Refusal shown when the target user has rights the actor has not.
QString notAllowedText();
/// Refusal shown when the user row cannot be read (gone, or the server failed).
QString userUnreadableText();

/// Refusal shown when the connection broke while a change was being stored.
QString storingUnknownText();

/// Commits a change's unit: done (with `value`) when stored; otherwise
/// refused with `notStored` followed by the server's reason, or with
/// storingUnknownText() when the reply to the commit was lost.
ActionResult finishChange(data::Transaction &unit, const data::Connection &connection,
                          const QString &notStored, int value = 0);

} // namespace admin
