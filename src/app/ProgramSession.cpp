#include "app/ProgramSession.h"

#include "app/MainForm.h"
#include "data/Connection.h"
#include "data/MainData.h"

#include <QApplication>

namespace app {

ProgramSession::ProgramSession(const QStringList &arguments, const QString &editionsFile)
{
    QApplication::setApplicationName(QStringLiteral("Ovrelshop"));

    // The data module first: its connection is not opened by the creation.
    m_mainData = std::make_unique<data::TMainData>();
    m_connectionStep = std::make_unique<ConnectionStep>(*m_mainData->MyConnection);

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
    hooks.connect = [this](const ConnectionChoice &choice) { return connect(choice); };
    // The login form and the session set-up plug in here, each given the
    // main window being created: showLogin, awaitLogin, sessionSetUp.
    return hooks;
}

bool ProgramSession::connect(const ConnectionChoice &choice)
{
    m_connectionOutcome = m_connectionStep->run(choice);
    return m_connectionOutcome.open && !m_connectionOutcome.aborted;
}

void ProgramSession::createPatienceNotice()
{
    // Nothing yet: the wait notice is made here, after the main window.
}

int ProgramSession::exec()
{
    m_mainForm->show();
    return QApplication::exec();
}

} // namespace app
