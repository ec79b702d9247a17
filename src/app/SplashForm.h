#pragma once

#include "app/EditionSettings.h"
#include "ui/common/ThemeValues.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace data {
class Dataset;
}
namespace platform {
class UserSettings;
}
namespace ui {
class GradientPanel;
}

namespace app {

struct CommandLine;

/// The title the login form shows: the edition's LoginTitle when it has
/// one; else the code's first letter in capitals, its letters up to the
/// first "shop", and "Shop" ("ovrelshop" gives "OvrelShop").
QString loginTitle(const QString &editionCode, const QString &LoginTitle = QString());

/// The login form's top-left corner on a screen: centred by the design
/// offsets scaled by the DPI, at the top on low screens with "WEB", never
/// above or left of the screen.
QPoint splashPosition(const QRect &screen, int dpi, bool web);

/// Names of the login pictures the form carries, and the name that asks for
/// the edition's picture file (edition code + ".jpg" in the working folder).
QStringList builtInLoginPictures();
QString fileLoginPicture();
/// One built-in picture, drawn here; a null image for an unknown name.
QImage builtInLoginPicture(const QString &name);

/// What the login form needs of the edition and the screen.
struct SplashSettings {
    QString editionCode;
    QString LoginTitle;
    std::optional<int> LoginTitleSize;
    QString LoginPicture;
    ui::ThemeValues theme;
    bool web = false;
    QRect screen;           ///< empty: the primary screen
    QString workingFolder;  ///< empty: the current folder

    static SplashSettings from(const EditionSettings &edition, const ui::ThemeValues &theme,
                               const CommandLine &commandLine);
};

/// What the Login and Exit buttons act on.
struct LoginContext {
    data::Dataset *qryUsers = nullptr;      ///< the data module's user query
    platform::UserSettings *store = nullptr; ///< the edition's per-user settings
    QWidget *mainWindow = nullptr;           ///< its caption takes the title, or "exit"
};

/// The login form: shown while the program connects, then the place where
/// the user logs in or gives up. The outcome label `lblContinue` reports
/// "Check" (qryUsers holds the user's row) or "exit".
class TSplashForm : public QWidget
{
    Q_OBJECT

public:
    TSplashForm(const SplashSettings &settings, const LoginContext &context, QWidget *parent = nullptr);
    ~TSplashForm() override;

    static QString outcomeCheck();  ///< "Check"
    static QString outcomeExit();   ///< "exit"

    QLineEdit *UserNameEdit() const { return m_userNameEdit; }
    QLineEdit *PasswordEdit() const { return m_passwordEdit; }
    QPushButton *btnLogin() const { return m_btnLogin; }
    QPushButton *btnExit() const { return m_btnExit; }
    QCheckBox *chkUserName() const { return m_chkUserName; }
    QCheckBox *chkPassword() const { return m_chkPassword; }
    QCheckBox *chkAutoLogin() const { return m_chkAutoLogin; }
    QLabel *lblLoginStatus() const { return m_lblLoginStatus; }
    QLabel *cxLabel2() const { return m_cxLabel2; }
    QWidget *OptiePanel() const { return m_optiePanel; }
    QLabel *Prog() const { return m_prog; }
    QWidget *mainWindow() const { return m_context.mainWindow; }

    /// The outcome label's text: "" while waiting, "Check" or "exit".
    QString outcome() const;
    void setOutcome(const QString &outcome);

    /// The connection step's progress text.
    void setConnectionStatus(const QString &text);

    /// The name of the login picture shown; empty when none is.
    QString shownPicture() const;

public slots:
    /// The login check; the only way to the outcome "Check".
    void btnLoginClick();
    /// Gives up: the outcome "exit" and the main window's abort mark.
    void cxButton1Click();

signals:
    void outcomeChanged(const QString &outcome);
    /// A statement of the check failed; the start-up treats it as a
    /// failing connection.
    void checkFailed(const QString &error);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormCreate();
    void buildPictures();
    void giveUp();
    void showLoginStatus();

    SplashSettings m_settings;
    LoginContext m_context;
    ui::GradientPanel *m_panel = nullptr;
    QLabel *m_prog = nullptr;
    QLineEdit *m_userNameEdit = nullptr;
    QLineEdit *m_passwordEdit = nullptr;
    QPushButton *m_btnLogin = nullptr;
    QPushButton *m_btnExit = nullptr;
    QLabel *m_lblLoginStatus = nullptr;
    QLabel *m_cxLabel2 = nullptr;
    QWidget *m_optiePanel = nullptr;
    QCheckBox *m_chkUserName = nullptr;
    QCheckBox *m_chkPassword = nullptr;
    QCheckBox *m_chkAutoLogin = nullptr;
    QLabel *m_lblWidth = nullptr;
    QLabel *m_lblHeight = nullptr;
    QLabel *m_lblContinue = nullptr;
    QList<QLabel *> m_pictures;
};

} // namespace app
