/*
 * Tests the length-limited one-line and multi-line editors made by ui::limitedLine and
 * ui::limitedMemo. Text inserted past the limit is cut on whole characters, so an emoji stored as
 * two UTF-16 units counts once and is never split. A line break pasted or set into the one-line
 * editor becomes a blank before the cut is made.
 */
#include "ui/common/LimitedEditors.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

class TestLimitedEditors : public QObject
{
    Q_OBJECT

private slots:
    void cutOnWholeCharacters_data();
    void cutOnWholeCharacters();
    void pastedTextStaysOnOneLine_data();
    void pastedTextStaysOnOneLine();
};

void TestLimitedEditors::cutOnWholeCharacters_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");

    // U+1F600 lies outside the basic plane, so QString stores it as a surrogate pair: smile.size()
    // is 2, while the editors count it as one character.
    const QString smile = QStringLiteral("\U0001F600");
    // Width 5 throughout.
    QTest::newRow("plain text cut at the width") << "" << "abcdefgh" << "abcde";
    QTest::newRow("emoji at the last place is whole") << "abcd" << smile << QStringLiteral("abcd") + smile;
    QTest::newRow("emoji past the width is left out, not halved") << "abcde" << smile << "abcde";
    // Seven emoji are cut to five; the kept text is ten UTF-16 units long, which passes only if
    // the limit counts characters, not units.
    QTest::newRow("only emoji, five of them") << "" << smile.repeated(7) << smile.repeated(5);
    // abc plus d fills four places, the first emoji takes the fifth and the second is dropped
    // whole.
    QTest::newRow("emoji straddling the width") << "abc" << QStringLiteral("d") + smile + smile
                                                << QStringLiteral("abcd") + smile;
}

void TestLimitedEditors::cutOnWholeCharacters()
{
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);

    // No parent is given, so the test deletes each editor itself.
    QLineEdit *line = ui::limitedLine(nullptr, QStringLiteral("line"), 5);
    line->setText(before);
    // Inserting at the end puts the pasted text behind what is already there, as typing would.
    line->end(false);
    line->insert(pasted);
    QCOMPARE(line->text(), kept);
    delete line;

    // The memo is held to the same five-character width and must cut the same way.
    QPlainTextEdit *memo = ui::limitedMemo(nullptr, QStringLiteral("memo"), 5, 80);
    memo->setPlainText(before);
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(pasted);
    QCOMPARE(memo->toPlainText(), kept);
    delete memo;
}

void TestLimitedEditors::pastedTextStaysOnOneLine_data()
{
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");
    // Width 10 throughout.
    QTest::newRow("LF") << "Pen\nBlue" << "Pen Blue";
    // CR followed by LF gives one blank, not two, while the two LFs in a row below give two.
    QTest::newRow("CR LF is one break") << "Pen\r\nBlue" << "Pen Blue";
    QTest::newRow("CR") << "Pen\rBlue" << "Pen Blue";
    QTest::newRow("trailing break of a copied cell") << "Pen Blue\r\n" << "Pen Blue ";
    QTest::newRow("two lines in a row") << "a\n\nb" << "a  b";
    QTest::newRow("line and paragraph separators") << QStringLiteral("a\u2028b\u2029c\u0085d") << "a b c d";
    QTest::newRow("vertical tab and form feed") << "a\vb\fc" << "a b c";
    // Breaks are replaced first and the cut comes after: Fineliner plus its blank is exactly ten
    // characters.
    QTest::newRow("then cut at the width") << "Fineliner\nblack 0.4" << "Fineliner ";
    QTest::newRow("plain text untouched") << "Pen Blue" << "Pen Blue";
}

/// A line break pasted or set into a one-line editor becomes a blank, so no
/// one-line value is stored with a break in it.
void TestLimitedEditors::pastedTextStaysOnOneLine()
{
    QFETCH(QString, pasted);
    QFETCH(QString, kept);

    QLineEdit *line = ui::limitedLine(nullptr, QStringLiteral("line"), 10);
    line->insert(pasted);  // what a paste does
    QCOMPARE(line->text(), kept);
    // The cursor must not be left past the end of the shortened text.
    QVERIFY(line->cursorPosition() <= line->text().size());
    // As an accessibility tool sets it.
    line->clear();
    // setText goes through the same filter as insert, so a value set from outside the keyboard
    // path gets no break either.
    line->setText(pasted);
    QCOMPARE(line->text(), kept);
    delete line;
}

QTEST_MAIN(TestLimitedEditors)
#include "tst_limitededitors.moc"
