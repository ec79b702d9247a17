/*
 * Builds the main window's controls, then runs the whole start-up from the constructor:
 * createControls makes the panel, buttons, region selector and hidden page control; FormCreate
 * fits the window to the screen and InitializeShop runs StartUp, completes the menu, status bar
 * and placeholders, and lays the window out. The start-up reports an abort by setting the window
 * title to the abort mark, and FormActivate then queues ExitCommand once. applyLayout feeds the
 * stored positions to mainLayout and applies the returned geometry, visibility, title size and bar
 * states on every resize. An application-wide event filter toggles insert mode and keeps the page
 * control covering the panel.
 */
#include "app/MainForm.h"

#include "app/CommandTable.h"
#include "app/MainLayout.h"
#include "app/OpenerTable.h"
#include "app/PageControl.h"
#include "app/PictureButton.h"
#include "app/SessionSetUp.h"
#include "app/TabManager.h"
#include "data/Connection.h"
#include "data/Money.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/QelFrame.h"
#include "ui/common/ThemeRule.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {
// isAborted compares the whole window title with this text, so any other title, the design caption
// included, means the start-up was not aborted.
const QString AbortMark = QStringLiteral("exit");

/// The navigation buttons: name, caption, size; Options draws white clear.
struct ButtonSpec {
    const char *name;
    const char *caption;
    // Width and height of the square button, in pixels.
    int size;
    QPoint place;  ///< design place; the resize layout moves most of them
};

// Creation order of the buttons; applyLayout later finds them by these object names, so a name
// that mainLayout does not return keeps its design place.
const ButtonSpec ButtonSpecs[] = {
    {"btnShop", "Shop", 200, {435, 169}},
    {"btnProducts", "Products", 200, {640, 169}},
    {"btnOrders", "Orders", 200, {435, 375}},
    {"btnQuicklists", "Quicklists", 97, {640, 375}},
    {"btnAddresses", "Addresses", 97, {640, 478}},
    {"btnPrinterSetup", "Printer Setup", 97, {742, 478}},
    {"btnOptions", "Options", 97, {742, 375}},
    {"btnUsers", "Users", 100, {1060, 120}},
    {"btnCategories", "Categories", 100, {1060, 230}},
    {"btnHelp", "Help", 100, {60, 460}},
    {"btnExit", "Exit", 100, {1060, 560}},
};

/// Parameters-row columns per button: normal picture, hot picture.
struct PictureColumns {
    const char *button;
    const char *normal;
    const char *hot;
};

// Eleven rows, each giving one button two parameter columns; buttonPictureColumns lists them
// normal then hot, row by row, giving the 22 columns.
const PictureColumns PictureTable[] = {
    {"btnExit", "ExitButtonPicture", "HotExitButton"},
    {"btnHelp", "HelpButtonPicture", "HotHelpButton"},
    {"btnQuicklists", "QuickListButtonPicture", "HotQuickListButton"},
    {"btnPrinterSetup", "PrinterButtonPicture", "HotPrinterButton"},
    {"btnAddresses", "AddressButtonPicture", "HotAddressButton"},
    {"btnCategories", "CategoriesButtonPicture", "HotCategoriesButton"},
    {"btnOrders", "OrdersButtonPicture", "HotOrdersButton"},
    {"btnOptions", "OptionsButtonPicture", "HotOptionsButton"},
    {"btnUsers", "UserButtonPicture", "HotUserButton"},
    {"btnShop", "ShopButtonPicture", "HotShopButton"},
    {"btnProducts", "ProductsButtonPicture", "HotProductsButton"},
};

// A 200x200 pixmap in the background colour with a one-pixel frame and centred text in the ink
// colour; the rect is shrunk by one so the right and bottom frame lines fall inside the pixmap.
QPixmap placeholder(const QColor &background, const QColor &ink)
{
    QPixmap pixmap(200, 200);
    pixmap.fill(background);
    QPainter p(&pixmap);
    p.setPen(ink);
    p.drawRect(pixmap.rect().adjusted(0, 0, -1, -1));
    p.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("no picture"));
    return pixmap;
}
} // namespace

TMainForm::TMainForm(const QStringList &arguments, StartUpHooks hooks, QWidget *parent)
    : QMainWindow(parent)
    , m_arguments(arguments)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("MainForm"));
    // The login form puts its title in front of this; the session adds the rest.
    setWindowTitle(designCaption());
    // The design size; FormCreate may then make it taller or shrink it to the screen's room.
    resize(1280, 768);
    // The menu, the status bar and the placeholders wait until the login
    // form is up (completeWindow); the start-up needs only these controls.
    createControls();
    // A caller that passes no layout hooks gets this window's own narrow-screen and customer
    // layouts; they are set before FormCreate because the start-up it runs may call them.
    if (!m_hooks.narrowScreenLayout)
        m_hooks.narrowScreenLayout = [this] { narrowScreenLayout(); };
    if (!m_hooks.customerModeLayout)
        m_hooks.customerModeLayout = [this] { customerModeLayout(); };
    // FormCreate runs the whole start-up, so the constructor returns only once the start-up has
    // ended or aborted.
    FormCreate();
}

TMainForm::~TMainForm()
{
    // Drops the application-wide filter and the focusChanged connection made in createStatusBar,
    // so no event reaches the window while it is torn down.
    qApp->removeEventFilter(this);
    disconnect(qApp, nullptr, this, nullptr);
    // Frames go before the window's own state they may read.
    delete m_pageControl;
    m_pageControl = nullptr;
}

void TMainForm::createControls()
{
    // Watched so eventFilter can resize the page control to the panel on each panel resize.
    m_panel = new ui::GradientPanel(this);
    m_panel->setObjectName(QStringLiteral("Panel"));
    m_panel->installEventFilter(this);
    setCentralWidget(m_panel);

    m_lblProgram = new QLabel(QStringLiteral("OvrelShop"), m_panel);
    m_lblProgram->setObjectName(QStringLiteral("lblProgram"));
    m_lblProgram->setMinimumHeight(53);
    QFont titleFont = m_lblProgram->font();
    titleFont.setPointSize(28);  // fills the label's design height
    m_lblProgram->setFont(titleFont);
    m_lblProgram->move(350, 20);
    // Stays hidden; its text is the edition code that setEdition writes and editionCode returns.
    m_programma = new QLabel(m_panel);
    m_programma->setObjectName(QStringLiteral("Programma"));
    m_programma->hide();

    m_regionLabel = new QLabel(QStringLiteral("Region :"), m_panel);
    m_regionLabel->setObjectName(QStringLiteral("RegionLabel"));
    // Both start at the stored positions, which narrowScreenLayout and customerModeLayout may
    // shift and applyLayout passes on to mainLayout.
    m_regionLabel->move(m_regionLabelPos);
    m_regionSelected = new QComboBox(m_panel);
    m_regionSelected->setObjectName(QStringLiteral("RegionSelected"));
    m_regionSelected->setMaxVisibleItems(20);
    m_regionSelected->setMinimumWidth(180);
    m_regionSelected->move(m_regionSelectedPos);
    // activated fires on the user's choice in the list, not when the current index is set in code.
    connect(m_regionSelected, &QComboBox::activated, this, [this] { RegionSelectedChange(); });
    // A hidden text copy of Region that setRegion keeps in step; "0" matches m_region's starting
    // value.
    m_regionHidden = new QLabel(QStringLiteral("0"), m_panel);
    m_regionHidden->setObjectName(QStringLiteral("Region"));
    m_regionHidden->hide();

    for (const ButtonSpec &spec : ButtonSpecs) {
        const QString name = QString::fromLatin1(spec.name);
        // Options gets white as its clear colour, every other button RGB 128,128,0.
        const QColor clear = name == u"btnOptions" ? QColor(Qt::white) : QColor(0x80, 0x80, 0x00);
        auto *button = new PictureButton(name, QString::fromLatin1(spec.caption), QSize(spec.size, spec.size),
                                         m_panel, clear);
        button->move(spec.place);
        // Keyed by object name; loadButtonPictures, createCommands and narrowScreenLayout look
        // buttons up here by the same names.
        m_buttons.insert(name, button);
    }
    // Hidden until showExitExtra shows it on low screens or a layout asks for it.
    m_btnExitExtra = new QPushButton(QStringLiteral("Exit"), m_panel);
    m_btnExitExtra->setObjectName(QStringLiteral("btnExitExtra"));
    m_btnExitExtra->setGeometry(1100, 10, 75, 25);
    m_btnExitExtra->hide();

    // Hidden until a tab is added; TabUnique then sizes it to the panel and raises it over the
    // buttons.
    m_pageControl = new app::PageControl(m_panel);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_pageControl->hide();
    m_tabs = new TabManager(m_pageControl, this);
}

void TMainForm::completeWindow()
{
    // Later calls return at once, so InitializeShop can call it again after a start-up that
    // already completed the window at the login form.
    if (m_complete)
        return;
    m_complete = true;
    // setTheme skips fonts and sheet while the window is incomplete, so a theme taken earlier is
    // applied here.
    if (m_themeSet)
        applyThemeFonts();
    createStatusBar();
    createCommands();
    m_noProduct = placeholder(QColor(0xEF, 0xEF, 0xEF), Qt::darkGray);
    m_noProductAlt = placeholder(Qt::white, Qt::gray);
    if (m_themeSet)
        applyThemeSheet();
    m_lblProgram->adjustSize();
}

void TMainForm::createStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("RzStatusBar1"));
    // Starts as "INS" to match m_insertMode's starting value of true.
    m_insertState = new QLabel(QStringLiteral("INS"), this);
    m_insertState->setObjectName(QStringLiteral("InsertState"));
    m_fieldState = new QLabel(this);
    m_fieldState->setObjectName(QStringLiteral("FieldState"));
    m_clock = new QLabel(this);
    m_clock->setObjectName(QStringLiteral("Clock"));
    statusBar()->addWidget(m_insertState);
    // Stretch 1 gives the field-state label the spare width; the clock stays at the right edge.
    statusBar()->addWidget(m_fieldState, 1);
    statusBar()->addPermanentWidget(m_clock);
    m_clockTimer = new QTimer(this);
    connect(m_clockTimer, &QTimer::timeout, this, &TMainForm::updateClock);
    // Ticks each second; the direct call fills the clock at once instead of after the first
    // second.
    m_clockTimer->start(1000);
    updateClock();
    // Installed on the application because key presses go to the focused control, not the window;
    // eventFilter then checks that the control belongs to this window.
    qApp->installEventFilter(this);
    // Shows the newly focused control's status tip only when it lies in this window; focus lost or
    // moved to another window clears the text.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        m_fieldState->setText(now && now->window() == this ? now->statusTip() : QString());
    });
}

void TMainForm::createCommands()
{
    m_actions = buildMainMenu(menuBar(), this);
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        const QString name = it.key();
        // The name is captured by value, so each menu item reaches runCommand with its own key.
        connect(it.value(), &QAction::triggered, this, [this, name] { runCommand(name); });
    }
    const QList<QAction *> keys = buildFunctionKeys(this);
    // Keys are numbered from 1 in list order; each is also stored in m_actions under its object
    // name, so command("FK5") finds it, and a menu item of the same name would be replaced.
    for (int n = 1; n <= keys.size(); ++n) {
        QAction *key = keys.at(n - 1);
        m_actions.insert(key->objectName(), key);
        connect(key, &QAction::triggered, this, [this, n] { functionKey(n); });
    }
    // A button clicks its menu item, so a disabled item blocks its button.
    const QHash<QString, QString> &forwards = buttonCommands();
    for (auto it = forwards.cbegin(); it != forwards.cend(); ++it) {
        // The extra Exit button is not in m_buttons, so it is picked by name; a pair whose button
        // or menu item is not found is skipped.
        QAbstractButton *button = it.key() == u"btnExitExtra" ? static_cast<QAbstractButton *>(m_btnExitExtra)
                                                                : m_buttons.value(it.key());
        QAction *item = m_actions.value(it.value());
        if (button && item)
            connect(button, &QAbstractButton::clicked, item, &QAction::trigger);
    }
    // Products gets its own handler as well as any forward from buttonCommands.
    connect(m_buttons.value(QStringLiteral("btnProducts")), &QAbstractButton::clicked, this,
            &TMainForm::btnProductsClick);
    // A screen that does not exist yet keeps its command disabled.
    for (const ScreenOpener &opener : screenOpeners())
        if (!opener.create)
            if (QAction *item = m_actions.value(opener.command))
                item->setEnabled(false);
}

void TMainForm::FormCreate()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // On screens taller than 768 pixels a window in normal state goes to the top-left corner at
    // 800 high, keeping its width.
    if (screen && screen->geometry().height() > 768 && windowState() == Qt::WindowNoState)
        setGeometry(0, 0, width(), 800);
    // Never larger than the screen's room.
    if (screen) {
        const QRect room = screen->availableGeometry();
        if (width() > room.width() || height() > room.height()) {
            // For example 1280x800 on a room of 1366x728 becomes 1280x728, moved to the room's
            // top-left corner.
            resize(std::min(width(), room.width()), std::min(height(), room.height()));
            move(room.topLeft());
        }
    }
    InitializeShop();
}

void TMainForm::InitializeShop()
{
    // The start-up works on this window through its setters, such as setEdition, setTheme,
    // setAbortMark and completeWindow.
    StartUp(*this, m_arguments, m_hooks).run();
    // Also when the start-up stopped before the login form.
    completeWindow();
    const QScreen *screen = QGuiApplication::primaryScreen();
    // Screens under 720 pixels high get the extra Exit button for good, unless the start-up
    // aborted.
    if (!isAborted() && screen && screen->geometry().height() < 720)
        showExitExtra(m_theme.ShopFont);
    // The first layout, once edition, theme and session settings are in.
    applyLayout();
}

void TMainForm::narrowScreenLayout()
{
    // Each new left edge is stored in a member as well as applied, so applyLayout passes it to
    // mainLayout and later layouts keep it.
    m_exitExtraLeft = 865;
    m_btnExitExtra->move(m_exitExtraLeft, m_btnExitExtra->y());
    m_regionLabelPos.setX(815);
    m_regionSelectedPos.setX(865);
    m_usersLeft = 900;
    for (const char *name : {"btnUsers", "btnCategories", "btnExit"}) {
        PictureButton *b = m_buttons.value(QString::fromLatin1(name));
        b->move(900, b->y());
    }
    m_regionLabel->move(m_regionLabelPos);
    m_regionSelected->move(m_regionSelectedPos);
}

void TMainForm::customerModeLayout()
{
    m_regionLabel->setText(QStringLiteral("Customer :"));
    // The longer caption starts 20 pixels further left, for example at 960 instead of 980; the
    // stored position carries this into later layouts.
    m_regionLabelPos.rx() -= 20;
    m_regionLabel->move(m_regionLabelPos);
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

void TMainForm::setWindowColor(const QColor &color)
{
    // The colour goes into the palette's Window role, the same role windowColor reads back.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
}

QColor TMainForm::windowColor() const
{
    return palette().color(QPalette::Window);
}

void TMainForm::setEdition(const EditionSettings &edition, const EditionGeneral &general)
{
    m_edition = edition;
    m_general = general;
    m_programma->setText(edition.Code);
    // An empty title keeps the current caption, and an unset TitleFontSize keeps the current size.
    if (!edition.Title.isEmpty())
        m_lblProgram->setText(edition.Title);
    if (edition.TitleFontSize) {
        QFont f = m_lblProgram->font();
        f.setPointSize(*edition.TitleFontSize);
        m_lblProgram->setFont(f);
    }
    // Measured once the window is completed: the login form comes first.
    if (m_complete)
        m_lblProgram->adjustSize();
}

void TMainForm::setTheme(const ui::ThemeValues &theme)
{
    m_theme = theme;
    ui::setCurrentTheme(theme);
    // The panel is painted with the theme's ordinary gradient start and stop colours.
    const auto [start, stop] = ui::gradientColors(theme, ui::GradientKind::Ordinary);
    m_panel->setColors(start, stop);
    // Lets completeWindow know a theme is waiting to be applied.
    m_themeSet = true;
    // At start-up the window's fonts wait until the rest of the window is
    // built, after the login form: a font change now would lay out and
    // polish the hidden window's controls before the form shows.
    if (m_complete) {
        applyThemeFonts();
        applyThemeSheet();
    }
}

void TMainForm::applyThemeFonts()
{
    // Only the family changes, so point sizes stay, the title's 28 points or the edition's size
    // included.
    QFont font = this->font();
    font.setFamily(m_theme.ShopFont);
    setFont(font);
    QFont titleFont = m_lblProgram->font();
    titleFont.setFamily(m_theme.ShopFont);
    m_lblProgram->setFont(titleFont);
}

void TMainForm::applyThemeSheet()
{
    // Each rule on the widget it styles: a sheet on the window would put every
    // widget of every tab under the style sheet engine, which lays out and
    // paints all of them more slowly.
    QString status;
    const QColor a = m_theme.ColorStatusStart.toQColor();
    const QColor b = m_theme.ColorStatusStop.toQColor();
    // The gradient is set only when both colours are valid; otherwise the empty sheet clears any
    // earlier one.
    if (a.isValid() && b.isValid())
        status = QStringLiteral("QStatusBar#RzStatusBar1 { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                                "stop:0 %1, stop:1 %2); }")
                     .arg(a.name(), b.name());
    statusBar()->setStyleSheet(status);
    QString title;
    // Without a valid hot-text colour the empty sheet clears an earlier title colour.
    if (const QColor color = m_theme.ColorButtonHotText.toQColor(); color.isValid())
        title = QStringLiteral("QLabel#lblProgram { color: %1; }").arg(color.name());
    m_lblProgram->setStyleSheet(title);
    // Measured again because the sheet can change the label's size.
    m_lblProgram->adjustSize();
}

void TMainForm::setRegion(int region)
{
    m_region = region;
    m_regionHidden->setText(QString::number(region));
}

void TMainForm::setMainMenuVisible(bool visible)
{
    m_menuWanted = visible;
    // Shown only when the session wants it and the current width allows it; applyLayout keeps the
    // allowed half.
    menuBar()->setVisible(m_menuWanted && m_menuAllowed);
}

void TMainForm::setTabHeadersVisible(bool visible)
{
    m_pageControl->tabBar()->setVisible(visible);
}

QStringList TMainForm::buttonPictureColumns()
{
    QStringList columns;
    for (const PictureColumns &row : PictureTable)
        columns << QString::fromLatin1(row.normal) << QString::fromLatin1(row.hot);
    return columns;
}

void TMainForm::loadButtonPictures(const QHash<QString, QByteArray> &byColumn)
{
    for (const PictureColumns &row : PictureTable) {
        PictureButton *button = m_buttons.value(QString::fromLatin1(row.button));
        const QByteArray normal = byColumn.value(QString::fromLatin1(row.normal));
        // The caption goes only when the button really shows a picture.
        if (!normal.isEmpty()) {
            button->setPicture(normal);
            // The caption goes only if the data gave a non-null picture; data that does not load
            // keeps the text.
            if (!button->picture().isNull())
                button->setText(QString());
        }
        const QByteArray hot = byColumn.value(QString::fromLatin1(row.hot));
        if (!hot.isEmpty()) {
            button->setHotPicture(hot);
            // A hot picture also clears the caption when a normal picture shows, except on
            // Categories and Shop.
            if (qstrcmp(row.button, "btnCategories") != 0 && qstrcmp(row.button, "btnShop") != 0
                && !button->picture().isNull())
                button->setText(QString());
        }
    }
}

void TMainForm::loadProductsButtonPictures(const QByteArray &orderButtonPicture, const QByteArray &hotProductsButton)
{
    PictureButton *products = m_buttons.value(QStringLiteral("btnProducts"));
    // Set even when the arrays are empty, unlike loadButtonPictures.
    products->setPicture(orderButtonPicture);
    products->setHotPicture(hotProductsButton);
}

QPixmap TMainForm::noProductPicture() const
{
    return m_edition.AltNoProductPicture ? m_noProductAlt : m_noProduct;
}

QString TMainForm::regionText() const
{
    // Empty text while the selector does not exist.
    return m_regionSelected ? m_regionSelected->currentText() : QString();
}

QString TMainForm::currencyText(double value) const
{
    // Always two decimals, in the locale of the format settings.
    return data::moneyText(value, 2, m_fmt.locale);
}

void TMainForm::showExitExtra(const QString &fontName)
{
    ui::applyButtonTheme(m_btnExitExtra, m_theme);
    QFont f = m_btnExitExtra->font();
    f.setFamily(fontName);
    m_btnExitExtra->setFont(f);
    m_btnExitExtra->show();
    m_btnExitExtra->raise();
    // Marks the button as shown for good, so applyLayout never hides it again.
    m_lowScreen = true;
}

void TMainForm::applyLayout()
{
    LayoutInput in;
    in.window = size();
    // The title's length in characters.
    in.titleLength = int(m_lblProgram->text().size());
    in.titleShift = m_edition.TitleShift;
    in.hidePrinterButton = m_edition.HidePrinterButton;
    in.regionLabel = m_regionLabelPos;
    in.regionSelected = m_regionSelectedPos;
    in.usersLeft = m_usersLeft;
    in.exitExtraLeft = m_exitExtraLeft;
    // Uses at least the minimum width of 180, since the selector may still report less before it
    // is shown.
    in.selectorWidth = std::max(m_regionSelected->width(), m_regionSelected->minimumWidth());
    // The room below the menu and above the status bar, as they will be.
    int room = height();
    if (menuBar()->isVisible() && in.window.width() >= 700)
        room -= menuBar()->sizeHint().height();
    if (in.window.width() >= 700)
        room -= statusBar()->sizeHint().height();
    in.area = QSize(width(), room);
    const LayoutResult r = mainLayout(in);

    for (auto it = r.geometry.cbegin(); it != r.geometry.cend(); ++it) {
        // Only direct children of the panel are looked up by name; names not found are skipped.
        QWidget *w = m_panel->findChild<QWidget *>(it.key(), Qt::FindDirectChildrenOnly);
        if (!w)
            continue;
        w->move(it.value().topLeft());
        // A width of 0 means move only; a height of 0 keeps the current height.
        if (it.value().width() > 0)
            w->resize(it.value().width(), it.value().height() > 0 ? it.value().height() : w->height());
    }
    // Only what the layout itself hid comes back; the role tests' choices stay.
    for (const QString &name : r.hidden) {
        QWidget *w = m_panel->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        // Only a control that was visible is recorded, so one hidden by the role tests is never
        // shown again by the layout.
        if (w && !w->isHidden()) {
            w->hide();
            m_layoutHidden.insert(name);
        }
    }
    // Loops over a copy because entries are removed inside the loop.
    for (const QString &name : QSet<QString>(m_layoutHidden)) {
        if (r.hidden.contains(name))
            continue;
        if (QWidget *w = m_panel->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly))
            w->show();
        m_layoutHidden.remove(name);
    }
    QFont titleFont = m_lblProgram->font();
    // Stores the size in effect before the change; a later result of 0 restores it. For example 28
    // stored and 20 set, then 0 brings back 28 and clears the property.
    if (r.titleFontSize > 0 && titleFont.pointSize() != r.titleFontSize) {
        m_lblProgram->setProperty("designPointSize", titleFont.pointSize());
        titleFont.setPointSize(r.titleFontSize);
        m_lblProgram->setFont(titleFont);
    } else if (r.titleFontSize == 0 && m_lblProgram->property("designPointSize").isValid()) {
        titleFont.setPointSize(m_lblProgram->property("designPointSize").toInt());
        m_lblProgram->setProperty("designPointSize", QVariant());
        m_lblProgram->setFont(titleFont);
    }
    m_lblProgram->adjustSize();
    // A layout that asks for the button shows it, but m_lowScreen is reset, so it is hidden again
    // once the layout stops asking.
    if (r.exitExtra && m_btnExitExtra->isHidden() && !isAborted()) {
        showExitExtra(m_theme.ShopFont);
        m_lowScreen = false;  // only while the window is this narrow
    } else if (!r.exitExtra && !m_lowScreen && !m_btnExitExtra->isHidden()) {
        m_btnExitExtra->hide();
    }
    statusBar()->setVisible(r.statusBar);
    // Touched only when the width class changes, so a resize never undoes
    // what the session decided about the menu.
    if (r.menuBarAllowed != m_menuAllowed) {
        m_menuAllowed = r.menuBarAllowed;
        menuBar()->setVisible(m_menuWanted && m_menuAllowed);
    }
}

void TMainForm::updateClock()
{
    // Day, abbreviated month and two-digit year, then hours and minutes, in the locale of the
    // format settings.
    m_clock->setText(m_fmt.locale.toString(QDateTime::currentDateTime(), QStringLiteral("dd-MMM-yy hh:mm")));
}

int TMainForm::tabCount() const
{
    return m_tabs->count();
}

ui::TfrmQelFrame *TMainForm::activeFrame() const
{
    return m_tabs->activeFrame();
}

QList<ui::TfrmQelFrame *> TMainForm::tabFrames() const
{
    QList<ui::TfrmQelFrame *> frames;
    for (int i = 0; i < m_tabs->count(); ++i)
        frames << m_tabs->frameAt(i);
    return frames;
}

void TMainForm::clickMenuItem(const QString &name)
{
    // An unknown name does nothing.
    if (QAction *item = command(name))
        item->trigger();
}

bool TMainForm::ExistTab(const QString &key)
{
    return m_tabs->ExistTab(key);
}

void TMainForm::TabUnique(const QString &title, const QString &key, ui::TfrmQelFrame *frame, QWidget *page)
{
    m_tabs->TabUnique(title, key, frame, page);
    // Each new tab makes the page control cover the whole panel and raises it over the buttons.
    m_pageControl->setGeometry(m_panel->rect());
    m_pageControl->raise();
}

void TMainForm::Fk5Execute(QObject *)
{
    // The frame is asked with the main window as sender, whoever asked.
    m_tabs->closeActive(this);
}

void TMainForm::FormActivate()
{
    if (m_connection)
        m_connection->resetConnectionLost();
    // Activation and showEvent can both call this; m_exitRunning queues ExitCommand only once.
    if (isAborted() && !m_exitRunning) {
        m_exitRunning = true;
        // Not from inside the activation itself: the window is closed once
        // the event that activated it has been handled.
        QTimer::singleShot(0, this, &TMainForm::ExitCommand);
    }
}

void TMainForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Only when the window becomes active, not when it loses activation.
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

void TMainForm::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    // Every resize lays the window out again.
    applyLayout();
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    // Closing is refused while any tab is open, so tabs must be closed first.
    if (tabCount() > 0) {
        event->ignore();
        return;
    }
    // The connection is closed only when the close is accepted.
    if (m_connection && m_connection->isOpen())
        m_connection->close();
    event->accept();
}

bool TMainForm::event(QEvent *event)
{
    // The custom close-tab event closes the active tab as the close command does, and is reported
    // as handled.
    if (event->type() == ui::CloseTabEvent::WM_CLOSETAB) {
        Fk5Execute(this);
        return true;
    }
    return QMainWindow::event(event);
}

bool TMainForm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_panel && event->type() == QEvent::Resize)
        m_pageControl->setGeometry(m_panel->rect());
    // Toggles once per real press: auto-repeats are ignored, and the focus check keeps a key event
    // that climbs to the parent widgets from toggling again at each of them.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Insert
        && !static_cast<QKeyEvent *>(event)->isAutoRepeat() && watched->isWidgetType()
        && static_cast<QWidget *>(watched)->window() == this && QApplication::focusWidget() == watched) {
        m_insertMode = !m_insertMode;
        m_insertState->setText(m_insertMode ? QStringLiteral("INS") : QStringLiteral("OVR"));
    }
    // The filter never consumes the event; it always passes on.
    return QMainWindow::eventFilter(watched, event);
}

} // namespace app
