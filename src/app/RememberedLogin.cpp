/*
 * Stores and reads a login form's remembered user name, password and auto-login flag in the
 * per-edition settings store. Passwords are kept only in sealed form, and a stored password that
 * cannot be unsealed is reported to the caller rather than returned.
 */
#include "app/RememberedLogin.h"

#include "platform/SealedSecret.h"
#include "platform/UserSettings.h"

namespace app {

bool rememberLogin(platform::UserSettings &store, const RememberChoice &choice, const QString &userName,
                   const QString &password, QString *error)
{
    bool sealed = true;
    if (choice.userName)
        store.setValue(RememberedValue::UserName, userName);
    else
        store.remove(RememberedValue::UserName);

    // The password needs both boxes ticked; for example, user name ticked and password unticked
    // removes any stored password.
    if (choice.userName && choice.password) {
        QString reason;
        const QString text = platform::SealedSecret::seal(password.toUtf8(), &reason);
        // An empty result means sealing failed, and reason holds the cause.
        if (text.isEmpty()) {
            // Never in the clear: without a key nothing is remembered.
            store.remove(RememberedValue::Password);
            sealed = false;
            if (error)
                *error = reason;
        } else {
            store.setValue(RememberedValue::Password, text);
        }
    } else {
        store.remove(RememberedValue::Password);
    }

    // Auto-login needs all three boxes, because without a stored password it could not log in.
    if (choice.userName && choice.password && choice.autoLogin)
        store.setValue(RememberedValue::AutoLogin, 1);
    else
        store.remove(RememberedValue::AutoLogin);
    store.sync();
    return sealed;
}

RememberedLogin readRememberedLogin(const platform::UserSettings &store)
{
    RememberedLogin r;
    if (store.contains(RememberedValue::UserName))
        r.userName = store.value(RememberedValue::UserName).toString();
    // A stored value that fails to unseal leaves password empty and sets passwordUnreadable.
    if (store.contains(RememberedValue::Password)) {
        const auto plain = platform::SealedSecret::unseal(store.value(RememberedValue::Password).toString());
        if (plain)
            r.password = QString::fromUtf8(*plain);
        else
            r.passwordUnreadable = true;
    }
    // Only the key's presence counts, not its value.
    r.autoLogin = store.contains(RememberedValue::AutoLogin);
    return r;
}

void dropRememberedPassword(platform::UserSettings &store)
{
    store.remove(RememberedValue::Password);
    store.sync();
}

QString unreadablePasswordText()
{
    return QStringLiteral("The remembered password cannot be read on this account and has been removed.\n"
                          "Please type your password.");
}

} // namespace app
