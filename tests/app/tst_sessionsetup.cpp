/*
 * Tests the session set-up in two layers. The first layer is sessionCaption, buildSelector,
 * optionEffects and picturesFromRow, fed with literal values. The second is runSessionSetUp and
 * sessionSetUp, run against a test database that tenant seeds for a user who has just logged in.
 * initTestCase collects every prompt in m_prompts and turns the exit handler into a thrown
 * ProgramExit, so a test can catch the exit code and see what the user would have been told. init
 * empties m_prompts before each test. Database tests pass the tenant's database to
 * OVREL_REQUIRE_DB first, and tenant returns early, without seeding, when that database is not
 * valid.
 */
#include "app/LoginCheck.h"
#include "app/LoginHooks.h"
#include "app/SessionSetUp.h"
#include "data/Dataset.h"
#include "data/MainData.h"
#include "data/SaltedPassword.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

using namespace app;

// This lets QList<RegionEntry> be used as a data column in selector_data.
Q_DECLARE_METATYPE(QList<app::RegionEntry>)

namespace {

// The ids 3, 13 and 7 let the selector rows check that ids are matched as whole numbers, since 3
// is also a digit of 13.
const QList<RegionEntry> ThreeRegions{{3, "Belgium"}, {13, "Germany"}, {7, "Netherlands"}};

} // namespace

/// The session set-up: caption, selector, option flags and pictures as
/// values, then whole runs on the test server for the user just logged in.
class TestSessionSetUp : public QObject
{
    Q_OBJECT

    QList<platform::Prompt> m_prompts;

    // A Tenant owns the test database, the main data connected to it, and the ids of inserted rows
    // keyed as "be", "nl" and "user".
    struct Tenant {
        testing::TestDatabase tdb;
        std::unique_ptr<data::TMainData> data;
        QHash<QString, int> ids;
    };

    /// Regions Belgium and Netherlands with parameters rows, and a user.
    std::unique_ptr<Tenant> tenant(const QVariantMap &user)
    {
        auto t = std::make_unique<Tenant>();
        // When the database is not valid, the tenant comes back unseeded with data still null.
        if (!t->tdb.isValid())
            return t;
        t->ids["be"] = int(t->tdb.insert("jos_country", {{"country_name", "Belgium"}}));
        t->ids["nl"] = int(t->tdb.insert("jos_country", {{"country_name", "Netherlands"}}));
        // Belgium's parameters row is inserted first, and later tests expect it to stay current
        // unless the per-customer catalogue is on.
        t->tdb.insert("jos_qel_parameters", {{"ID", t->ids["be"]}, {"OrderButtonPicture", QByteArray("ORDER-BE")},
                                             {"ExitButtonPicture", QByteArray("EXIT-BE")},
                                             {"HotShopButton", QByteArray("HOTSHOP-BE")}});
        t->tdb.insert("jos_qel_parameters", {{"ID", t->ids["nl"]}, {"HotProductsButton", QByteArray("HOTPROD-NL")},
                                             {"UserButtonPicture", QByteArray("USER-NL")}});
        // These are the default user columns, which any entry in user overrides.
        QVariantMap row{{"name", "Jan Smit"}, {"username", "Jan"},
                        {"password", data::SaltedPassword::make("secret1")}, {"function", "Shopper"},
                        {"opties", "0000000000"}, {"country_id", t->ids["be"]}};
        // The value "nl" becomes the Netherlands id, so a caller can name that region before its
        // id exists. For example, {country_id: "nl"} stores ids["nl"]; any other value is stored
        // as given.
        for (auto it = user.cbegin(); it != user.cend(); ++it)
            row[it.key()] = it.value() == "nl" ? QVariant(t->ids["nl"]) : it.value();
        t->ids["user"] = int(t->tdb.insert("jos_users", row));
        t->tdb.insert("jos_qel_quicklists", {{"user_id", t->ids["user"]}, {"description", "Mine"}});
        // This quicklist belongs to another user id, so the set-up must filter by user to leave
        // only "Mine".
        t->tdb.insert("jos_qel_quicklists", {{"user_id", t->ids["user"] + 1}, {"description", "Other"}});
        t->data = std::make_unique<data::TMainData>();
        // If connecting or the login check fails, data is reset to null, and each database test
        // then fails at QVERIFY(t->data).
        if (!testing::connectTo(*t->data->MyConnection, t->tdb)
            || !checkLogin(*t->data->qryUsers, "Jan", "secret1").ok())
            t->data.reset();
        return t;
    }

    static SessionInputs inputs()
    {
        SessionInputs in;
        // This is the edition code that the set-up is run for.
        in.edition.Code = "ovrelshop";
        in.edition.TitleStartLeft = 350;
        in.loginTitle = "OvrelShop";
        return in;
    }

private slots:
    void initTestCase()
    {
        // Each prompt is answered with 0 and kept, so tests can count the prompts and read them.
        platform::setAnswerer([this](const platform::Prompt &p) {
            m_prompts << p;
            return 0;
        });
        // Throwing stops the set-up at the point where it exits, and blockedAccountEnds catches
        // the exception to read the code.
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
    }

    void init() { m_prompts.clear(); }

    void caption_data()
    {
        QTest::addColumn<QString>("function");
        QTest::addColumn<bool>("demo");
        QTest::addColumn<bool>("customerMode");
        QTest::addColumn<QString>("caption");
        // The expected captions keep the exact blanks between fields, so any change to the spacing
        // in sessionCaption breaks these rows.
        QTest::newRow("shopper") << "Shopper" << false << false
                                 << "OvrelShop 1.61.4 User  : Jan Smit      function : Shopper        region : Belgium";
        // Viewer's function text appears twice because its role effects set functionTwice.
        QTest::newRow("viewer") << "Viewer" << false << false
                                << "OvrelShop 1.61.4 User  : Jan Smit      function : Viewer      function : Viewer"
                                   "        region : Belgium";
        // Demo mode puts a marker after the function.
        QTest::newRow("demo") << "Manager" << true << false
                              << "OvrelShop 1.61.4 User  : Jan Smit      function : Manager -   Demonstration-database    - "
                                 "        region : Belgium";
        // Customer mode labels the region as a customer.
        QTest::newRow("customer mode") << "Manager" << false << true
                                       << "OvrelShop 1.61.4 User  : Jan Smit      function : Manager      customer : Belgium";
        QTest::newRow("no role") << "" << false << false
                                 << "OvrelShop 1.61.4 User  : Jan Smit      function :         region : Belgium";
    }

    void caption()
    {
        QFETCH(QString, function);
        QFETCH(bool, demo);
        QFETCH(bool, customerMode);
        QFETCH(QString, caption);
        // functionTwice is taken from roleEffects, so the caption follows the role table rather
        // than a hand-set flag.
        const CaptionParts parts{"OvrelShop", "Jan Smit", function, roleEffects(function).functionTwice, demo,
                                 "Belgium", customerMode};
        QCOMPARE(sessionCaption(parts), caption);
    }

    void selector_data()
    {
        QTest::addColumn<QList<RegionEntry>>("regions");
        QTest::addColumn<int>("home");
        QTest::addColumn<QString>("more");
        QTest::addColumn<bool>("customerMode");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("filter");  // -2: not filtered
        const QList<RegionEntry> one{{3, "Belgium"}};
        // With a single region there is no "All" heading, only that region.
        QTest::newRow("all with one region") << one << 0 << "0" << false << QStringList{"Belgium"} << -2;
        QTest::newRow("all regions") << ThreeRegions << 0 << "0" << false
                                     << QStringList{"All Regions", "Belgium", "Germany", "Netherlands"} << -2;
        QTest::newRow("all customers") << ThreeRegions << 0 << "3" << true
                                       << QStringList{"All Customers", "Belgium", "Germany", "Netherlands"} << -2;
        // A home region above 0 lists only itself and filters on its id.
        QTest::newRow("home region") << ThreeRegions << 7 << "0" << false << QStringList{"Netherlands"} << 7;
        QTest::newRow("several regions") << ThreeRegions << -1 << "3,7" << false
                                         << QStringList{"Multiple Regions", "Belgium", "Netherlands"} << -1;
        // The regions come in table order, not in list order: "7,3" still gives Belgium before
        // Netherlands.
        QTest::newRow("several customers") << ThreeRegions << -1 << "7,3" << true
                                           << QStringList{"Multiple Customers", "Belgium", "Netherlands"} << -1;
        // "13" adds Germany after the home region but does not add Belgium (3).
        QTest::newRow("13 is not 3") << ThreeRegions << 7 << "13" << false << QStringList{"Netherlands", "Germany"}
                                     << 7;
        // 1 matches no region, so only Germany is added.
        QTest::newRow("3 is not in 13") << ThreeRegions << 7 << "13,1" << false
                                        << QStringList{"Netherlands", "Germany"} << 7;
        // A home region that is also in the list appears only once.
        QTest::newRow("home region also in the list") << ThreeRegions << 3 << "3,7" << false
                                                      << QStringList{"Belgium", "Netherlands"} << 3;
        // When the home id is missing from the table, the entries fall back to the first region
        // while Region and the filter stay 99.
        QTest::newRow("missing home region") << ThreeRegions << 99 << "0" << false << QStringList{"Belgium"} << 99;
        QTest::newRow("several with one region") << one << -1 << "0" << false << QStringList{"Belgium"} << -1;
        QTest::newRow("no list") << ThreeRegions << 7 << "" << false << QStringList{"Netherlands"} << 7;
        // With no regions the entries are empty, and text() must then match value(0) of an empty
        // list, which is an empty string.
        QTest::newRow("no regions") << QList<RegionEntry>{} << 0 << "0" << false << QStringList{} << -2;
    }

    void selector()
    {
        QFETCH(QList<RegionEntry>, regions);
        QFETCH(int, home);
        QFETCH(QString, more);
        QFETCH(bool, customerMode);
        QFETCH(QStringList, entries);
        QFETCH(int, filter);
        const SelectorResult r = buildSelector(regions, home, more, customerMode);
        QCOMPARE(r.entries, entries);
        QCOMPARE(r.text(), entries.value(0));
        QCOMPARE(r.Region, home);
        QCOMPARE(r.countryFilter, filter == -2 ? std::nullopt : std::optional<int>(filter));
    }

    void options_data()
    {
        QTest::addColumn<QVariant>("opties");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("write");
        QTest::addColumn<bool>("noMenuBar");
        QTest::addColumn<bool>("noTabHeaders");
        // This null QVariant of type QString is distinct from the empty string in the "empty" row,
        // which must not trigger a write.
        const QVariant null(QMetaType::fromType<QString>());
        // A null value writes the default and, for Shopper, hides only the tab headers.
        QTest::newRow("null") << null << "Shopper" << true << false << true;
        QTest::newRow("menu and tabs hidden") << QVariant("1100000000") << "Manager" << false << true << true;
        QTest::newRow("all off") << QVariant("0000000000") << "Manager" << false << false << false;
        QTest::newRow("all on") << QVariant("1111111111") << "Manager" << false << true << true;
        // Limited Shopper hides the menu bar even when every flag is off.
        QTest::newRow("limited without flags") << QVariant("0000000000") << "Limited Shopper" << false << true << false;
        QTest::newRow("limited null") << null << "Limited Shopper" << true << true << true;
        // A one-character value sets the menu bar flag; the missing second flag counts as off.
        QTest::newRow("short") << QVariant("1") << "Manager" << false << true << false;
        QTest::newRow("empty") << QVariant("") << "Manager" << false << false << false;
    }

    void options()
    {
        QFETCH(QVariant, opties);
        QFETCH(QString, role);
        QFETCH(bool, write);
        QFETCH(bool, noMenuBar);
        QFETCH(bool, noTabHeaders);
        const OptionEffects e = optionEffects(opties, role);
        QCOMPARE(e.writeDefault, write);
        QCOMPARE(e.menuBarHidden, noMenuBar);
        QCOMPARE(e.tabHeadersHidden, noTabHeaders);
    }

    void picturesInTableOrder()
    {
        // The hash order says nothing about the output, which must come out in the fixed order
        // shown in expected.
        const QHash<QString, QByteArray> row{{"ProductsButtonPicture", "P"},  {"HotCategoriesButton", "HC"},
                                             {"ExitButtonPicture", "E"},      {"HotShopButton", "HS"},
                                             {"HotHelpButton", "HH"},         {"OrderButtonPicture", "ignored"}};
        QStringList emptied;
        const QList<ButtonPicture> pictures = picturesFromRow(row, &emptied);
        // The second field marks the hot pictures, and the OrderButtonPicture column is expected
        // to give no entry here.
        const QList<ButtonPicture> expected{{"btnExit", false, "E"},
                                            {"btnHelp", true, "HH"},
                                            {"btnCategories", true, "HC"},
                                            {"btnShop", true, "HS"},
                                            {"btnProducts", false, "P"}};
        QCOMPARE(pictures, expected);
        // The hot pictures of Categories and Shop keep the caption.
        QCOMPARE(emptied, (QStringList{"btnExit", "btnHelp", "btnProducts"}));
    }

    void wholeSetUp()
    {
        // A null opties value and a more_country of "0" give a single home region and a
        // default-flags write.
        auto t = tenant({{"opties", QVariant(QMetaType::fromType<QString>())}, {"more_country", "0"}});
        OVREL_REQUIRE_DB(t->tdb);
        QVERIFY(t->data);
        QTimer keepAlive;
        SessionInputs in = inputs();
        // The set-up is expected to start this timer.
        in.keepAlive = &keepAlive;
        const SessionResult r = runSessionSetUp(*t->data, in);

        QVERIFY(keepAlive.isActive());
        QCOMPARE(r.caption, QStringLiteral("OvrelShop 1.61.4 User  : Jan Smit      function : Shopper        region : Belgium"));
        QCOMPARE(r.selectorEntries, QStringList{"Belgium"});
        QCOMPARE(r.selectorText, QStringLiteral("Belgium"));
        QCOMPARE(r.Region, t->ids["be"]);
        QCOMPARE(r.titleStartLeft, std::optional<int>(350));
        // dbCountry narrowed to the home region.
        QCOMPARE(t->data->dbCountry->rowCount(), 1);
        QCOMPARE(t->data->dbCountry->value("country_id").toInt(), t->ids["be"]);
        // The first parameters row stays current.
        QCOMPARE(t->data->dbParameters->value("ID").toInt(), t->ids["be"]);
        // The whole list is compared, order included, so adding or reordering picture columns in
        // the set-up breaks this.
        const QList<ButtonPicture> expected{{"btnProducts", false, "ORDER-BE"},
                                            {"btnProducts", true, QByteArray()},
                                            {"btnExit", false, "EXIT-BE"},
                                            {"btnShop", true, "HOTSHOP-BE"}};
        QCOMPARE(r.pictures, expected);
        QCOMPARE(r.captionsEmptied, (QStringList{"btnExit", "btnOrders", "btnShop"}));
        // Quicklists of this user only.
        QCOMPARE(t->data->dbQuickLists->rowCount(), 1);
        QCOMPARE(t->data->dbQuickLists->value("description").toString(), QStringLiteral("Mine"));
        QVERIFY(t->data->dbQuickListItems->isOpen());
        // NULL flags: the default is written; it hides the tab headers only.
        QVERIFY(r.optiesWritten);
        // The default written for null flags is read back from the table.
        QCOMPARE(t->tdb.scalar("SELECT opties FROM jos_users WHERE id = ?", {t->ids["user"]}).toString(),
                 QStringLiteral("0100000000"));
        QVERIFY(!r.menuBarHidden);
        QVERIFY(r.tabHeadersHidden);
        QVERIFY(m_prompts.isEmpty());
    }

    void perCustomerCatalogueAndAdministration()
    {
        // A Netherlands Manager whose flags hide both the menu bar and the tab headers.
        auto t = tenant({{"country_id", "nl"}, {"function", "Manager"}, {"opties", "1100000000"}});
        OVREL_REQUIRE_DB(t->tdb);
        QVERIFY(t->data);
        SessionInputs in = inputs();
        // With the per-customer catalogue on, the current parameters row moves to the user's
        // region.
        in.edition.PerCustomerCatalogue = true;
        in.edition.CustomerAdministration = true;
        in.edition.CustomerMode = true;
        const SessionResult r = runSessionSetUp(*t->data, in);
        QCOMPARE(t->data->dbParameters->value("ID").toInt(), t->ids["nl"]);
        // The Products button's first pictures come from the first row, the
        // rest from the customer's row.
        const QList<ButtonPicture> expected{{"btnProducts", false, "ORDER-BE"},
                                            {"btnProducts", true, QByteArray()},
                                            {"btnUsers", false, "USER-NL"},
                                            {"btnProducts", true, "HOTPROD-NL"}};
        QCOMPARE(r.pictures, expected);
        QVERIFY(r.caption.endsWith("function : Manager      customer : Netherlands"));
        QVERIFY(r.menuBarHidden);
        QVERIFY(r.tabHeadersHidden);
        // The flags were not null, so nothing is written back.
        QVERIFY(!r.optiesWritten);
    }

    void severalRegionsAndMissingHome_data()
    {
        QTest::addColumn<QString>("home");
        QTest::addColumn<QString>("more");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<int>("countryRows");
        // Columns: home id, more_country ("nl" stands for the Netherlands id), the expected
        // selector entries, and the dbCountry row count. Only the "all" case leaves dbCountry
        // unfiltered, giving 2 rows.
        QTest::newRow("several") << "-1" << "nl" << QStringList{"Multiple Regions", "Netherlands"} << 0;
        QTest::newRow("missing home") << "999" << "0" << QStringList{"Belgium"} << 0;
        QTest::newRow("all") << "0" << "0" << QStringList{"All Regions", "Belgium", "Netherlands"} << 2;
    }

    void severalRegionsAndMissingHome()
    {
        QFETCH(QString, home);
        QFETCH(QString, more);
        QFETCH(QStringList, entries);
        QFETCH(int, countryRows);
        auto t = tenant({{"country_id", home.toInt()}});
        OVREL_REQUIRE_DB(t->tdb);
        QVERIFY(t->data);
        // The Netherlands id is only known after seeding, so it is put into more_country here
        // rather than in the data rows.
        const QString moreCountry = more == "nl" ? QString::number(t->ids["nl"]) : more;
        QCOMPARE(t->tdb.exec("UPDATE jos_users SET more_country = ?", {moreCountry}), QString());
        // qryUsers was read during the login check in tenant, so it must be refreshed to see the
        // updated more_country.
        t->data->qryUsers->refresh();
        const SessionResult r = runSessionSetUp(*t->data, inputs());
        QCOMPARE(r.selectorEntries, entries);
        QCOMPARE(r.Region, home.toInt());
        QCOMPARE(t->data->dbCountry->rowCount(), countryRows);
    }

    void blockedAccountEnds()
    {
        // A blocked account must end the program after one plain prompt.
        auto t = tenant({{"block", 1}});
        OVREL_REQUIRE_DB(t->tdb);
        QVERIFY(t->data);
        // The code stays -1 if the set-up returns without exiting, which fails the comparison
        // below.
        int code = -1;
        try {
            runSessionSetUp(*t->data, inputs());
        } catch (const platform::ProgramExit &e) {
            code = e.code;
        }
        QCOMPARE(code, 1);
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().kind, QStringLiteral("plain"));
        QCOMPARE(m_prompts.first().text,
                 QStringLiteral("Sorry your useraccount seems to be blocked,                "
                                "please contact your office for more information."));
        // Nothing of the session was set up.
        QVERIFY(!t->data->dbQuickLists->isOpen());
    }

    void hookAppliesNamedParts()
    {
        auto t = tenant({{"function", "Viewer"}});
        OVREL_REQUIRE_DB(t->tdb);
        QVERIFY(t->data);
        // The Viewer role should disable Createnew1 and btnShop and hide btnUsers in this window.
        QMainWindow main;
        QAction *shop = main.menuBar()->addAction("Shop");
        shop->setObjectName("Createnew1");
        auto *central = new QWidget(&main);
        auto *btnShop = new QPushButton("Shop", central);
        btnShop->setObjectName("btnShop");
        auto *btnUsers = new QPushButton("Users", central);
        btnUsers->setObjectName("btnUsers");
        main.setCentralWidget(central);

        // sessionSetUp returns an empty optional when the set-up fails.
        const std::optional<SessionResult> r = sessionSetUp(main, *t->data, inputs());
        QVERIFY(r);
        QVERIFY(!shop->isEnabled());
        QVERIFY(!btnShop->isEnabled());
        QCOMPARE(btnShop->text(), QString());
        QVERIFY(btnUsers->isHidden());
        QVERIFY(r->caption.contains("function : Viewer      function : Viewer"));
    }

    void hookReportsDatabaseFailure()
    {
        auto t = tenant({});
        OVREL_REQUIRE_DB(t->tdb);
        QVERIFY(t->data);
        // Dropping the quicklist items table makes the set-up fail at the database.
        QCOMPARE(t->tdb.exec("DROP TABLE jos_qel_quicklists_items"), QString());
        QWidget main;
        // A plain QWidget is enough, since on failure the hook only sets the title to "exit" and
        // the answerer records a single prompt.
        QVERIFY(!sessionSetUp(main, *t->data, inputs()));
        QCOMPARE(main.windowTitle(), QStringLiteral("exit"));
        QCOMPARE(m_prompts.size(), 1);
    }
};

QTEST_MAIN(TestSessionSetUp)
#include "tst_sessionsetup.moc"
