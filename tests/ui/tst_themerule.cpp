/*
 * Checks ui::applyTheme on widget trees, both through the properties it sets and through the
 * pixels the widgets then paint. amberLike fills ThemeValues with a distinct colour for each field
 * used, so a matched pixel shows which value was painted. pixel grabs a widget's rendering, and
 * near allows 3 steps per channel at gradient ends. The last slot checks ownerDrawnItemColors and
 * that only flagged list widgets get ThemedItemDelegate.
 */
#include "ui/common/GradientPanel.h"
#include "ui/common/ThemeRule.h"
#include "ui/common/ThemeValues.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

// Each colour is distinct from the others, so a test can tell from one value which theme field was
// used; fields not set keep their ThemeValues defaults.
ui::ThemeValues amberLike()
{
    ui::ThemeValues t;
    t.ColorButton = ui::WinColor::fromHex("#404337");
    t.ColorButtonHot = ui::WinColor::fromHex("#F0B400");
    t.ColorButtonText = ui::WinColor::fromHex("#FFFFFF");
    t.ColorButtonHotText = ui::WinColor::fromHex("#374340");
    t.ShopFont = QStringLiteral("Arial");
    t.ColorGradientStart = ui::WinColor::fromHex("#101010");
    t.ColorGradientStop = ui::WinColor::fromHex("#202020");
    t.ColorWarningGradientStart = ui::WinColor::fromHex("#800000");
    t.ColorWarningGradientStop = ui::WinColor::fromHex("#FF0000");
    t.ColorStatusStart = ui::WinColor::fromHex("#008000");
    t.ColorSplash = ui::WinColor::fromHex("#0000FF");
    t.Even.color = ui::WinColor::fromHex("#EEEEEE");
    t.Even.textColor = ui::WinColor::fromHex("#000000");
    t.Odd.color = ui::WinColor::fromHex("#DDEEFF");
    t.Odd.textColor = ui::WinColor::fromHex("#111111");
    t.Selectie.color = ui::WinColor::fromHex("#F0B400");
    t.Selectie.textColor = ui::WinColor::fromHex("#374340");
    t.BackGround.color = ui::WinColor::fromHex("#404040");
    t.Header.color = ui::WinColor::fromHex("#303030");
    t.Header.textColor = ui::WinColor::fromHex("#FFFFFF");
    return t;
}

QColor pixel(QWidget *w, QPoint at)
{
    // grab renders the widget into a pixmap, so the test reads what the widget actually paints
    // rather than only its palette.
    return w->grab().toImage().pixelColor(at);
}

/// Gradient ends land within a step or two of their colour.
bool near(const QColor &a, const QColor &b)
{
    // For example, #101010 against a sample of (18, 17, 16) differs by 2, 1 and 0, and so passes.
    return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 && qAbs(a.blue() - b.blue()) <= 3;
}

} // namespace

/// The theme rule applied to a window's controls.
class TestThemeRule : public QObject
{
    Q_OBJECT

private slots:
    // Buttons get the button colours and text colour in their palette, plus their hover colours as
    // dynamic properties. Buttons, labels and line edits all take the shop font.
    void buttonsTakeButtonColoursAndShopFont()
    {
        QWidget window;
        auto *button = new QPushButton(QStringLiteral("OK"), &window);
        button->resize(80, 30);
        auto *label = new QLabel(QStringLiteral("Name"), &window);
        auto *edit = new QLineEdit(&window);
        ui::applyTheme(&window, amberLike());

        QCOMPARE(button->palette().color(QPalette::Button), QColor("#404337"));
        QCOMPARE(button->palette().color(QPalette::ButtonText), QColor(Qt::white));
        QCOMPARE(button->font().family(), QStringLiteral("Arial"));
        QCOMPARE(button->property("hotColor").value<QColor>(), QColor("#F0B400"));
        QCOMPARE(button->property("hotTextColor").value<QColor>(), QColor("#374340"));
        QCOMPARE(label->font().family(), QStringLiteral("Arial"));
        QCOMPARE(edit->font().family(), QStringLiteral("Arial"));

        // What is painted: the normal colour, and the hot colour under the mouse.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(pixel(button, QPoint(4, 4)), QColor("#404337"));
        // Sending Enter and Leave straight to the button simulates hovering without moving the
        // real cursor.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(button, &enter);
        QCOMPARE(pixel(button, QPoint(4, 4)), QColor("#F0B400"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(button, &leave);
        QCOMPARE(pixel(button, QPoint(4, 4)), QColor("#404337"));

        // A disabled button looks visibly different, under the mouse too.
        button->setEnabled(false);
        const QColor disabled = pixel(button, QPoint(4, 4));
        // The disabled colour must differ in lightness by more than 60 from the normal one; a
        // failure prints the colour actually sampled.
        QVERIFY2(qAbs(disabled.lightness() - QColor("#404337").lightness()) > 60, qPrintable(disabled.name()));
        QCoreApplication::sendEvent(button, &enter);
        // Hovering a disabled button must keep the disabled look instead of switching to the hot
        // colour.
        QCOMPARE(pixel(button, QPoint(4, 4)), disabled);
    }

    // The kind chooses the gradient ends. A status panel pairs its own start with the ordinary
    // stop, and a login panel uses the splash colour at both ends.
    void gradientPanelsByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("stop");
        QTest::newRow("ordinary") << int(ui::GradientKind::Ordinary) << QColor("#101010") << QColor("#202020");
        QTest::newRow("warning") << int(ui::GradientKind::Warning) << QColor("#800000") << QColor("#FF0000");
        QTest::newRow("status") << int(ui::GradientKind::Status) << QColor("#008000") << QColor("#202020");
        QTest::newRow("login") << int(ui::GradientKind::Login) << QColor("#0000FF") << QColor("#0000FF");
    }
    void gradientPanelsByKind()
    {
        QFETCH(int, kind);
        QFETCH(QColor, start);
        QFETCH(QColor, stop);
        QWidget dialog;
        auto *panel = new ui::GradientPanel(&dialog);
        panel->resize(50, 100);
        ui::applyTheme(&dialog, amberLike(), ui::GradientKind(kind));
        QCOMPARE(panel->startColor(), start);
        QCOMPARE(panel->stopColor(), stop);
        // Sampling the top row and the bottom row of the 100-pixel-high panel shows that the
        // gradient runs from start at the top to stop at the bottom.
        QVERIFY(near(pixel(panel, QPoint(10, 0)), start));
        QVERIFY(near(pixel(panel, QPoint(10, 99)), stop));
    }

    // Called without a kind, applyTheme leaves a frame's GradientPanel without colours, unlike the
    // call above that passes a kind.
    void framesLeaveTheirPanelToTheMainWindow()
    {
        QWidget frame;
        auto *panel = new ui::GradientPanel(&frame);
        ui::applyTheme(&frame, amberLike());
        QVERIFY(!panel->startColor().isValid());
    }

    // Row 0 takes the Even colour and row 1 the Odd colour, and the area below the rows shows
    // BackGround. The selection colours go into the palette's Inactive and Active groups.
    void gridRowsTakeTheRowStyles()
    {
        QStandardItemModel model(2, 1);
        // Empty texts, so the middle of each row samples pure background.
        model.setItem(0, 0, new QStandardItem(QString()));
        model.setItem(1, 0, new QStandardItem(QString()));
        QTableView grid;
        grid.setModel(&model);
        grid.resize(200, 200);
        grid.setFocusPolicy(Qt::NoFocus);  // no current-cell frame in the samples
        ui::applyTheme(&grid, amberLike());
        grid.show();
        QVERIFY(QTest::qWaitForWindowExposed(&grid));
        QWidget *viewport = grid.viewport();
        const int x = grid.columnViewportPosition(0) + grid.columnWidth(0) / 2;
        QCOMPARE(pixel(viewport, QPoint(x, grid.rowViewportPosition(0) + grid.rowHeight(0) / 2)), QColor("#EEEEEE"));
        QCOMPARE(pixel(viewport, QPoint(x, grid.rowViewportPosition(1) + grid.rowHeight(1) / 2)), QColor("#DDEEFF"));
        // Three pixels above the bottom of the 200-high view lies below both rows, where only the
        // background is painted.
        QCOMPARE(pixel(viewport, QPoint(x, viewport->height() - 3)), QColor("#404040"));
        QCOMPARE(grid.palette().color(QPalette::Inactive, QPalette::Highlight), QColor("#F0B400"));
        QCOMPARE(grid.palette().color(QPalette::Active, QPalette::HighlightedText), QColor("#374340"));
    }

    // A selected item takes the Selectie colours whatever its row. An unselected item takes Even
    // for row 2 and Odd for row 1.
    void ownerDrawnListColours()
    {
        const ui::ThemeValues t = amberLike();
        QCOMPARE(ui::ownerDrawnItemColors(t, 3, true).background, QColor("#F0B400"));
        QCOMPARE(ui::ownerDrawnItemColors(t, 3, true).text, QColor("#374340"));
        QCOMPARE(ui::ownerDrawnItemColors(t, 2, false).background, QColor("#EEEEEE"));
        QCOMPARE(ui::ownerDrawnItemColors(t, 1, false).background, QColor("#DDEEFF"));
        QCOMPARE(ui::ownerDrawnItemColors(t, 1, false).text, QColor("#111111"));

        QWidget window;
        auto *owned = new QListWidget(&window);
        // Only a list widget flagged with the ownerDrawn property gets the themed delegate; the
        // plain list keeps its own.
        owned->setProperty("ownerDrawn", true);
        owned->addItems({QStringLiteral("a"), QStringLiteral("b")});
        auto *plain = new QListWidget(&window);
        ui::applyTheme(&window, t);
        QVERIFY(qobject_cast<ui::ThemedItemDelegate *>(owned->itemDelegate()));
        QVERIFY(!qobject_cast<ui::ThemedItemDelegate *>(plain->itemDelegate()));
        QCOMPARE(owned->font().family(), QStringLiteral("Arial"));
    }
};

QTEST_MAIN(TestThemeRule)
#include "tst_themerule.moc"
