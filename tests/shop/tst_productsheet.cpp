/*
 * Tests the product sheet. readProductSheet loads one product row, found by an id string, into
 * ProductSheetData. TdlgProductDetail::fill then puts that data on the widgets, together with the
 * free-field captions, a hide-prices flag and a placeholder pixmap. A third slot checks that only
 * a plain existing id finds a row. It also checks that ShowProductDetail, with a shopper logged
 * in, goes through the fixture's prompt hook.
 */
#include "shop/ProductSheet.h"

#include "ShopFixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

/// The product sheet: what it reads and how it shows it.
class TestProductSheet : public QObject
{
    Q_OBJECT

private slots:
    void showsTheRowOfItsId_data();
    void showsTheRowOfItsId();
    void freeFieldsFollowTheirCaptions();
    void openedFromAnywhereShowsTheSameSheet();
};

void TestProductSheet::showsTheRowOfItsId_data()
{
    QTest::addColumn<QVariant>("price");
    QTest::addColumn<bool>("picture");
    QTest::addColumn<bool>("hidePrices");
    QTest::addColumn<QString>("priceLine");
    // The price line uses the euro sign and two decimals with no grouping, so 1234.5 shows as
    // 1234.50. A price of 0, a null price and the hide option each hide the line.
    QTest::newRow("price with two decimals") << QVariant(12.5) << true << false << QStringLiteral("Price per piece : \u20AC 12.50");
    QTest::newRow("no thousands separator") << QVariant(1234.5) << false << false << QStringLiteral("Price per piece : \u20AC 1234.50");
    QTest::newRow("price 0 shows no line") << QVariant(0.0) << false << false << QString();
    QTest::newRow("no price row") << QVariant() << false << false << QString();
    QTest::newRow("prices hidden by option") << QVariant(12.5) << true << true << QString();
}

void TestProductSheet::showsTheRowOfItsId()
{
    QFETCH(QVariant, price);
    QFETCH(bool, picture);
    QFETCH(bool, hidePrices);
    QFETCH(QString, priceLine);
    testing::ShopFixture f;
    QVERIFY(f.setUp());
    // This first product shares the SKU OV1, so the sheet must read the row of the given id, not
    // the first row with that SKU.
    f.addProduct({"OV1", "Pen blue", 2});
    const int id = f.addProduct({"OV1", "Pen blue of region 1", 1, 0, 10, 1, price, "Y", 1, picture});
    // This gives the long text for cxMemo1, and the second free field appears in grid row 1.
    f.tdb.exec(QStringLiteral("UPDATE jos_vm_product SET product_desc = 'Long text', Vrijveld2 = 'Blue ink' "
                              "WHERE product_id = ?"), {id});

    const orders::ProductSheetData data = orders::readProductSheet(*f.md, QString::number(id));
    QVERIFY(data.found);
    orders::TdlgProductDetail sheet;
    QPixmap placeholder(8, 8);
    placeholder.fill(Qt::gray);
    // The captions are empty for field 1 and "Ink" for field 2; a small grey pixmap stands in when
    // there is no picture.
    sheet.fill(data, {QString(), QStringLiteral("Ink")}, hidePrices, placeholder);
    QCOMPARE(sheet.cxDBLabel1->text(), QStringLiteral("OV1"));
    QCOMPARE(sheet.cxDBLabel2->text(), QStringLiteral("Pen blue of region 1"));
    QCOMPARE(sheet.cxDBMemo1->toPlainText(), QStringLiteral("Pen blue of region 1 (short)"));
    QCOMPARE(sheet.cxMemo1->toPlainText(), QStringLiteral("Long text"));
    QCOMPARE(sheet.cxDBVerticalGrid1->item(1, 0)->text(), QStringLiteral("Blue ink"));
    // The picture flag decides which one of ProductGraphic and NoProduct is visible.
    QCOMPARE(sheet.ProductGraphic->isHidden(), !picture);
    QCOMPARE(sheet.NoProduct->isHidden(), picture);
    // The price label is visible exactly when the row expects a price line.
    QCOMPARE(!sheet.lblPrice->isHidden(), !priceLine.isEmpty());
    if (!priceLine.isEmpty())
        QCOMPARE(sheet.lblPrice->text(), priceLine);
}

void TestProductSheet::freeFieldsFollowTheirCaptions()
{
    // Eight captions for the eight free fields. Captions that are empty or only blanks count as
    // missing, so only "Colour" at index 1 and " Size" at index 6 remain.
    const QStringList captions = {QString(), QStringLiteral("Colour"), QStringLiteral("   "), QString(),
                                  QString(), QString(), QStringLiteral(" Size"), QString()};
    // shownFreeFields gives one-based field numbers: index 1 becomes 2 and index 6 becomes 7.
    QCOMPARE(orders::shownFreeFields(captions), (QList<int>{2, 7}));
    orders::TdlgProductDetail sheet;
    // fill gets default-built data, which stands for a product that was not found.
    sheet.fill({}, captions, false, {});
    for (int row = 0; row < 8; ++row)
        QCOMPARE(sheet.cxDBVerticalGrid1->isRowHidden(row), row != 1 && row != 6);
    // The caption is used untrimmed as the row header.
    QCOMPARE(sheet.cxDBVerticalGrid1->verticalHeaderItem(6)->text(), QStringLiteral(" Size"));
    // Nothing found: empty texts, the placeholder, no price.
    QVERIFY(sheet.cxDBLabel1->text().isEmpty());
    QVERIFY(sheet.ProductGraphic->isHidden());
    QVERIFY(!sheet.NoProduct->isHidden());
    QVERIFY(sheet.lblPrice->isHidden());
}

void TestProductSheet::openedFromAnywhereShowsTheSameSheet()
{
    testing::ShopFixture f;
    QVERIFY(f.setUp());
    const int id = f.addProduct({"OV5", "Mug", 1});
    // A non-numeric id, an id followed by extra SQL text, and an unknown id all give found ==
    // false.
    QCOMPARE(orders::readProductSheet(*f.md, QStringLiteral("x")).found, false);
    QCOMPARE(orders::readProductSheet(*f.md, QStringLiteral("%1 OR 1=1").arg(id)).found, false);
    QCOMPARE(orders::readProductSheet(*f.md, QString::number(id + 100)).found, false);

    f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"));
    f.addParameters(1);
    f.logIn(QStringLiteral("anna"));
    // With a shopper logged in, the sheet goes through the prompt hook: kind productDetail, the
    // SKU as text and a single OK choice.
    orders::ShowProductDetail(nullptr, QString::number(id));
    QCOMPARE(f.prompts.size(), 1);
    QCOMPARE(f.prompts.at(0).kind, QStringLiteral("productDetail"));
    QCOMPARE(f.prompts.at(0).text, QStringLiteral("OV5"));
    QCOMPARE(f.prompts.at(0).choices, QStringList{QStringLiteral("OK")});
}

QTEST_MAIN(TestProductSheet)
#include "tst_productsheet.moc"
