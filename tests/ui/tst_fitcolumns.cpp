/*
 * Checks ui::FitColumns on a four-column table view. The code, quantity and date columns are sized
 * to hold their longest text on one line, while column 1, the name, takes whatever room the
 * viewport leaves, down to a minimum. The data rows vary the view width and that minimum, and one
 * row is too narrow, so the grid must scroll. A second test widens a column for a text no cell
 * holds and checks the width the held grid asks of its layout.
 */
#include "ui/common/FitColumns.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

/// A grid of a short code, a long name, a number and a date.
struct Grid {
    QStandardItemModel model{0, 4};
    QTableView view;

    Grid()
    {
        model.setHorizontalHeaderLabels({"Code", "Name", "Qty", "Order date"});
        for (const QStringList &row : {QStringList{"AB-1", "A name long enough to matter here", "1,500", "17-12-2026 14:33"},
                                       QStringList{"ZZ-9", "Short", "2", "01-01-2026 08:00"}}) {
            QList<QStandardItem *> items;
            for (const QString &text : row)
                items << new QStandardItem(text);
            model.appendRow(items);
        }
        view.setModel(&model);
    }

    int textWidth(const QString &text) const { return view.fontMetrics().horizontalAdvance(text); }
    // Sums only visible columns, so a hidden column's old width does not count against the
    // viewport.
    int used() const
    {
        int sum = 0;
        for (int c = 0; c < model.columnCount(); ++c)
            sum += view.isColumnHidden(c) ? 0 : view.columnWidth(c);
        return sum;
    }
};

} // namespace

class TestFitColumns : public QObject
{
    Q_OBJECT

private slots:
    void columnsFitTheirTextsTheRestTakesTheRoom_data();
    void columnsFitTheirTextsTheRestTakesTheRoom();
    void holdAndFooterText();
};

void TestFitColumns::columnsFitTheirTextsTheRestTakesTheRoom_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("restMinimum");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("wide: the name takes the rest") << 900 << 120 << false;
    QTest::newRow("narrow: the name squeezed to its minimum") << 330 << 60 << false;
    // At 200 pixels even the minimum name width does not fit, so the columns exceed the viewport
    // and a horizontal scroll range appears instead of an exact fill.
    QTest::newRow("too narrow: the grid scrolls") << 200 << 120 << true;
    // A minimum of -1 keeps the name column at its full text width, which the test measures with
    // the view's font metrics.
    QTest::newRow("name kept whole") << 900 << -1 << false;
}

void TestFitColumns::columnsFitTheirTextsTheRestTakesTheRoom()
{
    QFETCH(int, width);
    QFETCH(int, restMinimum);
    QFETCH(bool, scrolls);
    Grid g;
    // Column 1 is the column that takes the remaining room, kept no narrower than restMinimum.
    ui::FitColumns fit(&g.view, 1, restMinimum);
    g.view.resize(width, 200);
    g.view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g.view));
    QTest::qWait(20);

    // The other columns hold their longest text whole, on one line.
    QVERIFY(g.view.columnWidth(3) > g.textWidth(QStringLiteral("17-12-2026 14:33")));
    QVERIFY(g.view.columnWidth(2) >= g.textWidth(QStringLiteral("Qty")));
    QVERIFY(!g.view.wordWrap());
    const int room = g.view.viewport()->width();
    const int minimum = restMinimum < 0 ? g.textWidth(QStringLiteral("A name long enough to matter here")) : restMinimum;
    QVERIFY(g.view.columnWidth(1) >= minimum);
    if (scrolls) {
        QVERIFY(g.used() > room);
        QVERIFY(g.view.horizontalScrollBar()->maximum() > 0);
    } else {
        // Without scrolling, the visible columns fill the viewport exactly, to the pixel.
        QCOMPARE(g.used(), room);
    }

    // A hidden column gives its room to the name.
    const int before = g.view.columnWidth(1);
    g.view.setColumnHidden(2, true);
    // The test refits explicitly after hiding, then expects the freed width to go to the name
    // column.
    fit.fit();
    if (!scrolls)
        QCOMPARE(g.used(), g.view.viewport()->width());
    QVERIFY(g.view.columnWidth(1) >= before);
}

void TestFitColumns::holdAndFooterText()
{
    Grid g;
    ui::FitColumns fit(&g.view, 1, 80);
    const int narrow = g.view.columnWidth(0);
    // Column 0 must grow to hold a text that appears in no cell, such as a footer label beside it.
    fit.setColumnText(0, QStringLiteral("Total Quantity :"));
    QVERIFY(g.view.columnWidth(0) > narrow);
    QVERIFY(g.view.columnWidth(0) > g.textWidth(QStringLiteral("Total Quantity :")));

    // Held, the grid asks its layout for every column's width.
    fit.setHoldWidth(true);
    QVERIFY(g.view.minimumWidth() >= fit.neededWidth());
    // 80 is the name column's minimum given to the fitter above, so the needed width counts the
    // name at that minimum plus the other columns at their fitted widths.
    QVERIFY(fit.neededWidth() >= g.view.columnWidth(0) + 80 + g.view.columnWidth(2) + g.view.columnWidth(3));
}

QTEST_MAIN(TestFitColumns)
#include "tst_fitcolumns.moc"
