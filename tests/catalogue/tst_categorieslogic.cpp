/*
 * Tests CategoriesLogic and the catalogue helper functions against a real test database. Most
 * tests build a Fixture, whose setUp inserts two regions, five categories and three products and
 * opens a Connection; its helpers then add links and read links and names back for comparison. The
 * concurrency tests follow one pattern. They open a Transaction on the fixture's connection and
 * run the first operation inside it. A thread then runs the second operation on its own
 * connection, the test waits until the database shows a blocked session or the thread ends, and
 * only then does it commit the first. The pure helpers (refusal texts, filters, region box
 * entries) are checked without a database, or with data-driven rows.
 */
#include "catalogue/CategoriesLogic.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QtTest>

#include <QSqlQuery>

#include <atomic>
#include <memory>
#include <thread>

using catalogue::AssignRules;
using catalogue::CategoriesLogic;
using catalogue::CategoryOutcome;

namespace {

/// Region 1 with the top categories Books and Toys, Puzzles under Toys and
/// the products P1 to P3; region 2 with a Books and a Games of its own.
struct Fixture {
    // Owns the test database. Every insert and check query goes through it, while CategoriesLogic
    // works through `connection`.
    testing::TestDatabase tdb;
    std::unique_ptr<data::Connection> connection;
    // Ids of the fixture rows. They stay 0 until setUp has inserted them.
    int books = 0, toys = 0, puzzles = 0, otherBooks = 0, games = 0;
    int p1 = 0, p2 = 0, p3 = 0;

    // Returns false when the test database is unusable or no connection opens, so each test wraps
    // it in QVERIFY and stops early instead of inserting into nothing.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        connection = testing::openConnection(tdb);
        if (!connection)
            return false;
        // The two country rows are the regions the categories and products refer to by country_id.
        for (const auto &[id, name] : QList<std::pair<int, QString>>{{1, QStringLiteral("Belgium")},
                                                                      {2, QStringLiteral("Netherlands")}})
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                       {QStringLiteral("country_name"), name}});
        // Toys must be inserted before Puzzles, because Puzzles takes Toys' id as its parent.
        // Region 1's list orders are 1 to 3, and region 2 starts again at 1.
        books = category(QStringLiteral("Books"), 1, 1);
        toys = category(QStringLiteral("Toys"), 1, 2);
        puzzles = category(QStringLiteral("Puzzles"), 1, 3, toys);
        otherBooks = category(QStringLiteral("Books"), 2, 1);
        games = category(QStringLiteral("Games"), 2, 2);
        // All three products belong to region 1, because product() always sets country_id 1.
        p1 = product(QStringLiteral("P1"));
        p2 = product(QStringLiteral("P2"));
        p3 = product(QStringLiteral("P3"));
        return true;
    }

    // Inserts a published category and returns the value insert gives back, which the tests use as
    // its id. A parent of 0 means a top-level category; the add test also expects 0 as parent_id
    // for top-level rows.
    int category(const QString &name, int region, int order, int parent = 0) const
    {
        return int(tdb.insert(QStringLiteral("jos_vm_category"), {{QStringLiteral("category_name"), name},
                                                                  {QStringLiteral("country_id"), region},
                                                                  {QStringLiteral("list_order"), order},
                                                                  {QStringLiteral("category_publish"), QStringLiteral("Y")},
                                                                  {QStringLiteral("parent_id"), parent}}));
    }

    // The SKU doubles as the product name.
    int product(const QString &sku) const
    {
        return int(tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), sku},
                                                                 {QStringLiteral("product_name"), sku},
                                                                 {QStringLiteral("country_id"), 1}}));
    }

    // Writes one product–category link as given. Nothing stops a duplicate here, so tests that
    // count doubles rely on what CategoriesLogic writes.
    void link(int productId, int categoryId) const
    {
        tdb.insert(QStringLiteral("jos_vm_product_category_xref"),
                   {{QStringLiteral("product_id"), productId}, {QStringLiteral("category_id"), categoryId}});
    }

    /// Every link as "product:category", sorted.
    QStringList links() const
    {
        // Ordered by the numeric ids, then formatted exactly like pair(), so the result can be
        // compared with lists built from pair().
        QStringList out;
        QSqlQuery q(tdb.db());
        q.exec(QStringLiteral("SELECT product_id, category_id FROM jos_vm_product_category_xref "
                              "ORDER BY product_id, category_id"));
        while (q.next())
            out << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(q.value(1).toInt());
        return out;
    }

    // Same "product:category" text as links(), so expected lists line up with what is read back.
    QString pair(int productId, int categoryId) const { return QStringLiteral("%1:%2").arg(productId).arg(categoryId); }

    // Ordered by category_id, that is by insertion order, so a renamed category keeps its place in
    // the list: renaming Books in region 1 gives {"Novels", "Toys", "Puzzles"}.
    QStringList names(int region) const
    {
        QStringList out;
        QSqlQuery q(tdb.db());
        q.prepare(QStringLiteral("SELECT category_name FROM jos_vm_category WHERE country_id = ? ORDER BY category_id"));
        q.addBindValue(region);
        q.exec();
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
};

} // namespace

/// What the categories tab writes, on a real tenant.
class TestCategoriesLogic : public QObject
{
    Q_OBJECT

private slots:
    void assignReplacesEveryLinkOfTheProducts();
    void failedAssignmentKeepsEarlierLinks();
    void assignRefusals_data();
    void assignRefusals();
    void rename_data();
    void rename();
    void add_data();
    void add();
    void deleteChecksInTheirOrder();
    void deleteMovesLinksWithoutDoubles();
    void failedDeleteKeepsCategoryAndLinks();
    void assignAndDeleteAtOnce_data();
    void assignAndDeleteAtOnce();
    void staleDialogsAreRefused();
    void twoRenamesToOneNameAtOnce();
    void twoRenamesToOneNameInOneRegionAtOnce();
    void twoAssignmentsToOneProductAtOnce_data();
    void twoAssignmentsToOneProductAtOnce();
    void assignmentAfterAnotherUsersChange_data();
    void assignmentAfterAnotherUsersChange();
    void textFilterTakesTheTextAsAValue_data();
    void textFilterTakesTheTextAsAValue();
    void regionBoxKeepsEachEntrysRegion();
};

// P1 starts on Puzzles and Books, P2 on region 2's Books, and P3 on Toys. Assigning P1 and P2 to
// Books and Toys must leave each with exactly those two links, including dropping the cross-region
// link. P3 was not selected, so it keeps Toys.
void TestCategoriesLogic::assignReplacesEveryLinkOfTheProducts()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.puzzles);
    f.link(f.p1, f.books);
    f.link(f.p2, f.otherBooks);
    f.link(f.p3, f.toys);
    CategoriesLogic logic(*f.connection);
    // The third argument is the links as read before the change, which assign compares against
    // what is stored.
    const auto result = logic.assign({f.p1, f.p2}, {f.books, f.toys}, logic.linksOf({f.p1, f.p2}));
    QVERIFY2(result.ok, qPrintable(result.message));
    QStringList expected{f.pair(f.p1, f.books), f.pair(f.p1, f.toys), f.pair(f.p2, f.books), f.pair(f.p2, f.toys),
                         f.pair(f.p3, f.toys)};
    // Both lists are sorted as text, because links() sorts numerically and the two orders can
    // differ once ids differ in digit count.
    expected.sort();
    QStringList actual = f.links();
    actual.sort();
    QCOMPARE(actual, expected);

    // Five hundred products to three categories: every link there once.
    QList<int> many;
    // SKUs M000 to M499, zero-padded to three digits.
    for (int i = 0; i < 500; ++i)
        many << f.product(QStringLiteral("M%1").arg(i, 3, 10, QLatin1Char('0')));
    QVERIFY(logic.assign(many, {f.books, f.toys, f.puzzles}, logic.linksOf(many)).ok);
    // Counts only the new products, assuming their ids are at least the first one's: 500 products
    // × 3 categories = 1500 links.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_category_xref WHERE product_id >= ?"),
                          {many.first()}).toInt(), 1500);
    // The distinct pair count equals the row count only if no product–category pair is stored
    // twice.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(DISTINCT product_id, category_id) FROM jos_vm_product_category_xref")).toInt(),
             f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_category_xref")).toInt());
}

// P1's links come first, yet after the failure they must be unchanged. The assignment is all or
// nothing across the selected products.
void TestCategoriesLogic::failedAssignmentKeepsEarlierLinks()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.books);
    f.link(f.p2, f.puzzles);
    // The second product's links cannot be written.
    QCOMPARE(f.tdb.exec(QStringLiteral("CREATE TRIGGER no_p2 BEFORE INSERT ON jos_vm_product_category_xref FOR EACH ROW "
                                       "BEGIN IF NEW.product_id = %1 THEN SIGNAL SQLSTATE '45000' "
                                       "SET MESSAGE_TEXT = 'link refused'; END IF; END").arg(f.p2)),
             QString());
    const QStringList before = f.links();
    CategoriesLogic logic(*f.connection);
    const auto result = logic.assign({f.p1, f.p2}, {f.toys}, logic.linksOf({f.p1, f.p2}));
    QVERIFY(!result.ok);
    // A SIGNAL raised in a trigger reaches the client as MySQL error 1644. The message must carry
    // that number but not the trigger's own text.
    QVERIFY2(result.message.contains(QLatin1String(" (code 1644)")) && !result.message.contains(QStringLiteral("link refused")),
             qPrintable(result.message));  // plain words and the number, not the server's sentence
    QCOMPARE(f.links(), before);
}

// Each row gives the rules a dialog would pass and the refusal expected. An empty refusal means
// the assignment may go ahead.
void TestCategoriesLogic::assignRefusals_data()
{
    QTest::addColumn<QString>("categorieEdit");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<int>("entries");
    QTest::addColumn<bool>("perCustomer");
    QTest::addColumn<int>("categories");
    QTest::addColumn<QString>("refusal");
    const QString notAllowed = catalogue::assignNotAllowedText();
    const QString noCategory = catalogue::noCategorySelectedText();
    // Editing "N" with one region picked among several entries is refused. Picking "All Regions",
    // editing "J", a per-customer catalogue or a selector with a single entry each lift that
    // refusal.
    QTest::newRow("one region, editing not allowed") << "N" << "Belgium" << 3 << false << 1 << notAllowed;
    QTest::newRow("all regions") << "N" << "All Regions" << 3 << false << 1 << QString();
    QTest::newRow("editing allowed") << "J" << "Belgium" << 3 << false << 1 << QString();
    QTest::newRow("catalogue per customer") << "N" << "Belgium" << 3 << true << 1 << QString();
    QTest::newRow("the selector's one entry") << "N" << "Belgium" << 1 << false << 1 << QString();
    QTest::newRow("no category") << "J" << "Belgium" << 3 << false << 0 << noCategory;
    // With both editing forbidden and no category chosen, the not-allowed text wins, so that check
    // runs first.
    QTest::newRow("not allowed comes first") << "N" << "Belgium" << 3 << false << 0 << notAllowed;
}

// assignRefusal is a pure function of the rules and the number of categories, so this test needs
// no database.
void TestCategoriesLogic::assignRefusals()
{
    QFETCH(QString, categorieEdit);
    QFETCH(QString, selector);
    QFETCH(int, entries);
    QFETCH(bool, perCustomer);
    QFETCH(int, categories);
    QFETCH(QString, refusal);
    AssignRules rules;
    rules.categorieEdit = categorieEdit;
    rules.selectorText = selector;
    rules.selectorCount = entries;
    rules.perCustomerCatalogue = perCustomer;
    QCOMPARE(catalogue::assignRefusal(rules, categories), refusal);
}

// Every row renames region 1's Books, then compares the outcome kind, the message and both
// regions' names in id order.
void TestCategoriesLogic::rename_data()
{
    QTest::addColumn<QString>("newName");
    QTest::addColumn<bool>("allRegions");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QStringList>("region1");
    QTest::addColumn<QStringList>("region2");
    const QStringList unchanged1{"Books", "Toys", "Puzzles"};
    const QStringList unchanged2{"Books", "Games"};
    // "Books " with a trailing space counts as the same name, so names are trimmed before
    // comparison and nothing is written.
    QTest::newRow("same name") << "Books " << true << int(CategoryOutcome::Kind::Unchanged) << QString() << unchanged1
                               << unchanged2;
    QTest::newRow("empty") << "  " << true << int(CategoryOutcome::Kind::Refused) << catalogue::emptyCategoryNameText()
                           << unchanged1 << unchanged2;
    QTest::newRow("ticked, taken in another region")
        << "Games" << true << int(CategoryOutcome::Kind::Refused) << catalogue::categoryUniqueText() << unchanged1
        << unchanged2;
    // Uniqueness is case-sensitive: GAMES is free although Games exists. Ticking "all regions"
    // renames both Books rows, one per region.
    QTest::newRow("ticked, another letter case is free")
        << "GAMES" << true << int(CategoryOutcome::Kind::Done) << QString() << QStringList{"GAMES", "Toys", "Puzzles"}
        << QStringList{"GAMES", "Games"};
    QTest::newRow("ticked, renamed in every region")
        << "Novels" << true << int(CategoryOutcome::Kind::Done) << QString() << QStringList{"Novels", "Toys", "Puzzles"}
        << QStringList{"Novels", "Games"};
    QTest::newRow("unticked, taken in this region")
        << "Toys" << false << int(CategoryOutcome::Kind::Refused) << catalogue::categoryUniqueText() << unchanged1
        << unchanged2;
    // Puzzles is a subcategory, yet it still blocks the name in region 1. The unticked check
    // covers every category of the region, not only top-level ones.
    QTest::newRow("unticked, taken by a subcategory of this region")
        << "Puzzles" << false << int(CategoryOutcome::Kind::Refused) << catalogue::categoryUniqueText() << unchanged1
        << unchanged2;
    // Unticked, only region 1 is checked and changed, so region 2 keeps its Books and Games.
    QTest::newRow("unticked, taken in another region only")
        << "Games" << false << int(CategoryOutcome::Kind::Done) << QString() << QStringList{"Games", "Toys", "Puzzles"}
        << unchanged2;
    QTest::newRow("unticked, another letter case is free")
        << "TOYS" << false << int(CategoryOutcome::Kind::Done) << QString() << QStringList{"TOYS", "Toys", "Puzzles"}
        << unchanged2;
}

// Region 1 is passed as the current region, so unticked renames touch only its Books.
void TestCategoriesLogic::rename()
{
    QFETCH(QString, newName);
    QFETCH(bool, allRegions);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QStringList, region1);
    QFETCH(QStringList, region2);
    Fixture f;
    QVERIFY(f.setUp());
    const CategoryOutcome result = CategoriesLogic(*f.connection).rename(QStringLiteral("Books"), newName, allRegions, 1);
    QCOMPARE(int(result.kind), kind);
    QCOMPARE(result.message, message);
    QCOMPARE(f.names(1), region1);
    QCOMPARE(f.names(2), region2);
}

// Rows give the typed name, the category selected in the tab, whether a subcategory is wanted and
// whether Books is deleted first. They also give the refusal text, the expected parent name and
// the list_order of the new row.
void TestCategoriesLogic::add_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("sub");
    QTest::addColumn<bool>("deleteFirst");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("listOrder");
    QTest::newRow("empty") << "   " << "Toys" << false << false << catalogue::categoryNeedsTextText() << QString() << 0;
    // Puzzles is refused although it is a subcategory: the existence check covers the whole
    // region.
    QTest::newRow("existing") << "Puzzles" << "Toys" << false << false << catalogue::categoryExistsText() << QString()
                              << 0;
    // Every accepted add gets list_order 4, one past region 1's highest list_order of 3.
    QTest::newRow("existing only in another region") << "Games" << "Toys" << false << false << QString() << QString()
                                                     << 4;
    QTest::newRow("another letter case") << "puzzles" << "Toys" << false << false << QString() << QString() << 4;
    // Without "sub", the new category becomes a sibling of the selected one. Puzzles' parent Toys
    // becomes its parent, and " Dolls " is stored trimmed.
    QTest::newRow("sibling of a subcategory") << " Dolls " << "Puzzles" << false << false << QString() << "Toys" << 4;
    QTest::newRow("child") << "Dolls" << "Puzzles" << true << false << QString() << "Puzzles" << 4;
    QTest::newRow("after a deletion") << "Dolls" << "Toys" << false << true << QString() << QString() << 4;
}

// Adds to region 1 under the row's selection, then checks the stored row field by field, or that
// nothing was inserted when a refusal is expected.
void TestCategoriesLogic::add()
{
    QFETCH(QString, name);
    QFETCH(QString, current);
    QFETCH(bool, sub);
    QFETCH(bool, deleteFirst);
    QFETCH(QString, message);
    QFETCH(QString, parent);
    QFETCH(int, listOrder);
    Fixture f;
    QVERIFY(f.setUp());
    // An empty name looks up as 0, so an empty parent column stands for a top-level parent_id of
    // 0.
    const QHash<QString, int> ids{{QStringLiteral("Toys"), f.toys}, {QStringLiteral("Puzzles"), f.puzzles}};
    if (deleteFirst) {
        // Books (position 1) goes: a count would give the new one Puzzles' position 3.
        QVERIFY(CategoriesLogic(*f.connection).remove(f.books, f.toys).ok());
    }
    // Taken after any deletion, so a refused add must leave the category count exactly here.
    const int before = f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category")).toInt();
    const CategoryOutcome result = CategoriesLogic(*f.connection).add(1, ids.value(current), name, sub);
    QCOMPARE(result.message, message);
    if (!message.isEmpty()) {
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category")).toInt(), before);
        return;
    }
    QVERIFY(result.ok());
    QSqlQuery q(f.tdb.db());
    q.prepare(QStringLiteral("SELECT category_name, parent_id, list_order, country_id, category_publish, vendor_id "
                             "FROM jos_vm_category WHERE category_id = ?"));
    q.addBindValue(result.value);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toString(), name.trimmed());
    QCOMPARE(q.value(1).toInt(), ids.value(parent));
    QCOMPARE(q.value(2).toInt(), listOrder);
    QCOMPARE(q.value(3).toInt(), 1);
    QCOMPARE(q.value(4).toString(), QStringLiteral("Y"));
    // Besides the given fields, add must store the row as published with vendor_id 1.
    QCOMPARE(q.value(5).toInt(), 1);
}

// Each refusal appears only when every earlier check passes. The order is: no replacement chosen,
// then the same category or the same name as replacement, then existing subcategories, each shown
// with Toys.
void TestCategoriesLogic::deleteChecksInTheirOrder()
{
    Fixture f;
    QVERIFY(f.setUp());
    // A second Toys in region 1 with its own id. It is refused like Toys itself, so the
    // same-replacement check compares names, not only ids.
    const int samename = f.category(QStringLiteral("Toys"), 1, 4);
    CategoriesLogic logic(*f.connection);
    // Toys has a subcategory, so every earlier check must speak first.
    QCOMPARE(logic.deleteRefusal(f.toys, 0), catalogue::chooseReplacementText());
    QCOMPARE(logic.deleteRefusal(f.toys, f.toys), catalogue::sameReplacementText());
    QCOMPARE(logic.deleteRefusal(f.toys, samename), catalogue::sameReplacementText());
    QCOMPARE(logic.deleteRefusal(f.toys, f.books), catalogue::deleteSubcategoriesFirstText());
    // Puzzles has no subcategory and Books is a different name, so nothing is refused.
    QCOMPARE(logic.deleteRefusal(f.puzzles, f.books), QString());
    QCOMPARE(catalogue::deleteCategoryQuestion(QStringLiteral("Puzzles")),
             QStringLiteral("Are you sure you want to delete category : Puzzles ?"));
}

// Deleting Puzzles moves its links to Books. P1, already on Books, must end up with one Books
// link, not two, and P3 on Toys is untouched.
void TestCategoriesLogic::deleteMovesLinksWithoutDoubles()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.puzzles);
    f.link(f.p1, f.books);  // already linked to the replacement
    f.link(f.p2, f.puzzles);
    f.link(f.p3, f.toys);
    const CategoryOutcome result = CategoriesLogic(*f.connection).remove(f.puzzles, f.books);
    QVERIFY2(result.ok(), qPrintable(result.message));
    QStringList expected{f.pair(f.p1, f.books), f.pair(f.p2, f.books), f.pair(f.p3, f.toys)};
    // Compared without sorting, because links() returns them ordered by product, then category.
    QCOMPARE(f.links(), expected);
    QCOMPARE(f.names(1), (QStringList{QStringLiteral("Books"), QStringLiteral("Toys")}));
}

// The trigger makes the category delete fail. The links must still point at Puzzles, so moving the
// links is undone together with the failed delete.
void TestCategoriesLogic::failedDeleteKeepsCategoryAndLinks()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.puzzles);
    f.link(f.p2, f.puzzles);
    QCOMPARE(f.tdb.exec(QStringLiteral("CREATE TRIGGER keep_categories BEFORE DELETE ON jos_vm_category FOR EACH ROW "
                                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'delete refused'")),
             QString());
    const QStringList before = f.links();
    const CategoryOutcome result = CategoriesLogic(*f.connection).remove(f.puzzles, f.books);
    QVERIFY(!result.ok());
    QVERIFY2(result.message.contains(QLatin1String(" (code 1644)")) && !result.message.contains(QStringLiteral("delete refused")),
             qPrintable(result.message));  // plain words and the number, not the server's sentence
    QCOMPARE(f.links(), before);
    QCOMPARE(f.names(1), (QStringList{QStringLiteral("Books"), QStringLiteral("Toys"), QStringLiteral("Puzzles")}));
}

/// One user deletes Puzzles (its links go to Books) while another assigns
/// products to it: whichever comes second sees the other's outcome, and no
/// link is left to a category that is gone.
void TestCategoriesLogic::assignAndDeleteAtOnce_data()
{
    QTest::addColumn<bool>("deleteFirst");
    QTest::newRow("delete first, assignment waits") << true;
    QTest::newRow("assignment first, delete waits") << false;
}

// The fixture starts with P1 on Puzzles and P2 on Toys.
void TestCategoriesLogic::assignAndDeleteAtOnce()
{
    QFETCH(bool, deleteFirst);
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.puzzles);
    f.link(f.p2, f.toys);

    // The first one's unit stays open until the second is waiting for it.
    auto first = std::make_unique<data::Transaction>(*f.connection);
    // logic shares f.connection with `first`, so its writes stay uncommitted until
    // first->commit().
    CategoriesLogic logic(*f.connection);
    if (deleteFirst)
        QVERIFY(logic.remove(f.puzzles, f.books).ok());
    else
        QVERIFY(logic.assign({f.p2, f.p3}, {f.puzzles, f.toys}, {{f.p2, {f.toys}}, {f.p3, {}}}));

    bool secondOk = false;
    QString secondMessage;
    std::atomic<bool> finished = false;
    // The thread writes secondOk and secondMessage through references; they are read only after
    // join.
    std::thread second([&] {
        auto connection = testing::openConnection(f.tdb);
        if (!connection)
            return;
        CategoriesLogic other(*connection);
        if (deleteFirst) {
            const admin::ActionResult r = other.assign({f.p1, f.p2}, {f.puzzles, f.toys}, {{f.p1, {f.puzzles}}, {f.p2, {f.toys}}});
            secondOk = r.ok;
            secondMessage = r.message;
        } else {
            const CategoryOutcome r = other.remove(f.puzzles, f.books);
            secondOk = r.ok();
            secondMessage = r.message;
        }
        // Atomic because the waiting predicate on the main thread reads it while the thread may
        // still be writing it.
        finished = true;
    });
    // The second one either waits for the first one's rows or (without
    // those locks) is through before the first one commits.
    const bool waiting = f.tdb.waitForBlockedSessions(1, [&] { return finished.load(); });
    // The first unit is committed only after the second is waiting or done; committing earlier
    // would remove the overlap the test is about.
    const bool committed = first->commit() == data::CommitOutcome::Stored;
    second.join();
    QVERIFY(waiting || finished);
    QVERIFY(committed);

    // A LEFT JOIN leaves category_id NULL for any link whose category no longer exists, so the
    // count must be 0.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product_category_xref x LEFT JOIN "
                                         "jos_vm_category c ON c.category_id = x.category_id "
                                         "WHERE c.category_id IS NULL")).toInt(), 0);
    // Delete first: the later assignment finds Puzzles gone, is refused, and P1's Puzzles link has
    // been moved to Books by the delete.
    if (deleteFirst) {
        QVERIFY(!secondOk);
        QCOMPARE(secondMessage, catalogue::categoryGoneText());
        // The earlier links stay, moved by the delete.
        QCOMPARE(f.links(), (QStringList{f.pair(f.p1, f.books), f.pair(f.p2, f.toys)}));
    } else {
        // Assignment first: P2 and P3 get Puzzles and Toys, then the delete moves every Puzzles
        // link to Books. That gives P1:Books, P2:Books+Toys and P3:Books+Toys.
        QVERIFY2(secondOk, qPrintable(secondMessage));
        QStringList expected{f.pair(f.p1, f.books), f.pair(f.p2, f.books), f.pair(f.p2, f.toys),
                             f.pair(f.p3, f.books), f.pair(f.p3, f.toys)};
        QCOMPARE(f.links(), expected);
    }
}

/// Dialogs opened before another user's change: a rename of a name that is
/// no longer there, a subcategory of a deleted category and a delete whose
/// replacement is gone are refused and write nothing.
void TestCategoriesLogic::staleDialogsAreRefused()
{
    // Two logics on two connections play two users. `theirs` changes things first, and `mine` then
    // acts on what it saw before.
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.puzzles);
    CategoriesLogic mine(*f.connection);
    auto connection = testing::openConnection(f.tdb);
    QVERIFY(connection);
    CategoriesLogic theirs(*connection);

    QVERIFY(theirs.rename(QStringLiteral("Books"), QStringLiteral("Novels"), false, 1).ok());
    // Books has become Novels, so the rename from Books is refused and Novels stays.
    const CategoryOutcome rename = mine.rename(QStringLiteral("Books"), QStringLiteral("Comics"), false, 1);
    QCOMPARE(int(rename.kind), int(CategoryOutcome::Kind::Refused));
    QCOMPARE(rename.message, catalogue::categoryRenamedMeanwhileText());
    QCOMPARE(f.names(1), (QStringList{QStringLiteral("Novels"), QStringLiteral("Toys"), QStringLiteral("Puzzles")}));

    // Their delete of Puzzles moves P1's link to Toys.
    QVERIFY(theirs.remove(f.puzzles, f.toys).ok());
    const CategoryOutcome child = mine.add(1, f.puzzles, QStringLiteral("Jigsaws"), true);
    QCOMPARE(int(child.kind), int(CategoryOutcome::Kind::Refused));
    QCOMPARE(child.message, catalogue::categoryGoneText());
    // Books still exists as Novels, but its replacement Puzzles is gone. The delete is refused,
    // Novels stays, and P1 stays on Toys.
    const CategoryOutcome removed = mine.remove(f.books, f.puzzles);
    QCOMPARE(int(removed.kind), int(CategoryOutcome::Kind::Refused));
    QCOMPARE(f.names(1), (QStringList{QStringLiteral("Novels"), QStringLiteral("Toys")}));
    QCOMPARE(f.links(), QStringList{f.pair(f.p1, f.toys)});
}

/// Two users rename different categories to one new name across all regions
/// at the same moment; the second reads before the first commits. The name
/// must stay unique: the second is refused and writes nothing.
void TestCategoriesLogic::twoRenamesToOneNameAtOnce()
{
    // First user: Books becomes Novels in both regions. Second user, from region 2: Games becomes
    // Novels in all regions.
    Fixture f;
    QVERIFY(f.setUp());

    // The first one's unit stays open until the second is waiting for it.
    auto first = std::make_unique<data::Transaction>(*f.connection);
    QVERIFY(CategoriesLogic(*f.connection).rename(QStringLiteral("Books"), QStringLiteral("Novels"), true, 1).ok());

    CategoryOutcome second;
    bool secondLeftOpen = false;
    std::atomic<bool> finished = false;
    std::thread other([&] {
        auto connection = testing::openConnection(f.tdb);
        if (connection) {
            second = CategoriesLogic(*connection).rename(QStringLiteral("Games"), QStringLiteral("Novels"), true, 2);
            // Checked right after the refusal: a refused rename must not leave a transaction open
            // on its connection.
            secondLeftOpen = connection->inTransaction();
        }
        finished = true;
    });
    const bool waiting = f.tdb.waitForBlockedSessions(1, [&] { return finished.load(); });
    const bool committed = first->commit() == data::CommitOutcome::Stored;
    other.join();
    QVERIFY(waiting || finished);
    QVERIFY(committed);

    QCOMPARE(int(second.kind), int(CategoryOutcome::Kind::Refused));
    QCOMPARE(second.message, catalogue::categoryUniqueText());
    QVERIFY(!secondLeftOpen);
    QCOMPARE(f.names(1), (QStringList{QStringLiteral("Novels"), QStringLiteral("Toys"), QStringLiteral("Puzzles")}));
    // Region 2's Books became Novels through the first rename, and Games kept its name.
    QCOMPARE(f.names(2), (QStringList{QStringLiteral("Novels"), QStringLiteral("Games")}));
}

/// Two users rename two categories of one region to one name at the same
/// moment, "all regions" unticked; the second reads before the first
/// commits. Two top-level categories of one name in a region are not
/// stored: the second is refused and writes nothing.
void TestCategoriesLogic::twoRenamesToOneNameInOneRegionAtOnce()
{
    // Both renames stay in region 1 with "all regions" unticked, so region 2 keeps Books
    // untouched.
    Fixture f;
    QVERIFY(f.setUp());

    auto first = std::make_unique<data::Transaction>(*f.connection);
    QVERIFY(CategoriesLogic(*f.connection).rename(QStringLiteral("Books"), QStringLiteral("Merch"), false, 1).ok());

    CategoryOutcome second;
    std::atomic<bool> finished = false;
    std::thread other([&] {
        auto connection = testing::openConnection(f.tdb);
        if (connection)
            second = CategoriesLogic(*connection).rename(QStringLiteral("Toys"), QStringLiteral("Merch"), false, 1);
        finished = true;
    });
    const bool waiting = f.tdb.waitForBlockedSessions(1, [&] { return finished.load(); });
    const bool committed = first->commit() == data::CommitOutcome::Stored;
    other.join();
    QVERIFY(waiting || finished);
    QVERIFY(committed);

    QCOMPARE(int(second.kind), int(CategoryOutcome::Kind::Refused));
    QCOMPARE(second.message, catalogue::categoryUniqueText());
    QCOMPARE(f.names(1), (QStringList{QStringLiteral("Merch"), QStringLiteral("Toys"), QStringLiteral("Puzzles")}));
    QCOMPARE(f.names(2), (QStringList{QStringLiteral("Books"), QStringLiteral("Games")}));
}

/// Two users select P1 (linked to Books and Toys); one adds Puzzles, the
/// other drops Toys, and both press "Assign Category"; the second reads
/// before the first commits. The second is refused and the first one's
/// links stay, whichever comes first.
void TestCategoriesLogic::twoAssignmentsToOneProductAtOnce_data()
{
    QTest::addColumn<bool>("addFirst");
    QTest::newRow("the adding one first") << true;
    QTest::newRow("the dropping one first") << false;
}

// Both users work from the one `read` taken before either writes, so whichever goes second holds a
// stale view of P1's links.
void TestCategoriesLogic::twoAssignmentsToOneProductAtOnce()
{
    QFETCH(bool, addFirst);
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.books);
    f.link(f.p1, f.toys);
    const QList<int> adding{f.books, f.toys, f.puzzles};
    const QList<int> dropping{f.books};
    CategoriesLogic mine(*f.connection);
    const QHash<int, QList<int>> read = mine.linksOf({f.p1});
    QCOMPARE(read.value(f.p1), (QList<int>{f.books, f.toys}));

    // The first one's unit stays open until the second is waiting for it.
    auto first = std::make_unique<data::Transaction>(*f.connection);
    // addFirst picks which category list commits. The other list goes to the second user, who is
    // refused.
    QVERIFY(mine.assign({f.p1}, addFirst ? adding : dropping, read).ok);

    admin::ActionResult second;
    std::atomic<bool> finished = false;
    std::thread other([&] {
        auto connection = testing::openConnection(f.tdb);
        if (connection)
            second = CategoriesLogic(*connection).assign({f.p1}, addFirst ? dropping : adding, read);
        finished = true;
    });
    const bool waiting = f.tdb.waitForBlockedSessions(1, [&] { return finished.load(); });
    const bool committed = first->commit() == data::CommitOutcome::Stored;
    other.join();
    QVERIFY(waiting || finished);
    QVERIFY(committed);

    QVERIFY(!second.ok);
    QCOMPARE(second.message, catalogue::linksChangedMeanwhileText());
    QStringList expected;
    // Expected links are exactly the first user's list for P1.
    for (const int category : addFirst ? adding : dropping)
        expected << f.pair(f.p1, category);
    expected.sort();
    QCOMPARE(f.links(), expected);
}

/// What another user did to the selected products' links since the tab
/// read them: a change refuses the whole assignment (nothing written); a
/// change to a product not selected does not.
void TestCategoriesLogic::assignmentAfterAnotherUsersChange_data()
{
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("stored");
    QTest::newRow("a link added to the second product") << "add p2" << false;
    QTest::newRow("a link removed from the first product") << "remove p1" << false;
    QTest::newRow("a link moved by a category delete") << "delete puzzles" << false;
    QTest::newRow("a product not selected") << "add p3" << true;
    QTest::newRow("nothing") << QString() << true;
}

// P1 starts on Books and Puzzles, P2 on nothing. `read` is taken before the other user acts, then
// mine assigns both to Toys.
void TestCategoriesLogic::assignmentAfterAnotherUsersChange()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, stored);
    Fixture f;
    QVERIFY(f.setUp());
    f.link(f.p1, f.books);
    f.link(f.p1, f.puzzles);
    CategoriesLogic mine(*f.connection);
    const QHash<int, QList<int>> read = mine.linksOf({f.p1, f.p2});

    auto connection = testing::openConnection(f.tdb);
    QVERIFY(connection);
    CategoriesLogic theirs(*connection);
    // Adding Books to P2, narrowing P1 to Books, or deleting Puzzles (which moves P1's link to
    // Toys) each change a selected product. Giving Toys to P3 does not.
    if (meanwhile == u"add p2")
        QVERIFY(theirs.assign({f.p2}, {f.books}, theirs.linksOf({f.p2})).ok);
    else if (meanwhile == u"remove p1")
        QVERIFY(theirs.assign({f.p1}, {f.books}, theirs.linksOf({f.p1})).ok);
    else if (meanwhile == u"delete puzzles")
        QVERIFY(theirs.remove(f.puzzles, f.toys).ok());
    else if (meanwhile == u"add p3")
        QVERIFY(theirs.assign({f.p3}, {f.toys}, theirs.linksOf({f.p3})).ok);
    // Taken after the other user's change, so a refused assignment must leave the links exactly as
    // the other user left them.
    const QStringList before = f.links();

    const admin::ActionResult result = mine.assign({f.p1, f.p2}, {f.toys}, read);
    QCOMPARE(result.ok, stored);
    if (!stored) {
        QCOMPARE(result.message, catalogue::linksChangedMeanwhileText());
        QCOMPARE(f.links(), before);
        return;
    }
    // On success the selected products hold only Toys, so P1's Books link is gone.
    QVERIFY(f.links().contains(f.pair(f.p1, f.toys)));
    QVERIFY(f.links().contains(f.pair(f.p2, f.toys)));
    QVERIFY(!f.links().contains(f.pair(f.p1, f.books)));
}

// Products: Q1 and Q2 are both named "Grandma's pie", in regions 1 and 2; B\7 is named "Tea 5%
// off", in region 1. The filter is for region 1, so Q2 never appears.
void TestCategoriesLogic::textFilterTakesTheTextAsAValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found");
    QTest::newRow("apostrophe") << "a's p" << QStringList{"Q1"};
    // Lower-case b finds SKU B\7, and the backslash is matched as itself.
    QTest::newRow("backslash in the SKU") << "b\\7" << QStringList{"B\\7"};
    // The backslash does not escape %. The text looks for "5\" followed by anything, which "Tea 5%
    // off" lacks.
    QTest::newRow("backslash percent is no literal percent") << "5\\%" << QStringList{};
    QTest::newRow("percent keeps its meaning") << "a%p" << QStringList{"Q1"};
    // _ still stands for any one character, so "_\7" finds B\7.
    QTest::newRow("underscore keeps its meaning") << "_\\7" << QStringList{"B\\7"};
}

void TestCategoriesLogic::textFilterTakesTheTextAsAValue()
{
    QFETCH(QString, text);
    Fixture f;
    QVERIFY(f.setUp());
    // Unlike Fixture::product, this lets the test set the name and region apart from the SKU.
    const auto product = [&f](const QString &sku, const QString &name, int region) {
        f.tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), sku},
                                                        {QStringLiteral("product_name"), name},
                                                        {QStringLiteral("country_id"), region}});
    };
    product(QStringLiteral("Q1"), QStringLiteral("Grandma's pie"), 1);
    product(QStringLiteral("Q2"), QStringLiteral("Grandma's pie"), 2);
    product(QStringLiteral("B\\7"), QStringLiteral("Tea 5% off"), 1);
    const catalogue::ListFilter filter = catalogue::productTextFilter(text, 1);
    QString sql = catalogue::productListSql(0);
    // The filter's condition is spliced in as an extra AND just before ORDER BY, and its bound
    // values are merged with the region value the list query expects.
    sql.replace(QStringLiteral("ORDER BY"), QStringLiteral("AND ") + filter.condition + QStringLiteral(" ORDER BY"));
    QVariantMap values = filter.values;
    values.insert(QStringLiteral("region"), 1);
    auto r = f.connection->run(sql, values);
    QVERIFY2(r.ok, qPrintable(r.error.text()));
    QStringList skus;
    while (r.query.next())
        skus << r.query.value(0).toString();
    // The first column of the product list is the SKU, compared with the row's "found" column.
    QTEST(skus, "found");
}

// Entries are matched to ids by name, in order of occurrence. "All Customers" gets 0, the first
// "New Customer name" gets 5 and the second gets 6; "Gone", which has no id, gets -1.
void TestCategoriesLogic::regionBoxKeepsEachEntrysRegion()
{
    // Two customers may share a name: each entry keeps its own id.
    const QList<std::pair<int, QString>> byName{{1, QStringLiteral("Belgium")},
                                                {5, QStringLiteral("New Customer name")},
                                                {6, QStringLiteral("New Customer name")}};
    const QList<catalogue::RegionBoxEntry> entries = catalogue::regionBoxEntries(
        {QStringLiteral("All Customers"), QStringLiteral("New Customer name"), QStringLiteral("Belgium"),
         QStringLiteral("New Customer name"), QStringLiteral("Gone")},
        byName);
    QList<int> ids;
    for (const catalogue::RegionBoxEntry &e : entries)
        ids << e.regionId;
    QCOMPARE(ids, (QList<int>{0, 5, 1, 6, -1}));
    QCOMPARE(catalogue::shownRegionEntry(entries, 0), 1);
    QCOMPARE(catalogue::shownRegionEntry(entries, 3), 3);
}

// The .moc include after it is needed because this Q_OBJECT class is declared in the .cpp file.
QTEST_MAIN(TestCategoriesLogic)
#include "tst_categorieslogic.moc"
