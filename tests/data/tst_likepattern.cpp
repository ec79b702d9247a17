/*
 * Checks against a real database which of seven seeded SKUs a LIKE pattern built from typed text
 * finds. Each data row gives the typed text, whether wildcards are kept or made literal, whether
 * the match is anchored at the start, and the SKUs expected. The test binds the same condition
 * under the default sql_mode and under NO_BACKSLASH_ESCAPES, and both runs must find the same
 * SKUs.
 */
#include "data/Connection.h"
#include "data/LikePattern.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

using data::LikePattern::Wildcards;

/// Patterns from typed text on the real server, with and without the
/// NO_BACKSLASH_ESCAPES sql_mode: a backslash is always an ordinary
/// character, '%' and '_' are wildcards only where the screen keeps them.
class TestLikePattern : public QObject
{
    Q_OBJECT

private slots:
    void matchesOnTheServer_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Wildcards>("wildcards");
        QTest::addColumn<bool>("atStart");
        QTest::addColumn<QStringList>("found");
        const Wildcards kept = Wildcards::Kept;
        const Wildcards literal = Wildcards::Literal;
        QTest::newRow("backslash typed finds its SKU") << "A\\B" << kept << false << QStringList{"A\\B"};
        QTest::newRow("backslash typed finds its SKU, literal") << "A\\B" << literal << false << QStringList{"A\\B"};
        QTest::newRow("backslash alone") << "\\" << kept << false << QStringList{"A\\B", "A\\xB", "\\Z"};
        // Typed A\% with wildcards kept: the backslash matches itself and % matches the rest, so
        // A\B and A\xB are found, while A%B, which has no backslash, is not.
        QTest::newRow("backslash percent is no literal percent") << "A\\%" << kept << false
                                                                 << QStringList{"A\\B", "A\\xB"};
        QTest::newRow("backslash percent, literal") << "A\\%" << literal << false << QStringList{};
        QTest::newRow("backslash underscore is no literal underscore") << "A\\_B" << kept << false
                                                                       << QStringList{"A\\xB"};
        QTest::newRow("percent kept") << "A%B" << kept << false
                                      << QStringList{"A%B", "A\\B", "A\\xB", "AxB", "A_B", "A|B"};
        QTest::newRow("percent literal") << "A%B" << literal << false << QStringList{"A%B"};
        // A_B with wildcards kept needs exactly three characters, A first and B last. A\xB has
        // four and drops out, while A%B and A\B match through the underscore.
        QTest::newRow("underscore kept") << "A_B" << kept << false << QStringList{"A%B", "A\\B", "AxB", "A_B", "A|B"};
        QTest::newRow("underscore literal") << "A_B" << literal << false << QStringList{"A_B"};
        QTest::newRow("escape character is ordinary") << "A|B" << kept << false << QStringList{"A|B"};
        // The | matches only itself, even before %, so only A|B contains it.
        QTest::newRow("escape character before a wildcard") << "|%" << kept << false << QStringList{"A|B"};
        QTest::newRow("escape character before a percent, literal") << "|%" << literal << false << QStringList{};
        // No seeded SKU holds a backslash followed by a quote. The row passes only if the
        // statement still runs and returns nothing.
        QTest::newRow("quote after a backslash") << "\\'" << kept << false << QStringList{};
        QTest::newRow("at the start") << "\\" << literal << true << QStringList{"\\Z"};
        // Anchored at the start, _ takes any first character and the backslash must come second,
        // which only A\B and A\xB have.
        QTest::newRow("at the start, wildcard first") << "_\\" << kept << true << QStringList{"A\\B", "A\\xB"};
    }

    void matchesOnTheServer()
    {
        QFETCH(QString, typed);
        QFETCH(Wildcards, wildcards);
        QFETCH(bool, atStart);
        QFETCH(QStringList, found);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // The seeds include a backslash in the middle and at the start, both wildcard characters
        // as data, and | as plain text, so every row can tell a wildcard match from a literal one.
        for (const char *sku : {"A\\B", "A\\xB", "A%B", "A_B", "AxB", "A|B", "\\Z"})
            tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), QString::fromLatin1(sku)}});
        const QString pattern = atStart ? data::LikePattern::startsWith(typed, wildcards)
                                        : data::LikePattern::contains(typed, wildcards);
        const QString sql = QStringLiteral("SELECT product_sku FROM jos_vm_product WHERE ")
                            + data::LikePattern::condition(QStringLiteral("product_sku"), QStringLiteral("p"));
        // A session of its own per mode: a statement is read under the mode
        // it was prepared in.
        for (const QString &mode : {QStringLiteral("DEFAULT"), QStringLiteral("'NO_BACKSLASH_ESCAPES'")}) {
            data::Connection connection;
            QVERIFY(testing::connectTo(connection, tdb));
            const auto set = connection.run(QStringLiteral("SET SESSION sql_mode = ") + mode);
            QVERIFY2(set.ok, qPrintable(set.error.text()));
            auto r = connection.run(sql, {{QStringLiteral("p"), pattern}});
            QVERIFY2(r.ok, qPrintable(r.error.text()));
            QStringList skus;
            while (r.query.next())
                skus << r.query.value(0).toString();
            // Both lists are sorted so the order the server returns rows in does not matter; on
            // failure the message names the mode and the SKUs actually found.
            skus.sort();
            QStringList expected = found;
            expected.sort();
            QVERIFY2(skus == expected, qPrintable(mode + QStringLiteral(": ") + skus.join(QStringLiteral(" "))));
        }
    }
};

QTEST_GUILESS_MAIN(TestLikePattern)
#include "tst_likepattern.moc"
