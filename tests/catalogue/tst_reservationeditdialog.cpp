/*
 * Tests the stock reservation dialog and its two table models. The dialog's buttons, typed values,
 * save rules, role-based permission and layout are driven through the real widgets. A database
 * round trip through EditStockReservations checks which stock values and reservation rows are
 * stored. Prompts are captured and answered by an installed answerer, and a modal-dialog hook
 * drives the dialog while it runs modally.
 */
#include "catalogue/ReservationEditDialog.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>

#include <memory>

using catalogue::ReservationsModel;
using catalogue::StockRows;
using catalogue::TfrmReservationEdit;

namespace {

/// Belgium 10 (published), Austria 20, and an outside warehouse with 20.
StockRows sampleRows(bool withExternal = true)
{
    // Internal totals are 10 + 20 = 30, which the tests below use for their expected totals and
    // differences.
    StockRows rows;
    rows.internal.append({1, QStringLiteral("Belgium"), 10, 10, 0, true});
    rows.internal.append({2, QStringLiteral("Austria"), 20, 20, 0, false});
    if (withExternal)
        rows.external.append({3, QStringLiteral("Warehouse North"), 20, 20});
    return rows;
}

/// Records every prompt and answers it with its first choice.
struct Prompts {
    QStringList texts;
    Prompts()
    {
        // The lambda captures this, so a Prompts object must outlive every prompt raised while it
        // is installed; the destructor removes the answerer again.
        platform::setAnswerer([this](const platform::Prompt &p) {
            texts << p.text;
            // Returning 0 picks the first choice of every prompt.
            return 0;
        });
    }
    ~Prompts() { platform::setAnswerer({}); }
};

} // namespace

class TestReservationEditDialog : public QObject
{
    Q_OBJECT

private slots:
    void modelsPassTheModelTester();
    void allowStockChangeByRole_data();
    void allowStockChangeByRole();
    void buttonsAndTypedValuesKeepTheTotals();
    void saveKeepsTheTotalUnlessAllowed();
    void outsideStockIsTypedAsAWholeNumber();
    void noOutsideWarehouseShowsItsText();
    void editStockReservationsStoresWhatWasSaved();
    void plusAndMinusAlwaysShow_data();
    void plusAndMinusAlwaysShow();
};

void TestReservationEditDialog::modelsPassTheModelTester()
{
    catalogue::ReservationsModel internal;
    // The tester checks the model's signals and indexes after every change below and reports any
    // breach as a QtTest failure.
    QAbstractItemModelTester internalTester(&internal, QAbstractItemModelTester::FailureReportingMode::QtTest);
    internal.setRows(sampleRows().internal);
    internal.edit(0, catalogue::StockEdit::NewStockUp);
    // A difference of -5 on Austria's stock of 20 gives a new stock of 15.
    QVERIFY(internal.setData(internal.index(1, ReservationsModel::Difference), QStringLiteral("-5")));
    // The region name column does not accept edits.
    QVERIFY(!internal.setData(internal.index(1, ReservationsModel::Region), QStringLiteral("x")));
    QCOMPARE(internal.index(1, ReservationsModel::NewStock).data().toInt(), 15);
    QCOMPARE(internal.index(0, ReservationsModel::Published).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

    catalogue::ExternalStockModel external;
    QAbstractItemModelTester externalTester(&external, QAbstractItemModelTester::FailureReportingMode::QtTest);
    external.setRows(sampleRows().external);
    QVERIFY(external.setData(external.index(0, catalogue::ExternalStockModel::Stock), QStringLiteral("15")));
    QCOMPARE(external.rows().at(0).stock, 15);
    // Clearing the rows while the tester watches also checks the removal signals.
    external.setRows({});
}

void TestReservationEditDialog::allowStockChangeByRole_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("shown");
    QTest::newRow("Shop Administrator") << QStringLiteral("Shop Administrator") << true;
    QTest::newRow("Kesto Management") << QStringLiteral("Kesto Management") << true;
    QTest::newRow("Kesto Employee") << QStringLiteral("Kesto Employee") << true;
    QTest::newRow("Manager") << QStringLiteral("Manager") << false;
    QTest::newRow("Warehouse Admin") << QStringLiteral("Warehouse Admin") << false;
}

void TestReservationEditDialog::allowStockChangeByRole()
{
    QFETCH(QString, role);
    QFETCH(bool, shown);
    TfrmReservationEdit dialog(nullptr, QStringLiteral("APPLE"), QStringLiteral("Apple"), sampleRows(), role);
    // isVisibleTo is used because the dialog is never shown here; only the first three roles see
    // the button.
    QCOMPARE(dialog.btnStockEdit->isVisibleTo(&dialog), shown);
    QCOMPARE(dialog.btnStockEdit->text(), QStringLiteral("Allow stock change"));
}

void TestReservationEditDialog::buttonsAndTypedValuesKeepTheTotals()
{
    TfrmReservationEdit dialog(nullptr, QStringLiteral("APPLE"), QStringLiteral("Apple"), sampleRows(),
                               QStringLiteral("Manager"));
    dialog.show();
    // Totals are right-aligned in five characters: Belgium 10 + Austria 20 = 30.
    QCOMPARE(dialog.lblCurrentStock->text(), QStringLiteral("   30"));
    QCOMPARE(dialog.lblNewStock->text(), QStringLiteral("   30"));
    QCOMPARE(dialog.lblDifference->text(), QStringLiteral("    0"));
    // The difference label's normal colour is kept so it can be compared once the difference
    // returns to zero.
    const QColor plain = dialog.lblDifference->palette().color(QPalette::WindowText);

    QToolButton *plus = dialog.stockButton(1, ReservationsModel::NewStock, true);
    QCOMPARE(plus->text(), QStringLiteral("+"));
    QCOMPARE(plus->accessibleName(), QStringLiteral("+"));
    QCOMPARE(plus->accessibleDescription(), QStringLiteral("NewStock Austria"));
    QTest::mouseClick(plus, Qt::LeftButton);
    // Raising Austria's new stock from 20 to 21 gives a difference of 1, a new total of 31, and a
    // red total difference.
    QCOMPARE(dialog.newStockEdit(1)->text(), QStringLiteral("21"));
    QCOMPARE(dialog.differenceEdit(1)->text(), QStringLiteral("1"));
    QCOMPARE(dialog.lblNewStock->text(), QStringLiteral("   31"));
    QCOMPARE(dialog.lblDifference->text(), QStringLiteral("    1"));
    QCOMPARE(dialog.lblDifference->palette().color(QPalette::WindowText), QColor(Qt::red));

    // Typed -3 on Belgium: 0, and the total difference follows.
    QLineEdit *belgium = dialog.newStockEdit(0);
    belgium->setFocus();
    belgium->selectAll();
    QTest::keyClicks(belgium, QStringLiteral("-3"));
    QTest::keyClick(belgium, Qt::Key_Return);
    // The typed value is clamped to 0, so Belgium's difference is 0 - 10 = -10 and the total
    // difference is -10 + 1 = -9.
    QCOMPARE(belgium->text(), QStringLiteral("0"));
    QCOMPARE(dialog.differenceEdit(0)->text(), QStringLiteral("-10"));
    QCOMPARE(dialog.lblDifference->text(), QStringLiteral("   -9"));

    // "-" on the difference at a new stock of 0 keeps 0.
    QTest::mouseClick(dialog.stockButton(0, ReservationsModel::Difference, false), Qt::LeftButton);
    QCOMPARE(belgium->text(), QStringLiteral("0"));
    QCOMPARE(dialog.differenceEdit(0)->text(), QStringLiteral("-10"));

    // One "+" on the difference makes Belgium 1, and eight "+" on new stock take it to 9
    // (difference -1). Together with Austria's +1 the total difference is 0, so the label returns
    // to its plain colour.
    QTest::mouseClick(dialog.stockButton(0, ReservationsModel::Difference, true), Qt::LeftButton);
    for (int i = 0; i < 8; ++i)
        QTest::mouseClick(dialog.stockButton(0, ReservationsModel::NewStock, true), Qt::LeftButton);
    QCOMPARE(dialog.lblDifference->text(), QStringLiteral("    0"));
    QCOMPARE(dialog.lblDifference->palette().color(QPalette::WindowText), plain);
    QCOMPARE(dialog.rows().internal.at(0).newStock, 9);
    QCOMPARE(dialog.rows().internal.at(1).newStock, 21);
}

void TestReservationEditDialog::saveKeepsTheTotalUnlessAllowed()
{
    // Prompts is created before the dialog, so the save refusal below is answered and recorded
    // rather than blocking.
    Prompts prompts;
    TfrmReservationEdit dialog(nullptr, QStringLiteral("APPLE"), QStringLiteral("Apple"), sampleRows(),
                               QStringLiteral("Shop Administrator"));
    dialog.show();
    QVERIFY(dialog.lblRule1->isVisible());
    QCOMPARE(dialog.lblRule1->text() + QLatin1Char(' ') + dialog.lblRule2->text(),
             QStringLiteral("Total amount of stock can not be changed, so difference must be zero."));
    // Typed and saved without leaving the editor.
    dialog.newStockEdit(0)->setText(QStringLiteral("20"));
    // The value still sits in the editor and is taken into the row on save: Belgium 20 makes the
    // total difference +10, so saving is refused with one prompt and the dialog stays open.
    QTest::mouseClick(dialog.cxButton1, Qt::LeftButton);
    QCOMPARE(prompts.texts, QStringList{QStringLiteral("Amount of total stock can not be changed.")});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // The button lets the total change and hides both rule labels; the same save then succeeds
    // with no new prompt and keeps Belgium's difference of 10.
    QTest::mouseClick(dialog.btnStockEdit, Qt::LeftButton);
    QVERIFY(!dialog.lblRule1->isVisible());
    QVERIFY(!dialog.lblRule2->isVisible());
    QVERIFY(dialog.totalChangeAllowed());
    QTest::mouseClick(dialog.cxButton1, Qt::LeftButton);
    QCOMPARE(prompts.texts.size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.rows().internal.at(0).difference, 10);
}

void TestReservationEditDialog::outsideStockIsTypedAsAWholeNumber()
{
    TfrmReservationEdit dialog(nullptr, QStringLiteral("APPLE"), QStringLiteral("Apple"), sampleRows(),
                               QStringLiteral("Manager"));
    dialog.show();
    QVERIFY(!dialog.lblNoExternal->isVisible());
    QLineEdit *stock = dialog.externalStockEdit(0);
    QCOMPARE(stock->text(), QStringLiteral("20"));
    stock->setFocus();
    stock->selectAll();
    // A negative or non-numeric entry ends as 0 after Return.
    QTest::keyClicks(stock, QStringLiteral("-4x"));
    QTest::keyClick(stock, Qt::Key_Return);
    QCOMPARE(stock->text(), QStringLiteral("0"));
    stock->selectAll();
    QTest::keyClicks(stock, QStringLiteral("15"));
    QTest::keyClick(stock, Qt::Key_Return);
    QCOMPARE(dialog.rows().external.at(0).stock, 15);
    // Emptied and saved without leaving the editor: 0, never no stock at all.
    stock->clear();
    QTest::mouseClick(dialog.cxButton1, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.rows().external.at(0).stock, 0);
    // Saving changes the stock but leaves originalStock at its starting value.
    QCOMPARE(dialog.rows().external.at(0).originalStock, 20);
}

void TestReservationEditDialog::noOutsideWarehouseShowsItsText()
{
    TfrmReservationEdit dialog(nullptr, QStringLiteral("PEAR"), QStringLiteral("Pear"), sampleRows(false),
                               QStringLiteral("Manager"));
    dialog.show();
    // With no outside rows, the placeholder text is shown.
    QVERIFY(dialog.lblNoExternal->isVisible());
    QCOMPARE(dialog.lblNoExternal->text(), QStringLiteral("<No External stock for this product>"));
    QCOMPARE(dialog.lblSku->text(), QStringLiteral("PEAR"));
    QCOMPARE(dialog.lblProductName->text(), QStringLiteral("Pear"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Internal Stock Reservations"));
}

void TestReservationEditDialog::editStockReservationsStoresWhatWasSaved()
{
    testing::TestDatabase tdb;
    OVREL_REQUIRE_DB(tdb);
    data::TMainData md;
    // Seeds stock 10 × id for each country (10, 20, 30); only country 3 is marked as outside
    // stock.
    QVERIFY(testing::connectTo(*md.MyConnection, tdb));
    for (const auto &[id, name, external] : QList<std::tuple<int, QString, int>>{
             {1, QStringLiteral("Belgium"), 0}, {2, QStringLiteral("Austria"), 0}, {3, QStringLiteral("North"), 1}}) {
        tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                   {QStringLiteral("country_name"), name},
                                                   {QStringLiteral("external_stock"), external}});
        tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), QStringLiteral("APPLE")},
                                                      {QStringLiteral("country_id"), id},
                                                      {QStringLiteral("product_in_stock"), 10 * id}});
    }
    const qint64 manager = tdb.insert(QStringLiteral("jos_users"), {{QStringLiteral("username"), QStringLiteral("boss")},
                                                                    {QStringLiteral("function"), QStringLiteral("Manager")}});
    // Selects the "boss" user in qryUsers; the reservation rows checked below are the ones stored
    // under this user's id.
    md.qryUsers->setParamAndRequery(QStringLiteral("username"), QStringLiteral("boss"));

    testing::ModalGuard guard;
    // The callback runs when a modal window shows; other modal windows are ignored.
    testing::whenModalShows([](QWidget *modal) {
        auto *dialog = qobject_cast<TfrmReservationEdit *>(modal);
        if (!dialog)
            return;
        // Move 2 from Austria to Belgium, and count the outside warehouse down to 25.
        dialog->stockButton(0, ReservationsModel::NewStock, true)->click();
        dialog->stockButton(0, ReservationsModel::NewStock, true)->click();
        // Two "-" on Austria's difference take it from 20 to 18, balancing Belgium's 10 to 12, so
        // the internal total stays at 30 even for a Manager.
        dialog->stockButton(1, ReservationsModel::Difference, false)->click();
        dialog->stockButton(1, ReservationsModel::Difference, false)->click();
        dialog->externalStockEdit(0)->setText(QStringLiteral("25"));
        dialog->cxButton1->click();
    });
    // EditStockReservations returns true once the dialog is saved.
    QVERIFY(catalogue::EditStockReservations(nullptr, QStringLiteral("APPLE"), QStringLiteral("Apple")));
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT GROUP_CONCAT(product_in_stock ORDER BY country_id) FROM jos_vm_product"))
                 .toString(),
             QStringLiteral("12,18,25"));
    // Each stored reservation holds the change per country; only the outside warehouse's change
    // from 30 to 25 (-5) carries total_stock_change 1.
    QCOMPARE(tdb.scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(country_id, ':', quantity, ':', total_stock_change) "
                                       "ORDER BY country_id) FROM jos_qel_reservations WHERE user_id = ?"),
                        {manager})
                 .toString(),
             QStringLiteral("1:2:0,2:-2:0,3:-5:1"));
}

void TestReservationEditDialog::plusAndMinusAlwaysShow_data()
{
    QTest::addColumn<QStringList>("regions");
    QTest::addColumn<QStringList>("outside");
    const QString wide = QStringLiteral("W").repeated(25);  // the longest name a region takes
    QTest::newRow("one region") << QStringList{"Belgium"} << QStringList{"Warehouse North"};
    QTest::newRow("three regions") << QStringList{"Belgium", "School", "Netherlands"} << QStringList{"Warehouse North"};
    QTest::newRow("three regions, long names")
        << QStringList{"Depot Antwerpen Haven 1234", "Nederland en Vlaanderen BV", "Schoolmaterialen Europa SA"}
        << QStringList{"Warehouse North"};
    QTest::newRow("names of 25 wide letters") << QStringList{wide, QStringLiteral("Belgium")}
                                              << QStringList{wide, QStringLiteral("Warehouse North")};
}

/// Every row's "+" and "-" of both columns and every outside stock box show
/// whole at the dialog's size, with no sideways scroll bar over them; a name
/// too long for its column ends in "…" and is whole in its tool tip.
void TestReservationEditDialog::plusAndMinusAlwaysShow()
{
    QFETCH(QStringList, regions);
    QFETCH(QStringList, outside);
    StockRows rows;
    for (int i = 0; i < regions.size(); ++i)
        rows.internal.append({i + 1, regions.at(i), 100000 * (i + 1), 100000 * (i + 1), 0, true});
    for (int i = 0; i < outside.size(); ++i)
        rows.external.append({20 + i, outside.at(i), 100000, 100000});
    TfrmReservationEdit dialog(nullptr, QStringLiteral("APPLE"), QStringLiteral("Apple"), rows,
                               QStringLiteral("Shop Administrator"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The check is made at the dialog's design size.
    QCOMPARE(dialog.size(), QSize(TfrmReservationEdit::DesignWidth, TfrmReservationEdit::DesignHeight));
    // Walks up the parents from the named child to the nearest QScrollArea; returns null if no
    // such child or area exists.
    const auto areaOf = [&](const QString &name) {
        QWidget *grid = dialog.findChild<QWidget *>(name);
        QScrollArea *area = nullptr;
        for (QWidget *w = grid; w && !area; w = w->parentWidget())
            area = qobject_cast<QScrollArea *>(w);
        return area;
    };
    const auto showsWhole = [](QWidget *cell, QScrollArea *area) {
        // Maps the widget's top-left corner into the viewport and checks that its whole rectangle
        // lies inside the viewport's visible rect.
        return area->viewport()->rect().contains(QRect(cell->mapTo(area->viewport(), QPoint(0, 0)), cell->size()));
    };
    QScrollArea *area = areaOf(QStringLiteral("ReservationView"));
    QVERIFY(area);
    QVERIFY(!area->horizontalScrollBar()->isVisible());
    // Buttons are looked up by object names that carry the row index, so each row's four buttons
    // must exist and lie inside the viewport.
    for (int row = 0; row < regions.size(); ++row) {
        for (const QString &name : {QStringLiteral("btnNewStockPlus%1"), QStringLiteral("btnNewStockMinus%1"),
                                    QStringLiteral("btnDifferencePlus%1"), QStringLiteral("btnDifferenceMinus%1")}) {
            auto *button = dialog.findChild<QToolButton *>(name.arg(row));
            QVERIFY2(button, qPrintable(name.arg(row)));
            QVERIFY2(showsWhole(button, area), qPrintable(name.arg(row)));
        }
    }
    QScrollArea *outsideArea = areaOf(QStringLiteral("ExternalView"));
    QVERIFY(outsideArea);
    QVERIFY(!outsideArea->horizontalScrollBar()->isVisible());
    for (int row = 0; row < outside.size(); ++row) {
        auto *stock = dialog.findChild<QLineEdit *>(QStringLiteral("ExternalStock%1").arg(row));
        QVERIFY(stock);
        QVERIFY2(showsWhole(stock, outsideArea), qPrintable(outside.at(row)));
    }
    // Each name shows whole where it fits, else cut with "…" and whole in its tool tip.
    for (const QString &name : regions + outside) {
        QLabel *shown = nullptr;
        // Labels are matched by a tool tip equal to the full name; if several match, the last one
        // found is used.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            if (label->toolTip() == name)
                shown = label;
        QVERIFY2(shown, qPrintable(name));
        // A name that fits the label's contents width is shown unchanged; otherwise the label must
        // show Qt's right-elided form of it at that width.
        const bool fits = shown->fontMetrics().horizontalAdvance(name) <= shown->contentsRect().width();
        QCOMPARE(shown->text(), fits ? name : shown->fontMetrics().elidedText(name, Qt::ElideRight, shown->contentsRect().width()));
        // The 25-wide-letter name must never fit, so its label has to end in "…".
        if (name.size() == 25 && name.startsWith(QLatin1Char('W')))
            QVERIFY2(shown->text().endsWith(QChar(0x2026)), qPrintable(shown->text()));
    }
}

// QTEST_MAIN builds a full QApplication, which the widget tests need, unlike the GUI-less region
// filter test.
QTEST_MAIN(TestReservationEditDialog)
#include "tst_reservationeditdialog.moc"
