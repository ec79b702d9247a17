/*
 * Tests StockReservationLogic and the stock dialog's free edit helpers against a seeded test
 * database. The helpers turn a typed value or a +/- press into a row's new stock and difference.
 * read splits a product's rows into own-warehouse and outside-warehouse rows, and apply writes the
 * edited rows back and logs each change in jos_qel_reservations. The later tests hold the first
 * save's transaction open while a second connection saves on its own thread. They show that
 * concurrent saves add their change to the stock as it then is, refuse moves that would go below
 * zero, and roll back whole on failure.
 */
#include "catalogue/StockReservationLogic.h"
#include "data/Connection.h"
#include "data/LocalTime.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <atomic>
#include <memory>
#include <thread>

using catalogue::ExternalStockRow;
using catalogue::InternalStockRow;
using catalogue::StockEdit;
using catalogue::StockReservationLogic;
using catalogue::StockRows;

// Registers StockEdit with Qt's meta-type system, which QTest::addColumn and QFETCH need for the
// edit column.
Q_DECLARE_METATYPE(StockEdit)

namespace {

constexpr int Belgium = 1;
constexpr int Austria = 2;
// Outside is the only region seeded with external_stock set, so read puts its row among the
// external ones.
constexpr int Outside = 3;  // an outside warehouse
// Passed to apply as the user id, and every log row must carry it. The second user in the
// concurrent tests saves as Clerk + 1.
constexpr int Clerk = 42;   // the user who saves

/// APPLE with 10 in Belgium (published), 20 in Austria (hidden) and 20 in
/// an outside warehouse; PEAR only in Belgium.
struct Fixture {
    testing::TestDatabase tdb;
    std::unique_ptr<data::Connection> connection;

    // Seeds APPLE in all three regions and PEAR in Belgium alone. PEAR's stock of 3 is checked
    // after apply to show that other products are untouched.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        connection = testing::openConnection(tdb);
        if (!connection)
            return false;
        const QList<std::tuple<int, QString, int>> regions = {
            {Belgium, QStringLiteral("Belgium"), 0}, {Austria, QStringLiteral("Austria"), 0},
            {Outside, QStringLiteral("Warehouse North"), 1}};
        for (const auto &[id, name, external] : regions) {
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                       {QStringLiteral("country_name"), name},
                                                       {QStringLiteral("external_stock"), external}});
        }
        addRow(QStringLiteral("APPLE"), Belgium, 10, QStringLiteral("Y"));
        addRow(QStringLiteral("APPLE"), Austria, 20, QStringLiteral("N"));
        addRow(QStringLiteral("APPLE"), Outside, 20, QStringLiteral("Y"));
        addRow(QStringLiteral("PEAR"), Belgium, 3, QStringLiteral("Y"));
        return true;
    }

    void addRow(const QString &sku, int region, int stock, const QString &publish)
    {
        tdb.insert(QStringLiteral("jos_vm_product"),
                   {{QStringLiteral("product_sku"), sku}, {QStringLiteral("country_id"), region},
                    {QStringLiteral("product_in_stock"), stock}, {QStringLiteral("product_publish"), publish}});
    }

    // A missing row gives an invalid value, which toInt turns into 0.
    // regionRowGoneMeanwhileChangesNothing relies on this after deleting Austria's row.
    int stock(int region, const QString &sku = QStringLiteral("APPLE")) const
    {
        return tdb.scalar(QStringLiteral("SELECT product_in_stock FROM jos_vm_product "
                                         "WHERE product_sku = ? AND country_id = ?"),
                          {sku, region})
            .toInt();
    }

    // Always in the order Belgium, Austria, outside warehouse, matching the typed and stocksAfter
    // columns.
    QList<int> stocks() const { return {stock(Belgium), stock(Austria), stock(Outside)}; }

    /// The log as "region:quantity:old:new:total", in the order written.
    QStringList log() const
    {
        QStringList rows;
        QSqlQuery q(tdb.db());
        q.exec(QStringLiteral("SELECT country_id, quantity, oldstock, newstock, total_stock_change "
                              "FROM jos_qel_reservations"));
        while (q.next()) {
            rows << QStringLiteral("%1:%2:%3:%4:%5")
                        .arg(q.value(0).toInt()).arg(q.value(1).toInt()).arg(q.value(2).toInt())
                        .arg(q.value(3).toInt()).arg(q.value(4).toInt());
        }
        return rows;
    }
};

#define SET_UP(f) \
    Fixture f; \
    OVREL_REQUIRE_DB(f.tdb); \
    QVERIFY(f.setUp())

/// The rows as the dialog holds them after typing new stocks.
StockRows edited(StockRows rows, int belgium, int austria, int outside)
{
    // Typing goes through applyStockEdit so the difference is recomputed as the dialog would.
    // Every internal row other than Belgium gets the Austria value, and outside rows take the
    // number directly.
    for (InternalStockRow &row : rows.internal) {
        const int value = row.countryId == Belgium ? belgium : austria;
        catalogue::applyStockEdit(row, StockEdit::NewStockTyped, QString::number(value));
    }
    for (ExternalStockRow &row : rows.external)
        row.stock = outside;
    return rows;
}

} // namespace

class TestStockReservationLogic : public QObject
{
    Q_OBJECT

private slots:
    void editRules_data();
    void editRules();
    void typedOutsideStock_data();
    void typedOutsideStock();
    void totalsAreRightAligned();
    void readSplitsRowsByWhereTheStockLies();
    void apply_data();
    void apply();
    void stockChangedMeanwhile_data();
    void stockChangedMeanwhile();
    void twoDialogsMoveFromOneRegion_data();
    void twoDialogsMoveFromOneRegion();
    void twoUsersLowerOneRegionAtOnce_data();
    void twoUsersLowerOneRegionAtOnce();
    void regionRowGoneMeanwhileChangesNothing();
    void failedLogRowLeavesEveryStock();
};

// oldStock is what was read and newStock what the row shows before the edit. New stock never goes
// below 0, and difference always equals new minus old. Typing -3 on 10 gives 0 and -10; a
// difference of -100 on 10 is cut to -10, so the new stock is 0. "- on difference" from new 8
// gives 7 and -3. Emptying the new stock means 0, while emptying the difference means no change,
// so the new stock returns to the old 10.
void TestStockReservationLogic::editRules_data()
{
    QTest::addColumn<int>("oldStock");
    QTest::addColumn<int>("newStock");
    QTest::addColumn<StockEdit>("edit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expectedNew");
    QTest::addColumn<int>("expectedDifference");

    QTest::newRow("+ on new stock") << 10 << 10 << StockEdit::NewStockUp << QString() << 11 << 1;
    QTest::newRow("- on new stock") << 10 << 10 << StockEdit::NewStockDown << QString() << 9 << -1;
    QTest::newRow("- on new stock at 0 keeps 0") << 0 << 0 << StockEdit::NewStockDown << QString() << 0 << 0;
    QTest::newRow("new stock typed -3") << 10 << 10 << StockEdit::NewStockTyped << QStringLiteral("-3") << 0 << -10;
    QTest::newRow("new stock typed 14") << 10 << 10 << StockEdit::NewStockTyped << QStringLiteral("14") << 14 << 4;
    QTest::newRow("new stock emptied") << 10 << 12 << StockEdit::NewStockTyped << QString() << 0 << -10;
    QTest::newRow("+ on difference") << 10 << 8 << StockEdit::DifferenceUp << QString() << 9 << -1;
    QTest::newRow("- on difference") << 10 << 8 << StockEdit::DifferenceDown << QString() << 7 << -3;
    QTest::newRow("- on difference at new stock 0") << 10 << 0 << StockEdit::DifferenceDown << QString() << 0 << -10;
    QTest::newRow("difference typed -100 on 10")
        << 10 << 10 << StockEdit::DifferenceTyped << QStringLiteral("-100") << 0 << -10;
    QTest::newRow("difference typed -9 on 10") << 10 << 10 << StockEdit::DifferenceTyped << QStringLiteral("-9") << 1 << -9;
    QTest::newRow("difference emptied") << 10 << 15 << StockEdit::DifferenceTyped << QString() << 10 << 0;
}

void TestStockReservationLogic::editRules()
{
    QFETCH(int, oldStock);
    QFETCH(int, newStock);
    QFETCH(StockEdit, edit);
    QFETCH(QString, typed);
    QFETCH(int, expectedNew);
    QFETCH(int, expectedDifference);

    // The row starts consistent, with difference equal to new minus old, and the checks also
    // require oldStock to survive every edit.
    InternalStockRow row;
    row.oldStock = oldStock;
    row.newStock = newStock;
    row.difference = newStock - oldStock;
    catalogue::applyStockEdit(row, edit, typed);
    QCOMPARE(row.newStock, expectedNew);
    QCOMPARE(row.difference, expectedDifference);
    QCOMPARE(row.oldStock, oldStock);
}

// An outside stock typed empty or negative is taken as 0.
void TestStockReservationLogic::typedOutsideStock_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected");
    QTest::newRow("number") << QStringLiteral("15") << 15;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("minus") << QStringLiteral("-4") << 0;
}

void TestStockReservationLogic::typedOutsideStock()
{
    QFETCH(QString, typed);
    QFETCH(int, expected);
    QCOMPARE(catalogue::typedStock(typed), expected);
}

// Totals are padded on the left to five characters, and a longer number such as 123456 keeps all
// its digits.
void TestStockReservationLogic::totalsAreRightAligned()
{
    QCOMPARE(catalogue::totalText(0), QStringLiteral("    0"));
    QCOMPARE(catalogue::totalText(-15), QStringLiteral("  -15"));
    QCOMPARE(catalogue::totalText(123456), QStringLiteral("123456"));
}

// Belgium comes first and Austria second among the internal rows, and Austria's N publish flag
// reads as unpublished. Fresh rows have new stock equal to old and a zero difference, and the
// outside row starts with stock equal to originalStock. PEAR has no outside row, so its external
// list is empty.
void TestStockReservationLogic::readSplitsRowsByWhereTheStockLies()
{
    SET_UP(f);
    StockReservationLogic logic(*f.connection);
    const StockRows rows = logic.read(QStringLiteral("APPLE"));
    QCOMPARE(rows.internal.size(), 2);
    QCOMPARE(rows.internal.at(0).countryName, QStringLiteral("Belgium"));
    QCOMPARE(rows.internal.at(0).oldStock, 10);
    QCOMPARE(rows.internal.at(0).newStock, 10);
    QCOMPARE(rows.internal.at(0).difference, 0);
    QVERIFY(rows.internal.at(0).published);
    QCOMPARE(rows.internal.at(1).countryId, Austria);
    QVERIFY(!rows.internal.at(1).published);
    QCOMPARE(rows.external.size(), 1);
    QCOMPARE(rows.external.at(0).region, QStringLiteral("Warehouse North"));
    QCOMPARE(rows.external.at(0).countryId, Outside);
    QCOMPARE(rows.external.at(0).stock, 20);
    QCOMPARE(rows.external.at(0).originalStock, 20);

    QVERIFY(logic.read(QStringLiteral("PEAR")).external.isEmpty());
}

// Log rows read region:quantity:old:new:total. Moving 5 keeps the own-warehouse total, so it is
// stored without allow and logged as -5 and +5 with total 0. Raising Belgium to 20 adds 10 to that
// total. Without allow it is refused and nothing is written; with allow it is stored, and a
// further row for region 0 has quantity 10, zero old and new stock, and total 1. The outside
// warehouse's change needs no allow and is logged with total 1. An unchanged dialog stores and
// logs nothing.
void TestStockReservationLogic::apply_data()
{
    QTest::addColumn<QList<int>>("typed");  // Belgium, Austria, outside warehouse
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QList<int>>("stocksAfter");
    QTest::addColumn<QStringList>("logAfter");

    QTest::newRow("move 5 from Belgium to Austria")
        << QList<int>{5, 25, 20} << false << true << QList<int>{5, 25, 20}
        << QStringList{QStringLiteral("1:-5:10:5:0"), QStringLiteral("2:5:20:25:0")};
    QTest::newRow("+10 without allow") << QList<int>{20, 20, 20} << false << false << QList<int>{10, 20, 20}
                                       << QStringList();
    QTest::newRow("+10 with allow") << QList<int>{20, 20, 20} << true << true << QList<int>{20, 20, 20}
                                    << QStringList{QStringLiteral("1:10:10:20:0"), QStringLiteral("0:10:0:0:1")};
    QTest::newRow("outside warehouse 20 to 15") << QList<int>{10, 20, 15} << false << true
                                                << QList<int>{10, 20, 15} << QStringList{QStringLiteral("3:-5:20:15:1")};
    QTest::newRow("no change") << QList<int>{10, 20, 20} << false << true << QList<int>{10, 20, 20} << QStringList();
}

void TestStockReservationLogic::apply()
{
    QFETCH(QList<int>, typed);
    QFETCH(bool, allowed);
    QFETCH(bool, stored);
    QFETCH(QList<int>, stocksAfter);
    QFETCH(QStringList, logAfter);

    SET_UP(f);
    StockReservationLogic logic(*f.connection);
    const StockRows rows = edited(logic.read(QStringLiteral("APPLE")), typed.at(0), typed.at(1), typed.at(2));
    // Every log row must fall between this local time and the one taken after apply, and must
    // carry APPLE, Clerk and xml_versturen 1.
    const qint64 before = data::localUnixTime();
    const auto result = logic.apply(QStringLiteral("APPLE"), rows, Clerk, allowed);
    QCOMPARE(result.ok, stored);
    if (!stored)
        QCOMPARE(result.message, QStringLiteral("Amount of total stock can not be changed."));
    QCOMPARE(f.stocks(), stocksAfter);
    QCOMPARE(f.log(), logAfter);
    QCOMPARE(f.stock(Belgium, QStringLiteral("PEAR")), 3);
    if (!logAfter.isEmpty()) {
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_reservations WHERE product_sku = 'APPLE' "
                                             "AND xml_versturen = 1 AND user_id = ? AND `date` BETWEEN ? AND ?"),
                              {Clerk, before, data::localUnixTime()})
                     .toInt(),
                 logAfter.size());
    }
    QVERIFY(!f.connection->inTransaction());
}

void TestStockReservationLogic::stockChangedMeanwhile_data()
{
    QTest::addColumn<int>("taken");  // by an order on another workstation, from Belgium
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QList<int>>("stocksAfter");

    // The dialog's -5 is added to what is left: 10 minus 3 is 7, and minus 5 gives 2. With 8 taken
    // only 2 remain, and -5 would go below 0, so the whole save is refused and Austria keeps 20
    // too.
    QTest::newRow("3 taken: the move adds to what is left") << 3 << true << QList<int>{2, 25, 20};
    QTest::newRow("8 taken: too few left for the move") << 8 << false << QList<int>{2, 20, 20};
}

void TestStockReservationLogic::stockChangedMeanwhile()
{
    QFETCH(int, taken);
    QFETCH(bool, stored);
    QFETCH(QList<int>, stocksAfter);

    SET_UP(f);
    StockReservationLogic logic(*f.connection);
    const StockRows rows = edited(logic.read(QStringLiteral("APPLE")), 5, 25, 20);
    // Lowers Belgium through a separate connection between read and apply, as an order elsewhere
    // would.
    testing::withOwnConnection(f.tdb, QStringLiteral("order"), [taken](QSqlDatabase &db) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = product_in_stock - ? "
                                 "WHERE product_sku = 'APPLE' AND country_id = 1"));
        q.addBindValue(taken);
        q.exec();
    });
    const auto result = logic.apply(QStringLiteral("APPLE"), rows, Clerk, false);
    QCOMPARE(result.ok, stored);
    QCOMPARE(f.stocks(), stocksAfter);
    // The log holds the stock as it really moved, and the user learns that
    // Belgium is not what was typed.
    const QStringList moved = {QStringLiteral("1:-5:%1:%2:0").arg(10 - taken).arg(5 - taken),
                               QStringLiteral("2:5:20:25:0")};
    QCOMPARE(f.log(), stored ? moved : QStringList());
    if (stored) {
        // The message gives Belgium's real result and what it held when the change was added.
        // Austria still held what was read, so it is not named.
        QVERIFY2(result.message.contains(QStringLiteral("Belgium: %1 now (it held %2, not 10, when your change of -5 "
                                                        "was added; you typed 5)")
                                             .arg(5 - taken)
                                             .arg(10 - taken)),
                 qPrintable(result.message));
        QVERIFY2(!result.message.contains(QLatin1String("Austria")), qPrintable(result.message));
    }
}

void TestStockReservationLogic::twoDialogsMoveFromOneRegion_data()
{
    // The first move takes 6 from Belgium's 10, leaving 4. A second move of 4 reaches exactly 0,
    // while one of 5 would reach -1 and is refused, leaving the first move's 4 and 26.
    QTest::addColumn<int>("secondMove");  // from Belgium to Austria, after a first move of 6
    QTest::addColumn<bool>("secondStored");
    QTest::addColumn<QList<int>>("stocksAfter");

    QTest::newRow("both fit in the stock") << 4 << true << QList<int>{0, 30, 20};
    QTest::newRow("second exceeds what is left") << 5 << false << QList<int>{4, 26, 20};
}

/// Two users' dialogs, both opened on Belgium's 10, move pieces to Austria;
/// the second saves while the first's save is not yet committed. Neither may
/// take Belgium below 0: a move larger than what remains is refused whole.
void TestStockReservationLogic::twoDialogsMoveFromOneRegion()
{
    QFETCH(int, secondMove);
    QFETCH(bool, secondStored);
    QFETCH(QList<int>, stocksAfter);

    SET_UP(f);
    StockReservationLogic mine(*f.connection);
    const StockRows myRows = edited(mine.read(QStringLiteral("APPLE")), 4, 26, 20);

    // The first save's unit stays open until the second is waiting for it.
    auto first = std::make_unique<data::Transaction>(*f.connection);
    // apply runs while that transaction is open, so its writes stay uncommitted until
    // first->commit.
    QVERIFY(mine.apply(QStringLiteral("APPLE"), myRows, Clerk, false).ok);

    // Starts as a refusal so that a thread unable to open its own connection fails the later
    // checks.
    admin::ActionResult second = admin::ActionResult::refused(QStringLiteral("no second connection"));
    bool secondLeftOpen = false;
    std::atomic<bool> finished = false;
    std::thread other([&] {
        // A connection belongs to the thread that opened it.
        auto connection = testing::openConnection(f.tdb);
        if (connection) {
            StockReservationLogic theirs(*connection);
            // Read while the first save is still open: Belgium shows 10.
            const StockRows rows = edited(theirs.read(QStringLiteral("APPLE")), 10 - secondMove, 20 + secondMove, 20);
            second = theirs.apply(QStringLiteral("APPLE"), rows, Clerk + 1, false);
            // Read after join: apply must end its own transaction whether it stored or refused.
            secondLeftOpen = connection->inTransaction();
        }
        finished = true;
    });
    // Waits until one database session is blocked, here the second save waiting on the first
    // save's rows, or until the thread has already finished. Only then is the first save
    // committed.
    const bool waiting = f.tdb.waitForBlockedSessions(1, [&] { return finished.load(); });
    const bool committed = first->commit() == data::CommitOutcome::Stored;
    other.join();
    QVERIFY(waiting || finished);
    QVERIFY(committed);

    // Once the first commit lands, the second save finds Belgium at 4. A move of 4 leaves 0 and
    // Austria 30; a move of 5 is refused with a request to reopen the stock.
    QCOMPARE(second.ok, secondStored);
    if (!secondStored)
        QVERIFY2(second.message.contains(QLatin1String("open the stock again")), qPrintable(second.message));
    QCOMPARE(f.stocks(), stocksAfter);
    // The second save's log rows start where the first left the stock.
    QStringList log{QStringLiteral("1:-6:10:4:0"), QStringLiteral("2:6:20:26:0")};
    if (secondStored) {
        log << QStringLiteral("1:-%1:4:%2:0").arg(secondMove).arg(4 - secondMove)
            << QStringLiteral("2:%1:26:%2:0").arg(secondMove).arg(26 + secondMove);
        QVERIFY2(second.message.contains(QLatin1String("Belgium: 0 now (it held 4, not 10")), qPrintable(second.message));
        QVERIFY2(second.message.contains(QLatin1String("Austria: 30 now (it held 26, not 20")),
                 qPrintable(second.message));
    }
    QCOMPARE(f.log(), log);
    QVERIFY(!secondLeftOpen);
}

void TestStockReservationLogic::twoUsersLowerOneRegionAtOnce_data()
{
    QTest::addColumn<int>("region");
    QTest::addColumn<int>("read");  // what both dialogs show
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("outside");

    // Both rows pass allow to apply. Lowering Belgium changes the own-warehouse total and so needs
    // it, while the outside row is logged with total 1 and no extra row.
    QTest::newRow("own warehouse, total change allowed") << Belgium << 10 << "Belgium" << false;
    QTest::newRow("outside warehouse") << Outside << 20 << "Warehouse North" << true;
}

/// Both users lower one region by 5 from what they read; the second reads
/// before the first commits. Both relative moves stand, and the second's log
/// row and message say what really happened to the stock.
void TestStockReservationLogic::twoUsersLowerOneRegionAtOnce()
{
    QFETCH(int, region);
    QFETCH(int, read);
    QFETCH(QString, name);
    QFETCH(bool, outside);

    SET_UP(f);
    // Sets only the chosen region to what was read minus 5, through the typing helper for internal
    // rows and directly for outside ones.
    auto lowered = [&](StockRows rows) {
        for (InternalStockRow &row : rows.internal) {
            if (row.countryId == region)
                catalogue::applyStockEdit(row, StockEdit::NewStockTyped, QString::number(read - 5));
        }
        for (ExternalStockRow &row : rows.external) {
            if (row.countryId == region)
                row.stock = read - 5;
        }
        return rows;
    };
    StockReservationLogic mine(*f.connection);
    const StockRows myRows = lowered(mine.read(QStringLiteral("APPLE")));
    // The first save is kept open so the second reads the stock as it was before and then has to
    // wait.
    auto first = std::make_unique<data::Transaction>(*f.connection);
    const admin::ActionResult firstResult = mine.apply(QStringLiteral("APPLE"), myRows, Clerk, true);
    QVERIFY(firstResult.ok);
    // Nobody changed the stock while the first dialog was open, so its message is empty.
    QCOMPARE(firstResult.message, QString());

    admin::ActionResult second = admin::ActionResult::refused(QStringLiteral("no second connection"));
    std::atomic<bool> finished = false;
    std::thread other([&] {
        auto connection = testing::openConnection(f.tdb);
        if (connection) {
            StockReservationLogic theirs(*connection);
            const StockRows rows = lowered(theirs.read(QStringLiteral("APPLE")));
            second = theirs.apply(QStringLiteral("APPLE"), rows, Clerk + 1, true);
        }
        finished = true;
    });
    const bool waiting = f.tdb.waitForBlockedSessions(1, [&] { return finished.load(); });
    const bool committed = first->commit() == data::CommitOutcome::Stored;
    other.join();
    QVERIFY(waiting || finished);
    QVERIFY(committed);

    QVERIFY2(second.ok, qPrintable(second.message));
    // Both -5 changes stand: Belgium's 10 becomes 0 and the outside 20 becomes 10.
    QCOMPARE(f.stock(region), read - 10);
    // For the own warehouse each change also logs a region-0 row of -5 with total set. The second
    // save's row starts at read minus 5, the stock the first save left.
    const QString total = outside ? QString() : QStringLiteral("0:-5:0:0:1");
    QStringList log{QStringLiteral("%1:-5:%2:%3:%4").arg(region).arg(read).arg(read - 5).arg(outside ? 1 : 0)};
    if (!outside)
        log << total;
    log << QStringLiteral("%1:-5:%2:%3:%4").arg(region).arg(read - 5).arg(read - 10).arg(outside ? 1 : 0);
    if (!outside)
        log << total;
    QCOMPARE(f.log(), log);
    // Traced for Belgium: "0 now (it held 5, not 10, ... you typed 5)". The typed value and the
    // stock found are both read minus 5, so %3 appears twice.
    QCOMPARE(second.message,
             QStringLiteral("Your changes were stored, but another user changed the stock of APPLE while you had it "
                            "open, so the stock is not what you typed:\n%1: %2 now (it held %3, not %4, when your "
                            "change of -5 was added; you typed %3)")
                 .arg(name)
                 .arg(read - 10)
                 .arg(read - 5)
                 .arg(read));
}

// Austria's row is deleted after read. The save is refused naming Austria, Belgium keeps 10
// although its own row still exists, and no log row is written. The 0 for Austria is the missing
// row read as 0.
void TestStockReservationLogic::regionRowGoneMeanwhileChangesNothing()
{
    SET_UP(f);
    StockReservationLogic logic(*f.connection);
    const StockRows rows = edited(logic.read(QStringLiteral("APPLE")), 5, 25, 20);
    QCOMPARE(f.tdb.exec(QStringLiteral("DELETE FROM jos_vm_product WHERE product_sku = 'APPLE' AND country_id = 2")),
             QString());
    const auto result = logic.apply(QStringLiteral("APPLE"), rows, Clerk, false);
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(QLatin1String("Austria")), qPrintable(result.message));
    QCOMPARE(f.stocks(), (QList<int>{10, 0, 20}));
    QVERIFY(f.log().isEmpty());
}

void TestStockReservationLogic::failedLogRowLeavesEveryStock()
{
    SET_UP(f);
    StockReservationLogic logic(*f.connection);
    const StockRows rows = edited(logic.read(QStringLiteral("APPLE")), 5, 25, 15);
    // The second region's log row fails, after the first region's update and log row.
    QCOMPARE(f.tdb.exec(QStringLiteral("CREATE TRIGGER log_fails BEFORE INSERT ON jos_qel_reservations FOR EACH ROW "
                                       "IF NEW.country_id = 2 THEN "
                                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected failure'; END IF")),
             QString());
    // The failure is reported by code without the server's text. Belgium, Austria and the outside
    // warehouse, whose 15 was typed, all keep their stocks and the log stays empty.
    const auto result = logic.apply(QStringLiteral("APPLE"), rows, Clerk, false);
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(QLatin1String(" (code 1644)")) && !result.message.contains(QLatin1String("injected failure")),
             qPrintable(result.message));  // plain words and the number, not the server's sentence
    QCOMPARE(f.stocks(), (QList<int>{10, 20, 20}));
    QVERIFY(f.log().isEmpty());
    QVERIFY(!f.connection->inTransaction());
}

QTEST_GUILESS_MAIN(TestStockReservationLogic)
#include "tst_stockreservationlogic.moc"
