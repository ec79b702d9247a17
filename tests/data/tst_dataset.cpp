/*
 * Runs the Dataset layer against a live test database. Each database slot builds a fresh
 * TestDatabase, seeds rows with insert and connects a data::Connection to it. It then drives a
 * Dataset through setSql, setUpdateTable, open and the browse, edit and post calls, and checks
 * both the rows in memory and what the server stored. Server state is read past the Dataset,
 * through tdb.scalar, tdb.exec or a raw QSqlQuery; a second connection from openExtraConnection
 * plays another user, and differences of Connection::statementCount count round trips.
 */
#include "data/Command.h"
#include "data/Connection.h"
#include "data/ChangedMeanwhile.h"
#include "data/Dataset.h"
#include "data/SqlText.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QSqlQuery>
#include <QtTest>

using data::Dataset;

/// The dataset layer against the real server: bound values, filters, the
/// current row, re-reading, master/detail and the writes of post.
class TestDataset : public QObject
{
    Q_OBJECT

private:
    // Reads every user as "id=name", ordered by id, straight through the test database's own
    // handle rather than a Dataset, so a test can compare the whole table before and after a post;
    // if the query fails, next() returns false at once and the list comes back empty.
    static QStringList userNames(const testing::TestDatabase &tdb)
    {
        QStringList names;
        QSqlQuery q(tdb.db());
        // The id prefix makes every entry unique, so a later replaceInStrings on "id=bert" can
        // only touch that one row even if another user had the same name.
        q.exec(QStringLiteral("SELECT CONCAT(id, '=', name) FROM jos_users ORDER BY id"));
        while (q.next())
            names << q.value(0).toString();
        return names;
    }

private slots:
    // Each row is text that would change an SQL statement's meaning if it were pasted in unbound:
    // quotes of both kinds, a backslash before a quote, LIKE wildcards, multibyte characters and
    // words that look like named placeholders.
    void boundValuesStayValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("quote") << "O'Brien's \"shop\"";
        // After C++ escaping the value holds single backslashes, ending in a quote, an always-true
        // condition and a comment marker with a trailing space.
        QTest::newRow("backslash") << "C:\\temp\\' OR 1=1 -- ";
        QTest::newRow("percent") << "100% _match_";
        QTest::newRow("non-ASCII") << QStringLiteral("Zoë Ørsted – 東京 🚚");
        // A value made of placeholder-like words; it must come back as these literal characters,
        // not as the value of any parameter called name or other.
        QTest::newRow("colon name") << ":name :other";
    }
    // Binds the text as the statement's :name parameter, writes it through append and post, then
    // reads it back through refresh and two filters, each time expecting exact equality with the
    // original text.
    void boundValuesStayValues()
    {
        QFETCH(QString, text);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // The two seeded names differ from every test text, so the opened dataset must be empty;
        // the second one shares the percent sign with one test row so that only an exact match
        // counts.
        tdb.insert(QStringLiteral("jos_users"), {{"name", "plain"}, {"username", "a"}});
        tdb.insert(QStringLiteral("jos_users"), {{"name", "100% other"}, {"username", "b"}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));

        Dataset users(&conn, QStringLiteral("dbUsers"));
        users.setSql(QStringLiteral("SELECT * FROM jos_users WHERE name = :name ORDER BY id"));
        users.setUpdateTable(QStringLiteral("jos_users"));
        // The parameter is set before open, so the very first read already runs with it bound.
        users.setParam(QStringLiteral("name"), text);
        users.open();
        // Zero rows: neither seeded name equals the bound text.
        QCOMPARE(users.rowCount(), 0);

        // append adds an in-memory row; post then writes it to jos_users, the table named by
        // setUpdateTable, with the username 'c' used below to find it directly.
        users.append();
        users.setValue(QStringLiteral("name"), text);
        users.setValue(QStringLiteral("username"), QStringLiteral("c"));
        users.post();
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT name FROM jos_users WHERE username = 'c'")).toString(), text);
        // Three rows: the two seeded plus the one posted, so the text neither dropped nor added
        // rows.
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users")).toInt(), 3);

        // refresh reruns the statement with the same binding, which now matches the posted row, so
        // exactly one row comes back with the text intact.
        users.refresh();
        QCOMPARE(users.rowCount(), 1);
        QCOMPARE(users.value(QStringLiteral("name")).toString(), text);

        // setFilter takes its own parameter map and narrows the rows the statement returned; no
        // open or refresh follows, so the filter applies as soon as it is set.
        users.setFilter(QStringLiteral("username = :u"), {{QStringLiteral("u"), QStringLiteral("c")}});
        QCOMPARE(users.rowCount(), 1);
        // The filter value differs by one trailing character from the stored name, and nothing
        // matches, so the comparison is exact.
        users.setFilter(QStringLiteral("name = :name"), {{QStringLiteral("name"), text + u'x'}});
        QCOMPARE(users.rowCount(), 0);
    }

    // Each row would close the string literal and add an always-true test or a second statement if
    // spliced into SQL; one hides the quote behind a backslash, one closes a parenthesis first.
    void filterWithHostileTextFindsNothingElse_data()
    {
        QTest::addColumn<QString>("hostile");
        QTest::newRow("or true") << "x' OR '1'='1";
        QTest::newRow("comment") << "a'; DELETE FROM jos_users; -- ";
        QTest::newRow("backslash quote") << "\\' OR 1=1 #";
        QTest::newRow("parenthesis") << "a') OR ('1'='1";
    }
    // Three rows are seeded whose names match none of the hostile texts; a filter binding the text
    // must empty the view and leave the table untouched.
    void filterWithHostileTextFindsNothingElse()
    {
        QFETCH(QString, hostile);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        for (const char *n : {"anna", "bert", "carl"})
            tdb.insert(QStringLiteral("jos_users"), {{"name", n}, {"username", n}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset users(&conn, QStringLiteral("dbUsers"));
        users.setSql(QStringLiteral("SELECT * FROM jos_users order by username"));
        users.open();
        QCOMPARE(users.rowCount(), 3);
        // The same hostile text is bound under two names, once for LIKE and once for equality, and
        // neither matches anna, bert or carl.
        users.setFilter(QStringLiteral("name LIKE :search OR username = :search2"),
                        {{QStringLiteral("search"), hostile}, {QStringLiteral("search2"), hostile}});
        QCOMPARE(users.rowCount(), 0);
        // The count is read directly from the server: three rows means the DELETE inside one of
        // the texts never ran.
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users")).toInt(), 3);
        // clearFilter brings back all three rows without another open.
        users.clearFilter();
        QCOMPARE(users.rowCount(), 3);
    }

    // Checks that a filter's parameter with the same name as one of the statement's keeps a value
    // of its own, and that a second setFilter replaces the first.
    void filterKeepsTheStatementsOwnConditionAndParameters()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        const qint64 a = tdb.insert(QStringLiteral("jos_country"), {{"country_name", "Alpha"}});
        const qint64 b = tdb.insert(QStringLiteral("jos_country"), {{"country_name", "Beta"}});
        tdb.insert(QStringLiteral("jos_country"), {{"country_name", "Gamma"}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset countries(&conn, QStringLiteral("dbCountry"));
        countries.setSql(QStringLiteral("SELECT * FROM jos_country WHERE country_id = :a OR country_id = :b "
                                        "ORDER BY country_name"));
        // a and b are the ids insert returned for Alpha and Beta; Gamma lies outside the
        // statement's condition.
        countries.setParam(QStringLiteral("a"), a);
        countries.setParam(QStringLiteral("b"), b);
        // The filter names a parameter like the statement's: each keeps its own value.
        countries.setFilter(QStringLiteral("country_name <> :a"), {{QStringLiteral("a"), QStringLiteral("Alpha")}});
        // The filter was set before open, so it already applies on the first read.
        countries.open();
        // Worked case: the statement yields Alpha (id a) and Beta (id b); the filter country_name
        // <> 'Alpha' drops Alpha, so one row, Beta, remains.
        QCOMPARE(countries.rowCount(), 1);
        QCOMPARE(countries.value(QStringLiteral("country_name")).toString(), QStringLiteral("Beta"));
        // idListCondition builds a condition on country_id for the list {a}; only Alpha comes
        // back, which also shows the earlier name filter, under which Alpha was excluded, is gone
        // rather than combined.
        countries.setFilter(data::SqlText::idListCondition(QStringLiteral("country_id"), QList<qint64>{a}));
        QCOMPARE(countries.rowCount(), 1);
        QCOMPARE(countries.value(QStringLiteral("country_id")).toLongLong(), a);
    }

    // Walks the rows with next, prior and last and checks the bof and eof flags, then finds rows
    // with locate on one or two fields.
    void navigationAndLocate()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // Two products share sku "A", so finding a2 needs both fields; the ORDER BY gives the
        // order a1, a2, b1.
        const qint64 a1 = tdb.insert(QStringLiteral("jos_vm_product"), {{"product_sku", "A"}, {"country_id", 1}});
        const qint64 a2 = tdb.insert(QStringLiteral("jos_vm_product"), {{"product_sku", "A"}, {"country_id", 2}});
        const qint64 b1 = tdb.insert(QStringLiteral("jos_vm_product"), {{"product_sku", "B"}, {"country_id", 1}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset products(&conn, QStringLiteral("dbProducts"));
        products.setSql(QStringLiteral("SELECT product_id, product_sku, country_id FROM jos_vm_product "
                                       "ORDER BY product_sku, country_id"));
        products.open();
        // Right after open the first row is current and bof is already set.
        QVERIFY(products.bof());
        QList<qint64> seen;
        while (!products.eof()) {
            seen << products.value(QStringLiteral("product_id")).toLongLong();
            products.next();
        }
        QCOMPARE(seen, (QList<qint64>{a1, a2, b1}));
        // The loop's last next() raises eof but leaves the current row at index 2, the last of
        // three, zero-based.
        QCOMPARE(products.recNo(), 2);

        // locate with a field list and a value list needs every pair to match: ("A", 2) is a2
        // only.
        QVERIFY(products.locate({QStringLiteral("product_sku"), QStringLiteral("country_id")}, {QStringLiteral("A"), 2}));
        QCOMPARE(products.value(QStringLiteral("product_id")).toLongLong(), a2);
        // The spy is created after the first locate, so it counts only the moves that follow.
        QSignalSpy moved(&products, &Dataset::currentRowChanged);
        // No row has ("B", 2): locate returns false, keeps a2 current and emits no
        // currentRowChanged.
        QVERIFY(!products.locate({QStringLiteral("product_sku"), QStringLiteral("country_id")}, {QStringLiteral("B"), 2}));
        QCOMPARE(products.value(QStringLiteral("product_id")).toLongLong(), a2);
        QCOMPARE(moved.count(), 0);
        // With caseInsensitive the field name in capitals and the value "b" both still match, so
        // b1 becomes current and exactly one signal is counted.
        QVERIFY(products.locate(QStringLiteral("PRODUCT_SKU"), QStringLiteral("b"), {.caseInsensitive = true}));
        QCOMPARE(products.value(QStringLiteral("product_id")).toLongLong(), b1);
        QCOMPARE(moved.count(), 1);

        // Trace: last sets eof at once; two priors from index 2 reach index 0 with bof still
        // false; only a third prior on the first row sets bof, and the row stays a1.
        products.last();
        QVERIFY(products.eof());
        products.prior();
        products.prior();
        QVERIFY(!products.bof());
        products.prior();
        QVERIFY(products.bof());
        QCOMPARE(products.value(QStringLiteral("product_id")).toLongLong(), a1);
    }

    // Re-reads the current row alone after another connection's change, then checks that refresh
    // keeps the current row by key and that a row deleted elsewhere leaves the dataset.
    void refreshRecordSeesAnotherConnectionsChange()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        const qint64 a = tdb.insert(QStringLiteral("jos_country"), {{"country_name", "Alpha"}});
        tdb.insert(QStringLiteral("jos_country"), {{"country_name", "Beta"}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset countries(&conn, QStringLiteral("dbCountry"));
        countries.setSql(QStringLiteral("SELECT * from jos_country order by country_name"));
        // Here the key column is given explicitly as country_id.
        countries.setUpdateTable(QStringLiteral("jos_country"), {QStringLiteral("country_id")});
        countries.open();
        // A second connection plays another user; its UPDATE changes every row, prefixing the
        // names with Z and setting external_stock.
        QSqlDatabase other = tdb.openExtraConnection(QStringLiteral("other"));
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("UPDATE jos_country SET country_name = CONCAT('Z', country_name), "
                                                     "external_stock = 1")));
        // Snapshot of the connection's statement counter; the differences below are the statements
        // the dataset sent.
        const qint64 before = conn.statementCount();
        QVERIFY(countries.refreshRecord());
        QCOMPARE(conn.statementCount() - before, 1);  // the row's statement: one round trip
        QVERIFY(countries.refreshRecord());
        QCOMPARE(conn.statementCount() - before, 2);  // and again one
        // The current row is still Alpha, the first by name, and shows both changed columns.
        QCOMPARE(countries.value(QStringLiteral("country_id")).toLongLong(), a);
        QCOMPARE(countries.value(QStringLiteral("country_name")).toString(), QStringLiteral("ZAlpha"));
        QCOMPARE(countries.value(QStringLiteral("external_stock")).toInt(), 1);
        countries.next();  // only the current row was read again
        // The second row was not re-read, so it still shows the name read at open.
        QCOMPARE(countries.value(QStringLiteral("country_name")).toString(), QStringLiteral("Beta"));

        // A refresh keeps the current row by its key, wherever it moves to.
        const qint64 b = countries.value(QStringLiteral("country_id")).toLongLong();
        // "Aa" and "Ab" sort before "ZAlpha" and "ZBeta", so after refresh the order is Aa, Ab,
        // ZAlpha, ZBeta.
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("INSERT INTO jos_country (country_name) VALUES ('Aa'), ('Ab')")));
        countries.refresh();
        QCOMPARE(countries.rowCount(), 4);
        // Worked trace: the current row was at index 1 and now sits at index 3, and refresh
        // followed it there by its key.
        QCOMPARE(countries.recNo(), 3);
        QCOMPARE(countries.value(QStringLiteral("country_id")).toLongLong(), b);
        QCOMPARE(countries.value(QStringLiteral("country_name")).toString(), QStringLiteral("ZBeta"));

        // The other connection deletes the current row, ZBeta at index 3.
        QVERIFY(QSqlQuery(other).exec(QStringLiteral("DELETE FROM jos_country WHERE country_name = 'ZBeta'")));
        QVERIFY(!countries.refreshRecord());  // gone: the row leaves the dataset
        QCOMPARE(countries.rowCount(), 3);
        // Four rows less the deleted one leaves three, and the current row moves back to index 2,
        // ZAlpha, the new last row.
        QCOMPARE(countries.recNo(), 2);
    }

    // Two detail datasets follow one master: one without parameters, one whose :order_id parameter
    // matches the master field.
    void masterDetailFollowsTheMaster()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // o1 gets two order lines and no history; o2 gets one line and one history row, so each
        // move of the master changes both detail counts.
        const qint64 o1 = tdb.insert(QStringLiteral("jos_vm_orders"), {{"country_id", 1}});
        const qint64 o2 = tdb.insert(QStringLiteral("jos_vm_orders"), {{"country_id", 1}});
        for (int i = 0; i < 2; ++i)
            tdb.insert(QStringLiteral("jos_vm_order_item"), {{"order_id", o1}, {"order_item_sku", "S1"}});
        tdb.insert(QStringLiteral("jos_vm_order_item"), {{"order_id", o2}, {"order_item_sku", "S2"}});
        tdb.insert(QStringLiteral("jos_vm_order_history"), {{"order_id", o2}, {"order_status_code", "P"}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));

        Dataset orders(&conn, QStringLiteral("qryOrders"));
        orders.setSql(QStringLiteral("SELECT order_id FROM jos_vm_orders ORDER BY order_id"));
        Dataset lines(&conn, QStringLiteral("QryOrderLines"));  // linked by a condition
        lines.setSql(QStringLiteral("SELECT * FROM jos_vm_order_item"));
        lines.setMaster(&orders, {QStringLiteral("order_id")}, {QStringLiteral("order_id")});
        Dataset history(&conn, QStringLiteral("dbOrderStatus"));  // linked by its parameter
        history.setSql(QStringLiteral("SELECT * from jos_vm_order_history where order_id = :order_id "
                                      "order by order_status_history_id"));
        history.setMaster(&orders, {QStringLiteral("order_id")}, {QStringLiteral("order_id")});

        // The details open on the master's first row, o1: two lines and no history.
        orders.open();
        lines.open();
        history.open();
        QCOMPARE(lines.rowCount(), 2);
        QCOMPARE(history.rowCount(), 0);
        const qint64 before = conn.statementCount();
        // Moving the master to o2 makes each detail read again for the new order_id.
        orders.next();
        QCOMPARE(conn.statementCount() - before, 2);  // one re-read per detail
        QCOMPARE(lines.rowCount(), 1);
        QCOMPARE(lines.value(QStringLiteral("order_item_sku")).toString(), QStringLiteral("S2"));
        QCOMPARE(history.rowCount(), 1);
        orders.next();  // already on the last row: nothing moves, nothing is read
        QCOMPARE(conn.statementCount() - before, 2);
        // Closing the master leaves the detail without rows.
        orders.close();
        QCOMPARE(lines.rowCount(), 0);
    }

    // Checks that post updates only the edited row and column, that an empty edit and a cancel
    // send nothing, that moving posts a pending edit and that deleteRecord removes one row.
    void postChangesExactlyThatRow()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // opties gets a set value in every row so the test can check post does not rewrite a
        // column it did not change.
        for (const char *n : {"anna", "bert", "carl"})
            tdb.insert(QStringLiteral("jos_users"), {{"name", n}, {"username", n}, {"opties", "0100000000"}});
        // Snapshot of the whole table, taken before the dataset is used.
        const QStringList before = userNames(tdb);
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset users(&conn, QStringLiteral("dbUsers"));
        users.setSql(QStringLiteral("SELECT * FROM jos_users order by username"));
        users.setUpdateTable(QStringLiteral("jos_users"));
        users.open();
        QVERIFY(users.locate(QStringLiteral("username"), QStringLiteral("bert")));
        const qint64 id = users.value(QStringLiteral("id")).toLongLong();
        users.edit();
        users.setValue(QStringLiteral("name"), QStringLiteral("Bert Edited"));
        QCOMPARE(users.value(QStringLiteral("name")).toString(), QStringLiteral("Bert Edited"));
        users.post();
        QCOMPARE(users.state(), Dataset::State::Browse);
        QStringList expected = before;
        // Expected is the snapshot with only bert's entry renamed; comparing full lists shows no
        // other row changed.
        expected.replaceInStrings(QStringLiteral("%1=bert").arg(id), QStringLiteral("%1=Bert Edited").arg(id));
        QCOMPARE(userNames(tdb), expected);
        // tdb.scalar binds the id to the ? placeholder; opties keeps its seeded value.
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT opties FROM jos_users WHERE id = ?"), {id}).toString(),
                 QStringLiteral("0100000000"));

        // An unchanged edit sends nothing; cancel puts the old value back.
        const qint64 count = conn.statementCount();
        users.edit();
        users.post();
        // setValue without an explicit edit is still undone by cancel.
        users.setValue(QStringLiteral("name"), QStringLiteral("never"));
        users.cancel();
        // The counter did not move over edit, post, setValue and cancel, so neither the empty post
        // nor the cancel reached the server.
        QCOMPARE(conn.statementCount(), count);
        QCOMPARE(users.value(QStringLiteral("name")).toString(), QStringLiteral("Bert Edited"));

        // Moving while editing posts first.
        users.setValue(QStringLiteral("email"), QStringLiteral("b@x.be"));
        // An email change is pending when first() is called; the server already holds it before
        // the next check.
        users.first();
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT email FROM jos_users WHERE id = ?"), {id}).toString(),
                 QStringLiteral("b@x.be"));

        // After first() the current row is anna, the first by username; deleteRecord removes it on
        // the server and in memory.
        users.deleteRecord();  // anna
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users WHERE username = 'anna'")).toInt(), 0);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users")).toInt(), 2);
        QCOMPARE(users.rowCount(), 2);
    }

    // Each row gives SQL run by another user between reading and posting, the name to post and
    // whether the post should be stored.
    void postChecksTheRowIsStillThere_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("newName");
        QTest::addColumn<bool>("saved");
        // No interference and the name set to the value already read: the post goes through
        // without error.
        QTest::newRow("unchanged value is saved") << QString() << QStringLiteral("bert") << true;
        QTest::newRow("another user changed another column")
            << QStringLiteral("UPDATE jos_users SET email = 'x@y.be' WHERE username = 'bert'")
            << QStringLiteral("Bert B.") << true;
        QTest::newRow("another user deleted the row")
            << QStringLiteral("DELETE FROM jos_users WHERE username = 'bert'") << QStringLiteral("Bert B.") << false;
        QTest::newRow("another user changed the same column")
            << QStringLiteral("UPDATE jos_users SET name = 'Bertrand' WHERE username = 'bert'")
            << QStringLiteral("Bert B.") << false;
    }

    // Posts a name for bert after the interference, then checks the error text, the state, the
    // stored value and what the dataset shows.
    void postChecksTheRowIsStillThere()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, newName);
        QFETCH(bool, saved);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        for (const char *n : {"anna", "bert", "carl"})
            tdb.insert(QStringLiteral("jos_users"), {{"name", n}, {"username", n}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset users(&conn, QStringLiteral("dbUsers"));
        users.setSql(QStringLiteral("SELECT * FROM jos_users order by username"));
        users.setUpdateTable(QStringLiteral("jos_users"));
        users.open();
        QVERIFY(users.locate(QStringLiteral("username"), QStringLiteral("bert")));
        // tdb.exec returns an error text, and the test expects it empty.
        if (!meanwhile.isEmpty())
            QCOMPARE(tdb.exec(meanwhile), QString());
        users.setValue(QStringLiteral("name"), newName);
        QString error;
        try {
            // post may throw DataError; the message is kept so every outcome can be checked, and
            // the state must be Browse either way.
            users.post();
        } catch (const data::DataError &e) {
            error = e.message();
        }
        QCOMPARE(users.state(), Dataset::State::Browse);
        // Stored: no error, the new name on the server, all three rows still shown.
        if (saved) {
            QCOMPARE(error, QString());
            QCOMPARE(tdb.scalar(QStringLiteral("SELECT name FROM jos_users WHERE username = 'bert'")).toString(),
                     newName);
            QCOMPARE(users.rowCount(), 3);
            return;
        }
        // Only the same-column UPDATE row reaches here; the other-column UPDATE was stored and
        // returned above.
        if (meanwhile.startsWith(QLatin1String("UPDATE"))) {
            // Read again: the other user's value is shown and kept.
            QCOMPARE(error, data::rowChangedText());
            QCOMPARE(users.rowCount(), 3);
            QCOMPARE(users.value(QStringLiteral("name")).toString(), QStringLiteral("Bertrand"));
            QCOMPARE(tdb.scalar(QStringLiteral("SELECT name FROM jos_users WHERE username = 'bert'")).toString(),
                     QStringLiteral("Bertrand"));
            return;
        }
        // The DELETE row: the error is rowGoneText and the dataset, read again, holds two rows
        // without bert.
        QCOMPARE(error, Dataset::rowGoneText());
        // Read again: the gone row is no longer shown.
        QCOMPARE(users.rowCount(), 2);
        QVERIFY(!users.locate(QStringLiteral("username"), QStringLiteral("bert")));
    }

    // Posts inside a Transaction that fails, then checks the dataset shows the stored rows again;
    // a second unit that commits keeps the posted values.
    void rolledBackUnitShowsTheStoredRows()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        for (const char *n : {"anna", "bert"})
            tdb.insert(QStringLiteral("jos_users"), {{"name", n}, {"username", n}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset users(&conn, QStringLiteral("dbUsers"));
        users.setSql(QStringLiteral("SELECT * FROM jos_users order by username"));
        users.setUpdateTable(QStringLiteral("jos_users"));
        users.open();
        {
            // The unit lives inside these braces, so it ends at the closing brace after commit.
            data::Transaction unit(conn);
            QVERIFY(users.locate(QStringLiteral("username"), QStringLiteral("anna")));
            users.setValue(QStringLiteral("name"), QStringLiteral("Anna rolled back"));
            users.post();
            users.append();
            users.setValue(QStringLiteral("username"), QStringLiteral("dora"));
            users.post();
            QCOMPARE(users.rowCount(), 3);
            // A statement on the unit's connection fails (ok is false); after that, commit reports
            // NotStored and the edit and the insert are not kept.
            QVERIFY(!conn.run(QStringLiteral("SELECT nonsense FROM jos_users")).ok);
            QCOMPARE(unit.commit(), data::CommitOutcome::NotStored);
        }
        // After the failed unit the dataset shows the stored table again: two rows, anna's old
        // name, no dora.
        QCOMPARE(users.rowCount(), 2);
        QVERIFY(users.locate(QStringLiteral("username"), QStringLiteral("anna")));
        QCOMPARE(users.value(QStringLiteral("name")).toString(), QStringLiteral("anna"));
        QVERIFY(!users.locate(QStringLiteral("username"), QStringLiteral("dora")));
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users")).toInt(), 2);
        // A stored unit keeps the rows as posted, without reading again.
        {
            // anna is current from the locate above, so this unit edits her row.
            data::Transaction unit(conn);
            users.setValue(QStringLiteral("name"), QStringLiteral("Anna stored"));
            users.post();
            const qint64 before = conn.statementCount();
            QCOMPARE(unit.commit(), data::CommitOutcome::Stored);
            // One statement between the snapshot and the end of commit, so the dataset did not
            // read again.
            QCOMPARE(conn.statementCount(), before + 1);
        }
        QCOMPARE(users.value(QStringLiteral("name")).toString(), QStringLiteral("Anna stored"));
    }

    // Counts the statements each action sends: open, moves, a first and second post of an edit,
    // and refresh.
    void roundTripsPerAction()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        for (const char *n : {"anna", "bert"})
            tdb.insert(QStringLiteral("jos_users"), {{"name", n}, {"username", n}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset users(&conn, QStringLiteral("dbUsers"));
        users.setSql(QStringLiteral("SELECT * FROM jos_users order by username"));
        users.setUpdateTable(QStringLiteral("jos_users"), {QStringLiteral("id")});
        // The lambda keeps the counter value of its previous call in last, so each call returns
        // only the statements sent since then, starting from the count when it was created.
        auto trips = [&conn, last = conn.statementCount()]() mutable {
            const qint64 now = conn.statementCount();
            const qint64 n = now - last;
            last = now;
            return n;
        };
        users.open();
        QCOMPARE(trips(), 1);
        users.next();
        // The result of locate is not checked here; anna exists, and last then moves to bert,
        // whose name is changed below.
        users.locate(QStringLiteral("username"), QStringLiteral("anna"));
        users.last();
        QCOMPARE(trips(), 0);  // moving reads nothing
        users.setValue(QStringLiteral("name"), QStringLiteral("Bert B."));
        users.post();
        QCOMPARE(trips(), 3);  // the table's columns once, then the UPDATE prepared and run
        users.setValue(QStringLiteral("name"), QStringLiteral("Bert C."));
        users.post();
        QCOMPARE(trips(), 1);  // kept prepared
        users.refresh();
        // refresh is one statement and shows the value stored by the second post.
        QCOMPARE(trips(), 1);
        QCOMPARE(users.value(QStringLiteral("name")).toString(), QStringLiteral("Bert C."));
    }

    // Runs a mix of edits, a delete, inserts and cancels, then compares every value in memory with
    // a fresh read of the table.
    void rowsInMemoryStayTheStoredRowsThroughEdits()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // Rows sort Alpha, Bravo, Charlie, Delta, Echo, and each has external_stock 7.
        for (const char *n : {"Alpha", "Bravo", "Charlie", "Delta", "Echo"})
            tdb.insert(QStringLiteral("jos_country"), {{"country_name", n}, {"external_stock", 7}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        const QString sql = QStringLiteral("SELECT * FROM jos_country ORDER BY country_name");
        // Joins each row's values with "|" and writes NULL for null values, then sorts the rows,
        // so the comparison ignores row order but not a single column, generated ids included.
        auto allRows = [](const Dataset &d) {
            QStringList rows;
            for (int r = 0; r < d.rowCount(); ++r) {
                QStringList values;
                for (int c = 0; c < d.fieldCount(); ++c)
                    values << (d.value(r, c).isNull() ? QStringLiteral("NULL") : d.value(r, c).toString());
                rows << values.join(u'|');
            }
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        Dataset countries(&conn, QStringLiteral("dbCountry"));
        countries.setSql(sql);
        countries.setUpdateTable(QStringLiteral("jos_country"));
        countries.open();
        // Index 2 is Charlie; its email is set and posted.
        countries.setRecNo(2);
        countries.setValue(QStringLiteral("country_email"), QStringLiteral("c@x.be"));
        countries.post();
        // first() is Alpha, which is deleted, leaving Bravo, Charlie, Delta and Echo.
        countries.first();
        countries.deleteRecord();  // Alpha
        // The appended row gets the name plus country_nummer 0 and external_stock 7 set in memory;
        // the final comparison then expects the stored row to hold these same values.
        countries.append();
        countries.setValue(QStringLiteral("country_name"), QStringLiteral("Foxtrot"));
        countries.setValue(QStringLiteral("country_nummer"), 0);
        countries.setValue(QStringLiteral("external_stock"), 7);
        countries.post();
        // An append cancelled at once adds nothing.
        countries.append();
        countries.cancel();
        // Index 1 is Charlie; the name change is cancelled, so only the earlier email stays.
        countries.setRecNo(1);
        countries.setValue(QStringLiteral("country_name"), QStringLiteral("never"));
        countries.cancel();
        countries.setRecNo(1);  // Charlie, edited before
        countries.setValue(QStringLiteral("wardex_region"), QStringLiteral("West"));
        countries.post();

        // Five rows: five seeded, one deleted, one appended.
        QCOMPARE(countries.rowCount(), 5);
        QCOMPARE(countries.value(1, countries.fieldIndex(QStringLiteral("country_email"))).toString(),
                 QStringLiteral("c@x.be"));
        // A second dataset with no update table reads the same statement fresh, so it shows only
        // what the server stored.
        Dataset stored(&conn, QStringLiteral("stored"));
        stored.setSql(sql);
        stored.open();
        QCOMPARE(allRows(countries), allRows(stored));
    }

    // Two rows share id 1 and differ only in line; changing the quantity of the last row must
    // touch that row only.
    void keylessTableMatchesTheWholeRow()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        tdb.insert(QStringLiteral("jos_qel_quicklists_items"), {{"id", 1}, {"line", 1}, {"sku", "A"}, {"quantity", 2}});
        tdb.insert(QStringLiteral("jos_qel_quicklists_items"), {{"id", 1}, {"line", 2}, {"sku", "B"}, {"quantity", 2}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset items(&conn, QStringLiteral("dbQuickListItems"));
        items.setSql(QStringLiteral("SELECT * from jos_qel_quicklists_items ORDER BY line"));
        items.setUpdateTable(QStringLiteral("jos_qel_quicklists_items"));
        items.open();
        items.last();
        items.setValue(QStringLiteral("quantity"), 5);
        items.post();
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT GROUP_CONCAT(quantity ORDER BY line) FROM jos_qel_quicklists_items")).toString(),
                 QStringLiteral("2,5"));
    }

    /// Another user's change of letter case only is a change: the stale
    /// grid's post is refused and theirs stays (the collation alone takes
    /// "Netherlands" for "NETHERLANDS").
    void postSeesAChangeOfLetterCase_data()
    {
        // Each value differs from the stored "Netherlands" only in letter case or one accent.
        QTest::addColumn<QString>("theirs");
        QTest::newRow("capitals") << QStringLiteral("NETHERLANDS");
        QTest::newRow("one letter") << QStringLiteral("netherlands");
        QTest::newRow("accent") << QStringLiteral("Nethérlands");
    }
    // Another user changes the name in that way before this dataset posts a new name; the post is
    // refused and their value is kept.
    void postSeesAChangeOfLetterCase()
    {
        QFETCH(QString, theirs);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        const qint64 id = tdb.insert(QStringLiteral("jos_country"), {{"country_name", "Netherlands"}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset regions(&conn, QStringLiteral("dbCountry"));
        regions.setSql(QStringLiteral("SELECT * FROM jos_country ORDER BY country_name"));
        regions.setUpdateTable(QStringLiteral("jos_country"));
        regions.open();
        // The ? placeholders take theirs and the id in that order.
        QCOMPARE(tdb.exec(QStringLiteral("UPDATE jos_country SET country_name = ? WHERE country_id = ?"), {theirs, id}),
                 QString());
        regions.setValue(QStringLiteral("country_name"), QStringLiteral("Nederland"));
        QString error;
        try {
            regions.post();
        } catch (const data::DataError &e) {
            error = e.message();
        }
        // The post is refused with rowChangedText.
        QCOMPARE(error, data::rowChangedText());
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = ?"), {id}).toString(),
                 theirs);
        // After the refusal the dataset shows the other user's value.
        QCOMPARE(regions.value(QStringLiteral("country_name")).toString(), theirs);
    }

    /// A column set to the value it was read with is not written: neither
    /// over another user's change of it, nor refused because of that change.
    void untouchedColumnIsNotWritten()
    {
        // Other user's changes of two columns, followed by posts that set those columns to the
        // values read.
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        // 75.125 is 75 plus one eighth, exact in binary floating point, so the value set later is
        // equal to the one read, not merely close.
        tdb.insert(QStringLiteral("jos_qel_parameters"), {{"ID", 3}, {"klantNaam", "Kesto"}, {"minimumorder", 75.125}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset parameters(&conn, QStringLiteral("dbParameters"));
        parameters.setSql(QStringLiteral("SELECT * FROM jos_qel_parameters"));
        parameters.setUpdateTable(QStringLiteral("jos_qel_parameters"));
        parameters.open();
        // The other user changes minimumorder to 80 and klantNaam only in letter case.
        QCOMPARE(tdb.exec(QStringLiteral("UPDATE jos_qel_parameters SET minimumorder = 80, klantNaam = 'KESTO'")), QString());
        // Both values equal the ones read at open, so neither column counts as changed.
        parameters.setValue(QStringLiteral("minimumorder"), 75.125);
        parameters.setValue(QStringLiteral("klantNaam"), QStringLiteral("Kesto"));
        parameters.post();  // neither written nor refused
        QCOMPARE(parameters.state(), Dataset::State::Browse);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT minimumorder FROM jos_qel_parameters")).toDouble(), 80.0);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT klantNaam FROM jos_qel_parameters")).toString(), QStringLiteral("KESTO"));

        // A changed column beside an untouched one: only the changed one is
        // written, and the other user's value of the untouched one stays.
        parameters.setValue(QStringLiteral("minimumorder"), 75.125);
        parameters.setValue(QStringLiteral("popupvraag"), QStringLiteral("Sure?"));
        parameters.post();
        // minimumorder keeps the other user's 80.
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT minimumorder FROM jos_qel_parameters")).toDouble(), 80.0);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT popupvraag FROM jos_qel_parameters")).toString(), QStringLiteral("Sure?"));
    }

    /// A table without a key: the row is found by its values. Another user's
    /// change of another column is kept and this user's change stored; a
    /// change of the same column, a delete and what cannot be told apart
    /// are refused, each told as it happened.
    void keylessPostAfterAnotherUsersChange_data()
    {
        // Each row gives the other user's SQL, the expected error (empty if stored) and the table
        // afterwards as "OrigSKU>NewSKU@Shipper", sorted.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("stored");
        // Shipper changes on X1 while this user changes NewSKU to Y2: both changes end up stored.
        QTest::newRow("another column changed: both kept")
            << QStringLiteral("UPDATE jos_qel_skuconversie SET Shipper = 'UPS' WHERE OrigSKU = 'X1'") << QString()
            << QStringList{"A1>A2@DHL", "X1>Y2@UPS"};
        QTest::newRow("letter case of another column changed: both kept")
            << QStringLiteral("UPDATE jos_qel_skuconversie SET Shipper = 'dhl' WHERE OrigSKU = 'X1'") << QString()
            << QStringList{"A1>A2@DHL", "X1>Y2@dhl"};
        // NewSKU is changed by both users: theirs (Y9) stays and the post is refused.
        QTest::newRow("the same column changed: refused, theirs kept")
            << QStringLiteral("UPDATE jos_qel_skuconversie SET NewSKU = 'Y9' WHERE OrigSKU = 'X1'")
            << data::rowChangedText() << QStringList{"A1>A2@DHL", "X1>Y9@DHL"};
        QTest::newRow("the same column changed in letter case only")
            << QStringLiteral("UPDATE jos_qel_skuconversie SET NewSKU = 'y1' WHERE OrigSKU = 'X1'")
            << data::rowChangedText() << QStringList{"A1>A2@DHL", "X1>y1@DHL"};
        // X1 is gone: rowGoneText, and only A1 remains.
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM jos_qel_skuconversie WHERE OrigSKU = 'X1'")
                                 << Dataset::rowGoneText() << QStringList{"A1>A2@DHL"};
        // Only NewSKU keeps its read value Y1, so the row cannot be found by its values and is
        // told apart from neither a delete nor a change; the other user's row X7 stays.
        QTest::newRow("every other column changed: cannot be told from a new row")
            << QStringLiteral("UPDATE jos_qel_skuconversie SET OrigSKU = 'X7', Shipper = 'UPS' WHERE OrigSKU = 'X1'")
            << Dataset::rowChangedOrGoneText() << QStringList{"A1>A2@DHL", "X7>Y1@UPS"};
    }
    // Locates X1, lets the other user act, sets NewSKU to Y2 and posts, then compares the error,
    // the table and the rows shown.
    void keylessPostAfterAnotherUsersChange()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, error);
        QFETCH(QStringList, stored);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        tdb.insert(QStringLiteral("jos_qel_skuconversie"), {{"OrigSKU", "A1"}, {"NewSKU", "A2"}, {"Shipper", "DHL"}});
        tdb.insert(QStringLiteral("jos_qel_skuconversie"), {{"OrigSKU", "X1"}, {"NewSKU", "Y1"}, {"Shipper", "DHL"}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset conversion(&conn, QStringLiteral("dbSKUConversie"));
        conversion.setSql(QStringLiteral("SELECT * FROM jos_qel_skuconversie ORDER BY OrigSKU"));
        conversion.setUpdateTable(QStringLiteral("jos_qel_skuconversie"));
        conversion.open();
        // X1 is found before the interference, so the values read are those seeded.
        QVERIFY(conversion.locate(QStringLiteral("OrigSKU"), QStringLiteral("X1")));
        QCOMPARE(tdb.exec(meanwhile), QString());
        conversion.setValue(QStringLiteral("NewSKU"), QStringLiteral("Y2"));
        QString told;
        try {
            conversion.post();
        } catch (const data::DataError &e) {
            told = e.message();
        }
        // Whether stored or refused, the error text must be exactly the expected one.
        QCOMPARE(told, error);
        QCOMPARE(conversion.state(), Dataset::State::Browse);
        QStringList rows;
        QSqlQuery q(tdb.db());
        // The server's own CONCAT gives the same "a>b@c" format as the expected list.
        q.exec(QStringLiteral("SELECT CONCAT(OrigSKU, '>', NewSKU, '@', Shipper) FROM jos_qel_skuconversie ORDER BY 1"));
        while (q.next())
            rows << q.value(0).toString();
        QCOMPARE(rows, stored);
        // The grid shows the rows as stored.
        QStringList shown;
        // Columns 0, 1 and 2 are read by position, in the table's column order as SELECT * returns
        // them.
        for (int row = 0; row < conversion.rowCount(); ++row)
            shown << QStringLiteral("%1>%2@%3").arg(conversion.value(row, 0).toString(), conversion.value(row, 1).toString(),
                                                   conversion.value(row, 2).toString());
        shown.sort();
        QCOMPARE(shown, stored);
    }

    /// Two rows of a table without a key that differ in letter case only are
    /// two rows: an edit or a delete of one leaves the other alone.
    void keylessRowsApartByLetterCase()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        tdb.insert(QStringLiteral("jos_qel_skuconversie"), {{"OrigSKU", "ab"}, {"NewSKU", "X"}, {"Shipper", "S"}});
        tdb.insert(QStringLiteral("jos_qel_skuconversie"), {{"OrigSKU", "AB"}, {"NewSKU", "X"}, {"Shipper", "S"}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset conversion(&conn, QStringLiteral("dbSKUConversie"));
        // Byte order puts "AB" before "ab", since 'A' is 0x41 and 'a' is 0x61, so the first row is
        // AB.
        conversion.setSql(QStringLiteral("SELECT * FROM jos_qel_skuconversie ORDER BY BINARY OrigSKU"));
        conversion.setUpdateTable(QStringLiteral("jos_qel_skuconversie"));
        conversion.open();
        // The current row after open is AB, the first in byte order.
        QCOMPARE(conversion.value(QStringLiteral("OrigSKU")).toString(), QStringLiteral("AB"));
        conversion.setValue(QStringLiteral("NewSKU"), QStringLiteral("Z"));
        conversion.post();
        // "= BINARY ?" compares byte for byte, so each lookup picks out one of the two rows.
        const QString newSku = QStringLiteral("SELECT NewSKU FROM jos_qel_skuconversie WHERE OrigSKU = BINARY ?");
        QCOMPARE(tdb.scalar(newSku, {QStringLiteral("AB")}).toString(), QStringLiteral("Z"));
        QCOMPARE(tdb.scalar(newSku, {QStringLiteral("ab")}).toString(), QStringLiteral("X"));
        // NewSKU goes back to X, and the following delete of AB leaves only ab.
        conversion.setValue(QStringLiteral("NewSKU"), QStringLiteral("X"));
        conversion.post();
        conversion.deleteRecord();
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT GROUP_CONCAT(OrigSKU) FROM jos_qel_skuconversie")).toString(),
                 QStringLiteral("ab"));
    }

    // Appends a country and checks that the id the server assigned reaches both lastInsertId and
    // the row in memory; a cancelled append writes nothing.
    void appendReadsTheNewIdBack()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        tdb.insert(QStringLiteral("jos_country"), {{"country_name", "Alpha"}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset countries(&conn, QStringLiteral("dbCountry"));
        countries.setSql(QStringLiteral("SELECT * from jos_country order by country_name"));
        countries.setUpdateTable(QStringLiteral("jos_country"));
        countries.open();
        // append adds the row in memory at once, before any post.
        countries.append();
        QCOMPARE(countries.rowCount(), 2);
        countries.setValue(QStringLiteral("country_name"), QStringLiteral("New Customer name"));
        countries.post();
        // The highest id is the one just assigned.
        const qint64 id = tdb.scalar(QStringLiteral("SELECT MAX(country_id) FROM jos_country")).toLongLong();
        QCOMPARE(countries.lastInsertId().toLongLong(), id);
        QCOMPARE(countries.value(QStringLiteral("country_id")).toLongLong(), id);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = ?"), {id}).toString(),
                 QStringLiteral("New Customer name"));

        // The append is cancelled: two rows in memory and two on the server.
        countries.append();
        countries.cancel();
        QCOMPARE(countries.rowCount(), 2);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 2);
    }

    // Checks the types and widths of values read from a join and from a table with an update table
    // set.
    void columnWidthsAndTypes()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        const qint64 p = tdb.insert(QStringLiteral("jos_vm_product"), {{"product_sku", "A"}, {"active", 1}});
        tdb.insert(QStringLiteral("jos_vm_product_price"), {{"product_id", p}, {"product_price", 12.34}});
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset prices(&conn, QStringLiteral("dbFullProduct"));
        prices.setSql(QStringLiteral("SELECT p.product_sku, p.active, pp.product_price FROM jos_vm_product p "
                                     "JOIN jos_vm_product_price pp ON pp.product_id = p.product_id"));
        prices.open();
        // product_price comes back as a double.
        QCOMPARE(prices.value(QStringLiteral("product_price")).metaType().id(), int(QMetaType::Double));
        QCOMPARE(prices.value(QStringLiteral("product_price")).toDouble(), 12.34);
        QCOMPARE(prices.value(QStringLiteral("active")).toInt(), 1);
        // active reads as 1 both as int and as string.
        QCOMPARE(prices.value(QStringLiteral("active")).toString(), QStringLiteral("1"));
        QCOMPARE(prices.columnWidth(QStringLiteral("product_sku")), 64);  // from the result's field length

        // With the update table set, the widths of jos_country are checked: 25 and 50 for the text
        // columns, -1 for the id.
        Dataset countries(&conn, QStringLiteral("dbCountry"));
        countries.setSql(QStringLiteral("SELECT * from jos_country"));
        countries.setUpdateTable(QStringLiteral("jos_country"));
        countries.open();
        QCOMPARE(countries.columnWidth(QStringLiteral("country_name")), 25);
        QCOMPARE(countries.columnWidth(QStringLiteral("country_email")), 50);
        QCOMPARE(countries.columnWidth(QStringLiteral("country_id")), -1);
    }

    // A table left out by the test database makes open throw a DataError that names the dataset,
    // and the dataset stays closed.
    void missingOptionalTableIsACatchableError()
    {
        // optionalTables = false is expected to leave jos_qel_skuconversie out.
        testing::TestDatabase tdb(testing::TestDatabase::Options{.optionalTables = false});
        OVREL_REQUIRE_DB(tdb);
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        Dataset conversion(&conn, QStringLiteral("dbSKUConversie"));
        conversion.setSql(QStringLiteral("SELECT * from jos_qel_skuconversie"));
        try {
            conversion.open();
            QFAIL("opening a missing table must fail");
        } catch (const data::DataError &e) {
            // missingTable is set, and dataset() names the dataset whose open failed.
            QVERIFY(e.missingTable());
            QCOMPARE(e.dataset(), QStringLiteral("dbSKUConversie"));
        }
        // The failed open leaves the dataset closed.
        QVERIFY(!conversion.isOpen());
    }

    // Calls a procedure with an OUT parameter, one without, and runs a command with a named
    // parameter.
    void storedProcedureReadsItsOutParameter()
    {
        testing::TestDatabase tdb(testing::TestDatabase::Options{.recordProcedureCalls = true});
        OVREL_REQUIRE_DB(tdb);
        // The procedure is dropped and created again: it records its call and sets Saldo to
        // pProductID minus 10.
        QCOMPARE(tdb.exec(QStringLiteral("DROP PROCEDURE QuerySaldoToReceive")), QString());
        QCOMPARE(tdb.exec(QStringLiteral(
                     "CREATE PROCEDURE QuerySaldoToReceive(IN pProductID INT, OUT Saldo INT) "
                     "BEGIN INSERT INTO qel_procedure_calls (proc_name, args) VALUES ('QuerySaldoToReceive', pProductID); "
                     "SET Saldo = pProductID - 10; END")),
                 QString());
        data::Connection conn;
        QVERIFY(testing::connectTo(conn, tdb));
        data::StoredProc saldo(&conn, QStringLiteral("spQuerySaldoToReceive"), QStringLiteral("QuerySaldoToReceive"),
                               {QStringLiteral("pProductID")}, QStringLiteral("Saldo"));
        saldo.setParam(QStringLiteral("pProductID"), 3);
        saldo.execute();
        // Worked value: pProductID 3 gives Saldo 3 - 10 = -7.
        QCOMPARE(saldo.outValue().toLongLong(), -7);

        // TransferToBoutique is not created in this slot; the test expects its call, with the
        // apostrophe intact, in qel_procedure_calls.
        data::StoredProc transfer(&conn, QStringLiteral("spTransferToBoutique"), QStringLiteral("TransferToBoutique"),
                                  {QStringLiteral("pSKU")});
        transfer.setParam(QStringLiteral("pSKU"), QStringLiteral("O'Neil"));
        transfer.execute();
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT args FROM qel_procedure_calls WHERE proc_name = 'TransferToBoutique'")).toString(),
                 QStringLiteral("O'Neil"));

        // execute returns 1, one row deleted: the single recorded TransferToBoutique call.
        data::Command cmd(&conn, QStringLiteral("MySQLCMD"));
        QCOMPARE(cmd.execute(QStringLiteral("DELETE FROM qel_procedure_calls WHERE proc_name = :p"),
                             {{QStringLiteral("p"), QStringLiteral("TransferToBoutique")}}),
                 1);
    }

    // A dataset with no connection: fields and key given to the constructor, rows kept in key
    // order and text cut to the declared width.
    void inMemoryTableKeepsItsOrderAndWidths()
    {
        // Arguments are a name, the field list (name, type and, for CountryName, width 20) and
        // CountryID as the key.
        Dataset published(QStringLiteral("PublishedTable"),
                          {{QStringLiteral("CountryID"), QMetaType::Int},
                           {QStringLiteral("CountryName"), QMetaType::QString, 20}},
                          {QStringLiteral("CountryID")});
        published.open();
        for (int id : {5, 1, 3}) {
            published.append();
            // The id is set as a string and read back below as an int.
            published.setValue(QStringLiteral("CountryID"), QString::number(id));
            published.setValue(QStringLiteral("CountryName"), QStringLiteral("A name longer than twenty"));
            published.post();
        }
        QList<int> ids;
        for (published.first(); !published.eof(); published.next())
            ids << published.value(QStringLiteral("CountryID")).toInt();
        // Appended as 5, 1, 3, the rows are read in key order 1, 3, 5.
        QCOMPARE(ids, (QList<int>{1, 3, 5}));
        // "A name longer than twenty" is 25 characters; the stored value keeps the first 20.
        QCOMPARE(published.value(QStringLiteral("CountryName")).toString().size(), 20);
        QCOMPARE(published.columnWidth(QStringLiteral("CountryName")), 20);
        // Row 3 is found and deleted, leaving 2 rows.
        QVERIFY(published.locate(QStringLiteral("CountryID"), 3));
        published.deleteRecord();
        QCOMPARE(published.rowCount(), 2);
        published.close();
        // close leaves the dataset with no rows.
        QCOMPARE(published.rowCount(), 0);
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication and runs every private slot; the moc include is
// needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestDataset)
#include "tst_dataset.moc"
