/*
 * Tests ProductsLogic against a test database. A Fixture creates regions and categories and
 * connects the data module; each test then adds product rows, calls ProductsLogic and checks both
 * its returned values and the table contents afterwards. search is data-driven: each row gives a
 * role, a home region, an extra-region list, a list kind and a text, which become a ListScope and
 * a filter on the list's dataset. The refusal and race tests add rows through a second connection
 * from testing::withOwnConnection, in the race case from a thread that a semaphore keeps in step
 * with the main one.
 */
#include "catalogue/ProductsLogic.h"
#include "data/LocalTime.h"
#include "data/MainData.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <QSemaphore>

#include <memory>
#include <thread>

using catalogue::ListScope;
using catalogue::ProductList;
using catalogue::ProductsLogic;
using catalogue::StatusRow;

namespace {

/// Regions Belgium (1), Austria (2), Canada (3) and Denmark (4, no
/// category), a category "Fruit" in the first three, and the data module
/// on the tenant.
struct Fixture {
    // Created in the constructor with the given options; setUp returns false before touching
    // anything else when it is not valid.
    std::unique_ptr<testing::TestDatabase> tdb;
    // Made only in setUp, so it stays null when the database is invalid; every test builds
    // ProductsLogic from it only after QVERIFY(f.setUp()) passed.
    std::unique_ptr<data::TMainData> md;
    // Filled only for regions 1 to 3, so fruit.value(4) yields 0.
    QHash<int, int> fruit;  // region -> category id

    explicit Fixture(testing::TestDatabase::Options options = {})
        : tdb(std::make_unique<testing::TestDatabase>(options))
    {
    }

    // Returns false if the database is invalid or the connection fails; callers wrap it in QVERIFY
    // so the test stops there.
    bool setUp()
    {
        if (!tdb->isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!testing::connectTo(*md->MyConnection, *tdb))
            return false;
        // Each region's country_nummer is set equal to its id.
        const QList<std::pair<int, QString>> regions = {
            {1, QStringLiteral("Belgium")}, {2, QStringLiteral("Austria")},
            {3, QStringLiteral("Canada")}, {4, QStringLiteral("Denmark")}};
        for (const auto &[id, name] : regions) {
            tdb->insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                        {QStringLiteral("country_name"), name},
                                                        {QStringLiteral("country_nummer"), id}});
            // Region 4 gets no categories at all, which the "region without a category" refusal
            // row depends on.
            if (id == 4)
                continue;
            // A later category first in list order: the link goes to list order, not id.
            tdb->insert(QStringLiteral("jos_vm_category"), {{QStringLiteral("category_name"), QStringLiteral("Other")},
                                                            {QStringLiteral("country_id"), id},
                                                            {QStringLiteral("list_order"), 2}});
            // Only the Fruit category's id is kept; the value insert returns is narrowed to int
            // and used as that id.
            fruit.insert(id, int(tdb->insert(QStringLiteral("jos_vm_category"),
                                             {{QStringLiteral("category_name"), QStringLiteral("Fruit")},
                                              {QStringLiteral("country_id"), id},
                                              {QStringLiteral("list_order"), 1}})));
        }
        return true;
    }

    // The five fixed columns are written after the caller's entries, so they replace any same key
    // in more; all other columns keep their table defaults. Returns the inserted product id.
    int addProduct(const QString &sku, const QString &name, int region, const QString &publish = QStringLiteral("Y"),
                   bool active = true, QVariantMap more = {})
    {
        more.insert(QStringLiteral("product_sku"), sku);
        more.insert(QStringLiteral("product_name"), name);
        more.insert(QStringLiteral("country_id"), region);
        more.insert(QStringLiteral("product_publish"), publish);
        more.insert(QStringLiteral("active"), active ? 1 : 0);
        return int(tdb->insert(QStringLiteral("jos_vm_product"), more));
    }

    // Links the product to its region's Fruit category with product_list set to 1.
    void linkFruit(int productId, int region)
    {
        tdb->insert(QStringLiteral("jos_vm_product_category_xref"),
                    {{QStringLiteral("category_id"), fruit.value(region)}, {QStringLiteral("product_id"), productId},
                     {QStringLiteral("product_list"), 1}});
    }

    // Returns the first value of the query as an int, so it serves both COUNT queries and
    // single-id lookups such as a category_id.
    int count(const QString &sql, const QVariantList &values = {}) const
    {
        return tdb->scalar(sql, values).toInt();
    }
};

// Reads product_sku row by row in dataset order, so QCOMPARE against an expected list checks order
// as well as content.
QStringList skus(data::Dataset *list)
{
    QStringList result;
    for (int row = 0; row < list->rowCount(); ++row)
        result << list->value(row, list->fieldIndex(QStringLiteral("product_sku"))).toString();
    return result;
}

} // namespace

/// What the products tab lists, shows per region and writes.
class TestProductsLogic : public QObject
{
    Q_OBJECT

private slots:
    // home and more feed ListScope::forUser together with role; home -1 and lists like "2" or
    // "2,x" cover extra regions and a damaged list.
    void search_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("home");
        QTest::addColumn<QString>("more");
        QTest::addColumn<bool>("category");  // the list of category "Fruit"
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        const QString admin = QStringLiteral("Shop Administrator");
        const QString shopper = QStringLiteral("Shopper");
        // Every product except the inactive GH-400, in SKU order: staff also see EF-300 (publish
        // "N") and IJ-500 (publish "y").
        const QStringList allActive = {"AB-100", "CD-200", "EF-300", "IJ-500", "K\\L-600", "O'NEIL"};
        // "Old red apple" also contains "red apple" but GH-400 is inactive, so only AB-100
        // remains.
        QTest::newRow("staff, two blanks between words") << admin << 0 << "0" << false << "red  apple"
                                                         << QStringList{"AB-100"};
        QTest::newRow("staff, blanks only") << admin << 0 << "0" << false << "   " << allActive;
        // The quote is searched as a plain character: it matches the name "Kim's green pear" and
        // the SKU O'NEIL.
        QTest::newRow("staff, apostrophe") << admin << 0 << "0" << false << "'" << QStringList{"CD-200", "O'NEIL"};
        // A lone percent matches every row, the same result as a blank search.
        QTest::newRow("staff, percent matches all") << admin << 0 << "0" << false << "%" << allActive;
        // The percent acts as a wildcard inside the word: "p%r" finds the "pear" in CD-200 and
        // EF-300.
        QTest::newRow("staff, percent inside a word") << admin << 0 << "0" << false << "p%r"
                                                      << QStringList{"CD-200", "EF-300"};
        QTest::newRow("staff, word in the SKU") << admin << 0 << "0" << false << "ab-1" << QStringList{"AB-100"};
        // A backslash in the text matches the literal backslash in the SKU K\L-600.
        QTest::newRow("staff, backslash in the SKU") << admin << 0 << "0" << false << "k\\l" << QStringList{"K\\L-600"};
        // Although "Kiwi 5% off" contains "5%", "5\%" finds nothing: the backslash does not turn
        // the percent into a literal.
        QTest::newRow("staff, backslash percent is no literal percent") << admin << 0 << "0" << false << "5\\%"
                                                                        << QStringList{};
        // A shopper at home region 1 sees only published, active region-1 rows: EF-300 is "N",
        // IJ-500's "y" does not count, GH-400 is inactive and CD-200 lies in region 2.
        QTest::newRow("shopper opening") << shopper << 1 << "0" << false << ""
                                         << QStringList{"AB-100", "K\\L-600", "O'NEIL"};
        // The only published "pear" is in region 2, and EF-300 in region 1 is unpublished, so the
        // list is empty.
        QTest::newRow("shopper, search keeps own regions") << shopper << 1 << "0" << false << "pear" << QStringList{};
        QTest::newRow("shopper, backslash before a quote") << shopper << 1 << "0" << false << "\\'"
                                                           << QStringList{};
        // Text shaped to close a quoted string and add a region-2 condition still returns nothing,
        // so the shopper's region limit holds for this input.
        QTest::newRow("shopper, quote breaking out") << shopper << 1 << "0" << false
                                                     << "\\' OR country_id = 2 OR '" << QStringList{};
        // "red" also matches EF-300 and GH-400; a Viewer gets neither the unpublished nor the
        // inactive row.
        QTest::newRow("viewer, hidden row not listed") << "Viewer" << 1 << "0" << false << "red"
                                                       << QStringList{"AB-100"};
        // Home -1 with extra region "2" limits the search to region 2, where CD-200 is the
        // published pear.
        QTest::newRow("region manager of several regions") << "Region Manager" << -1 << "2" << false << "pear"
                                                           << QStringList{"CD-200"};
        // One unreadable entry in the region list empties the whole result, even though home
        // region 1 is valid.
        QTest::newRow("shopper, damaged region list") << shopper << 1 << "2,x" << false << "" << QStringList{};
        // Home -1 and extra list "0" leave no region, so nothing is listed.
        QTest::newRow("shopper without extra regions") << shopper << -1 << "0" << false << "" << QStringList{};
        // The Fruit list for staff holds exactly the two linked products, one from each region.
        QTest::newRow("staff, category list") << admin << 0 << "0" << true << "" << QStringList{"AB-100", "CD-200"};
        // Of the two Fruit products only AB-100 lies in the shopper's region 1.
        QTest::newRow("shopper, category list search") << shopper << 1 << "0" << true << "a"
                                                       << QStringList{"AB-100"};
    }

    // Builds seven products in regions 1 and 2, links two to Fruit, applies the row's search
    // filter to the chosen list's dataset and compares the SKUs in order.
    void search()
    {
        QFETCH(QString, role);
        QFETCH(int, home);
        QFETCH(QString, more);
        QFETCH(bool, category);
        QFETCH(QString, text);
        QFETCH(QStringList, expected);

        Fixture f;
        QVERIFY(f.setUp());
        const int apple = f.addProduct(QStringLiteral("AB-100"), QStringLiteral("Red apple"), 1);
        f.linkFruit(apple, 1);
        const int pear = f.addProduct(QStringLiteral("CD-200"), QStringLiteral("Kim's green pear"), 2);
        f.linkFruit(pear, 2);
        f.addProduct(QStringLiteral("O'NEIL"), QStringLiteral("Pat's box"), 1);
        f.addProduct(QStringLiteral("K\\L-600"), QStringLiteral("Kiwi 5% off"), 1);
        f.addProduct(QStringLiteral("EF-300"), QStringLiteral("Red pear"), 1, QStringLiteral("N"));
        // The only inactive product; no staff or shopper row lists it.
        f.addProduct(QStringLiteral("GH-400"), QStringLiteral("Old red apple"), 1, QStringLiteral("Y"), false);
        // Flags compare by their letter: a lower-case 'y' is not published.
        f.addProduct(QStringLiteral("IJ-500"), QStringLiteral("Plum"), 1, QStringLiteral("y"));

        ListScope scope = ListScope::forUser(role, home, more, QString());
        const ProductList list = category ? ProductList::Category : ProductList::All;
        ProductsLogic logic(*f.md);
        // listDataset returns the dataset that applyFilter later fills, so the category parameter
        // is set on it before the filter is applied.
        data::Dataset *dataset = logic.listDataset(list);
        if (category)
            dataset->setParam(QStringLiteral("category"), QStringLiteral("Fruit"));
        // Blank or whitespace-only text must produce the same condition as the opening filter.
        const auto filter = catalogue::searchFilter(text, scope, list);
        if (text.trimmed().isEmpty())
            QCOMPARE(filter.condition, catalogue::openingFilter(scope, list).condition);
        logic.applyFilter(list, filter);
        QCOMPARE(skus(dataset), expected);
    }

    // Same Manager scope and text twice: only setting showInactive brings GH-400 into
    // dbMiniProduct, which the All list fills.
    void showInactive()
    {
        Fixture f;
        QVERIFY(f.setUp());
        f.addProduct(QStringLiteral("AB-100"), QStringLiteral("Red apple"), 1);
        f.addProduct(QStringLiteral("GH-400"), QStringLiteral("Old red apple"), 1, QStringLiteral("Y"), false);
        ProductsLogic logic(*f.md);
        ListScope scope = ListScope::forUser(QStringLiteral("Manager"), 1, QStringLiteral("0"), QString());
        logic.applyFilter(ProductList::All, catalogue::searchFilter(QStringLiteral("apple"), scope));
        QCOMPARE(skus(f.md->dbMiniProduct), (QStringList{"AB-100"}));
        scope.showInactive = true;
        logic.applyFilter(ProductList::All, catalogue::searchFilter(QStringLiteral("apple"), scope));
        QCOMPARE(skus(f.md->dbMiniProduct), (QStringList{"AB-100", "GH-400"}));
    }

    void statusRows()
    {
        Fixture f;
        QVERIFY(f.setUp());
        // 23:30 local time on 5 March, stored as a local Unix time; createdText must still show
        // 05-Mar-2024.
        const qint64 created = data::localUnixTime(QDateTime(QDate(2024, 3, 5), QTime(23, 30)));
        const int belgium = f.addProduct(QStringLiteral("AB-100"), QStringLiteral("Red apple"), 1, QStringLiteral("Y"),
                                         true, {{QStringLiteral("product_in_stock"), 5},
                                                {QStringLiteral("product_in_reservation"), 2},
                                                {QStringLiteral("cdate"), created}});
        const int canada = f.addProduct(QStringLiteral("AB-100"), QStringLiteral("Red apple"), 3, QStringLiteral("N"),
                                        true, {{QStringLiteral("product_in_stock"), 1}});
        // Shares the AB-100 prefix but lies in region 2, so Austria's row showing no product
        // proves rows match the whole SKU.
        f.addProduct(QStringLiteral("AB-1000"), QStringLiteral("Other"), 2);

        ProductsLogic logic(*f.md);
        // Home -1 with extra regions 1, 2 and 3; the rows come back in country-name order, Austria
        // first.
        const auto regions = logic.statusRegions(catalogue::RegionListFilter::build(-1, QStringLiteral("1,2,3"), QString()));
        // Statement counts taken around statusRows bound the work to at most two statements for
        // all three regions.
        const qint64 before = f.md->MyConnection->statementCount();
        const QList<StatusRow> rows = logic.statusRows(QStringLiteral("AB-100"), regions);
        QVERIFY(f.md->MyConnection->statementCount() - before <= 2);  // one statement (and its prepare)

        // Austria has no AB-100 row, so its entry carries only defaults: not existing, not
        // published, zero stock and id, empty created text.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).countryName, QStringLiteral("Austria"));
        QVERIFY(!rows.at(0).exists);
        QVERIFY(!rows.at(0).published);
        QCOMPARE(rows.at(0).stock, 0);
        QCOMPARE(rows.at(0).productId, 0);
        QCOMPARE(rows.at(0).createdText(), QString());

        QCOMPARE(rows.at(1).countryName, QStringLiteral("Belgium"));
        QCOMPARE(rows.at(1).countryId, 1);
        QVERIFY(rows.at(1).published);
        QCOMPARE(rows.at(1).productId, belgium);
        QCOMPARE(rows.at(1).stock, 5);
        QCOMPARE(rows.at(1).reserved, 2);
        // Stock plus reservation: 5 + 2 = 7.
        QCOMPARE(rows.at(1).totalStock, 7);
        QCOMPARE(rows.at(1).createdText(), QStringLiteral("05-Mar-2024"));

        QCOMPARE(rows.at(2).countryName, QStringLiteral("Canada"));
        QVERIFY(rows.at(2).exists);
        QVERIFY(!rows.at(2).published);
        QCOMPARE(rows.at(2).productId, canada);
        QCOMPARE(rows.at(2).stock, 1);

        // An inactive SKU shows its rows too.
        QVERIFY(logic.setActive(QStringLiteral("AB-100"), false));
        // After setActive(false) on the SKU, Belgium's row still exists and is flagged
        // noLongerUsed.
        const QList<StatusRow> inactive = logic.statusRows(QStringLiteral("AB-100"), regions);
        QVERIFY(inactive.at(1).exists && inactive.at(1).noLongerUsed);

        // Home 0 with no extra list yields all four regions, Denmark included.
        QCOMPARE(logic.statusRegions(catalogue::RegionListFilter::build(0, QString(), QString())).size(), 4);
        // The second argument 3 narrows the four regions to one.
        QCOMPARE(logic.statusRegions(catalogue::RegionListFilter::build(0, QString(), QString()), 3).size(), 1);
        // Home 1 with a damaged extra list "x" yields no region at all.
        QCOMPARE(logic.statusRegions(catalogue::RegionListFilter::build(1, QStringLiteral("x"), QString())).size(), 0);
    }

    void publishAndActivate()
    {
        Fixture f;
        QVERIFY(f.setUp());
        const int one = f.addProduct(QStringLiteral("AB-100"), QStringLiteral("Red apple"), 1);
        f.addProduct(QStringLiteral("AB-100"), QStringLiteral("Red apple"), 2);
        f.addProduct(QStringLiteral("AB-1000"), QStringLiteral("Other"), 2);
        ProductsLogic logic(*f.md);

        // Publishing works per product id: only this row becomes "N".
        QVERIFY(logic.setPublished(one, false));
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT product_publish FROM jos_vm_product WHERE product_id = ?"), {one})
                     .toString(), QStringLiteral("N"));
        QVERIFY(logic.setPublished(one, true));
        // All three products are back to "Y", including the region-2 AB-100 that was never
        // touched.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_publish = 'Y'")), 3);
        // An id with no row returns false.
        QVERIFY(!logic.setPublished(one + 100, true));

        // setActive works per SKU: both AB-100 rows change and value reports 2, while AB-1000
        // stays active.
        const auto off = logic.setActive(QStringLiteral("AB-100"), false);
        QVERIFY(off);
        QCOMPARE(off.value, 2);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE active = 0")), 2);
        QVERIFY(logic.setActive(QStringLiteral("AB-100"), true));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE active = 0")), 0);
        // An empty SKU is refused with the no-product message.
        QCOMPARE(logic.setActive(QString(), true).message, catalogue::noProductSelectedText());
    }

    void createAndPublish()
    {
        Fixture f;
        QVERIFY(f.setUp());
        // The source is unpublished and inactive and carries stock, packaging unit, EAN, weight
        // and a free field, so the test can show which columns are copied and which are reset.
        const int source = f.addProduct(
            QStringLiteral("ZZ-1"), QStringLiteral("Crate"), 1, QStringLiteral("N"), false,
            {{QStringLiteral("packaging_unit"), 6}, {QStringLiteral("ean"), QStringLiteral("5412345")},
             {QStringLiteral("product_weight"), 1.2345}, {QStringLiteral("product_in_stock"), 40},
             {QStringLiteral("Vrijveld3"), QStringLiteral("blue")}});
        f.tdb->insert(QStringLiteral("jos_vm_product_price"),
                      {{QStringLiteral("product_id"), source}, {QStringLiteral("product_price"), 12.5}});

        ProductsLogic logic(*f.md);
        // Copies the source into region 2 and returns the new product id in value, or a message
        // when refused.
        const auto result = logic.createAndPublish(QStringLiteral("ZZ-1"), source, 2);
        QVERIFY2(result, qPrintable(result.message));
        const int id = result.value;

        QSqlQuery row(f.tdb->db());
        QVERIFY(row.exec(QStringLiteral("SELECT country_id, product_publish, active, packaging_unit, ean, product_weight, "
                                        "product_in_stock, location, product_desc, product_thumb_image, Vrijveld3, "
                                        "attribute, custom_attribute, vendor_id, cdate "
                                        "FROM jos_vm_product WHERE product_id = %1").arg(id)));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toInt(), 2);
        QCOMPARE(row.value(1).toString(), QStringLiteral("Y"));
        // An inactive source with a packaging unit of 6: the new row keeps both column defaults.
        QCOMPARE(row.value(2).toInt(), 1);
        QCOMPARE(row.value(3).toInt(), 1);
        // EAN and weight are copied unchanged from the source.
        QCOMPARE(row.value(4).toString(), QStringLiteral("5412345"));
        QCOMPARE(row.value(5).toString(), QStringLiteral("1.2345"));
        // Stock is not copied: 40 in the source, 0 in the new row.
        QCOMPARE(row.value(6).toInt(), 0);
        // location is "-", product_desc stays NULL and the thumbnail is an empty string rather
        // than NULL.
        QCOMPARE(row.value(7).toString(), QStringLiteral("-"));
        QVERIFY(row.value(8).isNull());
        QVERIFY(!row.value(9).isNull());
        QCOMPARE(row.value(9).toString(), QString());
        // The free field Vrijveld3 is copied from the source.
        QCOMPARE(row.value(10).toString(), QStringLiteral("blue"));
        QCOMPARE(row.value(11).toString(), QString());
        QCOMPARE(row.value(12).toString(), QString());
        // vendor_id is 1 and cdate lies within 120 seconds of the current local time.
        QCOMPARE(row.value(13).toInt(), 1);
        QVERIFY(qAbs(row.value(14).toLongLong() - data::localUnixTime()) < 120);

        // The price row is copied with 12.5, currency EUR and shopper group 5.
        QVERIFY(row.exec(QStringLiteral("SELECT product_price, product_currency, shopper_group_id "
                                        "FROM jos_vm_product_price WHERE product_id = %1").arg(id)));
        QVERIFY(row.next());
        QCOMPARE(row.value(0).toDouble(), 12.5);
        QCOMPARE(row.value(1).toString(), QStringLiteral("EUR"));
        QCOMPARE(row.value(2).toInt(), 5);
        // count returns the first value, here the linked category id, which must be region 2's
        // Fruit category.
        QCOMPARE(f.count(QStringLiteral("SELECT category_id FROM jos_vm_product_category_xref WHERE product_id = ?"), {id}),
                 f.fruit.value(2));

        // The same region again finds the row just made.
        QCOMPARE(logic.createAndPublish(QStringLiteral("ZZ-1"), source, 2).message, catalogue::createdMeanwhileText());
        // The second call adds nothing: the source plus the one new row make 2.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = 'ZZ-1'")), 2);
    }

    void createAndPublishRefused_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<bool>("otherWorkstation");  // inserts the region row after the question
        QTest::addColumn<bool>("linkFails");
        QTest::addColumn<QString>("message");
        QTest::newRow("created at another workstation") << 2 << true << false
                                                        << catalogue::createdMeanwhileText();
        QTest::newRow("region without a category") << 4 << false << false << catalogue::noCategoryText("Denmark");
        // The message stays empty here because the test checks this case by its error code
        // instead.
        QTest::newRow("link insert fails") << 2 << false << true << "";
    }

    // Each refusal must leave no new product, price or link row and no open transaction on the
    // data module's connection.
    void createAndPublishRefused()
    {
        QFETCH(int, region);
        QFETCH(bool, otherWorkstation);
        QFETCH(bool, linkFails);
        QFETCH(QString, message);

        Fixture f;
        QVERIFY(f.setUp());
        // Without a price row: a refused unit leaves none for the source either.
        const int source = f.addProduct(QStringLiteral("ZZ-1"), QStringLiteral("Crate"), 1);
        // The region-2 row is inserted through a separate connection before createAndPublish runs.
        if (otherWorkstation) {
            testing::withOwnConnection(*f.tdb, QStringLiteral("other"), [](QSqlDatabase &db) {
                QSqlQuery q(db);
                QVERIFY(q.exec(QStringLiteral("INSERT INTO jos_vm_product (product_sku, country_id, product_publish) "
                                              "VALUES ('ZZ-1', 2, 'Y')")));
            });
        }
        if (linkFails) {
            // A trigger raising SQLSTATE 45000 makes every link insert fail; the test expects exec
            // to return an empty string.
            QCOMPARE(f.tdb->exec(QStringLiteral("CREATE TRIGGER refuse_link BEFORE INSERT ON jos_vm_product_category_xref "
                                                "FOR EACH ROW SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'link refused'")),
                     QString());
        }
        // Counted after any other-workstation insert, so the refused call itself must add no row.
        const int rowsBefore = f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product"));

        ProductsLogic logic(*f.md);
        const auto result = logic.createAndPublish(QStringLiteral("ZZ-1"), source, region);
        QVERIFY(!result);
        // The message must carry the code 1644 but not the trigger's text.
        if (linkFails)
            QVERIFY2(result.message.contains(QLatin1String(" (code 1644)")) && !result.message.contains(QStringLiteral("link refused")),
             qPrintable(result.message));  // plain words and the number, not the server's sentence
        else
            QCOMPARE(result.message, message);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product")), rowsBefore);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = 'ZZ-1' AND country_id = ?"),
                         {region}), otherWorkstation ? 1 : 0);
        // No price row remains for the new product, and the source never had one.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_price")), 0);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_category_xref")), 0);
        // The data module's connection must not be left inside a transaction after the refusal.
        QVERIFY(!f.md->MyConnection->inTransaction());
    }

    // Another connection holds an uncommitted region-2 row while createAndPublish runs for the
    // same SKU and region.
    void createAndPublishRace()
    {
        Fixture f;
        QVERIFY(f.setUp());
        const int source = f.addProduct(QStringLiteral("ZZ-1"), QStringLiteral("Crate"), 1);
        // The other workstation has made the region row but not yet committed.
        QSemaphore inserted;
        // Opens a transaction, locks the ZZ-1 rows FOR UPDATE, inserts the region-2 row, signals
        // the main thread, then commits about 600 ms later.
        std::thread other([&f, &inserted] {
            testing::withOwnConnection(*f.tdb, QStringLiteral("race"), [&inserted](QSqlDatabase &db) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("START TRANSACTION"));
                q.exec(QStringLiteral("SELECT product_id FROM jos_vm_product WHERE product_sku = 'ZZ-1' FOR UPDATE"));
                q.exec(QStringLiteral("INSERT INTO jos_vm_product (product_sku, country_id, product_publish) "
                                      "VALUES ('ZZ-1', 2, 'Y')"));
                inserted.release();
                QThread::msleep(600);
                q.exec(QStringLiteral("COMMIT"));
            });
        });
        // Waits until the uncommitted row exists; the test then expects createdMeanwhileText and
        // exactly one region-2 row, so the call must not add a second one.
        inserted.acquire();
        ProductsLogic logic(*f.md);
        const auto result = logic.createAndPublish(QStringLiteral("ZZ-1"), source, 2);
        // Joined before the checks so the other transaction has committed and its connection is
        // finished.
        other.join();
        QCOMPARE(result.message, catalogue::createdMeanwhileText());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = 'ZZ-1' AND country_id = 2")), 1);
    }

    // With procedure calls recorded, the SKU containing an apostrophe must reach
    // TransferToBoutique unchanged as its only argument.
    void transferToBoutique()
    {
        testing::TestDatabase::Options options;
        options.recordProcedureCalls = true;
        Fixture f(options);
        QVERIFY(f.setUp());
        ProductsLogic logic(*f.md);
        QVERIFY(logic.transferToBoutique(QStringLiteral("O'NEIL-7")));
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(proc_name, ':', args)) FROM qel_procedure_calls"))
                     .toString(),
                 QStringLiteral("TransferToBoutique:O'NEIL-7"));
    }
};

// Runs the test class without a GUI application object.
QTEST_GUILESS_MAIN(TestProductsLogic)
#include "tst_productslogic.moc"
