/*
 * Exercises the shared data module against one tenant seeded in initTestCase, which every later
 * slot reads and changes. m_ids maps short keys to the generated row ids so that parameters and
 * expected values can refer to seeded rows. Slots run in declaration order and several depend on
 * state left by earlier ones: the selection is created and filled once at the start, and zeroed
 * quantities and a deactivated product persist. Only missingOptionalTablesAreCatchable builds its
 * own bare database and module. cleanupTestCase drops the module before the database.
 */
#include "data/Connection.h"
#include "data/MainData.h"
#include "data/PictureCache.h"
#include "data/SqlText.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

using data::Dataset;

/// The data module on a seeded tenant: every dataset opens and reads, the
/// statements hold what they promise, and look-ups are not disturbed by
/// what screens leave on the shared datasets.
class TestMainData : public QObject
{
    Q_OBJECT

private:
    // The seeded test database, created once in initTestCase and released last in cleanupTestCase.
    std::unique_ptr<testing::TestDatabase> m_tdb;
    // The module under test. Its global accessor must return this same object, which initTestCase
    // checks.
    std::unique_ptr<data::TMainData> m_data;
    // Generated ids of seeded rows under keys such as c1, u1, p1, cat1 and o1; seed fills it and
    // the tests read it for parameters and expected values.
    QHash<QString, qint64> m_ids;

    // Inserts one small tenant: two countries with a parameters row each, two users, products,
    // categories, a cart, a quicklist, addresses, an order and the rows of the optional tables.
    // Later slots assert on exactly these rows.
    void seed()
    {
        auto &t = *m_tdb;
        auto &ids = m_ids;
        ids["c1"] = t.insert("jos_country", {{"country_name", "Belgium"}, {"country_nummer", 2}});
        ids["c2"] = t.insert("jos_country", {{"country_name", "Netherlands"}, {"country_nummer", 1}});
        t.insert("jos_qel_parameters", {{"ID", ids["c1"]}, {"klantNaam", "Shop"}, {"minimumorder", 50.5},
                                        {"Logo", QByteArray("LOGO-BYTES")}});
        t.insert("jos_qel_parameters", {{"ID", ids["c2"]}, {"klantNaam", "Other"}});
        t.insert("jos_vm_country", {{"country_3_code", "BEL"}, {"country_name", "Belgium"}});
        ids["u1"] = t.insert("jos_users", {{"name", "Anna"}, {"username", "anna"}, {"function", "Shopper"},
                                           {"country_id", ids["c1"]}, {"opties", "0100000000"}});
        ids["u2"] = t.insert("jos_users", {{"name", "Bert"}, {"username", "bert"}, {"country_id", ids["c2"]}});
        // Each product gets a stock of 10 and a name derived from its SKU; key records its id in
        // m_ids.
        auto product = [&](const char *key, const char *sku, qint64 region, const char *publish, int active) {
            ids[key] = t.insert("jos_vm_product", {{"product_sku", sku}, {"country_id", region},
                                                   {"product_name", QString::fromLatin1(sku) + " name"},
                                                   {"product_publish", publish}, {"active", active},
                                                   {"product_in_stock", 10}});
        };
        // p1 and p2 share SKU A1 in the two countries. p3 is unpublished, p4 has a lowercase
        // publish flag and p5 is inactive, so the product tests can show which of these are left
        // out.
        product("p1", "A1", ids["c1"], "Y", 1);
        product("p2", "A1", ids["c2"], "Y", 1);
        product("p3", "B2", ids["c1"], "N", 1);
        product("p4", "C3", ids["c1"], "y", 1);
        product("p5", "D4", ids["c1"], "Y", 0);
        product("p6", "A0", ids["c2"], "Y", 1);
        // Only A1 in both countries and A0 get a price row.
        for (const char *p : {"p1", "p2", "p6"})
            t.insert("jos_vm_product_price", {{"product_id", ids[p]}, {"product_price", 12.5}});
        ids["cat1"] = t.insert("jos_vm_category", {{"category_name", "Books"}, {"country_id", ids["c1"]}, {"list_order", 1}});
        // Novels is a child of Books, and p1 sits in both, which tests that a product in two
        // categories is listed once.
        ids["cat2"] = t.insert("jos_vm_category", {{"category_name", "Novels"}, {"country_id", ids["c1"]},
                                                   {"list_order", 2}, {"parent_id", ids["cat1"]}});
        t.insert("jos_vm_product_category_xref", {{"category_id", ids["cat1"]}, {"product_id", ids["p1"]}});
        t.insert("jos_vm_product_category_xref", {{"category_id", ids["cat2"]}, {"product_id", ids["p1"]}});
        t.insert("jos_qel_pictures", {{"sku", "A1"}, {"picture", QByteArray("JPEG-A1")}});
        t.insert("jos_qel_shoppingcart", {{"user_id", ids["u1"]}, {"sku", "A1"}, {"quantity", 2}, {"item_price", 2.5},
                                          {"line_price", 5.0}});
        ids["ql1"] = t.insert("jos_qel_quicklists", {{"user_id", ids["u1"]}, {"description", "Mine"}, {"permanent", "Y"}});
        t.insert("jos_qel_quicklists_items", {{"id", ids["ql1"]}, {"line", 1}, {"sku", "A1"}, {"quantity", 1}});
        t.insert("jos_vm_user_info", {{"user_info_id", "bt1"}, {"user_id", ids["u1"]}, {"address_type", "BT"},
                                      {"first_name", "Anna"}, {"middle_name", "van"}, {"last_name", "Dam"},
                                      {"company", "Shop"}, {"country_id", ids["c1"]}});
        // The ship-to address has a padded first name and an empty middle name;
        // commandsAndProcedures expects the rebuilt contact to come out as Jan Peeters without
        // stray spaces.
        t.insert("jos_vm_user_info", {{"user_info_id", "st1"}, {"user_id", ids["u1"]}, {"address_type", "ST"},
                                      {"first_name", " Jan "}, {"middle_name", ""}, {"last_name", "Peeters"},
                                      {"company", "Client"},
                                      {"country_id", ids["c1"]}});
        ids["o1"] = t.insert("jos_vm_orders", {{"user_id", ids["u1"]}, {"country_id", ids["c1"]}, {"order_status", "P"},
                                               {"cdate", 1700000000}, {"order_total", 25.0}});
        t.insert("jos_vm_order_item", {{"order_id", ids["o1"]}, {"order_item_sku", "A1"}, {"product_quantity", 2}});
        t.insert("jos_vm_order_history", {{"order_id", ids["o1"]}, {"order_status_code", "P"}});
        t.insert("jos_vm_order_user_info", {{"order_id", ids["o1"]}, {"address_type", "ST"}, {"company", "Client"}});
        t.insert("jos_qel_serialnumbers", {{"sku", "A1"}, {"serialnr", "SN1"}, {"customerref", "ref"}});
        t.insert("jos_qel_onhold", {{"OrderRef", "ref"}, {"Reden", "check"}});
        ids["r1"] = t.insert("jos_qel_productrequests", {{"product_name", "New"}, {"request_user", ids["u1"]},
                                                         {"request_status", "R"}, {"pdffile", QByteArray("%PDF")}});
        // A second request with no user and another status, next to the one r1 points to.
        t.insert("jos_qel_productrequests", {{"product_name", "Hidden"}, {"request_status", "T"}});
        t.insert("jos_qel_skuconversie", {{"OrigSKU", "A1"}, {"NewSKU", "X1"}});
        t.insert("jos_qel_ewswardex", {{"product_sku", "A1"}, {"wardex_sku", "W1"}});
        t.insert("jos_qel_handledexternal", {{"product_sku", "A1"}, {"external_sku", "E1"}});
        t.insert("jos_qel_bom", {{"BOMSKU", "A1"}, {"SKU", "B2"}, {"COUNT", 2}});
    }

    // Opens the whole chain of masters first, outermost first, and then the dataset itself, so a
    // detail never opens before the rows it follows.
    static void openWithMaster(Dataset *ds)
    {
        if (ds->master())
            openWithMaster(ds->master());
        ds->open();
    }

private slots:
    void initTestCase()
    {
        // Procedure calls are recorded so that commandsAndProcedures can read back the arguments a
        // stored procedure received.
        m_tdb = std::make_unique<testing::TestDatabase>(testing::TestDatabase::Options{.recordProcedureCalls = true});
        OVREL_REQUIRE_DB(*m_tdb);
        seed();
        m_data = std::make_unique<data::TMainData>();
        QCOMPARE(&data::MainData(), m_data.get());
        QVERIFY(testing::connectTo(*m_data->MyConnection, *m_tdb));
        // Creates and fills the selection that dbCartSelection, dbUserSelection and the zeroing
        // command work on. Later slots rely on it being filled here.
        m_data->MYSQLCreateSelection->execute();
        QCOMPARE(m_data->MYSQLFillSelection->execute(), 2);  // A0 and A1
    }

    void everyDatasetOpensAndReads_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<bool>("hasRows");
        // One row per dataset name the module reports. The chain below gives each dataset the
        // parameters its statement needs, using seeded ids.
        for (const QString &name : m_data->datasetNames()) {
            QVariantMap p;
            bool rows = true;
            auto id = [&](const char *k) { return QVariant(m_ids.value(QString::fromLatin1(k))); };
            if (name == "qryUsers") p = {{"username", "anna"}};
            else if (name == "QryExternalStock") p = {{"Land", id("c1")}};
            else if (name == "dbFullProduct") p = {{"sku", "A1"}, {"active", true}};
            else if (name == "dbMiniProductExtra") p = {{"category", "Books"}};
            else if (name == "dbSKUExist") p = {{"SKU", "A1"}};
            else if (name == "dbPictures") p = {{"sku", "A1"}};
            else if (name == "dbCategories" || name == "QryCategories" || name == "dbAddress" || name == "dbOrders"
                     || name == "dbCartSelection" || name == "lkpParameters" || name == "lkpCategories")
                p = {{"region", id("c1")}};
            else if (name == "dbCatParent") p = {{"id", id("cat2")}};
            else if (name == "qryCatChild") p = {{"id", id("cat1")}};
            else if (name == "QuickCat") p = {{"category_id", id("cat1")}};
            else if (name == "QryUniqueCat") p = {{"top", 0}};
            else if (name == "QryCatRef") p = {{"productid", id("p1")}};
            else if (name == "dbShoppingCart" || name == "qryCartValue" || name == "dbQuickLists") p = {{"user", id("u1")}};
            else if (name == "dbAddressFrom") p = {{"id", id("u1")}};
            else if (name == "dbCopyAddress") p = {{"user_id", id("u1")}};
            else if (name == "dbOrderAddress") p = {{"order_id", id("o1")}};
            else if (name == "dbFullProductRequest") p = {{"id", id("r1")}};
            else if (name == "CheckProductRequest") p = {{"userid", id("u1")}};
            else if (name == "dbReservations" || name == "OutOfStock" || name == "PublishedTable") rows = false;
            QTest::newRow(qPrintable(name)) << name << p << rows;
        }
    }
    void everyDatasetOpensAndReads()
    {
        QFETCH(QString, name);
        QFETCH(QVariantMap, params);
        QFETCH(bool, hasRows);
        Dataset *ds = m_data->dataset(name);
        QVERIFY(ds);
        // Watches the dataset's model through open, refresh and close, and reports through QtTest
        // any breach of the model rules.
        QAbstractItemModelTester tester(m_data->source(name), QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (name == "dbQuery")
            ds->setSql(QStringLiteral("SELECT COUNT(*) AS n FROM jos_vm_product"));
        for (auto it = params.cbegin(); it != params.cend(); ++it)
            ds->setParam(it.key(), it.value());
        // A DataError becomes a test failure that carries its message, instead of an exception
        // escaping the slot.
        try {
            openWithMaster(ds);
        } catch (const data::DataError &e) {
            QFAIL(e.what());
        }
        QVERIFY(ds->isOpen());
        QVERIFY(ds->fieldCount() > 0);
        QCOMPARE(ds->isEmpty(), !hasRows);
        // After opening, the cursor sits on the first row, and its first field must hold a value.
        if (hasRows) {
            QCOMPARE(ds->recNo(), 0);
            QVERIFY2(!ds->value(ds->fieldName(0)).isNull(), qPrintable(ds->fieldName(0)));
        }
        ds->refresh();
        ds->close();
    }

    void productsAreOnlyPublishedActiveRowsBySkuThenRegion()
    {
        Dataset *ds = m_data->dbProducts;
        ds->requery();
        QStringList seen;
        // Of the six seeded products, p3 (publish N), p4 (publish y) and p5 (inactive) are left
        // out. That leaves three rows, ordered by SKU and then by region: A0/c2, A1/c1, A1/c2.
        for (ds->first(); !ds->eof(); ds->next())
            seen << QStringLiteral("%1/%2").arg(ds->value("product_sku").toString()).arg(ds->value("country_id").toLongLong());
        QCOMPARE(seen, (QStringList{QStringLiteral("A0/%1").arg(m_ids["c2"]), QStringLiteral("A1/%1").arg(m_ids["c1"]),
                                    QStringLiteral("A1/%1").arg(m_ids["c2"])}));
        // The price follows the product row.
        QVERIFY(ds->locate({"product_sku", "country_id"}, {"A1", m_ids["c2"]}));
        // With the cursor on A1 in c2, the price dataset opens on that row and so yields p2's
        // single price.
        m_data->dbProductPrice->open();
        QCOMPARE(m_data->dbProductPrice->rowCount(), 1);
        QCOMPARE(m_data->dbProductPrice->value("product_id").toLongLong(), m_ids["p2"]);
        QCOMPARE(m_data->dbProductPrice->value("product_price").toDouble(), 12.5);
        m_data->dbProductPrice->close();
        ds->close();
    }

    void selectionAndShopRows()
    {
        Dataset *ds = m_data->dbCartSelection;
        // Sets the region parameter and re-reads in one call.
        ds->setParamAndRequery("region", m_ids["c1"]);
        QCOMPARE(ds->rowCount(), 1);  // A1, listed once though in two categories
        QCOMPARE(ds->value("product_sku").toString(), QStringLiteral("A1"));
        QCOMPARE(ds->value("has_picture").toInt(), 1);
        QCOMPARE(ds->value("quantity").toLongLong(), 10);
        // Zeroing the selection only shows in the dataset once refresh has re-read it.
        m_data->MySQLZeroSelection->execute();
        ds->refresh();
        QCOMPARE(ds->value("quantity").toLongLong(), 0);
        ds->close();
    }

    void orderListFiltersAndShowsTheOrderDate()
    {
        Dataset *orders = m_data->qryOrders;
        // The filter is a SQL fragment over the query's alias o, with named parameters bound from
        // the map.
        orders->setFilter("o.order_status = :status AND o.country_id = :region",
                          {{"status", "P"}, {"region", m_ids["c1"]}});
        orders->requery();
        QCOMPARE(orders->rowCount(), 1);
        QCOMPARE(orders->value("order_id").toLongLong(), m_ids["o1"]);
        QCOMPARE(orders->value("company").toString(), QStringLiteral("Client"));
        // 1700000000 is 2023-11-14 22:13:20 as local Unix time; the list shows two hours less.
        QCOMPARE(orders->value("orderdate").toDateTime().toString(Qt::ISODate), QStringLiteral("2023-11-14T20:13:20"));
        QCOMPARE(orders->value("order_total").toDouble(), 25.0);
        m_data->QryOrderLines->open();
        QCOMPARE(m_data->QryOrderLines->rowCount(), 1);
        // Status letters compare exactly: the condition says BINARY.
        orders->setFilter("o.order_status = BINARY :status", {{"status", "p"}});
        QCOMPARE(orders->rowCount(), 0);
        QCOMPARE(m_data->QryOrderLines->rowCount(), 0);
        // The filter is cleared so later use of the shared qryOrders sees all orders.
        orders->clearFilter();
        m_data->QryOrderLines->close();
        orders->close();
    }

    void editsReachTemporaryAndKeylessTables()
    {
        // With every quantity zeroed first, a total of 4 proves that only the edited A0 line
        // carries a quantity.
        m_data->MySQLZeroSelection->execute();
        Dataset *selection = m_data->dbUserSelection;
        selection->open();
        QVERIFY(selection->locate("sku", "A0"));
        selection->setValue("quantity", 4);
        selection->post();
        m_data->qryTotalQuantityUSerSelection->open();
        QCOMPARE(m_data->qryTotalQuantityUSerSelection->value("Total").toLongLong(), 4);
        m_data->qryTotalQuantityUSerSelection->close();
        selection->close();

        // A new line of a quicklist belongs to the current list.
        m_data->dbQuickLists->setParamAndRequery("user", m_ids["u1"]);
        m_data->dbQuickListItems->open();
        // The id is never set on the new line; after post the row in the table has ql1's id, taken
        // from the current quicklist. Together with the seeded line the list then holds 2 rows.
        m_data->dbQuickListItems->append();
        m_data->dbQuickListItems->setValue("line", 2);
        m_data->dbQuickListItems->setValue("sku", "A0");
        m_data->dbQuickListItems->post();
        QCOMPARE(m_tdb->scalar("SELECT id FROM jos_qel_quicklists_items WHERE sku = 'A0'").toLongLong(), m_ids["ql1"]);
        QCOMPARE(m_data->dbQuickListItems->rowCount(), 2);
        m_data->dbQuickListItems->close();
        m_data->dbQuickLists->close();
    }

    void lookupsIgnoreWhatScreensLeaveBehind()
    {
        // The users screen's search, a region filter and a moved parameters row...
        m_data->dbUsers->open();
        // Only Bert matches %ert%, hence one row.
        m_data->dbUsers->setFilter("name LIKE :search", {{"search", "%ert%"}});
        m_data->dbCountry->open();
        m_data->dbCountry->setFilter(data::SqlText::idListCondition("country_id", QList<qint64>{m_ids["c2"]}));
        m_data->dbParameters->open();
        QVERIFY(m_data->dbParameters->locate("ID", m_ids["c2"]));
        QCOMPARE(m_data->dbUsers->rowCount(), 1);
        // ...the products tab's search and the categories tab's region...
        m_data->dbMiniProduct->open();
        m_data->dbMiniProduct->setFilter("product_sku LIKE :search", {{"search", "%1%"}});
        QCOMPARE(m_data->dbMiniProduct->rowCount(), 1);
        m_data->dbCategories->setParamAndRequery("region", m_ids["c2"]);

        // ...do not change what a look-up sees.
        m_data->lkpUsers->requery();
        // Both users come back although dbUsers is still filtered to Bert.
        QCOMPARE(m_data->lkpUsers->rowCount(), 2);
        QVERIFY(m_data->lkpUsers->locate("id", m_ids["u1"]));
        QCOMPARE(m_data->lkpUsers->value("name").toString(), QStringLiteral("Anna"));
        m_data->lkpCountry->requery();
        // Both countries come back although dbCountry is filtered to c2 only.
        QCOMPARE(m_data->lkpCountry->rowCount(), 2);
        // Gives Shop and 50.5, the values of c1's parameters row, although dbParameters was left
        // on the row of c2.
        m_data->lkpParameters->setParamAndRequery("region", m_ids["c1"]);
        QCOMPARE(m_data->lkpParameters->value("klantNaam").toString(), QStringLiteral("Shop"));
        QCOMPARE(m_data->lkpParameters->value("minimumorder").toDouble(), 50.5);
        m_data->lkpMiniProduct->requery();
        // The look-up has one row per distinct SKU in the product table, whatever the products
        // tab's search holds.
        QCOMPARE(m_data->lkpMiniProduct->rowCount(), m_tdb->scalar("SELECT COUNT(DISTINCT product_sku) FROM jos_vm_product").toInt());
        m_data->lkpCategories->setParamAndRequery("region", m_ids["c1"]);
        QCOMPARE(m_data->dbCategories->param("region").toLongLong(), m_ids["c2"]);
        QCOMPARE(m_data->lkpCategories->rowCount(),
                 m_tdb->scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE country_id = %1").arg(m_ids["c1"])).toInt());

        // Every filter set above is cleared and each dataset closed, so later slots start from
        // unfiltered shared datasets.
        m_data->dbUsers->clearFilter();
        QCOMPARE(m_data->dbUsers->rowCount(), 2);
        m_data->dbUsers->close();
        m_data->dbCountry->clearFilter();
        m_data->dbCountry->close();
        m_data->dbParameters->close();
        m_data->dbMiniProduct->clearFilter();
        m_data->dbMiniProduct->close();
        m_data->dbCategories->close();
    }

    void largeObjectsOnlyWhenAskedFor()
    {
        m_data->dbParameters->open();
        // The parameters dataset leaves out the picture columns but keeps ordinary ones such as
        // NEXTSKU. Pictures are read on demand below.
        QVERIFY(!m_data->dbParameters->hasField("Logo"));
        QVERIFY(!m_data->dbParameters->hasField("ShopButtonPicture"));
        QVERIFY(m_data->dbParameters->hasField("NEXTSKU"));
        m_data->dbParameters->close();
        QCOMPARE(m_data->readLargeObject("jos_qel_parameters", "Logo", m_ids["c1"]), QByteArray("LOGO-BYTES"));
        QCOMPARE(m_data->readLargeObject("jos_qel_productrequests", "pdffile", m_ids["r1"]), QByteArray("%PDF"));
        // Asking for jos_users.password throws DataError instead of returning bytes.
        QVERIFY_THROWS_EXCEPTION(data::DataError, m_data->readLargeObject("jos_users", "password", m_ids["u1"]));
        const auto buttons = m_data->readLargeObjects("jos_qel_parameters", data::TMainData::parameterPictureColumns(),
                                                      m_ids["c1"]);
        // One entry per picture column of the parameters table, including columns with no data,
        // such as HotShopButton, which come back empty.
        QCOMPARE(buttons.size(), 24);
        QCOMPARE(buttons.value("Logo"), QByteArray("LOGO-BYTES"));
        QVERIFY(buttons.value("HotShopButton").isEmpty());

        const qint64 before = m_data->MyConnection->statementCount();
        QCOMPARE(m_data->pictures().picture("A1"), QByteArray("JPEG-A1"));
        QCOMPARE(m_data->pictures().picture("A1"), QByteArray("JPEG-A1"));
        QCOMPARE(m_data->pictures().picture("none"), QByteArray());
        // One read for each SKU not cached.
        QCOMPARE(m_data->MyConnection->statementCount() - before, 2);
        // Writing a picture drops its cached copy, so the next read fetches the new bytes.
        m_data->writeLargeObject("jos_qel_pictures", "picture", "A1", QByteArray("NEW"));
        QVERIFY(!m_data->pictures().isCached("A1"));
        QCOMPARE(m_data->pictures().picture("A1"), QByteArray("NEW"));

        // A picture sent ahead is read once, by its own read; a cached one is not sent.
        m_tdb->insert("jos_qel_pictures", {{"sku", "AHEAD"}, {"picture", QByteArray("JPEG-AHEAD")}});
        const qint64 ahead = m_data->MyConnection->statementCount();
        m_data->pictures().sendAhead("A1");
        QCOMPARE(m_data->pictures().picture("A1"), QByteArray("NEW"));
        m_data->pictures().sendAhead("AHEAD");
        QCOMPARE(m_data->pictures().picture("AHEAD"), QByteArray("JPEG-AHEAD"));
        // A1 is cached, so sending it ahead sends nothing. AHEAD is sent once, and its later read
        // uses that result, so the counter moves by 1.
        QCOMPARE(m_data->MyConnection->statementCount() - ahead, 1);
    }

    void visibleCardsPicturesInOneStatement()
    {
        data::PictureCache cache(m_data->MyConnection);
        QStringList skus;
        // Creates CARD0 to CARD69. Only SKUs whose number is divisible by 3 get a picture, 24 in
        // all, and the picture bytes equal the SKU.
        for (int i = 0; i < 70; ++i) {
            skus << QStringLiteral("CARD%1").arg(i);
            if (i % 3 == 0)
                m_tdb->insert("jos_qel_pictures", {{"sku", skus.last()}, {"picture", skus.last().toLatin1()}});
        }
        // Fourteen requested names: the first twelve, CARD1 again, and card3 in lower case.
        const QStringList visible = skus.mid(0, 12) + QStringList{"CARD1", "card3"};
        qint64 before = m_data->MyConnection->statementCount();
        QHash<QString, QByteArray> got = cache.fetchMany(visible);
        QCOMPARE(m_data->MyConnection->statementCount() - before, 1);
        // The duplicate CARD1 collapses, so 13 keys remain. card3 is answered under the spelling
        // asked for, with CARD3's bytes. CARD1 has no picture, gives empty bytes, and the miss is
        // still cached.
        QCOMPARE(got.size(), 13);
        QCOMPARE(got.value("CARD0"), QByteArray("CARD0"));
        QCOMPARE(got.value("CARD1"), QByteArray());
        QCOMPARE(got.value("card3"), QByteArray("CARD3"));
        QCOMPARE(got.value("CARD9"), QByteArray("CARD9"));
        QVERIFY(cache.isCached("CARD1"));

        // Cached cards cost nothing; a longer list goes in batches, the first
        // sent ahead and read once.
        before = m_data->MyConnection->statementCount();
        cache.sendAhead(skus);
        got = cache.fetchMany(skus);
        QCOMPARE(got.size(), 70);
        // 69 is divisible by 3, so CARD69 has a picture; 68 is not, so CARD68 is empty.
        QCOMPARE(got.value("CARD69"), QByteArray("CARD69"));
        QCOMPARE(got.value("CARD68"), QByteArray());
        QCOMPARE(m_data->MyConnection->statementCount() - before, 1);  // 58 new: one statement of 64 places
        before = m_data->MyConnection->statementCount();
        cache.sendAhead(skus);  // all cached: nothing goes
        QCOMPARE(cache.fetchMany(skus).size(), 70);
        QCOMPARE(m_data->MyConnection->statementCount() - before, 0);
    }

    void commandsAndProcedures()
    {
        m_data->MYSQLKeepAlive->execute();
        m_data->DeActivateProduct->setParam("active", false);
        m_data->DeActivateProduct->setParam("sku", "B2");
        // One row is affected, the single B2 product, whose active flag the next line reads back
        // as 0.
        QCOMPARE(m_data->DeActivateProduct->execute(), 1);
        QCOMPARE(m_tdb->scalar("SELECT active FROM jos_vm_product WHERE product_sku = 'B2'").toInt(), 0);

        // The two scripts run in this order to rebuild each address's contact from first, middle
        // and last name. Both seeded addresses are checked.
        m_data->RepopulateContactScript1->execute();
        m_data->RepopulateContactScript2->execute();
        QCOMPARE(m_tdb->scalar("SELECT kontakt FROM jos_vm_user_info WHERE user_info_id = 'bt1'").toString(),
                 QStringLiteral("Anna van Dam"));
        QCOMPARE(m_tdb->scalar("SELECT kontakt FROM jos_vm_user_info WHERE user_info_id = 'st1'").toString(),
                 QStringLiteral("Jan Peeters"));

        auto *season = m_data->spUpdateProductSeasonOrdered;
        season->setParam("pCountryID", m_ids["c1"]);
        season->setParam("pSKU", "A1");
        season->setParam("pStartSeason", QDate(2026, 3, 1));
        season->setParam("pOrdered", 12);
        season->execute();
        // The recorded arguments come back comma-joined in parameter order: region id, SKU, ISO
        // date and count.
        QCOMPARE(m_tdb->scalar("SELECT args FROM qel_procedure_calls WHERE proc_name = 'UpdateProductSeasonOrdered'")
                     .toString(),
                 QStringLiteral("%1,A1,2026-03-01,12").arg(m_ids["c1"]));
        m_data->spQuerySaldoToReceive->setParam("pProductID", m_ids["p1"]);
        m_data->spQuerySaldoToReceive->execute();
        QCOMPARE(m_data->spQuerySaldoToReceive->outValue().toLongLong(), 0);
    }

    void dataSourcesAreNamedAfterTheirDatasets()
    {
        // A dbX dataset's source is named dsX; other names simply get ds in front, as with
        // dsqryUsers and dsOutOfStock.
        QCOMPARE(m_data->source("dbUsers")->objectName(), QStringLiteral("dsUsers"));
        QCOMPARE(m_data->source("dbCountry")->objectName(), QStringLiteral("dsCountry"));
        QCOMPARE(m_data->source("dbAddress")->objectName(), QStringLiteral("dsAddress"));
        QCOMPARE(m_data->source("qryUsers")->objectName(), QStringLiteral("dsqryUsers"));
        QCOMPARE(m_data->source("OutOfStock")->objectName(), QStringLiteral("dsOutOfStock"));
        // An unknown name yields a null source rather than throwing.
        QVERIFY(!m_data->source("nothing"));
    }

    void missingOptionalTablesAreCatchable_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("dbSKUConversie") << "dbSKUConversie";
        QTest::newRow("dbSKUExternal") << "dbSKUExternal";
        QTest::newRow("QryBom") << "QryBom";
    }
    void missingOptionalTablesAreCatchable()
    {
        QFETCH(QString, name);
        // A separate database without the optional tables, with its own module, so the shared
        // tenant is untouched.
        testing::TestDatabase bare(testing::TestDatabase::Options{.optionalTables = false});
        OVREL_REQUIRE_DB(bare);
        data::TMainData module;
        QVERIFY(testing::connectTo(*module.MyConnection, bare));
        bool caught = false;
        try {
            module.dataset(name)->open();
        } catch (const data::DataError &e) {
            // Only a DataError that reports a missing table counts as caught.
            caught = e.missingTable();
        }
        QVERIFY(caught);
        // The failed open leaves the dataset closed, and the module still opens other tables
        // afterwards.
        QVERIFY(!module.dataset(name)->isOpen());
        module.dbWardexSKU->open();  // a table every tenant has still opens
        QVERIFY(module.dbWardexSKU->isOpen());
    }

    void cleanupTestCase()
    {
        // The module goes first, so its connection is released before the database it points at.
        m_data.reset();
        m_tdb.reset();
    }
};

QTEST_GUILESS_MAIN(TestMainData)
#include "tst_maindata.moc"
