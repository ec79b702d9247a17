/*
 * Exercises catalogue::createNewProduct and the helpers around the new-product dialog against a
 * fixture database. Each test builds its own CatalogueFixture and seeds rows through it or through
 * raw SQL on its tdb. It then calls the logic through the fixture's connection and reads the
 * tables back directly to compare columns, counts and prices. Data-driven tests pair a _data slot
 * that declares columns and rows with a slot that fetches them, so every row runs against a
 * database set up inside that slot. Refusals and failures compare f.totals() before and after, so
 * nothing may be written unless the outcome is a success.
 */
#include "catalogue/NewProductLogic.h"
#include "catalogue/ProductsLogic.h"
#include "catalogue/SkuWidth.h"
#include "CatalogueFixture.h"
#include "data/LocalTime.h"

#include <QtTest>

#include <QSemaphore>
#include <QSqlQuery>
#include <QSqlRecord>

#include <thread>

using catalogue::NewProduct;
using catalogue::NewProductOutcome;
using catalogue::RegionEntry;

namespace {

// Regions given out of id order; rowsOfANewProduct looks up each created row by the entry's id and
// uses the name only in failure messages.
const QList<RegionEntry> threeRegions = {{2, QStringLiteral("Austria")},
                                         {1, QStringLiteral("Belgium")},
                                         {3, QStringLiteral("Canada")}};

/// A product row to duplicate, in Belgium, with a price and a picture.
int addSource(testing::CatalogueFixture &f)
{
    // The descriptions fill 255 and 700 characters, so a duplicate must carry text of those
    // lengths unchanged; Vrijveld2 is stored as an empty string, and the duplicate case expects it
    // to come back NULL.
    const int id = f.addProduct(
        QStringLiteral("SRC-1"), 1,
        {{QStringLiteral("product_name"), QStringLiteral("Crate of apples")},
         {QStringLiteral("product_s_desc"), QString(255, QLatin1Char('s'))},
         {QStringLiteral("product_desc"), QString(700, QLatin1Char('d'))},
         {QStringLiteral("product_weight"), 1.2345},
         {QStringLiteral("product_length"), 10.5},
         {QStringLiteral("product_width"), 20.25},
         {QStringLiteral("product_height"), 30.125},
         {QStringLiteral("product_unit"), QStringLiteral("Box")},
         {QStringLiteral("product_weight_uom"), QStringLiteral("kg")},
         {QStringLiteral("product_lwh_uom"), QStringLiteral("cm")},
         {QStringLiteral("location"), QStringLiteral("A-01")},
         {QStringLiteral("minimum_stock"), 4},
         {QStringLiteral("packaging_unit"), 6},
         {QStringLiteral("ean"), QStringLiteral("5412345678901")},
         {QStringLiteral("product_in_stock"), 50},
         {QStringLiteral("Vrijveld1"), QStringLiteral("v1")},
         {QStringLiteral("Vrijveld2"), QString("")},
         {QStringLiteral("AdminVeld5"), QStringLiteral("a5")}});
    // 12.3456 is the price the duplicate case expects on every new region's price row.
    f.addPrice(id, 12.3456);
    // The source SKU's own picture; a duplicate must end with these bytes for its SKU, while a
    // fresh product ends with the request's placeholder.
    f.tdb->exec(QStringLiteral("INSERT INTO jos_qel_pictures (sku, picture) VALUES ('SRC-1', 'SOURCE-PICTURE')"));
    return id;
}

// Reads the jos_vm_product row for a SKU in one region into a column-name map; returns an empty
// map when the query fails or nothing matches, which the caller reports as a missing region.
QVariantMap productRow(testing::CatalogueFixture &f, int region, const QString &sku)
{
    QSqlQuery q(f.tdb->db());
    q.prepare(QStringLiteral("SELECT * FROM jos_vm_product WHERE product_sku = ? AND country_id = ?"));
    q.addBindValue(sku);
    q.addBindValue(region);
    QVariantMap row;
    if (q.exec() && q.next()) {
        const QSqlRecord record = q.record();
        for (int i = 0; i < record.count(); ++i)
            row.insert(record.fieldName(i), q.value(i));
    }
    return row;
}

} // namespace

/// What the new-product dialog writes, and what it refuses.
class TestNewProductLogic : public QObject
{
    Q_OBJECT

private slots:
    // Two rows: a fresh product that is published, and a hidden duplicate of SRC-1, each with the
    // full set of columns every region's row must hold.
    void rowsOfANewProduct_data()
    {
        QTest::addColumn<bool>("duplicate");
        QTest::addColumn<bool>("publish");
        QTest::addColumn<QVariantMap>("expected");  // product columns; NULL: not written
        QTest::addColumn<double>("price");
        QTest::addColumn<QByteArray>("picture");

        const QVariant null;
        // Columns that take the same value whether the product is fresh or copied:
        // product_in_stock is 0 in both, so SRC-1's stock of 50 is not carried over, and ean is
        // empty even though SRC-1 has one.
        QVariantMap common{{"product_in_stock", 0}, {"vendor_id", 1}, {"product_url", ""},
                           {"product_available_date", 0}, {"product_special", "N"}, {"product_discount_id", 0},
                           {"ship_code_id", 0}, {"product_packaging", "1"}, {"ean", ""}, {"attribute", ""},
                           {"custom_attribute", ""}, {"product_in_reservation", 0}, {"active", 1}};
        // A fresh product gets a single blank for both descriptions, zero dimensions, location "-"
        // and packaging_unit 1, and leaves hs_code and the free fields NULL.
        QVariantMap fresh = common;
        fresh.insert({{"product_publish", "Y"}, {"product_s_desc", " "}, {"product_desc", " "},
                      {"product_weight", 0.0}, {"product_length", 0.0}, {"product_width", 0.0},
                      {"product_height", 0.0}, {"product_name", ""}, {"product_unit", ""},
                      {"product_weight_uom", ""}, {"product_lwh_uom", ""}, {"location", "-"},
                      {"minimum_stock", 0}, {"hs_code", null}, {"packaging_unit", 1}, {"Vrijveld1", null},
                      {"AdminVeld5", null}});
        // A duplicate takes SRC-1's texts, dimensions, units, stock settings and free fields, but
        // its hs_code is an empty string rather than NULL.
        QVariantMap copy = common;
        copy.insert({{"product_publish", "N"}, {"product_s_desc", QString(255, QLatin1Char('s'))},
                     {"product_desc", QString(700, QLatin1Char('d'))}, {"product_weight", 1.2345},
                     {"product_length", 10.5}, {"product_width", 20.25}, {"product_height", 30.125},
                     {"product_name", "Crate of apples"}, {"product_unit", "Box"}, {"product_weight_uom", "kg"},
                     {"product_lwh_uom", "cm"}, {"location", "A-01"}, {"minimum_stock", 4}, {"hs_code", ""},
                     {"packaging_unit", 6}, {"Vrijveld1", "v1"}, {"Vrijveld2", null}, {"AdminVeld5", "a5"}});
        // The last two columns are what the price row and jos_qel_pictures must end with: 0.0 and
        // the request's bytes for a fresh product, 12.3456 and the source picture for a duplicate.
        QTest::newRow("new, published") << false << true << fresh << 0.0 << QByteArray("PLACEHOLDER");
        QTest::newRow("duplicate, hidden") << true << false << copy << 12.3456 << QByteArray("SOURCE-PICTURE");
    }

    // Creates NEW-1 in all three regions, then checks every product row, its price row and its
    // category links, and that SRC-1 is left alone.
    void rowsOfANewProduct()
    {
        QFETCH(bool, duplicate);
        QFETCH(bool, publish);
        QFETCH(QVariantMap, expected);
        QFETCH(double, price);
        QFETCH(QByteArray, picture);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        const int source = addSource(f);
        // A picture row left by an earlier product of the SKU is taken over.
        f.tdb->exec(QStringLiteral("INSERT INTO jos_qel_pictures (sku, picture) VALUES ('NEW-1', 'OLD')"));

        // A source id of 0 means no duplicate, so the fresh row ignores the SRC-1 that was added
        // anyway.
        NewProduct request{QStringLiteral("NEW-1"), threeRegions, publish, duplicate ? source : 0,
                           QByteArray("PLACEHOLDER")};
        // Taken before the call so each new row's cdate can be checked to be no earlier than the
        // start of the operation.
        const qint64 before = data::localUnixTime();
        const NewProductOutcome result = catalogue::createNewProduct(*f.connection, request);
        QVERIFY2(result.ok(), qPrintable(result.message));

        QCOMPARE(f.rowsOf(QStringLiteral("NEW-1")), (QList<int>{3, 3, 3, 1}));
        // One value is selected, so the "OLD" bytes inserted above must have been replaced by the
        // expected picture.
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = 'NEW-1'")).toByteArray(),
                 picture);
        QString thumb;
        QString full;
        for (const RegionEntry &region : threeRegions) {
            const QVariantMap row = productRow(f, region.id, QStringLiteral("NEW-1"));
            QVERIFY2(!row.isEmpty(), qPrintable(region.name));
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const QVariant stored = row.value(it.key());
                // Doubles compare as numbers so 1.2345 matches however the column converts;
                // everything else compares as text, so 1 and "1" are equal.
                if (it.value().isNull())
                    QVERIFY2(stored.isNull(), qPrintable(region.name + QLatin1Char(' ') + it.key()));
                else if (it.value().typeId() == QMetaType::Double)
                    QCOMPARE(stored.toDouble(), it.value().toDouble());
                else
                    QVERIFY2(stored.toString() == it.value().toString(),
                             qPrintable(QStringLiteral("%1 %2: %3").arg(region.name, it.key(), stored.toString())));
            }
            // Creation and modification times must start equal and no earlier than the time taken
            // before the call.
            QVERIFY(row.value("cdate").toLongLong() >= before);
            QCOMPARE(row.value("mdate"), row.value("cdate"));
            // The first region's image names become the reference that every other region must
            // share.
            if (thumb.isEmpty()) {
                thumb = row.value("product_thumb_image").toString();
                full = row.value("product_full_image").toString();
            }
            QCOMPARE(row.value("product_thumb_image").toString(), thumb);
            QCOMPARE(row.value("product_full_image").toString(), full);

            // Each region's row has its own product_id, and the price row and category links are
            // looked up by that id.
            const int id = row.value("product_id").toInt();
            QSqlQuery p(f.tdb->db());
            QVERIFY(p.exec(QStringLiteral("SELECT product_price, product_currency, product_price_vdate, "
                                          "product_price_edate, shopper_group_id, price_quantity_start, "
                                          "price_quantity_end, cdate FROM jos_vm_product_price WHERE product_id = %1")
                               .arg(id)));
            QVERIFY(p.next());
            QCOMPARE(p.value(0).toDouble(), price);
            QCOMPARE(p.value(1).toString(), QStringLiteral("EUR"));
            // Expected in order: validity start and end 0, shopper group 5, quantity range 0 to 0.
            QCOMPARE((QList<int>{p.value(2).toInt(), p.value(3).toInt(), p.value(4).toInt(), p.value(5).toInt(),
                                 p.value(6).toInt()}),
                     (QList<int>{0, 0, 5, 0, 0}));
            // The price row carries the same cdate as its product row.
            QCOMPARE(p.value(7), row.value("cdate"));
            // The count of links with product_list = 1 must equal the fixture's fruit entry for
            // that region.
            QCOMPARE(f.count(QStringLiteral("SELECT category_id FROM jos_vm_product_category_xref "
                                            "WHERE product_id = ? AND product_list = 1"), {id}),
                     f.fruit.value(region.id));
        }
        // A lower-case hyphenated UUID followed by .jpg: 36 characters plus 4 gives the length of
        // 40 checked below.
        const QRegularExpression uuidName(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\.jpg$"));
        QVERIFY2(uuidName.match(thumb).hasMatch(), qPrintable(thumb));
        QVERIFY2(uuidName.match(full).hasMatch(), qPrintable(full));
        QCOMPARE(thumb.size(), 40);
        // The thumb and the full image each get their own UUID.
        QVERIFY(thumb != full);
        // The source stays as it was.
        QCOMPARE(f.rowsOf(QStringLiteral("SRC-1")), (QList<int>{1, 1, 0, 1}));
    }

    // Each row names the typed SKU, the region ids requested, the outcome kind and the exact
    // message.
    void refusals_data()
    {
        QTest::addColumn<QString>("sku");
        QTest::addColumn<QList<int>>("regions");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");

        const QList<int> three{2, 1, 3};
        QTest::newRow("too short") << "AB" << three << int(NewProductOutcome::TooShort) << "minimum length = 3";
        // "  AB  " trims to two characters, so the length check runs on the trimmed SKU.
        QTest::newRow("blanks do not count") << "  AB  " << three << int(NewProductOutcome::TooShort)
                                             << "minimum length = 3";
        QTest::newRow("control character") << QString::fromLatin1("ab\x01" "c") << three
                                           << int(NewProductOutcome::ControlCharacters)
                                           << catalogue::skuControlCharactersText();
        QTest::newRow("tab inside") << "NEW\t1" << three << int(NewProductOutcome::ControlCharacters)
                                    << catalogue::skuControlCharactersText();
        // OLD-1 exists only as an inactive row, and FAR-1 only in region 9, which is not
        // requested; both still count as existing.
        QTest::newRow("inactive product") << "OLD-1" << three << int(NewProductOutcome::Exists)
                                          << "SKU already exists...";
        QTest::newRow("in another region only") << "FAR-1" << three << int(NewProductOutcome::Exists)
                                                << "SKU already exists...";
        QTest::newRow("no region checked") << "NEW-1" << QList<int>() << int(NewProductOutcome::NoRegion)
                                           << "Please select at least one region for this new product.";
        // Region 99 has no row, so the lookup fails before anything is written.
        QTest::newRow("region gone") << "NEW-1" << QList<int>{2, 99} << int(NewProductOutcome::RegionNotFound)
                                     << "Country could not be found, please contact support.";
        // The message names Denmark although the request calls the region "region 4", so the name
        // is read from the database, not taken from the request.
        QTest::newRow("region without category") << "NEW-1" << QList<int>{2, 4} << int(NewProductOutcome::NoCategory)
                                                 << catalogue::noCategoryText(QStringLiteral("Denmark"));
    }

    // Every refusal must report its kind and message, return the trimmed SKU and leave all totals
    // unchanged.
    void refusals()
    {
        QFETCH(QString, sku);
        QFETCH(QList<int>, regions);
        QFETCH(int, kind);
        QFETCH(QString, message);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        f.addProduct(QStringLiteral("OLD-1"), 2, {{QStringLiteral("active"), 0}});
        f.addProduct(QStringLiteral("FAR-1"), 9);
        const QList<int> before = f.totals();

        NewProduct request;
        request.sku = sku;
        // Names are built as "region N", so any other region name in a message comes from
        // elsewhere.
        for (int id : regions)
            request.regions.append({id, QStringLiteral("region %1").arg(id)});
        const NewProductOutcome result = catalogue::createNewProduct(*f.connection, request);
        QCOMPARE(int(result.kind), kind);
        QCOMPARE(result.message, message);
        QCOMPARE(result.sku, sku.trimmed());
        QCOMPARE(f.totals(), before);
    }

    void skuIsStoredTrimmed()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        // " ABC " is stored and reported as ABC, with counts 1, 1, 1, 1 for a single region.
        const NewProductOutcome result =
            catalogue::createNewProduct(*f.connection, {QStringLiteral(" ABC "), {{1, QStringLiteral("Belgium")}}, false, 0, QByteArray("P")});
        QVERIFY2(result.ok(), qPrintable(result.message));
        QCOMPARE(result.sku, QStringLiteral("ABC"));
        QCOMPARE(f.rowsOf(QStringLiteral("ABC")), (QList<int>{1, 1, 1, 1}));
    }

    // A trigger rejects only links to region 3's fruit category, so other rows for NEW-1 may
    // already be written when it fires; the unchanged totals show the whole creation is undone.
    void failureAtTheLastLinkLeavesNothing()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        const QString trigger = f.tdb->exec(
            QStringLiteral("CREATE TRIGGER refuse_canada BEFORE INSERT ON jos_vm_product_category_xref FOR EACH ROW "
                           "BEGIN IF NEW.category_id = %1 THEN "
                           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no link today'; END IF; END")
                .arg(f.fruit.value(3)));
        // exec returns an error text that is empty on success, so the trigger must exist before
        // the rest of the test means anything.
        QVERIFY2(trigger.isEmpty(), qPrintable(trigger));
        const QList<int> before = f.totals();

        const NewProductOutcome result = catalogue::createNewProduct(
            *f.connection, {QStringLiteral("NEW-1"), threeRegions, true, 0, QByteArray("PLACEHOLDER")});
        QCOMPARE(int(result.kind), int(NewProductOutcome::NotStored));
        // The message must carry the error number but not the trigger's own text.
        QVERIFY2(result.message.contains(QLatin1String(" (code 1644)")) && !result.message.contains(QStringLiteral("no link today")),
             qPrintable(result.message));  // plain words and the number, not the server's sentence
        QCOMPARE(f.totals(), before);
    }

    // Two threads, each on its own connection, create RACE-1 at once; exactly one may succeed and
    // the other must get Exists.
    void twoConnectionsCreatingOneSkuGiveOneProduct()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        QSemaphore ready;
        QSemaphore go;
        NewProductOutcome outcomes[2];
        // Each thread opens its connection before signalling ready, so both create calls start
        // only after both connections are open; a failed open leaves that outcome
        // default-constructed, and the kind check then fails.
        auto create = [&](int i) {
            auto connection = testing::openConnection(*f.tdb);
            ready.release();
            go.acquire();
            if (connection)
                outcomes[i] = catalogue::createNewProduct(
                    *connection, {QStringLiteral("RACE-1"), threeRegions, false, 0, QByteArray("P")});
        };
        std::thread first(create, 0);
        std::thread second(create, 1);
        // Wait until both threads have connected, then release both together.
        ready.acquire(2);
        go.release(2);
        first.join();
        second.join();

        QList<int> kinds{int(outcomes[0].kind), int(outcomes[1].kind)};
        // Sorted so the check does not depend on which thread won; the expected list then needs
        // Created to sort before Exists.
        std::sort(kinds.begin(), kinds.end());
        QVERIFY2(kinds == (QList<int>{int(NewProductOutcome::Created), int(NewProductOutcome::Exists)}),
                 qPrintable(outcomes[0].message + QStringLiteral(" | ") + outcomes[1].message));
        const NewProductOutcome &refused = outcomes[0].ok() ? outcomes[1] : outcomes[0];
        QCOMPARE(refused.message, QStringLiteral("SKU already exists..."));
        // Only one set of rows exists for RACE-1 afterwards.
        QCOMPARE(f.rowsOf(QStringLiteral("RACE-1")), (QList<int>{3, 3, 3, 1}));
    }

    void regionList()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        // A second region of the same name keeps its own id.
        f.tdb->insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), 5},
                                                      {QStringLiteral("country_name"), QStringLiteral("Belgium")},
                                                      {QStringLiteral("country_nummer"), 5}});
        // With this filter all five regions are listed.
        const auto all = catalogue::RegionListFilter::build(0, QStringLiteral("0"), QString());
        QCOMPARE(catalogue::newProductRegions(*f.connection, all, false, QStringLiteral("Belgium"), 1),
                 (QList<RegionEntry>{{2, "Austria"}, {1, "Belgium"}, {5, "Belgium"}, {3, "Canada"}, {4, "Denmark"}}));
        // This filter leaves only Austria, the second Belgium and Canada.
        const auto some = catalogue::RegionListFilter::build(3, QStringLiteral("5"), QStringLiteral("2"));
        QCOMPARE(catalogue::newProductRegions(*f.connection, some, false, QString(), 0),
                 (QList<RegionEntry>{{2, "Austria"}, {5, "Belgium"}, {3, "Canada"}}));
        // With the flag set, name Belgium and id 5 keep only that entry, while All Customers with
        // id 0 keeps all three.
        QCOMPARE(catalogue::newProductRegions(*f.connection, some, true, QStringLiteral("Belgium"), 5),
                 (QList<RegionEntry>{{5, "Belgium"}}));
        QCOMPARE(catalogue::newProductRegions(*f.connection, some, true, QStringLiteral("All Customers"), 0).size(), 3);
    }

    // checked is the index that starts checked, -1 when there are no entries; with numbering on,
    // 12 entries check index 9 while 9 entries check index 0.
    void initialChoices_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<bool>("autoSku");
        QTest::addColumn<int>("checked");
        QTest::newRow("none") << 0 << false << -1;
        QTest::newRow("first") << 3 << false << 0;
        QTest::newRow("numbering, fewer than ten") << 9 << true << 0;
        QTest::newRow("numbering, tenth") << 12 << true << 9;
        QTest::newRow("no numbering, twelve") << 12 << false << 0;
    }

    void initialChoices()
    {
        QFETCH(int, entries);
        QFETCH(bool, autoSku);
        QFETCH(int, checked);
        QCOMPARE(catalogue::initiallyCheckedRegion(entries, autoSku), checked);
    }

    // Only the word Manager, in any letter case and with surrounding blanks, publishes by default;
    // longer roles containing it do not.
    void publishByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("publish");
        QTest::newRow("Manager") << "Manager" << true;
        QTest::newRow("lower case, blanks") << " manager " << true;
        QTest::newRow("upper case") << "MANAGER" << true;
        QTest::newRow("Region Manager") << "Region Manager" << false;
        QTest::newRow("Kesto Management") << "Kesto Management" << false;
    }

    void publishByRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, publish);
        QCOMPARE(catalogue::publishesByDefault(role), publish);
    }
};

QTEST_MAIN(TestNewProductLogic)
#include "tst_newproductlogic.moc"
