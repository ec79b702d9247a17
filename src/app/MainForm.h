#pragma once

#include "app/EditionSettings.h"
#include "app/StartUp.h"
#include "ui/common/ScreenHost.h"
#include "ui/common/ThemeValues.h"

#include <QColor>
#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QSet>
#include <QStringList>

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTimer;

namespace data {
class Connection;
}

namespace ui {
class GradientPanel;
class TfrmQelFrame;
}

namespace app {

class PictureButton;
class TabManager;
struct SessionResult;

/// The main window. Its creation runs the start-up; afterwards it holds the
/// session state every screen reads (edition, theme, money format, selected
/// region) and the work tabs. Commands, tabs, layout and region changes
/// live in their own files; this class wires them to the window. The
/// screens on its tabs reach it as their host.
class TMainForm : public QMainWindow, public ui::ScreenHost
{
    Q_OBJECT

public:
    /// Runs the whole start-up before returning. arguments: the program
    /// as started, then its arguments.
    explicit TMainForm(const QStringList &arguments, StartUpHooks hooks = {},
                       QWidget *parent = nullptr);
    ~TMainForm() override;

    /// The edition code (caption of the hidden label Programma).
    QString editionCode() const;
    const EditionSettings &edition() const { return m_edition; }
    bool orderTypeRegions() const override { return m_edition.OrderTypeRegions; }
    const EditionGeneral &general() const { return m_general; }
    const ui::ThemeValues &theme() const { return m_theme; }
    const FormatSettings &FMT() const override { return m_fmt; }
    const CommandLine &commandLine() const { return m_commandLine; }
    bool lDebug() const { return m_commandLine.debug; }

    /// The connection whose lost count each activation resets and which the
    /// Exit command closes.
    void setConnection(data::Connection *connection) { m_connection = connection; }

    /// The window's own colour (the debug connection makes it red).
    void setWindowColor(const QColor &color);
    QColor windowColor() const;

    /// The start-up's abort mark: the caption "exit".
    bool isAborted() const;
    void setAbortMark();

    /// Each activation: resets the lost-connection count; with the abort
    /// mark, runs the Exit command (once).
    void FormActivate();
    /// The Exit command (Exit1Click).
    void ExitCommand();

    // Filled in by the start-up.
    void setCommandLine(const CommandLine &commandLine) { m_commandLine = commandLine; }
    void setFormat(const FormatSettings &fmt) { m_fmt = fmt; }
    void setEdition(const EditionSettings &edition, const EditionGeneral &general);
    /// Takes the theme and paints the window's own panels and title with it.
    void setTheme(const ui::ThemeValues &theme);
    /// Builds what the login form does not need: the menu with its commands
    /// and function keys, the status bar and the picture placeholders. The
    /// start-up calls it once the login form is up; later calls do nothing.
    void completeWindow();

    // --- session state ----------------------------------------------------
    /// The selected region or customer: 0 all, -1 the user's several
    /// regions, else one region (customer).
    int Region() const override { return m_region; }
    QString regionText() const override;
    void setRegion(int region);
    QComboBox *RegionSelected() const { return m_regionSelected; }
    QLabel *RegionLabel() const { return m_regionLabel; }
    QLabel *lblProgram() const { return m_lblProgram; }
    /// Applies the selector's text (region, caption, region list, customer
    /// pictures). Runs on the user's choice in the selector; the region
    /// chooser calls it after its OK.
    void RegionSelectedChange();

    /// The main menu bar (option position 1 and "Limited" roles hide it).
    void setMainMenuVisible(bool visible);
    bool isMainMenuVisible() const { return m_menuWanted; }
    /// The tab headers of the page control (option position 2).
    void setTabHeadersVisible(bool visible);

    /// Takes what the session set-up decided: caption, selector entries
    /// (the first one shown, the region change not run), Region, menu bar,
    /// tab headers, title place, button pictures and the role table's
    /// commands and buttons. Returns the control names it could not find.
    QStringList applySession(const SessionResult &result);

    /// A menu item or function key by its name (Createnew1, FK5, ...).
    QAction *command(const QString &name) const { return m_actions.value(name); }
    /// A picture button by its name (btnShop, ...).
    PictureButton *pictureButton(const QString &name) const { return m_buttons.value(name); }
    QPushButton *btnExitExtra() const { return m_btnExitExtra; }

    // --- button pictures ---------------------------------------------------
    /// Loads the pictures of the parameters row, by column name, in the
    /// order of the picture table: only columns that hold data; a normal
    /// picture also empties the button's caption (not the hot pictures of
    /// Categories and Shop).
    void loadButtonPictures(const QHash<QString, QByteArray> &byColumn);
    /// The Products button's first pictures, empty ones included.
    void loadProductsButtonPictures(const QByteArray &orderButtonPicture, const QByteArray &hotProductsButton);
    /// The 22 picture columns of the buttons, in loading order.
    static QStringList buttonPictureColumns();

    // --- shared look --------------------------------------------------------
    /// "No picture" placeholders for product pictures.
    QPixmap NoProduct() const { return m_noProduct; }
    QPixmap NoProductAlt() const { return m_noProductAlt; }
    /// The placeholder this edition uses.
    QPixmap noProductPicture() const override;
    /// Money as the checkout grid shows it: "€ 1,234.50" and "€ -1,234.50".
    QString currencyText(double value) const override;
    static QString currencyFormat() { return QStringLiteral("\u20AC ,0.00;\u20AC -,0.00"); }
    /// Shows the extra Exit button in the theme's colours (low screens).
    void showExitExtra(const QString &fontName);

    // --- work tabs ----------------------------------------------------------
    QTabWidget *PageControl() const { return m_pageControl; }
    TabManager &tabs() const { return *m_tabs; }
    int tabCount() const;
    ui::TfrmQelFrame *activeFrame() const;
    QList<ui::TfrmQelFrame *> tabFrames() const override;
    void clickMenuItem(const QString &name) override;
    bool ExistTab(const QString &key) override;
    void TabUnique(const QString &title, const QString &key, ui::TfrmQelFrame *frame, QWidget *page);
    /// Opens (or activates) the tab of a command of the opener table.
    void openScreen(const QString &command);
    /// The close command: closes the active tab when its frame allows.
    void Fk5Execute(QObject *sender = nullptr) override;
    /// The edition's manual in the working folder.
    void Fk1Execute();
    /// The product-request command (also reached from the product menu).
    void NewProductSKURequestsandstatuses1Click();
    void btnProductsClick();
    /// Region id -> external_stock of that region; 0 without a row. Throws
    /// data::DataError when the query fails.
    static int CheckExternalStock(int Land);

    // --- dialogs of other parts, wired by the program ------------------------
    /// The region chooser (it runs RegionSelectedChange after its OK).
    std::function<void()> showRegionDialog;
    /// The product menu; 1 Products, 2 Stocklist, 3 Product Ranking,
    /// 4 Product-Order detail, anything else nothing.
    std::function<int()> chooseProductOption;
    /// The options dialog.
    std::function<void()> showOptionsDialog;
    /// The new product request dialog for request id 0.
    std::function<void()> newProductRequest;

protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void InitializeShop();
    void createControls();
    void createCommands();
    void createStatusBar();
    void applyThemeSheet();
    void applyThemeFonts();
    void applyLayout();
    void narrowScreenLayout();
    void customerModeLayout();
    void runCommand(const QString &name);
    void functionKey(int n);
    void openShop();
    void openAddresses();
    bool needRegion(bool oneEntryShortcut);
    void loadCustomerPictures();
    QString userFunction() const;
    void updateClock();

    QStringList m_arguments;
    StartUpHooks m_hooks;
    QLabel *m_programma = nullptr;
    QLabel *m_lblProgram = nullptr;
    ui::GradientPanel *m_panel = nullptr;
    QLabel *m_regionLabel = nullptr;
    QComboBox *m_regionSelected = nullptr;
    QLabel *m_regionHidden = nullptr;
    QPushButton *m_btnExitExtra = nullptr;
    QTabWidget *m_pageControl = nullptr;
    TabManager *m_tabs = nullptr;
    QLabel *m_insertState = nullptr;
    QLabel *m_fieldState = nullptr;
    QLabel *m_clock = nullptr;
    QTimer *m_clockTimer = nullptr;
    QHash<QString, PictureButton *> m_buttons;
    QHash<QString, QAction *> m_actions;
    QSet<QString> m_layoutHidden;
    QPoint m_regionLabelPos{980, 50};
    QPoint m_regionSelectedPos{1035, 50};
    int m_usersLeft = 1060;
    int m_exitExtraLeft = 1100;
    bool m_lowScreen = false;  ///< the extra Exit button is shown for good
    QPixmap m_noProduct;
    QPixmap m_noProductAlt;
    data::Connection *m_connection = nullptr;
    EditionSettings m_edition;
    EditionGeneral m_general;
    ui::ThemeValues m_theme;
    FormatSettings m_fmt;
    CommandLine m_commandLine;
    int m_region = 0;
    bool m_menuWanted = true;
    bool m_menuAllowed = true;
    bool m_insertMode = true;
    bool m_exitRunning = false;
    bool m_complete = false;  ///< completeWindow() has run
    bool m_themeSet = false;
};

} // namespace app
