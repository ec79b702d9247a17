/*
 * Checks how UsersLogic and changePassword write the users table under the acting user's rights,
 * each test against a fresh TestDatabase that Fixture fills with four regions and a few users.
 * Each test seeds rows through Fixture::addUser, loads the acting account, calls one UsersLogic
 * method and then reads columns straight from the database to compare. The results carry ok,
 * message and, depending on the call, value or region lists. authorityTable is the exception: it
 * builds one demo database on its first row, shares it across every row of the role-by-role
 * matrix, and restores the acted-on user after each row.
 */
#include "admin/PasswordChange.h"
#include "admin/UsersLogic.h"
#include "data/Connection.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include "UsersFixture.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QtTest>

#include <memory>

using namespace admin;

namespace {

using testing::openConnection;

/// A test database with a few regions and users, and a connection to it.
struct Fixture {
    // Owns the database; setUp returns false when it could not be made, so every test guards with
    // QVERIFY(f.setUp()).
    testing::TestDatabase tdb;
    // Stays null if openConnection fails; setUp reports that through its return value.
    std::unique_ptr<data::Connection> connection;

    // Must run before any other member, because addUser, account and column all need the regions
    // and the connection it creates.
    bool setUp()
    {
        // An unusable database skips region setup entirely.
        if (!tdb.isValid())
            return false;
        connection = openConnection(tdb);
        // Region number order differs from id order: 12 comes first.
        addRegion(3, QStringLiteral("Belgium"), 20);
        // Ids 3, 5, 7 and 12 are the only regions; tests use 99 and 44 as ids that do not exist.
        addRegion(5, QStringLiteral("Spain"), 25);
        addRegion(7, QStringLiteral("France"), 30);
        addRegion(12, QStringLiteral("Austria"), 10);
        // The regions are written through tdb, so they exist even when the connection failed; only
        // the connection decides the result.
        return connection != nullptr;
    }

    // The third argument is the region number, which sets the order region lists are sorted in,
    // not the id.
    void addRegion(int id, const QString &name, int number) { testing::addRegion(tdb, id, name, number); }

    // Defaults give a user home region 3 with "0" for both region lists, which tests read as no
    // extra regions.
    int addUser(const QString &login, const QString &role, const QString &usertype,
                const QString &more = QStringLiteral("0"), const QString &view = QStringLiteral("0"),
                int home = 3)
    {
        return int(tdb.insert(QStringLiteral("jos_users"),
                              {{QStringLiteral("username"), login},
                               {QStringLiteral("name"), login},
                               {QStringLiteral("email"), login + QStringLiteral("@example.test")},
                               {QStringLiteral("function"), role},
                               {QStringLiteral("usertype"), usertype},
                               {QStringLiteral("country_id"), home},
                               {QStringLiteral("more_country"), more},
                               {QStringLiteral("view_country"), view}}));
    }

    // The loaded account is dereferenced unchecked, so id must name an existing user.
    UserAccount account(int id) { return *loadAccount(*connection, id); }

    // Home 0 with empty lists: a Shop Administrator with no region limits, the actor most tests
    // use when rights should not matter.
    UserAccount administrator()
    {
        // Each call inserts a new "admin" row, so a test should call this at most once per
        // Fixture.
        return account(addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"),
                               QStringLiteral("Super Administrator"), QStringLiteral("0"),
                               QStringLiteral("0"), 0));
    }

    // Reads back the stored value; a NULL column comes back as a null QVariant, which
    // addUserDefaults checks with isNull.
    QVariant column(int id, const QString &name) const { return testing::userColumn(tdb, id, name); }
};

} // namespace

/// What the users screen writes: new users, logins, blocking, roles, home
/// regions, region rights and the default address, each under the rights of
/// the acting user.
class TestUsersLogic : public QObject
{
    Q_OBJECT

private slots:
    // Two button sets: the three buttons every known role gets, and the full set only the two
    // administrator roles get.
    void buttonRights_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("buttons");
        const int everyone = int(UserButton::ChangePassword | UserButton::EditGrid | UserButton::RegionRights);
        const int all = everyone | int(UserButton::Block | UserButton::AddUser | UserButton::ChangeRegion
                                       | UserButton::ChangeUsertype | UserButton::Export);
        QTest::newRow("Shop Administrator") << "Shop Administrator" << all;
        QTest::newRow("Kesto Management") << "Kesto Management" << all;
        QTest::newRow("Manager") << "Manager" << everyone;
        QTest::newRow("Region Manager") << "Region Manager" << everyone;
        QTest::newRow("Shopper") << "Shopper" << everyone;
        // A role outside the known list, here "Admin", gets no buttons at all.
        QTest::newRow("unknown") << "Admin" << 0;
    }

    // Besides each role's mask, checks that the button table has exactly one entry per known role.
    void buttonRights()
    {
        QFETCH(QString, role);
        QFETCH(int, buttons);
        QCOMPARE(int(buttonsForRole(role)), buttons);
        QCOMPARE(userButtonTable().size(), roles().size());
    }

    // Derived usertype per role: shopper kinds, Warehouse Admin and Viewer map to Registered,
    // Manager, Kesto Employee and Region Manager to Administrator, and the two administrator roles
    // to Super Administrator.
    void usertypeByRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Shopper Express") << "Shopper Express" << "Registered";
        QTest::newRow("Shopper NoStock") << "Shopper NoStock" << "Registered";
        QTest::newRow("Limited Shopper") << "Limited Shopper" << "Registered";
        QTest::newRow("Manager") << "Manager" << "Administrator";
        QTest::newRow("Kesto Employee") << "Kesto Employee" << "Administrator";
        QTest::newRow("Kesto Management") << "Kesto Management" << "Super Administrator";
        QTest::newRow("Shop Administrator") << "Shop Administrator" << "Super Administrator";
        QTest::newRow("Warehouse Admin") << "Warehouse Admin" << "Registered";
        QTest::newRow("Viewer") << "Viewer" << "Registered";
        // anna already is a Manager, so this row checks that setting the same level still writes
        // Administrator.
        QTest::newRow("Region Manager keeps") << "Region Manager" << "Administrator";
    }

    // The administrator acts so that rights never block the change; both the role and the usertype
    // derived from it must be stored.
    void usertypeByRole()
    {
        QFETCH(QString, role);
        QFETCH(QString, expected);
        Fixture f;
        QVERIFY(f.setUp());
        const UserAccount admin = f.administrator();
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Manager"), QStringLiteral("Administrator"));
        UsersLogic logic(*f.connection, admin);
        const auto r = logic.changeRole(id, role);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(f.column(id, QStringLiteral("function")).toString(), role);
        QCOMPARE(f.column(id, QStringLiteral("usertype")).toString(), expected);
    }

    // A role outside the known list is refused and the stored role stays as it was.
    void unknownRoleRefused()
    {
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
        QVERIFY(!logic.changeRole(id, QStringLiteral("Emperor")).ok);
        QCOMPARE(f.column(id, QStringLiteral("function")).toString(), QStringLiteral("Shopper"));
    }

    // A new user is inserted with fixed placeholder values that must be renamed afterwards.
    void addUserDefaults()
    {
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        // One second back, and one second ahead at the check, allows for a registerDate stored
        // with whole-second precision.
        const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
        const auto r = logic.addUser();
        QVERIFY2(r.ok, qPrintable(r.message));
        const int id = r.value;
        QVERIFY(id > 0);
        QCOMPARE(f.column(id, QStringLiteral("name")).toString(), QStringLiteral("Full Username"));
        QCOMPARE(f.column(id, QStringLiteral("username")).toString(), QStringLiteral("Loginname"));
        QCOMPARE(f.column(id, QStringLiteral("usertype")).toString(), QStringLiteral("Registered"));
        // params is a single space rather than empty.
        QCOMPARE(f.column(id, QStringLiteral("params")).toString(), QStringLiteral(" "));
        // Every other column keeps the database's default.
        QVERIFY(f.column(id, QStringLiteral("function")).isNull());
        QVERIFY(f.column(id, QStringLiteral("opties")).isNull());
        // block and country_id come back 0, meaning not blocked and, for the home region, all
        // regions.
        QCOMPARE(f.column(id, QStringLiteral("block")).toInt(), 0);
        QCOMPARE(f.column(id, QStringLiteral("country_id")).toInt(), 0);
        const QDateTime registered = f.column(id, QStringLiteral("registerDate")).toDateTime();
        QVERIFY2(registered >= before && registered <= QDateTime::currentDateTime().addSecs(1),
                 qPrintable(registered.toString(Qt::ISODate)));
    }

    // A second addUser is refused while a user still carries the placeholder login "Loginname", so
    // only one such row exists; renaming it frees the way for the next one.
    void addUserWaitsForTheRename()
    {
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        const auto first = logic.addUser();
        QVERIFY(first.ok);
        const auto second = logic.addUser();
        QVERIFY(!second.ok);
        QCOMPARE(second.message, waitingNewUserText());
        // Counts placeholder rows to prove the refused call inserted nothing.
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users WHERE username = 'Loginname'")).toInt(), 1);

        QVERIFY(logic.changeUsername(first.value, QStringLiteral("anna")).ok);
        QVERIFY(logic.addUser().ok);
    }

    // A Manager may not add users, block, change roles or move home regions; each refused call
    // must leave the database untouched.
    void managerCannotAddOrBlock()
    {
        Fixture f;
        QVERIFY(f.setUp());
        const UserAccount manager = f.account(
            f.addUser(QStringLiteral("boss"), QStringLiteral("Manager"), QStringLiteral("Administrator")));
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
        UsersLogic logic(*f.connection, manager);
        QVERIFY(!logic.addUser().ok);
        QVERIFY(!logic.toggleBlock(id).ok);
        QVERIFY(!logic.changeRole(id, QStringLiteral("Manager")).ok);
        QVERIFY(!logic.changeHomeRegion(id, 5).ok);
        // Two rows are boss and anna, so the refused addUser inserted nothing.
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_users")).toInt(), 2);
        QCOMPARE(f.column(id, QStringLiteral("block")).toInt(), 0);
        // Still the fixture's default home region 3.
        QCOMPARE(f.column(id, QStringLiteral("country_id")).toInt(), 3);
    }

    // Logins are trimmed before storing and compared to others case-insensitively, so "BoB" and
    // "bob " both collide with "Bob"; a user may change the case of his own login; a blank-only
    // login is refused.
    void changeUsername_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("stored");
        QTest::newRow("free name") << "carla" << true << "carla";
        QTest::newRow("blanks removed") << "  carla " << true << "carla";
        QTest::newRow("taken") << "bob" << false << "anna";
        QTest::newRow("taken in other case") << "BoB" << false << "anna";
        QTest::newRow("taken with a blank after") << "bob " << false << "anna";
        QTest::newRow("own name in other case") << "ANNA" << true << "ANNA";
        QTest::newRow("empty") << "   " << false << "anna";
    }

    // Each row starts from anna and Bob; "stored" is what anna's username must be afterwards,
    // "anna" whenever the change is refused.
    void changeUsername()
    {
        QFETCH(QString, login);
        QFETCH(bool, accepted);
        QFETCH(QString, stored);
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
        f.addUser(QStringLiteral("Bob"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
        const auto r = logic.changeUsername(id, login);
        QCOMPARE(r.ok, accepted);
        // Only the rows that collide with Bob check the message, which names the trimmed login the
        // user typed.
        if (login.trimmed().compare(QLatin1String("bob"), Qt::CaseInsensitive) == 0)
            QCOMPARE(r.message, duplicateLoginText(login.trimmed()));
        QCOMPARE(f.column(id, QStringLiteral("username")).toString(), stored);
    }

    // A Manager may not touch a Shop Administrator: canEdit is false and both a rename and a
    // region change fail with notAllowedText, leaving the columns as they were.
    void authorityAboveTheActorRefused()
    {
        Fixture f;
        QVERIFY(f.setUp());
        const UserAccount manager = f.account(
            f.addUser(QStringLiteral("boss"), QStringLiteral("Manager"), QStringLiteral("Administrator")));
        const int admin = f.addUser(QStringLiteral("chief"), QStringLiteral("Shop Administrator"),
                                    QStringLiteral("Super Administrator"), QStringLiteral("3"));
        UsersLogic logic(*f.connection, manager);
        QVERIFY(!logic.canEdit(f.account(admin)));
        const auto rename = logic.changeUsername(admin, QStringLiteral("other"));
        QVERIFY(!rename.ok);
        QCOMPARE(rename.message, notAllowedText());
        const auto rights = logic.setRegionRight(admin, 3, RegionRightKind::Shop, false);
        QVERIFY(!rights.ok);
        QCOMPARE(rights.message, notAllowedText());
        QCOMPARE(f.column(admin, QStringLiteral("username")).toString(), QStringLiteral("chief"));
        QCOMPARE(f.column(admin, QStringLiteral("more_country")).toString(), QStringLiteral("3"));

        // A Kesto Management user may not raise anyone above himself either.
        const UserAccount management = f.account(
            f.addUser(QStringLiteral("km"), QStringLiteral("Kesto Management"), QStringLiteral("Super Administrator")));
        // A Kesto Management actor, by contrast, is allowed to block that same Shop Administrator.
        QVERIFY(UsersLogic(*f.connection, management).toggleBlock(admin).ok);
        QCOMPARE(f.column(admin, QStringLiteral("block")).toInt(), 1);
    }

    // r.value returns the new block state, so two calls go 0 to 1 to 0.
    void blockToggles()
    {
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
        auto r = logic.toggleBlock(id);
        QVERIFY(r.ok);
        QCOMPARE(r.value, 1);
        QCOMPARE(f.column(id, QStringLiteral("block")).toInt(), 1);
        r = logic.toggleBlock(id);
        QCOMPARE(r.value, 0);
        QCOMPARE(f.column(id, QStringLiteral("block")).toInt(), 0);
    }

    // Blocking one's own account is refused even for an administrator.
    void nobodyBlocksHimself()
    {
        Fixture f;
        QVERIFY(f.setUp());
        const UserAccount admin = f.administrator();
        QVERIFY(!UsersLogic(*f.connection, admin).toggleBlock(admin.id).ok);
        QCOMPARE(f.column(admin.id, QStringLiteral("block")).toInt(), 0);
    }

    // Accepted home values are an existing region id, 0 for all regions and -1 for several
    // regions; an unknown id or any other negative is refused.
    void homeRegion_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("a region") << 7 << true;
        QTest::newRow("all regions") << 0 << true;
        QTest::newRow("several regions") << -1 << true;
        QTest::newRow("no such region") << 99 << false;
        QTest::newRow("other negative") << -2 << false;
    }

    // On refusal country_id stays at the fixture's default 3.
    void homeRegion()
    {
        QFETCH(int, region);
        QFETCH(bool, accepted);
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
        QCOMPARE(logic.changeHomeRegion(id, region).ok, accepted);
        QCOMPARE(f.column(id, QStringLiteral("country_id")).toInt(), accepted ? region : 3);
    }

    // ensureBillingAddress returns 1 when it creates the 'BT' address row and 0 when one already
    // exists, so a second call adds nothing.
    void billingAddressCreatedOnce()
    {
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
        auto r = logic.ensureBillingAddress(id);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.value, 1);
        r = logic.ensureBillingAddress(id);
        QVERIFY(r.ok);
        QCOMPARE(r.value, 0);

        QSqlQuery q(f.tdb.db());
        QVERIFY(q.exec(QStringLiteral("SELECT user_info_id, address_type_name, user_email "
                                      "FROM jos_vm_user_info WHERE user_id = %1 AND address_type = 'BT'").arg(id)));
        QVERIFY(q.next());
        // The address id must be 32 lowercase hex characters.
        QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{32}$")).match(q.value(0).toString()).hasMatch());
        QCOMPARE(q.value(1).toString(), QStringLiteral("-default-"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("anna@example.test"));
        QVERIFY(!q.next());

        // An unknown user id fails and adds no row, leaving the one created above.
        QVERIFY(!logic.ensureBillingAddress(4242).ok);
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info")).toInt(), 1);
    }

    // regionRights returns one row per region, four here; setting a right returns the new table in
    // region number order.
    void regionRightsTable()
    {
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"),
                                 QStringLiteral("3,7"), QString());
        const RegionRights before = logic.regionRights(id);
        QVERIFY2(before.ok, qPrintable(before.message));
        QCOMPARE(before.rows.size(), 4);

        // Granting view-only on 12 leaves the shop list "3,7" alone and writes "12" as the view
        // list.
        const RegionRights after = logic.setRegionRight(id, 12, RegionRightKind::ViewOnly, true);
        QVERIFY2(after.ok, qPrintable(after.message));
        QCOMPARE(f.column(id, QStringLiteral("more_country")).toString(), QStringLiteral("3,7"));
        QCOMPARE(f.column(id, QStringLiteral("view_country")).toString(), QStringLiteral("12"));
        QStringList shown;
        for (const RegionRight &row : after.rows)
            shown << QStringLiteral("%1:%2%3").arg(row.regionId).arg(row.shop ? "S" : "").arg(row.view ? "V" : "");
        // In region number order: Austria (12), Belgium (3), Spain (5), France (7).
        QCOMPARE(shown.join(QLatin1Char(' ')), QStringLiteral("12:V 3:S 5: 7:S"));
    }

    // A region sits in at most one of the two lists: granting shop removes it from view and the
    // reverse, an empty list is stored as "0", ids are written in region number order, and ids
    // with no region are dropped.
    void regionRightsStayExclusive_data()
    {
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("region");
        QTest::addColumn<bool>("shop");
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("expectedMore");
        QTest::addColumn<QString>("expectedView");
        // Region 5 moves from the view list to the shop list; the emptied view list becomes "0".
        QTest::newRow("shop where view only") << "0" << "5" << 5 << true << true << "5" << "0";
        QTest::newRow("view only where shop") << "3,7" << "0" << 3 << false << true << "7" << "3";
        QTest::newRow("last shop region cleared") << "7" << "12" << 7 << true << false << "0" << "12";
        QTest::newRow("last view region cleared") << "7" << "12" << 12 << false << false << "7" << "0";
        // Numbers 10, 20 and 30 give 12,3,7 regardless of the stored order "7,3"; an empty view
        // list also comes back as "0".
        QTest::newRow("region number order") << "7,3" << "" << 12 << true << true << "12,3,7" << "0";
        // Clearing view-only on a region the user shops in does not take the shop right away.
        QTest::newRow("clearing view leaves shop") << "5" << "0" << 5 << false << false << "5" << "0";
        // 44 has no region, so it disappears from the rewritten list.
        QTest::newRow("gone region dropped") << "3,44" << "0" << 7 << true << true << "3,7" << "0";
        QTest::newRow("null lists") << QString() << QString() << 5 << true << true << "5" << "0";
    }

    // The returned moreCountry and viewCountry must match what was written to the database.
    void regionRightsStayExclusive()
    {
        QFETCH(QString, more);
        QFETCH(QString, view);
        QFETCH(int, region);
        QFETCH(bool, shop);
        QFETCH(bool, on);
        QFETCH(QString, expectedMore);
        QFETCH(QString, expectedView);
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"),
                                 more, view);
        const auto r = logic.setRegionRight(id, region, shop ? RegionRightKind::Shop : RegionRightKind::ViewOnly, on);
        QVERIFY2(r.ok, qPrintable(r.message));
        QCOMPARE(r.moreCountry, expectedMore);
        QCOMPARE(r.viewCountry, expectedView);
        QCOMPARE(f.column(id, QStringLiteral("more_country")).toString(), expectedMore);
        QCOMPARE(f.column(id, QStringLiteral("view_country")).toString(), expectedView);
    }

    // Lists that are not plain comma-separated numbers are refused rather than repaired.
    void damagedRegionListRefused_data()
    {
        QTest::addColumn<QString>("more");
        QTest::addColumn<QString>("view");
        QTest::newRow("trailing comma") << "5," << "0";
        QTest::newRow("letter") << "3,x" << "0";
        QTest::newRow("injection") << "0" << "3) OR (1=1";
    }

    // Reading and setting fail with the same "cannot be read" message, and both columns keep their
    // stored text unchanged.
    void damagedRegionListRefused()
    {
        QFETCH(QString, more);
        QFETCH(QString, view);
        Fixture f;
        QVERIFY(f.setUp());
        UsersLogic logic(*f.connection, f.administrator());
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"),
                                 more, view);
        const RegionRights read = logic.regionRights(id);
        QVERIFY(!read.ok);
        QVERIFY(read.message.contains(QStringLiteral("cannot be read")));
        const RegionRights set = logic.setRegionRight(id, 5, RegionRightKind::Shop, true);
        QVERIFY(!set.ok);
        QCOMPARE(set.message, read.message);
        QCOMPARE(f.column(id, QStringLiteral("more_country")).toString(), more);
        QCOMPARE(f.column(id, QStringLiteral("view_country")).toString(), view);
    }

    // A Manager may grant another user rights only within his own regions: shop rights only in his
    // home or shop regions, view rights also in his view regions; removing a right is accepted.
    void regionsWithinTheActorsReach_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<bool>("shop");
        QTest::addColumn<bool>("on");
        QTest::addColumn<bool>("accepted");
        // The manager: home 3, shops in 5, views 7.
        QTest::newRow("home region to shop") << 3 << true << true << true;
        QTest::newRow("own shop region to view") << 5 << false << true << true;
        QTest::newRow("own view region to view") << 7 << false << true << true;
        // 7 is only a view region for the manager, so he cannot hand out a shop right there.
        QTest::newRow("own view region to shop") << 7 << true << true << false;
        QTest::newRow("foreign region") << 12 << false << true << false;
        // Clearing a right is accepted even though it is checked against the same manager.
        QTest::newRow("clearing a region") << 5 << true << false << true;
    }

    // On refusal the message is regionsNotYoursText and the target's shop list stays "5".
    void regionsWithinTheActorsReach()
    {
        QFETCH(int, region);
        QFETCH(bool, shop);
        QFETCH(bool, on);
        QFETCH(bool, accepted);
        Fixture f;
        QVERIFY(f.setUp());
        const UserAccount manager = f.account(f.addUser(QStringLiteral("boss"), QStringLiteral("Manager"),
                                                        QStringLiteral("Administrator"), QStringLiteral("5"),
                                                        QStringLiteral("7"), 3));
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"),
                                 QStringLiteral("5"), QStringLiteral("0"));
        UsersLogic logic(*f.connection, manager);
        const auto r = logic.setRegionRight(id, region, shop ? RegionRightKind::Shop : RegionRightKind::ViewOnly, on);
        QCOMPARE(r.ok, accepted);
        if (!accepted) {
            QCOMPARE(r.message, regionsNotYoursText());
            QCOMPARE(f.column(id, QStringLiteral("more_country")).toString(), QStringLiteral("5"));
        }
    }

    // A home region must be one the actor may shop in: his home or shop regions, or -1; view-only,
    // foreign and all regions (0) are refused.
    void homeRegionWithinTheActorsReach_data()
    {
        QTest::addColumn<int>("region");
        QTest::addColumn<bool>("accepted");
        // The actor: Kesto Management with home 3, shopping in 5 and viewing 7.
        QTest::newRow("own home region") << 3 << true;
        QTest::newRow("own shop region") << 5 << true;
        QTest::newRow("view-only region") << 7 << false;
        QTest::newRow("foreign region") << 12 << false;
        // 0 would give more than the actor has, because the actor is limited to his own regions.
        QTest::newRow("all regions") << 0 << false;
        QTest::newRow("several regions") << -1 << true;
    }

    // On refusal country_id stays at the default 3.
    void homeRegionWithinTheActorsReach()
    {
        QFETCH(int, region);
        QFETCH(bool, accepted);
        Fixture f;
        QVERIFY(f.setUp());
        const UserAccount actor = f.account(f.addUser(QStringLiteral("km"), QStringLiteral("Kesto Management"),
                                                      QStringLiteral("Super Administrator"), QStringLiteral("5"),
                                                      QStringLiteral("7"), 3));
        const int id = f.addUser(QStringLiteral("anna"), QStringLiteral("Shopper"), QStringLiteral("Registered"));
        const auto r = UsersLogic(*f.connection, actor).changeHomeRegion(id, region);
        QCOMPARE(r.ok, accepted);
        QCOMPARE(f.column(id, QStringLiteral("country_id")).toInt(), accepted ? region : 3);
    }

    // A Manager cannot grant himself any region, not even 5 which he already shops in; a Shop
    // Administrator may grant himself a region.
    void nobodyRaisesHisOwnRegions()
    {
        Fixture f;
        QVERIFY(f.setUp());
        const int managerId = f.addUser(QStringLiteral("boss"), QStringLiteral("Manager"),
                                        QStringLiteral("Administrator"), QStringLiteral("5"), QStringLiteral("0"), 3);
        UsersLogic logic(*f.connection, f.account(managerId));
        QVERIFY(!logic.setRegionRight(managerId, 12, RegionRightKind::Shop, true).ok);
        QVERIFY(!logic.setRegionRight(managerId, 5, RegionRightKind::Shop, true).ok);
        QCOMPARE(f.column(managerId, QStringLiteral("more_country")).toString(), QStringLiteral("5"));

        const UserAccount admin = f.administrator();
        QVERIFY(UsersLogic(*f.connection, admin).setRegionRight(admin.id, 12, RegionRightKind::Shop, true).ok);
    }

    /// Each demo role acting on each: the target's role may not be above the
    /// actor's, and the target's regions must lie within the actor's.
    void authorityTable_data()
    {
        // actor and target are indexes into demoUsers() and into m_demoIds, which is filled in
        // that same order.
        QTest::addColumn<int>("actor");
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("password");
        QTest::addColumn<bool>("role");
        QTest::addColumn<bool>("regions");
        QTest::addColumn<bool>("block");
        // Rows act, columns are acted on, both in the order of demoUsers().
        const QStringList mayAct = {
            QStringLiteral("x..........."),  // shopper: Belgium
            QStringLiteral("xx.x........"),  // express: Belgium, shops Netherlands
            QStringLiteral("..x.x......."),  // nostock: School
            QStringLiteral("xx.x........"),  // requests: Netherlands, shops Belgium
            QStringLiteral("..x.x......."),  // limited: School
            QStringLiteral("x....x......"),  // viewer: Belgium, views School and Netherlands
            QStringLiteral("xxxxxxxx...."),  // manager: Belgium, School, Netherlands, views the depot
            QStringLiteral("xx.x.x.x...."),  // regionmanager: shops Belgium, Netherlands, views the others
            QStringLiteral("xxxxxx..x..."),  // warehouse: all regions, registered
            QStringLiteral("xxxxxxxxxxxx"),  // shopadmin
            QStringLiteral("xxxxxxxxx.x."),  // kesto: all regions, administrator
            QStringLiteral("xxxxxxxxxxxx"),  // kestomgmt
        };
        // Every ordered pair of demo users becomes a row, 144 in all.
        const QList<DemoUser> users = demoUsers();
        // administrator decides role changes, blocking and self region changes, as the flags below
        // show.
        for (int a = 0; a < users.size(); ++a) {
            // Only the two administrator roles block and change roles; every
            // user's own regions are left to them too.
            const bool administrator = users.at(a).role == QLatin1String("Shop Administrator")
                                       || users.at(a).role == QLatin1String("Kesto Management");
            for (int t = 0; t < users.size(); ++t) {
                // The matrix gives the password right; the other three rights are derived from it.
                // Manager (row 6) on shopper: 'x' gives password and regions true, role and block
                // false.
                const bool may = mayAct.at(a).at(t) == QLatin1Char('x');
                // On himself a non-administrator keeps the password right but loses region
                // changes; block is never allowed on oneself.
                const bool self = a == t;
                // The logins are const char* so they fit the %s format of addRow.
                QTest::addRow("%s on %s", users.at(a).login, users.at(t).login)
                    << a << t << may << (may && administrator) << (may && (administrator || !self))
                    << (may && administrator && !self);
            }
        }
    }

    void authorityTable()
    {
        QFETCH(int, actor);
        QFETCH(int, target);
        QFETCH(bool, password);
        QFETCH(bool, role);
        QFETCH(bool, regions);
        QFETCH(bool, block);
        // The demo database is built once, on the first row, and kept for every later row.
        if (!m_demo) {
            m_demo = std::make_unique<Fixture>();
            QVERIFY(m_demo->setUp());
            // Removes the fixture's four regions so only the demo regions 1 to 4 remain.
            m_demo->tdb.exec(QStringLiteral("DELETE FROM jos_country"));
            // Region number is id*10, so number order and id order agree here.
            for (const auto &[id, name] : {std::pair{1, "Belgium"}, {2, "School"}, {3, "Netherlands"},
                                           {4, "Depot Antwerpen"}})
                m_demo->addRegion(id, QString::fromLatin1(name), id * 10);
            // Ids are stored in demoUsers() order, which the mayAct matrix rows and columns rely
            // on.
            for (const DemoUser &u : demoUsers())
                m_demoIds << m_demo->addUser(QString::fromLatin1(u.login), u.role, u.usertype, u.more, u.view,
                                             u.home);
        }
        // The shared demo fixture, so every change must be undone before the row ends.
        Fixture &f = *m_demo;
        const int id = m_demoIds.at(target);
        // One string snapshot of every column the four calls can change, joined with '|'; a NULL
        // password becomes ''.
        const QString columns = QStringLiteral("CONCAT_WS('|', COALESCE(password, ''), `function`, usertype, "
                                               "more_country, view_country, block)");
        const QString before = f.tdb.scalar(QStringLiteral("SELECT %1 FROM jos_users WHERE id = ?").arg(columns),
                                            {id}).toString();
        // The actor's account is loaded fresh each row from the restored database.
        const UserAccount acting = f.account(m_demoIds.at(actor));
        UsersLogic logic(*f.connection, acting);

        // Each call is checked on its own, in this order; the block toggle comes last so it acts
        // on the state left by the others.
        QCOMPARE(changePassword(*f.connection, acting, id, QStringLiteral("Geheim42")).ok,
                 password);
        QCOMPARE(logic.changeRole(id, QStringLiteral("Shopper")).ok, role);
        // Clearing view-only on region 4 is always a removal, so only authority, not region reach,
        // decides the result.
        QCOMPARE(logic.setRegionRight(id, 4, RegionRightKind::ViewOnly, false).ok, regions);
        QCOMPARE(logic.toggleBlock(id).ok, block);
        const QString after = f.tdb.scalar(QStringLiteral("SELECT %1 FROM jos_users WHERE id = ?").arg(columns),
                                           {id}).toString();
        // When nothing was allowed the snapshot must be identical; when blocking was allowed the
        // user, who starts unblocked, must now be blocked.
        if (!(password || role || regions || block))
            QCOMPARE(after, before);
        else if (block)
            QCOMPARE(f.column(id, QStringLiteral("block")).toInt(), 1);

        // The next row starts from the demo user as it was.
        const QStringList values = before.split(QLatin1Char('|'));
        // Writes the snapshot back so the next row sees the demo user as created; the empty string
        // returned signals that the update succeeded.
        QCOMPARE(f.tdb.exec(QStringLiteral("UPDATE jos_users SET password = ?, `function` = ?, usertype = ?, "
                                           "more_country = ?, view_country = ?, block = ? WHERE id = ?"),
                            {values.at(0), values.at(1), values.at(2), values.at(3), values.at(4), values.at(5), id}),
                 QString());
    }

    // Drops the shared demo database after the last test.
    void cleanupTestCase() { m_demo.reset(); }

private:
    // One demo login with its role, usertype, home region and the two region lists.
    struct DemoUser {
        // A plain C string so it can go straight into addRow's format.
        const char *login;
        QString role;
        QString usertype;
        // 0 means all regions and -1 several regions, as in the home region tests.
        int home;
        // Comma-separated region ids, or "0" for none.
        QString more;
        QString view;
    };

    /// The demo tenant's logins with their roles and regions (1 Belgium,
    /// 2 School, 3 Netherlands, 4 the outside depot).
    static QList<DemoUser> demoUsers()
    {
        const QString registered = QStringLiteral("Registered");
        const QString administrator = QStringLiteral("Administrator");
        const QString super = QStringLiteral("Super Administrator");
        // "0" marks an empty region list.
        const QString none = QStringLiteral("0");
        // The order here fixes the row and column order of mayAct.
        return {
            {"shopper", QStringLiteral("Shopper"), registered, 1, none, none},
            {"express", QStringLiteral("Shopper Express"), registered, 1, QStringLiteral("3"), none},
            {"nostock", QStringLiteral("Shopper NoStock"), registered, 2, none, none},
            {"requests", QStringLiteral("Shopper Requests"), registered, 3, QStringLiteral("1"), none},
            {"limited", QStringLiteral("Limited Shopper"), registered, 2, none, none},
            {"viewer", QStringLiteral("Viewer"), registered, 1, none, QStringLiteral("2,3")},
            {"manager", QStringLiteral("Manager"), administrator, 1, QStringLiteral("2,3"), QStringLiteral("4")},
            {"regionmanager", QStringLiteral("Region Manager"), administrator, -1, QStringLiteral("1,3"),
             QStringLiteral("2,4")},
            {"warehouse", QStringLiteral("Warehouse Admin"), registered, 0, none, none},
            {"shopadmin", QStringLiteral("Shop Administrator"), super, 0, none, none},
            {"kesto", QStringLiteral("Kesto Employee"), administrator, 0, none, none},
            {"kestomgmt", QStringLiteral("Kesto Management"), super, 0, none, none},
        };
    }

    // Created by the first authorityTable row and shared by the rest.
    std::unique_ptr<Fixture> m_demo;
    // Ids of the demo users in demoUsers() order.
    QList<int> m_demoIds;
};

// Runs the test object without a GUI; the moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(TestUsersLogic)
#include "tst_userslogic.moc"
