#pragma once

#include "app/SessionSetUp.h"
#include "app/SplashForm.h"

#include <QString>

#include <memory>
#include <optional>

class QWidget;

namespace data {
class TMainData;
}
namespace platform {
class UserSettings;
}

namespace app {

/// Start-up step 11: creates and shows the login form for the main window
/// (whose caption takes the login title in front). The form checks logins
/// on the data module's qryUsers and remembers them in the store.
std::unique_ptr<TSplashForm> showLogin(QWidget &mainWindow, data::TMainData &data,
                                       const SplashSettings &settings, platform::UserSettings &store);

/// How the wait for the login form ended.
struct AwaitOutcome {
    enum Result { LoggedIn, Exit, Failed };
    Result result = Exit;
    QString error;  ///< Failed: the database error of the check
};

/// Start-up step 13: fills the form from the remembered login (a password
/// that cannot be unsealed is dropped with a message and the form stays
/// open), runs the auto-login, then waits in an event loop until the form
/// reports "Check" or "exit". A failing statement of the check ends the wait
/// as Failed with the main window's abort mark set; the caller reports it
/// like a failed connection. A form already given up returns Exit at once.
/// The form is closed on return.
AwaitOutcome awaitLogin(TSplashForm &form, platform::UserSettings &store);

/// Start-up step 14: the session set-up for the logged-in user, with the
/// parts that go by control name applied to the main window. The rest of
/// the result is for the main window to take. A database failure is told
/// in a plain message and sets the abort mark; nothing is returned then.
std::optional<SessionResult> sessionSetUp(QWidget &mainWindow, data::TMainData &data,
                                          const SessionInputs &inputs);

} // namespace app
