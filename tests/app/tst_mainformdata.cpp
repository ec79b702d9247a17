/*
 * Drives the TMainForm commands that touch the database: region selection, Exit with a filled
 * shopping cart, the repair of prices and contacts, product requests by role, the restricted
 * products button, the external-stock lookup and a screen whose table is missing. initTestCase
 * fills countries, their parameter rows and three users; it records every prompt in m_prompts and
 * turns a program exit into a thrown ProgramExit. Before each test, init builds a new form through
 * MainFormFixture, resets the country query and logs in the administrator; cleanup destroys the
 * form. Screens open as RecordingFrame tabs, so tests count tabs instead of inspecting real
 * screens.
 */
#include "admin/UsersFrame.h"
#include "app/MainForm.h"
#include "app/OpenerTable.h"
#include "app/PictureButton.h"
#include "app/RepairCommand.h"
#include "data/Connection.h"
#include "data/MainData.h"
#include "MainFormFixture.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <memory>

using app::TMainForm;

/// The main window's commands that read or write the tenant database:
/// region changes, Exit with a filled cart, the repair command, the
/// product-request rule and the external-stock question.
class TestMainFormData : public QObject
{
    Q_OBJECT

    std::unique_ptr<testing::TestDatabase> m_tdb;
    // The datasets that the tests reopen and inspect; they live for the whole run, while each form
    // lasts one test.
    std::unique_ptr<data::TMainData> m_data;
    std::unique_ptr<testing::MainFormFixture> m_fixture;
    // Every prompt raised since init, in order; tests check each one's kind, text and default
    // choice.
    QList<platform::Prompt> m_prompts;
    // The choice index returned for each prompt. init puts it back to 0, and a test may change it
    // before a question is asked.
    int m_answer = 0;
    // Ids returned by the inserts, keyed by country code or role word. They are used to check
    // Region() and to fill cart and request rows.
    QHash<QString, qint64> m_ids;

    TMainForm &form() { return *m_fixture->form; }
    data::TMainData &md() { return *m_data; }

    // Closing first, then setting the username parameter and reopening, makes qryUsers hold that
    // user's row, which the form reads as the current user.
    void loginAs(const QString &username)
    {
        md().qryUsers->close();
        md().qryUsers->setParam(QStringLiteral("username"), username);
        md().qryUsers->open();
    }

    // A missing entry is added first, so a name absent from jos_country can still be chosen. The
    // change handler is then called explicitly, as a user's choice would trigger it.
    void select(const QString &text)
    {
        QComboBox *selector = form().RegionSelected();
        if (selector->findText(text) < 0)
            selector->addItem(text);
        selector->setCurrentIndex(selector->findText(text));
        form().RegionSelectedChange();
    }

    // Gives every command in screenOpeners a factory that makes a RecordingFrame on its page, so
    // opening a command adds a tab without building its real screen.
    static void useRecordingFrames()
    {
        const app::FrameFactory make = [](QWidget *page) { return new testing::RecordingFrame(page); };
        for (const app::ScreenOpener &o : app::screenOpeners())
            app::setScreenFactory(o.command, make);
    }

    // Encodes a one-colour 4 by 4 image as BMP bytes, the form in which the parameter columns hold
    // pictures.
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

private slots:
    void initTestCase()
    {
        m_tdb = std::make_unique<testing::TestDatabase>();
        OVREL_REQUIRE_DB(*m_tdb);
        auto &t = *m_tdb;
        // Only the second country has external_stock set. The first has a parameters row with a
        // Shop picture, the second an empty parameters row, and the third none; the customer-mode
        // test depends on this layout.
        m_ids["be"] = t.insert("jos_country", {{"country_name", "Belgium"}});
        m_ids["nl"] = t.insert("jos_country", {{"country_name", "Netherlands"}, {"external_stock", 1}});
        m_ids["fr"] = t.insert("jos_country", {{"country_name", "France"}});
        t.insert("jos_qel_parameters", {{"ID", m_ids["be"]}, {"ShopButtonPicture", bmp(Qt::red)}});
        t.insert("jos_qel_parameters", {{"ID", m_ids["nl"]}});
        // The three users have country_id 0, -1 and a single country's id, matching the All
        // Regions, Multiple Regions and single-region cases.
        m_ids["admin"] = t.insert("jos_users", {{"name", "Ada"}, {"username", "ada"}, {"function", "Shop Administrator"},
                                                {"country_id", 0}, {"opties", "0001000000"}});
        m_ids["manager"] = t.insert("jos_users", {{"name", "Max"}, {"username", "max"}, {"function", "Region Manager"},
                                                  {"country_id", -1}, {"opties", "0100000000"}});
        m_ids["limited"] = t.insert("jos_users", {{"name", "Lin"}, {"username", "lin"}, {"function", "Limited Shopper"},
                                                  {"country_id", m_ids["be"]}, {"opties", "0100000000"}});
        m_data = std::make_unique<data::TMainData>();
        QVERIFY(testing::connectTo(*m_data->MyConnection, *m_tdb));

        // Records a copy of each prompt and answers with whatever m_answer holds at that moment.
        platform::setAnswerer([this](const platform::Prompt &p) {
            m_prompts << p;
            return m_answer;
        });
        // A program exit throws instead of ending the process, so tests catch ProgramExit and read
        // its code.
        platform::setExitHandler([](int code) { throw platform::ProgramExit(code); });
        useRecordingFrames();
    }

    void init()
    {
        m_prompts.clear();
        m_answer = 0;
        m_fixture = std::make_unique<testing::MainFormFixture>();
        // A full caption is set so tests can see that a region change replaces only its region
        // part.
        form().setWindowTitle(QStringLiteral("OvrelShop 1.61.4 User  : Ada      function : Shop Administrator"
                                             "        region : All Regions"));
        // A region change filters dbCountry; clearing the filter and requerying brings back all
        // three countries before each test.
        md().dbCountry->clearFilter();
        md().dbCountry->requery();
        loginAs(QStringLiteral("ada"));
    }

    void cleanup() { m_fixture.reset(); }

    void regionChanges_data()
    {
        QTest::addColumn<QStringList>("choices");
        QTest::addColumn<QString>("region");  // key of m_ids, or a number
        QTest::addColumn<QString>("captionEnd");
        // countryRows is the number of rows dbCountry shows after the last choice: three for all
        // regions, one for a single region, none for multiple.
        QTest::addColumn<int>("countryRows");
        QTest::newRow("all regions") << QStringList{"All Regions"} << "0" << "region : All Regions" << 3;
        QTest::newRow("then a region") << QStringList{"All Regions", "Netherlands"} << "nl"
                                       << "region : Netherlands" << 1;
        QTest::newRow("a region, then all") << QStringList{"France", "All Regions"} << "0"
                                            << "region : All Regions" << 3;
        // A user with several regions keeps to them: -1, no region listed, as at the start.
        QTest::newRow("all, a region, then multiple") << QStringList{"All Regions", "Belgium", "Multiple Regions"}
                                                      << "-1" << "region : Multiple Regions" << 0;
        QTest::newRow("multiple, then a region") << QStringList{"Multiple Regions", "France"} << "fr"
                                                 << "region : France" << 1;
    }

    void regionChanges()
    {
        QFETCH(QStringList, choices);
        QFETCH(QString, region);
        QFETCH(QString, captionEnd);
        QFETCH(int, countryRows);
        for (const QString &c : choices)
            select(c);
        // "0" and "-1" parse as numbers and are used as they stand; a key such as "nl" does not
        // parse and is looked up in m_ids.
        bool number = false;
        const int expected = region.toInt(&number);
        QCOMPARE(form().Region(), number ? expected : int(m_ids.value(region)));
        QVERIFY2(form().windowTitle().endsWith(captionEnd), qPrintable(form().windowTitle()));
        // Exactly one region part must remain, so repeated changes replace it rather than append
        // to it.
        QCOMPARE(form().windowTitle().count(QStringLiteral("region :")), 1);
        QCOMPARE(md().dbCountry->rowCount(), countryRows);
        // No row in this table raises a prompt.
        QVERIFY(m_prompts.isEmpty());
    }

    // A name absent from jos_country gives one message and then a program exit with code 0, seen
    // here as the caught ProgramExit.
    void aRegionNoLongerThereEndsTheProgram()
    {
        int code = -1;
        try {
            select(QStringLiteral("Atlantis"));
        } catch (const platform::ProgramExit &e) {
            code = e.code;
        }
        QCOMPARE(code, 0);
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().kind, QStringLiteral("message"));
        QCOMPARE(m_prompts.first().text, QStringLiteral("Selected Country not found, please contact support"));
    }

    void customerModeLoadsTheCustomersPictures()
    {
        // This fixture, built from a settings text, replaces the one made in init. In customer
        // mode the selector label and the not-found message say Customer.
        m_fixture = std::make_unique<testing::MainFormFixture>("CustomerMode=true\n");
        QCOMPARE(form().RegionLabel()->text(), QStringLiteral("Customer :"));
        form().setWindowTitle(QStringLiteral("Shop User  : Ada      customer : All Customers"));
        app::PictureButton *shop = form().pictureButton(QStringLiteral("btnShop"));
        QVERIFY(shop->picture().isNull());

        select(QStringLiteral("Netherlands"));  // its parameters row holds no pictures
        QCOMPARE(form().Region(), int(m_ids["nl"]));
        QVERIFY(shop->picture().isNull());
        // With no picture loaded, the Shop caption stays; once Belgium's picture loads, the
        // caption is emptied.
        QCOMPARE(shop->text(), QStringLiteral("Shop"));

        select(QStringLiteral("Belgium"));
        // Only the customer part of the caption changes, from All Customers to the chosen name.
        QCOMPARE(form().windowTitle(), QStringLiteral("Shop User  : Ada      customer : Belgium"));
        QVERIFY(!shop->picture().isNull());
        QVERIFY(shop->text().isEmpty());

        select(QStringLiteral("France"));  // no parameters row: the pictures stay
        QVERIFY(!shop->picture().isNull());

        int code = -1;
        try {
            select(QStringLiteral("Atlantis"));
        } catch (const platform::ProgramExit &e) {
            code = e.code;
        }
        QCOMPARE(code, 0);
        QCOMPARE(m_prompts.last().text, QStringLiteral("Selected Customer not found, please contact support"));
    }

    void usersTabOfACustomerEditionNamesCustomers()
    {
        m_fixture = std::make_unique<testing::MainFormFixture>("CustomerAdministration=true\n");
        // The real users screen is needed here, so the recording factories are reset before the
        // command and put back afterwards for the tests that follow.
        app::resetScreenOpeners();
        form().command(QStringLiteral("Users1"))->trigger();
        useRecordingFrames();
        QCOMPARE(form().tabCount(), 1);
        const auto *users = form().PageControl()->widget(0)->findChild<admin::TfrmUsers *>();
        QVERIFY(users);
        // With customer administration on, the users screen names its region button and label in
        // customer words.
        QCOMPARE(users->findChild<QPushButton *>(QStringLiteral("btnRegion"))->text(),
                 QStringLiteral("Change Customer"));
        QCOMPARE(users->findChild<QLabel *>(QStringLiteral("lblRegions"))->text(),
                 QStringLiteral("Additional Customers"));
    }

    // With one selector entry, Createnew1 takes that entry's region itself. The chooser is never
    // called, Region becomes Belgium's id, and the shopping cart tab opens.
    void shopWithOneEntryNeedsNoChooser()
    {
        form().RegionSelected()->addItem(QStringLiteral("Belgium"));
        form().setRegion(0);
        int chooser = 0;
        form().showRegionDialog = [&] { ++chooser; };
        form().command(QStringLiteral("Createnew1"))->trigger();
        QCOMPARE(chooser, 0);
        QCOMPARE(form().Region(), int(m_ids["be"]));
        QCOMPARE(form().PageControl()->tabText(0), QStringLiteral("&1 ShoppingCart"));
    }

    void exitAsksAboutTheCart_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("cartOpen");
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("closed");
        // The question is expected only when the administrator has an open cart holding lines.
        // Answer 1 keeps the form open; answer 0 lets it close.
        QTest::newRow("option 4, lines, No") << "ada" << true << 1 << 1 << true << false;
        QTest::newRow("option 4, lines, Yes") << "ada" << true << 2 << 0 << true << true;
        QTest::newRow("option 4, empty cart") << "ada" << true << 0 << 1 << false << true;
        QTest::newRow("option 4, shop never opened") << "ada" << false << 1 << 1 << false << true;
        QTest::newRow("no option 4") << "max" << true << 1 << 1 << false << true;
    }

    void exitAsksAboutTheCart()
    {
        QFETCH(QString, user);
        QFETCH(bool, cartOpen);
        QFETCH(int, lines);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, closed);
        loginAs(user);
        const qint64 userId = md().qryUsers->value(QStringLiteral("id")).toLongLong();
        // Earlier rows' lines are removed first, so the table holds exactly this row's lines for
        // this user.
        m_tdb->exec("DELETE FROM jos_qel_shoppingcart");
        for (int i = 0; i < lines; ++i)
            m_tdb->insert("jos_qel_shoppingcart", {{"user_id", userId}, {"sku", QStringLiteral("S%1").arg(i)},
                                                   {"quantity", 1}});
        // Closing first means the "shop never opened" row sees a closed dataset even though its
        // lines exist in the table.
        md().dbShoppingCart->close();
        if (cartOpen) {
            md().dbShoppingCart->setParam(QStringLiteral("user"), userId);
            md().dbShoppingCart->open();
        }
        m_answer = answer;
        // The form is shown so that isVisible afterwards tells whether Exit closed it.
        form().show();
        form().command(QStringLiteral("Exit1"))->trigger();
        QCOMPARE(!m_prompts.isEmpty(), asked);
        if (asked) {
            QCOMPARE(m_prompts.first().kind, QStringLiteral("question"));
            QCOMPARE(m_prompts.first().text,
                     QStringLiteral("There are still items in your shoppingcart, do you still wish to exit ?"));
            // The question's default is choice 1, the answer that keeps the program open.
            QCOMPARE(m_prompts.first().defaultChoice, 1);
        }
        QCOMPARE(!form().isVisible(), closed);
        // Closed again so the next row starts with a closed cart.
        md().dbShoppingCart->close();
    }

    void repairPricesAndContacts()
    {
        auto &t = *m_tdb;
        t.exec("DELETE FROM jos_vm_product_price");
        t.exec("DELETE FROM jos_vm_user_info");
        // Only the third product has a price. Deleting every other product leaves exactly two
        // without one, which the first prompt reports.
        const qint64 p1 = t.insert("jos_vm_product", {{"product_sku", "R1"}});
        const qint64 p2 = t.insert("jos_vm_product", {{"product_sku", "R2"}});
        const qint64 p3 = t.insert("jos_vm_product", {{"product_sku", "R3"}});
        t.insert("jos_vm_product_price", {{"product_id", p3}, {"product_price", 9.5}});
        t.exec("DELETE FROM jos_vm_product WHERE product_id NOT IN (?, ?, ?)", {p1, p2, p3});
        // Contacts are rebuilt from the trimmed first, middle and last names joined by single
        // spaces, as rows a and b show.
        t.insert("jos_vm_user_info", {{"user_info_id", "a"}, {"first_name", " Anna "}, {"middle_name", "van"},
                                      {"last_name", "Dam "}});
        t.insert("jos_vm_user_info", {{"user_info_id", "b"}, {"first_name", "Jan"}, {"middle_name", ""},
                                      {"last_name", " Peeters"}});
        t.insert("jos_vm_user_info", {{"user_info_id", "c"}, {"first_name", "Piet"}, {"last_name", QVariant()},
                                      {"middle_name", QVariant()}, {"kontakt", "as it was"}});
        t.insert("jos_vm_user_info", {{"user_info_id", "e"}, {"first_name", "Els"}, {"middle_name", " "},
                                      {"last_name", QVariant()}});
        const QString first32 = QString(32, QLatin1Char('F'));
        const QString last32 = QString(32, QLatin1Char('L'));
        t.insert("jos_vm_user_info", {{"user_info_id", "d"}, {"first_name", first32}, {"middle_name", "dede"},
                                      {"last_name", last32}});

        // The first run reports the prices it added in a plain message, then says contacts were
        // repopulated. The two added prices are 0, and the existing 9.5 is kept.
        form().command(QStringLiteral("RepopulateContacts1"))->trigger();
        QCOMPARE(m_prompts.size(), 2);
        QCOMPARE(m_prompts.at(0).kind, QStringLiteral("plain"));
        QCOMPARE(m_prompts.at(0).text, QStringLiteral("2 prijzen toegevoegd...."));
        QCOMPARE(m_prompts.at(1).text, QStringLiteral("Contacts are repopulated"));

        QCOMPARE(t.scalar("SELECT COUNT(*) FROM jos_vm_product_price WHERE product_price = 0").toInt(), 2);
        QCOMPARE(t.scalar("SELECT product_price FROM jos_vm_product_price WHERE product_id = ?", {p3}).toDouble(), 9.5);
        auto kontakt = [&](const char *id) {
            return t.scalar("SELECT kontakt FROM jos_vm_user_info WHERE user_info_id = ?", {id}).toString();
        };
        QCOMPARE(kontakt("a"), QStringLiteral("Anna van Dam"));
        QCOMPARE(kontakt("b"), QStringLiteral("Jan Peeters"));
        QCOMPARE(kontakt("c"), QStringLiteral("as it was"));  // no middle name at all: left alone
        QCOMPARE(kontakt("e"), QStringLiteral("Els"));  // a blank middle name and no last name: empty parts
        QCOMPARE(kontakt("d"), (first32 + " dede " + last32).left(60));  // 70 characters cut to the column

        // A second run finds every product priced, so only the contacts message appears.
        m_prompts.clear();
        form().command(QStringLiteral("RepopulateContacts1"))->trigger();
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.at(0).text, QStringLiteral("Contacts are repopulated"));
    }

    void productRequestsByRole_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("pending");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("manager without a request: the dialog") << "max" << false << true;
        QTest::newRow("manager with one pending: the list") << "max" << true << false;
        QTest::newRow("administrator: the list") << "ada" << false << false;
    }

    void productRequestsByRole()
    {
        QFETCH(QString, user);
        QFETCH(bool, pending);
        QFETCH(bool, dialog);
        loginAs(user);
        m_tdb->exec("DELETE FROM jos_qel_productrequests");
        // A request with status A always exists; one with status H is added only for pending rows.
        // The manager without a pending request gets the dialog; every other row opens the request
        // list as a tab with dbProductRequests open.
        m_tdb->insert("jos_qel_productrequests", {{"product_name", "Done"}, {"request_status", "A"},
                                                  {"request_user", md().qryUsers->value("id")}});
        if (pending)
            m_tdb->insert("jos_qel_productrequests", {{"product_name", "Open"}, {"request_status", "H"},
                                                      {"request_user", md().qryUsers->value("id")}});
        int dialogs = 0;
        // Replaced by a counter so no dialog is shown.
        form().newProductRequest = [&] { ++dialogs; };
        // The product menu calls the command directly; the hidden menu item works too.
        form().command(QStringLiteral("NewProductSKURequestsandstatuses1"))->trigger();
        QCOMPARE(dialogs, dialog ? 1 : 0);
        QCOMPARE(form().tabCount(), dialog ? 0 : 1);
        if (!dialog) {
            QCOMPARE(form().PageControl()->tabText(0), QStringLiteral("&1 ProductRequests"));
            QVERIFY(md().dbProductRequests->isOpen());
        }
    }

    void productsAreRestrictedForLimitedShoppers()
    {
        loginAs(QStringLiteral("lin"));
        int menus = 0;
        // Replaced by a counter that stays 0: the limited shopper gets the refusal message before
        // any menu.
        form().chooseProductOption = [&] { return ++menus; };
        form().pictureButton(QStringLiteral("btnProducts"))->click();
        QCOMPARE(menus, 0);
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().text, QStringLiteral("Sorry, restricted area."));
    }

    void externalStock_data()
    {
        QTest::addColumn<QString>("region");
        QTest::addColumn<int>("expected");
        QTest::newRow("outside warehouse") << "nl" << 1;
        QTest::newRow("own warehouse") << "be" << 0;
        QTest::newRow("no such region") << "none" << 0;
    }

    void externalStock()
    {
        QFETCH(QString, region);
        QFETCH(int, expected);
        // 99999 is taken as an id that no country row has; it gives 0, like a country without
        // external stock.
        const int id = region == u"none" ? 99999 : int(m_ids.value(region));
        // Static, and returns 1 only for the country inserted with external_stock 1.
        QCOMPARE(TMainForm::CheckExternalStock(id), expected);
    }

    // Last: it removes an optional table.
    void specialTablesWithoutTheirTable()
    {
        // With the table gone, the SKU conversion command opens no tab and shows a plain message
        // instead.
        m_tdb->exec("DROP TABLE jos_qel_skuconversie");
        form().command(QStringLiteral("SKUconversionlist1"))->trigger();
        QCOMPARE(form().tabCount(), 0);
        QCOMPARE(m_prompts.size(), 1);
        QCOMPARE(m_prompts.first().kind, QStringLiteral("plain"));
        QCOMPARE(m_prompts.first().text, QStringLiteral("Deze shop heeft (nog) geen SKU conversie tabel."));
    }
};

QTEST_MAIN(TestMainFormData)
#include "tst_mainformdata.moc"
