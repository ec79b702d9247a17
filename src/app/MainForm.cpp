#include "app/MainForm.h"

#include "data/Connection.h"
#include "ui/common/CurrentTheme.h"

#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {
const QString AbortMark = QStringLiteral("exit");

QString gradientSheet(const char *selector, const ui::WinColor &start, const ui::WinColor &stop,
                      bool vertical)
{
    const QColor a = start.toQColor();
    const QColor b = stop.toQColor();
    if (!a.isValid() || !b.isValid())
        return {};
    return QStringLiteral("%1 { background: qlineargradient(x1:0, y1:0, x2:%2, y2:%3, "
                          "stop:0 %4, stop:1 %5); }")
        .arg(QLatin1String(selector))
        .arg(vertical ? 0 : 1)
        .arg(vertical ? 1 : 0)
        .arg(a.name(), b.name());
}
} // namespace

TMainForm::TMainForm(const QStringList &arguments, StartUpHooks hooks, QWidget *parent)
    : QMainWindow(parent)
    , m_arguments(arguments)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Ovrelshop"));
    resize(1280, 768);

    m_panel = new QFrame(this);
    m_panel->setObjectName(QStringLiteral("Panel"));
    auto *layout = new QVBoxLayout(m_panel);
    m_lblProgram = new QLabel(QStringLiteral("OvrelShop"), m_panel);
    m_lblProgram->setObjectName(QStringLiteral("lblProgram"));
    m_lblProgram->setMinimumHeight(53);
    m_lblProgram->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    layout->addWidget(m_lblProgram);
    layout->addStretch();
    m_programma = new QLabel(m_panel);
    m_programma->setObjectName(QStringLiteral("Programma"));
    m_programma->hide();
    setCentralWidget(m_panel);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));

    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (screen && screen->geometry().height() > 768 && windowState() == Qt::WindowNoState)
        setGeometry(0, 0, width(), 800);
    InitializeShop();
}

void TMainForm::InitializeShop()
{
    StartUp(*this, m_arguments, m_hooks).run();
}

QString TMainForm::editionCode() const
{
    return m_programma->text();
}

bool TMainForm::isAborted() const
{
    return windowTitle() == AbortMark;
}

void TMainForm::setAbortMark()
{
    setWindowTitle(AbortMark);
}

void TMainForm::setEdition(const EditionSettings &edition, const EditionGeneral &general)
{
    m_edition = edition;
    m_general = general;
    m_programma->setText(edition.Code);
}

void TMainForm::setTheme(const ui::ThemeValues &theme)
{
    m_theme = theme;
    ui::setCurrentTheme(theme);
    QFont font = this->font();
    font.setFamily(theme.ShopFont);
    setFont(font);
    QFont titleFont = m_lblProgram->font();
    titleFont.setFamily(theme.ShopFont);
    m_lblProgram->setFont(titleFont);
    QString sheet = gradientSheet("QFrame#Panel", theme.ColorGradientStart, theme.ColorGradientStop, true)
        + gradientSheet("QStatusBar#StatusBar", theme.ColorStatusStart, theme.ColorStatusStop, false);
    if (const QColor title = theme.ColorButtonHotText.toQColor(); title.isValid())
        sheet += QStringLiteral("QLabel#lblProgram { color: %1; }").arg(title.name());
    setStyleSheet(sheet);
}

void TMainForm::FormActivate()
{
    if (m_connection)
        m_connection->resetConnectionLost();
    if (isAborted() && !m_exitRunning) {
        m_exitRunning = true;
        // Not from inside the activation itself: the window is closed once
        // the event that activated it has been handled.
        QTimer::singleShot(0, this, &TMainForm::ExitCommand);
    }
}

void TMainForm::ExitCommand()
{
    if (m_connection)
        m_connection->close();
    close();
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Where the window system does not activate a new window, an aborted
    // start-up must still end instead of leaving an empty window.
    if (isAborted())
        FormActivate();
}

} // namespace app
