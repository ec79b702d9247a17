/*
 * Checks the SQL script that the demo generator writes. initTestCase runs the built generator with
 * small fixed sizes and seed 7, loads its output into a fresh test database, and every test slot
 * then queries that one database for logins, roles, status letters, regions, pictures and the
 * integrity of orders. Two slots write further files into the same temporary directory: one is
 * loaded into a second database built with pivoted region ids, and the others are compared byte
 * for byte to show the output depends only on the seed. The shared database stays alive until
 * cleanupTestCase.
 */
#include "support/TestDatabase.h"

#include "data/SaltedPassword.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

/// The demo tenant that scripts/run loads: the generator's output loads into
/// a fresh tenant schema and holds what the screens and the demo logins need.
class TestDemoTenant : public QObject
{
    Q_OBJECT

private:
    // Every generated script is written here and lives as long as the test object.
    QTemporaryDir m_dir;
    // Created only after the generator has succeeded, so a missing or failing generator stops the
    // run before any database is made; reset in cleanupTestCase.
    std::unique_ptr<testing::TestDatabase> m_tdb;

    // The generator's path is fixed at compile time from the build directory, so the test runs the
    // binary built next to it.
    static QString generator() { return QStringLiteral(OVREL_BINARY_DIR "/src/ovrel-demogen"); }

    /// Runs the generator with small sizes; "" or the reason it failed.
    QString generate(const QString &file, const QString &seed, const QStringList &more = {})
    {
        // Sizes and date are fixed so the output stays small and repeatable; only the seed, the
        // file and any extra flags vary between calls.
        QProcess p;
        p.start(generator(), QStringList{QStringLiteral("--skus"), QStringLiteral("20"), QStringLiteral("--regions"),
                                         QStringLiteral("5"), QStringLiteral("--orders"), QStringLiteral("16"),
                                         QStringLiteral("--seed"), seed, QStringLiteral("--date"),
                                         QStringLiteral("2026-06-15"), QStringLiteral("-o"), file}
                                 + more);
        // Waits up to 60 seconds; a timeout or a process that never started both return here with
        // the process's error string.
        if (!p.waitForFinished(60000))
            return QStringLiteral("the generator did not finish: ") + p.errorString();
        // A crash or a nonzero exit code returns the generator's standard error as the reason, so
        // the caller's QVERIFY2 shows it.
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return QStringLiteral("the generator failed: ") + QString::fromUtf8(p.readAllStandardError());
        return QString();
    }

    // Returns the whole file, or an empty array if it can't be opened, which
    // sameSeedGivesSameOutput rejects for its first file.
    static QByteArray contents(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Returns the first column of the first result row as an int, for the COUNT(*) checks below;
    // values bind to the query's placeholders in order.
    int count(const QString &sql, const QVariantList &values = {}) const
    {
        return m_tdb->scalar(sql, values).toInt();
    }

private slots:
    // The generator must exist and its seed-7 output must be written before the database is
    // created and the script loaded, so every slot sees that single load.
    void initTestCase()
    {
        QVERIFY2(QFile::exists(generator()), qPrintable(generator() + QStringLiteral(" is not built")));
        QVERIFY(m_dir.isValid());
        const QString sql = m_dir.filePath(QStringLiteral("demo.sql"));
        const QString error = generate(sql, QStringLiteral("7"));
        QVERIFY2(error.isEmpty(), qPrintable(error));
        m_tdb = std::make_unique<testing::TestDatabase>();
        OVREL_REQUIRE_DB(*m_tdb);
        QString loadError;
        QVERIFY2(m_tdb->loadFile(sql, &loadError), qPrintable(loadError));
    }

    void cleanupTestCase() { m_tdb.reset(); }

    // One row per demo login with its role, plain password and block flag; only the last row is
    // blocked, and its role is Shopper.
    void demoLoginsMatchTheirPasswords_data()
    {
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("blocked");
        QTest::newRow("Shopper") << "shopper" << "Shopper" << "demo-shopper1" << 0;
        QTest::newRow("Shopper Express") << "express" << "Shopper Express" << "demo-express1" << 0;
        QTest::newRow("Shopper NoStock") << "nostock" << "Shopper NoStock" << "demo-nostock1" << 0;
        QTest::newRow("Shopper Requests") << "requests" << "Shopper Requests" << "demo-requests1" << 0;
        QTest::newRow("Limited Shopper") << "limited" << "Limited Shopper" << "demo-limited1" << 0;
        QTest::newRow("Viewer") << "viewer" << "Viewer" << "demo-viewer1" << 0;
        QTest::newRow("Manager") << "manager" << "Manager" << "demo-manager1" << 0;
        QTest::newRow("Region Manager") << "regionmanager" << "Region Manager" << "demo-regionmanager1" << 0;
        QTest::newRow("Warehouse Admin") << "warehouse" << "Warehouse Admin" << "demo-warehouse1" << 0;
        QTest::newRow("Shop Administrator") << "shopadmin" << "Shop Administrator" << "demo-shopadmin1" << 0;
        QTest::newRow("Kesto Employee") << "kesto" << "Kesto Employee" << "demo-kesto1" << 0;
        QTest::newRow("Kesto Management") << "kestomgmt" << "Kesto Management" << "demo-kestomgmt1" << 0;
        QTest::newRow("blocked") << "former" << "Shopper" << "demo-former1" << 1;
    }

    void demoLoginsMatchTheirPasswords()
    {
        QFETCH(QString, username);
        QFETCH(QString, role);
        QFETCH(QString, password);
        QFETCH(int, blocked);
        // BINARY makes the username comparison case-sensitive, so only the exact login matches.
        QSqlQuery q(m_tdb->db());
        q.prepare(QStringLiteral("SELECT `function`, password, block, opties FROM jos_users "
                                 "WHERE BINARY username = ?"));
        q.addBindValue(username);
        QVERIFY(q.exec());
        QVERIFY2(q.next(), qPrintable(username + QStringLiteral(" is missing")));
        QCOMPARE(q.value(0).toString(), role);
        const QString stored = q.value(1).toString();
        // The stored value must be 32 lowercase hex digits, a colon and 16 more, and it must match
        // the plain password but not the password with an x appended.
        QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{32}:[0-9a-f]{16}$")).match(stored).hasMatch(),
                 qPrintable(stored));
        QVERIFY(data::SaltedPassword::matches(stored, password));
        QVERIFY(!data::SaltedPassword::matches(stored, password + QStringLiteral("x")));
        QCOMPARE(q.value(2).toInt(), blocked);
        // Every demo login carries the same opties string, and the final next() shows the username
        // occurs only once.
        QCOMPARE(q.value(3).toString(), QStringLiteral("0100000000"));
        QVERIFY(!q.next());
    }

    void everyRoleIsPresentAndOneUserIsBlocked()
    {
        const QSet<QString> roles = {
            QStringLiteral("Shopper"), QStringLiteral("Shopper Express"), QStringLiteral("Shopper NoStock"),
            QStringLiteral("Shopper Requests"), QStringLiteral("Limited Shopper"), QStringLiteral("Viewer"),
            QStringLiteral("Manager"), QStringLiteral("Region Manager"), QStringLiteral("Warehouse Admin"),
            QStringLiteral("Shop Administrator"), QStringLiteral("Kesto Employee"),
            QStringLiteral("Kesto Management")};
        QSqlQuery q(m_tdb->db());
        // BINARY keeps roles that differ only in case apart; the values come back as bytes and are
        // decoded as UTF-8 before they are compared with the twelve expected names.
        QVERIFY(q.exec(QStringLiteral("SELECT DISTINCT BINARY `function` FROM jos_users WHERE block = 0")));
        QSet<QString> found;
        while (q.next())
            found.insert(QString::fromUtf8(q.value(0).toByteArray()));
        QCOMPARE(found, roles);
        // Exactly one user is blocked, in line with the single blocked row of the login table.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_users WHERE block = 1")), 1);
        // Every user has exactly one shipped-from address.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_users u WHERE (SELECT COUNT(*) FROM "
                                      "jos_vm_user_info a WHERE a.user_id = u.id AND a.address_type = 'BT') <> 1")),
                 0);
        // One user with several regions, given as region id lists.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_users WHERE country_id = -1 "
                                      "AND more_country LIKE '%,%'")),
                 1);
    }

    // Each row names a table, its status column and one letter expected there; upper and lower
    // case are separate rows, e.g. R and r for orders.
    void everyStatusLetterIsPresent_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("letter");
        for (const char *letter : {"N", "P", "R", "r", "S", "s", "X", "C", "D", "d", "E", "e"})
            QTest::addRow("order %s", letter) << "jos_vm_orders" << "order_status" << QString::fromLatin1(letter);
        for (const char *letter : {"P", "R", "S", "X", "C", "D", "G", "E", "e", "F"})
            QTest::addRow("line %s", letter) << "jos_vm_order_item" << "order_status" << QString::fromLatin1(letter);
        for (const char *letter : {"P", "R", "S", "X"})
            QTest::addRow("history %s", letter)
                << "jos_vm_order_history" << "order_status_code" << QString::fromLatin1(letter);
        for (const char *letter : {"R", "H", "A", "D", "C", "P", "T"})
            QTest::addRow("request %s", letter)
                << "jos_qel_productrequests" << "request_status" << QString::fromLatin1(letter);
    }

    void everyStatusLetterIsPresent()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, letter);
        // Table and column are formatted into the SQL text and only the letter is bound; BINARY
        // keeps r from matching an R row.
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = BINARY ?").arg(table, column), {letter})
                > 0);
    }

    void everyRegionHasButtonPictures()
    {
        // The main window shows pictures, not bare captions, on the demo.
        QSqlQuery q(m_tdb->db());
        QVERIFY(q.exec(QStringLiteral("SELECT ShopButtonPicture, HotShopButton, ExitButtonPicture, OptionsButtonPicture, "
                                      "OrderButtonPicture FROM jos_qel_parameters")));
        int rows = 0;
        while (q.next()) {
            ++rows;
            // Each of the five picture columns in every parameters row must decode as an image;
            // column 3 must have a white corner pixel and the other four the fixed colour 0x80,
            // 0x80, 0x00.
            for (int c = 0; c < 5; ++c) {
                QImage image;
                QVERIFY2(image.loadFromData(q.value(c).toByteArray()), qPrintable(QString::number(c)));
                // The corner has the colour the button draws clear.
                const QColor corner = image.pixelColor(0, 0);
                QCOMPARE(corner, c == 3 ? QColor(Qt::white) : QColor(0x80, 0x80, 0x00));
            }
        }
        // There must be at least as many parameters rows as the five regions the generator was
        // asked for.
        QVERIFY(rows >= 5);
    }

    void regionsHaveParametersAndTheOutsideWarehouseItsAddress()
    {
        // --regions 5 yields five regions, two of which must carry fixed names.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_country")), 5);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_country WHERE BINARY country_name IN "
                                      "('Belgium', 'School')")),
                 2);
        // The LEFT JOIN with IS NULL counts regions that lack a parameters row of the same id;
        // there must be none.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_country c LEFT JOIN jos_qel_parameters p "
                                      "ON p.ID = c.country_id WHERE p.ID IS NULL")),
                 0);
        // Exactly one parameters row has Reservations set to J, and it is the row with the lowest
        // ID.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_parameters WHERE Reservations = 'J'")), 1);
        QCOMPARE(m_tdb->scalar(QStringLiteral("SELECT Reservations FROM jos_qel_parameters ORDER BY ID LIMIT 1"))
                     .toString(),
                 QStringLiteral("J"));

        QSqlQuery q(m_tdb->db());
        // Each region with external stock must have an ST address filed under its negated id, e.g.
        // region 4 under country_id -4.
        QVERIFY(q.exec(QStringLiteral("SELECT country_id FROM jos_country WHERE external_stock = 1")));
        int external = 0;
        while (q.next()) {
            ++external;
            QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info WHERE address_type = 'ST' "
                                         "AND country_id = ?"),
                          {-q.value(0).toInt()})
                    > 0);
        }
        // At least one such region must exist, or the loop above would prove nothing.
        QVERIFY(external > 0);
        // Every region but the outside warehouse has an address book and a category tree.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_country c WHERE external_stock = 0 AND NOT EXISTS "
                                      "(SELECT 1 FROM jos_vm_user_info a WHERE a.address_type = 'ST' "
                                      "AND a.country_id = c.country_id)")),
                 0);
        // Every region has at least one top-level category, one with parent_id 0.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_country c WHERE NOT EXISTS (SELECT 1 FROM "
                                      "jos_vm_category k WHERE k.country_id = c.country_id AND k.parent_id = 0)")),
                 0);
        // The shop's tree counts products of main categories only: every
        // main category of a region with products holds them too, or its
        // branch would vanish from the tree and "Show all products" count 0.
        QCOMPARE(count(QStringLiteral(
                     "SELECT COUNT(*) FROM jos_vm_category k WHERE k.parent_id = 0 "
                     "AND EXISTS (SELECT 1 FROM jos_vm_category s JOIN jos_vm_product_category_xref sx "
                     "ON sx.category_id = s.category_id WHERE s.parent_id = k.category_id) "
                     "AND NOT EXISTS (SELECT 1 FROM jos_vm_product_category_xref x WHERE x.category_id = k.category_id)")),
                 0);
    }

    // Uses seed 7 again, with --pivot-region-ids, in a second database; the rows walked in ID
    // order must start with reservations on, and exactly two rows, one of them a named region, may
    // have them.
    void firstParametersRowRunsReservationsUnderPivotIds()
    {
        // The demo's layout (scripts/run): the session reads the first row,
        // which is not the first region's once the regions take the pivot's ids.
        const QString sql = m_dir.filePath(QStringLiteral("pivot.sql"));
        const QString error = generate(sql, QStringLiteral("7"), {QStringLiteral("--pivot-region-ids")});
        QVERIFY2(error.isEmpty(), qPrintable(error));
        testing::TestDatabase pivot;
        OVREL_REQUIRE_DB(pivot);
        QString loadError;
        QVERIFY2(pivot.loadFile(sql, &loadError), qPrintable(loadError));
        QSqlQuery q(pivot.db());
        QVERIFY(q.exec(QStringLiteral("SELECT p.Reservations, c.country_name FROM jos_qel_parameters p "
                                      "JOIN jos_country c ON c.country_id = p.ID ORDER BY p.ID")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("J"));
        QStringList withReservations;
        // do/while because the first row was already fetched for the check above and must be
        // counted too.
        do {
            if (q.value(0).toString() == QLatin1String("J"))
                withReservations << q.value(1).toString();
        } while (q.next());
        // The region that holds the demo's reservations keeps the module too.
        QVERIFY2(withReservations.contains(QStringLiteral("Belgium")), qPrintable(withReservations.join(u',')));
        QCOMPARE(withReservations.size(), 2);
    }

    // Each query counts rows that break a rule, so 0 means it holds: lines match a product of the
    // same SKU and region, a header total lies within 0.005 of its line sum, and every order has
    // its delivery address.
    void ordersHangTogether()
    {
        // Lines name product rows of their own order's region.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_item i JOIN jos_vm_orders o "
                                      "USING (order_id) LEFT JOIN jos_vm_product p ON p.product_id = i.product_id "
                                      "AND p.country_id = o.country_id AND p.product_sku = i.order_item_sku "
                                      "WHERE p.product_id IS NULL")),
                 0);
        // The header total is the sum of its lines.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_orders o WHERE ABS(o.order_total - "
                                      "(SELECT SUM(product_final_price) FROM jos_vm_order_item i "
                                      "WHERE i.order_id = o.order_id)) > 0.005")),
                 0);
        // Delivery addresses of the orders exist; the held order is a real one.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_orders o LEFT JOIN jos_vm_user_info a "
                                      "ON a.user_info_id = o.user_info_id WHERE a.user_info_id IS NULL")),
                 0);
        // Exactly one order is on hold, joined to it by its customer reference.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_onhold h JOIN jos_vm_orders o "
                                      "ON o.customerref = h.OrderRef")),
                 1);
        // Order numbers must be 32 lowercase hex characters; a row fails on either the length or
        // the pattern.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_orders WHERE LENGTH(order_number) <> 32 "
                                      "OR order_number NOT REGEXP '^[0-9a-f]+$'")),
                 0);
        // The same SKU lives in several regions, one row each.
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT product_sku FROM jos_vm_product "
                                     "GROUP BY product_sku HAVING COUNT(*) > 1) m"))
                > 0);
        // No SKU appears twice within one region, although the query above shows some appear in
        // several.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM (SELECT 1 FROM jos_vm_product "
                                      "GROUP BY product_sku, country_id HAVING COUNT(*) > 1) d")),
                 0);
    }

    void publishedSkusHaveJpegPictures()
    {
        QSqlQuery q(m_tdb->db());
        // The LEFT JOIN yields a null picture for a published SKU without one; its empty bytes
        // then fail the leading-byte check and the row names the SKU.
        QVERIFY(q.exec(QStringLiteral("SELECT s.product_sku, p.picture FROM (SELECT DISTINCT product_sku "
                                      "FROM jos_vm_product WHERE product_publish = 'Y') s "
                                      "LEFT JOIN jos_qel_pictures p ON p.sku = s.product_sku")));
        int pictures = 0;
        while (q.next()) {
            const QByteArray bytes = q.value(1).toByteArray();
            QVERIFY2(bytes.startsWith("\xff\xd8"), qPrintable(q.value(0).toString()));
            const QImage image = QImage::fromData(bytes, "JPG");
            QVERIFY2(!image.isNull(), qPrintable(q.value(0).toString()));
            // Every picture must be at least 64 pixels wide and high.
            QVERIFY(image.width() >= 64 && image.height() >= 64);
            ++pictures;
        }
        QVERIFY(pictures > 0);
    }

    // Seed 11 runs twice and seed 12 once: equal seeds must give identical bytes and a different
    // seed different bytes; the first file must be non-empty, so two unreadable outputs can't pass
    // as equal.
    void sameSeedGivesSameOutput()
    {
        const QString first = m_dir.filePath(QStringLiteral("a.sql"));
        const QString again = m_dir.filePath(QStringLiteral("b.sql"));
        const QString other = m_dir.filePath(QStringLiteral("c.sql"));
        QCOMPARE(generate(first, QStringLiteral("11")), QString());
        QCOMPARE(generate(again, QStringLiteral("11")), QString());
        QCOMPARE(generate(other, QStringLiteral("12")), QString());
        const QByteArray a = contents(first);
        QVERIFY(!a.isEmpty());
        QVERIFY(a == contents(again));
        QVERIFY(a != contents(other));
    }
};

// Creates the application object that the linked Qt modules allow, under which the image decoding
// above runs.
QTEST_MAIN(TestDemoTenant)
#include "tst_demotenant.moc"
