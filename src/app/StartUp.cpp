#include "app/StartUp.h"

#include "app/MainForm.h"
#include "app/Theme.h"
#include "platform/LateLibrary.h"
#include "platform/Prompt.h"
#include "platform/Updater.h"
#include "platform/UserSettings.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressDialog>
#include <QScreen>

namespace app {

CommandLine CommandLine::parse(const QStringList &arguments)
{
    CommandLine c;
    if (arguments.size() < 2)
        return c;
    const QString &first = arguments.at(1);
    c.debug = first.toUpper() == u"DEBUG";
    c.noUpdate = first.toUpper() == u"NOUPDATE";
    c.web = first == u"WEB";
    return c;
}

StartUp::StartUp(TMainForm &form, const QStringList &arguments, const StartUpHooks &hooks)
    : m_form(form)
    , m_arguments(arguments)
    , m_hooks(hooks)
{
}

void StartUp::run()
{
    // 1. Money format.
    m_form.setFormat(FormatSettings{});

    // 2. Low-width layout.
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->geometry().width() < 1150 && m_hooks.narrowScreenLayout)
        m_hooks.narrowScreenLayout();

    // 3. Debug flag (and the other first-argument switches).
    m_commandLine = CommandLine::parse(m_arguments);
    m_form.setCommandLine(m_commandLine);

    // 4. Edition.
    if (!loadEdition()) {
        m_form.setAbortMark();
        return;
    }
    const EditionSettings &row = m_edition.row;

    // 5. Customer-mode layout; the row's theme is taken below together with
    // the user's overrides.
    if (row.CustomerMode && m_hooks.customerModeLayout)
        m_hooks.customerModeLayout();

    // 6. DPI: what the window system applies, 96 without a screen.
    const int dpi = screen ? qRound(screen->logicalDotsPerInch()) : 96;

    // 7., 8. and 9. User overrides, derived styles, gradients.
    const platform::UserSettings store(row.Code);
    ui::ThemeValues theme = computeTheme(row.theme, readUserThemeOverrides(store));
    theme.DPISize = dpi > 0 ? dpi : 96;
    m_form.setTheme(theme);

    // 10. Update check.
    if (!m_commandLine.noUpdate)
        checkForUpdate();

    // 11. Login form.
    if (m_hooks.showLogin)
        m_hooks.showLogin(m_form);
    QCoreApplication::processEvents();

    // 12. Connection.
    if (!m_hooks.connect) {
        qInfo("start-up: no connection step yet, stopping here");
        m_form.completeWindow();
        return;
    }
    if (!m_hooks.connect(ConnectionChoice::from(row, m_edition.general, m_commandLine.debug)))
        m_form.setAbortMark();
    // The rest of the main window, while the person reads the login form
    // (after the connection, so that a user can log in sooner).
    m_form.completeWindow();

    // 13. and 14. Login and session.
    if (m_form.isAborted())
        return;
    if (m_hooks.awaitLogin)
        m_hooks.awaitLogin(m_form);
    if (!m_form.isAborted() && m_hooks.sessionSetUp)
        m_hooks.sessionSetUp(m_form);
}

bool StartUp::loadEdition()
{
    const QString fileCode =
        editionCodeFromProgramName(m_arguments.isEmpty() ? QString() : m_arguments.first());
    QStringList searched;
    const QString file = m_hooks.editionsFile.isEmpty() ? findEditionsFile(&searched) : m_hooks.editionsFile;
    if (file.isEmpty()) {
        platform::plainMessage(QStringLiteral("The edition settings file was not found. Looked for:\n%1")
                                   .arg(searched.join(QLatin1Char('\n'))));
        return false;
    }
    m_edition = loadEditionSettings(file, fileCode);
    if (!m_edition.ok()) {
        platform::plainMessage(m_edition.error);
        return false;
    }
    m_form.setEdition(m_edition.row, m_edition.general);
    return true;
}

void StartUp::checkForUpdate()
{
    const EditionSettings &row = m_edition.row;
    if (row.UpdateUrl.isEmpty())
        return;
    platform::Updater updater(QUrl(row.UpdateUrl), row.UpdatePublicKey,
                              QCoreApplication::applicationFilePath(),
                              platform::Updater::programVersion());
    updater.setLogFile(updateLogFile());
    updater.setModuleFiles(programModuleFiles());
    // The check itself is silent; a download shows its progress.
    if (!updater.NewVersionAvailable())
        return;
    QProgressDialog progress(QStringLiteral("Downloading version %1 ...").arg(updater.announcedVersion().toString()),
                             QString(), 0, 0);
    progress.setObjectName(QStringLiteral("UpdateProgress"));
    progress.setWindowTitle(QCoreApplication::applicationName());
    progress.setMinimumDuration(0);
    progress.show();
    updater.setProgress([&progress](qint64 received, qint64 total) {
        // Counted in KiB so that large programs fit an int.
        progress.setMaximum(total > 0 ? int(total / 1024) + 1 : 0);
        progress.setValue(total > 0 ? int(received / 1024) : 0);
    });
    openProgramModules();
    const bool installed = updater.DoUpdate();
    progress.close();
    // The running program goes on either way; an installed update is the
    // program of the next start.
    if (!installed)
        platform::plainMessage(updateFailedText(updater.announcedVersion().toString(), updater.lastError()));
}

QString updateLogFile()
{
    return QStringLiteral("WUPDATE.LOG");
}

QString updateFailedText(const QString &version, const QString &why)
{
    return QStringLiteral("The update to version %1 could not be installed:\n%2\n\n"
                          "The program goes on with this version.").arg(version, why);
}

} // namespace app
