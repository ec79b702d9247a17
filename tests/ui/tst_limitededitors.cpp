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
};

void TestLimitedEditors::cutOnWholeCharacters_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");

    const QString smile = QStringLiteral("\U0001F600");
    // Width 5 throughout.
    QTest::newRow("plain text cut at the width") << "" << "abcdefgh" << "abcde";
    QTest::newRow("emoji at the last place is whole") << "abcd" << smile << QStringLiteral("abcd") + smile;
    QTest::newRow("emoji past the width is left out, not halved") << "abcde" << smile << "abcde";
    QTest::newRow("only emoji, five of them") << "" << smile.repeated(7) << smile.repeated(5);
    QTest::newRow("emoji straddling the width") << "abc" << QStringLiteral("d") + smile + smile
                                                << QStringLiteral("abcd") + smile;
}

void TestLimitedEditors::cutOnWholeCharacters()
{
    QFETCH(QString, before);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);

    QLineEdit *line = ui::limitedLine(nullptr, QStringLiteral("line"), 5);
    line->setText(before);
    line->end(false);
    line->insert(pasted);
    QCOMPARE(line->text(), kept);
    delete line;

    QPlainTextEdit *memo = ui::limitedMemo(nullptr, QStringLiteral("memo"), 5, 80);
    memo->setPlainText(before);
    memo->moveCursor(QTextCursor::End);
    memo->insertPlainText(pasted);
    QCOMPARE(memo->toPlainText(), kept);
    delete memo;
}

QTEST_MAIN(TestLimitedEditors)
#include "tst_limitededitors.moc"
