#include "app/ProgramSession.h"

#include "app/LoginHooks.h"
#include "app/MainForm.h"
#include "app/SplashForm.h"
#include "data/Connection.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "platform/LateLibrary.h"
#include "platform/UserSettings.h"
#include "ui/common/WaitNotices.h"

#include <QApplication>
#include <QTabWidget>

namespace app {

ProgramSession::ProgramSession(const QStringList &arguments, const QString &editionsFile)
{
    QApplication::setApplicationName(QStringLiteral("Ovrelshop"));
    // Every date a list reads is turned into local time; without TZ the C
    // library looks at /etc/localtime again for each one, which costs more
    // than reading the rows. Naming the same file reads it once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");

    loadDatabaseClientAhead();

    // The data module first: its connection is not opened by the creation.
    m_mainData = std::make_unique<data::TMainData>();
    m_connectionStep = std::make_unique<ConnectionStep>(*m_mainData->MyConnection);
    // Connected: the login options are drawn now, not after the picked
    // quantities' table is filled (a window's update waits for the event
    // loop), so that a user can log in as soon as the connection is there.
    QObject::connect(m_connectionStep.get(), &ConnectionStep::opened, m_connectionStep.get(), [this] {
        if (m_splash && m_splash->OptiePanel()->isVisible())
            m_splash->OptiePanel()->repaint();
    });

    // The main window's creation runs the whole start-up.
    m_mainForm = std::make_unique<TMainForm>(arguments, startUpHooks(editionsFile));
    m_mainForm->setConnection(m_mainData->MyConnection);
    if (m_connectionOutcome.redWindow)
        m_mainForm->setWindowColor(Qt::red);

    createPatienceNotice();
}

ProgramSession::~ProgramSession() = default;

StartUpHooks ProgramSession::startUpHooks(const QString &editionsFile)
{
    StartUpHooks hooks;
    hooks.editionsFile = editionsFile;
    hooks.showLogin = [this](TMainForm &form) { showLogin(form); };
    hooks.connect = [this](const ConnectionChoice &choice) { return connect(choice); };
    hooks.awaitLogin = [this](TMainForm &form) { awaitLogin(form); };
    hooks.sessionSetUp = [this](TMainForm &form) { sessionSetUp(form); };
    return hooks;
}

void ProgramSession::showLogin(TMainForm &form)
{
    m_startingForm = &form;
    m_userSettings = std::make_unique<platform::UserSettings>(form.edition().Code);
    m_splash = app::showLogin(form, *m_mainData,
                              SplashSettings::from(form.edition(), form.theme(), form.commandLine()),
                              *m_userSettings);
}

bool ProgramSession::connect(const ConnectionChoice &choice)
{
    if (m_splash)
        m_splash->OptiePanel()->show();
    m_connectionOutcome = m_connectionStep->run(choice);
    bool open = m_connectionOutcome.open && !m_connectionOutcome.aborted;
    if (open) {
        // The shop reads the selection and the pictures through these.
        try {
            m_mainData->dbUserSelection->open();
            m_mainData->qryTotalQuantityUSerSelection->open();
            m_mainData->dbPictures->open();
        } catch (const data::DataError &e) {
            m_connectionOutcome.errorText = e.message();
            m_connectionStep->reportFailure(m_connectionOutcome);
            open = false;
        }
    }
    if (open && m_startingForm && m_startingForm->PageControl()->count() > 0)
        m_startingForm->PageControl()->setCurrentIndex(0);
    if (m_splash) {
        m_splash->setConnectionStatus(m_connectionOutcome.statusText);
        if (!open) {
            // The failure was reported; the login form goes with it.
            m_splash->close();
            m_splash.reset();
        }
    }
    return open;
}

void ProgramSession::awaitLogin(TMainForm &form)
{
    if (!m_splash)
        return;
    const AwaitOutcome outcome = app::awaitLogin(*m_splash, *m_userSettings);
    m_splash.reset();
    if (outcome.result == AwaitOutcome::Failed) {
        m_connectionOutcome.errorText = outcome.error;
        m_connectionStep->reportFailure(m_connectionOutcome);
        form.setAbortMark();
    }
}

void ProgramSession::sessionSetUp(TMainForm &form)
{
    SessionInputs inputs;
    inputs.edition = form.edition();
    inputs.loginTitle = loginTitle(form.edition().Code, form.edition().LoginTitle);
    inputs.keepAlive = m_connectionStep->TimerKeepAlive();
    if (const std::optional<SessionResult> result = app::sessionSetUp(form, *m_mainData, inputs))
        form.applySession(*result);
}

void ProgramSession::createPatienceNotice()
{
    ui::dlgPatience();
}

int ProgramSession::exec()
{
    m_mainForm->show();
    return QApplication::exec();
}

} // namespace app
