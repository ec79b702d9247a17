/*
 * Types into a PriceSpinBox the way a user would and checks both the parsed value and the
 * displayed text. Each row clears the box, types its text and presses Return. The default locale
 * is fixed to US English, so the thousands comma and decimal dot in the expected texts do not
 * depend on the machine.
 */
#include "ui/common/PriceSpinBox.h"

#include <QLineEdit>
#include <QtTest>

/// The price editor as a person types into it.
class TestPriceSpinBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    void typedAndShown_data();
    void typedAndShown();
};

void TestPriceSpinBox::typedAndShown_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");
    // The text shows at least two and at most four decimals. Zeros beyond the second decimal are
    // dropped, and a fifth typed digit is refused, so "1.63257" is taken as 1.6325.
    QTest::newRow("two decimals") << "0.73" << 0.73 << "\u20AC 0.73";
    QTest::newRow("whole") << "2" << 2.0 << "\u20AC 2.00";
    QTest::newRow("thousands, one decimal") << "1234.5" << 1234.5 << "\u20AC 1,234.50";
    QTest::newRow("three decimals") << "1.635" << 1.635 << "\u20AC 1.635";
    QTest::newRow("four decimals") << "1.6325" << 1.6325 << "\u20AC 1.6325";
    QTest::newRow("a fifth decimal is not taken") << "1.63257" << 1.6325 << "\u20AC 1.6325";
    QTest::newRow("trailing zeros go") << "1.6300" << 1.63 << "\u20AC 1.63";
    QTest::newRow("negative") << "-3" << -3.0 << "\u20AC -3.00";
}

void TestPriceSpinBox::typedAndShown()
{
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);

    ui::PriceSpinBox box;
    // A wide range, so no typed value is clamped.
    box.setRange(-1e12, 1e12);
    box.setValue(0.5);
    // Baseline before typing: the euro sign, a space and two decimals.
    QCOMPARE(box.text(), QStringLiteral("\u20AC 0.50"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    box.setFocus();
    box.selectAll();
    QLineEdit *line = box.findChild<QLineEdit *>();
    QVERIFY(line);
    // Deletes the text selected by selectAll, so only the typed text is parsed.
    QTest::keyClick(line, Qt::Key_Backspace);
    QTest::keyClicks(line, typed);
    // Return commits the typed text, so value() and text() reflect it.
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(box.value(), value);
    QCOMPARE(box.text(), shown);
}

QTEST_MAIN(TestPriceSpinBox)
#include "tst_pricespinbox.moc"
