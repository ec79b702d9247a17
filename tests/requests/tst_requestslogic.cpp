/*
 * Tests the request rules in two layers. The first layer covers pure functions: status texts, role
 * and status access flags, required-field checks and region list composition. The second layer
 * runs on a database fixture and checks the list filter, `RequestsLogic::save` and the limits of a
 * single statement. Every fixture test calls `setUp` first, adds rows with `addRequest`, and reads
 * results back through `column` or `tdb.scalar`. A `RequestDraft` with an id and an
 * `expectedStatus` updates that row. A draft without an id inserts a row, and the new id comes
 * back in `ActionResult::value`.
 */
#include "data/Dataset.h"
#include "requests/RequestsLogic.h"

#include "RequestsFixture.h"

#include <QtTest>

using namespace requests;

/// What the request list narrows to and what a save writes, on a real tenant.
class TestRequestsLogic : public QObject
{
    Q_OBJECT

private slots:
    // Each `_data` slot fills a table whose rows QtTest feeds one by one into the slot of the same
    // name, and `QFETCH` and `QTEST` read columns by the names given in `addColumn`.
    void statusTexts_data();
    void statusTexts();
    void accessByRoleAndStatus_data();
    void accessByRoleAndStatus();
    void requiredFields_data();
    void requiredFields();
    void regionsText_data();
    void regionsText();
    void listShowsOnlyWhatTheUserMaySee_data();
    void listShowsOnlyWhatTheUserMaySee();
    void saveRefusesACopyDecidedMeanwhile();
    void twoEditorsOfOneRequest();
    void saveKeepsTheStoredUnit_data();
    void saveKeepsTheStoredUnit();
    void largestPdfAndPictureGoInOneStatement();
    void serverThatRefusesThePacketIsTold();
};

// The lookup is exact per letter: T has no text even though T rows exist in the list test, and
// lowercase h differs from H.
void TestRequestsLogic::statusTexts_data()
{
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("text");
    QTest::newRow("R") << "R" << "Pending";
    QTest::newRow("A") << "A" << "Approved";
    QTest::newRow("D") << "D" << "Denied";
    QTest::newRow("C") << "C" << "Cancelled";
    QTest::newRow("P") << "P" << "Product Activated";
    QTest::newRow("H") << "H" << "On Hold, more info requested";
    QTest::newRow("T is never shown") << "T" << "";
    QTest::newRow("letter case counts") << "h" << "";
}

void TestRequestsLogic::statusTexts()
{
    QFETCH(QString, letter);
    QFETCH(QString, text);
    QCOMPARE(requestStatusText(letter), text);
}

// `isNew` marks a request not yet saved; the four flags after it are the expected `RequestAccess`
// fields, checked by `QTEST` against the row by column name.
void TestRequestsLogic::accessByRoleAndStatus_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("decisionsVisible");
    QTest::addColumn<bool>("decisionsEnabled");
    QTest::addColumn<bool>("exportVisible");
    // Manager and Shop Administrator may decide only on an existing request whose status is R or
    // H.
    QTest::newRow("manager, pending") << "Manager" << "R" << false << true << true << true << true;
    QTest::newRow("shop admin, on hold") << "Shop Administrator" << "H" << false << true << true << true << true;
    // On an approved request a Kesto Management user may still edit, and sees the decisions, but
    // they are disabled and export is hidden.
    QTest::newRow("kesto mgmt, approved") << "Kesto Management" << "A" << false << true << true << false << false;
    // A new request shows the decisions but disables them and hides export, even for a manager.
    QTest::newRow("manager, new") << "Manager" << "R" << true << true << true << false << false;
    QTest::newRow("requester, pending") << "Shopper Requests" << "R" << false << false << false << false << false;
    // The requester may edit and export only while the request is on hold, and never sees the
    // decisions of an existing request.
    QTest::newRow("requester, on hold") << "Shopper Requests" << "H" << false << true << false << false << true;
    QTest::newRow("requester, denied") << "Shopper Requests" << "D" << false << false << false << false << false;
    QTest::newRow("requester, new") << "Shopper Requests" << "R" << true << true << true << false << false;
    // Viewer, Region Manager and Kesto Employee see the decisions read-only and cannot edit.
    QTest::newRow("viewer, pending") << "Viewer" << "R" << false << false << true << false << false;
    QTest::newRow("region manager, on hold") << "Region Manager" << "H" << false << false << true << false << false;
    QTest::newRow("kesto employee is no decider") << "Kesto Employee" << "R" << false << false << true << false
                                                  << false;
}

void TestRequestsLogic::accessByRoleAndStatus()
{
    QFETCH(QString, role);
    QFETCH(QString, status);
    QFETCH(bool, isNew);
    const RequestAccess a = requestAccess(role, status, isNew);
    QTEST(a.editable, "editable");
    QTEST(a.decisionsVisible, "decisionsVisible");
    QTEST(a.decisionsEnabled, "decisionsEnabled");
    QTEST(a.exportVisible, "exportVisible");
}

void TestRequestsLogic::requiredFields_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("missing");
    // Zero counts as filled for numbers; blanks only, a lone newline, an empty string and a null
    // `QVariant` all count as missing.
    QTest::newRow("price 0 is filled") << "product_price" << QVariant(0.0) << false;
    QTest::newRow("name of blanks") << "product_name" << QVariant(QStringLiteral("   ")) << true;
    QTest::newRow("no weight") << "product_weight" << QVariant() << true;
    QTest::newRow("weight 0 is filled") << "product_weight" << QVariant(0.0) << false;
    QTest::newRow("no country") << "countryoforigin" << QVariant() << true;
    QTest::newRow("specifications of a newline") << "specifications" << QVariant(QStringLiteral("\n")) << true;
    QTest::newRow("hs code") << "hs_code" << QVariant(QString()) << true;
    // `minimum_quantity` is not required, so leaving it empty reports nothing.
    QTest::newRow("optional row") << "minimum_quantity" << QVariant() << false;
}

void TestRequestsLogic::requiredFields()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, missing);
    QVariantMap values;
    // Filling every required field with "x" and then overwriting one field isolates it, so
    // `missingRequired` must return exactly that field or an empty list.
    for (const QString &f : requiredFieldOrder())
        values.insert(f, QStringLiteral("x"));
    values.insert(field, value);
    QCOMPARE(missingRequired(values), missing ? QStringList{field} : QStringList{});

    // Every required row is marked by the asterisk of its caption; the
    // specifications caption ends in a closing quotation mark.
    for (const RequestField &f : requestFields())
        QCOMPARE(f.caption.contains(QLatin1Char('*')), f.required);
    // The specifications caption ends in the right double quotation mark U+201D after the
    // asterisk.
    QCOMPARE(fieldCaption(QStringLiteral("specifications")), QStringLiteral("Specifications/Content/Details*\u201D"));
    // 25 fields in all, 13 of them required, so an empty map reports all 13 as missing.
    QCOMPARE(requestFields().size(), 25);
    QCOMPARE(missingRequired({}).size(), 13);
}

void TestRequestsLogic::regionsText_data()
{
    QTest::addColumn<QList<int>>("checked");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    const QList<int> all = {1, 2, 3, 12, 40};
    // Checked numbers come out in the order of the visible list, joined by commas without spaces.
    QTest::newRow("numbers in list order") << QList<int>{3, 12, 40} << all << "" << "3,12,40" << "";
    // With nothing checked the text is empty and the message is `noRegionText`, so `ok` is false.
    QTest::newRow("none checked") << QList<int>{} << all << "3" << "" << noRegionText();
    QTest::newRow("unchecked ones go") << QList<int>{12} << all << "3,12" << "12" << "";
    // Example: visible {3,12}, stored "40,3,12,7", checked {12}. 3 is visible and unchecked, so it
    // is dropped. 40 and 7 are not visible, so they are kept in stored order after the checked 12,
    // giving "12,40,7".
    QTest::newRow("hidden ones stay after") << QList<int>{12} << QList<int>{3, 12} << "40,3,12,7" << "12,40,7" << "";
    // A stored item that is no number is kept, since the form cannot show or uncheck it.
    QTest::newRow("damaged stored item stays") << QList<int>{3} << all << "3,x" << "3,x" << "";
    QList<int> many;
    QList<int> manyVisible;
    // 60 five-digit numbers plus 59 commas make 359 characters; this row expects an empty text and
    // `regionsTooLongText`.
    for (int n = 10000; n < 10060; ++n) {
        many << n;
        manyVisible << n;
    }
    QTest::newRow("longer than the column") << many << manyVisible << "" << "" << regionsTooLongText();
}

void TestRequestsLogic::regionsText()
{
    QFETCH(QList<int>, checked);
    QFETCH(QList<int>, visible);
    QFETCH(QString, stored);
    const RegionsText r = composeRegions(checked, visible, stored);
    QTEST(r.text, "text");
    QTEST(r.message, "message");
    // `ok` is defined by the absence of a message, on every row.
    QCOMPARE(r.ok, r.message.isEmpty());

    // A stored list names whole numbers only.
    QVERIFY(regionsContain(QStringLiteral("3,12"), 12));
    QVERIFY(!regionsContain(QStringLiteral("3,12"), 1));
    QVERIFY(!regionsContain(QStringLiteral("3,12"), 2));
}

void TestRequestsLogic::listShowsOnlyWhatTheUserMaySee_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("names");
    const QStringList all = {"Tape 12mm", "Pen 12", "Hidden 12", "Kraft notebook"};
    // A manager sees every request except the one with status T, newest first, so "Tray 5% off",
    // added last, leads.
    QTest::newRow("manager, no search") << "manager" << ""
                                        << QStringList{"Tray 5% off", "Tape 12mm", "Pen 12", "Kraft notebook"};
    // "Kraft notebook" matches through its SKU "NB-12", so the search also covers the SKU; "Tray
    // 5% off" has no 12 in its name or SKU.
    QTest::newRow("manager, 12") << "manager" << "12" << QStringList{"Tape 12mm", "Pen 12", "Kraft notebook"};
    // The requester sees only their own requests, and the T request stays hidden here too.
    QTest::newRow("requester, no search") << "requests" << "" << QStringList{"Pen 12", "Kraft notebook"};
    QTest::newRow("requester, 12") << "requests" << "12" << QStringList{"Pen 12", "Kraft notebook"};
    // "mm" occurs only in another requester's request, so the requester gets nothing.
    QTest::newRow("requester, mm") << "requests" << "mm" << QStringList{};
    // The underscore keeps its LIKE meaning of a single character, so "P_n" finds "Pen 12".
    QTest::newRow("wildcards keep their meaning") << "manager" << "P_n" << QStringList{"Pen 12"};
    // The search is the C++ string r\5. It finds the SKU "TR\5": the backslash is matched
    // literally, and the lowercase r still finds the uppercase R.
    QTest::newRow("backslash in the SKU") << "manager" << "r\\5" << QStringList{"Tray 5% off"};
    // The backslash is no escape, so "5\%" does not act as a literal "5%" and "Tray 5% off" is not
    // found.
    QTest::newRow("backslash percent is no literal percent") << "manager" << "5\\%" << QStringList{};
    // Quotes, comment marks and parentheses in the search stay data: they match nothing, and the
    // count below shows all five rows remain.
    QTest::newRow("quote and comment") << "manager" << "' OR 1=1 -- " << QStringList{};
    QTest::newRow("closing parenthesis") << "requests" << "%') OR (1=1" << QStringList{};
}

void TestRequestsLogic::listShowsOnlyWhatTheUserMaySee()
{
    QFETCH(QString, login);
    QFETCH(QString, search);
    // The fixture must set up successfully before any request is added.
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    // Ids ascend in insertion order; the list shows the newest first.
    f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Kraft notebook"),
                 {{QStringLiteral("product_sku"), QStringLiteral("NB-12")}});
    f.addRequest(QStringLiteral("T"), f.requester, QStringLiteral("Hidden 12"));
    f.addRequest(QStringLiteral("H"), f.requester, QStringLiteral("Pen 12"));
    f.addRequest(QStringLiteral("A"), f.otherRequester, QStringLiteral("Tape 12mm"));
    f.addRequest(QStringLiteral("A"), f.otherRequester, QStringLiteral("Tray 5% off"),
                 {{QStringLiteral("product_sku"), QStringLiteral("TR\\5")}});
    // `logIn` positions `qryUsers` on the chosen user, whose id and role then drive the filter.
    f.logIn(login);
    const int userId = f.md->qryUsers->value(QStringLiteral("id")).toInt();
    const QString role = f.md->qryUsers->value(QStringLiteral("function")).toString();

    // The filter returns a condition plus bound values, and both go into `setFilter` before
    // `open`, so the search text reaches the query only as a value.
    const ListFilter filter = requestListFilter(search, role, userId);
    data::Dataset *list = f.md->dbProductRequests;
    list->setFilter(filter.condition, filter.values);
    list->open();
    QStringList names;
    for (int row = 0; row < list->rowCount(); ++row)
        names << list->value(row, list->fieldIndex(QStringLiteral("product_name"))).toString();
    QTEST(names, "names");
    // The five inserted rows are all still present, whatever was searched.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_productrequests")).toInt(), 5);
}

void TestRequestsLogic::saveRefusesACopyDecidedMeanwhile()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    const int onHold = f.addRequest(QStringLiteral("H"), f.requester);
    const int approved = f.addRequest(QStringLiteral("A"), f.requester, QStringLiteral("Kraft notebook"),
                                      {{QStringLiteral("product_unit"), QStringLiteral("BOX")}});
    // `RequestsLogic` works directly on the fixture's connection, so its writes are visible to
    // `f.column`.
    RequestsLogic logic(*f.md->MyConnection);

    // Builds a draft that claims `expected` as the status it read; only the name, the user and the
    // regions are given.
    auto draft = [&](int id, const QString &expected, const QString &name) {
        RequestDraft d;
        d.id = id;
        d.expectedStatus = expected;
        d.values = {{QStringLiteral("product_name"), name}, {QStringLiteral("request_user"), f.requester}};
        d.regions = QStringLiteral("3");
        return d;
    };

    // A decider saving an approved request keeps it approved and unmailed as it was.
    QVERIFY(logic.save(draft(approved, QStringLiteral("A"), QStringLiteral("Renamed"))));
    QCOMPARE(f.column(approved, QStringLiteral("request_status")).toString(), QStringLiteral("A"));
    QCOMPARE(f.column(approved, QStringLiteral("mailsend")).toInt(), 1);
    QCOMPARE(f.column(approved, QStringLiteral("product_name")).toString(), QStringLiteral("Renamed"));
    // The unit is no row of the form: a saved request keeps it.
    QCOMPARE(f.column(approved, QStringLiteral("product_unit")).toString(), QStringLiteral("BOX"));

    // Another workstation approves the request on hold while it is open here.
    f.tdb.exec(QStringLiteral("UPDATE jos_qel_productrequests SET request_status = 'A' WHERE id = ?"), {onHold});
    // The draft still expects H while the row now holds A, so the save is refused with
    // `statusChangedText`, and the status, name and mailsend flag stay untouched.
    const ActionResult stale = logic.save(draft(onHold, QStringLiteral("H"), QStringLiteral("Stale copy")));
    QVERIFY(!stale);
    QCOMPARE(stale.message, statusChangedText());
    QCOMPARE(f.column(onHold, QStringLiteral("request_status")).toString(), QStringLiteral("A"));
    QCOMPARE(f.column(onHold, QStringLiteral("product_name")).toString(), QStringLiteral("Kraft notebook"));
    QCOMPARE(f.column(onHold, QStringLiteral("mailsend")).toInt(), 1);

    // The letter counts: an 'h' is not the 'H' that was read.
    f.tdb.exec(QStringLiteral("UPDATE jos_qel_productrequests SET request_status = 'h' WHERE id = ?"), {onHold});
    QVERIFY(!logic.save(draft(onHold, QStringLiteral("H"), QStringLiteral("Stale copy"))));
    // A refused save leaves no transaction open on the connection.
    QVERIFY(!f.md->MyConnection->inTransaction());
}

/// Two deciders edit one pending request, the second having read it before
/// the first saved: a field only one changed keeps that change; a field
/// both changed refuses the later save, which writes nothing.
void TestRequestsLogic::twoEditorsOfOneRequest()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    const int id = f.addRequest(QStringLiteral("R"), f.requester);
    RequestsLogic logic(*f.md->MyConnection);
    // Mimics the form loading the row: `readValues` hold what was loaded, `shownValues` what was
    // displayed, and `values` what will be written. All three are equal until a field is edited,
    // and the regions follow the same pattern.
    auto read = [&] {
        RequestDraft d;
        d.id = id;
        d.expectedStatus = QStringLiteral("R");
        for (const char *c : {"product_name", "supplier", "request_comment", "request_user"})
            d.readValues.insert(QString::fromLatin1(c), f.column(id, QString::fromLatin1(c)));
        d.readRegions = f.column(id, QStringLiteral("regions")).toString();
        d.shownValues = d.readValues;
        d.values = d.readValues;
        d.regions = d.readRegions;
        return d;
    };
    // a and b are both read before either saves; each changes a different field, so b's save
    // succeeds and both changes persist.
    RequestDraft a = read();
    RequestDraft b = read();
    a.values.insert(QStringLiteral("product_name"), QStringLiteral("Name by A"));
    b.values.insert(QStringLiteral("supplier"), QStringLiteral("Supplier by B"));
    QVERIFY(logic.save(a));
    const ActionResult second = logic.save(b);
    QVERIFY2(second.ok, qPrintable(second.message));
    QCOMPARE(f.column(id, QStringLiteral("product_name")).toString(), QStringLiteral("Name by A"));
    QCOMPARE(f.column(id, QStringLiteral("supplier")).toString(), QStringLiteral("Supplier by B"));

    // c and d both change `request_comment`. d's save is refused, and its separate change to
    // `product_name` is not written either.
    RequestDraft c = read();
    RequestDraft d = read();
    c.values.insert(QStringLiteral("request_comment"), QStringLiteral("Comment by C"));
    d.values.insert(QStringLiteral("request_comment"), QStringLiteral("Comment by D"));
    d.values.insert(QStringLiteral("product_name"), QStringLiteral("Name by D"));
    QVERIFY(logic.save(c));
    const ActionResult stale = logic.save(d);
    QVERIFY(!stale);
    QCOMPARE(stale.message, statusChangedText());
    QCOMPARE(f.column(id, QStringLiteral("request_comment")).toString(), QStringLiteral("Comment by C"));
    QCOMPARE(f.column(id, QStringLiteral("product_name")).toString(), QStringLiteral("Name by A"));

    // Nothing changed in the rows: only what always goes is written.
    QVERIFY(logic.save(read()));
    QCOMPARE(f.column(id, QStringLiteral("request_comment")).toString(), QStringLiteral("Comment by C"));
    // Neither a refused nor a successful save leaves a transaction open.
    QVERIFY(!f.md->MyConnection->inTransaction());
}

/// The unit is no row of the form: a new request gets "PIECE"; another
/// session's unit, stored after the form read the request, stays through a
/// save of other fields, as does one stored before.
void TestRequestsLogic::saveKeepsTheStoredUnit_data()
{
    // `readUnit` is the unit stored in the row before the form reads it.
    QTest::addColumn<QVariant>("readUnit");
    QTest::addColumn<QVariant>("storedMeanwhile");  // invalid: nothing stored meanwhile

    QTest::newRow("unit changed after the form read it") << QVariant(QStringLiteral("PIECE"))
                                                         << QVariant(QStringLiteral("BOX"));
    QTest::newRow("unit emptied after the form read it") << QVariant(QStringLiteral("PIECE")) << QVariant(QString(""));
    QTest::newRow("unit other than PIECE when read") << QVariant(QStringLiteral("PALLET")) << QVariant();
}

void TestRequestsLogic::saveKeepsTheStoredUnit()
{
    QFETCH(QVariant, readUnit);
    QFETCH(QVariant, storedMeanwhile);
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    RequestsLogic logic(*f.md->MyConnection);

    // A draft without an id inserts a row. `made.value` is the new id, and the unit becomes PIECE
    // even though no value named it.
    RequestDraft fresh;
    fresh.values = {{QStringLiteral("product_name"), QStringLiteral("New one")},
                    {QStringLiteral("request_user"), f.requester}};
    fresh.regions = QStringLiteral("3");
    const ActionResult made = logic.save(fresh);
    QVERIFY2(made, qPrintable(made.message));
    QCOMPARE(f.column(made.value, QStringLiteral("product_unit")).toString(), QStringLiteral("PIECE"));

    const int id = f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Kraft notebook"),
                                {{QStringLiteral("product_unit"), readUnit}});
    RequestDraft d;
    d.id = id;
    d.expectedStatus = QStringLiteral("R");
    // Reads the same four columns as the two-editor test; `product_unit` is not among them.
    for (const char *c : {"product_name", "supplier", "request_comment", "request_user"})
        d.readValues.insert(QString::fromLatin1(c), f.column(id, QString::fromLatin1(c)));
    d.readRegions = f.column(id, QStringLiteral("regions")).toString();
    d.shownValues = d.readValues;
    d.values = d.readValues;
    d.regions = d.readRegions;
    d.values.insert(QStringLiteral("product_name"), QStringLiteral("Renamed by the form"));
    // `tdb.exec` returns an empty string on success, so the comparison asserts that the concurrent
    // update really happened.
    if (storedMeanwhile.isValid()) {
        QCOMPARE(f.tdb.exec(QStringLiteral("UPDATE jos_qel_productrequests SET product_unit = ? WHERE id = ?"),
                            {storedMeanwhile, id}),
                 QString());
    }

    const ActionResult saved = logic.save(d);
    QVERIFY2(saved, qPrintable(saved.message));
    QCOMPARE(f.column(id, QStringLiteral("product_name")).toString(), QStringLiteral("Renamed by the form"));
    // Expected results by row: PIECE read with BOX stored meanwhile ends as BOX; PIECE read and
    // then emptied ends empty; PALLET with nothing stored meanwhile stays PALLET.
    QCOMPARE(f.column(id, QStringLiteral("product_unit")), storedMeanwhile.isValid() ? storedMeanwhile : readUnit);
}

void TestRequestsLogic::largestPdfAndPictureGoInOneStatement()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    RequestsLogic logic(*f.md->MyConnection);
    // A buffer of exactly `MaxPdfBytes`, filled with a position-dependent pattern so that
    // truncation or a shifted byte changes the MD5 compared below.
    QByteArray pdf(int(MaxPdfBytes), '\0');
    for (int i = 0; i < pdf.size(); ++i)
        pdf[i] = char((i * 7 + i / 251) & 0xFF);
    // A 300000-byte picture goes into the same insert as the largest PDF.
    const QByteArray picture(300000, '\xD8');

    RequestDraft d;
    d.values = {{QStringLiteral("product_name"), QStringLiteral("Big manual")},
                {QStringLiteral("request_user"), f.regionManager},
                {QStringLiteral("request_date"), QDate(2026, 12, 17)}};
    d.regions = QStringLiteral("3,12");
    d.pdf = pdf;
    d.picture = picture;
    // The statement counter is read before and after the save to bound the round trips the insert
    // takes.
    const qint64 before = f.md->MyConnection->statementCount();
    const ActionResult r = logic.save(d);
    QVERIFY2(r, qPrintable(r.message));
    // The server's limit (prepared and read), begin, the insert (prepared and run), commit.
    QVERIFY(f.md->MyConnection->statementCount() - before <= 6);
    // A newly inserted request starts as pending (R).
    QCOMPARE(f.column(r.value, QStringLiteral("request_status")).toString(), QStringLiteral("R"));
    // The length and hash are computed on the server, so the stored blob is compared byte for byte
    // without being read back.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT LENGTH(pdffile) FROM jos_qel_productrequests WHERE id = ?"),
                          {r.value}).toLongLong(),
             MaxPdfBytes);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT MD5(pdffile) FROM jos_qel_productrequests WHERE id = ?"),
                          {r.value}).toString(),
             QString::fromLatin1(QCryptographicHash::hash(pdf, QCryptographicHash::Md5).toHex()));
    QCOMPARE(f.column(r.value, QStringLiteral("image")).toByteArray(), picture);
}

void TestRequestsLogic::serverThatRefusesThePacketIsTold()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    const int id = f.addRequest(QStringLiteral("R"), f.requester);
    // A server that takes 1 MB in one statement: its limit is fixed per session
    // when it starts, so the lower limit is in force only while connecting.
    QVERIFY(f.tdb.scalar(QStringLiteral("SELECT @@GLOBAL.max_allowed_packet")).toLongLong() >= 64 * 1024 * 1024);
    QCOMPARE(f.tdb.exec(QStringLiteral("SET GLOBAL max_allowed_packet = 1048576")), QString());
    const auto connection = testing::openConnection(f.tdb);
    QCOMPARE(f.tdb.exec(QStringLiteral("SET GLOBAL max_allowed_packet = 67108864")), QString());
    QVERIFY(connection);
    RequestsLogic logic(*connection);

    RequestDraft d;
    d.id = id;
    d.expectedStatus = QStringLiteral("R");
    d.values = {{QStringLiteral("product_name"), QStringLiteral("Too big")}};
    d.regions = QStringLiteral("3");
    // A 2 MiB PDF exceeds the session's 1 MiB limit. The save fails with `packetTooLargeText`, and
    // `pdffile` and `product_name` keep their old values, so nothing of the draft is written.
    d.pdf = QByteArray(2 * 1024 * 1024, 'p');
    const ActionResult r = logic.save(d);
    QVERIFY(!r);
    QCOMPARE(r.message, packetTooLargeText());
    QVERIFY(f.column(id, QStringLiteral("pdffile")).isNull());
    QCOMPARE(f.column(id, QStringLiteral("product_name")).toString(), QStringLiteral("Kraft notebook"));

    // Within the limit it is stored, on the same connection.
    d.pdf = QByteArray(500 * 1024, 'p');
    const ActionResult stored = logic.save(d);
    QVERIFY2(stored, qPrintable(stored.message));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT LENGTH(pdffile) FROM jos_qel_productrequests WHERE id = ?"), {id})
                 .toInt(),
             500 * 1024);
}

// `QTEST_MAIN` supplies `main` and runs every private slot. The moc include is needed because the
// `Q_OBJECT` class is declared in this .cpp file.
QTEST_MAIN(TestRequestsLogic)
#include "tst_requestslogic.moc"
