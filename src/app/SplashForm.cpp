/*
 * Builds the login form and records how it ends. The constructor lays out fixed-position controls
 * on a gradient panel, then calls FormCreate, which places the form, sets its colours and title,
 * and builds the login pictures. The outcome is the text of the hidden label `lblContinue`, which
 * stays empty while the form waits. Login runs checkLogin on qryUsers, may store the remembered
 * login, and sets "Check". Exit, or closing the form while no outcome is set, runs giveUp, which
 * sets "exit" and replaces the main window caption. setOutcome emits outcomeChanged only when the
 * text actually changes.
 */
#include "app/SplashForm.h"

#include "app/ConnectionStep.h"
#include "app/LoginCheck.h"
#include "app/RememberedLogin.h"
#include "app/StartUp.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "platform/Prompt.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>

namespace app {

namespace {

// Every geometry in the constructor is in these design pixels, and setFixedSize keeps the form at
// exactly this size.
constexpr int DesignWidth = 350;
constexpr int DesignHeight = 535;
// Every picture label uses this rectangle, and every drawn canvas takes its size (200×150), so
// drawing coordinates are local to it.
const QRect PictureArea(75, 90, 200, 150);

void setFamily(QWidget *w, const QString &family)
{
    QFont f = w->font();
    f.setFamily(family);
    w->setFont(f);
}

// Filled transparent, so only the drawn shapes cover the gradient panel behind the label.
QImage canvas()
{
    QImage img(PictureArea.size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// The faces are filled lid, then left, then right, so each later face covers the shared edge of
// the earlier one; the straps are drawn last, over all three.
QImage drawParcel()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor side(0xB0, 0x84, 0x52), top(0xD2, 0xA6, 0x6E), front(0xC2, 0x95, 0x5E);
    QPainterPath lid;
    lid.moveTo(40, 45);
    lid.lineTo(110, 25);
    lid.lineTo(170, 45);
    lid.lineTo(100, 65);
    lid.closeSubpath();
    p.fillPath(lid, top);
    QPainterPath left;
    left.moveTo(40, 45);
    left.lineTo(100, 65);
    left.lineTo(100, 140);
    left.lineTo(40, 115);
    left.closeSubpath();
    p.fillPath(left, front);
    QPainterPath right;
    right.moveTo(100, 65);
    right.lineTo(170, 45);
    right.lineTo(170, 115);
    right.lineTo(100, 140);
    right.closeSubpath();
    p.fillPath(right, side);
    p.setPen(QPen(QColor(0x6E, 0x4B, 0x26), 6));
    p.drawLine(QPointF(75, 35), QPointF(135, 55));
    p.drawLine(QPointF(135, 55), QPointF(135, 128));
    return img;
}

QImage drawTruck()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRect(15, 40, 115, 65), QColor(0xE8, 0xE8, 0xE8));
    p.setPen(QPen(QColor(0x40, 0x40, 0x40), 2));
    p.drawRect(QRect(15, 40, 115, 65));
    QPainterPath cab;
    cab.moveTo(132, 60);
    cab.lineTo(165, 60);
    cab.lineTo(185, 82);
    cab.lineTo(185, 105);
    cab.lineTo(132, 105);
    cab.closeSubpath();
    p.fillPath(cab, QColor(0xA3, 0xC6, 0x46));
    p.drawPath(cab);
    p.fillRect(QRect(142, 66, 20, 16), QColor(0xCF, 0xE8, 0xF5));
    p.setBrush(QColor(0x30, 0x30, 0x30));
    // Each wheel is centred at y 110 with radius 12, so it reaches y 122, below the body's bottom
    // edge at y 105.
    for (int x : {40, 100, 160})
        p.drawEllipse(QPoint(x, 110), 12, 12);
    return img;
}

QImage drawWarehouse()
{
    QImage img = canvas();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath roof;
    roof.moveTo(20, 55);
    roof.lineTo(100, 15);
    roof.lineTo(180, 55);
    roof.closeSubpath();
    p.fillPath(roof, QColor(0x00, 0x42, 0x37));
    p.fillRect(QRect(30, 55, 140, 80), QColor(0xD9, 0xD9, 0xD9));
    p.fillRect(QRect(75, 80, 50, 55), QColor(0x70, 0x70, 0x70));
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 2));
    // Lines at 88, 97, 106, 115, 124 and 133: six slats, all inside the door's 80–135 span.
    for (int y = 88; y < 135; y += 9)
        p.drawLine(75, y, 125, y);
    return img;
}

} // namespace

// Worked cases: "ovrelshop" has "shop" at index 5, so mid(1, 4) gives "vrel" and the result is
// "OvrelShop". "ashop" has it at index 1, so middle is empty and the result is "AShop". A code
// without "shop" (index -1) also gives an empty middle, so "abc" becomes "AShop".
QString loginTitle(const QString &editionCode, const QString &LoginTitle)
{
    if (!LoginTitle.isEmpty())
        return LoginTitle;
    if (editionCode.isEmpty())
        return QStringLiteral("Shop");
    const qsizetype shop = editionCode.indexOf(QLatin1String("shop"));
    const QString middle = shop > 1 ? editionCode.mid(1, shop - 1) : QString();
    return editionCode.left(1).toUpper() + middle + QStringLiteral("Shop");
}

// The multiplication comes before the division by 96. At 96 dpi on a 1920×1080 screen, top =
// 540-418 = 122 and left = 960-300 = 660. At 144 dpi the offset is 627, so top = -87 and is
// clamped to 0. Adding screen.topLeft places the form on screens that do not start at the origin.
QPoint splashPosition(const QRect &screen, int dpi, bool web)
{
    int top = screen.height() / 2 - 418 * dpi / 96;
    int left = screen.width() / 2 - 300 * dpi / 96;
    if (web && screen.height() < 868)
        top = 1;
    return screen.topLeft() + QPoint(qMax(0, left), qMax(0, top));
}

QStringList builtInLoginPictures()
{
    return {QStringLiteral("Parcel"), QStringLiteral("Truck"), QStringLiteral("Warehouse")};
}

QString fileLoginPicture()
{
    return QStringLiteral("File");
}

// The match is case-sensitive. buildPictures passes names taken from builtInLoginPictures itself,
// so its case-insensitive comparison against LoginPicture still reaches these branches.
QImage builtInLoginPicture(const QString &name)
{
    if (name == u"Parcel")
        return drawParcel();
    if (name == u"Truck")
        return drawTruck();
    if (name == u"Warehouse")
        return drawWarehouse();
    return {};
}

// screen and workingFolder are left empty, so the form falls back to the primary screen and the
// current folder.
SplashSettings SplashSettings::from(const EditionSettings &edition, const ui::ThemeValues &theme,
                                    const CommandLine &commandLine)
{
    SplashSettings s;
    s.editionCode = edition.Code;
    s.LoginTitle = edition.LoginTitle;
    s.LoginTitleSize = edition.LoginTitleSize;
    s.LoginPicture = edition.LoginPicture;
    s.theme = theme;
    s.web = commandLine.web;
    return s;
}

// The controls are children of m_panel, not of the form. The login status, the option panel, the
// size labels and the outcome label start hidden.
TSplashForm::TSplashForm(const SplashSettings &settings, const LoginContext &context, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_settings(settings)
    , m_context(context)
{
    setObjectName(QStringLiteral("SplashForm"));
    setFixedSize(DesignWidth, DesignHeight);
    // The shop's font before the controls: they lay out their text once, in
    // it, and the default font is never loaded for the form.
    setFamily(this, m_settings.theme.ShopFont);

    m_panel = new ui::GradientPanel(this);
    m_panel->setObjectName(QStringLiteral("Panel"));
    m_panel->setGeometry(rect());

    // Spans the whole design width, so the centred title is centred on the form.
    m_prog = new QLabel(m_panel);
    m_prog->setObjectName(QStringLiteral("Prog"));
    m_prog->setAlignment(Qt::AlignCenter);
    m_prog->setGeometry(0, 15, DesignWidth, 60);

    auto *userLabel = new QLabel(QStringLiteral("Username :"), m_panel);
    userLabel->setGeometry(30, 262, 95, 24);
    m_userNameEdit = new QLineEdit(m_panel);
    m_userNameEdit->setObjectName(QStringLiteral("UserNameEdit"));
    m_userNameEdit->setGeometry(130, 262, 190, 24);

    auto *passwordLabel = new QLabel(QStringLiteral("Password :"), m_panel);
    passwordLabel->setGeometry(30, 296, 95, 24);
    m_passwordEdit = new QLineEdit(m_panel);
    m_passwordEdit->setObjectName(QStringLiteral("PasswordEdit"));
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    m_passwordEdit->setGeometry(130, 296, 190, 24);

    // Created already holding the failure text; showLoginStatus only needs to show it.
    m_lblLoginStatus = new QLabel(loginFailureText(), m_panel);
    m_lblLoginStatus->setObjectName(QStringLiteral("lblLoginStatus"));
    m_lblLoginStatus->setGeometry(30, 326, 290, 20);
    m_lblLoginStatus->hide();

    m_btnLogin = new QPushButton(QStringLiteral("Login"), m_panel);
    m_btnLogin->setObjectName(QStringLiteral("btnLogin"));
    m_btnLogin->setGeometry(130, 352, 90, 30);
    m_btnExit = new QPushButton(QStringLiteral("Exit"), m_panel);
    m_btnExit->setObjectName(QStringLiteral("btnExit"));
    m_btnExit->setGeometry(230, 352, 90, 30);

    // Nothing in this file shows the option panel, but btnLoginClick still reads its three check
    // boxes.
    m_optiePanel = new QWidget(m_panel);
    m_optiePanel->setObjectName(QStringLiteral("OptiePanel"));
    m_optiePanel->setGeometry(30, 392, 290, 78);
    m_chkUserName = new QCheckBox(QStringLiteral("Remember Username"), m_optiePanel);
    m_chkUserName->setObjectName(QStringLiteral("chkUserName"));
    m_chkUserName->setGeometry(0, 0, 290, 24);
    m_chkPassword = new QCheckBox(QStringLiteral("Remember Password"), m_optiePanel);
    m_chkPassword->setObjectName(QStringLiteral("chkPassword"));
    m_chkPassword->setGeometry(0, 26, 290, 24);
    m_chkAutoLogin = new QCheckBox(QStringLiteral("Auto-Login (don't show this screen)"), m_optiePanel);
    m_chkAutoLogin->setObjectName(QStringLiteral("chkAutoLogin"));
    m_chkAutoLogin->setGeometry(0, 52, 290, 24);
    m_optiePanel->hide();

    m_cxLabel2 = new QLabel(statusAttempting(), m_panel);
    m_cxLabel2->setObjectName(QStringLiteral("cxLabel2"));
    m_cxLabel2->setWordWrap(true);
    m_cxLabel2->setGeometry(10, 476, 330, 34);

    m_lblWidth = new QLabel(m_panel);
    m_lblWidth->setObjectName(QStringLiteral("lblWidth"));
    m_lblWidth->setGeometry(10, 512, 40, 16);
    m_lblHeight = new QLabel(m_panel);
    m_lblHeight->setObjectName(QStringLiteral("lblHeight"));
    m_lblHeight->setGeometry(55, 512, 40, 16);
    for (QLabel *l : {m_lblWidth, m_lblHeight})
        l->hide();

    // Never shown. Its text is the outcome state that outcome() and setOutcome read and write.
    m_lblContinue = new QLabel(m_panel);
    m_lblContinue->setObjectName(QStringLiteral("lblContinue"));
    m_lblContinue->hide();

    setTabOrder(m_userNameEdit, m_passwordEdit);
    setTabOrder(m_passwordEdit, m_btnLogin);
    setTabOrder(m_btnLogin, m_btnExit);
    // Enter moves on to the next field, as on the design.
    connect(m_userNameEdit, &QLineEdit::returnPressed, m_passwordEdit,
            [this] { m_passwordEdit->setFocus(Qt::TabFocusReason); });
    // Enter in the password moves focus to Login, and because Login is auto-default, a second
    // Enter presses it.
    connect(m_passwordEdit, &QLineEdit::returnPressed, m_btnLogin,
            [this] { m_btnLogin->setFocus(Qt::TabFocusReason); });
    // Enter on a focused button presses it.
    m_btnLogin->setAutoDefault(true);
    m_btnExit->setAutoDefault(true);
    // Exit goes through cxButton1Click, so closing by button and closing the window end in the
    // same giveUp.
    connect(m_btnLogin, &QPushButton::clicked, this, &TSplashForm::btnLoginClick);
    connect(m_btnExit, &QPushButton::clicked, this, &TSplashForm::cxButton1Click);

    // Runs last, because it writes to controls that must all exist by now.
    FormCreate();
}

TSplashForm::~TSplashForm() = default;

QString TSplashForm::outcomeCheck()
{
    return QStringLiteral("Check");
}

QString TSplashForm::outcomeExit()
{
    return QStringLiteral("exit");
}

// With no configured screen and no primary screen, the rect stays empty. Its zero width and height
// give negative offsets, which splashPosition clamps to the corner.
void TSplashForm::FormCreate()
{
    const ui::ThemeValues &theme = m_settings.theme;
    QRect screen = m_settings.screen;
    if (screen.isEmpty()) {
        if (const QScreen *s = QGuiApplication::primaryScreen())
            screen = s->geometry();
    }
    move(splashPosition(screen, theme.DPISize > 0 ? theme.DPISize : 96, m_settings.web));

    // Field width 4 right-aligns the numbers: a height of 800 shows as " 800", 1366 as "1366".
    if (m_settings.web) {
        m_lblWidth->setText(QStringLiteral("%1").arg(screen.width(), 4));
        m_lblHeight->setText(QStringLiteral("%1").arg(screen.height(), 4));
        for (QLabel *l : {m_lblWidth, m_lblHeight}) {
            l->setStyleSheet(QStringLiteral("color: gray; font-size: 8pt;"));
            l->show();
        }
    }

    // The same colour at both ends gives a flat fill.
    const QColor splash = theme.ColorSplash.toQColor();
    m_panel->setColors(splash, splash);

    buildPictures();

    m_prog->setText(loginTitle(m_settings.editionCode, m_settings.LoginTitle));
    QFont titleFont = m_prog->font();
    // An edition size is taken in points; without one the title gets a fixed 38 pixels.
    if (m_settings.LoginTitleSize)
        titleFont.setPointSize(*m_settings.LoginTitleSize);
    else
        titleFont.setPixelSize(38);
    m_prog->setFont(titleFont);

    // The shop family is applied to the form again, and then directly to the title, both edits and
    // the status label, after the title font has been replaced above.
    setFamily(this, theme.ShopFont);
    ui::applyButtonTheme(m_btnLogin, theme);
    ui::applyButtonTheme(m_btnExit, theme);
    for (QWidget *w : {static_cast<QWidget *>(m_prog), static_cast<QWidget *>(m_userNameEdit),
                       static_cast<QWidget *>(m_passwordEdit), static_cast<QWidget *>(m_lblLoginStatus)})
        setFamily(w, theme.ShopFont);

    // The title is put before the main window's current caption, not in place of it.
    if (m_context.mainWindow)
        m_context.mainWindow->setWindowTitle(m_prog->text() + m_context.mainWindow->windowTitle());
}

// One label is made per built-in name, but only the one matching LoginPicture gets drawn. The file
// picture gets a label only if the file exists and reads into a non-null image. If LoginPicture
// names "File" and no file loaded, nothing matches and no picture is shown.
void TSplashForm::buildPictures()
{
    const auto addPicture = [this](const QString &name, const QImage &image) {
        auto *label = new QLabel(m_panel);
        label->setObjectName(QStringLiteral("img") + name);
        label->setProperty("pictureName", name);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(PictureArea);
        if (!image.isNull())
            label->setPixmap(QPixmap::fromImage(
                image.scaled(PictureArea.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
        label->hide();
        m_pictures << label;
        return label;
    };
    // Only the picture shown is drawn; the others stay hidden for good.
    for (const QString &name : builtInLoginPictures())
        addPicture(name, name.compare(m_settings.LoginPicture, Qt::CaseInsensitive) == 0 ? builtInLoginPicture(name)
                                                                                          : QImage());

    // Example: code "ovrelshop" looks for "ovrelshop.jpg" in the folder. An empty code skips the
    // read, since the name would be just ".jpg".
    const QString folder = m_settings.workingFolder.isEmpty() ? QDir::currentPath() : m_settings.workingFolder;
    const QString file = QDir(folder).filePath(m_settings.editionCode + QStringLiteral(".jpg"));
    QImage fromFile;
    if (!m_settings.editionCode.isEmpty() && QFileInfo::exists(file)) {
        QImageReader reader(file);
        fromFile = reader.read();
    }
    if (!fromFile.isNull())
        addPicture(fileLoginPicture(), fromFile);

    // Stops at the first match, so at most one picture label is ever shown.
    for (QLabel *label : std::as_const(m_pictures)) {
        if (label->property("pictureName").toString().compare(m_settings.LoginPicture, Qt::CaseInsensitive) == 0) {
            label->show();
            break;
        }
    }
}

// Tests isHidden rather than isVisible, so the answer is right even before the form itself is
// shown.
QString TSplashForm::shownPicture() const
{
    for (QLabel *label : m_pictures) {
        if (!label->isHidden())
            return label->property("pictureName").toString();
    }
    return {};
}

QString TSplashForm::outcome() const
{
    return m_lblContinue->text();
}

// The early return keeps repeated calls from emitting outcomeChanged again for the same outcome.
void TSplashForm::setOutcome(const QString &outcome)
{
    if (m_lblContinue->text() == outcome)
        return;
    m_lblContinue->setText(outcome);
    emit outcomeChanged(outcome);
}

void TSplashForm::setConnectionStatus(const QString &text)
{
    m_cxLabel2->setText(text);
}

// Without qryUsers the click does nothing. A DataError is reported through checkFailed and leaves
// the outcome and status label untouched. A wrong login shows the status label and moves focus to
// the user name only when that name was not found. A failed remember only shows a message; the
// outcome still becomes "Check".
void TSplashForm::btnLoginClick()
{
    if (!m_context.qryUsers)
        return;
    const QString userName = m_userNameEdit->text();
    const QString password = m_passwordEdit->text();
    LoginCheckResult result;
    try {
        result = checkLogin(*m_context.qryUsers, userName, password);
    } catch (const data::DataError &e) {
        emit checkFailed(e.message());
        return;
    }
    if (!result.ok()) {
        showLoginStatus();
        if (!result.nameFound)
            m_userNameEdit->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_lblLoginStatus->hide();
    if (m_context.store) {
        const RememberChoice choice{m_chkUserName->isChecked(), m_chkPassword->isChecked(),
                                    m_chkAutoLogin->isChecked()};
        QString error;
        if (!rememberLogin(*m_context.store, choice, userName, password, &error))
            platform::plainMessage(QStringLiteral("The password could not be remembered: %1").arg(error));
    }
    setOutcome(outcomeCheck());
}

void TSplashForm::showLoginStatus()
{
    // Its style sheet only when it is first shown: a sheet makes the style
    // sheet engine polish the label, work the form's first drawing need not do.
    if (m_lblLoginStatus->styleSheet().isEmpty())
        m_lblLoginStatus->setStyleSheet(QStringLiteral("color: red;"));
    m_lblLoginStatus->show();
}

// giveUp runs before close, so closeEvent sees "exit" already set and does not give up a second
// time.
void TSplashForm::cxButton1Click()
{
    giveUp();
    close();
}

// Replaces whatever password was typed in the edit with dashes, then marks the main window's
// caption as aborted before setting the outcome.
void TSplashForm::giveUp()
{
    m_passwordEdit->setText(QStringLiteral("------"));
    if (m_context.mainWindow)
        m_context.mainWindow->setWindowTitle(abortCaption());
    setOutcome(outcomeExit());
}

void TSplashForm::closeEvent(QCloseEvent *event)
{
    // Closing the window by any other means is giving up too; after an
    // outcome the creator closes it.
    if (outcome().isEmpty())
        giveUp();
    QWidget::closeEvent(event);
}

} // namespace app
