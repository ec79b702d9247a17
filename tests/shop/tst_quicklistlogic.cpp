/*
 * Tests the quicklist logic against a fixture database. It covers moveCartToQuickList in its three
 * modes and the name check it shares with checkQuickListName. It also covers refusal on an empty
 * cart, rollback when a trigger makes a statement fail, and rename, line delete and list delete
 * limited to the user's own lists. rows and snapshot read tables as pipe-joined strings, so the
 * whole state before and after a refused or failed call can be compared as one list.
 */
#include "shop/QuickListLogic.h"

#include "CartFixture.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

using namespace orders;
using testing::CartFixture;

namespace {

/// Rows of one query, each as "v1|v2|...".
QStringList rows(const CartFixture &f, const QString &sql, const QVariantList &values = {})
{
    // Values are bound by position in the order given, and each result row becomes its column
    // values, in select order, joined with '|'.
    QStringList out;
    QSqlQuery q(f.tdb.db());
    q.prepare(sql);
    for (const QVariant &v : values)
        q.addBindValue(v);
    q.exec();
    while (q.next()) {
        QStringList fields;
        for (int i = 0; i < q.record().count(); ++i)
            fields << q.value(i).toString();
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

/// Every row of the cart and the quicklists.
QStringList snapshot(const CartFixture &f)
{
    // Each table has a fixed ORDER BY, so two snapshots are equal only when the contents are.
    return rows(f, QStringLiteral("SELECT * FROM jos_qel_shoppingcart ORDER BY user_id, sku, quantity"))
           + rows(f, QStringLiteral("SELECT * FROM jos_qel_quicklists ORDER BY id"))
           + rows(f, QStringLiteral("SELECT * FROM jos_qel_quicklists_items ORDER BY id, line"));
}

/// A cart whose lines were made in the order C, A, B; the cart's order is
/// the SKU order, since the table keeps none.
void fillCart(CartFixture &f)
{
    // The quantities and prices are C 5 at 1.0, A 2 at 3.0 and B 1 at 2.0.
    f.addCartLine(QStringLiteral("C"), 5, 1.0);
    f.addCartLine(QStringLiteral("A"), 2, 3.0);
    f.addCartLine(QStringLiteral("B"), 1, 2.0);
}

} // namespace

/// What the quicklists write: a cart saved or moved as one unit, the name
/// test, and renaming and deleting.
class TestQuickListLogic : public QObject
{
    Q_OBJECT

private slots:
    /// The three ways to save, with kept and one-use lists: the list row,
    /// its lines numbered in the cart's order, and the cart afterwards.
    void savesTheCart_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("permanent");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("cartLinesAfter");
        // Lines are numbered 1 to 3 in SKU order, A, B, C, with the cart quantities 2, 1 and 5
        // from fillCart.
        const QStringList withQuantities{"1|A|Name A|2", "2|B|Name B|1", "3|C|Name C|5"};
        // cartLinesAfter is 3 for both saves, which keep the cart, and 0 for moves, which empty
        // it. permanent becomes Y or N in the list row.
        QTest::newRow("save with quantities, kept") << int(SaveWithQuantities) << true << withQuantities << 3;
        QTest::newRow("save without quantities, one use")
            << int(SaveWithoutQuantities) << false << QStringList{"1|A|Name A|0", "2|B|Name B|0", "3|C|Name C|0"} << 3;
        QTest::newRow("move, kept") << int(MoveWithQuantities) << true << withQuantities << 0;
        QTest::newRow("move, one use") << int(MoveWithQuantities) << false << withQuantities << 0;
    }
    void savesTheCart()
    {
        QFETCH(int, mode);
        QFETCH(bool, permanent);
        QFETCH(QStringList, lines);
        QFETCH(int, cartLinesAfter);
        CartFixture f;
        QVERIFY(f.setUp());
        fillCart(f);
        // An older list with one line: the new list's id must be above it, and its line must stay
        // untouched.
        const int other = f.addQuicklist(QStringLiteral("Older"), QStringLiteral("Y"), {{QStringLiteral("X"), 9}});

        // The name has leading and trailing blanks, which must be stored unchanged.
        const OrderActionResult r =
            moveCartToQuickList(*f.md->MyConnection, f.userId, QStringLiteral("  Weekly "), permanent, QuickListMode(mode));

        QVERIFY2(r.ok(), qPrintable(r.message));
        QVERIFY(r.value > other);
        // The name as typed.
        QCOMPARE(rows(f, QStringLiteral("SELECT user_id, description, permanent FROM jos_qel_quicklists WHERE id = ?"),
                      {r.value}),
                 QStringList{QStringLiteral("%1|  Weekly |%2").arg(f.userId).arg(permanent ? "Y" : "N")});
        QCOMPARE(rows(f, QStringLiteral("SELECT line, sku, description, quantity FROM jos_qel_quicklists_items "
                                        "WHERE id = ? ORDER BY line"), {r.value}),
                 lines);
        QCOMPARE(f.cart().size(), cartLinesAfter);
        // The older list still has only its own line, X with 9.
        QCOMPARE(rows(f, QStringLiteral("SELECT line, sku, quantity FROM jos_qel_quicklists_items WHERE id = ?"),
                      {other}),
                 QStringList{"1|X|9"});
    }

    /// Names compared trimmed against trimmed names, letter case counting,
    /// only among the user's own lists; the unit tests again and refuses.
    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("check");
        // Foo and the padded " Bar  " belong to this user and Baz to another, so "Bar" is taken
        // after trimming while "foo" and "Baz" are free.
        QTest::newRow("new") << "Food" << int(QuickListName::Valid);
        QTest::newRow("same") << "Foo" << int(QuickListName::Taken);
        QTest::newRow("leading blank") << " Foo" << int(QuickListName::Taken);
        QTest::newRow("stored with blanks") << "Bar" << int(QuickListName::Taken);
        QTest::newRow("other letter case") << "foo" << int(QuickListName::Valid);
        QTest::newRow("another user's name") << "Baz" << int(QuickListName::Valid);
        QTest::newRow("empty") << "" << int(QuickListName::Missing);
        QTest::newRow("blanks only") << "   " << int(QuickListName::Missing);
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(int, check);
        CartFixture f;
        QVERIFY(f.setUp());
        fillCart(f);
        f.addQuicklist(QStringLiteral("Foo"), QStringLiteral("Y"), {});
        f.addQuicklist(QStringLiteral(" Bar  "), QStringLiteral("N"), {});
        // This row is inserted directly with a different user_id, so the name Baz must not count
        // against this user.
        f.tdb.insert(QStringLiteral("jos_qel_quicklists"), {{QStringLiteral("user_id"), f.userId + 100},
                                                            {QStringLiteral("description"), QStringLiteral("Baz")},
                                                            {QStringLiteral("permanent"), QStringLiteral("Y")}});
        bool ok = false;
        // ok tells whether the check could run, apart from the verdict it returns.
        QCOMPARE(int(checkQuickListName(*f.md->MyConnection, f.userId, name, &ok)), check);
        QVERIFY(ok);

        // A refused move must leave all three tables exactly as in this snapshot.
        const QStringList before = snapshot(f);
        // MoveWithQuantities would also empty the cart, so an unchanged snapshot shows that the
        // cart was kept as well.
        const OrderActionResult r =
            moveCartToQuickList(*f.md->MyConnection, f.userId, name, true, MoveWithQuantities);
        if (check == int(QuickListName::Valid)) {
            QVERIFY2(r.ok(), qPrintable(r.message));
            // A valid name ends the row here; the checks below apply only to refused names.
            return;
        }
        QCOMPARE(r.status, ActionStatus::Refused);
        // Taken and Missing each have their own message text.
        QCOMPARE(r.message, check == int(QuickListName::Taken) ? QuickListTexts::nameTaken()
                                                               : QuickListTexts::nameMissing());
        QCOMPARE(snapshot(f), before);
    }

    void emptyCartWritesNoList()
    {
        CartFixture f;
        QVERIFY(f.setUp());
        // No fillCart here, so the cart is empty.
        const OrderActionResult r =
            moveCartToQuickList(*f.md->MyConnection, f.userId, QStringLiteral("Nothing"), true, SaveWithQuantities);
        QCOMPARE(r.status, ActionStatus::Refused);
        QCOMPARE(r.message, QuickListTexts::cartEmpty());
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists")).toInt(), 0);
    }

    /// A statement failing inside the move leaves cart and lists as they were.
    void failureLeavesCartAndLists_data()
    {
        QTest::addColumn<QString>("trigger");
        QTest::addColumn<int>("mode");
        // The first trigger fails the item inserts, after the list row is written. The second
        // fails the cart delete, which only a move reaches, after the list and its items are
        // written. Both must be rolled back.
        QTest::newRow("lines refused") << "BEFORE INSERT ON jos_qel_quicklists_items" << int(SaveWithQuantities);
        QTest::newRow("cart cannot be emptied") << "BEFORE DELETE ON jos_qel_shoppingcart" << int(MoveWithQuantities);
    }
    void failureLeavesCartAndLists()
    {
        QFETCH(QString, trigger);
        QFETCH(int, mode);
        CartFixture f;
        QVERIFY(f.setUp());
        fillCart(f);
        f.addQuicklist(QStringLiteral("Foo"), QStringLiteral("Y"), {{QStringLiteral("A"), 1}});
        QSqlQuery q(f.tdb.db());
        // SIGNAL with SQLSTATE 45000 aborts each matching statement; the trigger is created
        // through the test's own connection.
        QVERIFY2(q.exec(QStringLiteral("CREATE TRIGGER injected %1 FOR EACH ROW "
                                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'injected'").arg(trigger)),
                 qPrintable(q.lastError().text()));
        const QStringList before = snapshot(f);
        const OrderActionResult r =
            moveCartToQuickList(*f.md->MyConnection, f.userId, QStringLiteral("Weekly"), true, QuickListMode(mode));
        QCOMPARE(r.status, ActionStatus::NotStored);
        // The message must carry the error number in the form " (code N)" but not the server's
        // text.
        QVERIFY2(r.message.contains(QLatin1String(" (code 1644)")) && !r.message.contains(QLatin1String("injected")),
             qPrintable(r.message));  // plain words and the number, not the server's sentence
        QCOMPARE(snapshot(f), before);
        // No transaction may stay open on the shared connection after the failure.
        QVERIFY(!f.md->MyConnection->inTransaction());
    }

    void renameDeleteLineDeleteList()
    {
        CartFixture f;
        QVERIFY(f.setUp());
        // Lines A, B and C, numbered 1 to 3.
        const int list = f.addQuicklist(QStringLiteral("Foo"), QStringLiteral("Y"),
                                        {{QStringLiteral("A"), 1}, {QStringLiteral("B"), 2}, {QStringLiteral("C"), 3}});
        const int other = f.addQuicklist(QStringLiteral("Keep"), QStringLiteral("N"), {{QStringLiteral("A"), 4}});
        // A list of another user; insert returns its id, used below to check the ownership
        // scoping.
        const int strangers = int(f.tdb.insert(QStringLiteral("jos_qel_quicklists"),
                                               {{QStringLiteral("user_id"), f.userId + 100},
                                                {QStringLiteral("description"), QStringLiteral("Theirs")}}));
        data::Connection &c = *f.md->MyConnection;

        // Renaming writes the name as given: unchanged and empty names too.
        QVERIFY(renameQuickList(c, f.userId, list, QStringLiteral("Foo")).ok());
        QVERIFY(renameQuickList(c, f.userId, list, QString()).ok());
        QVERIFY(renameQuickList(c, f.userId, list, QStringLiteral(" Spring ")).ok());
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT description FROM jos_qel_quicklists WHERE id = ?"), {list})
                     .toString(), QStringLiteral(" Spring "));
        // A list of another user is answered with ChangedMeanwhile, the same as a row that is not
        // found.
        QCOMPARE(renameQuickList(c, f.userId, strangers, QStringLiteral("Mine")).status, ActionStatus::ChangedMeanwhile);

        // The line is named by its number and its SKU; the remaining lines keep numbers 1 and 3,
        // with no renumbering.
        QVERIFY(deleteQuickListLine(c, f.userId, list, 2, QStringLiteral("B")).ok());
        QCOMPARE(rows(f, QStringLiteral("SELECT line, sku FROM jos_qel_quicklists_items WHERE id = ? ORDER BY line"),
                      {list}),
                 (QStringList{"1|A", "3|C"}));
        // Repeating the delete finds no such line and reports ChangedMeanwhile.
        QCOMPARE(deleteQuickListLine(c, f.userId, list, 2, QStringLiteral("B")).status, ActionStatus::ChangedMeanwhile);

        // The other user's list is refused and remains, as the id list below shows.
        QCOMPARE(deleteQuickList(c, f.userId, strangers).status, ActionStatus::ChangedMeanwhile);
        QVERIFY(deleteQuickList(c, f.userId, list).ok());
        // Deleting a list also removes its items.
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_quicklists_items WHERE id = ?"), {list})
                     .toInt(), 0);
        QCOMPARE(rows(f, QStringLiteral("SELECT id FROM jos_qel_quicklists ORDER BY id")),
                 (QStringList{QString::number(other), QString::number(strangers)}));
        // Across the whole items table, only the kept list's line A remains.
        QCOMPARE(rows(f, QStringLiteral("SELECT id, sku FROM jos_qel_quicklists_items")),
                 QStringList{QStringLiteral("%1|A").arg(other)});
    }
};

QTEST_GUILESS_MAIN(TestQuickListLogic)
#include "tst_quicklistlogic.moc"
