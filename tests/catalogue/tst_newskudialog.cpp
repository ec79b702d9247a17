/*
 * Tests the automatic SKU proposal NextAutoSku and the TdlgNewSKU dialog against a test database
 * holding one parameters row. NextAutoSku is checked for the code it proposes and for the counter
 * it both returns and stores in NEXTSKU. The dialog is driven by setting its text box and clicking
 * Create, while platform::setAnswerer captures each prompt's text instead of showing it. cleanup
 * clears the answerer after every test, so the capturing lambda never outlives the test's local
 * list.
 */
#include "catalogue/NewSkuDialog.h"
#include "data/Connection.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <QLineEdit>
#include <QPushButton>

#include <memory>

namespace {

/// A tenant with one parameters row (ID 1) and a program connection to it.
struct Fixture {
    testing::TestDatabase tdb;
    std::unique_ptr<data::Connection> connection;

    // Returns false when the database is unusable, the connection fails or the parameters row is
    // not inserted; exec returns an error text that is empty on success.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        connection = testing::openConnection(tdb);
        return connection && tdb.exec(QStringLiteral("INSERT INTO jos_qel_parameters (ID) VALUES (1)")).isEmpty();
    }

    // Inserts a bare product row with only SKU, region and active set.
    void addProduct(const QString &sku, int region = 1, bool active = true)
    {
        tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), sku},
                                                      {QStringLiteral("country_id"), region},
                                                      {QStringLiteral("active"), active ? 1 : 0}});
    }
};

} // namespace

/// The automatic SKU proposal and the dialog that asks for an approved request's SKU.
class TestNewSkuDialog : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { platform::setAnswerer({}); }

    // A code is Z plus the counter's last five digits, zero padded; taken codes are skipped
    // upward, and the counter returned and stored is the one that produced the code, e.g. 41 with
    // Z00041 taken gives Z00042 and 42.
    void nextAutoSku_data()
    {
        QTest::addColumn<int>("counter");
        QTest::addColumn<QStringList>("used");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("stored");

        QTest::newRow("free at the counter") << 41 << QStringList() << "Z00041" << 41;
        QTest::newRow("next after a used code") << 41 << QStringList{"Z00041", "Z00043"} << "Z00042" << 42;
        // The counter keeps 123456, but only 23456 appears in the code.
        QTest::newRow("only the last five digits count") << 123456 << QStringList() << "Z23456" << 123456;
        QTest::newRow("zero") << 0 << QStringList() << "Z00000" << 0;
        // z00007 counts as Z00007 and "Z00008 " as Z00008, so 9 is the first free counter.
        QTest::newRow("letter case and trailing blanks compare equal")
            << 7 << QStringList{"z00007", "Z00008 "} << "Z00009" << 9;
        // Seven-character SKUs are not codes, so Z00005 is still free.
        QTest::newRow("longer SKUs are no codes") << 5 << QStringList{"Z000051", "XZ00005"} << "Z00005" << 5;
        // 99999 with Z99999 taken moves on to 100000, whose last five digits give Z00000.
        QTest::newRow("round past Z99999") << 99999 << QStringList{"Z99999"} << "Z00000" << 100000;
    }

    void nextAutoSku()
    {
        QFETCH(int, counter);
        QFETCH(QStringList, used);
        QFETCH(QString, expected);
        QFETCH(int, stored);
        Fixture f;
        QVERIFY(f.setUp());
        f.tdb.exec(QStringLiteral("UPDATE jos_qel_parameters SET NEXTSKU = ?"), {counter});
        for (const QString &sku : used)
            f.addProduct(sku);

        const catalogue::AutoSku proposal = catalogue::NextAutoSku(*f.connection, 1);
        QVERIFY2(proposal.ok(), qPrintable(proposal.message));
        QCOMPARE(proposal.sku, expected);
        QCOMPARE(proposal.counter, stored);
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT NEXTSKU FROM jos_qel_parameters WHERE ID = 1")).toInt(), stored);
    }

    // Fills all 100000 codes from Z00000 to Z99999 by crossing five digit tables; the proposal
    // must fail and NEXTSKU must stay 500.
    void everyCodeUsedSaysSoAndKeepsTheCounter()
    {
        Fixture f;
        QVERIFY(f.setUp());
        f.tdb.exec(QStringLiteral("UPDATE jos_qel_parameters SET NEXTSKU = 500"));
        const QString fill = f.tdb.exec(QStringLiteral(
            "INSERT INTO jos_vm_product (product_sku, country_id) "
            "WITH d(n) AS (SELECT 0 UNION ALL SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3 UNION ALL SELECT 4 "
            "UNION ALL SELECT 5 UNION ALL SELECT 6 UNION ALL SELECT 7 UNION ALL SELECT 8 UNION ALL SELECT 9) "
            "SELECT CONCAT('Z', a.n, b.n, c.n, e.n, g.n), 1 FROM d a, d b, d c, d e, d g"));
        QVERIFY2(fill.isEmpty(), qPrintable(fill));

        const catalogue::AutoSku proposal = catalogue::NextAutoSku(*f.connection, 1);
        QVERIFY(!proposal.ok());
        QVERIFY(proposal.message.contains(QStringLiteral("Every automatic SKU")));
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT NEXTSKU FROM jos_qel_parameters WHERE ID = 1")).toInt(), 500);
    }

    // Each existing entry splits on colons into SKU, region and active flag; box is the text the
    // edit must hold after Create.
    void dialogChecks_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("existing");  // SKU:region:active
        QTest::addColumn<QString>("message");       // empty: accepted
        QTest::addColumn<QString>("box");

        const QString exists = catalogue::skuExistsDialogText();
        const QString tooShort = catalogue::skuTooShortDialogText();
        QTest::newRow("blanks trimmed") << " ABC " << QStringList() << QString() << "ABC";
        QTest::newRow("too short") << "AB" << QStringList() << tooShort << "AB";
        // AB both exists and is too short, and only the exists message is shown.
        QTest::newRow("existence before length") << "AB" << QStringList{"AB:1:1"} << exists << "AB";
        QTest::newRow("inactive product") << "OLD-1" << QStringList{"OLD-1:1:0"} << exists << "OLD-1";
        QTest::newRow("other region") << "FAR-1" << QStringList{"FAR-1:7:1"} << exists << "FAR-1";
        // abc-1 is refused because ABC-1 exists, so the existence check ignores letter case.
        QTest::newRow("other letter case") << "abc-1" << QStringList{"ABC-1:1:1"} << exists << "abc-1";
        QTest::newRow("control character") << QString::fromLatin1("ab\x01" "c") << QStringList()
                                           << catalogue::skuControlCharactersText()
                                           << QString::fromLatin1("ab\x01" "c");
    }

    void dialogChecks()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, existing);
        QFETCH(QString, message);
        QFETCH(QString, box);
        Fixture f;
        QVERIFY(f.setUp());
        for (const QString &row : existing) {
            const QStringList parts = row.split(QLatin1Char(':'));
            f.addProduct(parts.at(0), parts.at(1).toInt(), parts.at(2) == QLatin1String("1"));
        }
        QStringList shown;
        // Records each prompt's text and answers 0, so no window appears and the test can compare
        // what would have been shown.
        platform::setAnswerer([&shown](const platform::Prompt &p) {
            shown << p.text;
            return 0;
        });

        catalogue::TdlgNewSKU dialog(*f.connection);
        dialog.SKUEdit->setText(typed);
        dialog.btnCreate->click();
        QCOMPARE(dialog.SKUEdit->text(), box);
        // The dialog is accepted exactly when no message is expected, and then nothing was
        // prompted.
        QCOMPARE(dialog.result() == QDialog::Accepted, message.isEmpty());
        QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
    }

    // Typing 60 characters leaves only SkuWidth of them in the box.
    void skuBoxHoldsWhatThePictureRowTakes()
    {
        Fixture f;
        QVERIFY(f.setUp());
        catalogue::TdlgNewSKU dialog(*f.connection);
        dialog.SKUEdit->setText(QString(60, QLatin1Char('A')));
        QCOMPARE(dialog.SKUEdit->text().size(), catalogue::SkuWidth);
    }
};

QTEST_MAIN(TestNewSkuDialog)
#include "tst_newskudialog.moc"
