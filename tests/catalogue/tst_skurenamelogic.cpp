/*
 * Tests SkuRenameLogic's rename and region list against a test database seeded by Fixture. Each
 * test builds the fixture through SET_UP and runs the logic on the fixture's connection. It then
 * reads the tables back with plain SQL through tdb.db(). Successes are checked table by table.
 * Refusals and failures compare a fingerprint taken before and after, so any stray write to
 * products, order lines, pictures or the other tables shows up, and they also check that no
 * transaction is left open.
 */
#include "catalogue/SkuRenameLogic.h"
#include "data/Connection.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <memory>

using catalogue::SkuRename;
using catalogue::SkuRenameLogic;
using catalogue::SkuRenameOutcome;

namespace {

// These ids are written into jos_country.country_id. Canada gets a country row but no product, so
// it is the region where APPLE is missing.
constexpr int Belgium = 1;
constexpr int Austria = 2;
constexpr int Canada = 3;

/// APPLE in Belgium and Austria, PEAR in Belgium, KIWI in Austria; an order
/// with an APPLE line in each region; pictures of APPLE and KIWI, and a
/// picture under MELON, which no product has; APPLE in a cart, a quicklist,
/// the special tables, a request and the stock log.
struct Fixture {
    testing::TestDatabase tdb;
    // Opened by setUp only after tdb is valid. The logic under test gets this connection, while
    // the checks read through tdb.db().
    std::unique_ptr<data::Connection> connection;

    // Returns false, with nothing seeded, when the database is unusable or no connection opens.
    // Each region's order gets both an APPLE and a PEAR line, so a one-region rename can be seen
    // to leave the other region's APPLE line and every PEAR line alone.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        connection = testing::openConnection(tdb);
        if (!connection)
            return false;
        for (const auto &[id, name] : QList<std::pair<int, QString>>{
                 {Belgium, QStringLiteral("Belgium")}, {Austria, QStringLiteral("Austria")},
                 {Canada, QStringLiteral("Canada")}}) {
            tdb.insert(QStringLiteral("jos_country"),
                       {{QStringLiteral("country_id"), id}, {QStringLiteral("country_name"), name}});
        }
        addProduct(QStringLiteral("APPLE"), Belgium);
        addProduct(QStringLiteral("APPLE"), Austria);
        addProduct(QStringLiteral("PEAR"), Belgium);
        addProduct(QStringLiteral("KIWI"), Austria);
        for (const int region : {Belgium, Austria}) {
            const qint64 order = tdb.insert(QStringLiteral("jos_vm_orders"), {{QStringLiteral("country_id"), region}});
            for (const QString &sku : {QStringLiteral("APPLE"), QStringLiteral("PEAR")}) {
                tdb.insert(QStringLiteral("jos_vm_order_item"),
                           {{QStringLiteral("order_id"), order}, {QStringLiteral("order_item_sku"), sku}});
            }
        }
        // MELON has a picture but no product, so renaming to MELON passes the existence checks yet
        // meets a picture already stored under the new code.
        for (const QString &sku : {QStringLiteral("APPLE"), QStringLiteral("KIWI"), QStringLiteral("MELON")}) {
            tdb.insert(QStringLiteral("jos_qel_pictures"),
                       {{QStringLiteral("sku"), sku}, {QStringLiteral("picture"), QByteArray("jpeg of ") + sku.toLatin1()}});
        }
        // Every one of these tables gets an APPLE row, and the tests expect a rename to leave all
        // of them as APPLE.
        const QString apple = QStringLiteral("APPLE");
        tdb.insert(QStringLiteral("jos_qel_shoppingcart"), {{QStringLiteral("user_id"), 7}, {QStringLiteral("sku"), apple}});
        tdb.insert(QStringLiteral("jos_qel_quicklists_items"),
                   {{QStringLiteral("id"), 1}, {QStringLiteral("line"), 1}, {QStringLiteral("sku"), apple}});
        tdb.insert(QStringLiteral("jos_qel_skuconversie"), {{QStringLiteral("OrigSKU"), apple}});
        tdb.insert(QStringLiteral("jos_qel_handledexternal"), {{QStringLiteral("product_sku"), apple}});
        tdb.insert(QStringLiteral("jos_qel_bom"), {{QStringLiteral("BOMSKU"), apple}, {QStringLiteral("SKU"), apple}});
        tdb.insert(QStringLiteral("jos_qel_productrequests"), {{QStringLiteral("product_sku"), apple}});
        tdb.insert(QStringLiteral("jos_qel_reservations"), {{QStringLiteral("product_sku"), apple}});
        return true;
    }

    void addProduct(const QString &sku, int region)
    {
        tdb.insert(QStringLiteral("jos_vm_product"),
                   {{QStringLiteral("product_sku"), sku}, {QStringLiteral("country_id"), region}});
    }

    // Returns the first column of each result row as text, in the query's order. A query that
    // fails to run gives an empty list, which then differs from the expected lists.
    QStringList column(const QString &sql) const
    {
        QStringList values;
        QSqlQuery q(tdb.db());
        q.exec(sql);
        while (q.next())
            values << q.value(0).toString();
        return values;
    }

    /// Products and order lines as "region:sku".
    QStringList products() const
    {
        return column(QStringLiteral("SELECT CONCAT(country_id, ':', product_sku) FROM jos_vm_product "
                                     "ORDER BY country_id, product_sku"));
    }
    QStringList orderLines() const
    {
        return column(QStringLiteral("SELECT CONCAT(o.country_id, ':', i.order_item_sku) FROM jos_vm_order_item i "
                                     "JOIN jos_vm_orders o ON o.order_id = i.order_id "
                                     "ORDER BY o.country_id, i.order_item_sku"));
    }
    /// Pictures as "sku=bytes".
    QStringList pictures() const
    {
        return column(QStringLiteral("SELECT CONCAT(sku, '=', picture) FROM jos_qel_pictures ORDER BY sku"));
    }
    /// The codes of the tables a rename leaves alone.
    QStringList others() const
    {
        return column(QStringLiteral(
            "SELECT sku FROM jos_qel_shoppingcart UNION ALL SELECT sku FROM jos_qel_quicklists_items "
            "UNION ALL SELECT OrigSKU FROM jos_qel_skuconversie UNION ALL SELECT product_sku FROM jos_qel_handledexternal "
            "UNION ALL SELECT BOMSKU FROM jos_qel_bom UNION ALL SELECT SKU FROM jos_qel_bom "
            "UNION ALL SELECT product_sku FROM jos_qel_productrequests "
            "UNION ALL SELECT product_sku FROM jos_qel_reservations"));
    }
    // Joins all four views with '|' into one string, so a single comparison before and after an
    // action shows that no table read here changed.
    QString fingerprint() const
    {
        return (products() + orderLines() + pictures() + others()).join(QLatin1Char('|'));
    }
};

// A macro rather than a function, so QVERIFY's early return leaves the calling test itself when
// setUp fails.
#define SET_UP(f) \
    Fixture f; \
    OVREL_REQUIRE_DB(f.tdb); \
    QVERIFY(f.setUp())

// Fills the aggregate in its field order: current code, new code, region, and whether all regions
// are renamed.
SkuRename request(const QString &current, const QString &newSku, int region, bool all)
{
    return SkuRename{current, newSku, region, all};
}

} // namespace

class TestSkuRenameLogic : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void allRegionsRenameTakesEveryOrderLine();
    void oneRegionRenameTakesThatRegionOnly();
    void picture_data();
    void picture();
    void failedOrderLineUpdateRenamesNothing();
    void regionsFollowTheUsersRegions();
};

// Every row renames APPLE and is refused for one reason. "same code" shows the new code is trimmed
// before comparing. "exists in some region" refuses KIWI, which only Austria has, when all regions
// are renamed. "not in the region" names APPLE because Canada has no APPLE product. Region 0 with
// all set is not refused for the region, while region 0 without it is.
void TestSkuRenameLogic::refusals_data()
{
    QTest::addColumn<QString>("newSku");
    QTest::addColumn<int>("region");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("message");

    QTest::newRow("empty") << QString() << 0 << true << QStringLiteral("SKU needs to contain at least something");
    QTest::newRow("blanks") << QStringLiteral("   ") << Austria << false
                            << QStringLiteral("SKU needs to contain at least something");
    QTest::newRow("same code") << QStringLiteral(" APPLE ") << 0 << true
                               << QStringLiteral("SKU is the same as before, consider it done...... ;)");
    QTest::newRow("no region") << QStringLiteral("FRUIT") << 0 << false
                               << QStringLiteral("Please choose a Region/Customer first");
    QTest::newRow("control character") << QString::fromLatin1("FR\x01" "UIT") << 0 << true
                                       << catalogue::skuControlCharactersText();
    QTest::newRow("exists in some region") << QStringLiteral("KIWI") << 0 << true
                                           << QStringLiteral("That SKU already exists for some Regions");
    QTest::newRow("exists in the region") << QStringLiteral("PEAR") << Belgium << false
                                          << QStringLiteral("That SKU already exists for that Region/Customer");
    QTest::newRow("not in the region") << QStringLiteral("FRUIT") << Canada << false
                                       << QStringLiteral("The SKU APPLE has no product for that Region/Customer.");
}

void TestSkuRenameLogic::refusals()
{
    QFETCH(QString, newSku);
    QFETCH(int, region);
    QFETCH(bool, all);
    QFETCH(QString, message);

    SET_UP(f);
    const QString before = f.fingerprint();
    const SkuRenameOutcome out = SkuRenameLogic(*f.connection).rename(request(QStringLiteral("APPLE"), newSku, region, all));
    QCOMPARE(int(out.kind), int(SkuRenameOutcome::Kind::Refused));
    QCOMPARE(out.message, message);
    // chooseRegion must be set for the missing-region refusal and for no other row.
    QCOMPARE(out.chooseRegion, message == QLatin1String("Please choose a Region/Customer first"));
    // Whatever the reason for refusing, no table changes and no transaction stays open.
    QCOMPARE(f.fingerprint(), before);
    QVERIFY(!f.connection->inTransaction());
}

// Belgium is passed but plays no part because all regions are renamed. Both APPLE products and
// both APPLE order lines become FRUIT-1 with the surrounding blanks trimmed, and the only APPLE
// picture moves to the new code with no notice.
void TestSkuRenameLogic::allRegionsRenameTakesEveryOrderLine()
{
    SET_UP(f);
    const QStringList others = f.others();
    const SkuRenameOutcome out =
        SkuRenameLogic(*f.connection).rename(request(QStringLiteral("APPLE"), QStringLiteral("  FRUIT-1 "), Belgium, true));
    QVERIFY2(out.renamed(), qPrintable(out.message));
    QCOMPARE(out.newSku, QStringLiteral("FRUIT-1"));
    QVERIFY(out.pictureNotice.isEmpty());
    QCOMPARE(f.products(), (QStringList{QStringLiteral("1:FRUIT-1"), QStringLiteral("1:PEAR"),
                                        QStringLiteral("2:FRUIT-1"), QStringLiteral("2:KIWI")}));
    QCOMPARE(f.orderLines(), (QStringList{QStringLiteral("1:FRUIT-1"), QStringLiteral("1:PEAR"),
                                          QStringLiteral("2:FRUIT-1"), QStringLiteral("2:PEAR")}));
    QCOMPARE(f.pictures(), (QStringList{QStringLiteral("FRUIT-1=jpeg of APPLE"), QStringLiteral("KIWI=jpeg of KIWI"),
                                        QStringLiteral("MELON=jpeg of MELON")}));
    // The other tables are unchanged and still hold nothing but APPLE, so the rename never touched
    // them.
    QCOMPARE(f.others(), others);
    QCOMPARE(others.count(QStringLiteral("APPLE")), others.size());
}

// Only Austria's product and Austria's order line change. Belgium keeps APPLE in both, and both
// PEAR lines stay.
void TestSkuRenameLogic::oneRegionRenameTakesThatRegionOnly()
{
    SET_UP(f);
    const SkuRenameOutcome out =
        SkuRenameLogic(*f.connection).rename(request(QStringLiteral("APPLE"), QStringLiteral("APPLE-AT"), Austria, false));
    QVERIFY2(out.renamed(), qPrintable(out.message));
    QCOMPARE(f.products(), (QStringList{QStringLiteral("1:APPLE"), QStringLiteral("1:PEAR"),
                                        QStringLiteral("2:APPLE-AT"), QStringLiteral("2:KIWI")}));
    QCOMPARE(f.orderLines(), (QStringList{QStringLiteral("1:APPLE"), QStringLiteral("1:PEAR"),
                                          QStringLiteral("2:APPLE-AT"), QStringLiteral("2:PEAR")}));
}

// Traced on the seed: renaming APPLE everywhere leaves no APPLE product, so its picture moves.
// Renaming it in Austria leaves Belgium's APPLE, so the picture is copied. KIWI exists only in
// Austria, so renaming that row moves its picture. MELON already has a picture, so neither picture
// is touched and a notice comes back. PEAR has no picture, so nothing moves and no notice appears.
void TestSkuRenameLogic::picture_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("newSku");
    QTest::addColumn<int>("region");
    QTest::addColumn<bool>("all");
    QTest::addColumn<QStringList>("pictures");
    QTest::addColumn<bool>("notice");

    const QString kiwi = QStringLiteral("KIWI=jpeg of KIWI");
    const QString melon = QStringLiteral("MELON=jpeg of MELON");
    const QString apple = QStringLiteral("APPLE=jpeg of APPLE");
    QTest::newRow("all regions: moved") << QStringLiteral("APPLE") << QStringLiteral("FRUIT") << 0 << true
                                        << QStringList{QStringLiteral("FRUIT=jpeg of APPLE"), kiwi, melon} << false;
    QTest::newRow("one region, others keep the code: copied")
        << QStringLiteral("APPLE") << QStringLiteral("FRUIT") << Austria << false
        << QStringList{apple, QStringLiteral("FRUIT=jpeg of APPLE"), kiwi, melon} << false;
    QTest::newRow("one region, its last row: moved")
        << QStringLiteral("KIWI") << QStringLiteral("GREEN") << Austria << false
        << QStringList{apple, QStringLiteral("GREEN=jpeg of KIWI"), melon} << false;
    QTest::newRow("all regions, new code has a picture: both stay")
        << QStringLiteral("APPLE") << QStringLiteral("MELON") << 0 << true << QStringList{apple, kiwi, melon} << true;
    QTest::newRow("one region, new code has a picture: both stay")
        << QStringLiteral("APPLE") << QStringLiteral("MELON") << Belgium << false << QStringList{apple, kiwi, melon}
        << true;
    QTest::newRow("no picture to carry") << QStringLiteral("PEAR") << QStringLiteral("MELON") << 0 << true
                                         << QStringList{apple, kiwi, melon} << false;
}

void TestSkuRenameLogic::picture()
{
    QFETCH(QString, current);
    QFETCH(QString, newSku);
    QFETCH(int, region);
    QFETCH(bool, all);
    QFETCH(QStringList, pictures);
    QFETCH(bool, notice);

    SET_UP(f);
    const SkuRenameOutcome out = SkuRenameLogic(*f.connection).rename(request(current, newSku, region, all));
    QVERIFY2(out.renamed(), qPrintable(out.message));
    QCOMPARE(f.pictures(), pictures);
    QCOMPARE(out.pictureNotice,
             notice ? QStringLiteral("Plaatje niet vervangen er bestond al een plaatje voor die SKU") : QString());
    // The rest of the rename goes on whatever became of the picture.
    QVERIFY(!f.products().filter(QRegularExpression(QLatin1Char(':') + newSku + QLatin1Char('$'))).isEmpty());
}

// A trigger makes every update of an order line fail. The rename must report Failed, and the
// fingerprint shows that nothing it wrote survives, whatever step ran before the failing update.
void TestSkuRenameLogic::failedOrderLineUpdateRenamesNothing()
{
    SET_UP(f);
    // An empty result from tdb.exec is taken as success, so this comparison shows the trigger was
    // created.
    QCOMPARE(f.tdb.exec(QStringLiteral("CREATE TRIGGER lines_fail BEFORE UPDATE ON jos_vm_order_item FOR EACH ROW "
                                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected failure'")),
             QString());
    const QString before = f.fingerprint();
    const SkuRenameOutcome out =
        SkuRenameLogic(*f.connection).rename(request(QStringLiteral("APPLE"), QStringLiteral("FRUIT"), 0, true));
    QCOMPARE(int(out.kind), int(SkuRenameOutcome::Kind::Failed));
    QVERIFY2(out.message.contains(QLatin1String(" (code 1644)")) && !out.message.contains(QLatin1String("injected failure")),
             qPrintable(out.message));  // plain words and the number, not the server's sentence
    QCOMPARE(f.fingerprint(), before);
    QVERIFY(!f.connection->inTransaction());
}

// A fourth country reuses the name Austria. With no filter the list is ordered by name, so both
// Austrias, 2 before 4, come ahead of Belgium and Canada. The filter built from Canada and "4"
// leaves just those two ids, still ordered by name.
void TestSkuRenameLogic::regionsFollowTheUsersRegions()
{
    SET_UP(f);
    // A second region named like the first keeps its own id.
    f.tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), 4}, {QStringLiteral("country_name"),
                                                                                      QStringLiteral("Austria")}});
    SkuRenameLogic logic(*f.connection);
    auto ids = [](const QList<catalogue::RenameRegion> &regions) {
        QList<int> list;
        for (const auto &region : regions)
            list << region.id;
        return list;
    };
    QCOMPARE(ids(logic.regions(catalogue::RegionListFilter::build(0, QString(), QString()))),
             (QList<int>{Austria, 4, Belgium, Canada}));
    QCOMPARE(ids(logic.regions(catalogue::RegionListFilter::build(Canada, QStringLiteral("4"), QString()))),
             (QList<int>{4, Canada}));
}

QTEST_GUILESS_MAIN(TestSkuRenameLogic)
#include "tst_skurenamelogic.moc"
