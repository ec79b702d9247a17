/*
 * Tests the insufficient-stock dialog in three ways. First it is built directly over a two-line
 * short list, to check its texts, its grid and model, and its warning gradient. Then
 * ShowInsufficientStock shows it modally, and each button is clicked after Escape has been tried.
 * Last, the platform prompt hook answers in place of the dialog, and each choice index must map to
 * the returned result. initTestCase sets the current theme once, before any slot builds a dialog.
 */
#include "shop/InsufficientStockDialog.h"

#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "shop/CartLogic.h"
#include "platform/Prompt.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/GradientPanel.h"

#include "admin/UsersFixture.h"
#include "support/ModalGuard.h"
#include "support/TestTheme.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

using orders::TdlgInsufficientStock;

namespace {

/// The data module's list of short lines, as the cart check fills it.
std::unique_ptr<data::Dataset> shortList()
{
    // Four columns in the order the header check expects: SKU and Description are strings of width
    // 64, and Requested and Available are integers.
    auto list = std::make_unique<data::Dataset>(QStringLiteral("OutOfStock"),
                                                QList<data::MemField>{{QStringLiteral("SKU"), QMetaType::QString, 64},
                                                                      {QStringLiteral("Requested"), QMetaType::Int},
                                                                      {QStringLiteral("Available"), QMetaType::Int},
                                                                      {QStringLiteral("Description"), QMetaType::QString, 64}});
    // Two short lines: A-1 wants 5 with 3 available, and B-2 wants 2 with none. The later checks
    // rely on this row order, with B-2 in row 1 and the 3 in row 0, column 2.
    orders::fillOutOfStock(*list, {{QStringLiteral("A-1"), 5, 3, QStringLiteral("Pens")},
                                   {QStringLiteral("B-2"), 2, 0, QStringLiteral("Paper")}});
    return list;
}

} // namespace

/// The insufficient-stock dialog, shown for real and scripted.
class TestInsufficientStockDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ui::setCurrentTheme(testing::testTheme()); }
    void showsTheShortLines();
    void buttonsGiveTheirAnswer_data();
    void buttonsGiveTheirAnswer();
    void scriptedAnswers_data();
    void scriptedAnswers();
};

void TestInsufficientStockDialog::showsTheShortLines()
{
    auto list = shortList();
    // The dialog takes the list by reference; list is declared first, so it outlives the dialog.
    TdlgInsufficientStock dialog(nullptr, *list, testing::testTheme());
    // The tester reports through QtTest, so any model rule the dialog's model breaks fails this
    // slot.
    QAbstractItemModelTester tester(dialog.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Insufficient stock"));
    QVERIFY(dialog.windowFlags() & Qt::FramelessWindowHint);
    QCOMPARE(dialog.cxLabel1->text(), QStringLiteral("For the following products there is insufficient stock available :"));
    QCOMPARE(dialog.cxLabel2->text(), QStringLiteral("You have to following options :"));
    QCOMPARE(dialog.btnDelete->text(), QStringLiteral("Delete Products with insufficient stock from order"));
    QCOMPARE(dialog.btnChange->text(), QStringLiteral("Change quantities to available stock"));
    QCOMPARE(dialog.btnCancel->text(), QStringLiteral("Cancel, return to selection"));
    // The grid's own model must show both short lines with the dataset's field names as headers.
    QAbstractItemModel *model = dialog.cxGrid1->model();
    QCOMPARE(model->rowCount(), 2);
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, (QStringList{"SKU", "Requested", "Available", "Description"}));
    QCOMPARE(model->index(1, 0).data().toString(), QStringLiteral("B-2"));
    QCOMPARE(model->index(0, 2).data().toInt(), 3);
    // The warning colours of the theme.
    QCOMPARE(dialog.Panel->startColor(), testing::testTheme().ColorWarningGradientStart.toQColor());
    QCOMPARE(dialog.Panel->stopColor(), testing::testTheme().ColorWarningGradientStop.toQColor());
}

// Each row names a button by object name, which findChild looks up, and gives the integer that
// ShowInsufficientStock must return after that button is clicked.
void TestInsufficientStockDialog::buttonsGiveTheirAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("delete") << "btnDelete" << 1;
    QTest::newRow("change") << "btnChange" << 4;
    QTest::newRow("cancel") << "btnCancel" << 2;
}

void TestInsufficientStockDialog::buttonsGiveTheirAnswer()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    auto list = shortList();
    testing::ModalGuard guard;
    bool stayedOpen = false;
    // The step runs while ShowInsufficientStock is blocked in the modal dialog, so it must be
    // registered before that call.
    testing::whenModalShows([&](QWidget *dialog) {
        // Escape does not close it: only its buttons do.
        QTest::keyClick(dialog, Qt::Key_Escape);
        // This is read before the click, because the click closes the dialog.
        stayedOpen = dialog->isVisible();
        QTest::mouseClick(dialog->findChild<QPushButton *>(button), Qt::LeftButton);
    });
    QCOMPARE(orders::ShowInsufficientStock(nullptr, *list), result);
    // This is checked only after the call returns, since the step ran inside the modal loop.
    QVERIFY(stayedOpen);
}

// choice is the index the answerer returns. The closed row gives -1, which must yield 2, the same
// result as the third choice.
void TestInsufficientStockDialog::scriptedAnswers_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<int>("result");
    QTest::newRow("first") << 0 << 1;
    QTest::newRow("second") << 1 << 4;
    QTest::newRow("third") << 2 << 2;
    QTest::newRow("closed") << -1 << 2;
}

void TestInsufficientStockDialog::scriptedAnswers()
{
    QFETCH(int, choice);
    QFETCH(int, result);
    auto list = shortList();
    QList<platform::Prompt> prompts;
    // The answerer replaces the dialog; it records each prompt and returns the row's choice.
    platform::setAnswerer([&](const platform::Prompt &p) {
        prompts << p;
        return choice;
    });
    const int answer = orders::ShowInsufficientStock(nullptr, *list);
    // The hook is cleared before the first QCOMPARE. A failing compare returns from the slot, and
    // the hook must not keep references to these locals.
    platform::setAnswerer({});
    QCOMPARE(answer, result);
    QCOMPARE(prompts.size(), 1);
    QCOMPARE(prompts.first().kind, QStringLiteral("insufficientStock"));
    // Each short line appears in the text as its fields in column order, separated by tabs.
    QVERIFY(prompts.first().text.contains(QStringLiteral("A-1\t5\t3\tPens")));
    // Three choices, one for each button of the dialog.
    QCOMPARE(prompts.first().choices.size(), 3);
}

QTEST_MAIN(TestInsufficientStockDialog)
#include "tst_insufficientstockdialog.moc"
