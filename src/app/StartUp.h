#pragma once

#include "app/ConnectionStep.h"
#include "app/EditionSettings.h"
#include "data/Money.h"

#include <QLocale>
#include <QString>
#include <QStringList>

#include <functional>

namespace app {

class TMainForm;

/// What the first command-line argument asks for; later arguments are ignored.
struct CommandLine {
    bool debug = false;     ///< "DEBUG" in any letter case
    bool noUpdate = false;  ///< "NOUPDATE" in any letter case
    bool web = false;       ///< "WEB" exactly

    /// arguments as QCoreApplication gives them: the program first.
    static CommandLine parse(const QStringList &arguments);
};

/// The update's log, in the working folder.
QString updateLogFile();
/// The plain message shown when an announced update could not be installed.
QString updateFailedText(const QString &version, const QString &why);

/// Number and money format: the system's, with the euro as currency sign.
struct FormatSettings {
    QLocale locale = QLocale::system();
    QString currencySymbol = QStringLiteral("\u20AC");

    QString money(double value, int decimals = 2) const
    {
        return data::moneyText(value, decimals, locale);
    }
};

/// The start-up steps that belong to later screens. An unset hook skips its
/// step; without a connection step the start-up ends after the update check.
/// The login and session steps get the main window being created, since the
/// window is not yet reachable any other way while its creation runs.
struct StartUpHooks {
    std::function<void()> narrowScreenLayout;  ///< screen narrower than 1150 pixels
    std::function<void()> customerModeLayout;  ///< edition in customer mode
    std::function<void(TMainForm &)> showLogin;  ///< create and show the login form
    /// Opens the connection; false when it could not be made (after telling
    /// the user). The start-up then sets the abort mark.
    std::function<bool(const ConnectionChoice &)> connect;
    /// Remembered login and the wait for the login form; sets the abort
    /// mark when the user gives up or the check fails.
    std::function<void(TMainForm &)> awaitLogin;
    std::function<void(TMainForm &)> sessionSetUp;  ///< only when the start-up was not aborted

    /// Not a step: the editions file to read; empty: findEditionsFile().
    QString editionsFile;
};

/// The start-up pass that the main window's creation runs, step by step.
class StartUp
{
public:
    StartUp(TMainForm &form, const QStringList &arguments, const StartUpHooks &hooks);

    /// Runs every step once. On return the form holds the edition, theme and
    /// format, or its caption is "exit".
    void run();

private:
    bool loadEdition();
    void checkForUpdate();

    TMainForm &m_form;
    QStringList m_arguments;
    const StartUpHooks &m_hooks;
    CommandLine m_commandLine;
    EditionsLoad m_edition;
};

} // namespace app
