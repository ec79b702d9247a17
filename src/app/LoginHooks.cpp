/*
 * Runs the login part of start-up in three calls on one form and store. showLogin builds and shows
 * the form. awaitLogin fills it from the remembered login and blocks in a local event loop until
 * the form reports an outcome or a failed check. sessionSetUp then prepares the session, turning a
 * database failure into a message and the abort caption.
 */
#include "app/LoginHooks.h"

#include "app/ConnectionStep.h"
#include "app/RememberedLogin.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "platform/LateLibrary.h"
#include "platform/Prompt.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

namespace app {

std::unique_ptr<TSplashForm> showLogin(QWidget &mainWindow, data::TMainData &data,
                                       const SplashSettings &settings, platform::UserSettings &store)
{
    // The form's first text would read the font configuration again.
    waitForFontsAhead();
    auto form = std::make_unique<TSplashForm>(settings, LoginContext{data.qryUsers, &store, &mainWindow});
    form->show();
    return form;
}

AwaitOutcome awaitLogin(TSplashForm &form, platform::UserSettings &store)
{
    // Given up while the connection was being made: nothing to wait for.
    if (form.outcome() == TSplashForm::outcomeExit())
        return {};

    // 1. The remembered login.
    RememberedLogin remembered = readRememberedLogin(store);
    if (remembered.passwordUnreadable) {
        dropRememberedPassword(store);
        platform::plainMessage(unreadablePasswordText());
    }
    // Each check box mirrors whether its value was remembered. A remembered password moves focus
    // on from the password field to the login button.
    form.chkUserName()->setChecked(remembered.userName.has_value());
    if (remembered.userName) {
        form.UserNameEdit()->setText(*remembered.userName);
        form.PasswordEdit()->setFocus(Qt::OtherFocusReason);
    }
    form.chkPassword()->setChecked(remembered.password.has_value());
    if (remembered.password) {
        form.PasswordEdit()->setText(*remembered.password);
        form.btnLogin()->setFocus(Qt::OtherFocusReason);
    }
    form.chkAutoLogin()->setChecked(remembered.autoLogin);

    // 2. to 4. Auto-login (not with a password that was just dropped), then
    // the wait; the keep-alive and the form's buttons run meanwhile.
    AwaitOutcome outcome;
    QEventLoop loop;
    // Both connections use the loop as context and are dropped after the wait. A failed check
    // records its error before quitting, so the Failed result is kept past the mapping below.
    const auto failed = QObject::connect(&form, &TSplashForm::checkFailed, &loop, [&](const QString &error) {
        outcome.result = AwaitOutcome::Failed;
        outcome.error = error;
        loop.quit();
    });
    const auto reported = QObject::connect(&form, &TSplashForm::outcomeChanged, &loop, [&](const QString &o) {
        if (!o.isEmpty())
            loop.quit();
    });
    // The outcome is cleared first so a stale value cannot end the wait at once. The auto-login
    // click may already settle it, so the loop only starts when no failure was seen and the
    // outcome is still empty; otherwise exec would wait for a signal already sent.
    form.setOutcome(QString());
    if (remembered.autoLogin && !remembered.passwordUnreadable)
        form.btnLoginClick();
    if (outcome.result != AwaitOutcome::Failed && form.outcome().isEmpty())
        loop.exec();
    QObject::disconnect(failed);
    QObject::disconnect(reported);

    if (outcome.result == AwaitOutcome::Failed) {
        if (QWidget *main = form.mainWindow())
            main->setWindowTitle(abortCaption());
    } else {
        // Any non-empty outcome other than the check value, exit included, becomes Exit.
        outcome.result = form.outcome() == TSplashForm::outcomeCheck() ? AwaitOutcome::LoggedIn : AwaitOutcome::Exit;
    }
    form.close();
    return outcome;
}

std::optional<SessionResult> sessionSetUp(QWidget &mainWindow, data::TMainData &data, const SessionInputs &inputs)
{
    SessionResult result;
    try {
        result = runSessionSetUp(data, inputs);
    } catch (const data::DataError &e) {
        platform::plainMessage(QStringLiteral("The session could not be set up:\n%1").arg(e.message()));
        mainWindow.setWindowTitle(abortCaption());
        return std::nullopt;
    }
    applyNamedParts(mainWindow, result);
    return result;
}

} // namespace app
