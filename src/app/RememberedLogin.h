#pragma once

#include <QString>

#include <optional>

namespace platform {
class UserSettings;
}

namespace app {

/// The three remember options of the login form.
struct RememberChoice {
    bool userName = false;   ///< chkUserName
    bool password = false;   ///< chkPassword
    bool autoLogin = false;  ///< chkAutoLogin
};

/// The remembered login as the settings store holds it.
struct RememberedLogin {
    std::optional<QString> userName;
    std::optional<QString> password;  ///< unsealed
    bool autoLogin = false;
    /// A password was stored but cannot be unsealed here (another key,
    /// another account, a damaged or clear value).
    bool passwordUnreadable = false;
};

/// Names of the values in the edition's group of the store.
namespace RememberedValue {
inline const QString UserName = QStringLiteral("UserName");
inline const QString Password = QStringLiteral("Password");
inline const QString AutoLogin = QStringLiteral("AutoLogin");
}

/// Writes or deletes the three values after a successful login: the user
/// name when its box is ticked, the password (sealed for this user) when the
/// user name and password boxes are ticked, auto-login when all three are.
/// False with a reason when the password could not be sealed; it is then
/// not stored at all.
bool rememberLogin(platform::UserSettings &store, const RememberChoice &choice, const QString &userName,
                   const QString &password, QString *error = nullptr);

/// Reads the remembered login.
RememberedLogin readRememberedLogin(const platform::UserSettings &store);

/// Deletes a remembered password that cannot be read.
void dropRememberedPassword(platform::UserSettings &store);

/// Told to the user when a remembered password had to be dropped.
QString unreadablePasswordText();

} // namespace app
