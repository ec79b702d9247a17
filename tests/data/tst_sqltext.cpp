/*
 * Checks the text-only SQL helpers: andCondition splices an extra condition into a statement at
 * its top level, placeholderNames and prefixPlaceholders find and rename :name marks, and
 * idListCondition builds an IN list from ids. Nothing reaches a server, so every expectation is an
 * exact string.
 */
#include "data/DataError.h"
#include "data/SqlText.h"

#include <QtTest>

/// Conditions AND-ed into statements and placeholder handling, without a server.
class TestSqlText : public QObject
{
    Q_OBJECT

private slots:
    void andCondition_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no where") << "SELECT * FROM t"
                                  << "SELECT * FROM t WHERE (c)";
        // An existing WHERE is wrapped in parentheses before AND, so an OR inside it cannot
        // swallow the new condition.
        QTest::newRow("where wrapped") << "SELECT * FROM t WHERE a = 1 OR b = 2"
                                       << "SELECT * FROM t WHERE (a = 1 OR b = 2) AND (c)";
        QTest::newRow("before order by") << "SELECT * from jos_country order by country_name"
                                         << "SELECT * from jos_country WHERE (c) order by country_name";
        // The condition goes right after the top-level WHERE, ahead of GROUP BY, HAVING, ORDER BY
        // and LIMIT; without a WHERE one is added before the first such clause.
        QTest::newRow("where, group, limit")
            << "SELECT a FROM t WHERE x = :x GROUP BY a HAVING COUNT(*) > 1 ORDER BY a LIMIT 5"
            << "SELECT a FROM t WHERE (x = :x) AND (c) GROUP BY a HAVING COUNT(*) > 1 ORDER BY a LIMIT 5";
        // Keywords inside parentheses, quoted literals or longer identifiers such as list_order
        // are not taken as clause boundaries.
        QTest::newRow("subquery where is not top level")
            << "SELECT a FROM (SELECT a FROM t WHERE b = 1 ORDER BY a) s ORDER BY a"
            << "SELECT a FROM (SELECT a FROM t WHERE b = 1 ORDER BY a) s WHERE (c) ORDER BY a";
        QTest::newRow("keywords in literals")
            << "SELECT 'where order by' AS w FROM t WHERE n = 'x limit 1' ORDER BY w"
            << "SELECT 'where order by' AS w FROM t WHERE (n = 'x limit 1') AND (c) ORDER BY w";
        QTest::newRow("identifier containing keyword") << "SELECT list_order FROM t order by list_order"
                                                       << "SELECT list_order FROM t WHERE (c) order by list_order";
        // A trailing semicolon is dropped rather than left in front of the new WHERE.
        QTest::newRow("trailing semicolon") << "SELECT * FROM t;" << "SELECT * FROM t WHERE (c)";
        // A UNION is not split: the whole statement becomes a derived table named filtered, and
        // the condition applies to its rows.
        QTest::newRow("union as a whole")
            << "SELECT 1 AS a UNION SELECT 2"
            << "SELECT * FROM (SELECT 1 AS a UNION SELECT 2) AS filtered WHERE (c)";
    }
    void andCondition()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        QCOMPARE(data::SqlText::andCondition(sql, QStringLiteral("c")), expected);
    }

    void placeholders()
    {
        const QString sql = QStringLiteral(
            "SELECT ':quoted', `a:b` FROM t WHERE x = :first AND y = :second_2 AND z = :first -- :comment\n"
            " AND t = '12:30' AND @v := 1");
        // Names come in order of first use without repeats; marks in quotes, in backticks, after a
        // -- comment, the time '12:30' and the := assignment are not placeholders.
        QCOMPARE(data::SqlText::placeholderNames(sql), (QStringList{"first", "second_2"}));
        const QString renamed = data::SqlText::prefixPlaceholders(sql, QStringLiteral("f_"));
        QVERIFY(renamed.contains(QStringLiteral("x = :f_first AND y = :f_second_2 AND z = :f_first")));
        QVERIFY(renamed.contains(QStringLiteral("':quoted'")));
        QVERIFY(renamed.contains(QStringLiteral("'12:30'")));
    }

    void idList()
    {
        QCOMPARE(data::SqlText::idListCondition(QStringLiteral("o.country_id"), QList<int>{1, 5, 7}),
                 QStringLiteral("o.country_id IN (1,5,7)"));
        // An empty list gives 1 = 0, which matches no row, instead of an IN with nothing in it.
        QCOMPARE(data::SqlText::idListCondition(QStringLiteral("id"), QList<qint64>{}),
                 QStringLiteral("1 = 0"));
        // The column text goes into the SQL as written, as the first case shows, so text that is
        // not a plain column name throws DataError.
        QVERIFY_THROWS_EXCEPTION(data::DataError,
                                 data::SqlText::idListCondition(QStringLiteral("id) OR (1=1"), QList<int>{1}));
    }
};

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_sqltext.moc"
