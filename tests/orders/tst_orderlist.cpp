/*
 * Exercises the order list against a fixture tenant. Each test builds users and orders through
 * OrdersFixture, opens an OrderList for one user, and compares the ids the fixture reports as
 * listed with the expected ones. The fixture's region choice is read when the list opens or
 * searches: changing it and then calling search changes the result. So tests set it before those
 * calls. The pure helpers for period buttons, button visibility, export names and notices are
 * checked directly through data-driven rows, whose expectations are short names that each test
 * maps back to the ids it inserted.
 */
#include "data/Connection.h"
#include "orders/OrderList.h"
#include "orders/OrderListModels.h"

#include "OrdersFixture.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using orders::OrderList;
using orders::RegionChoice;
using orders::StatusView;
using testing::OrdersFixture;

namespace {

// Turns a listed id sequence into a set so a check ignores row order; repeated ids collapse into
// one, so it only suits checks where duplicates are not under test.
QSet<int> asSet(const QList<int> &ids)
{
    return QSet<int>(ids.cbegin(), ids.cend());
}

} // namespace

/// The order list's logic on a real tenant: which orders each user sees,
/// the views, the search, the period and the External Pending statement.
class TestOrderList : public QObject
{
    Q_OBJECT

private slots:
    void scoping_data();
    void scoping();
    void viewsKeepScopeAndStatus();
    void periodButtons_data();
    void periodButtons();
    void periodFilter_data();
    void periodFilter();
    void listStopsAt20000NewestOrders();
    void hostileSearch_data();
    void hostileSearch();
    void externalPendingListsEachLineAndSurvivesReopening();
    void buttonRules_data();
    void buttonRules();
    void texts();
};

// Each row gives the user's role, main region, Multiple entry flag and extra region list. As the
// rows show, region 0 means all regions and -1 lets the extra list decide. Expected names combine
// owner and region of six orders. The unreadable column marks lists that must yield an empty
// result and raise the flag instead of a partial scope.
void TestOrderList::scoping_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("region");
    QTest::addColumn<bool>("multipleEntry");
    QTest::addColumn<QString>("moreCountry");
    QTest::addColumn<QStringList>("expected");  // own/other + region
    QTest::addColumn<bool>("unreadable");

    // Only the all-regions manager row sees other4, since region 4 appears in no other row's
    // scope.
    const QStringList all{"own3", "other3", "other7", "own105", "other105", "other4"};
    QTest::newRow("shopper in region 3") << "Shopper" << 3 << false << "0" << QStringList{"own3", "other3"} << false;
    // The viewer's extra list holding 7 is ignored because its region is a single one rather than
    // -1.
    QTest::newRow("viewer in region 3") << "Viewer" << 3 << false << "7" << QStringList{"own3", "other3"} << false;
    QTest::newRow("manager, all regions") << "Manager" << 0 << false << "0" << all << false;
    QTest::newRow("region id above 100") << "Manager" << 105 << false << "0" << QStringList{"own105", "other105"}
                                         << false;
    // In these rows the limited roles and the NoStock shopper see only orders of their own user,
    // whatever the region setting.
    QTest::newRow("limited shopper, all regions") << "Limited Shopper" << 0 << false << "0"
                                                  << QStringList{"own3", "own105"} << false;
    QTest::newRow("nostock shopper in region 3") << "Shopper NoStock" << 3 << false << "0" << QStringList{"own3"}
                                                 << false;
    QTest::newRow("limited shopper in a region without own orders")
        << "Limited Shopper" << 7 << false << "0" << QStringList() << false;
    QTest::newRow("several regions 3,7") << "Region Manager" << -1 << false << "3,7"
                                         << QStringList{"own3", "other3", "other7"} << false;
    QTest::newRow("several regions with an id above 100")
        << "Region Manager" << -1 << false << "7,105" << QStringList{"other7", "own105", "other105"} << false;
    QTest::newRow("blanks around the ids") << "Region Manager" << -1 << false << " 3 , 7 "
                                           << QStringList{"own3", "other3", "other7"} << false;
    // With Multiple entry set, region 0 takes the extra list (3 and 105) instead of meaning all
    // regions, so other7 and other4 stay out.
    QTest::newRow("Multiple entry lists own regions, not all")
        << "Region Manager" << 0 << true << "3,105" << QStringList{"own3", "other3", "own105", "other105"} << false;
    QTest::newRow("limited shopper with several regions")
        << "Limited Shopper" << -1 << false << "3,7" << QStringList{"own3"} << false;
    // A list holding only 0 yields nothing but is not flagged unreadable, unlike the malformed
    // lists that follow.
    QTest::newRow("empty region list") << "Region Manager" << -1 << false << "0" << QStringList() << false;
    // Each malformed list (a letter, another separator, an empty item, statement text, a negative
    // id, a number past int range) must give an empty list and set the flag.
    QTest::newRow("letter in list") << "Region Manager" << -1 << false << "3,x" << QStringList() << true;
    QTest::newRow("semicolons") << "Region Manager" << -1 << false << "3;7" << QStringList() << true;
    QTest::newRow("empty item") << "Region Manager" << -1 << false << "3,,7" << QStringList() << true;
    QTest::newRow("SQL in list") << "Region Manager" << -1 << false << "3) OR (1=1" << QStringList() << true;
    QTest::newRow("negative id") << "Region Manager" << -1 << false << "-3" << QStringList() << true;
    QTest::newRow("overflow") << "Region Manager" << -1 << false << "99999999999" << QStringList() << true;
    QTest::newRow("malformed list behind Multiple entry")
        << "Region Manager" << 0 << true << "3,7'" << QStringList() << true;
}

void TestOrderList::scoping()
{
    QFETCH(QString, role);
    QFETCH(int, region);
    QFETCH(bool, multipleEntry);
    QFETCH(QString, moreCountry);
    QFETCH(QStringList, expected);
    QFETCH(bool, unreadable);

    OrdersFixture f;
    QVERIFY(f.setUp());
    // Only the user under test gets the row's role and regions; the other user is a plain Shopper
    // owning the orders that scoping must hide or show.
    const int me = f.addUser(QStringLiteral("me"), role, region, moreCountry);
    const int other = f.addUser(QStringLiteral("other"), QStringLiteral("Shopper"));
    QHash<QString, int> ids;
    // Ids are expected to grow with each insert, since the expected list is these ids sorted
    // descending to match the newest-first listing.
    ids[QStringLiteral("own3")] = f.addOrder(me, 3);
    ids[QStringLiteral("other3")] = f.addOrder(other, 3);
    ids[QStringLiteral("other7")] = f.addOrder(other, 7);
    ids[QStringLiteral("own105")] = f.addOrder(me, 105);
    ids[QStringLiteral("other105")] = f.addOrder(other, 105);
    ids[QStringLiteral("other4")] = f.addOrder(other, 4);
    QList<int> want;
    for (const QString &name : expected)
        want << ids.value(name);
    std::sort(want.begin(), want.end(), std::greater<int>());  // newest first

    // Set before the list is built and opened, because open reads the choice to form the scope.
    f.region = RegionChoice{region, multipleEntry};
    auto list = f.list(f.userOf(QStringLiteral("me")));
    list->open();
    QCOMPARE(f.listed(), want);
    // Checked again at the end: toggling views and searching must neither clear nor raise the
    // flag.
    QCOMPARE(list->regionListUnreadable(), unreadable);

    // Every view and the search keep the same scope (all orders are pending).
    list->togglePending();
    QCOMPARE(f.listed(), want);
    // Switching straight from Pending to Reservations finds nothing since every order here is
    // pending; clearFilters then restores the full scoped list.
    list->toggleReservations();
    QCOMPARE(f.listed(), QList<int>());
    list->clearFilters();
    QCOMPARE(f.listed(), want);
    // A lone percent in the details box is a literal character, so it matches no order rather than
    // all of them; an empty search restores the scope.
    list->search({QStringLiteral("%"), QString(), {}, {}});
    QCOMPARE(f.listed(), QList<int>());
    list->search({});
    QCOMPARE(f.listed(), want);
    QCOMPARE(list->regionListUnreadable(), unreadable);
}

void TestOrderList::viewsKeepScopeAndStatus()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("boss"), QStringLiteral("Kesto Employee"), 0);
    QHash<QString, int> ids;
    // One order per status letter in both cases. Keys get _up or _low by the letter's case, e.g. R
    // becomes R_up and r becomes r_low.
    for (const char *letter : {"P", "R", "r", "S", "s", "X", "N"}) {
        const QString status = QString::fromLatin1(letter);
        ids[status + (status.at(0).isUpper() ? QStringLiteral("_up") : QStringLiteral("_low"))] =
            f.addOrder(me, 3, status);
    }
    f.region = RegionChoice{3, false};
    auto list = f.list(f.userOf(QStringLiteral("boss")));
    list->open();
    QCOMPARE(f.listed().size(), 7);

    // Of the seven letters only the upper-case P order is pending.
    list->togglePending();
    QCOMPARE(list->statusView(), StatusView::Pending);
    QCOMPARE(f.listed(), QList<int>{ids.value(QStringLiteral("P_up"))});
    // A search keeps the view.
    list->search({QString(), QStringLiteral("Acme"), {}, {}});
    QCOMPARE(f.listed(), QList<int>{ids.value(QStringLiteral("P_up"))});

    // Reservations matches R in both cases; asSet is used because the order of these two rows is
    // not checked.
    list->toggleReservations();
    QCOMPARE(list->statusView(), StatusView::Reservations);
    QCOMPARE(asSet(f.listed()), (QSet<int>{ids.value(QStringLiteral("R_up")), ids.value(QStringLiteral("r_low"))}));

    // Leaving a view, then searching: all orders again.
    list->toggleReservations();
    QCOMPARE(list->statusView(), StatusView::All);
    list->search({QString(), QStringLiteral("Acme"), {}, {}});
    QCOMPARE(f.listed().size(), 7);

    // clearFilters also drops an active view, not only the search boxes.
    list->togglePending();
    list->clearFilters();
    QCOMPARE(list->statusView(), StatusView::All);
    QCOMPARE(f.listed().size(), 7);
}

void TestOrderList::periodButtons_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("until");

    // Holds the expected spans of the four buttons for one day; Last Week is derived as This week
    // shifted back seven days.
    struct Day {
        const char *name;
        QDate date;
        QDate weekFrom, weekUntil, monthFrom, monthUntil, lastMonthFrom, lastMonthUntil;
    };
    // By these rows a week runs from the Saturday two days before the Monday of today's week to
    // that week's Friday, so on a Saturday or Sunday This week is the span that ended on Friday.
    // The year-end rows cross into the next year for the week and back into the previous year for
    // Last Month, and the 31 March row checks a shorter previous month.
    const QList<Day> days{
        {"Monday", QDate(2026, 12, 14), QDate(2026, 12, 12), QDate(2026, 12, 18), QDate(2026, 12, 1),
         QDate(2026, 12, 31), QDate(2026, 11, 1), QDate(2026, 11, 30)},
        {"Saturday", QDate(2026, 12, 19), QDate(2026, 12, 12), QDate(2026, 12, 18), QDate(2026, 12, 1),
         QDate(2026, 12, 31), QDate(2026, 11, 1), QDate(2026, 11, 30)},
        {"Sunday", QDate(2026, 12, 20), QDate(2026, 12, 12), QDate(2026, 12, 18), QDate(2026, 12, 1),
         QDate(2026, 12, 31), QDate(2026, 11, 1), QDate(2026, 11, 30)},
        {"31 March", QDate(2027, 3, 31), QDate(2027, 3, 27), QDate(2027, 4, 2), QDate(2027, 3, 1), QDate(2027, 3, 31),
         QDate(2027, 2, 1), QDate(2027, 2, 28)},
        {"1 January", QDate(2027, 1, 1), QDate(2026, 12, 26), QDate(2027, 1, 1), QDate(2027, 1, 1),
         QDate(2027, 1, 31), QDate(2026, 12, 1), QDate(2026, 12, 31)},
        {"last day of the year", QDate(2026, 12, 31), QDate(2026, 12, 26), QDate(2027, 1, 1), QDate(2026, 12, 1),
         QDate(2026, 12, 31), QDate(2026, 11, 1), QDate(2026, 11, 30)},
    };
    for (const Day &d : days) {
        QTest::addRow("%s: This week", d.name) << d.date << "This week" << d.weekFrom << d.weekUntil;
        QTest::addRow("%s: Last Week", d.name) << d.date << "Last Week" << d.weekFrom.addDays(-7)
                                               << d.weekUntil.addDays(-7);
        QTest::addRow("%s: This Month", d.name) << d.date << "This Month" << d.monthFrom << d.monthUntil;
        QTest::addRow("%s: Last Month", d.name) << d.date << "Last Month" << d.lastMonthFrom << d.lastMonthUntil;
    }
}

void TestOrderList::periodButtons()
{
    QFETCH(QDate, today);
    QFETCH(QString, button);
    QFETCH(QDate, from);
    QFETCH(QDate, until);
    // Maps the caption to its helper; any caption not matched falls to lastMonth.
    const orders::Period p = button == QLatin1String("This week")    ? orders::thisWeek(today)
                             : button == QLatin1String("Last Week")  ? orders::lastWeek(today)
                             : button == QLatin1String("This Month") ? orders::thisMonth(today)
                                                                     : orders::lastMonth(today);
    // Spans cover whole days, from midnight of the first day to the last millisecond of the until
    // day.
    QCOMPARE(p.from, QDateTime(from, QTime(0, 0)));
    QCOMPARE(p.until, QDateTime(until, QTime(23, 59, 59, 999)));
}

void TestOrderList::periodFilter_data()
{
    QTest::addColumn<bool>("externalPending");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<QStringList>("expected");

    // The same four cases run in both views, so External Pending must filter dates exactly like
    // the standard list.
    for (const bool external : {false, true}) {
        const char *view = external ? "External Pending" : "standard";
        // With only From, order b created exactly at that midnight is left out, while with both
        // ends set the same order is included. Until always reaches 23:59:59 of its day, so d is
        // in and e, at the next midnight, is out.
        QTest::addRow("%s: only From is strict", view) << external << QDate(2026, 5, 5) << QDate()
                                                       << QStringList{"c", "d", "e"};
        QTest::addRow("%s: only Until, to the end of its day", view) << external << QDate() << QDate(2026, 5, 5)
                                                                     << QStringList{"a", "b", "c", "d"};
        QTest::addRow("%s: From and Until include both ends", view)
            << external << QDate(2026, 5, 5) << QDate(2026, 5, 5) << QStringList{"b", "c", "d"};
        QTest::addRow("%s: two days", view) << external << QDate(2026, 5, 4) << QDate(2026, 5, 5)
                                            << QStringList{"a", "b", "c", "d"};
    }
}

void TestOrderList::periodFilter()
{
    QFETCH(bool, externalPending);
    QFETCH(QDate, from);
    QFETCH(QDate, until);
    QFETCH(QStringList, expected);

    OrdersFixture f;
    QVERIFY(f.setUp());
    // The server's zone must not move the shown time nor the period.
    QVERIFY(f.md->MyConnection->run(QStringLiteral("SET time_zone = '+05:00'")).ok);
    const int me = f.addUser(QStringLiteral("boss"), QStringLiteral("Kesto Management"), 0);
    // Creation times sit around one day's edges: a at the last second of the day before, b at
    // midnight, c one second later, d at the day's last second, e at the next midnight.
    const QHash<QString, QDateTime> created{
        {QStringLiteral("a"), QDateTime(QDate(2026, 5, 4), QTime(23, 59, 59))},
        {QStringLiteral("b"), QDateTime(QDate(2026, 5, 5), QTime(0, 0, 0))},
        {QStringLiteral("c"), QDateTime(QDate(2026, 5, 5), QTime(0, 0, 1))},
        {QStringLiteral("d"), QDateTime(QDate(2026, 5, 5), QTime(23, 59, 59))},
        {QStringLiteral("e"), QDateTime(QDate(2026, 5, 6), QTime(0, 0, 0))},
    };
    QHash<int, QString> names;
    for (auto it = created.cbegin(); it != created.cend(); ++it) {
        OrdersFixture::Order o;
        o.userId = me;
        o.created = it.value();
        // A single F line per order lets each order appear once in the External Pending view too.
        o.lineStatuses = {QStringLiteral("F")};
        // addOrder returns the new id, mapped back to its short name for the comparison below.
        names[f.addOrder(o)] = it.key();
    }
    auto list = f.list(f.userOf(QStringLiteral("boss")));
    list->open();
    if (externalPending)
        list->toggleExternalPending();
    QVERIFY(list->externalPending() == externalPending);

    // The shown order time is the stored one two hours earlier.
    list->search({});
    // qryOrders is the dataset the list fills; locate moves to order b so its displayed orderdate
    // can be read.
    data::Dataset *q = f.md->qryOrders;
    QVERIFY(q->locate(QStringLiteral("order_id"), names.key(QStringLiteral("b"))));
    QCOMPARE(q->value(QStringLiteral("orderdate")).toDateTime(), QDateTime(QDate(2026, 5, 4), QTime(22, 0)));

    // An invalid date leaves that side of the period open.
    list->search({QString(), QString(), from, until});
    QStringList got;
    for (const int id : f.listed())
        got << names.value(id);
    // Sorted by name because only membership, not listing order, is checked here.
    std::sort(got.begin(), got.end());
    QCOMPARE(got, expected);
}

void TestOrderList::listStopsAt20000NewestOrders()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("boss"), QStringLiteral("Kesto Management"), 0);
    // Inserts 22250 pending orders in one statement. Every tenth id goes to region 7 and the rest
    // to region 3, with cdate growing with the id so higher ids are newer. Region 3 thus holds
    // 20025 orders, 25 over the limit. An empty returned string means the statement ran without
    // error.
    QCOMPARE(f.tdb.exec(QStringLiteral("INSERT INTO jos_vm_orders (order_id, user_id, country_id, order_status, cdate) "
                                       "SELECT seq, ?, IF(seq % 10 = 0, 7, 3), 'P', 1780000000 + seq "
                                       "FROM seq_1_to_22250"),
                        {me}),
             QString());
    f.region = RegionChoice{3, false};
    auto list = f.list(f.userOf(QStringLiteral("boss")));
    list->open();
    const QList<int> ids = f.listed();
    QCOMPARE(ids.size(), 20000);
    // 22250 is a multiple of ten and so in region 7, which makes 22249 the newest region 3 order.
    QCOMPARE(ids.first(), 22249);  // the newest of region 3
    QVERIFY(std::is_sorted(ids.cbegin(), ids.cend(), std::greater<int>()));
    // No id divisible by ten means no region 7 order leaked into the region 3 list.
    QVERIFY(std::none_of(ids.cbegin(), ids.cend(), [](int id) { return id % 10 == 0; }));

    // The grid model reads the same dataset; user names come through a callback into the list,
    // captured as a raw pointer that stays valid because list lives to the end of this function.
    orders::OrderGridModel model(f.md->qryOrders, orders::orderColumns());
    model.setUserNames([list = list.get()](int id) { return list->userName(id); });
    // Checks the model's structural consistency as it is used below and reports problems as QtTest
    // failures.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 20000);
    // Showing every cell of the list costs no statement.
    const qint64 before = f.md->MyConnection->statementCount();
    for (int row = 0; row < model.rowCount(); ++row)
        for (int column = 0; column < model.columnCount(); ++column)
            model.index(row, column).data();
    // An unchanged statement count shows that cells and user names are served from already loaded
    // data, not fetched per cell.
    QCOMPARE(f.md->MyConnection->statementCount(), before);
    // The last of the 20000 rows still resolves its user id to a name.
    QCOMPARE(model.index(19999, model.columnOf(QStringLiteral("Orderviewuser_id"))).data().toString(),
             QStringLiteral("boss Name"));

    // A filter is applied before the limit.
    list->togglePending();
    // Every order is pending, so the Pending view still hits the limit with the same newest order
    // first.
    QCOMPARE(f.listed().size(), 20000);
    QCOMPARE(f.listed().first(), 22249);
    list->togglePending();
    // Region 7's 2225 orders stay under the limit, so all of them are listed after the new search.
    f.region = RegionChoice{7, false};
    list->search({});
    QCOMPARE(f.listed().size(), 2225);
}

void TestOrderList::hostileSearch_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("expected");

    // 11 plus 239 characters make 250.
    const QString longNote = QStringLiteral("Ring twice ") + QString(239, u'n');  // as long as the column
    // By these rows the address box matches company, last name and city, while the details box
    // matches reference, note and order number. Expected names refer to the seven rows that
    // hostileSearch inserts.
    QTest::newRow("apostrophe") << QString() << "O'Brien" << QStringList{"quote"};
    // A lone apostrophe hits both the company O'Brien & Zonen and the last name holding statement
    // text.
    QTest::newRow("lone apostrophe") << QString() << "'" << QStringList{"quote", "statement"};
    QTest::newRow("percent is a character") << QString() << "100%" << QStringList{"percent"};
    QTest::newRow("lone percent") << QString() << "%" << QStringList{"percent"};
    // The underscore must match only itself, so AXB in the backslash row stays out.
    QTest::newRow("underscore is a character") << "A_B" << QString() << QStringList{"underscore"};
    // The bar must match only literally, finding Bar|x and nothing else.
    QTest::newRow("escape character") << QString() << "|x" << QStringList{"bar"};
    QTest::newRow("backslash") << QString() << "Back\\slash" << QStringList{"backslash"};
    QTest::newRow("statement in the text") << QString() << "'; DROP TABLE jos_vm_orders; --"
                                           << QStringList{"statement"};
    // A name-like text with a leading colon matches nothing; it is searched as plain text.
    QTest::newRow("placeholder-like text") << ":region_id" << QString() << QStringList();
    // Finds row 1003 by its order number, which appears in no text field.
    QTest::newRow("order number as text") << "1003" << QString() << QStringList{"backslash"};
    QTest::newRow("other letter case") << QString() << "o'brien" << QStringList{"quote"};
    QTest::newRow("text as long as the column") << longNote << QString() << QStringList{"long"};
    // Text longer than any column can match nothing and must simply return no rows.
    QTest::newRow("longer text than any column") << longNote + QString(100, u'n') << QString() << QStringList();
    QTest::newRow("both boxes") << "REF" << "Gent" << QStringList{"quote", "percent"};
    QTest::newRow("sender address not searched") << QString() << "Sendercity" << QStringList();
}

void TestOrderList::hostileSearch()
{
    QFETCH(QString, details);
    QFETCH(QString, address);
    QFETCH(QStringList, expected);

    OrdersFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("boss"), QStringLiteral("Kesto Management"), 0);
    // Fixed ids let the order-number row find 1003 by text.
    struct Row {
        int id;
        const char *name;
        QString company;
        QString ref;
        QString lastName;
        QString note;
        QString city;
    };
    const QString longNote = QStringLiteral("Ring twice ") + QString(239, u'n');
    const QList<Row> rows{
        {1001, "quote", QStringLiteral("O'Brien & Zonen"), QStringLiteral("REF-1"), QStringLiteral("Peeters"), {},
         QStringLiteral("Gent")},
        {1002, "percent", QStringLiteral("100% Tuin"), QStringLiteral("REF-2"), QStringLiteral("Janssens"), {},
         QStringLiteral("Gent")},
        {1003, "backslash", QStringLiteral("Back\\slash"), QStringLiteral("AXB"), QStringLiteral("Maes"), {},
         QStringLiteral("Luik")},
        {1004, "underscore", QStringLiteral("Plain"), QStringLiteral("A_B"), QStringLiteral("Wouters"), {},
         QStringLiteral("Luik")},
        {1005, "statement", QStringLiteral("Plain"), QStringLiteral("X-5"),
         QStringLiteral("'; DROP TABLE jos_vm_orders; --"), {}, QStringLiteral("Luik")},
        {1006, "long", QStringLiteral("Plain"), QStringLiteral("X-6"), QStringLiteral("Claes"), longNote,
         QStringLiteral("Luik")},
        {1007, "bar", QStringLiteral("Bar|x"), QStringLiteral("X-7"), QStringLiteral("Goossens"), {},
         QStringLiteral("Luik")},
    };
    QHash<int, QString> names;
    for (const Row &r : rows) {
        OrdersFixture::Order o;
        o.id = r.id;
        o.userId = me;
        o.company = r.company;
        o.customerref = r.ref;
        o.lastName = r.lastName;
        o.note = r.note;
        o.city = r.city;
        names[f.addOrder(o)] = QString::fromLatin1(r.name);
    }
    auto list = f.list(f.userOf(QStringLiteral("boss")));
    list->open();
    list->search({details, address, {}, {}});
    QStringList got;
    for (const int id : f.listed())
        got << names.value(id);
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    QCOMPARE(got, expected);
    // The table still holds exactly the inserted rows, so no search text ran as a statement.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_orders")).toInt(), rows.size());
}

void TestOrderList::externalPendingListsEachLineAndSurvivesReopening()
{
    OrdersFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("boss"), QStringLiteral("Kesto Employee"), 0);
    OrdersFixture::Order o;
    o.userId = me;
    // All four orders share order status E; only their line statuses decide what the External
    // Pending view lists.
    o.status = QStringLiteral("E");
    // Lines E, F, F: each F line is listed, so this order appears twice.
    o.lineStatuses = {QStringLiteral("E"), QStringLiteral("F"), QStringLiteral("F")};
    const int twoLines = f.addOrder(o);
    o.lineStatuses = {QStringLiteral("P")};
    f.addOrder(o);
    // A lower-case f line is not taken as F, so this order stays out of the view.
    o.lineStatuses = {QStringLiteral("f")};  // another letter
    f.addOrder(o);
    // o keeps its earlier fields, so this order differs only in region and its single F line.
    o.region = 7;
    o.lineStatuses = {QStringLiteral("F")};
    const int otherRegion = f.addOrder(o);

    auto list = f.list(f.userOf(QStringLiteral("boss")));
    list->open();
    // Captured to show that the External Pending statement returns the same columns as the
    // standard one.
    const QStringList standardFields = f.md->qryOrders->fieldNames();
    QCOMPARE(f.listed().size(), 4);

    list->toggleExternalPending();
    QVERIFY(list->externalPending());
    QCOMPARE(f.md->qryOrders->fieldNames(), standardFields);
    // Newest first: otherRegion was added last, then twoLines once per F line.
    QCOMPARE(f.listed(), (QList<int>{otherRegion, twoLines, twoLines}));
    list->clearFilters();
    QVERIFY(list->externalPending());
    QCOMPARE(f.listed(), (QList<int>{otherRegion, twoLines, twoLines}));
    f.region = RegionChoice{3, false};
    // Region 3, an address match and a From bound narrow the view to twoLines' two lines.
    list->search({QString(), QStringLiteral("Peeters"), QDate(2026, 1, 1), {}});
    QCOMPARE(f.listed(), (QList<int>{twoLines, twoLines}));

    // The statement stays on the shared list when the tab goes.
    list.reset();
    // A fresh list over the same fixture finds the External Pending statement still on the shared
    // dataset and keeps that view.
    auto again = f.list(f.userOf(QStringLiteral("boss")));
    again->open();
    QVERIFY(again->externalPending());
    QCOMPARE(f.listed(), (QList<int>{twoLines, twoLines}));
    again->toggleExternalPending();
    QVERIFY(!again->externalPending());
    // Back in the standard view the region 3 choice still applies, leaving the three region 3
    // orders.
    QCOMPARE(f.listed().size(), 3);
    // isExternalPendingSql tells from the dataset's SQL text which view is loaded.
    QVERIFY(!OrderList::isExternalPendingSql(f.md->qryOrders->sql()));
}

void TestOrderList::buttonRules_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("externalShipping");
    QTest::addColumn<int>("externalStock");
    QTest::addColumn<QString>("shown");  // s ship, c cancel, e resend extern, p print, r reservation

    // Administrators get ship, cancel, resend and print on a pending order. A manager gets them
    // only when the edition ships outside and the stock callback returns non-zero.
    QTest::newRow("administrator, pending") << "Shop Administrator" << "P" << false << 0 << "scep";
    QTest::newRow("manager, pending") << "Manager" << "P" << false << 0 << "p";
    QTest::newRow("manager, pending, outside warehouse") << "Manager" << "P" << true << 1 << "scep";
    QTest::newRow("manager, pending, edition without outside shipping") << "Manager" << "P" << false << 1 << "p";
    QTest::newRow("manager, pending, region stock inside") << "Manager" << "P" << true << 0 << "p";
    QTest::newRow("kesto, shipped") << "Kesto Employee" << "S" << true << 1 << "p";
    // A reservation shows only the reservation button, without print; lower-case r and p count as
    // neither reservation nor pending.
    QTest::newRow("administrator, reservation") << "Shop Administrator" << "R" << false << 0 << "r";
    QTest::newRow("administrator, lower-case reservation") << "Shop Administrator" << "r" << false << 0 << "p";
    QTest::newRow("administrator, lower-case pending letter") << "Shop Administrator" << "p" << false << 0 << "p";
    QTest::newRow("shopper, pending") << "Shopper" << "P" << true << 1 << "p";
    QTest::newRow("shopper, reservation") << "Shopper" << "R" << false << 0 << "r";
    QTest::newRow("viewer, pending outside") << "Viewer" << "P" << true << 1 << "p";
    QTest::newRow("limited, reservation") << "Limited Shopper" << "R" << false << 0 << "r";
    // An empty status still shows print.
    QTest::newRow("no order focused") << "Shop Administrator" << "" << false << 0 << "p";
}

void TestOrderList::buttonRules()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(bool, externalShipping);
    QFETCH(int, externalStock);
    QFETCH(QString, shown);
    // Counts calls to the stock callback, which buttonRules may call lazily; more than one call or
    // any call without outside shipping fails the row.
    int asked = 0;
    orders::ButtonRuleInput input{role, status, externalShipping, [&] {
                                      ++asked;
                                      return externalStock;
                                  }};
    const orders::ButtonVisibility v = orders::buttonRules(input);
    // Visible buttons become letters in a fixed order, so one string compares all five flags.
    QString got;
    if (v.ship)
        got += u's';
    if (v.cancel)
        got += u'c';
    if (v.resendExtern)
        got += u'e';
    if (v.print)
        got += u'p';
    if (v.reservation)
        got += u'r';
    QCOMPARE(got, shown);
    QVERIFY(asked <= 1);
    if (!externalShipping)
        QCOMPARE(asked, 0);  // no statement where the edition does not ship outside
}

void TestOrderList::texts()
{
    // File names use zero-padded day-month-year and a six-digit hour-minute-second time.
    QCOMPARE(orders::exportFileName(QDateTime(QDate(2027, 1, 1), QTime(9, 5, 7))),
             QStringLiteral("Orderselection 01-01-2027 090507.xlsx"));
    QCOMPARE(orders::exportFileName(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))),
             QStringLiteral("Orderselection 31-12-2026 235959.xlsx"));
    const QLocale belgian(QLocale::Dutch, QLocale::Belgium);
    // The date in the notice follows the given locale's short format.
    QCOMPARE(orders::reservationNotice(QDateTime(QDate(2027, 2, 3), QTime(0, 0)), belgian),
             QStringLiteral("This reservation is valid until ") + belgian.toString(QDate(2027, 2, 3), QLocale::ShortFormat)
                 + QStringLiteral(" after which it is automatically cancelled."));
    // A null date-time variant yields the fixed placeholder text instead of a date.
    QCOMPARE(orders::reservationNotice(QVariant(QMetaType(QMetaType::QDateTime)), belgian),
             QStringLiteral("This reservation is valid until xx-xx-xxx after which it is automatically cancelled."));
    // Visibility of on-hold and XML details depends on the role name alone.
    QVERIFY(orders::seesOnHold(QStringLiteral("Viewer")));
    QVERIFY(!orders::seesOnHold(QStringLiteral("Shopper Express")));
    QVERIFY(orders::seesXmlInfo(QStringLiteral("Kesto Management")));
    QVERIFY(!orders::seesXmlInfo(QStringLiteral("Kesto Employee")));
}

// Runs the tests without a GUI application; the moc include supplies the meta-object code for the
// Q_OBJECT class defined in this file.
QTEST_GUILESS_MAIN(TestOrderList)
#include "tst_orderlist.moc"
