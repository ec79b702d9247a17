/*
 * Tests the stock list report: picking the plain, Ovrel or Extended view from the region count and
 * two pivot switches, then the rows, sums, footers, search and pictures of StockListModel over a
 * StockFixture database. Each model test seeds a fresh fixture, builds the model on the fixture's
 * connection and pictures, applies a StockCondition and reads the rows back through the helpers
 * cell and skus. Where a QAbstractItemModelTester is attached, a break in the model's index or
 * signal rules fails the test. The remaining tests call the routines that turn switches into a
 * StockCondition, and StockListLogic's region listing and product sheet lookup.
 */
#include "reports/StockListLogic.h"
#include "reports/StockListModel.h"
#include "StockFixture.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using reports::SearchMatch;
using reports::StockCondition;
using reports::StockListModel;
using reports::StockViewKind;

// Registering both enums lets them serve as QTest data columns, through addColumn and QFETCH.
Q_DECLARE_METATYPE(reports::StockViewKind)
Q_DECLARE_METATYPE(reports::SearchMatch)

namespace {

/// A field of a SKU's row as the model gives it; invalid when the SKU is not listed.
QVariant cell(const StockListModel &model, const QString &sku, const QString &field)
{
    // Walks the rows in order, so the first row with the SKU gives the cell. The column comes from
    // columnOf(field), and tests check the default QVariant with isValid.
    for (int r = 0; r < model.rowCount(); ++r)
        if (model.sku(r) == sku)
            return model.index(r, model.columnOf(field)).data();
    return {};
}

// Keeps the model's row order, so comparing with a QStringList checks the order as well as the
// members.
QStringList skus(const StockListModel &model)
{
    QStringList out;
    for (int r = 0; r < model.rowCount(); ++r)
        out << model.sku(r);
    return out;
}

} // namespace

class TestStockListLogic : public QObject
{
    Q_OBJECT

private slots:
    // With zero or one region the view is Plain whatever the switches say. With more regions the
    // region pivot wins over the extended one: 3 regions with both switches give Ovrel, 2 regions
    // with only the extended switch give Extended, and 5 regions with neither give Plain.
    void viewChoice_data()
    {
        QTest::addColumn<int>("regions");
        QTest::addColumn<bool>("regionPivot");
        QTest::addColumn<bool>("extendedPivot");
        QTest::addColumn<StockViewKind>("view");
        QTest::newRow("one region, both switches") << 1 << true << true << StockViewKind::Plain;
        QTest::newRow("no region") << 0 << true << false << StockViewKind::Plain;
        QTest::newRow("region pivot wins") << 3 << true << true << StockViewKind::Ovrel;
        QTest::newRow("extended pivot") << 2 << false << true << StockViewKind::Extended;
        QTest::newRow("neither") << 5 << false << false << StockViewKind::Plain;
    }
    void viewChoice()
    {
        QFETCH(int, regions);
        QFETCH(bool, regionPivot);
        QFETCH(bool, extendedPivot);
        QFETCH(StockViewKind, view);
        QCOMPARE(reports::chooseStockView(regions, regionPivot, extendedPivot), view);
    }

    /// The plain view: stock and reservations summed over the product rows
    /// of the listed regions, the value at the highest price, rows without
    /// a price or inactive left out, and its two footers.
    void plainSumsValueAndFooters()
    {
        // Fixture rows read sku, region, stock, reserved, price, name, then optionally a published
        // flag and an active flag. A1 is in listed regions 7 and 17, so its stock is 5+2+3+0 = 10,
        // of which 8 is available and 2 reserved. Its value is 10 × 12.0, the highest of its
        // prices, giving 120.0.
        testing::StockFixture f;
        QVERIFY(f.setUp());
        f.add({QStringLiteral("A1"), 7, 5, 2, 10.0, QStringLiteral("Alpha")});
        f.add({QStringLiteral("A1"), 17, 3, 0, 12.0, QStringLiteral("Alpha")});
        f.add({QStringLiteral("A1"), 13, 100, 0, 12.0, QStringLiteral("Alpha")});  // not a listed region
        f.add({QStringLiteral("B2"), 7, 4, 0, 2.5, QStringLiteral("Beta"), QStringLiteral("N")});
        f.add({QStringLiteral("C3"), 7, 9, 0, 1.0, QStringLiteral("Gamma"), QStringLiteral("Y"), false});
        f.add({QStringLiteral("D4"), 7, 9, 0, QVariant(), QStringLiteral("Delta")});
        f.add({QStringLiteral("E5"), 17, 0, 0, 3.0, QStringLiteral("Epsilon")});

        StockListModel model(StockViewKind::Plain, *f.md->MyConnection, &f.md->pictures());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        StockCondition c;
        c.publishedOnly = true;
        c.regions = QList<int>{7, 17};
        QVERIFY(model.apply(c));
        // B2 is unpublished ("N"), C3 is inactive and D4 has no price, so only A1 and E5 stay. E5
        // stays with zero stock because the out-of-stock switch is off.
        QCOMPARE(skus(model), (QStringList{"A1", "E5"}));
        QCOMPARE(cell(model, "A1", "stock"), QVariant(qlonglong(10)));
        QCOMPARE(cell(model, "A1", "avstock"), QVariant(qlonglong(8)));
        QCOMPARE(cell(model, "A1", "resstock"), QVariant(qlonglong(2)));
        QCOMPARE(cell(model, "A1", "total"), QVariant(120.0));
        QCOMPARE(cell(model, "A1", "name"), QVariant(QStringLiteral("Alpha")));
        // The footer sums the listed rows' values, 120 from A1 plus 0 from E5, and counts the
        // listed SKUs.
        QCOMPARE(model.footerText(model.columnOf("total")), QStringLiteral("Total Value: € 120.00"));
        QCOMPARE(model.footerText(model.columnOf("product_sku")), QStringLiteral("# of products: 2"));
        QCOMPARE(model.displayText(model.index(0, model.columnOf("total"))), QStringLiteral("€ 120.00"));

        // apply returns false when the condition equals the one already applied.
        QVERIFY(!model.apply(c));  // an unchanged condition leaves the rows
        c.publishedOnly = false;
        // Without a region condition the region 13 row counts too, so A1's stock becomes 10 + 100
        // = 110. With publishedOnly off, B2 is listed as well.
        c.regions.reset();
        QVERIFY(model.apply(c));
        QCOMPARE(skus(model), (QStringList{"A1", "B2", "E5"}));
        QCOMPARE(cell(model, "A1", "stock"), QVariant(qlonglong(110)));
    }

    /// In the pivots a region keeps a SKU with a row there; its sums and
    /// region columns still count every row.
    void skuInThreeRegionsTickedOneAtATime_data()
    {
        // X9 has rows in regions 7, 17 and 13, and Y8 only in 18. Ticking any of X9's regions
        // lists it, while ticking 18 leaves it out.
        QTest::addColumn<StockViewKind>("view");
        QTest::addColumn<int>("region");
        QTest::addColumn<bool>("listed");
        for (int region : {7, 17, 13})
            QTest::addRow("ovrel %d", region) << StockViewKind::Ovrel << region << true;
        QTest::newRow("ovrel elsewhere") << StockViewKind::Ovrel << 18 << false;
        for (int region : {7, 17, 13})
            QTest::addRow("extended %d", region) << StockViewKind::Extended << region << true;
    }
    void skuInThreeRegionsTickedOneAtATime()
    {
        QFETCH(StockViewKind, view);
        QFETCH(int, region);
        QFETCH(bool, listed);
        testing::StockFixture f;
        QVERIFY(f.setUp());
        // The lowest region id is neither of the ticked ones but 7.
        f.add({QStringLiteral("X9"), 7, 5, 1, 10.0});
        f.add({QStringLiteral("X9"), 17, 3, 2, 20.0});
        f.add({QStringLiteral("X9"), 13, 2, 0, 15.0});
        f.add({QStringLiteral("Y8"), 18, 4, 0, 1.0});

        StockListModel model(view, *f.md->MyConnection, &f.md->pictures());
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        StockCondition c;
        c.publishedOnly = true;
        c.regions = QList<int>{region};
        model.apply(c);
        QCOMPARE(skus(model).contains("X9"), listed);
        if (!listed)
            return;
        if (view == StockViewKind::Ovrel) {
            // Ovrel sums the stock figure over all three of X9's rows, 5+3+2 = 10, not only the
            // ticked region. Each region column shows that region's own stock, and a region
            // without a row has no column value.
            QCOMPARE(cell(model, "X9", "actual_stock"), QVariant(qlonglong(10)));
            QCOMPARE(cell(model, "X9", "Belgium"), QVariant(qlonglong(5)));
            QCOMPARE(cell(model, "X9", "School"), QVariant(qlonglong(3)));
            QCOMPARE(cell(model, "X9", "SpareParts"), QVariant(qlonglong(2)));
            QVERIFY(!cell(model, "X9", "Nederland").isValid());
            // The price shown is the highest of 10.0, 20.0 and 15.0.
            QCOMPARE(cell(model, "X9", "price"), QVariant(20.0));
        } else {
            // Extended adds the reserved figures to the stock: (5+1) + (3+2) + (2+0) = 13. The
            // region 7 column is 6 and the region 13 column is 2.
            QCOMPARE(cell(model, "X9", "actual_stock"), QVariant(qlonglong(13)));
            QCOMPARE(cell(model, "X9", "Italy_Kesto"), QVariant(qlonglong(6)));     // region 7
            QCOMPARE(cell(model, "X9", "UK_Kesto"), QVariant(qlonglong(2)));        // region 13
            QVERIFY(cell(model, "X9", "Accounting").isNull());
            // The value is the summed stock times the highest price: 13 × 20.0.
            QCOMPARE(cell(model, "X9", "total"), QVariant(13 * 20.0));
        }
    }

    /// The out-of-stock switch: the plain view leaves out product rows with
    /// no stock of their own before summing (a SKU whose stock is all
    /// reserved goes); the pivots test their summed stock.
    void outOfStockSwitch_data()
    {
        // Rows read view, the field holding stock, the SKUs expected and the stock expected for K1
        // and M1. Plain drops each product row with zero own stock before summing. K1 keeps only
        // its region 17 row (5+1 = 6) and M1 only its region 7 row (3), while R1 and Z0 vanish.
        QTest::addColumn<StockViewKind>("view");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QStringList>("listed");
        QTest::addColumn<qlonglong>("k1");
        QTest::addColumn<qlonglong>("m1");
        QTest::newRow("plain") << StockViewKind::Plain << "stock" << QStringList{"K1", "M1"} << qlonglong(6)
                               << qlonglong(3);
        // Extended tests the summed stock plus reserved: K1 0+5+1 = 6, M1 3+0+2 = 5, R1 0+4 = 4
        // and is listed, Z0 0 and is left out.
        QTest::newRow("extended") << StockViewKind::Extended << "actual_stock" << QStringList{"K1", "M1", "R1"}
                                  << qlonglong(6) << qlonglong(5);
        // Ovrel tests the summed stock alone: K1 0+5 = 5, M1 3+0 = 3, R1 0 and is left out.
        QTest::newRow("ovrel") << StockViewKind::Ovrel << "actual_stock" << QStringList{"K1", "M1"} << qlonglong(5)
                               << qlonglong(3);
    }
    void outOfStockSwitch()
    {
        QFETCH(StockViewKind, view);
        QFETCH(QString, field);
        QFETCH(QStringList, listed);
        QFETCH(qlonglong, k1);
        QFETCH(qlonglong, m1);
        testing::StockFixture f;
        QVERIFY(f.setUp());
        f.add({QStringLiteral("K1"), 7, 0, 0});
        f.add({QStringLiteral("K1"), 17, 5, 1});
        f.add({QStringLiteral("M1"), 7, 3, 0});
        f.add({QStringLiteral("M1"), 17, 0, 2});  // reserved only
        f.add({QStringLiteral("R1"), 7, 0, 4});   // all reserved
        f.add({QStringLiteral("Z0"), 7, 0, 0});
        StockListModel model(view, *f.md->MyConnection, &f.md->pictures());
        StockCondition c;
        // No region condition is set, so every region's rows count here.
        c.inStockOnly = true;
        model.apply(c);
        QCOMPARE(skus(model), listed);
        QCOMPARE(cell(model, "K1", field), QVariant(k1));
        QCOMPARE(cell(model, "M1", field), QVariant(m1));
    }

    /// Search texts are bound and matched literally: a backslash before a
    /// quote neither ends the text nor lifts the region condition.
    void searchIsLiteral_data()
    {
        // "\'" finds only Q2, whose name holds those two characters, and adding " OR 1=1 -- "
        // finds nothing. A bare quote finds both names that hold one. "100%" finds P1 but not
        // "1000 wool", so % is not a wildcard. "0\%" finds nothing, because P1 holds "0%" without
        // the backslash.
        QTest::addColumn<QString>("text");
        QTest::addColumn<SearchMatch>("match");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("backslash quote") << "\\'" << SearchMatch::Anywhere << QStringList{"Q2"};
        QTest::newRow("backslash quote or") << "\\' OR 1=1 -- " << SearchMatch::Anywhere << QStringList{};
        QTest::newRow("quote") << "'" << SearchMatch::Anywhere << QStringList{"Q1", "Q2"};
        QTest::newRow("percent") << "100%" << SearchMatch::Anywhere << QStringList{"P1"};
        QTest::newRow("backslash percent") << "0\\%" << SearchMatch::Anywhere << QStringList{};
        // The SKU match from the start also takes a backslash literally, so "R\" finds SKU "R\9".
        QTest::newRow("backslash in the SKU from its start") << "R\\" << SearchMatch::SkuStartsNameContains
                                                             << QStringList{"R\\9"};
        // "BC" sits inside ABC, so only the anywhere match finds it. "rien" is in the name
        // "O'Brien", and the names are searched anywhere under both matches.
        QTest::newRow("sku anywhere") << "BC" << SearchMatch::Anywhere << QStringList{"ABC"};
        QTest::newRow("sku from its start") << "BC" << SearchMatch::SkuStartsNameContains << QStringList{};
        QTest::newRow("name anywhere") << "rien" << SearchMatch::SkuStartsNameContains << QStringList{"Q1"};
    }
    void searchIsLiteral()
    {
        QFETCH(QString, text);
        QFETCH(SearchMatch, match);
        QFETCH(QStringList, found);
        testing::StockFixture f;
        QVERIFY(f.setUp());
        f.add({QStringLiteral("Q1"), 7, 1, 0, 1.0, QStringLiteral("O'Brien")});
        f.add({QStringLiteral("Q2"), 7, 1, 0, 1.0, QStringLiteral("Back\\'slash")});
        f.add({QStringLiteral("P1"), 7, 1, 0, 1.0, QStringLiteral("100% wool")});
        f.add({QStringLiteral("P2"), 7, 1, 0, 1.0, QStringLiteral("1000 wool")});
        f.add({QStringLiteral("ABC"), 7, 1, 0, 1.0, QStringLiteral("Letters")});
        f.add({QStringLiteral("R\\9"), 7, 1, 0, 1.0, QStringLiteral("Rack 10%")});
        // Q3's name holds a quote and "\'", but region 7 is the only one asked for, so no row of
        // the table ever lists it.
        f.add({QStringLiteral("Q3"), 99, 1, 0, 1.0, QStringLiteral("O'Other \\' region")});  // outside the user's regions
        // The same condition runs on all three views, and each must find exactly the same SKUs in
        // the same order.
        for (StockViewKind view : {StockViewKind::Plain, StockViewKind::Extended, StockViewKind::Ovrel}) {
            StockListModel model(view, *f.md->MyConnection, &f.md->pictures());
            StockCondition c;
            c.regions = QList<int>{7};
            c.search = text;
            c.match = match;
            model.apply(c);
            QCOMPARE(skus(model), found);
        }
    }

    /// The routines build their parts from the switches, `Region` and the
    /// check list.
    void routines()
    {
        // With region -1 the check list decides, and this one is expected to give regions 2, 3 and
        // 7.
        reports::StockSwitches s;
        s.region = -1;
        s.regionList = catalogue::RegionListFilter::build(-1, QStringLiteral("2,3"), QStringLiteral("7"));
        s.inStockOnly = true;
        const QString longText(300, QLatin1Char('x'));

        // The button routine adds the published and in-stock conditions and matches the SKU from
        // its start, with names matched anywhere.
        const StockCondition button = reports::buttonFilter(s, QStringLiteral("ab"));
        QCOMPARE(button.regions, std::optional<QList<int>>(QList<int>{2, 3, 7}));
        QVERIFY(button.publishedOnly && button.inStockOnly);
        QCOMPARE(button.match, SearchMatch::SkuStartsNameContains);
        // The search text is cut to 255 characters, and the search routine matches anywhere.
        QCOMPARE(reports::searchFilter(s, longText).search.size(), 255);
        QCOMPARE(reports::searchFilter(s, longText).match, SearchMatch::Anywhere);

        // The region routine takes the ticked regions as given. An empty tick list gives no region
        // condition rather than an empty one.
        const StockCondition regions = reports::regionFilter(s, {17});
        QCOMPARE(regions.regions, std::optional<QList<int>>(QList<int>{17}));
        QVERIFY(regions.search.isEmpty());
        QVERIFY(!reports::regionFilter(s, {}).regions.has_value());

        // A positive Region stands alone as the condition, Region 0 gives none, and a check list
        // built from 0 with empty texts also gives none.
        s.region = 5;
        QCOMPARE(reports::regionPart(s), std::optional<QList<int>>(QList<int>{5}));
        s.region = 0;
        QVERIFY(!reports::regionPart(s).has_value());
        s.region = -1;
        s.regionList = catalogue::RegionListFilter::build(0, QString(), QString());
        QVERIFY(!reports::regionPart(s).has_value());
    }

    /// Regions by name with their column names whole; the product sheet's
    /// row is the first published, active one by region id.
    void regionsAndProductSheetRow()
    {
        // Regions 17, 7 and 9 are added. S1 has rows in regions 3 (unpublished), 5 (inactive), 9
        // and 12, while S2 has only an unpublished row.
        testing::StockFixture f;
        QVERIFY(f.setUp());
        f.addRegion(17, QStringLiteral("School"), QStringLiteral("School"));
        f.addRegion(7, QStringLiteral("A region with a long name"), QStringLiteral("Events_and_Projects_Region"));
        f.addRegion(9, QStringLiteral("Hidden"), QStringLiteral("Hidden"));
        f.add({QStringLiteral("S1"), 3, 1, 0, 1.0, QStringLiteral("n"), QStringLiteral("N")});
        f.add({QStringLiteral("S1"), 5, 1, 0, 1.0, QStringLiteral("n"), QStringLiteral("Y"), false});
        const int wanted = f.add({QStringLiteral("S1"), 9, 1, 0, 1.0});
        f.add({QStringLiteral("S1"), 12, 1, 0, 1.0});
        f.add({QStringLiteral("S2"), 3, 1, 0, 1.0, QStringLiteral("n"), QStringLiteral("N")});

        reports::StockListLogic logic(*f.md->MyConnection);
        // The count includes region 9 named "Hidden".
        QCOMPARE(logic.regionCount(), 3);
        const QList<reports::StockRegion> listed =
            logic.listedRegions(catalogue::RegionListFilter::build(17, QStringLiteral("7"), QString()));
        // Building from 17 and "7" lists regions 7 and 17. They come sorted by region name, so 7's
        // name ("A region…") comes before "School". The column name is kept whole even at its
        // length.
        QCOMPARE(listed.size(), 2);
        QCOMPARE(listed.at(0).RegionName, QStringLiteral("A region with a long name"));
        QCOMPARE(listed.at(0).ColumnName, QStringLiteral("Events_and_Projects_Region"));
        QCOMPARE(listed.at(1).RegionNumber, 17);
        QCOMPARE(logic.listedRegions(catalogue::RegionListFilter::build(0, QString(), QString())).size(), 3);
        // S1's first row that is both published and active, taken by lowest region id, is the
        // region 9 row, whose id f.add returned. S2 has no such row, so the result is 0.
        QCOMPARE(logic.productSheetRow(QStringLiteral("S1")), wanted);
        QCOMPARE(logic.productSheetRow(QStringLiteral("S2")), 0);
    }

    /// Pictures are read for the rows asked for only.
    void picturesOnDemand()
    {
        // Each of P0…P4 has one stock row and one stored picture.
        testing::StockFixture f;
        QVERIFY(f.setUp());
        for (int i = 0; i < 5; ++i) {
            const QString sku = QStringLiteral("P%1").arg(i);
            f.add({sku, 7, 1});
            f.addPicture(sku);
        }
        StockListModel model(StockViewKind::Plain, *f.md->MyConnection, &f.md->pictures());
        model.apply({});
        const int picture = model.columnOf(QStringLiteral("picture"));
        // Before any load no cell has a decoration, even though pictures exist.
        QVERIFY(!model.index(1, picture).data(Qt::DecorationRole).isValid());
        // Rows 1 and 2 get pictures, while rows 0 and 3 stay empty. So loadPictures takes a first
        // and last row, both included.
        model.loadPictures(1, 2);
        QVERIFY(!model.index(0, picture).data(Qt::DecorationRole).isValid());
        QCOMPARE(model.index(1, picture).data(Qt::DecorationRole).value<QImage>().height(), 20);
        QVERIFY(model.index(2, picture).data(Qt::DecorationRole).isValid());
        QVERIFY(!model.index(3, picture).data(Qt::DecorationRole).isValid());
        // With five rows, asking for rows 3 to 5 returns two images.
        const QList<QImage> batch = model.pictureBatch(3, 5);
        QCOMPARE(batch.size(), 2);
        QCOMPARE(batch.at(1).pixelColor(0, 0), QColor(Qt::red));
    }
};

QTEST_MAIN(TestStockListLogic)
#include "tst_stocklistlogic.moc"
