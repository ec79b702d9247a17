/*
 * Checks runSessionSetUp and TMainForm::applySession together for users of a test tenant: the role
 * table's names, commands and buttons blocked by role, the menu bar and tab headers across
 * resizes, the region selector and the button pictures. sessionFor reopens qryUsers for a username
 * and runs the set-up on the shared TMainData. applyFor hands the result to the form, and every
 * test expects the returned list to be empty. init gives each test a fresh form from
 * MainFormFixture, and every screen becomes a RecordingFrame, so only the role table can keep a
 * command from opening a tab.
 */
#include "app/MainForm.h"
#include "app/OpenerTable.h"
#include "app/PictureButton.h"
#include "app/RoleTable.h"
#include "app/SessionSetUp.h"
#include "data/Dataset.h"
#include "data/MainData.h"
#include "MainFormFixture.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using app::TMainForm;

/// The session set-up run for users of the test tenant and taken over by
/// the real main window: names the role table needs, blocked commands and
/// buttons, the menu bar across resizes, the selector and the pictures.
class TestMainFormSession : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::TestDatabase> m_tdb;
    std::unique_ptr<data::TMainData> m_data;
    std::unique_ptr<testing::MainFormFixture> m_fixture;
    // Country and user ids from the inserts, keyed by country code or username.
    QHash<QString, qint64> m_ids;

    TMainForm &form() { return *m_fixture->form; }
    data::TMainData &md() { return *m_data; }

    static QByteArray bmp(QColor colour)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "BMP");
        return bytes;
    }

    // name is the upper-cased username, which the caption shows. home fills country_id, and more
    // fills more_country, which is "0" unless given.
    void addUser(const QString &username, const QString &function, const QVariant &home, const QString &opties,
                 const QString &more = QStringLiteral("0"))
    {
        m_ids[username] = m_tdb->insert("jos_users", {{"name", username.toUpper()}, {"username", username},
                                                      {"function", function}, {"country_id", home},
                                                      {"more_country", more}, {"opties", opties}});
    }

    /// The set-up as the start-up runs it for a user who has just logged in.
    app::SessionResult sessionFor(const QString &username)
    {
        // Reopening qryUsers with this username parameter makes it the logged-in user that the
        // set-up reads.
        md().qryUsers->close();
        md().qryUsers->setParam(QStringLiteral("username"), username);
        md().qryUsers->open();
        app::SessionInputs in;
        // The edition comes from the form; only TitleStartLeft changes, to 350, which
        // captionTitleAndPictures finds as the program label's x.
        in.edition = form().edition();
        in.edition.TitleStartLeft = 350;
        in.loginTitle = QStringLiteral("OvrelShop");
        return app::runSessionSetUp(md(), in);
    }

    QStringList applyFor(const QString &username) { return form().applySession(sessionFor(username)); }

private slots:
    void initTestCase()
    {
        m_tdb = std::make_unique<testing::TestDatabase>();
        OVREL_REQUIRE_DB(*m_tdb);
        auto &t = *m_tdb;
        m_ids["be"] = t.insert("jos_country", {{"country_name", "Belgium"}});
        m_ids["nl"] = t.insert("jos_country", {{"country_name", "Netherlands"}});
        m_ids["de"] = t.insert("jos_country", {{"country_name", "Germany"}});
        // Only Belgium has parameters: normal pictures for Orders and Exit, and hot pictures for
        // Shop and Categories. These buttons test which kinds of picture empty a caption.
        t.insert("jos_qel_parameters", {{"ID", m_ids["be"]},
                                        {"OrderButtonPicture", bmp(Qt::red)},
                                        {"ExitButtonPicture", bmp(Qt::blue)},
                                        {"HotShopButton", bmp(Qt::green)},
                                        {"HotCategoriesButton", bmp(Qt::yellow)}});
        const QVariant be = m_ids["be"];
        addUser("max", "Manager", be, "1100000000");
        addUser("sam", "Shopper", be, "0000000000");
        addUser("sue", "Shopper Express", be, "0000000000");
        addUser("rex", "Region Manager", be, "0000000000");
        addUser("wes", "Warehouse Admin", be, "0000000000");
        addUser("vic", "Viewer", be, "0000000000");
        addUser("lin", "Limited Shopper", be, "0000000000");
        // The last four users cover the selector cases: -1 with two more countries, 0, Netherlands
        // with Belgium as more, and 999, an id no country has.
        addUser("mia", "Manager", -1, "0000000000", QStringLiteral("%1,%2").arg(m_ids["be"]).arg(m_ids["nl"]));
        addUser("all", "Manager", 0, "0000000000");
        addUser("hom", "Manager", m_ids["nl"], "0000000000", QString::number(m_ids["be"]));
        addUser("gon", "Manager", 999, "0000000000");
        m_data = std::make_unique<data::TMainData>();
        QVERIFY(testing::connectTo(*m_data->MyConnection, *m_tdb));

        platform::setAnswerer([](const platform::Prompt &) { return 0; });
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
        // Every command has a screen, so only the role table can block one.
        const app::FrameFactory make = [](QWidget *page) { return new testing::RecordingFrame(page); };
        for (const app::ScreenOpener &o : app::screenOpeners())
            app::setScreenFactory(o.command, make);
    }

    // The screen factories are global, so they are reset once the whole case ends.
    void cleanupTestCase() { app::resetScreenOpeners(); }

    void init() { m_fixture = std::make_unique<testing::MainFormFixture>(); }

    void cleanup() { m_fixture.reset(); }

    // Before any session the caption begins with a blank, where the login title later goes.
    void startCaptionIsTheDesignCaption() { QCOMPARE(form().windowTitle(), QStringLiteral(" 1.61.4 User  : ")); }

    void everyRoleFindsItsControls_data()
    {
        QTest::addColumn<QString>("role");
        // The empty role is listed as "no role"; each row fills the form from that role's effects
        // alone.
        for (const char *role : {"Shopper", "Manager", "Region Manager", "Kesto Employee", "Kesto Management",
                                 "Warehouse Admin", "Viewer", "Shop Administrator", "Limited Shopper",
                                 "Shopper Requests", "Shopper Express", "Shopper NoStock", ""})
            QTest::newRow(*role ? role : "no role") << QString::fromLatin1(role);
    }

    void everyRoleFindsItsControls()
    {
        QFETCH(QString, role);
        // Built by hand instead of by runSessionSetUp: every picture slot gets both pictures and
        // an emptied caption, so every name in the role and picture tables is looked up on the
        // form. An empty list back means none was missing.
        app::SessionResult r;
        r.roles = app::roleEffects(role);
        for (const app::PictureSlot &slot : app::buttonPictureTable()) {
            r.pictures << app::ButtonPicture{slot.button, false, bmp(Qt::red)}
                       << app::ButtonPicture{slot.button, true, bmp(Qt::blue)};
            r.captionsEmptied << slot.button;
        }
        QCOMPARE(form().applySession(r), QStringList());

        // A name is tried as an action first, then as a widget. Widgets are tested with isHidden
        // because the form is never shown, so isVisible would be false for all of them.
        const auto shown = [this](const QString &name) {
            if (const QAction *a = form().findChild<QAction *>(name))
                return a->isVisible();
            return !form().findChild<QWidget *>(name)->isHidden();
        };
        const auto enabled = [this](const QString &name) {
            if (const QAction *a = form().findChild<QAction *>(name))
                return a->isEnabled();
            return form().findChild<QWidget *>(name)->isEnabled();
        };
        for (const QString &name : r.roles.shown)
            QVERIFY2(shown(name), qPrintable(name));
        for (const QString &name : r.roles.hidden)
            QVERIFY2(!shown(name), qPrintable(name));
        for (const QString &name : r.roles.disabled)
            QVERIFY2(!enabled(name), qPrintable(name));
        // Every slot received both pictures and had its caption emptied, so each button must show
        // both and no text.
        for (const app::PictureSlot &slot : app::buttonPictureTable()) {
            const app::PictureButton *b = form().pictureButton(slot.button);
            QVERIFY(!b->picture().isNull());
            QVERIFY(!b->hotPicture().isNull());
            QCOMPARE(b->text(), QString());
        }
    }

    void captionStaysWithoutAPicture()
    {
        // The set-up empties the captions of Orders, Shop and Exit; only
        // Exit got a picture here, and only a hot one for Shop.
        app::SessionResult r;
        r.pictures << app::ButtonPicture{QStringLiteral("btnExit"), false, bmp(Qt::red)}
                   << app::ButtonPicture{QStringLiteral("btnShop"), true, bmp(Qt::blue)}
                   << app::ButtonPicture{QStringLiteral("btnUsers"), false, QByteArray("not a picture")};
        r.captionsEmptied << QStringLiteral("btnExit") << QStringLiteral("btnOrders") << QStringLiteral("btnShop")
                          << QStringLiteral("btnUsers");
        QCOMPARE(form().applySession(r), QStringList());
        QCOMPARE(form().pictureButton(QStringLiteral("btnExit"))->text(), QString());
        QCOMPARE(form().pictureButton(QStringLiteral("btnOrders"))->text(), QStringLiteral("Orders"));
        QCOMPARE(form().pictureButton(QStringLiteral("btnShop"))->text(), QStringLiteral("Shop"));
        QCOMPARE(form().pictureButton(QStringLiteral("btnUsers"))->text(), QStringLiteral("Users"));
    }

    void roleBlocksButtonAndCommand_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("opens");
        // Of the Users rows only the manager opens the screen; the viewer is also blocked from
        // quicklists and addresses but still opens orders.
        QTest::newRow("manager: users") << "max" << "btnUsers" << "Users1" << true;
        QTest::newRow("shopper: users") << "sam" << "btnUsers" << "Users1" << false;
        QTest::newRow("shopper express: users") << "sue" << "btnUsers" << "Users1" << false;
        QTest::newRow("region manager: users") << "rex" << "btnUsers" << "Users1" << false;
        QTest::newRow("warehouse admin: users") << "wes" << "btnUsers" << "Users1" << false;
        QTest::newRow("viewer: users") << "vic" << "btnUsers" << "Users1" << false;
        QTest::newRow("viewer: quicklists") << "vic" << "btnQuicklists" << "Quicklists1" << false;
        QTest::newRow("viewer: addresses") << "vic" << "btnAddresses" << "Addresses2" << false;
        QTest::newRow("viewer: orders") << "vic" << "btnOrders" << "SearchOrders1" << true;
        QTest::newRow("limited shopper: users") << "lin" << "btnUsers" << "Users1" << false;
    }

    void roleBlocksButtonAndCommand()
    {
        QFETCH(QString, user);
        QFETCH(QString, button);
        QFETCH(QString, command);
        QFETCH(bool, opens);
        // Every command starts enabled; the role applied for the user then decides whether it
        // stays enabled.
        QVERIFY(form().command(command)->isEnabled());
        QCOMPARE(applyFor(user), QStringList());
        QCOMPARE(form().command(command)->isEnabled(), opens);

        // The button forwards to its command even while it is hidden; the
        // disabled command refuses.
        form().pictureButton(button)->click();
        QCOMPARE(form().tabCount(), opens ? 1 : 0);
        // A second open of a screen whose tab is already there leaves one tab; a blocked command
        // still adds none.
        form().command(command)->trigger();
        QCOMPARE(form().tabCount(), opens ? 1 : 0);
    }

    // For a shopper, Users stays in the menu but disabled; Categories and the SKU conversion list
    // are hidden, and so are both buttons.
    void shopperLosesUsersAndCategories()
    {
        QCOMPARE(applyFor(QStringLiteral("sam")), QStringList());
        QVERIFY(form().pictureButton(QStringLiteral("btnUsers"))->isHidden());
        QVERIFY(form().pictureButton(QStringLiteral("btnCategories"))->isHidden());
        QVERIFY(!form().command(QStringLiteral("Categories1"))->isVisible());
        QVERIFY(form().command(QStringLiteral("Users1"))->isVisible());
        QVERIFY(!form().command(QStringLiteral("Users1"))->isEnabled());
        QVERIFY(!form().command(QStringLiteral("SKUconversionlist1"))->isVisible());
    }

    void resizeKeepsTheSessionsChoices_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("menuBar");
        QTest::addColumn<bool>("tabHeaders");
        QTest::addColumn<bool>("usersButton");
        QTest::newRow("limited shopper, flags say menu") << "lin" << false << true << false;
        QTest::newRow("shopper") << "sam" << true << true << false;
        QTest::newRow("manager, flags hide both") << "max" << false << false << true;
    }

    void resizeKeepsTheSessionsChoices()
    {
        QFETCH(QString, user);
        QFETCH(bool, menuBar);
        QFETCH(bool, tabHeaders);
        QFETCH(bool, usersButton);
        form().show();
        form().resize(700, 600);  // too narrow for the Users button
        QVERIFY(form().pictureButton(QStringLiteral("btnUsers"))->isHidden());
        QCOMPARE(applyFor(user), QStringList());
        form().resize(600, 500);  // too narrow for a menu bar
        QVERIFY(form().menuBar()->isHidden());
        // At full width, the menu bar, the tab headers and the Users button follow the session's
        // choices, not what the narrow sizes hid before.
        form().resize(1280, 800);
        QCOMPARE(!form().menuBar()->isHidden(), menuBar);
        QCOMPARE(form().isMainMenuVisible(), menuBar);
        QCOMPARE(!form().PageControl()->tabBar()->isHidden(), tabHeaders);
        QCOMPARE(!form().pictureButton(QStringLiteral("btnUsers"))->isHidden(), usersButton);
    }

    void selectorAndRegion_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("region");  // key of m_ids, or a number
        QTest::addColumn<int>("countryRows");
        QTest::newRow("several regions") << "mia" << QStringList{"Multiple Regions", "Belgium", "Netherlands"}
                                         << "-1" << 0;
        QTest::newRow("all regions") << "all" << QStringList{"All Regions", "Belgium", "Germany", "Netherlands"}
                                     << "0" << 3;
        QTest::newRow("home and more") << "hom" << QStringList{"Netherlands", "Belgium"} << "nl" << 1;
        // The first region's name stands in for a home region that is gone;
        // only a region change would make Region that region.
        QTest::newRow("home gone") << "gon" << QStringList{"Belgium"} << "999" << 0;
    }

    void selectorAndRegion()
    {
        QFETCH(QString, user);
        QFETCH(QStringList, entries);
        QFETCH(QString, region);
        QFETCH(int, countryRows);
        // A key names a country id in m_ids; anything else, such as "-1" or "999", is read as a
        // number.
        const int id = m_ids.contains(region) ? int(m_ids[region]) : region.toInt();
        QCOMPARE(applyFor(user), QStringList());
        QComboBox *selector = form().RegionSelected();
        QStringList shown;
        for (int i = 0; i < selector->count(); ++i)
            shown << selector->itemText(i);
        QCOMPARE(shown, entries);
        // The first entry stays selected, and Region keeps the value the set-up gave it.
        QCOMPARE(selector->currentIndex(), 0);
        // The region change did not run.
        QCOMPARE(form().Region(), id);
        // The hidden Region label shows the same number as text.
        QCOMPARE(form().findChild<QLabel *>(QStringLiteral("Region"))->text(), QString::number(id));
        // dbCountry shows all three countries for the all-regions user, the home country for a
        // single home, and none for multiple regions or a missing home.
        QCOMPARE(md().dbCountry->rowCount(), countryRows);
        QVERIFY2(form().windowTitle().endsWith(QStringLiteral("        region : ") + entries.first()),
                 qPrintable(form().windowTitle()));
    }

    void captionTitleAndPictures()
    {
        app::PictureButton *products = form().pictureButton(QStringLiteral("btnProducts"));
        // A hot picture set before the session does not survive it: afterwards Products has a
        // normal picture but no hot one.
        products->setHotPicture(bmp(Qt::cyan));
        QCOMPARE(applyFor(QStringLiteral("sam")), QStringList());
        // The caption joins the login title, the design caption's version, the upper-cased name,
        // the role and the home region.
        QCOMPARE(form().windowTitle(),
                 QStringLiteral("OvrelShop 1.61.4 User  : SAM      function : Shopper        region : Belgium"));
        QCOMPARE(form().lblProgram()->x(), 350);
        // The Products button's first load comes even from empty columns.
        QVERIFY(!products->picture().isNull());
        QVERIFY(products->hotPicture().isNull());
        const app::PictureButton *exit = form().pictureButton(QStringLiteral("btnExit"));
        QVERIFY(!exit->picture().isNull());
        QCOMPARE(exit->text(), QString());
        const app::PictureButton *help = form().pictureButton(QStringLiteral("btnHelp"));
        // Nothing loads for Help, so its caption stays.
        QVERIFY(help->picture().isNull());
        QCOMPARE(help->text(), QStringLiteral("Help"));
        // Orders and Shop keep their captions while they have no picture to
        // show (Shop only has a hot one); the hot picture of Categories
        // leaves its caption.
        QCOMPARE(form().pictureButton(QStringLiteral("btnOrders"))->text(), QStringLiteral("Orders"));
        QVERIFY(!form().pictureButton(QStringLiteral("btnShop"))->hotPicture().isNull());
        QCOMPARE(form().pictureButton(QStringLiteral("btnShop"))->text(), QStringLiteral("Shop"));
        QVERIFY(!form().pictureButton(QStringLiteral("btnCategories"))->hotPicture().isNull());
        QCOMPARE(form().pictureButton(QStringLiteral("btnCategories"))->text(), QStringLiteral("Categories"));
    }
};

QTEST_MAIN(TestMainFormSession)
#include "tst_mainformsession.moc"
