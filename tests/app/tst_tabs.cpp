/*
 * Exercises the work tabs of the main window: opening screens through their commands, numbering
 * captions, closing by F5, by posted events and by exit, and the window layout around them. Each
 * test gets a fresh MainFormFixture with region 3, and every screen opener is given a factory that
 * makes a RecordingFrame, whose counters (initialized, keys, closingAsked) show what the window
 * did to it. Commands are reached by action name through command(), while openPlain puts frames on
 * tabs directly with TabUnique. Captions are read from PageControl, where each carries &n for its
 * one-based position, so Alt+n selects it and the numbers are redone after every close.
 */
#include "app/MainForm.h"
#include "app/OpenerTable.h"
#include "app/TabManager.h"
#include "app/DesktopHooks.h"
#include "app/PictureButton.h"
#include "MainFormFixture.h"
#include "support/DrawnText.h"
#include "ui/common/GradientPanel.h"

#include <QAction>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <QtTest>

using app::TMainForm;
using testing::RecordingFrame;

/// The work tabs of the main window and the commands that open and close
/// them, with small frames of the test's own in place of the screens.
class TestTabs : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::MainFormFixture> m_fixture;
    // Every prompt shown during the current test, cleared in init.
    QList<platform::Prompt> m_prompts;

    // Valid only between init and cleanup, while the fixture exists.
    TMainForm &form() { return *m_fixture->form; }

    // Captions in tab order, mnemonic marks included, such as "&1 T1".
    QStringList captions()
    {
        QStringList c;
        for (int i = 0; i < form().PageControl()->count(); ++i)
            c << form().PageControl()->tabText(i);
        return c;
    }

    // The cast holds because registerTestScreens and openPlain only ever create RecordingFrame
    // objects.
    RecordingFrame *frame(int index) { return static_cast<RecordingFrame *>(form().tabs().frameAt(index)); }

    void trigger(const char *name)
    {
        // A misspelt or missing command name fails with the name as its message.
        QAction *a = form().command(QString::fromLatin1(name));
        QVERIFY2(a, name);
        a->trigger();
    }

    /// Puts n frames on tabs keyed K1..Kn titled T1..Tn.
    void openPlain(int n)
    {
        // Each frame gets its page as parent, and TabUnique takes the title, the key, the frame
        // and the page in that order.
        for (int i = 1; i <= n; ++i) {
            auto *page = new QWidget;
            form().TabUnique(QStringLiteral("T%1").arg(i), QStringLiteral("K%1").arg(i), new RecordingFrame(page), page);
        }
    }

    static void registerTestScreens()
    {
        // Every opener of the table gets the same factory, so any command builds a RecordingFrame
        // on its page.
        const app::FrameFactory make = [](QWidget *page) { return new RecordingFrame(page); };
        for (const app::ScreenOpener &o : app::screenOpeners())
            app::setScreenFactory(o.command, make);
        // These two prepare shared datasets; the test has none.
        app::registerScreen({QStringLiteral("NewProductSKURequestsandstatuses1"), QStringLiteral("ProductRequests"),
                             QStringLiteral("ProductRequests"), QStringLiteral("TGI"), make, {}});
        app::registerScreen({QStringLiteral("SKUconversionlist1"), QStringLiteral("SKUConversion"),
                             QStringLiteral("Wardex Conversion Table"), QStringLiteral("TGI"), make, {}});
    }

private slots:
    // Screens are registered once for the whole case; only
    // aScreenThatDoesNotExistKeepsItsCommandDisabled undoes that and registers them again itself.
    void initTestCase()
    {
        platform::setAnswerer([this](const platform::Prompt &p) {
            m_prompts << p;
            return 0;
        });
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
        registerTestScreens();
    }

    void init()
    {
        m_prompts.clear();
        m_fixture = std::make_unique<testing::MainFormFixture>();
        form().setRegion(3);  // the shop and addresses need a region
    }

    // Destroying the window between tests keeps tabs, frames and commands from one test out of the
    // next.
    void cleanup() { m_fixture.reset(); }

    // The page control stays hidden until the first tab opens, and the newest tab becomes current,
    // here index 1. The shop page is named ShoppingCart, and its frame is initialised once and
    // parented to that page.
    void captionsAreNumberedAndAltSelects()
    {
        QVERIFY(form().PageControl()->isHidden());
        trigger("Createnew1");
        trigger("SearchOrders1");
        QCOMPARE(captions(), (QStringList{"&1 ShoppingCart", "&2 Orders"}));
        QVERIFY(!form().PageControl()->isHidden());
        QCOMPARE(form().PageControl()->currentIndex(), 1);
        QCOMPARE(form().PageControl()->widget(0)->objectName(), QStringLiteral("ShoppingCart"));
        QCOMPARE(frame(0)->initialized, 1);
        QCOMPARE(frame(0)->parentWidget(), form().PageControl()->widget(0));

        form().show();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        // Alt+1 reaches the first tab through the &1 mark in its caption.
        QTest::keyClick(&form(), Qt::Key_1, Qt::AltModifier);
        QCOMPARE(form().PageControl()->currentIndex(), 0);

        // Menus, buttons and tabs: every '&' is a shortcut mark, none is meant as text.
        const QStringList lost = testing::swallowedAmpersands(&form());
        QVERIFY2(lost.isEmpty(), qPrintable(lost.join(QLatin1Char('\n'))));
        QCOMPARE(testing::withoutMnemonics(form().PageControl()->tabText(1)), QStringLiteral("2 Orders"));
    }

    // A command whose tab is already open switches to it: still two tabs, index 0 current, the
    // same frame, and no second initialisation.
    void openingAgainOnlyActivates()
    {
        trigger("Createnew1");
        trigger("SearchOrders1");
        RecordingFrame *shop = frame(0);
        trigger("Createnew1");
        QCOMPARE(form().tabCount(), 2);
        QCOMPARE(form().PageControl()->currentIndex(), 0);
        QCOMPARE(frame(0), shop);
        QCOMPARE(shop->initialized, 1);
    }

    void checkoutAndShipReservationShareOneTab()
    {
        // CheckOut1 and ShipReservation1 share one key, so the third command reactivates the
        // Overview tab at index 0 instead of adding a third tab.
        trigger("CheckOut1");
        trigger("SearchOrders1");
        trigger("ShipReservation1");
        QCOMPARE(captions(), (QStringList{"&1 Overview", "&2 Orders"}));
        QCOMPARE(form().PageControl()->currentIndex(), 0);
    }

    void everyOpenerUsesItsKeyAndTitle_data()
    {
        // Each row opens a single screen in an empty window, so its caption is always &1 followed
        // by the screen's title.
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("caption");
        QTest::newRow("stock list") << "StockList1" << "&1 StockList";
        QTest::newRow("ranking") << "Top10products1" << "&1 Top 10 Products";
        QTest::newRow("detail") << "ProductOrderdetail1" << "&1 ProductOrderDetail";
        QTest::newRow("addresses") << "Addresses2" << "&1 Addresses";
        QTest::newRow("categories") << "Categories1" << "&1 Categories";
        QTest::newRow("users") << "Users1" << "&1 Users";
        QTest::newRow("products") << "Products1" << "&1 Products";
        QTest::newRow("customer") << "CustomerDetails1" << "&1 Customer";
        QTest::newRow("external report") << "Externalproductsreport1" << "&1 External Products Report";
        QTest::newRow("quicklists") << "Quicklists1" << "&1 QuickLists";
    }

    void everyOpenerUsesItsKeyAndTitle()
    {
        QFETCH(QString, command);
        QFETCH(QString, caption);
        form().command(command)->trigger();
        QCOMPARE(captions(), QStringList{caption});
        QCOMPARE(frame(0)->initialized, 1);
    }

    void closingTheMiddleRenumbersAndActivatesTheLeft()
    {
        // T2 at index 1 is closed: T3 is renumbered &2 and the tab to the left of the closed one
        // becomes current.
        openPlain(3);
        form().PageControl()->setCurrentIndex(1);
        form().Fk5Execute();
        QCOMPARE(captions(), (QStringList{"&1 T1", "&2 T3"}));
        QCOMPARE(form().PageControl()->currentIndex(), 0);
    }

    void closingTheFirstOfTwelve()
    {
        // After closing T1, index 8 holds T10 as &9 and index 10 holds T12 as &11, so numbers past
        // 9 take two digits.
        openPlain(12);
        form().PageControl()->setCurrentIndex(0);
        form().Fk5Execute();
        QCOMPARE(form().tabCount(), 11);
        QCOMPARE(form().PageControl()->tabText(8), QStringLiteral("&9 T10"));
        QCOMPARE(form().PageControl()->tabText(10), QStringLiteral("&11 T12"));
    }

    void closingTheLastHidesThePageControl()
    {
        // QPointer turns null when its object is deleted, so the checks show page and frame are
        // both destroyed by the time Fk5Execute returns.
        openPlain(1);
        QPointer<QWidget> page = form().PageControl()->widget(0);
        QPointer<RecordingFrame> f = frame(0);
        form().Fk5Execute();
        QCOMPARE(form().tabCount(), 0);
        QVERIFY(form().PageControl()->isHidden());
        QVERIFY(page.isNull());
        QVERIFY(f.isNull());
    }

    void besideTheTabHeadersTheWindowsGradientShows()
    {
        auto *panel = form().findChild<ui::GradientPanel *>(QStringLiteral("Panel"), Qt::FindDirectChildrenOnly);
        QVERIFY(panel);
        // Two clearly different colours make it plain whether the strip shows the gradient or a
        // flat fill.
        panel->setColors(QColor(200, 0, 0), QColor(0, 0, 200));
        form().show();
        openPlain(1);
        const QImage shown = form().grab().toImage();

        // The strip right of the one tab header, where the home panel shows through.
        QTabBar *bar = form().PageControl()->tabBar();
        // A point 40 pixels right of the only tab header and halfway down the bar, in window
        // coordinates.
        const QPoint inStrip = bar->mapTo(&form(), QPoint(bar->tabRect(0).right() + 40, bar->height() / 2));
        QVERIFY(inStrip.x() < form().width());
        // The expected colour comes from painting the same gradient into an image the size of the
        // panel and sampling it at the matching point.
        QImage expected(panel->size(), QImage::Format_RGB32);
        {
            QPainter painter(&expected);
            panel->paintGradient(painter, panel->rect());
        }
        const QPoint inPanel = panel->mapFrom(&form(), inStrip);
        QCOMPARE(QColor(shown.pixel(inStrip)).name(), QColor(expected.pixel(inPanel)).name());
        QVERIFY(QColor(shown.pixel(inStrip)).red() > 0);  // not a blank strip
    }

    void aChangeInsideAPageRepaintsOnlyWhatChanged()
    {
        form().show();
        QVERIFY(QTest::qWaitForWindowExposed(&form()));
        openPlain(1);
        auto *layout = new QVBoxLayout(frame(0));
        auto *label = new QLabel(QStringLiteral("short"), frame(0));
        layout->addWidget(label);
        layout->addStretch();
        QCoreApplication::processEvents();

        // Counts paint events and collects their regions; returning false lets every event
        // through, so the widgets paint as usual.
        struct PaintRecorder : QObject {
            int paints = 0;
            QRegion painted;
            bool eventFilter(QObject *, QEvent *e) override
            {
                if (e->type() == QEvent::Paint) {
                    ++paints;
                    painted += static_cast<QPaintEvent *>(e)->region();
                }
                return false;
            }
        } tabs, text;
        QTabWidget *pages = form().PageControl();
        pages->installEventFilter(&tabs);
        label->installEventFilter(&text);

        // A new text lays the page out again; the tabs keep their places and
        // only draw what shows behind the label.
        const QRect labelBefore(label->mapTo(pages, QPoint(0, 0)), label->size());
        label->setText(QStringLiteral("a text long enough to need more room than before"));
        QCoreApplication::processEvents();
        const QRect labelAfter(label->mapTo(pages, QPoint(0, 0)), label->size());
        // The label is painted once, and everything the tab widget painted lies within the label's
        // old and new areas.
        QCOMPARE(text.paints, 1);
        QVERIFY(tabs.painted.subtracted(QRegion(labelBefore.united(labelAfter))).isEmpty());

        // A longer caption moves the tab bar: the tabs are laid out and drawn again.
        QTabBar *bar = pages->tabBar();
        const int before = bar->width();
        // The new caption carries no & mark; only the bar's width and repainting are checked.
        pages->setTabText(0, QStringLiteral("1 A caption far longer than the one before"));
        QCoreApplication::processEvents();
        QVERIFY(bar->width() > before);
        // The bar is laid out again to the width its size hint gives.
        QCOMPARE(bar->width(), bar->sizeHint().width());
        QVERIFY(tabs.paints > 0);
    }

    void theFrameIsAskedWithTheMainWindow()
    {
        openPlain(1);
        RecordingFrame *f = frame(0);
        // A refusing frame keeps its tab; it is asked exactly once, and the sender passed to it is
        // the main window.
        f->allowClose = false;
        form().Fk5Execute();
        QCOMPARE(form().tabCount(), 1);
        QCOMPARE(f->closingAsked, 1);
        QCOMPARE(f->closingSender, static_cast<QObject *>(&form()));
    }

    void backClosesOneTab()
    {
        openPlain(3);
        // The frame's own back button posts the close instead of sending it, so nothing changes
        // until posted events are delivered.
        frame(2)->btnSluiten->click();
        QCOMPARE(form().tabCount(), 3);  // posted, not sent
        QCoreApplication::sendPostedEvents();
        QCOMPARE(captions(), (QStringList{"&1 T1", "&2 T2"}));
    }

    void threePostedMessagesCloseThreeTabs()
    {
        openPlain(4);
        // Each posted CloseTabEvent closes one tab, so three events reduce four tabs to one.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::postEvent(&form(), new ui::CloseTabEvent);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(captions(), QStringList{"&1 T1"});
    }

    void keysWithoutATabDoNothing()
    {
        form().show();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        // F2 and F5 with no tab open neither close nor open anything and ask nothing.
        QTest::keyClick(&form(), Qt::Key_F2);
        QTest::keyClick(&form(), Qt::Key_F5);
        QCOMPARE(form().tabCount(), 0);
        QVERIFY(m_prompts.isEmpty());
    }

    void functionKeysReachTheActiveFrame()
    {
        openPlain(2);
        form().setMainMenuVisible(false);  // the keys belong to the window, not the menu
        form().show();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        // Every function key except F1 and F5 is passed to the current frame, the last one opened,
        // as its number; the other frame receives none, and F5 closes the current tab.
        for (Qt::Key k : {Qt::Key_F2, Qt::Key_F3, Qt::Key_F4, Qt::Key_F6, Qt::Key_F7, Qt::Key_F8, Qt::Key_F9,
                          Qt::Key_F10, Qt::Key_F11, Qt::Key_F12})
            QTest::keyClick(&form(), k);
        QCOMPARE(frame(1)->keys, (QList<int>{2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
        QVERIFY(frame(0)->keys.isEmpty());
        QTest::keyClick(&form(), Qt::Key_F5);
        QCOMPARE(form().tabCount(), 1);
    }

    void aRefusingFrameStopsExit()
    {
        openPlain(3);
        frame(1)->allowClose = false;
        form().show();
        // The expected captions show T3 closed and T1 kept, so exiting stops at the refusing frame
        // and the window stays shown. Once the frame allows it, a second exit closes every tab and
        // hides the window.
        trigger("Exit1");
        QCOMPARE(captions(), (QStringList{"&1 T1", "&2 T2"}));
        QVERIFY(form().isVisible());
        frame(1)->allowClose = true;
        trigger("Exit1");
        QCOMPARE(form().tabCount(), 0);
        QVERIFY(!form().isVisible());
    }

    void theCloseBoxIsRefusedWhileTabsAreOpen()
    {
        openPlain(1);
        form().show();
        // close() is refused while any tab is open and is accepted once the last one is closed.
        QVERIFY(!form().close());
        QVERIFY(form().isVisible());
        form().Fk5Execute();
        QVERIFY(form().close());
    }

    void lowScreenExitButtonExits()
    {
        form().show();
        // showExitExtra makes the extra exit button visible, and clicking it hides the window like
        // Exit1.
        form().showExitExtra(QStringLiteral("Arial"));
        QVERIFY(!form().btnExitExtra()->isHidden());
        form().btnExitExtra()->click();
        QVERIFY(!form().isVisible());
    }

    void aDisabledItemBlocksItsButton()
    {
        // The picture button goes through its command's enabled state, so disabling Users1 blocks
        // btnUsers while btnCategories still opens its screen.
        form().command(QStringLiteral("Users1"))->setEnabled(false);
        form().pictureButton(QStringLiteral("btnUsers"))->click();
        QCOMPARE(form().tabCount(), 0);
        form().pictureButton(QStringLiteral("btnCategories"))->click();
        QCOMPARE(captions(), QStringList{"&1 Categories"});
    }

    void aHiddenItemStillOpensUnlessDisabled()
    {
        // Hidden from the menu, CheckOut1 still opens when triggered; only disabling it stops it.
        QAction *checkout = form().command(QStringLiteral("CheckOut1"));
        QVERIFY(!checkout->isVisible());
        checkout->trigger();
        QCOMPARE(captions(), QStringList{"&1 Overview"});
        form().Fk5Execute();
        checkout->setEnabled(false);
        checkout->trigger();
        QCOMPARE(form().tabCount(), 0);
    }

    void theShopNeedsARegion()
    {
        // With region 0, both the shop and the addresses ask for a region, once per command, and
        // open nothing while the dialog leaves it at 0. Once the dialog sets region 7, Addresses2
        // opens.
        form().setRegion(0);
        form().RegionSelected()->addItems({"All Regions", "A", "B"});
        int chooser = 0;
        form().showRegionDialog = [&] { ++chooser; };  // cancelled: the region stays 0
        trigger("Createnew1");
        trigger("Addresses2");
        QCOMPARE(chooser, 2);
        QCOMPARE(form().tabCount(), 0);
        form().showRegionDialog = [&] { form().setRegion(7); };
        trigger("Addresses2");
        QCOMPARE(captions(), QStringList{"&1 Addresses"});
    }

    void productsButton_data()
    {
        // The chooser's answer picks the screen: 1 to 4 open one of the four product screens, and
        // 0 opens nothing.
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("caption");
        QTest::newRow("products") << 1 << "&1 Products";
        QTest::newRow("stock list") << 2 << "&1 StockList";
        QTest::newRow("ranking") << 3 << "&1 Top 10 Products";
        QTest::newRow("detail") << 4 << "&1 ProductOrderDetail";
        QTest::newRow("cancel") << 0 << "";
    }

    void productsButton()
    {
        QFETCH(int, choice);
        QFETCH(QString, caption);
        form().chooseProductOption = [choice] { return choice; };
        form().pictureButton(QStringLiteral("btnProducts"))->click();
        QCOMPARE(captions(), caption.isEmpty() ? QStringList{} : QStringList{caption});
    }

    void manual()
    {
        QString opened;
        app::setFileOpener([&](const QString &path) {
            opened = path;
            return true;
        });
        const QString before = QDir::currentPath();
        // The manual is looked for in the working directory, so the fixture's directory is made
        // current and restored at the end.
        QDir::setCurrent(m_fixture->dir());
        form().show();
        QVERIFY(QTest::qWaitForWindowActive(&form()));
        QTest::keyClick(&form(), Qt::Key_F1);
        // With no PDF present, F1 shows one message and never calls the file opener.
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().kind, QStringLiteral("message"));
        QCOMPARE(m_prompts.first().text, QStringLiteral("Sorry, manual could not be found."));
        QVERIFY(opened.isEmpty());

        // An empty file is enough; btnHelp then passes its path to the opener without a new
        // prompt.
        QFile pdf(QDir(m_fixture->dir()).filePath("ovrelshop.PDF"));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.close();
        form().pictureButton(QStringLiteral("btnHelp"))->click();
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(QFileInfo(opened).fileName(), QStringLiteral("ovrelshop.PDF"));

        // No program to show it: the user is told, not left waiting.
        app::setFileOpener([](const QString &) { return false; });
        form().pictureButton(QStringLiteral("btnHelp"))->click();
        QCOMPARE(m_prompts.size(), 2);
        QCOMPARE(m_prompts.last().kind, QStringLiteral("message"));
        QVERIFY2(m_prompts.last().text.contains(QStringLiteral("could not be opened")), qPrintable(m_prompts.last().text));
        QDir::setCurrent(before);
        app::setFileOpener({});
    }

    void controlsStayInsideTheWindow_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1280x1024") << QSize(1280, 1024);
        QTest::newRow("1100x768") << QSize(1100, 768);
        QTest::newRow("990x700") << QSize(990, 700);
        QTest::newRow("1024x700") << QSize(1024, 700);
        QTest::newRow("800x600") << QSize(800, 600);
        QTest::newRow("650x500") << QSize(650, 500);
    }

    void controlsStayInsideTheWindow()
    {
        // Every visible direct child of the central widget except PageControl must lie inside it,
        // at least ten must be checked, and some exit button must stay reachable.
        QFETCH(QSize, size);
        form().show();
        form().resize(size);
        QWidget *panel = form().centralWidget();
        QTRY_COMPARE(form().size(), size);
        QCoreApplication::processEvents();
        int shown = 0;
        for (QWidget *w : panel->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!w->isVisibleTo(panel) || w == form().PageControl())
                continue;
            ++shown;
            QVERIFY2(panel->rect().contains(w->geometry()),
                     qPrintable(QStringLiteral("%1 at %2,%3 %4x%5 in %6x%7")
                                    .arg(w->objectName()).arg(w->x()).arg(w->y()).arg(w->width())
                                    .arg(w->height()).arg(panel->width()).arg(panel->height())));
        }
        QVERIFY(shown >= 10);
        // A way out stays in reach.
        const bool exitShown = form().pictureButton(QStringLiteral("btnExit"))->isVisibleTo(panel)
                               || form().btnExitExtra()->isVisibleTo(panel);
        QVERIFY(exitShown);
        // Below 700 pixels wide the extra exit button must be among those shown.
        if (size.width() < 700)
            QVERIFY(form().btnExitExtra()->isVisibleTo(panel));
    }

    void printerSetup()
    {
        form().pictureButton(QStringLiteral("btnPrinterSetup"))->click();
        // Printer setup is asked for through a prompt of kind printerSetup, so the recording
        // answerer sees it.
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().kind, QStringLiteral("printerSetup"));
    }

    void tabHeadersAndMenuCanBeHidden()
    {
        openPlain(1);
        form().show();
        // Hidden tab headers stay hidden for tabs opened afterwards.
        form().setTabHeadersVisible(false);
        QVERIFY(!form().PageControl()->tabBar()->isVisible());
        openPlain(2);
        QVERIFY(!form().PageControl()->tabBar()->isVisible());
        form().setMainMenuVisible(false);
        QVERIFY(!form().menuBar()->isVisible());
        // A menu hidden by choice stays hidden when the window narrows and widens again. A shown
        // menu is hidden with the status bar at 600 wide and comes back at 1280.
        form().resize(600, 500);  // too narrow for a menu bar
        form().resize(1280, 800);
        QVERIFY(!form().menuBar()->isVisible());
        form().setMainMenuVisible(true);
        QVERIFY(form().menuBar()->isVisible());
        form().resize(600, 500);
        QVERIFY(!form().menuBar()->isVisible());
        QVERIFY(!form().statusBar()->isVisible());
        form().resize(1280, 800);
        QVERIFY(form().menuBar()->isVisible());
        QVERIFY(form().statusBar()->isVisible());
    }

    void aScreenThatDoesNotExistKeepsItsCommandDisabled()
    {
        // The fixture is dropped before the table is reset, so the window built in init is gone.
        // The new fixture then builds its commands against openers without factories.
        m_fixture.reset();
        app::resetScreenOpeners();
        // Any screen of the table that is not built yet.
        QString missing;
        for (const app::ScreenOpener &o : app::screenOpeners()) {
            if (!o.create)
                missing = o.command;
        }
        // If no screen lacks a factory, the test factories are put back before skipping so later
        // tests still open frames.
        if (missing.isEmpty()) {
            registerTestScreens();
            QSKIP("every screen is built");
        }
        testing::MainFormFixture fixture;
        QVERIFY(!fixture.form->command(missing)->isEnabled());
        fixture.form->command(missing)->trigger();
        QCOMPARE(fixture.form->tabCount(), 0);
        QVERIFY(fixture.form->command(QStringLiteral("Exit1"))->isEnabled());
        registerTestScreens();
    }

    void everyMenuItemHasItsName()
    {
        // Every menu command is an action findable by this object name, and every button, label
        // and control below by its own name.
        for (const char *name :
             {"Info1", "PrinterSetup1", "Options1", "Exit1", "Createnew1", "SearchOrders1", "Quicklists1", "CheckOut1",
              "ShipReservation1", "StockList1", "Top10products1", "ProductOrderdetail1",
              "NewProductSKURequestsandstatuses1", "Addresses2", "Categories1", "Users1", "Products1", "N4",
              "SKUconversionlist1", "CustomerDetails1", "RepopulateContacts1", "Externalproductsreport1", "Help1"})
            QVERIFY2(form().findChild<QAction *>(QString::fromLatin1(name)), name);
        for (const char *name : {"btnShop", "btnProducts", "btnOrders", "btnQuicklists", "btnAddresses",
                                 "btnPrinterSetup", "btnOptions", "btnUsers", "btnCategories", "btnHelp", "btnExit",
                                 "btnExitExtra", "lblProgram", "RegionLabel", "RegionSelected", "Region",
                                 "PageControl"})
            QVERIFY2(form().findChild<QWidget *>(QString::fromLatin1(name)), name);
        QCOMPARE(form().findChild<QAction *>("SKUconversionlist1")->text(),
                 QStringLiteral("Special Tables (SKUConversie, OrderType, Externe supplier, Samengestelde artikelen)"));
        QCOMPARE(form().findChild<QAction *>("Exit1")->shortcut(), QKeySequence(Qt::ALT | Qt::Key_X));
    }

    void buttonPictures()
    {
        // A 4x4 olive bitmap with one red pixel at 0,0.
        QImage olive(4, 4, QImage::Format_RGB32);
        olive.fill(QColor(0x80, 0x80, 0x00));
        olive.setPixel(0, 0, qRgb(255, 0, 0));
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        olive.save(&buffer, "BMP");

        app::PictureButton *shop = form().pictureButton(QStringLiteral("btnShop"));
        app::PictureButton *exit = form().pictureButton(QStringLiteral("btnExit"));
        // An empty entry for the help picture leaves that button with its caption.
        form().loadButtonPictures({{"HotShopButton", bmp}, {"ExitButtonPicture", bmp}, {"HelpButtonPicture", {}}});
        // A hot Shop picture keeps the Shop caption, whereas the Exit picture replaces the
        // caption. Olive pixels are drawn fully transparent while the red pixel stays opaque.
        QCOMPARE(shop->text(), QStringLiteral("Shop"));  // a hot Shop picture keeps the caption
        QVERIFY(!shop->hotPicture().isNull());
        QVERIFY(exit->text().isEmpty());
        const QImage drawn = exit->picture().toImage();
        QCOMPARE(qAlpha(drawn.pixel(1, 1)), 0);  // olive is clear
        QCOMPARE(qAlpha(drawn.pixel(0, 0)), 255);
        QCOMPARE(form().pictureButton(QStringLiteral("btnHelp"))->text(), QStringLiteral("Help"));

        // An empty hot picture leaves the products button with no hot picture.
        form().loadProductsButtonPictures(bmp, {});
        QVERIFY(!form().pictureButton(QStringLiteral("btnProducts"))->picture().isNull());
        QVERIFY(form().pictureButton(QStringLiteral("btnProducts"))->hotPicture().isNull());
    }

    void moneyFormat()
    {
        // A negative amount starts with the euro sign, a space and a minus sign. Either decimal
        // separator is accepted, so the grouping and separator may follow the locale.
        QCOMPARE(form().currencyText(-1234.5).left(3), QStringLiteral("\u20AC -"));
        QVERIFY(form().currencyText(1234.5).startsWith(QStringLiteral("\u20AC 1")));
        QVERIFY(form().currencyText(1234.5).endsWith(QStringLiteral("234.50"))
                || form().currencyText(1234.5).endsWith(QStringLiteral("234,50")));
    }
};

QTEST_MAIN(TestTabs)
#include "tst_tabs.moc"
