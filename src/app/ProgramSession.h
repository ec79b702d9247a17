#pragma once

#include "app/ConnectionStep.h"
#include "app/StartUp.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace data {
class TMainData;
}
namespace platform {
class UserSettings;
}

namespace app {

class TMainForm;
class TSplashForm;

/// The running program: the objects the entry creates, in their order (the
/// data module, then the main window, whose creation runs the start-up), and
/// the connection step that lives as long as the session. main() makes the
/// QApplication and one of these; a test makes one the same way.
class ProgramSession
{
public:
    /// arguments: the program as started, then its arguments (the program's
    /// file name selects the edition). editionsFile: read instead of the one
    /// findEditionsFile() finds.
    explicit ProgramSession(const QStringList &arguments, const QString &editionsFile = QString());
    ~ProgramSession();
    ProgramSession(const ProgramSession &) = delete;
    ProgramSession &operator=(const ProgramSession &) = delete;

    data::TMainData &MainData() const { return *m_mainData; }
    TMainForm &MainForm() const { return *m_mainForm; }
    ConnectionStep &connectionStep() const { return *m_connectionStep; }
    /// How the connection step ended; default values when it did not run
    /// (no edition, for instance).
    const ConnectionOutcome &connectionOutcome() const { return m_connectionOutcome; }

    /// Shows the main window and runs the message loop until it closes; the
    /// program's exit code. An aborted start ends at the window's first
    /// activation, with 0.
    int exec();

private:
    StartUpHooks startUpHooks(const QString &editionsFile);
    bool connect(const ConnectionChoice &choice);
    void showLogin(TMainForm &form);
    void awaitLogin(TMainForm &form);
    void sessionSetUp(TMainForm &form);
    /// The third object of the entry: the wait notice TdlgPatience
    /// (dlgPatience), hidden until a screen shows it. Comes with the shared
    /// dialogs.
    void createPatienceNotice();

    // Declared in creation order, so they go in the reverse order.
    std::unique_ptr<data::TMainData> m_mainData;
    std::unique_ptr<ConnectionStep> m_connectionStep;
    std::unique_ptr<platform::UserSettings> m_userSettings;  ///< remembered login of the edition
    std::unique_ptr<TSplashForm> m_splash;                   ///< the login form, while it is up
    TMainForm *m_startingForm = nullptr;                     ///< the main window being created
    std::unique_ptr<TMainForm> m_mainForm;
    ConnectionOutcome m_connectionOutcome;
};

} // namespace app
