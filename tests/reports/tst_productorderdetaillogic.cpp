/*
 * Checks the report's logic without widgets against a fixture database. It covers the date
 * arithmetic of the four period buttons, how a period's ends bound the line times, and which order
 * statuses each mode takes. It also covers the rows' order and joined fields, the region box and
 * region filter, and the inbound stock movements read in blocks. Each test seeds its own fixture
 * and logs a user in, then builds a ProductOrderDetailLogic on the model and that user. It calls
 * open before showOrders or startInbound, and reads the resulting dataset or inbound rows. The
 * file-name helpers are checked as plain functions.
 */
#include "data/Dataset.h"
#include "reports/ProductOrderDetailLogic.h"

#include "ReportsFixture.h"

#include <QtTest>

using reports::DatePeriod;
using reports::DetailInput;
using reports::DetailMode;
using reports::ProductOrderDetailLogic;
using reports::RegionBoxEntry;
using testing::ReportsFixture;

// Lets DatePeriod travel through the QTest data columns.
Q_DECLARE_METATYPE(DatePeriod)

namespace {

// Id 0 is the all-regions entry and -1 the multiple-regions entry, matching the region tests
// below.
const RegionBoxEntry AllRegions{QStringLiteral("All Regions"), 0};
const RegionBoxEntry MultipleRegions{QStringLiteral("Multiple Regions"), -1};

// Each value as its string, so a null cell compares as an empty string.
QStringList texts(const QVariantList &values)
{
    QStringList out;
    for (const QVariant &v : values)
        out << v.toString();
    return out;
}

/// The first field of every movement read, sorted.
QStringList movements(const ProductOrderDetailLogic &logic, int field)
{
    QStringList out;
    for (const QVariantList &row : logic.inboundRows())
        out << row.at(field).toString();
    // Sorted so the comparison does not depend on the order the rows were read.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

/// The product-order detail report on a real tenant: the period buttons and
/// their bounds, the two modes, the region parts and the inbound movements.
class TestProductOrderDetailLogic : public QObject
{
    Q_OBJECT

private slots:
    void periodButtons_data();
    void periodButtons();
    void periodBounds_data();
    void periodBounds();
    void modesTakeTheirStatuses();
    void rowsAndShownValues();
    void regionParts_data();
    void regionParts();
    void inboundKeepsTheUsersRegions_data();
    void inboundKeepsTheUsersRegions();
    void inboundComesInBlocks();
    void proposedNames();
};

void TestProductOrderDetailLogic::periodButtons_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<DatePeriod>("thisMonth");
    QTest::addColumn<DatePeriod>("lastMonth");
    QTest::addColumn<DatePeriod>("thisYear");
    QTest::addColumn<DatePeriod>("lastYear");

    const auto d = [](int y, int m, int day) { return QDate(y, m, day); };
    // Last month from 31 July ends on 30 June.
    QTest::newRow("31 July") << d(2026, 7, 31) << DatePeriod{d(2026, 7, 1), d(2026, 7, 31)}
                             << DatePeriod{d(2026, 6, 1), d(2026, 6, 30)}
                             << DatePeriod{d(2026, 1, 1), d(2026, 12, 31)}
                             << DatePeriod{d(2025, 1, 1), d(2025, 12, 31)};
    // 2028 is a leap year, so last month from 1 March ends on 29 February.
    QTest::newRow("1 March") << d(2028, 3, 1) << DatePeriod{d(2028, 3, 1), d(2028, 3, 31)}
                             << DatePeriod{d(2028, 2, 1), d(2028, 2, 29)}
                             << DatePeriod{d(2028, 1, 1), d(2028, 12, 31)}
                             << DatePeriod{d(2027, 1, 1), d(2027, 12, 31)};
    // On 31 December, this year still ends that day and last month stays in the same year.
    QTest::newRow("31 December") << d(2026, 12, 31) << DatePeriod{d(2026, 12, 1), d(2026, 12, 31)}
                                 << DatePeriod{d(2026, 11, 1), d(2026, 11, 30)}
                                 << DatePeriod{d(2026, 1, 1), d(2026, 12, 31)}
                                 << DatePeriod{d(2025, 1, 1), d(2025, 12, 31)};
    // On 1 January, last month crosses into December of the year before.
    QTest::newRow("1 January") << d(2027, 1, 1) << DatePeriod{d(2027, 1, 1), d(2027, 1, 31)}
                               << DatePeriod{d(2026, 12, 1), d(2026, 12, 31)}
                               << DatePeriod{d(2027, 1, 1), d(2027, 12, 31)}
                               << DatePeriod{d(2026, 1, 1), d(2026, 12, 31)};
}

void TestProductOrderDetailLogic::periodButtons()
{
    QFETCH(QDate, today);
    QFETCH(DatePeriod, thisMonth);
    QFETCH(DatePeriod, lastMonth);
    QFETCH(DatePeriod, thisYear);
    QFETCH(DatePeriod, lastYear);

    QCOMPARE(reports::thisMonth(today), thisMonth);
    QCOMPARE(reports::lastMonth(today), lastMonth);
    QCOMPARE(reports::thisYear(today), thisYear);
    QCOMPARE(reports::lastYear(today), lastYear);
}

void TestProductOrderDetailLogic::periodBounds_data()
{
    QTest::addColumn<DatePeriod>("period");
    QTest::addColumn<QStringList>("expected");

    // Lines at 31-12-2025 23:59:59, 01-01-2026 00:00:00, 31-12-2026 23:59:59, 01-01-2027 00:00:00.
    const DatePeriod year{QDate(2026, 1, 1), QDate(2026, 12, 31)};
    // Both dates take the lines at the very first and last second of the year and none a second
    // outside.
    QTest::newRow("both dates: both ends whole") << year << QStringList{"first", "last"};
    // With only a start, everything from its first moment on: last and after.
    QTest::newRow("start only: after its first moment")
        << DatePeriod{year.start, QDate()} << QStringList{"after", "last"};
    // With only an end, everything up to its last second: before and first.
    QTest::newRow("end only: before its last moment")
        << DatePeriod{QDate(), year.end} << QStringList{"before", "first"};
    // No dates at all takes every line.
    QTest::newRow("since start") << DatePeriod() << QStringList{"after", "before", "first", "last"};
}

void TestProductOrderDetailLogic::periodBounds()
{
    QFETCH(DatePeriod, period);
    QFETCH(QStringList, expected);

    ReportsFixture f;
    QVERIFY(f.setUp());
    // Home region 0 gives the user every region.
    const int me = f.logIn(QStringLiteral("boss"), 0);
    const QList<std::pair<QString, QDateTime>> lines{
        {QStringLiteral("before"), QDateTime(QDate(2025, 12, 31), QTime(23, 59, 59))},
        {QStringLiteral("first"), QDateTime(QDate(2026, 1, 1), QTime(0, 0))},
        {QStringLiteral("last"), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))},
        {QStringLiteral("after"), QDateTime(QDate(2027, 1, 1), QTime(0, 0))},
    };
    // One line per moment, its company naming the moment, each in region 3 with status P.
    for (const auto &[company, at] : lines)
        f.addLine(f.addOrder(me, 3, QStringLiteral("P"), company), QStringLiteral("SKU"), 1, QStringLiteral("P"), at);

    ProductOrderDetailLogic logic(*f.md, f.user());
    logic.open();
    DetailInput input;
    input.period = period;
    input.region = AllRegions;
    logic.showOrders(QStringLiteral("SKU"), input);
    QStringList got = texts(f.column(*logic.dbOrderDetail(), QStringLiteral("company")));
    // Sorted, since this test checks the bounds and not the row order.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
}

void TestProductOrderDetailLogic::modesTakeTheirStatuses()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("boss"), 0);
    const QDateTime at(QDate(2026, 7, 10), QTime(9, 0));
    // One order per status, each with a line of status P, so only the order's status decides the
    // mode.
    for (const char *status : {"P", "S", "s", "X", "C", "R", "r", "N"})
        f.addLine(f.addOrder(me, 3, QString::fromLatin1(status)), QStringLiteral("SKU"), 1, QStringLiteral("P"), at);

    ProductOrderDetailLogic logic(*f.md, f.user());
    logic.open();
    DetailInput input;
    input.region = AllRegions;
    logic.showOrders(QStringLiteral("SKU"), input);
    QStringList orders = texts(f.column(*logic.dbOrderDetail(), QStringLiteral("status")));
    std::sort(orders.begin(), orders.end());
    // The orders mode takes every status but R and r; the lowercase s is kept.
    QCOMPARE(orders, (QStringList{"C", "N", "P", "S", "X", "s"}));

    input.mode = DetailMode::Reservations;
    logic.showOrders(QString(), input);  // an empty SKU box keeps the SKU
    QStringList reservations = texts(f.column(*logic.dbOrderDetail(), QStringLiteral("status")));
    std::sort(reservations.begin(), reservations.end());
    // The reservations mode takes exactly R and r.
    QCOMPARE(reservations, (QStringList{"R", "r"}));
    QCOMPARE(logic.shownSku(), QStringLiteral("SKU"));
}

void TestProductOrderDetailLogic::rowsAndShownValues()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("boss"), 0);
    const QDateTime early(QDate(2026, 7, 2), QTime(8, 0));
    const QDateTime late(QDate(2026, 7, 20), QTime(23, 30));
    // Second is created first but its line is later, so the check below shows the rows follow the
    // line time, not the order id.
    const int second = f.addOrder(me, 3, QStringLiteral("P"), QStringLiteral("Second"));
    f.addLine(second, QStringLiteral("SKU"), 4, QStringLiteral("P"), late, 1.0, 17);
    const int first = f.addOrder(me, 7, QStringLiteral("S"), QStringLiteral("First"));
    f.addLine(first, QStringLiteral("SKU"), 2, QStringLiteral("S"), early);
    // The OTHER line of the same order is left out by the SKU.
    f.addLine(first, QStringLiteral("OTHER"), 9, QStringLiteral("S"), early);
    // A line whose order lost its user and address rows keeps its place.
    const int bare = int(f.tdb.insert(QStringLiteral("jos_vm_orders"), {{QStringLiteral("user_id"), 999},
                                                                        {QStringLiteral("country_id"), 3},
                                                                        {QStringLiteral("order_status"), QStringLiteral("P")}}));
    // A minute after late, so this line sorts last.
    f.addLine(bare, QStringLiteral("SKU"), 1, QStringLiteral("P"), late.addSecs(60));

    ProductOrderDetailLogic logic(*f.md, f.user());
    logic.open();
    DetailInput input;
    // July 2026, taken from early's date.
    input.period = reports::thisMonth(early.date());
    input.region = AllRegions;
    logic.showOrders(QStringLiteral("SKU"), input);
    data::Dataset &ds = *logic.dbOrderDetail();
    // By the line's time, with the user, the delivery address and the line's saldo.
    QCOMPARE(f.column(ds, QStringLiteral("order_id")), (QVariantList{first, second, bare}));
    // With no user or address rows, the company and the name are empty.
    QCOMPARE(texts(f.column(ds, QStringLiteral("company"))), (QStringList{"First", "Second", ""}));
    QCOMPARE(texts(f.column(ds, QStringLiteral("name"))), (QStringList{"boss Name", "boss Name", ""}));
    // Only Second's line was given a saldo.
    QCOMPARE(f.column(ds, QStringLiteral("saldo")).at(1).toInt(), 17);
    QVERIFY(f.column(ds, QStringLiteral("saldo")).at(0).isNull());
    // The server's conversion of the stored seconds (its zone pinned to UTC).
    QCOMPARE(f.column(ds, QStringLiteral("date")).at(0).toDateTime(), QDateTime(early.date(), early.time()));
}

void TestProductOrderDetailLogic::regionParts_data()
{
    QTest::addColumn<int>("home");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("id");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("boxEntries");

    // Home 0 lists All Regions and then every region name, and takes all three lines.
    QTest::newRow("all regions") << 0 << "0" << "All Regions" << 0 << QStringList{"R105", "R3", "R7"}
                                 << QStringList{"All Regions", "Belgium", "Netherlands", "School"};
    // Home 3 with "7" lists Multiple Regions, then Belgium and Netherlands, and takes both their
    // lines.
    QTest::newRow("multiple regions") << 3 << "7" << "Multiple Regions" << -1 << QStringList{"R3", "R7"}
                                      << QStringList{"Multiple Regions", "Belgium", "Netherlands"};
    QTest::newRow("one region by its id") << 3 << "7" << "Netherlands" << 7 << QStringList{"R7"}
                                          << QStringList{"Multiple Regions", "Belgium", "Netherlands"};
    // A user of one region gets no pseudo entry here.
    QTest::newRow("a user of one region") << 3 << "0" << "Belgium" << 3 << QStringList{"R3"}
                                          << QStringList{"Belgium"};
    // The entry's text plays no part in the filter; its id 3 alone picks the region.
    QTest::newRow("hostile text, its entry's id") << 3 << "0" << "x' OR '1'='1" << 3 << QStringList{"R3"}
                                                  << QStringList{"Belgium"};
}

void TestProductOrderDetailLogic::regionParts()
{
    QFETCH(int, home);
    QFETCH(QString, more);
    QFETCH(QString, entry);
    QFETCH(int, id);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, boxEntries);

    ReportsFixture f;
    QVERIFY(f.setUp());
    const int me = f.logIn(QStringLiteral("me"), home, more);
    for (const int region : {3, 7, 105})
        f.addLine(f.addOrder(me, region, QStringLiteral("P"), QStringLiteral("R%1").arg(region)),
                  QStringLiteral("SKU"), 1, QStringLiteral("P"), QDateTime(QDate(2026, 7, 1), QTime(10, 0)));
    // Whatever another tab left on the shared region list changes nothing.
    f.md->dbCountry->setFilter(QStringLiteral("country_id = :c"), {{QStringLiteral("c"), 105}});
    f.md->dbCountry->open();

    ProductOrderDetailLogic logic(*f.md, f.user());
    logic.open();
    QStringList box;
    // The texts of the region box, in order.
    for (const RegionBoxEntry &e : logic.regionBox().entries)
        box << e.text;
    QCOMPARE(box, boxEntries);

    DetailInput input;
    input.region = {entry, id};
    logic.showOrders(QStringLiteral("SKU"), input);
    QStringList got = texts(f.column(*logic.dbOrderDetail(), QStringLiteral("company")));
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
    // The logic keeps the id of the entry it was given.
    QCOMPARE(logic.region(), id);
}

void TestProductOrderDetailLogic::inboundKeepsTheUsersRegions_data()
{
    QTest::addColumn<int>("home");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("sku");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QStringList>("regions");

    // Products A and B both exist in region 3, so one region with every SKU gives two Belgian
    // movements.
    QTest::newRow("one region, every SKU") << 3 << "0" << "" << 3 << QStringList{"Belgium", "Belgium"};
    QTest::newRow("one region, one SKU") << 3 << "0" << "A" << 3 << QStringList{"Belgium"};
    // Regions 3 and 7 give A in both and B in region 3.
    QTest::newRow("multiple regions, every SKU") << 3 << "7" << "" << -1
                                                 << QStringList{"Belgium", "Belgium", "Netherlands"};
    QTest::newRow("multiple regions, one SKU") << 3 << "7" << "B" << -1 << QStringList{"Belgium"};
    // Home 0 reads A in all three regions.
    QTest::newRow("all regions") << 0 << "0" << "A" << 0 << QStringList{"Belgium", "Netherlands", "School"};
}

void TestProductOrderDetailLogic::inboundKeepsTheUsersRegions()
{
    QFETCH(int, home);
    QFETCH(QString, more);
    QFETCH(QString, sku);
    QFETCH(int, entry);
    QFETCH(QStringList, regions);

    ReportsFixture f;
    QVERIFY(f.setUp());
    f.logIn(QStringLiteral("me"), home, more);
    const QDateTime at(QDate(2026, 7, 1), QTime(10, 0));
    for (const int region : {3, 7, 105})
        f.addMovement(f.addProduct(QStringLiteral("A"), region), 10, 15, at);
    f.addMovement(f.addProduct(QStringLiteral("B"), 3), 5, 2, at);

    ProductOrderDetailLogic logic(*f.md, f.user());
    logic.open();
    // The entry's text is ignored here; only its id counts.
    logic.startInbound(sku, {QStringLiteral("any text"), entry});
    QVERIFY(logic.inboundComplete());
    // Field 4 of an inbound row is the region name.
    QCOMPARE(movements(logic, 4), regions);
}

void TestProductOrderDetailLogic::inboundComesInBlocks()
{
    ReportsFixture f;
    QVERIFY(f.setUp());
    f.logIn(QStringLiteral("boss"), 0);
    const int a = f.addProduct(QStringLiteral("A"), 3);
    // Two full blocks and 7 more, so three reads hold everything.
    const int count = ProductOrderDetailLogic::InboundBlock * 2 + 7;
    // Pairs of equal movements, each shown once per row.
    QCOMPARE(f.tdb.exec(QStringLiteral("INSERT INTO jos_vm_product_stock_trasaction (product_id, old_stock, new_stock, "
                                       "stockdate) SELECT ?, 0, seq DIV 2, 1780000000 + seq DIV 2 FROM seq_1_to_%1")
                            .arg(count),
                        {a}),
             QString());

    ProductOrderDetailLogic logic(*f.md, f.user());
    logic.open();
    // An empty SKU with all regions reads every movement.
    logic.startInbound(QString(), AllRegions);
    // The first read returns exactly one block.
    QCOMPARE(logic.inboundRows().size(), ProductOrderDetailLogic::InboundBlock);
    QVERIFY(!logic.inboundComplete());
    int blocks = 1;
    // Counts every further read that brings rows: the second is a full block, the third brings 7,
    // and the fourth brings none.
    while (logic.nextInboundBlock() > 0)
        ++blocks;
    QCOMPARE(blocks, 3);
    QVERIFY(logic.inboundComplete());
    // Every movement once: the changes sum to what the table holds.
    qint64 sum = 0;
    for (const QVariantList &row : logic.inboundRows())
        sum += row.at(2).toLongLong();
    QCOMPARE(logic.inboundRows().size(), count);
    QCOMPARE(sum, f.tdb.scalar(QStringLiteral("SELECT SUM(new_stock - old_stock) FROM jos_vm_product_stock_trasaction"))
                      .toLongLong());
    // The shown time is two hours before the stored one.
    const QDateTime shifted = QDateTime::fromSecsSinceEpoch(1780000000 - 7200, Qt::UTC);
    // Compared by date and time without a zone, taken from the UTC value.
    QCOMPARE(logic.inboundRows().constFirst().at(3).toDateTime(), QDateTime(shifted.date(), shifted.time()));
}

void TestProductOrderDetailLogic::proposedNames()
{
    QCOMPARE(reports::excelFileName(DetailMode::Orders, QStringLiteral("AB-1"), QStringLiteral("Belgium")),
             QStringLiteral("OrderDetail Report SKU AB-1 - Belgium"));
    QCOMPARE(reports::excelFileName(DetailMode::Reservations, QStringLiteral("AB-1"), QStringLiteral("All Regions")),
             QStringLiteral("Reservation Report SKU AB-1 - All Regions"));
    QCOMPARE(reports::pdfTitle(DetailMode::Orders, QStringLiteral("AB-1"), QStringLiteral("Belgium")),
             QStringLiteral("Order Detail Report SKU AB-1 - Belgium"));
    QCOMPARE(reports::pdfTitle(DetailMode::Reservations, QStringLiteral("AB-1"), QStringLiteral("Belgium")),
             QStringLiteral("Reservation Report SKU AB-1 - Belgium"));
}

// The logic needs no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestProductOrderDetailLogic)
#include "tst_productorderdetaillogic.moc"
