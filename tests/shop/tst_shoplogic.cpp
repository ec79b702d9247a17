/*
 * Checks the shop's rules and its reads and writes: applyQuantityRules and searchWords as pure
 * functions, selectionFilter applied to the cart selection on a ShopFixture tenant with two
 * regions, and the picked-quantity and shopping-cart writes of ShopLogic read back with plain SQL.
 * Category counts are checked three ways: against one COUNT statement per category on a tenant
 * produced by the ovrel-demogen binary, against categoryCountsOf taken from the opened selection
 * rows, and through buildCategoryTree on fixed rows. Every test except the pure ones needs a
 * database from ShopFixture or TestDatabase.
 */
#include "shop/ShopLogic.h"

#include "data/DataError.h"

#include "ShopFixture.h"

#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using orders::QuantityAction;

// Lets QuantityAction be used as a QTest data column and with QFETCH.
Q_DECLARE_METATYPE(orders::QuantityAction)

/// The shop's rules and what it reads and writes, on a real tenant.
class TestShopLogic : public QObject
{
    Q_OBJECT

private slots:
    void quantityRules_data();
    void quantityRules();
    void searchWordsSplitOnBlankRuns_data();
    void searchWordsSplitOnBlankRuns();
    void searchFindsTheRegionsRowsOnly_data();
    void searchFindsTheRegionsRowsOnly();
    void categoryCountsEqualPlainCountsOnTheDemoTenant();
    void categoryCountsFromTheRowsEqualTheStatement_data();
    void categoryCountsFromTheRowsEqualTheStatement();
    void categoryLimitedTreeHoldsRootAndCategory();
    void pickedQuantitiesAndTotal();
    void addingOneProductMakesOrRaisesItsCartLine();
};

void TestShopLogic::quantityRules_data()
{
    // Columns: the action, the text in the quantity field, the stock, the packaging unit pu, the
    // NoStock flag, then the expected field quantity, the expected amount added to the cart and
    // the expected messages in their order.
    QTest::addColumn<QuantityAction>("action");
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("stock");
    QTest::addColumn<qint64>("pu");
    QTest::addColumn<bool>("noStock");
    QTest::addColumn<qint64>("quantity");
    QTest::addColumn<qint64>("added");
    QTest::addColumn<QStringList>("messages");

    const QString neg = orders::msgQuantityNegative();
    const QString over = orders::msgQuantityExceedsStock();
    const QString pack = orders::msgQuantityPackaging();
    const QString refused = orders::msgRequestExceedsStock();
    const auto plus = QuantityAction::Plus;
    const auto minus = QuantityAction::Minus;
    const auto typed = QuantityAction::Typed;
    const auto add = QuantityAction::AddToCart;

    // Plus from 0 with pu 6 gives 6; in the next row, plus from 6 would give 12, which is capped
    // at the stock of 10 and not rounded back to a multiple of 6.
    QTest::newRow("plus from 0 adds a packaging unit") << plus << "0" << 10LL << 6LL << false << 6LL << 0LL << QStringList();
    QTest::newRow("plus caps at stock, never rounds it") << plus << "6" << 10LL << 6LL << false << 10LL << 0LL << QStringList();
    // Minus takes 10 down by one unit to 4, which is then raised to the next multiple of 6, giving
    // 6.
    QTest::newRow("minus then rounds up to the unit") << minus << "10" << 10LL << 6LL << false << 6LL << 0LL << QStringList();
    // Typed 7 with pu 6 is raised to 12 with the packaging message only, even though 12 is over
    // the stock of 10.
    QTest::newRow("typed off the unit is raised") << typed << "7" << 10LL << 6LL << false << 12LL << 0LL << QStringList{pack};
    // AddToCart with 12 over a stock of 10 adds nothing and leaves 12 in the field; quantityRules
    // expects refused to be set because this message is present.
    QTest::newRow("add over stock is refused") << add << "12" << 10LL << 6LL << false << 12LL << 0LL << QStringList{refused};
    // A stock of 4 below the unit of 6: plus gives the stock, 4.
    QTest::newRow("plus with stock below the unit") << plus << "0" << 4LL << 6LL << false << 4LL << 0LL << QStringList();
    // 4 minus 6 would be -2 and is floored at 0.
    QTest::newRow("minus never goes below 0") << minus << "4" << 4LL << 6LL << false << 0LL << 0LL << QStringList();
    QTest::newRow("minus at 0 stays 0") << minus << "0" << 4LL << 6LL << false << 0LL << 0LL << QStringList();
    // With pu 1, typed 15 is capped at the stock of 10 with the over-stock message; the next row
    // shows NoStock lifting the cap for typed text, while the row after it shows plus still
    // capped.
    QTest::newRow("typed over stock is capped") << typed << "15" << 10LL << 1LL << false << 10LL << 0LL << QStringList{over};
    QTest::newRow("NoStock may type over stock") << typed << "15" << 10LL << 1LL << true << 15LL << 0LL << QStringList();
    QTest::newRow("NoStock plus still caps at stock") << plus << "10" << 10LL << 1LL << true << 10LL << 0LL << QStringList();
    QTest::newRow("typed negative becomes 0") << typed << "-3" << 10LL << 1LL << false << 0LL << 0LL << QStringList{neg};
    QTest::newRow("empty text counts as 0") << typed << "" << 10LL << 6LL << false << 0LL << 0LL << QStringList();
    // Typed text equal to the stock of 5 is kept even though 5 is not a multiple of 6.
    QTest::newRow("typed equal to stock is not rounded") << typed << "5" << 5LL << 6LL << false << 5LL << 0LL << QStringList();
    // Text that is not a number counts as 0, so plus gives one unit of 3.
    QTest::newRow("text that is no number counts 0") << plus << "abc" << 10LL << 3LL << false << 3LL << 0LL << QStringList();
    // A packaging unit of 0 is treated as 1, so plus from 0 gives 1.
    QTest::newRow("unit 0 counts as 1") << plus << "0" << 10LL << 0LL << false << 1LL << 0LL << QStringList();
    // A negative stock caps every result at 0.
    QTest::newRow("negative stock: plus gives 0") << plus << "0" << -5LL << 1LL << false << 0LL << 0LL << QStringList();
    QTest::newRow("negative stock: typed is clamped to 0") << typed << "3" << -5LL << 1LL << false << 0LL << 0LL << QStringList{over};
    // Both messages are expected, negative first and over-stock second.
    QTest::newRow("negative typed on negative stock") << typed << "-3" << -5LL << 2LL << false << 0LL << 0LL << QStringList{neg, over};
    // A successful add clears the field to 0 and moves the amount into the added column.
    QTest::newRow("add within stock goes to the cart") << add << "6" << 10LL << 6LL << false << 0LL << 6LL << QStringList();
    QTest::newRow("add of nothing adds nothing") << add << "0" << 10LL << 6LL << false << 0LL << 0LL << QStringList();
    QTest::newRow("NoStock adds over stock") << add << "12" << 10LL << 6LL << true << 0LL << 12LL << QStringList();
    // Typed 5 is first raised to the unit of 6, which is within stock, so 6 is added.
    QTest::newRow("add rounds a stray quantity first") << add << "5" << 10LL << 6LL << false << 0LL << 6LL << QStringList();
}

// Runs the rules once per row; refused must be true exactly when the expected messages contain the
// request-exceeds-stock text.
void TestShopLogic::quantityRules()
{
    QFETCH(QuantityAction, action);
    QFETCH(QString, text);
    QFETCH(qint64, stock);
    QFETCH(qint64, pu);
    QFETCH(bool, noStock);
    QFETCH(qint64, quantity);
    QFETCH(qint64, added);
    QFETCH(QStringList, messages);
    const orders::QuantityOutcome out = orders::applyQuantityRules({action, text, stock, pu, noStock});
    QCOMPARE(out.quantity, quantity);
    QCOMPARE(out.addQuantity, added);
    QCOMPARE(out.messages, messages);
    QCOMPARE(out.refused, messages.contains(orders::msgRequestExceedsStock()));
}

// Runs of blanks separate words, and no empty words are kept, so text of blanks only gives an
// empty list.
void TestShopLogic::searchWordsSplitOnBlankRuns_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("words");
    QTest::newRow("runs of blanks") << "pen   blue" << QStringList{"pen", "blue"};
    QTest::newRow("leading and trailing") << "  pen " << QStringList{"pen"};
    QTest::newRow("only blanks") << "   " << QStringList();
}

void TestShopLogic::searchWordsSplitOnBlankRuns()
{
    QFETCH(QString, text);
    QFETCH(QStringList, words);
    QCOMPARE(orders::searchWords(text), words);
}

// The expected SKUs are compared as a list, so their order is the order the selection returns
// them; category 1 stands for the pens category created in the test.
void TestShopLogic::searchFindsTheRegionsRowsOnly_data()
{
    QTest::addColumn<QString>("search");
    QTest::addColumn<int>("category");  // 0 none, 1 the first category
    QTest::addColumn<bool>("inStock");
    QTest::addColumn<QStringList>("skus");
    QTest::newRow("nothing") << "" << 0 << false << QStringList{"AB5", "OV1", "OV2", "OV3", "OV4", "OV6"};
    QTest::newRow("one word in names") << "pen" << 0 << false << QStringList{"AB5", "OV2"};
    QTest::newRow("two words, blanks run") << "  pen    BLUE " << 0 << false << QStringList{"OV2"};
    QTest::newRow("word in the SKU") << "ab" << 0 << false << QStringList{"AB5"};
    // The apostrophe is matched literally, finding OV1's name "Mug O'Brien".
    QTest::newRow("apostrophe literally") << "o'brien" << 0 << false << QStringList{"OV1"};
    // Text shaped like a statement finds nothing, and the count of 12 at the end of the test shows
    // that no product row was removed.
    QTest::newRow("hostile text") << "x'); DELETE FROM jos_vm_product; --" << 0 << false << QStringList();
    // A single backslash matches OV6's name "Folder A4\B".
    QTest::newRow("backslash") << "\\" << 0 << false << QStringList{"OV6"};
    // The backslash does not make the percent literal: the percent stays a wildcard, so OV6 still
    // matches.
    QTest::newRow("backslash percent is no literal percent") << "\\%" << 0 << false << QStringList{"OV6"};
    QTest::newRow("escape characters") << "! |" << 0 << false << QStringList();
    // The percent acts as a wildcard, so "100%shirt" matches "100% cotton shirt".
    QTest::newRow("percent keeps its meaning") << "100%shirt" << 0 << false << QStringList{"OV3"};
    // The underscore matches any one character, so "cap_red" matches "Capxred".
    QTest::newRow("underscore keeps its meaning") << "cap_red" << 0 << false << QStringList{"OV4"};
    QTest::newRow("category") << "" << 1 << false << QStringList{"AB5", "OV2"};
    QTest::newRow("category and word") << "red" << 1 << false << QStringList{"AB5"};
    // The stock view drops AB5, which was added with a stock of 0, leaving OV2.
    QTest::newRow("stock view") << "pen" << 0 << true << QStringList{"OV2"};
}

void TestShopLogic::searchFindsTheRegionsRowsOnly()
{
    QFETCH(QString, search);
    QFETCH(int, category);
    QFETCH(bool, inStock);
    QFETCH(QStringList, skus);

    testing::ShopFixture f;
    QVERIFY(f.setUp());
    const int pens = f.addCategory(1, QStringLiteral("Pens"));
    const int other = f.addCategory(1, QStringLiteral("Other"));
    const int theirs = f.addCategory(2, QStringLiteral("Pens"));
    f.addProduct({"OV1", "Mug O'Brien", 1, other});
    // In two categories: one card.
    const int twice = f.addProduct({"OV2", "Pen blue", 1, pens});
    // A second category link for OV2; every expected list still holds OV2 only once.
    f.tdb.insert(QStringLiteral("jos_vm_product_category_xref"),
                 {{QStringLiteral("category_id"), other}, {QStringLiteral("product_id"), twice}});
    f.addProduct({"AB5", "Pen red", 1, pens, 0});
    f.addProduct({"OV3", "100% cotton shirt", 1, other});
    f.addProduct({"OV4", "Capxred", 1, other});
    f.addProduct({"OV6", "Folder A4\\B", 1, other});
    // Category 0 means no link, so OV7 never shows even though its name contains "pen".
    f.addProduct({"OV7", "Pen green, not in a category", 1, 0});
    // Published "N": never listed.
    f.addProduct({"OV8", "Pen unpublished", 1, pens, 10, 1, 1.0, "N"});
    // Inactive here, active elsewhere: picked it could never be added.
    f.addProduct({"OV5", "Pen inactive", 1, pens, 10, 1, 1.0, "Y", 0});
    // OV5 is active only in region 2, so the region-1 selection must not list it.
    f.addProduct({"OV5", "Pen inactive", 2, theirs});
    // The same SKUs and names in the other region never show.
    f.addProduct({"OV2", "Pen blue", 2, theirs});
    f.addProduct({"OV9", "Pen blue of region 2", 2, theirs});
    QVERIFY(f.makeUserSelection());

    // The first read with the category links and every later one without
    // them list the same cards.
    for (const QString &sql : {orders::ShopLogic::standardSelectionSql(), orders::ShopLogic::selectionSql()}) {
        data::Dataset *selection = f.md->dbCartSelection;
        selection->setSql(sql);
        selection->setParam(QStringLiteral("region"), 1);
        selection->open();
        // The filter is set on the opened dataset and cleared again before the next pass reuses
        // the same dataset.
        const orders::SqlCondition c = orders::selectionFilter(search, category == 1 ? pens : 0, inStock);
        selection->setFilter(c.text, c.values);
        QStringList found;
        for (int row = 0; row < selection->rowCount(); ++row)
            found << selection->value(row, selection->fieldIndex(QStringLiteral("product_sku"))).toString();
        QCOMPARE(found, skus);
        selection->setFilter(QString());
    }
    // All 12 inserted product rows remain after every search ran.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product")).toInt(), 12);
}

// Generates a demo tenant from a fixed seed, so its data is the same on every run, loads it, and
// compares the counts for regions 1 to 3, both without and with the stock view.
void TestShopLogic::categoryCountsEqualPlainCountsOnTheDemoTenant()
{
    QTemporaryDir dir;
    const QString sql = dir.filePath(QStringLiteral("demo.sql"));
    QProcess gen;
    gen.start(QStringLiteral(OVREL_BINARY_DIR "/src/ovrel-demogen"),
              {QStringLiteral("--skus"), QStringLiteral("60"), QStringLiteral("--regions"), QStringLiteral("4"),
               QStringLiteral("--orders"), QStringLiteral("12"), QStringLiteral("--seed"), QStringLiteral("5"),
               QStringLiteral("-o"), sql});
    // Gives the generator up to 60 seconds to finish.
    QVERIFY(gen.waitForFinished(60000));
    QCOMPARE(gen.exitCode(), 0);
    testing::TestDatabase tdb;
    OVREL_REQUIRE_DB(tdb);
    QString error;
    QVERIFY2(tdb.loadFile(sql, &error), qPrintable(error));
    auto connection = testing::openConnection(tdb);
    QVERIFY(connection);

    int compared = 0;
    for (int region = 1; region <= 3; ++region) {
        for (const bool inStock : {false, true}) {
            orders::ShopContext ctx;
            ctx.region = region;
            const QHash<int, qint64> counts = orders::ShopLogic(*connection, ctx).categoryCounts(inStock);
            QSqlQuery cats(tdb.db());
            QVERIFY(cats.exec(QStringLiteral("SELECT category_id FROM jos_vm_category WHERE country_id = %1")
                                  .arg(region)));
            while (cats.next()) {
                const int id = cats.value(0).toInt();
                // The plain count of one category, as one statement per category gives it.
                const qint64 plain = tdb.scalar(
                    QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_category_xref x JOIN jos_vm_product p "
                                   "ON p.product_id = x.product_id WHERE p.product_publish = 'Y' AND "
                                   "x.category_id = ? AND p.active = 1") + (inStock ? QStringLiteral(" AND p.product_in_stock > 0") : QString()),
                    {id}).toLongLong();
                // A category missing from the hash counts as 0, so an empty category must also
                // have a plain count of 0.
                QCOMPARE(counts.value(id, 0), plain);
                compared += plain > 0 ? 1 : 0;
            }
        }
    }
    // Makes sure the comparison covered real data: more than 10 category and view pairs with a
    // non-zero count.
    QVERIFY(compared > 10);

    // The demo's limited shopper sees the root and the one category.
    const int limit = tdb.scalar(QStringLiteral("SELECT catagory_id FROM jos_users WHERE username = 'limited'")).toInt();
    QVERIFY(limit > 0);
    orders::ShopContext ctx;
    ctx.region = tdb.scalar(QStringLiteral("SELECT country_id FROM jos_vm_category WHERE category_id = ?"), {limit}).toInt();
    QList<orders::CategoryRow> rows;
    QSqlQuery q(tdb.db());
    QVERIFY(q.exec(QStringLiteral("SELECT category_id, parent_id, category_name FROM jos_vm_category "
                                  "WHERE country_id = %1 ORDER BY list_order").arg(ctx.region)));
    while (q.next())
        rows << orders::CategoryRow{q.value(0).toInt(), q.value(1).toInt(), q.value(2).toString()};
    const QList<orders::CategoryNode> nodes =
        orders::buildCategoryTree(rows, orders::ShopLogic(*connection, ctx).categoryCounts(false), limit);
    // The limited tree holds the "show all" root, filtered by the limit, followed by the limit's
    // own category.
    QCOMPARE(nodes.size(), 2);
    QCOMPARE(nodes.at(0).description, orders::showAllProductsText());
    QCOMPARE(nodes.at(0).filterCategory, limit);
    QCOMPARE(nodes.at(1).key, limit);
}

void TestShopLogic::categoryCountsFromTheRowsEqualTheStatement_data()
{
    QTest::addColumn<bool>("inStock");
    // When set, the first category is the user's limit.
    QTest::addColumn<bool>("limited");  // the user's category limit: the first category
    QTest::newRow("all products") << false << false;
    QTest::newRow("products with stock") << true << false;
    QTest::newRow("category limit") << false << true;
    QTest::newRow("category limit, with stock") << true << true;
}

void TestShopLogic::categoryCountsFromTheRowsEqualTheStatement()
{
    QFETCH(bool, inStock);
    QFETCH(bool, limited);

    testing::ShopFixture f;
    QVERIFY(f.setUp());
    const int pens = f.addCategory(1, QStringLiteral("Pens"));
    // Paper is a child of Pens.
    const int paper = f.addCategory(1, QStringLiteral("Paper"), pens);
    const int empty = f.addCategory(1, QStringLiteral("Empty"));
    const int theirs = f.addCategory(2, QStringLiteral("Pens"));
    // In two categories, and twice in one: each link counts.
    const int both = f.addProduct({"OV1", "Pen and pad", 1, pens});
    // OV1 is linked to Paper twice on top of its Pens link, so Paper counts 3: two OV1 links plus
    // OV3, with or without the stock view.
    for (int category : {paper, paper})
        f.tdb.insert(QStringLiteral("jos_vm_product_category_xref"),
                     {{QStringLiteral("category_id"), category}, {QStringLiteral("product_id"), both}});
    // The fifth field is the stock of 0, so the stock view drops OV2 and Pens counts 1 instead of
    // 2.
    f.addProduct({"OV2", "Pen without stock", 1, pens, 0});
    f.addProduct({"OV3", "Pad", 1, paper});
    // Inactive here, active in region 2: neither a card nor counted.
    f.addProduct({"OV4", "Pen inactive here", 1, pens, 10, 1, 1.0, "Y", 0});
    f.addProduct({"OV4", "Pen inactive here", 2, theirs});
    f.addProduct({"OV5", "Pen unpublished", 1, empty, 10, 1, 1.0, "N"});
    f.addProduct({"OV6", "Pen of region 2", 2, theirs});
    QVERIFY(f.makeUserSelection());

    orders::ShopContext ctx;
    ctx.region = 1;
    ctx.categoryLimit = limited ? pens : 0;
    // The selection as the tab first reads it.
    data::Dataset *selection = f.md->dbCartSelection;
    selection->setSql(orders::ShopLogic::standardSelectionSql());
    const orders::SqlCondition first = orders::selectionFilter(QString(), ctx.categoryLimit, inStock);
    selection->setFilter(first.text, first.values);
    selection->setParam(QStringLiteral("region"), 1);
    selection->open();

    // Counts taken from the opened selection's rows; the test requires a value here and compares
    // it with the statement's counts.
    const std::optional<QHash<int, qint64>> held = orders::categoryCountsOf(*selection, inStock);
    QVERIFY(held);
    QHash<int, qint64> counted = orders::ShopLogic(*f.md->MyConnection, ctx).categoryCounts(inStock);
    // With a limit, only the Pens entry of the statement's counts is compared.
    if (limited)
        counted = {{pens, counted.value(pens)}};
    QHash<int, qint64> expected{{pens, inStock ? 1 : 2}};
    if (!limited)
        expected.insert(paper, 3);
    QCOMPARE(counted, expected);
    QCOMPARE(*held, expected);
    // One card per active product, however many links it has.
    QCOMPARE(selection->rowCount(), limited ? (inStock ? 1 : 2) : (inStock ? 2 : 3));
}

void TestShopLogic::categoryLimitedTreeHoldsRootAndCategory()
{
    const QList<orders::CategoryRow> rows = {
        {1, 0, QStringLiteral("Writing")}, {7, 1, QStringLiteral("Pens")}, {8, 1, QStringLiteral("Empty")},
        {9, 8, QStringLiteral("Orphan")},  {10, 0, QStringLiteral("Print")}};
    // Category 8 has no count and is left out, and so its child 9 loses its parent.
    const QHash<int, qint64> counts = {{1, 3}, {7, 2}, {9, 4}, {10, 5}};

    const QList<orders::CategoryNode> all = orders::buildCategoryTree(rows, counts, 0);
    // Root plus categories 1, 7, 9 and 10.
    QCOMPARE(all.size(), 5);  // the empty category is left out
    QCOMPARE(all.at(0).key, int(orders::CategoryNode::RootKey));
    QCOMPARE(all.at(0).filterCategory, 0);
    // 3 from category 1 plus 5 from category 10; the counts of the child categories 7 and 9 are
    // not added.
    QCOMPARE(all.at(0).items, 8);  // top-level counts only
    QCOMPARE(all.at(1).parentKey, int(orders::CategoryNode::RootKey));
    QCOMPARE(all.at(2).parentKey, 1);
    QCOMPARE(all.at(3).key, 9);
    QCOMPARE(all.at(3).parentKey, int(orders::CategoryNode::NoParent));  // lost its parent row

    // A limit whose id is also a category: root and category stay apart.
    const QList<orders::CategoryNode> limited = orders::buildCategoryTree(rows, counts, 7);
    QCOMPARE(limited.size(), 2);
    QCOMPARE(limited.at(0).description, orders::showAllProductsText());
    QCOMPARE(limited.at(0).filterCategory, 7);
    QVERIFY(limited.at(0).key != limited.at(1).key);
    QCOMPARE(limited.at(1).filterCategory, 7);
    QCOMPARE(orders::selectionFilter(QString(), limited.at(0).filterCategory, false).text,
             QStringLiteral("category_id = 7"));
}

// Picked quantities are written per SKU and summed by pickedTotal.
void TestShopLogic::pickedQuantitiesAndTotal()
{
    testing::ShopFixture f;
    QVERIFY(f.setUp());
    const int cat = f.addCategory(1, QStringLiteral("Pens"));
    f.addProduct({"OV1", "Pen", 1, cat});
    f.addProduct({"OV2", "Pen 2", 1, cat});
    QVERIFY(f.makeUserSelection());
    orders::ShopContext ctx;
    ctx.region = 1;
    orders::ShopLogic logic(*f.md->MyConnection, ctx);
    QCOMPARE(logic.pickedTotal(), 0);
    logic.setPicked(QStringLiteral("OV1"), 4);
    logic.setPicked(QStringLiteral("OV2"), 6);
    logic.setPicked(QStringLiteral("NOPE"), 6);  // cannot be picked: nothing written
    QCOMPARE(logic.pickedTotal(), 10);
    // -1 is the fixture's answer for a SKU with no picked row.
    QCOMPARE(f.picked(QStringLiteral("NOPE")), -1);
    logic.zeroPicked();
    QCOMPARE(logic.pickedTotal(), 0);
}

void TestShopLogic::addingOneProductMakesOrRaisesItsCartLine()
{
    testing::ShopFixture f;
    QVERIFY(f.setUp());
    const int cat = f.addCategory(1, QStringLiteral("Pens"));
    f.addProduct({"OV1", "Pen", 1, cat});
    QVERIFY(f.makeUserSelection());
    orders::ShopContext ctx;
    ctx.region = 1;
    ctx.userId = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"));
    const int other = f.addUser(QStringLiteral("bert"), QStringLiteral("Shopper"));
    orders::ShopLogic logic(*f.md->MyConnection, ctx);
    logic.setPicked(QStringLiteral("OV1"), 2);

    // Adding clears the SKU's picked quantity to 0.
    QCOMPARE(logic.addToCart(QStringLiteral("OV1"), QStringLiteral("Pen"), 2.5, 2), orders::AddOutcome::Added);
    QCOMPARE(f.picked(QStringLiteral("OV1")), 0);
    // A later add keeps the line's first price.
    QCOMPARE(logic.addToCart(QStringLiteral("OV1"), QStringLiteral("Pen"), 9.0, 4), orders::AddOutcome::Added);
    QSqlQuery q(f.tdb.db());
    QVERIFY(q.exec(QStringLiteral("SELECT user_id, description, quantity, item_price, line_price FROM "
                                  "jos_qel_shoppingcart WHERE sku = 'OV1'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), ctx.userId);
    QCOMPARE(q.value(1).toString(), QStringLiteral("Pen"));
    // 2 plus 4 gives 6, at the first price of 2.5, so the line price is 6 x 2.5 = 15.
    QCOMPARE(q.value(2).toInt(), 6);
    QCOMPARE(q.value(3).toDouble(), 2.5);
    QCOMPARE(q.value(4).toDouble(), 15.0);
    QVERIFY(!q.next());
    QCOMPARE(logic.cartLineCount(), 1);

    // A line for another user, which emptyCart must leave in place: only the context user's line
    // is removed, leaving 1 row.
    f.tdb.insert(QStringLiteral("jos_qel_shoppingcart"), {{QStringLiteral("user_id"), other},
                                                          {QStringLiteral("sku"), QStringLiteral("OV1")},
                                                          {QStringLiteral("quantity"), 1}});
    logic.emptyCart();
    QCOMPARE(logic.cartLineCount(), 0);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_shoppingcart")).toInt(), 1);
}

QTEST_GUILESS_MAIN(TestShopLogic)
#include "tst_shoplogic.moc"
