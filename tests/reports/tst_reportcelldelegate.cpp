/*
 * Renders one four-row, five-column report model twice in a 620 by 200 table view, once with the
 * theme's own delegate and once with a delegate that hands painting straight to
 * QStyledItemDelegate::paint. The two viewport grabs must then match pixel for pixel. Each data
 * row sets the current row, focus, enabled state, row height, word wrap, a window style sheet, and
 * whether the report delegate or the plain grid delegate is under test. Both renderings share the
 * model, column widths and theme, so a difference can only come from how the delegate paints.
 */
#include "reports/ReportGridModel.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/ThemeRule.h"

#include "support/TestTheme.h"

#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QtTest>

using reports::CellFormat;
using reports::ReportCellDelegate;
using reports::ReportColumn;
using reports::ReportGridModel;

namespace {

/// The same cells as the style draws them on its own.
class StyleDrawnCells : public ReportCellDelegate
{
public:
    using ReportCellDelegate::ReportCellDelegate;
    // Bypasses whatever ReportCellDelegate::paint adds and lets the base class draw, while the
    // constructor and every other override stay those of ReportCellDelegate, so this gives the
    // reference picture.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
    }
};

/// The plain grid delegate of the theme (lists, stock, products), drawn by the style.
class StyleDrawnGridCells : public ui::ThemedItemDelegate
{
public:
    // Built in Grid mode, so this reference differs from a Grid-mode ThemedItemDelegate only in
    // paint.
    explicit StyleDrawnGridCells(const ui::ThemeValues &theme, QObject *parent)
        : ui::ThemedItemDelegate(theme, Mode::Grid, parent)
    {
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
    }
};

// The cells are chosen to exercise painting: empty strings, null variants in the last row, a
// negative count, a zero amount, accented and symbol characters, and a name long enough to be
// elided in its 150-pixel column.
const QList<QVariantList> Rows = {
    {QStringLiteral("4006381333931"), QStringLiteral("Garden hose 25 m"), 1234567, 12.5, QString()},
    {QStringLiteral("5410013101703"),
     QStringLiteral("A product name far too long to fit in its column, so that it ends in an ellipsis"), 7, 0.0,
     QStringLiteral("Kortrijk")},
    {QString(), QStringLiteral("Ééntje — wit, 30×40 cm"), -42, 1999.99, QStringLiteral("Gent")},
    {QStringLiteral("x"), QString(), QVariant(), QVariant(), QStringLiteral("Antwerpen-Berchem-Sint-Agatha")},
};

// Passed with Rows to setRows; the order matches both each row's values and the column list below.
const QStringList Fields = {QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("sold"),
                            QStringLiteral("value"), QStringLiteral("place")};

// Each column pairs a field with a caption, a cell format and an alignment, and the alignments
// differ so that left, right, centred, top and bottom placement are all compared.
QList<ReportColumn> columns()
{
    return {
        {Fields[0], QStringLiteral("Code"), CellFormat::Plain, Qt::AlignLeft | Qt::AlignVCenter},
        {Fields[1], QStringLiteral("Name"), CellFormat::Plain, Qt::AlignLeft | Qt::AlignVCenter},
        {Fields[2], QStringLiteral("Sold"), CellFormat::Count, Qt::AlignRight | Qt::AlignVCenter},
        {Fields[3], QStringLiteral("Value"), CellFormat::Money, Qt::AlignHCenter | Qt::AlignBottom},
        {Fields[4], QStringLiteral("Place"), CellFormat::Plain, Qt::AlignRight | Qt::AlignTop},
    };
}

} // namespace

/// The grid cells drawn by the theme's delegates (the reports' and the plain
/// one every other grid has) look exactly as the style draws them: texts,
/// fonts, row colours, alignment, elision, selection, focus.
class TestReportCellDelegate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }
    void drawsTheCellsAsTheStyle_data();
    void drawsTheCellsAsTheStyle();
};

void TestReportCellDelegate::drawsTheCellsAsTheStyle_data()
{
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<int>("current");
    QTest::addColumn<bool>("focused");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<bool>("report");
    QTest::addColumn<bool>("wordWrap");

    // Every scenario runs once for the report delegate and once for the plain grid delegate,
    // giving twenty rows; the kind prefix in the row name shows which one failed.
    for (const bool report : {true, false}) {
        const QByteArray kind = report ? "report cells: " : "plain grid cells: ";
        QTest::newRow(kind + "first row current, focused") << QString() << 0 << true << true << 22 << report << false;
        QTest::newRow(kind + "elided row current, focused") << QString() << 1 << true << true << 22 << report << false;
        QTest::newRow(kind + "current row, view without focus") << QString() << 2 << false << true << 22 << report << false;
        // With -1, render never calls setCurrentIndex, so no row is drawn as current or selected.
        QTest::newRow(kind + "no current row") << QString() << -1 << false << true << 22 << report << false;
        QTest::newRow(kind + "disabled") << QString() << 1 << false << false << 22 << report << false;
        QTest::newRow(kind + "tall rows") << QString() << 3 << true << true << 37 << report << false;
        QTest::newRow(kind + "short rows") << QString() << 0 << true << true << 11 << report << false;
        // Checks that the two delegates still agree once the enclosing window carries a style
        // sheet aimed at other widget types.
        QTest::newRow(kind + "in a window with a style sheet")
            << QStringLiteral("QLabel#lblProgram { color: #123456; } QStatusBar { background: red; }") << 1 << true
            << true << 22 << report << false;
        // Texts that fit are drawn in one line; the long one the style wraps.
        QTest::newRow(kind + "wrapping cells") << QString() << 1 << true << true << 22 << report << true;
        QTest::newRow(kind + "wrapping tall cells") << QString() << 0 << false << true << 37 << report << true;
    }
}

void TestReportCellDelegate::drawsTheCellsAsTheStyle()
{
    QFETCH(QString, sheet);
    QFETCH(int, current);
    QFETCH(bool, focused);
    QFETCH(bool, enabled);
    QFETCH(int, rowHeight);
    QFETCH(bool, report);
    QFETCH(bool, wordWrap);

    // The model lives outside the lambda so both renderings show the same data, while window, view
    // and delegate are rebuilt on each call.
    const ui::ThemeValues theme = testing::testTheme();
    ReportGridModel model(columns());
    model.setRows(&Rows, Fields);

    auto render = [&](bool own) {
        // A fresh window per rendering keeps focus and style sheet state from the first call out
        // of the second.
        QWidget window;
        window.setStyleSheet(sheet);
        auto *view = new QTableView(&window);
        view->setGeometry(0, 0, 620, 200);
        view->setModel(&model);
        view->setSelectionBehavior(QAbstractItemView::SelectRows);
        view->setSelectionMode(QAbstractItemView::SingleSelection);
        view->setWordWrap(wordWrap);
        view->verticalHeader()->hide();
        // Fixed sections keep every row at exactly rowHeight pixels, so 11 and 37 test cramped and
        // roomy cells.
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->verticalHeader()->setDefaultSectionSize(rowHeight);
        // For report rows the own rendering uses ReportCellDelegate and the reference
        // StyleDrawnCells; for plain grid rows the own rendering installs nothing here before
        // ui::applyGridTheme runs.
        if (report) {
            view->setItemDelegate(own ? new ReportCellDelegate(theme, view) : new StyleDrawnCells(theme, view));
        } else if (!own) {
            view->setItemDelegate(new StyleDrawnGridCells(theme, view));
        }
        ui::applyGridTheme(view, theme);
        view->setColumnWidth(0, 140);
        view->setColumnWidth(1, 150);
        view->setColumnWidth(2, 80);
        view->setColumnWidth(3, 110);
        view->setColumnWidth(4, 100);
        view->setEnabled(enabled);
        window.resize(640, 220);
        window.show();
        // The current cell is in column 1; with SelectRows and SingleSelection, setting it selects
        // the whole row.
        if (current >= 0)
            view->setCurrentIndex(model.index(current, 1));
        // Focus decides whether the focus frame and active selection colours appear, so the window
        // is activated before the view takes focus.
        if (focused) {
            window.activateWindow();
            view->setFocus(Qt::TabFocusReason);
        }
        QCoreApplication::processEvents();
        // An empty image makes the QVERIFY after both renderings fail rather than comparing a
        // picture that lacks the focused look.
        if (focused && !view->hasFocus())
            return QImage();  // the focused cell would not be drawn as such
        return view->viewport()->grab().toImage();
    };

    // Sizes must agree before pixels are compared; identical geometry makes them equal unless a
    // rendering came back empty.
    const QImage own = render(true);
    const QImage style = render(false);
    QCOMPARE(own.size(), style.size());
    QVERIFY(!own.isNull());
    // The first differing pixel saves both pictures as PNG files in the temporary directory and
    // fails with its position and the two colours as #rrggbb.
    for (int y = 0; y < own.height(); ++y)
        for (int x = 0; x < own.width(); ++x)
            if (own.pixel(x, y) != style.pixel(x, y)) {
                own.save(QDir::temp().filePath(QStringLiteral("cells-own.png")));
                style.save(QDir::temp().filePath(QStringLiteral("cells-style.png")));
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3 drawn, %4 by the style")
                                     .arg(x)
                                     .arg(y)
                                     .arg(QColor(own.pixel(x, y)).name(), QColor(style.pixel(x, y)).name())));
            }
}

QTEST_MAIN(TestReportCellDelegate)
#include "tst_reportcelldelegate.moc"
