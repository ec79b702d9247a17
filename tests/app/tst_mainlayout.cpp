/*
 * Table-driven QtTest cases for pure functions of the main window, with no window created.
 * mainLayout turns a LayoutInput (window size, title length, title shift, hide-printer flag) into
 * a LayoutResult. That result holds a geometry map keyed by control object name, a hidden set, and
 * flags for the status bar, menu bar, title font and extra exit button. tabCaption and tabTitle
 * add and strip a "&N " accelerator prefix, and regionCaption rewrites the region or customer tail
 * of a window caption. classifySelectorEntry tells the two pseudo entries of the selector apart
 * from real ones. QtTest runs each slot's _data companion first and then the slot once per named
 * row, which it reads with QFETCH.
 */
#include "app/MainLayout.h"
#include "app/RegionChange.h"
#include "app/TabManager.h"

#include <QtTest>

/// The pure parts of the main window: the resize layout, tab captions and
/// the caption after a region change.
class TestMainLayout : public QObject
{
    Q_OBJECT

private slots:
    // The expected rects are compared whole. Going by the row names, a 0 width or height marks a
    // size the layout leaves alone: help keeps both, and the printer button gets only a width.
    void placesForAWindowSize_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<bool>("hidePrinter");
        QTest::addColumn<QString>("control");
        QTest::addColumn<QRect>("expected");
        // The half sizes anchor the buttons. Products starts at W = 640, and shop at 435 ends at
        // 635, leaving a 5-pixel gap before it. Orders sits at y 375, below both.
        const QSize wide(1280, 800);  // W 640, H 400
        QTest::newRow("shop") << wide << false << "btnShop" << QRect(435, 169, 200, 200);
        QTest::newRow("products") << wide << false << "btnProducts" << QRect(640, 169, 200, 200);
        QTest::newRow("orders") << wide << false << "btnOrders" << QRect(435, 375, 200, 200);
        QTest::newRow("quicklists") << wide << false << "btnQuicklists" << QRect(640, 375, 96, 96);
        QTest::newRow("addresses") << wide << false << "btnAddresses" << QRect(640, 478, 96, 96);
        QTest::newRow("help keeps its size") << wide << false << "btnHelp" << QRect(60, 460, 0, 0);
        QTest::newRow("options") << wide << false << "btnOptions" << QRect(742, 375, 96, 96);
        QTest::newRow("printer: width only") << wide << false << "btnPrinterSetup" << QRect(742, 478, 96, 0);
        // "OvrelShop": 9 characters, no shift.
        QTest::newRow("title") << wide << false << "lblProgram" << QRect(500, 20, 0, 0);
        QTest::newRow("selector at the top") << wide << false << "RegionSelected" << QRect(1035, 50, 0, 0);
        // With the printer hidden, exit takes the printer's slot at (742, 478), help takes the one
        // options had at (742, 375), and options moves down to the users column at x 1060.
        QTest::newRow("hidden printer: exit") << wide << true << "btnExit" << QRect(742, 478, 96, 96);
        QTest::newRow("hidden printer: help") << wide << true << "btnHelp" << QRect(742, 375, 96, 96);
        QTest::newRow("hidden printer: options at the users column")
            << wide << true << "btnOptions" << QRect(1060, 478, 96, 96);
        // At this width the region label and selector drop from y 50 at the top to y 505.
        const QSize narrow(900, 600);  // W 450, H 300
        QTest::newRow("narrow: label low") << narrow << false << "RegionLabel" << QRect(340, 505, 0, 0);
        QTest::newRow("narrow: selector low") << narrow << false << "RegionSelected" << QRect(395, 505, 0, 0);
        // The tiny title moves from (500, 20) on the wide window to (225, 5).
        const QSize tiny(600, 500);  // W 300, H 250
        QTest::newRow("tiny: title") << tiny << false << "lblProgram" << QRect(225, 5, 0, 0);
        // The right column comes in from the right edge when it would not fit.
        QTest::newRow("990: users inside") << QSize(990, 700) << false << "btnUsers" << QRect(882, 120, 0, 0);
        // At width 990 users and exit share x 882 instead of the designed 1060 that the last row
        // checks.
        QTest::newRow("990: exit inside") << QSize(990, 700) << false << "btnExit" << QRect(882, 560, 0, 0);
        QTest::newRow("1100: selector inside") << QSize(1100, 800) << false << "RegionSelected" << QRect(912, 50, 0, 0);
        QTest::newRow("1100: label before it") << QSize(1100, 800) << false << "RegionLabel" << QRect(857, 50, 0, 0);
        // A height of 555 pulls exit up to y 447, and at width 800 the small exit sits at (717,
        // 10).
        QTest::newRow("low: exit above the bottom") << QSize(800, 555) << false << "btnExit" << QRect(692, 447, 0, 0);
        QTest::newRow("low: small exit inside") << QSize(800, 555) << false << "btnExitExtra" << QRect(717, 10, 0, 0);
        QTest::newRow("wide: users where designed") << wide << false << "btnUsers" << QRect(1060, 120, 0, 0);
    }

    // Every row uses a title length of 9 and the default title shift, which is why the title lands
    // at x 500 as in the "no shift" row.
    void placesForAWindowSize()
    {
        QFETCH(QSize, window);
        QFETCH(bool, hidePrinter);
        QFETCH(QString, control);
        QFETCH(QRect, expected);
        // Fields that are not set keep the defaults of LayoutInput, titleShift among them.
        app::LayoutInput in;
        in.window = window;
        in.titleLength = 9;
        in.hidePrinterButton = hidePrinter;
        const app::LayoutResult r = app::mainLayout(in);
        // Checking contains first makes a missing key fail on its own, instead of comparing
        // against the empty QRect that value() returns.
        QVERIFY(r.geometry.contains(control));
        QCOMPARE(r.geometry.value(control), expected);
    }

    // 800 and 700 are the width boundaries. Below 800, users and categories are hidden. Below 700,
    // the status bar and menu bar go, the title font becomes 20 and the extra exit button appears.
    void furnitureByWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("statusBar");
        QTest::addColumn<int>("titleFont");
        QTest::addColumn<bool>("usersHidden");
        QTest::addColumn<bool>("exitExtra");
        QTest::newRow("1280") << 1280 << true << 0 << false << false;
        QTest::newRow("800") << 800 << true << 0 << false << false;
        QTest::newRow("799") << 799 << true << 0 << true << false;
        QTest::newRow("700") << 700 << true << 0 << true << false;
        QTest::newRow("699") << 699 << false << 20 << true << true;
    }

    void furnitureByWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, statusBar);
        QFETCH(int, titleFont);
        QFETCH(bool, usersHidden);
        QFETCH(bool, exitExtra);
        app::LayoutInput in;
        // The height is fixed at 700, so only the width decides each row.
        in.window = QSize(width, 700);
        const app::LayoutResult r = app::mainLayout(in);
        QCOMPARE(r.statusBar, statusBar);
        // The menu bar is expected to follow the same column as the status bar.
        QCOMPARE(r.menuBarAllowed, statusBar);
        QCOMPARE(r.titleFontSize, titleFont);
        QCOMPARE(r.hidden.contains("btnUsers"), usersHidden);
        QCOMPARE(r.hidden.contains("btnCategories"), usersHidden);
        // No width hides the printer setup button.
        QVERIFY(!r.hidden.contains("btnPrinterSetup"));
        QCOMPARE(r.exitExtra, exitExtra);
    }

    // A shift of 100 moves the title from the unshifted (500, 20) to (600, 20); y does not change.
    void titleShift()
    {
        app::LayoutInput in;
        in.window = QSize(1280, 800);
        in.titleLength = 9;
        in.titleShift = 100;
        QCOMPARE(app::mainLayout(in).geometry.value("lblProgram").topLeft(), QPoint(600, 20));
    }

    // tabTitle drops only the "&", the digits and one space. "&3  Lead" therefore keeps a leading
    // blank, digits inside the title stay, and a caption without a prefix comes back unchanged.
    void tabCaptions_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("title");
        QTest::newRow("one digit") << "&1 Orders" << "Orders";
        QTest::newRow("two digits") << "&10 Top 10 Products" << "Top 10 Products";
        QTest::newRow("title with a blank first") << "&3  Lead" << " Lead";
        QTest::newRow("no prefix") << "Orders" << "Orders";
    }

    void tabCaptions()
    {
        QFETCH(QString, caption);
        QFETCH(QString, title);
        QCOMPARE(app::tabTitle(caption), title);
        // A title built with tabCaption must round-trip through tabTitle unchanged.
        QCOMPARE(app::tabTitle(app::tabCaption(9, title)), title);
        QCOMPARE(app::tabCaption(9, title), QStringLiteral("&9 ") + title);
    }

    // The tail label is padded to one width: 8 spaces plus "region" and 6 spaces plus "customer"
    // both make 14 characters. The tail is replaced when present and appended when the caption has
    // none.
    void regionCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("customerMode");
        QTest::addColumn<QString>("expected");
        const QString head = "OvrelShop 1.61.4 User  : Ann      function : Shopper";
        QTest::newRow("region") << head + "        region : All Regions" << "Belgium" << false
                                << head + "        region : Belgium";
        QTest::newRow("then multiple") << head + "        region : Belgium" << "Multiple Regions" << false
                                       << head + "        region : Multiple Regions";
        QTest::newRow("customer") << head + "      customer : All Customers" << "Acme" << true
                                  << head + "      customer : Acme";
        QTest::newRow("no region part yet") << head << "Belgium" << false << head + "        region : Belgium";
    }

    void regionCaption()
    {
        QFETCH(QString, caption);
        QFETCH(QString, text);
        QFETCH(bool, customerMode);
        QFETCH(QString, expected);
        QCOMPARE(app::regionCaption(caption, text, customerMode), expected);
    }

    // Matching is exact and case sensitive. The customer words count only in customer mode, and
    // any other text is a real region.
    void pseudoEntries_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("customerMode");
        QTest::addColumn<int>("entry");
        QTest::newRow("all regions") << "All Regions" << false << int(app::SelectorEntry::All);
        QTest::newRow("multiple regions") << "Multiple Regions" << false << int(app::SelectorEntry::Multiple);
        QTest::newRow("all customers") << "All Customers" << true << int(app::SelectorEntry::All);
        QTest::newRow("multiple customers") << "Multiple Customers" << true << int(app::SelectorEntry::Multiple);
        QTest::newRow("customer words outside customer mode") << "All Customers" << false
                                                                << int(app::SelectorEntry::Region);
        QTest::newRow("letter case counts") << "all regions" << false << int(app::SelectorEntry::Region);
    }

    void pseudoEntries()
    {
        QFETCH(QString, text);
        QFETCH(bool, customerMode);
        QFETCH(int, entry);
        // The enum is compared as int because the data column stores int.
        QCOMPARE(int(app::classifySelectorEntry(text, customerMode)), entry);
    }
};

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
