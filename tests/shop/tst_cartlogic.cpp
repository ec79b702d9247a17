/*
 * Drives CartLogic against a real tenant database through CartFixture. It covers adding picks to
 * the cart, quicklists, checking the cart against stock, editing quantities, money precision and
 * the text helpers. Each case builds products, cart lines and picks, and makes one CartLogic call.
 * The callback records, through describe, the short lines it is shown and returns a fixed answer.
 * The test then reads the tables back through the fixture. In the data rows, as their names show,
 * 1 deletes short lines, 2 cancels, 4 changes them to the available quantity, and -1 closes the
 * dialog some other way.
 */
#include "shop/CartLogic.h"

#include "admin/UserAccount.h"
#include "data/Dataset.h"
#include "ui/common/FormatSettings.h"

#include "CartFixture.h"

#include <QtTest>

using orders::CartLogic;
using orders::CartOutcome;
using orders::ShortLine;
using testing::Quantities;

namespace {

// Renders each short line as "SKU requested>available", for example "B 5>3", joined with ", ".
// Each question then compares as one string, so the order of the lines matters.
QString describe(const QList<ShortLine> &lines)
{
    QStringList out;
    for (const ShortLine &l : lines)
        out << QStringLiteral("%1 %2>%3").arg(l.sku).arg(l.requested).arg(l.available);
    return out.join(QStringLiteral(", "));
}

// A fixed US English locale gives a comma for thousands and a point for decimals, whatever locale
// the machine uses.
ui::FormatSettings englishMoney()
{
    ui::FormatSettings fmt;
    fmt.locale = QLocale(QLocale::English, QLocale::UnitedStates);
    return fmt;
}

} // namespace

/// What the shop's cart column writes, on a real tenant database.
class TestCartLogic : public QObject
{
    Q_OBJECT

private slots:
    void addingAnswersShortPicks_data();
    void addingAnswersShortPicks();
    void addingTakesOnlyTheRegionsSellableProducts();
    void addingIsOneUnit_data();
    void addingIsOneUnit();
    void quicklistView_data();
    void quicklistView();
    void cartCheckAnswersShortLines_data();
    void cartCheckAnswersShortLines();
    void cartCheckCountsOneProductOnce_data();
    void cartCheckCountsOneProductOnce();
    void cartCheckRefusesQuantityBelowOne_data();
    void cartCheckRefusesQuantityBelowOne();
    void moneyKeepsFourDecimals();
    void everyRoleButNoStockIsChecked_data();
    void everyRoleButNoStockIsChecked();
    void quantityEdits_data();
    void quantityEdits();
    void minimumOrder_data();
    void minimumOrder();
    void totalText();
};

// Stock is A 10, B 3 and C 0, and the picks are A 4, B 5 and C 2, so only B and C are short. A
// older cart line of A holds 2, which makes 6 once the pick is added.
void TestCartLogic::addingAnswersShortPicks_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<Quantities>("cart");
    QTest::addColumn<Quantities>("picksAfter");

    const Quantities picked{{"A", 4}, {"B", 5}, {"C", 2}};
    const QString short_ = QStringLiteral("B 5>3, C 2>0");
    QTest::newRow("delete short picks") << "Shopper" << 1 << short_ << Quantities{{"A", 6}} << Quantities{};
    // C has no stock: it becomes 0 and adds nothing, never a negative line.
    QTest::newRow("change to available") << "Shopper" << 4 << short_ << Quantities{{"A", 6}, {"B", 3}}
                                         << Quantities{};
    // Cancelling adds nothing: the cart keeps only the older line of A, and every pick stays as it
    // was.
    QTest::newRow("cancel") << "Shopper" << 2 << short_ << Quantities{{"A", 2}} << picked;
    QTest::newRow("dialog closed otherwise") << "Shopper" << -1 << short_ << Quantities{{"A", 2}} << picked;
    // For the NoStock role nothing is asked, and all three picks are added in full, so the cart
    // holds A 2 + 4 = 6, B 5 and C 2.
    QTest::newRow("no stock checks") << "Shopper NoStock" << 2 << QString()
                                     << Quantities{{"A", 6}, {"B", 5}, {"C", 2}} << Quantities{};
}

void TestCartLogic::addingAnswersShortPicks()
{
    QFETCH(QString, role);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(Quantities, cart);
    QFETCH(Quantities, picksAfter);

    testing::CartFixture f;
    QVERIFY(f.setUp(role));
    f.addProduct(QStringLiteral("A"), 3, 10, 2.5);
    f.addProduct(QStringLiteral("B"), 3, 3, 4.0);
    f.addProduct(QStringLiteral("C"), 3, 0, 1.0);
    // The selection is made after the products exist and before the picks, because pick only
    // updates rows the selection already holds.
    f.makeSelection();
    // An older line of A keeps its own item price.
    f.addCartLine(QStringLiteral("A"), 2, 2.0);
    f.pick(QStringLiteral("A"), 4);
    f.pick(QStringLiteral("B"), 5);
    f.pick(QStringLiteral("C"), 2);

    CartLogic logic(*f.md->MyConnection, f.userId, role);
    QStringList questions;
    // Region 3, and quicklist 0 wherever no list takes part. The callback receives the short lines
    // and returns the chosen answer.
    const CartOutcome out = logic.addToShoppingCart(3, 0, [&](const QList<ShortLine> &lines) {
        questions << describe(lines);
        return answer;
    });
    QVERIFY2(!out.failed(), qPrintable(out.message));
    QCOMPARE(questions, asked.isEmpty() ? QStringList() : QStringList{asked});
    QCOMPARE(f.cart(), cart);
    QCOMPARE(f.cartFaults(), QStringList());
    QCOMPARE(f.picks(), picksAfter);
    // The merged line of A keeps the item price 2.0 of the older line, so its value is 6 x 2.0 =
    // 12.0 and not 6 x 2.5 = 15.0.
    if (cart.value(QStringLiteral("A")) == 6)
        QCOMPARE(f.linePrice(QStringLiteral("A")), 12.0);
}

// Only HERE and NOPRICE are in region 3 and published. ELSEWHERE belongs to region 5, and HIDDEN
// is unpublished in region 3. With stock 10 nothing is short, so the answer 2 is never used.
void TestCartLogic::addingTakesOnlyTheRegionsSellableProducts()
{
    testing::CartFixture f;
    QVERIFY(f.setUp());
    f.addProduct(QStringLiteral("HERE"), 3, 10, 1.25);
    f.addProduct(QStringLiteral("ELSEWHERE"), 5, 10, 1.0);
    f.addProduct(QStringLiteral("HIDDEN"), 3, 10, 1.0, true, QStringLiteral("N"));
    f.addProduct(QStringLiteral("HIDDEN"), 5, 10, 1.0);  // keeps the SKU in the selection
    f.addProduct(QStringLiteral("NOPRICE"), 3, 10, QVariant());
    f.makeSelection();
    for (const char *sku : {"HERE", "ELSEWHERE", "HIDDEN", "NOPRICE"})
        f.pick(QLatin1String(sku), 2);

    CartLogic logic(*f.md->MyConnection, f.userId, QStringLiteral("Shopper"));
    const CartOutcome out = logic.addToShoppingCart(3, 0, [](const QList<ShortLine> &) { return 2; });
    QVERIFY2(out.done(), qPrintable(out.message));
    QCOMPARE(f.cart(), (Quantities{{"HERE", 2}, {"NOPRICE", 2}}));
    QCOMPARE(f.cartFaults(), QStringList());
    // The price comes from the product, 2 x 1.25 = 2.5.
    QCOMPARE(f.linePrice(QStringLiteral("HERE")), 2.5);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT description FROM jos_qel_shoppingcart WHERE sku = 'HERE'")).toString(),
             QStringLiteral("Name HERE"));
    // Every pick goes back to 0, also those of other regions.
    QCOMPARE(f.picks(), Quantities());
}

// Each trigger makes the database refuse one step of the add with the message "refused": inserting
// the line of NEW, or deleting the quicklist.
void TestCartLogic::addingIsOneUnit_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::newRow("new line refused")
        << "CREATE TRIGGER refuse_line BEFORE INSERT ON jos_qel_shoppingcart FOR EACH ROW "
           "BEGIN IF NEW.sku = 'NEW' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'; END IF; END";
    QTest::newRow("quicklist removal refused")
        << "CREATE TRIGGER refuse_list BEFORE DELETE ON jos_qel_quicklists FOR EACH ROW "
           "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refused'";
}

// The list is one-use ("N"), so the add also tries to delete it. After the refusal, the cart, its
// line value, the picks and the quicklist with both items must all be as before, and no
// transaction may be left open.
void TestCartLogic::addingIsOneUnit()
{
    QFETCH(QString, trigger);
    testing::CartFixture f;
    QVERIFY(f.setUp());
    f.addProduct(QStringLiteral("OLD"), 3, 10, 2.0);
    f.addProduct(QStringLiteral("NEW"), 3, 10, 3.0);
    f.makeSelection();
    f.addCartLine(QStringLiteral("OLD"), 1, 2.0);
    const int list = f.addQuicklist(QStringLiteral("once"), QStringLiteral("N"),
                                     {{QStringLiteral("OLD"), 4}, {QStringLiteral("NEW"), 1}});
    // exec returns an empty string when the trigger is created without error.
    QCOMPARE(f.tdb.exec(trigger), QString());
    f.pick(QStringLiteral("OLD"), 4);
    f.pick(QStringLiteral("NEW"), 1);

    CartLogic logic(*f.md->MyConnection, f.userId, QStringLiteral("Shopper"));
    const CartOutcome out = logic.addToShoppingCart(3, list, [](const QList<ShortLine> &) { return 2; });
    QVERIFY(out.failed());
    QVERIFY2(out.message.contains(QLatin1String("refused")), qPrintable(out.message));
    QCOMPARE(f.cart(), (Quantities{{"OLD", 1}}));
    QCOMPARE(f.linePrice(QStringLiteral("OLD")), 2.0);
    QCOMPARE(f.picks(), (Quantities{{"OLD", 4}, {"NEW", 1}}));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists WHERE id = ?"), {list}).toInt(), 1);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists_items WHERE id = ?"), {list}).toInt(), 2);
    QVERIFY(!f.md->MyConnection->inTransaction());
}

// A permanent list is kept after adding, and a one-use list is deleted together with its items.
void TestCartLogic::quicklistView_data()
{
    QTest::addColumn<QString>("permanent");
    QTest::addColumn<bool>("kept");
    QTest::newRow("permanent") << "Y" << true;
    QTest::newRow("one use") << "N" << false;
}

// Of the four items only SHOWN is a region-3 product that is active and has a picture. NOPIC has
// no picture, INACTIVE is inactive in region 3, and OTHER exists only in region 5.
void TestCartLogic::quicklistView()
{
    QFETCH(QString, permanent);
    QFETCH(bool, kept);
    testing::CartFixture f;
    QVERIFY(f.setUp());
    f.addProduct(QStringLiteral("SHOWN"), 3, 10, 2.0);
    f.addProduct(QStringLiteral("NOPIC"), 3, 10, 2.0, false);
    f.addProduct(QStringLiteral("INACTIVE"), 3, 10, 2.0, true, QStringLiteral("Y"), 0);
    f.addProduct(QStringLiteral("INACTIVE"), 5, 10, 2.0);
    f.addProduct(QStringLiteral("OTHER"), 5, 10, 2.0);
    f.makeSelection();
    const int list = f.addQuicklist(QStringLiteral("weekly"), permanent,
                                    {{QStringLiteral("SHOWN"), 5}, {QStringLiteral("NOPIC"), 3},
                                     {QStringLiteral("INACTIVE"), 2}, {QStringLiteral("OTHER"), 1}});
    const int otherList = f.addQuicklist(QStringLiteral("other"), QStringLiteral("N"), {{QStringLiteral("SHOWN"), 1}});

    CartLogic logic(*f.md->MyConnection, f.userId, QStringLiteral("Shopper"));
    QVERIFY(logic.copyQuicklistPicks(list, 3).done());
    // Only what the view lists is picked.
    QCOMPARE(f.picks(), (Quantities{{"SHOWN", 5}}));
    // The cart selection dataset, opened with the quicklist SQL, must list the same single row
    // that was picked.
    data::Dataset &selection = *f.md->dbCartSelection;
    selection.setSql(orders::quicklistSelectionSql());
    selection.setParam(QStringLiteral("region"), 3);
    selection.setParam(QStringLiteral("quicklist"), list);
    selection.open();
    QCOMPARE(selection.rowCount(), 1);
    QCOMPARE(selection.value(QStringLiteral("product_sku")).toString(), QStringLiteral("SHOWN"));
    QCOMPARE(selection.value(QStringLiteral("quantity")).toLongLong(), 5);

    const CartOutcome out = logic.addToShoppingCart(3, list, [](const QList<ShortLine> &) { return 2; });
    QVERIFY2(out.done(), qPrintable(out.message));
    // quicklistConsumed reports whether the list was deleted, which happens only for the one-use
    // list.
    QCOMPARE(out.quicklistConsumed, !kept);
    QCOMPARE(f.cart(), (Quantities{{"SHOWN", 5}}));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists WHERE id = ?"), {list}).toInt(),
             kept ? 1 : 0);
    // A kept list keeps all four items, including those that were never picked.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists_items WHERE id = ?"), {list}).toInt(),
             kept ? 4 : 0);
    // Consumed by its own id: the user's other one-use list stays.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists_items WHERE id = ?"), {otherList}).toInt(), 1);
}

// Stock is SHORT 3 against 5 in the cart. INACTIVE, UNPUBLISHED and ELSEWHERE, which is in region
// 5, count as 0 available. FINE holds 2 of a stock of 5 and is never short.
void TestCartLogic::cartCheckAnswersShortLines_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<Quantities>("cart");
    QTest::addColumn<bool>("goesOn");

    const Quantities all{{"SHORT", 5}, {"INACTIVE", 2}, {"UNPUBLISHED", 1}, {"FINE", 2}, {"ELSEWHERE", 2}};
    // The cart's lines in SKU order: the table keeps no order of its own.
    const QString short_ = QStringLiteral("ELSEWHERE 2>0, INACTIVE 2>0, SHORT 5>3, UNPUBLISHED 1>0");
    QTest::newRow("delete") << "Shopper" << 1 << short_ << Quantities{{"FINE", 2}} << true;
    // Changing lowers SHORT to 3 and drops every line with 0 available. Cancelling keeps the whole
    // cart and does not go on.
    QTest::newRow("change") << "Shopper" << 4 << short_ << Quantities{{"SHORT", 3}, {"FINE", 2}} << true;
    QTest::newRow("cancel") << "Shopper" << 2 << short_ << all << false;
    QTest::newRow("manager checked too") << "Manager" << 4 << short_ << Quantities{{"SHORT", 3}, {"FINE", 2}} << true;
    // The NoStock role asks nothing, leaves the cart as it is and goes on.
    QTest::newRow("no stock checks") << "Shopper NoStock" << 1 << QString() << all << true;
}

void TestCartLogic::cartCheckAnswersShortLines()
{
    QFETCH(QString, role);
    QFETCH(int, answer);
    QFETCH(QString, asked);
    QFETCH(Quantities, cart);
    QFETCH(bool, goesOn);

    testing::CartFixture f;
    QVERIFY(f.setUp(role));
    f.addProduct(QStringLiteral("SHORT"), 3, 3, 2.5);
    f.addProduct(QStringLiteral("INACTIVE"), 3, 10, 1.0, true, QStringLiteral("Y"), 0);
    f.addProduct(QStringLiteral("UNPUBLISHED"), 3, 10, 1.0, true, QStringLiteral("N"));
    f.addProduct(QStringLiteral("FINE"), 3, 5, 1.0);
    f.addProduct(QStringLiteral("ELSEWHERE"), 5, 50, 1.0);
    f.addCartLine(QStringLiteral("SHORT"), 5, 2.5);
    f.addCartLine(QStringLiteral("INACTIVE"), 2, 1.0);
    f.addCartLine(QStringLiteral("UNPUBLISHED"), 1, 1.0);
    f.addCartLine(QStringLiteral("FINE"), 2, 1.0);
    f.addCartLine(QStringLiteral("ELSEWHERE"), 2, 1.0);
    const int other =
        int(f.tdb.insert(QStringLiteral("jos_users"), {{QStringLiteral("username"), QStringLiteral("other")}}));
    // Another user's line of SHORT with quantity 9 must not be counted in this user's check and
    // must not be changed.
    f.addCartLine(QStringLiteral("SHORT"), 9, 2.5, other);

    CartLogic logic(*f.md->MyConnection, f.userId, role);
    QStringList questions;
    const orders::CartCheck check = logic.checkShoppingCart(3, [&](const QList<ShortLine> &lines) {
        questions << describe(lines);
        return answer;
    });
    QVERIFY2(!check.outcome.failed(), qPrintable(check.outcome.message));
    QCOMPARE(questions, asked.isEmpty() ? QStringList() : QStringList{asked});
    // goesOn holds exactly when the outcome is Done.
    QCOMPARE(check.outcome.kind == CartOutcome::Kind::Done, goesOn);
    QCOMPARE(f.cart(), cart);
    QCOMPARE(f.cartFaults(), QStringList());
    if (goesOn) {
        QVERIFY(!check.cartEmpty);
        // The reported total must equal the sum of the remaining line values, for example 7.5 +
        // 2.0 = 9.5 after "change".
        double total = 0;
        for (auto it = cart.cbegin(); it != cart.cend(); ++it)
            total += f.linePrice(it.key());
        QCOMPARE(check.total.toDouble(), total);
    }
    if (cart.value(QStringLiteral("SHORT")) == 3)
        QCOMPARE(f.linePrice(QStringLiteral("SHORT")), 7.5);
    // Another user's line of the same SKU is not this cart's line.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT quantity FROM jos_qel_shoppingcart WHERE user_id = ?"), {other})
                 .toInt(),
             9);
}

// The second line uses the same SKU, or the same SKU in other letter case. Lowering leaves a
// single line of 1, and deleting leaves no line at all.
void TestCartLogic::cartCheckCountsOneProductOnce_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<int>("answer");
    QTest::addColumn<Quantities>("cart");
    QTest::newRow("same SKU twice, lowered") << "OV10005" << 4 << Quantities{{"OV10005", 1}};
    QTest::newRow("other letter case, lowered") << "ov10005" << 4 << Quantities{{"OV10005", 1}};
    QTest::newRow("other letter case, deleted") << "ov10005" << 1 << Quantities{};
}

void TestCartLogic::cartCheckCountsOneProductOnce()
{
    QFETCH(QString, second);
    QFETCH(int, answer);
    QFETCH(Quantities, cart);
    testing::CartFixture f;
    QVERIFY(f.setUp());
    f.addProduct(QStringLiteral("OV10005"), 3, 1, 3.0);
    f.addCartLine(QStringLiteral("OV10005"), 1, 3.0);
    f.addCartLine(second, 1, 3.0);
    CartLogic logic(*f.md->MyConnection, f.userId, QStringLiteral("Shopper"));
    QStringList questions;
    const orders::CartCheck check = logic.checkShoppingCart(3, [&](const QList<ShortLine> &lines) {
        questions << describe(lines);
        return answer;
    });
    QVERIFY2(!check.outcome.failed(), qPrintable(check.outcome.message));
    // Both lines draw on the one product row: 2 asked of a stock of 1.
    QCOMPARE(questions, QStringList{QStringLiteral("OV10005 2>1")});
    // Only this user has lines here, so summing and counting over the whole table checks the one
    // cart.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM jos_qel_shoppingcart")).toInt(),
             int(cart.value(QStringLiteral("OV10005"))));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_shoppingcart")).toInt(), cart.isEmpty() ? 0 : 1);
    QCOMPARE(f.cartFaults(), QStringList());
}

// A line quantity below 1 makes the check fail before any question is asked, for the NoStock role
// too.
void TestCartLogic::cartCheckRefusesQuantityBelowOne_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("quantity");
    QTest::newRow("zero") << "Shopper" << 0;
    QTest::newRow("negative") << "Shopper" << -2;
    QTest::newRow("negative, no stock checks") << "Shopper NoStock" << -2;
}

void TestCartLogic::cartCheckRefusesQuantityBelowOne()
{
    QFETCH(QString, role);
    QFETCH(int, quantity);
    testing::CartFixture f;
    QVERIFY(f.setUp(role));
    f.addProduct(QStringLiteral("A"), 3, 10, 1.0);
    f.addProduct(QStringLiteral("B"), 3, 10, 1.0);
    f.addCartLine(QStringLiteral("A"), 2, 1.0);
    f.addCartLine(QStringLiteral("B"), quantity, 1.0);
    CartLogic logic(*f.md->MyConnection, f.userId, role);
    int asked = 0;
    const orders::CartCheck check = logic.checkShoppingCart(3, [&](const QList<ShortLine> &) {
        ++asked;
        return int(orders::DeleteShortLines);
    });
    QVERIFY(check.outcome.failed());
    // The message must be exactly the helper's text for SKU B and its quantity. A 0 or negative
    // quantity is stored as entered.
    QCOMPARE(check.outcome.message, orders::quantityBelowOneText(QStringLiteral("B"), quantity));
    QCOMPARE(asked, 0);
    // The cart is left exactly as it was, including the bad line.
    QCOMPARE(f.cart(), (Quantities{{"A", 2}, {"B", quantity}}));
}

void TestCartLogic::moneyKeepsFourDecimals()
{
    testing::CartFixture f;
    QVERIFY(f.setUp());
    // 12 x 8.3 and 0.1 + 0.2 in binary fractions are 99.60000000000001 and 0.30000000000000004.
    f.addProduct(QStringLiteral("A"), 3, 100, 8.3);
    f.addProduct(QStringLiteral("B"), 3, 100, 0.1);
    f.addProduct(QStringLiteral("C"), 3, 100, 0.2);
    f.makeSelection();
    f.pick(QStringLiteral("A"), 12);
    f.pick(QStringLiteral("B"), 1);
    f.pick(QStringLiteral("C"), 1);
    CartLogic logic(*f.md->MyConnection, f.userId, QStringLiteral("Shopper"));
    // No callback is passed, since a stock of 100 leaves nothing short.
    QVERIFY(logic.addToShoppingCart(3, 0, {}).done());
    // Compares with == rather than a fuzzy check, and prints 17 significant digits on failure so a
    // tail such as ...01 shows.
    auto exactly = [](double got, double want) {
        QVERIFY2(got == want, qPrintable(QString::number(got, 'g', 17)));
    };
    // The line must be the double nearest 99.6, and the total 99.6 + 0.1 + 0.2 the double nearest
    // 99.9, from the cart total, from the check and from the cart value query alike.
    exactly(f.linePrice(QStringLiteral("A")), 99.6);
    exactly(logic.cartTotal().toDouble(), 99.9);
    exactly(logic.checkShoppingCart(3, {}).total.toDouble(), 99.9);
    f.md->qryCartValue->setParamAndRequery(QStringLiteral("user"), f.userId);
    exactly(f.md->qryCartValue->value(QStringLiteral("Totaal")).toDouble(), 99.9);

    // Adding to a line keeps it too.
    f.pick(QStringLiteral("A"), 12);
    QVERIFY(logic.addToShoppingCart(3, 0, {}).done());
    exactly(f.linePrice(QStringLiteral("A")), 199.2);
}

// One row for each role that admin::roles() lists. Only "Shopper NoStock" is expected to skip the
// stock check.
void TestCartLogic::everyRoleButNoStockIsChecked_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<bool>("checked");
    for (const QString &role : admin::roles())
        QTest::newRow(qPrintable(role)) << role << (role != QLatin1String("Shopper NoStock"));
}

// The stock is 1 against a cart line of 2 and a pick of 3, so both the add and the check are
// short. Cancelling each time gives two questions and leaves the cart at 2. Without checks the add
// merges 2 + 3 = 5 and nothing is asked.
void TestCartLogic::everyRoleButNoStockIsChecked()
{
    QFETCH(QString, role);
    QFETCH(bool, checked);
    testing::CartFixture f;
    QVERIFY(f.setUp(role));
    f.addProduct(QStringLiteral("A"), 3, 1, 1.0);
    f.makeSelection();
    f.addCartLine(QStringLiteral("A"), 2, 1.0);
    f.pick(QStringLiteral("A"), 3);
    CartLogic logic(*f.md->MyConnection, f.userId, role);
    int asked = 0;
    const auto ask = [&](const QList<ShortLine> &) {
        ++asked;
        return int(orders::CancelStockAnswer);
    };
    // The outcomes are ignored: only the number of questions and the cart are checked.
    logic.addToShoppingCart(3, 0, ask);
    logic.checkShoppingCart(3, ask);
    QCOMPARE(asked, checked ? 2 : 0);
    QCOMPARE(f.cart(), (Quantities{{"A", checked ? 2 : 5}}));
}

// A step adds its value and a typed value replaces the quantity. A result below 1 becomes 1 and
// sets raisedToOne, as in 1 - 1 or a typed 0 or -4. Both roles expect the same results.
void TestCartLogic::quantityEdits_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("edit");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("quantity");
    QTest::addColumn<bool>("raised");

    for (const char *role : {"Shopper", "Shopper NoStock"}) {
        const QString r = QLatin1String(role);
        QTest::addRow("%s plus", role) << r << 3 << "step" << 1 << 4 << false;
        QTest::addRow("%s minus", role) << r << 3 << "step" << -1 << 2 << false;
        QTest::addRow("%s minus at 1", role) << r << 1 << "step" << -1 << 1 << true;
        QTest::addRow("%s typed 0", role) << r << 3 << "type" << 0 << 1 << true;
        QTest::addRow("%s typed 1", role) << r << 3 << "type" << 1 << 1 << false;
        QTest::addRow("%s typed negative", role) << r << 3 << "type" << -4 << 1 << true;
        // The stock is held against the cart by "Next", not by the editor.
        QTest::addRow("%s typed above stock", role) << r << 3 << "type" << 25 << 25 << false;
        QTest::addRow("%s plus above stock", role) << r << 10 << "step" << 1 << 11 << false;
    }
}

void TestCartLogic::quantityEdits()
{
    QFETCH(QString, role);
    QFETCH(int, start);
    QFETCH(QString, edit);
    QFETCH(int, value);
    QFETCH(int, quantity);
    QFETCH(bool, raised);

    testing::CartFixture f;
    QVERIFY(f.setUp(role));
    f.addProduct(QStringLiteral("A"), 3, 10, 2.5);
    f.addCartLine(QStringLiteral("A"), start, 2.5);
    // Line B has no product row. It must stay at 7 whatever happens to line A.
    f.addCartLine(QStringLiteral("B"), 7, 1.0);
    // The line is the user's row of the SKU: another user's line of it stays.
    const int other =
        int(f.tdb.insert(QStringLiteral("jos_users"), {{QStringLiteral("username"), QStringLiteral("other")}}));
    f.addCartLine(QStringLiteral("A"), 5, 2.5, other);

    CartLogic logic(*f.md->MyConnection, f.userId, role);
    // The line is addressed by its SKU and changes only the current user's row.
    const QString line = QStringLiteral("A");
    const orders::QuantityEdit result = edit == QLatin1String("step") ? logic.stepQuantity(line, value)
                                                                      : logic.setQuantity(line, value);
    QVERIFY2(!result.outcome.failed(), qPrintable(result.outcome.message));
    QCOMPARE(result.quantity, quantity);
    QCOMPARE(result.raisedToOne, raised);
    QCOMPARE(f.cart(), (Quantities{{"A", quantity}, {"B", 7}}));
    // The line value follows the new quantity, for example 4 x 2.5 = 10.0.
    QCOMPARE(f.linePrice(QStringLiteral("A")), quantity * 2.5);
    QCOMPARE(f.cartFaults(), QStringList());
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT quantity FROM jos_qel_shoppingcart WHERE user_id = ?"), {other})
                 .toInt(),
             5);
}

// The question is due only when the total is strictly below the minimum: 50 against 50 asks
// nothing, and a null or empty minimum never asks.
void TestCartLogic::minimumOrder_data()
{
    QTest::addColumn<QVariant>("minimum");
    QTest::addColumn<double>("total");
    QTest::addColumn<bool>("asked");
    QTest::newRow("below") << QVariant(50.0) << 40.0 << true;
    QTest::newRow("equal") << QVariant(50.0) << 50.0 << false;
    QTest::newRow("above") << QVariant(50.0) << 60.0 << false;
    QTest::newRow("empty") << QVariant() << 0.0 << false;
    QTest::newRow("blank") << QVariant(QString()) << 10.0 << false;
}

void TestCartLogic::minimumOrder()
{
    QFETCH(QVariant, minimum);
    QFETCH(double, total);
    QFETCH(bool, asked);
    QCOMPARE(orders::belowMinimumOrder(minimum, total), asked);
    // With the US English settings, 50 is shown as "€ 50.00" and 7.5 as "€ 7.50" inside the fixed
    // question text.
    QCOMPARE(orders::minimumOrderQuestion(50, 7.5, englishMoney()),
             QStringLiteral("Your order is below the minimumorder amount (\u20AC 50.00), a subcharge of \u20AC 7.50 "
                            "will be added. Do you want to proceed or continue shopping ?"));
}

void TestCartLogic::totalText()
{
    // A null total gives only the label "Total Value". A number gives "Total value : " followed by
    // the amount with a comma for thousands: 1234.5 becomes € 1,234.50.
    QCOMPARE(orders::cartTotalText(QVariant(), englishMoney()), QStringLiteral("Total Value"));
    QCOMPARE(orders::cartTotalText(1234.5, englishMoney()), QStringLiteral("Total value : \u20AC 1,234.50"));
}

// The GUI-less main is enough here, because no case shows a widget.
QTEST_GUILESS_MAIN(TestCartLogic)
#include "tst_cartlogic.moc"
