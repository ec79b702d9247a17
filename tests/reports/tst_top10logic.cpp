/*
 * Checks the product ranking of Top10Logic against a real test tenant built by ReportsFixture.
 * Each test logs a user in, adds orders and lines, then opens a Top10Logic through ranking(),
 * which pins the clock so the period ends at a known second. The helper rows() flattens the
 * ranking dataset into a map keyed by SKU, so the tests compare contents without depending on row
 * order. The tests cover which lines are counted, the period starts, the end fixed at opening, the
 * chain of sort choices, the region box and the product id lookup.
 */
#include "data/Dataset.h"
#include "reports/Top10Logic.h"

#include "ReportsFixture.h"

#include <QtTest>

#include <numeric>

using reports::RegionBoxEntry;
using reports::Top10Logic;
using testing::ReportsFixture;

namespace {

// Fixed clock for every test. Because ranking() passes it in, the period end does not depend on
// when the test runs.
const QDateTime Now(QDate(2026, 7, 31), QTime(15, 30));

// Builds the logic on the fixture's data module and user. The lambda captures `now` by value, so
// each call returns the same instant and the end cannot move.
std::unique_ptr<Top10Logic> ranking(ReportsFixture &f, const QDateTime &now = Now)
{
    return std::make_unique<Top10Logic>(*f.md, f.user(), [now] { return now; });
}

/// sku -> "orders/quantity/total" for every row of the ranking.
QMap<QString, QString> rows(const Top10Logic &logic)
{
    // QMap keeps its keys sorted by SKU, so keys() gives the same list whatever order the rows
    // arrive in. If two rows share a SKU, the later one replaces the earlier.
    QMap<QString, QString> out;
    // The totals go through arg(double), so a value of 60.0 prints as "60" and 12.5 as "12.5". The
    // expected strings rely on this.
    const data::Dataset &ds = *logic.dbTop10();
    for (int r = 0; r < ds.rowCount(); ++r)
        out.insert(ds.value(r, ds.fieldIndex(QStringLiteral("order_item_sku"))).toString(),
                   QStringLiteral("%1/%2/%3")
                       .arg(ds.value(r, ds.fieldIndex(QStringLiteral("orders"))).toInt())
                       .arg(ds.value(r, ds.fieldIndex(QStringLiteral("quantity"))).toInt())
                       .arg(ds.value(r, ds.fieldIndex(QStringLiteral("total"))).toDouble()));
    return out;
}

} // namespace

/// The product ranking on a real tenant: which lines count, the periods,
/// the fixed end, the sort chain and the region box.
class TestTop10Logic : public QObject
{
    Q_OBJECT

private slots:
    void countsShippedLinesInsideWindow();
    // Qt Test runs periodBegin once for each row that this data function adds.
    void periodBegin_data();
    void periodBegin();
    void lineShippedAfterOpeningIsAbsent();
    void sortChain_data();
    void sortChain();
    void regionBox_data();
    void regionBox();
    void regionChoicesNarrowTheLines();
    void productIdForTheSheet();
};

void TestTop10Logic::countsShippedLinesInsideWindow()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("boss"), 0);
    const QDateTime begin(Now.date().addDays(-30), QTime(0, 0));
    const int order = f.addOrder(me, 3);
    // Both ends count; a second outside does not.
    f.addLine(order, QStringLiteral("A"), 2, QStringLiteral("S"), begin);
    f.addLine(order, QStringLiteral("A"), 3, QStringLiteral("S"), Now);
    f.addLine(order, QStringLiteral("A"), 50, QStringLiteral("S"), begin.addSecs(-1));
    f.addLine(order, QStringLiteral("A"), 50, QStringLiteral("S"), Now.addSecs(1));
    // Only the shipped letter, in its exact case.
    for (const char *status : {"s", "P", "X", "R"})
        f.addLine(order, QStringLiteral("B"), 7, QString::fromLatin1(status), Now.addDays(-1));
    f.addLine(order, QStringLiteral("C"), 1, QStringLiteral("S"), Now.addDays(-2), 10.0);
    // The line's own status counts, not the order's.
    const int cancelled = f.addOrder(me, 7, QStringLiteral("X"));
    f.addLine(cancelled, QStringLiteral("C"), 5, QStringLiteral("S"), Now.addDays(-3), 10.0);

    auto logic = ranking(f);
    logic->open();
    QCOMPARE(logic->begin(), data::localUnixTime(begin));
    QCOMPARE(logic->end(), data::localUnixTime(Now));
    // A SKU on two lines of one order counts two orders.
    QCOMPARE(rows(*logic), (QMap<QString, QString>{{"A", "2/5/12.5"}, {"C", "2/6/60"}}));
    // Largest quantity first as read, named after its lines.
    QCOMPARE(f.column(*logic->dbTop10(), QStringLiteral("name")).first().toString(), QStringLiteral("C name"));
}

void TestTop10Logic::periodBegin_data()
{
    QTest::addColumn<QString>("period");
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("begin");

    QTest::newRow("30 days") << "Last 30 days" << QDate(2026, 7, 31) << QDate(2026, 7, 1);
    // 90 days back runs 30 days into the previous month, then 31 and 29 more, so it ends on the
    // 2nd.
    QTest::newRow("90 days") << "Last 90 days" << QDate(2026, 7, 31) << QDate(2026, 5, 2);
    // 365 days, not the calendar year: across 29 February it ends a day later.
    QTest::newRow("last year over a leap day") << "Last year" << QDate(2028, 3, 1) << QDate(2027, 3, 2);
    QTest::newRow("last year") << "Last year" << QDate(2026, 7, 31) << QDate(2025, 7, 31);
}

void TestTop10Logic::periodBegin()
{
    QFETCH(QString, period);
    QFETCH(QDate, today);
    QFETCH(QDate, begin);

    const auto seconds = reports::periodBegin(period, today);
    QVERIFY(seconds);
    QCOMPARE(*seconds, data::localUnixTime(QDateTime(begin, QTime(0, 0))));
    QVERIFY(!reports::periodBegin(QStringLiteral("Last week"), today));

    // On the tenant: the first second of the period counts, the one before not.
    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("boss"), 0);
    const int order = f.addOrder(me, 3);
    const QDateTime first(begin, QTime(0, 0));
    f.addLine(order, QStringLiteral("IN"), 1, QStringLiteral("S"), first);
    f.addLine(order, QStringLiteral("OUT"), 1, QStringLiteral("S"), first.addSecs(-1));
    // The clock reads noon, which shows that begin is still midnight of the start day and not the
    // current time of day shifted back.
    auto logic = ranking(f, QDateTime(today, QTime(12, 0)));
    logic->open();
    // A known period text returns true and reruns the query, so only the line shipped exactly at
    // the first second remains.
    QVERIFY(logic->choosePeriod(period));
    QCOMPARE(rows(*logic).keys(), QStringList{"IN"});
    // Another text leaves BEGIN as it is.
    QVERIFY(!logic->choosePeriod(QStringLiteral("Last week")));
    QCOMPARE(logic->begin(), data::localUnixTime(first));
}

void TestTop10Logic::lineShippedAfterOpeningIsAbsent()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("boss"), 0);
    const int order = f.addOrder(me, 3);
    f.addLine(order, QStringLiteral("EARLY"), 1, QStringLiteral("S"), Now.addSecs(-60));
    // The clock is captured by reference so the test can move it after opening.
    QDateTime clock = Now;
    Top10Logic logic(*f.md, f.user(), [&clock] { return clock; });
    logic.open();

    // The clock moves an hour ahead after open(). The LATE line falls inside that hour, but the
    // end was fixed when the logic opened and choosePeriod does not read the clock again.
    clock = Now.addSecs(3600);
    f.addLine(order, QStringLiteral("LATE"), 1, QStringLiteral("S"), Now.addSecs(60));
    QVERIFY(logic.choosePeriod(QStringLiteral("Last 90 days")));
    QCOMPARE(rows(logic).keys(), QStringList{"EARLY"});
    QCOMPARE(logic.end(), data::localUnixTime(Now));
}

void TestTop10Logic::sortChain_data()
{
    QTest::addColumn<QStringList>("choices");
    QTest::addColumn<QStringList>("expected");

    // quantity / orders / value / name by SKU: A 10/1/5 zz, B 10/3/30 yy, C 4/3/40 xx, D 10/2/20 ww
    QTest::newRow("orders, then quantity first") << QStringList{"Number of Orders", "Quantity sold"}
                                                 << QStringList{"B", "D", "A", "C"};
    // The most recent choice is the first sort key and earlier choices break ties. Orders ties B
    // and C at 3; quantity then puts B (10) before C (4); D (2 orders) and A (1) follow.
    QTest::newRow("chosen again moves to the front")
        << QStringList{"Number of Orders", "Quantity sold", "Number of Orders"} << QStringList{"B", "C", "D", "A"};
    // By value: C 40, B 30, D 20, A 5.
    QTest::newRow("value") << QStringList{"Value sold"} << QStringList{"C", "B", "D", "A"};
    // Orders is now the first key. The tie between B and C at 3 orders is broken by value, C 40
    // before B 30.
    QTest::newRow("value, then orders first") << QStringList{"Value sold", "Number of Orders"}
                                              << QStringList{"C", "B", "D", "A"};
    QTest::newRow("name ascending") << QStringList{"Product Name"} << QStringList{"D", "C", "B", "A"};
    QTest::newRow("SKU ascending") << QStringList{"SKU"} << QStringList{"A", "B", "C", "D"};
    // An unknown text such as "Colour" leaves the SKU order as it was.
    QTest::newRow("another text changes nothing") << QStringList{"SKU", "Colour"} << QStringList{"A", "B", "C", "D"};
}

void TestTop10Logic::sortChain()
{
    QFETCH(QStringList, choices);
    QFETCH(QStringList, expected);

    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("boss"), 0);
    const QDateTime at = Now.addDays(-1);
    struct Line { const char *sku; const char *name; int orders; int quantity; double value; };
    for (const Line &l : {Line{"A", "zz", 1, 10, 5}, Line{"B", "yy", 3, 10, 30}, Line{"C", "xx", 3, 4, 40},
                          Line{"D", "ww", 2, 10, 20}}) {
        for (int n = 0; n < l.orders; ++n) {
            // Spreads a SKU's quantity over its orders. The first order takes the rest and each
            // other order takes 1. For example, B's 10 over 3 orders becomes 8, 1 and 1.
            const int quantity = n == 0 ? l.quantity - (l.orders - 1) : 1;
            // Unit price is value divided by quantity, so the SKU's total comes back to `value`.
            // For B, 30/10 = 3 per unit, and (8+1+1)×3 = 30.
            const int line = f.addLine(f.addOrder(me, 3), QString::fromLatin1(l.sku), quantity, QStringLiteral("S"),
                                       at, l.value / l.quantity);
            // The lines are renamed afterwards so that name order (ww to zz) runs opposite to SKU
            // order and the two sort choices can be told apart.
            f.tdb.exec(QStringLiteral("UPDATE jos_vm_order_item SET order_item_name = ? WHERE order_item_id = ?"),
                       {QString::fromLatin1(l.name), line});
        }
    }
    auto logic = ranking(f);
    logic->open();
    // Read in the statement's own order (largest quantity first), the rows
    // are shown as sent.
    QList<int> asSent(logic->dbTop10()->rowCount());
    std::iota(asSent.begin(), asSent.end(), 0);
    // Before any sort choice, rowOrder() is the identity 0..n-1.
    QCOMPARE(logic->rowOrder(), asSent);
    const auto quantities = f.column(*logic->dbTop10(), QStringLiteral("quantity"), asSent);
    for (qsizetype i = 1; i < quantities.size(); ++i)
        QVERIFY(quantities.at(i - 1).toDouble() >= quantities.at(i).toDouble());
    for (const QString &choice : choices)
        logic->chooseOrder(choice);
    QStringList got;
    for (const QVariant &v : f.column(*logic->dbTop10(), QStringLiteral("order_item_sku"), logic->rowOrder()))
        got << v.toString();
    QCOMPARE(got, expected);
}

void TestTop10Logic::regionBox_data()
{
    QTest::addColumn<int>("home");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("oneRegionTenant");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("region");
    QTest::addColumn<QString>("countryFilter");

    // A null view text, passed through to logIn for the rows that do not set a view.
    const QString any;
    QTest::newRow("home 0") << 0 << "0" << any << false
                            << QStringList{"All Regions", "Belgium", "Netherlands", "School"} << 0 << QString();
    QTest::newRow("home 3 alone") << 3 << "0" << any << false << QStringList{"Multiple Regions", "Belgium"} << -1
                                  << "country_id in (3)";
    QTest::newRow("home -1 with more and view") << -1 << "105" << "7" << false
                                                << QStringList{"Multiple Regions", "Netherlands", "School"} << -1
                                                << "country_id in (105,7)";
    QTest::newRow("one region, home 0") << 0 << "0" << any << true << QStringList{"Belgium"} << 0 << QString();
    QTest::newRow("one region, home 3") << 3 << "0" << any << true << QStringList{"Belgium"} << 3
                                        << "country_id in (3)";
    // A user with home -1 and no extra regions gets an empty box. The filter "1 = 0" matches no
    // region.
    QTest::newRow("home -1 without regions") << -1 << "0" << any << false << QStringList() << -1 << "1 = 0";
}

void TestTop10Logic::regionBox()
{
    QFETCH(int, home);
    QFETCH(QString, more);
    QFETCH(QString, view);
    QFETCH(bool, oneRegionTenant);
    QFETCH(QStringList, entries);
    QFETCH(int, region);
    QFETCH(QString, countryFilter);

    ReportsFixture f;
    // Regions are added by hand below, so the number of regions on the tenant is under the test's
    // control.
    QVERIFY(f.setUp(false));
    f.addRegion(3, QStringLiteral("Belgium"));
    if (!oneRegionTenant) {
        f.addRegion(7, QStringLiteral("Netherlands"));
        f.addRegion(105, QStringLiteral("School"));
    }
    f.logIn(QStringLiteral("me"), home, more, view);
    // Whatever another tab left on the shared region list changes nothing.
    f.md->dbCountry->setFilter(QStringLiteral("country_id = :c"), {{QStringLiteral("c"), 7}});
    f.md->dbCountry->open();

    auto logic = ranking(f);
    logic->open();
    QStringList got;
    for (const RegionBoxEntry &e : logic->regionBox().entries)
        got << e.text;
    QCOMPARE(got, entries);
    QCOMPARE(logic->region(), region);
    // The shared region list keeps the user's regions after the opening.
    QCOMPARE(f.md->dbCountry->filter(), countryFilter);
}

void TestTop10Logic::regionChoicesNarrowTheLines()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("me"), 3);
    for (const int region : {3, 7})
        f.addLine(f.addOrder(me, region), QStringLiteral("R%1").arg(region), 1, QStringLiteral("S"), Now.addDays(-1));

    auto logic = ranking(f);
    logic->open();
    // A user of one region: "Multiple Regions" and the region's name show the same lines.
    QCOMPARE(rows(*logic).keys(), QStringList{"R3"});
    // Two entries: "Multiple Regions" at index 0 and the region's own name at index 1.
    const QList<RegionBoxEntry> entries = logic->regionBox().entries;
    QCOMPARE(entries.size(), 2);
    logic->chooseRegion(entries.at(1));
    QCOMPARE(logic->region(), 3);
    QCOMPARE(rows(*logic).keys(), QStringList{"R3"});
    logic->chooseRegion(entries.at(0));
    // "Multiple Regions" has id -1 and still shows only the user's region 3.
    QCOMPARE(logic->region(), -1);
    QCOMPARE(rows(*logic).keys(), QStringList{"R3"});
    // An entry keeps its id whatever its text reads.
    logic->chooseRegion({QStringLiteral("Belgium' OR '1'='1"), 7});
    QCOMPARE(rows(*logic).keys(), QStringList{"R7"});
    // Id 0 lifts the region limit, so the lines of both regions show.
    logic->chooseRegion({QStringLiteral("All Regions"), 0});
    QCOMPARE(rows(*logic).keys(), (QStringList{"R3", "R7"}));
}

void TestTop10Logic::productIdForTheSheet()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    f.logIn(QStringLiteral("boss"), 0);
    f.addProduct(QStringLiteral("A"), 3, QStringLiteral("N"));
    const int published = f.addProduct(QStringLiteral("A"), 105);
    const int first = f.addProduct(QStringLiteral("A"), 7);
    f.addProduct(QStringLiteral("B"), 3, QStringLiteral("Y"), 0);
    auto logic = ranking(f);
    // Of the three products with SKU A, the expected id is the one added for region 7.
    QCOMPARE(logic->productIdOf(QStringLiteral("A")), QString::number(first));
    Q_UNUSED(published);
    QCOMPARE(logic->productIdOf(QStringLiteral("B")), QString());
    QCOMPARE(logic->productIdOf(QStringLiteral("none")), QString());
}

// Expands to a main() that runs every private slot without a GUI application. The moc include
// below is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestTop10Logic)
#include "tst_top10logic.moc"
