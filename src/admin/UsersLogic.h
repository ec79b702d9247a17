#pragma once

#include "admin/UserAccount.h"

#include <QFlags>
#include <QList>
#include <QString>

namespace data {
class Connection;
}

namespace admin {

/// The actions of the users screen, one flag per button or editable part.
enum class UserButton {
    ChangePassword = 0x01,  ///< btnPassword
    Block = 0x02,           ///< btnBlock
    AddUser = 0x04,         ///< btnAdd
    ChangeRegion = 0x08,    ///< btnRegion; also any region in the region rights
    ChangeUsertype = 0x10,  ///< btnUserType and the role column
    Export = 0x20,          ///< btnExport
    EditGrid = 0x40,        ///< login name, full name, e-mail, top category
    RegionRights = 0x80,    ///< the "Shop" / "View Only" boxes
};
Q_DECLARE_FLAGS(UserButtons, UserButton)
Q_DECLARE_OPERATORS_FOR_FLAGS(UserButtons)

/// One row of the button rights: what a role may do on the users screen.
struct RoleButtons {
    QString role;
    UserButtons buttons;
};

/// The button rights of every role.
QList<RoleButtons> userButtonTable();

/// The buttons of a role; none for an unknown role.
UserButtons buttonsForRole(const QString &role);

/// One region of the region rights table.
struct RegionRight {
    int regionId = 0;
    QString name;
    bool shop = false;  ///< "Shop": listed in `more_country`
    bool view = false;  ///< "View Only": listed in `view_country`
};

/// The rights of one user over every region, in the regions' number order.
struct RegionRights {
    bool ok = false;
    QString message;
    QList<RegionRight> rows;
    QString moreCountry;  ///< as stored
    QString viewCountry;
};

enum class RegionRightKind { Shop, ViewOnly };

/// Texts of the refusals a screen may want to recognise.
QString duplicateLoginText(const QString &login);
QString waitingNewUserText();
QString regionsNotYoursText();
QString notPermittedText();
QString ownBlockText();
QString ownRegionsText();

/// What the users screen writes, each change checked against the acting
/// user's button rights and authority before anything is written.
class UsersLogic
{
public:
    UsersLogic(data::Connection &connection, const UserAccount &actor);

    UserButtons buttons() const { return m_buttons; }
    const UserAccount &actor() const { return m_actor; }
    bool canEdit(const UserAccount &target) const { return admin::canEdit(m_actor, target); }

    /// Adds a user with the defaults of a new account; value is the new id.
    /// Refused while an earlier new user still has the login "Loginname".
    ActionResult addUser();

    // `read`: the value the screen showed; the change is refused, nothing
    // written, when the column holds another one now.

    /// Renames a user's login; refused when another user has that login
    /// (compared without regard to letter case, as the login looks it up).
    ActionResult changeUsername(int userId, const QString &login, const std::optional<QVariant> &read = std::nullopt);

    /// Blocks an active user or unblocks a blocked one; value is the new `block`.
    ActionResult toggleBlock(int userId, const std::optional<QVariant> &read = std::nullopt);

    /// Gives a user another role and the access class that goes with it.
    ActionResult changeRole(int userId, const QString &role, const std::optional<QVariant> &read = std::nullopt);

    /// Sets the home region: a region id, 0 for all or -1 for several.
    ActionResult changeHomeRegion(int userId, int regionId, const std::optional<QVariant> &read = std::nullopt);

    /// Creates the user's 'BT' address row when there is none; value is 1
    /// when a row was created.
    ActionResult ensureBillingAddress(int userId);

    /// The user's rights over all regions.
    RegionRights regionRights(int userId);

    /// Ticks or clears one right of one region and stores both lists again;
    /// ticking one right of a region clears the other there.
    RegionRights setRegionRight(int userId, int regionId, RegionRightKind kind, bool on);

private:
    struct Region {
        int id;
        QString name;
    };

    bool allRegions(QList<Region> &regions);
    RegionRights rightsOf(const UserAccount &target, const QList<Region> &regions) const;

    data::Connection &m_connection;
    UserAccount m_actor;
    UserButtons m_buttons;
};

} // namespace admin
