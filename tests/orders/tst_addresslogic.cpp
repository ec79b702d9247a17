/*
 * Exercises the orders address logic against a real tenant database prepared by an address
 * fixture, which adds users with roles and addresses in regions and reads stored columns back.
 * AddressScope::forRole turns a role, a region and a user into the list statement and the bounds
 * that every AddressLogic call respects, so most cases pair a role with the rows it should reach.
 * The free checks, composeKontakt and checkAddress, are tested directly and then through
 * createAddress, which must refuse with the same message and write nothing. Each _data slot feeds
 * named rows to the slot of the same name.
 */
#include "orders/AddressLogic.h"

#include "AddressFixture.h"

#include <QtTest>

using orders::AddressLogic;
using orders::AddressOutcome;
using orders::AddressScope;
using orders::AddressValues;

namespace {

// Every field the checks look at is filled and valid, so a test that changes a single field sees
// only the check for that field.
AddressValues complete()
{
    AddressValues v;
    v.reference = QStringLiteral("Shop");
    v.company = QStringLiteral("Ovrel Store Gent");
    v.firstName = QStringLiteral("An");
    v.lastName = QStringLiteral("Wuyts");
    v.address1 = QStringLiteral("Kouter 12");
    v.zip = QStringLiteral("9000");
    v.city = QStringLiteral("Gent");
    v.country = QStringLiteral("BEL");
    v.phone = QStringLiteral("+32 9 000");
    v.email = QStringLiteral("an@ovrel.test");
    return v;
}

/// The companies the address list shows with the scope's statement and a search.
QStringList listed(data::TMainData &md, const AddressScope &scope, const QString &search)
{
    // Drives the data module's shared address dataset the way the tab does: the scope supplies
    // both the statement and its region parameter, the search adds a condition whose values are
    // handed over apart from the condition text, and only then does the query run again.
    data::Dataset *list = md.dbAddress;
    list->setSql(scope.listSql());
    list->setParam(QStringLiteral("region"), scope.listParameter());
    const orders::SearchFilter filter = orders::addressSearchFilter(search);
    list->setFilter(filter.condition, filter.values);
    list->requery();
    QStringList companies;
    for (int row = 0; row < list->rowCount(); ++row)
        companies << list->value(row, list->fieldIndex(QStringLiteral("company"))).toString();
    // Sorting makes the comparison independent of the order in which the statement returns rows;
    // the expected lists in the data rows are written sorted.
    companies.sort();
    return companies;
}

} // namespace

/// What the addresses tab writes and which rows it lets a user reach, on a
/// real tenant database.
class TestAddressLogic : public QObject
{
    Q_OBJECT

private slots:
    void scopeAndSearch_data();
    void scopeAndSearch();
    void kontakt_data();
    void kontakt();
    void checksRefuseBeforeWriting_data();
    void checksRefuseBeforeWriting();
    void newAndEditedAddressesKeepTheirOneTimeFlag();
    void deleteReachesOnlyVisibleRows();
    void copyTakesListedDeliveryAddressesInOneUnit();
    void warehouseAddress_data();
    void warehouseAddress();
};

// Own means the two addresses of user me, in regions 1 and 2; region means the two region-1
// addresses of me and other. The limited and no-stock roles see their own rows in any region,
// Shopper and Manager see every user's rows in region 1, and the other user's region-2 row is
// visible to none of them.
void TestAddressLogic::scopeAndSearch_data()
{
    QTest::addColumn<QString>("role");
    QTest::addColumn<QString>("search");
    QTest::addColumn<QStringList>("expected");

    const QStringList own{QStringLiteral("Alpha Own Belgium"), QStringLiteral("Alpha Own School")};
    const QStringList region{QStringLiteral("Alpha Other Belgium"), QStringLiteral("Alpha Own Belgium")};
    QTest::newRow("limited: own rows, every region") << "Limited Shopper" << "Alpha" << own;
    QTest::newRow("no-stock shopper: own rows") << "Shopper NoStock" << "alpha" << own;
    QTest::newRow("shopper: the region's rows") << "Shopper" << "Alpha" << region;
    QTest::newRow("manager: the region's rows") << "Manager" << "Alpha" << region;
    // The percent sign matches any run of characters, so Al%a still finds both own companies.
    QTest::newRow("a wildcard keeps its meaning") << "Limited Shopper" << "Al%a" << own;
    // In C++ this is 4\B, which matches only the address_2 value Box 4\B set in the test slot.
    QTest::newRow("a backslash is a character") << "Limited Shopper" << "4\\B"
                                                << QStringList{QStringLiteral("Alpha Own Belgium")};
    // The search 5\% would find Floor 5% only if the backslash escaped the percent; it is kept as
    // a plain character instead, so nothing matches.
    QTest::newRow("backslash percent is no literal percent") << "Limited Shopper" << "5\\%" << QStringList();
    // Quote and OR text is searched for as plain text, so it matches no row rather than every row.
    QTest::newRow("an OR cannot widen the scope") << "Limited Shopper" << "x' OR 1=1 OR 'x" << QStringList();
    // The search reaches the city column: only the row moved to Brugge matches, although no
    // company name contains that word.
    QTest::newRow("searched in the city") << "Shopper" << "Brugge" << QStringList{QStringLiteral("Alpha Other Belgium")};
    // An empty search adds no restriction, leaving exactly the scope's rows.
    QTest::newRow("no search") << "Limited Shopper" << "" << own;
}

void TestAddressLogic::scopeAndSearch()
{
    QFETCH(QString, role);
    QFETCH(QString, search);
    QFETCH(QStringList, expected);
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("me"), role);
    const int other = f.addUser(QStringLiteral("other"), QStringLiteral("Shopper"));
    // The backslash lands in address_2, so a match for 4\B must come from that column and not from
    // the company name.
    const QString backslash = f.addAddress(QStringLiteral("Alpha Own Belgium"), me, 1);
    f.tdb.exec(QStringLiteral("UPDATE jos_vm_user_info SET address_2 = ? WHERE user_info_id = ?"),
               {QStringLiteral("Box 4\\B"), backslash});
    const QString percent = f.addAddress(QStringLiteral("Alpha Own School"), me, 2);
    f.tdb.exec(QStringLiteral("UPDATE jos_vm_user_info SET address_2 = ? WHERE user_info_id = ?"),
               {QStringLiteral("Floor 5%"), percent});
    const QString inBrugge = f.addAddress(QStringLiteral("Alpha Other Belgium"), other, 1);
    f.tdb.exec(QStringLiteral("UPDATE jos_vm_user_info SET city = 'Brugge' WHERE user_info_id = ?"), {inBrugge});
    // This region-2 row of another user stays outside every scope used here and checks that no
    // search brings it in.
    f.addAddress(QStringLiteral("Alpha Other School"), other, 2);

    // Region 1 and user me define the scope, matching where the fixture put the rows.
    QCOMPARE(listed(*f.md, AddressScope::forRole(role, 1, me), search), expected);
}

// composeKontakt trims each part and joins first, middle and last names with single blanks; an
// empty first or middle name adds no blank, but the blank before the last name stays even when
// that name is empty, as the no-last-name row shows with a trailing blank.
void TestAddressLogic::kontakt_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("kontakt");
    QTest::newRow("all three") << "Zod" << "van" << "Dijk" << "Zod van Dijk";
    QTest::newRow("no first name, blanks around the last") << "" << "de" << "  Vries " << "de Vries";
    QTest::newRow("trimmed first name") << " An " << "" << "Wuyts" << "An Wuyts";
    QTest::newRow("no last name keeps a blank") << "Jan" << "" << "" << "Jan ";
}

void TestAddressLogic::kontakt()
{
    QFETCH(QString, first);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QFETCH(QString, kontakt);
    QCOMPARE(orders::composeKontakt(first, middle, last), kontakt);
}

// An empty message means the values pass; otherwise it is the exact text the check returns. The
// field column picks which member of complete() the slot overwrites, with both and names changing
// several members at once.
void TestAddressLogic::checksRefuseBeforeWriting_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    const QString incomplete =
        QStringLiteral("Address, Zip,City, Country, Phone, Email address should be filled with correct data.");
    // Clearing only the company is accepted because the last name is still filled.
    QTest::newRow("only a last name is enough") << "company" << "" << "";
    // The slot clears the company and sets the last name to blanks, which counts as missing.
    QTest::newRow("neither company nor last name") << "both" << "" << "Either Company or Lastname should be filled in.";
    QTest::newRow("e-mail without @") << "email" << "an.ovrel.test" << incomplete;
    // A city made only of blanks is treated as not filled.
    QTest::newRow("no city") << "city" << "  " << incomplete;
    // One character past 32 is refused by the check before anything is written.
    QTest::newRow("33-character last name") << "lastName" << QString(33, QLatin1Char('W'))
                                            << "Last Name may hold at most 32 characters.";
    // Each of the three names holds 32 characters and passes its own limit, yet the composed
    // contact of 32+1+32+1+32 characters exceeds 60.
    QTest::newRow("contact over 60 characters") << "names" << QString(32, QLatin1Char('N'))
                                                << orders::contactTooLongText();
}

void TestAddressLogic::checksRefuseBeforeWriting()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("me"), QStringLiteral("Shopper"));
    AddressValues v = complete();
    if (field == QLatin1String("company")) {
        v.company = value;
    } else if (field == QLatin1String("both")) {
        v.company.clear();
        v.lastName = QStringLiteral("   ");
    } else if (field == QLatin1String("email")) {
        v.email = value;
    } else if (field == QLatin1String("city")) {
        v.city = value;
    } else if (field == QLatin1String("lastName")) {
        v.lastName = value;
    } else if (field == QLatin1String("names")) {
        v.firstName = v.middleName = v.lastName = value;  // 98 characters together
    }

    // The check alone must return the expected message, and then createAddress must reach the same
    // verdict.
    QCOMPARE(orders::checkAddress(v), message);
    AddressLogic logic(*f.md->MyConnection, AddressScope::forRole(QStringLiteral("Shopper"), 1, me),
                       QStringLiteral("Shopper"));
    const AddressOutcome created = logic.createAddress(v, 1);
    // ok follows the message, and the address count proves that a refused address leaves no row
    // while an accepted one leaves exactly one.
    QCOMPARE(created.ok, message.isEmpty());
    QCOMPARE(created.message, message);
    QCOMPARE(f.addressCount(), message.isEmpty() ? 1 : 0);
}

// permanent false is stored as Y in extra_field_5 and permanent true as N; the test creates, reads
// back, edits and edits again to show the flag survives a round trip and changes only when the
// value does.
void TestAddressLogic::newAndEditedAddressesKeepTheirOneTimeFlag()
{
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int me = f.addUser(QStringLiteral("me"), QStringLiteral("Shopper"));
    AddressLogic logic(*f.md->MyConnection, AddressScope::forRole(QStringLiteral("Shopper"), 1, me),
                       QStringLiteral("Shopper"));
    AddressValues v = complete();
    v.permanent = false;
    v.middleName = QStringLiteral("van");
    const AddressOutcome created = logic.createAddress(v, 1);
    QVERIFY2(created.ok, qPrintable(created.message));
    // Created ids are 32-character strings, not numbers.
    QCOMPARE(created.id.size(), 32);
    QCOMPARE(f.column(created.id, QStringLiteral("extra_field_5")).toString(), QStringLiteral("Y"));
    QCOMPARE(f.column(created.id, QStringLiteral("address_type")).toString(), QStringLiteral("ST"));
    QCOMPARE(f.column(created.id, QStringLiteral("display")).toInt(), 0);
    QCOMPARE(f.column(created.id, QStringLiteral("user_id")).toInt(), me);
    QCOMPARE(f.column(created.id, QStringLiteral("country_id")).toInt(), 1);
    QCOMPARE(f.column(created.id, QStringLiteral("kontakt")).toString(), QStringLiteral("An van Wuyts"));
    // The creation stamp is kept to prove that later updates leave it alone.
    const qint64 cdate = f.column(created.id, QStringLiteral("cdate")).toLongLong();
    QVERIFY(cdate > 0);

    // Read back for editing: the box starts from what is stored.
    AddressValues read;
    // Reading fills the values from the stored row, so permanent comes back false and an update
    // with a changed city keeps Y.
    QVERIFY(logic.readAddress(created.id, read));
    QCOMPARE(read.permanent, false);
    read.city = QStringLiteral("Brugge");
    QVERIFY(logic.updateAddress(created.id, read));
    QCOMPARE(f.column(created.id, QStringLiteral("extra_field_5")).toString(), QStringLiteral("Y"));
    QCOMPARE(f.column(created.id, QStringLiteral("city")).toString(), QStringLiteral("Brugge"));
    QCOMPARE(f.column(created.id, QStringLiteral("cdate")).toLongLong(), cdate);
    // Flipping permanent is the only change here, and the stored flag follows it to N.
    read.permanent = true;
    QVERIFY(logic.updateAddress(created.id, read));
    QCOMPARE(f.column(created.id, QStringLiteral("extra_field_5")).toString(), QStringLiteral("N"));
}

// The limited user's scope holds only its own rows; the shopper's scope holds region-1 rows of any
// user. Three rows go in and two deletions succeed, ownSchool and othersBelgium, so only
// othersSchool is left.
void TestAddressLogic::deleteReachesOnlyVisibleRows()
{
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int limited = f.addUser(QStringLiteral("limited"), QStringLiteral("Limited Shopper"));
    const int shopper = f.addUser(QStringLiteral("shopper"), QStringLiteral("Shopper"));
    const QString ownSchool = f.addAddress(QStringLiteral("Own"), limited, 2);
    const QString othersBelgium = f.addAddress(QStringLiteral("Others"), shopper, 1);
    const QString othersSchool = f.addAddress(QStringLiteral("Others School"), shopper, 2);

    AddressLogic limitedLogic(*f.md->MyConnection, AddressScope::forRole(QStringLiteral("Limited Shopper"), 1, limited),
                              QStringLiteral("Limited Shopper"));
    // A row outside the scope is refused by every call, not only delete: read and update fail on
    // the same id.
    QVERIFY(!limitedLogic.deleteAddress(othersBelgium));
    AddressValues values;
    QVERIFY(!limitedLogic.readAddress(othersBelgium, values));
    QVERIFY(!limitedLogic.updateAddress(othersBelgium, complete()));
    // A region-2 row is still reachable here because the limited scope follows the owner, not the
    // region.
    QVERIFY(limitedLogic.deleteAddress(ownSchool));

    AddressLogic shopperLogic(*f.md->MyConnection, AddressScope::forRole(QStringLiteral("Shopper"), 1, shopper),
                              QStringLiteral("Shopper"));
    QVERIFY(!shopperLogic.deleteAddress(othersSchool));  // another region's book
    QVERIFY(shopperLogic.deleteAddress(othersBelgium));
    // A second delete of the same id finds no row and reports failure.
    QVERIFY(!shopperLogic.deleteAddress(othersBelgium));  // gone already
    QCOMPARE(f.addressCount(), 1);
}

// Four source rows belong to the admin: a, which gets Y as its last fixture argument, b, a row in
// region -4 and one of address type BT. Only a and b are copied, so the target ends with two rows
// and the table with six.
void TestAddressLogic::copyTakesListedDeliveryAddressesInOneUnit()
{
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int admin = f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    const int target = f.addUser(QStringLiteral("target"), QStringLiteral("Limited Shopper"));
    const QString a = f.addAddress(QStringLiteral("Copy A"), admin, 1, QStringLiteral("a@x.test"), QStringLiteral("ST"),
                                   QStringLiteral("Y"));
    const QString b = f.addAddress(QStringLiteral("Copy B"), admin, 1);
    const QString warehouse = f.addAddress(QStringLiteral("Depot"), admin, -4);
    const QString sender = f.addAddress(QStringLiteral("Sender"), admin, 1, QStringLiteral("s@x.test"), QStringLiteral("BT"));

    AddressLogic shopper(*f.md->MyConnection, AddressScope::forRole(QStringLiteral("Shopper"), 1, admin),
                         QStringLiteral("Shopper"));
    // A Shopper scope is refused the copy even with the same user id, so nothing is written before
    // the admin's attempt.
    QVERIFY(!shopper.copyAddresses({a, b}, target));

    AddressLogic logic(*f.md->MyConnection, AddressScope::forRole(QStringLiteral("Shop Administrator"), 1, admin),
                       QStringLiteral("Shop Administrator"));
    // The region -4 row and the BT row are passed in but left out, which the count of 2 shows.
    const AddressOutcome copied = logic.copyAddresses({a, b, warehouse, sender}, target);
    QVERIFY2(copied.ok, qPrintable(copied.message));
    QCOMPARE(copied.count, 2);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info WHERE user_id = ?"), {target}).toInt(), 2);
    const QString copyOfA = f.tdb.scalar(QStringLiteral("SELECT user_info_id FROM jos_vm_user_info "
                                                        "WHERE user_id = ? AND company = 'Copy A'"), {target}).toString();
    // A copy gets a fresh 32-character id instead of the source id.
    QCOMPARE(copyOfA.size(), 32);
    QVERIFY(copyOfA != a);
    // The one-time flag and the country carry over, the contact is composed from the copied names,
    // and extra_field_2 stays null.
    QCOMPARE(f.column(copyOfA, QStringLiteral("extra_field_5")).toString(), QStringLiteral("Y"));
    QCOMPARE(f.column(copyOfA, QStringLiteral("country_id")).toInt(), 1);
    QCOMPARE(f.column(copyOfA, QStringLiteral("kontakt")).toString(), QStringLiteral("Els Peeters"));
    QVERIFY(f.column(copyOfA, QStringLiteral("extra_field_2")).isNull());

    // An unknown target user fails the call; the total stays at 4 source rows plus 2 copies.
    QVERIFY(!logic.copyAddresses({a}, 9999));  // no such user: nothing written
    QCOMPARE(f.addressCount(), 6);
}

// The number of region -4 rows of the user decides the outcome: none and two each give their own
// message, one gives that row's id.
void TestAddressLogic::warehouseAddress_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");
    QTest::newRow("none") << 0 << orders::missingWarehouseText();
    QTest::newRow("one") << 1 << QString();
    QTest::newRow("two") << 2 << orders::duplicateWarehouseText();
}

void TestAddressLogic::warehouseAddress()
{
    QFETCH(int, rows);
    QFETCH(QString, message);
    testing::AddressFixture f;
    QVERIFY(f.setUp());
    const int kesto = f.addUser(QStringLiteral("kesto"), QStringLiteral("Kesto Employee"), 0);
    QString id;
    for (int i = 0; i < rows; ++i)
        id = f.addAddress(QStringLiteral("Depot %1").arg(i), kesto, -4);
    // This region-1 row must never be returned, whatever the count.
    f.addAddress(QStringLiteral("Belgian shop"), kesto, 1);  // a region's own book is no warehouse

    AddressLogic logic(*f.md->MyConnection, AddressScope::forRole(QStringLiteral("Kesto Employee"), 1, kesto),
                       QStringLiteral("Kesto Employee"));
    const AddressOutcome found = logic.warehouseAddress(4);
    QCOMPARE(found.message, message);
    QCOMPARE(found.ok, message.isEmpty());
    // The outcome converts to true only on success, so the id is compared just in the one-row
    // case.
    if (found)
        QCOMPARE(found.id, id);
    // Asking for region 1 fails, although a region-1 address exists.
    QVERIFY(!logic.warehouseAddress(1));
}

// The logic needs no widgets, so a GUI-less application runs the tests.
QTEST_GUILESS_MAIN(TestAddressLogic)
#include "tst_addresslogic.moc"
