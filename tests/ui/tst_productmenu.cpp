/*
 * Tests the product menu. productMenuResult maps modal results to choice numbers, and
 * ChooseProductOption is driven both through a scripted answerer and through real key presses on
 * the modal menu. TdlgProductOptions is checked for its layout, its theme and its requests button.
 * That button shows only when the edition flag is set and the role exactly equals one of four
 * texts; the requests are counted only for the "Shopper Requests" role. The session test builds
 * ProductMenuInput::fromSession on a seeded database that is created once and shared by its rows.
 */
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "support/TestTheme.h"
#include "ui/common/CurrentTheme.h"
#include "ui/common/GradientPanel.h"
#include "ui/common/ProductMenu.h"

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

using testing::testTheme;

// The requests caption when the user has pending requests; NewRequest is the caption otherwise.
const QString Requests = QStringLiteral("New Product (SKU) requests and statuses");
const QString NewRequest = QStringLiteral("New Product (SKU) Request");

} // namespace

/// The product menu: its buttons, their answers, and the requests button by
/// edition, role and pending requests.
class TestProductMenu : public QObject
{
    Q_OBJECT

private:
    // One tenant for the session rows; each row starts without requests.
    std::unique_ptr<testing::TestDatabase> m_tdb;
    // Ids of the seeded users by name, filled together with m_tdb.
    QHash<QString, qint64> m_users;

private slots:
    void init() { ui::setCurrentTheme(testTheme()); }
    // Drops the scripted answerer, whose lambda captures a finished test's locals.
    void cleanup() { platform::setAnswerer({}); }

    void modalResultsMapToChoices_data()
    {
        QTest::addColumn<int>("modalResult");
        QTest::addColumn<int>("choice");
        QTest::newRow("product details") << 1 << 1;
        // Modal results are not in choice order: ranking closes with 2 and gives 3, stock closes
        // with 3 and gives 2; 0 and any unknown result give 0.
        QTest::newRow("ranking closes with 2") << 2 << 3;
        QTest::newRow("stock report closes with 3") << 3 << 2;
        QTest::newRow("back") << 4 << 0;
        QTest::newRow("product-order detail") << 5 << 4;
        QTest::newRow("requests") << 6 << 5;
        QTest::newRow("closed otherwise") << 0 << 0;
        QTest::newRow("unknown") << 7 << 0;
    }
    void modalResultsMapToChoices()
    {
        QFETCH(int, modalResult);
        QTEST(ui::productMenuResult(modalResult), "choice");
    }

    void eachButtonGivesItsChoice_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("choice");
        QTest::addColumn<int>("commandRuns");
        QTest::newRow("Product Details") << 0 << "Product Details" << 1 << 0;
        QTest::newRow("Stock Report") << 1 << "Stock Report" << 2 << 0;
        QTest::newRow("Product Ranking Report") << 2 << "Product Ranking Report" << 3 << 0;
        QTest::newRow("Product-Order Detail Report") << 3 << "Product-Order Detail Report" << 4 << 0;
        // Only the requests button runs productRequestCommand, once, and it still returns choice
        // 5.
        QTest::newRow("requests") << 4 << Requests << 5 << 1;
        QTest::newRow("Back (F5)") << 5 << "Back (F5)" << 0 << 0;
        // An answer of -1 means the menu was closed without a button, giving choice 0.
        QTest::newRow("closed") << -1 << QString() << 0 << 0;
    }
    void eachButtonGivesItsChoice()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(int, choice);
        QFETCH(int, commandRuns);
        int runs = 0;
        ui::ProductMenuInput in;
        in.productRequestsInMenu = true;
        in.role = QStringLiteral("Manager");
        in.productRequestCommand = [&] { ++runs; };
        QList<platform::Prompt> seen;
        platform::setAnswerer([&](const platform::Prompt &p) {
            seen << p;
            return index;
        });
        QCOMPARE(ui::ChooseProductOption(nullptr, in), choice);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].kind, QStringLiteral("productMenu"));
        QCOMPARE(seen[0].choices.size(), 6);
        // The answer is the button's position in the six-caption list.
        if (index >= 0)
            QCOMPARE(seen[0].choices[index], caption);
        QCOMPARE(runs, commandRuns);
    }

    void keysOnTheMenu_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("choice");
        QTest::newRow("Escape") << int(Qt::Key_Escape) << 0;
        QTest::newRow("F5") << int(Qt::Key_F5) << 0;
        QTest::newRow("Enter on the focused first button") << int(Qt::Key_Return) << 1;
    }
    void keysOnTheMenu()
    {
        QFETCH(int, key);
        QFETCH(int, choice);
        QWidget owner;
        owner.resize(800, 600);
        owner.show();
        testing::ModalGuard guard;
        bool closedByKey = false;
        // A zero-delay timer runs once the menu's modal loop has started, so it finds the menu as
        // the active modal widget.
        QTimer::singleShot(0, this, [&] {
            QWidget *modal = QApplication::activeModalWidget();
            QVERIFY(modal);
            modal->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(modal));
            QVERIFY(modal->focusWidget());
            // The first button has focus, so Return presses it and gives choice 1.
            QCOMPARE(modal->focusWidget()->objectName(), QStringLiteral("btnProducts"));
            QTest::keyClick(modal->focusWidget(), Qt::Key(key));
            closedByKey = !modal->isVisible();
            if (!closedByKey)
                modal->close();  // the key failed: end the menu rather than hang
        });
        // A default input: no requests button.
        QCOMPARE(ui::ChooseProductOption(&owner, ui::ProductMenuInput{}), choice);
        QVERIFY(closedByKey);
    }

    void requestsButtonByEditionAndRole_data()
    {
        QTest::addColumn<bool>("inMenu");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("shown");
        QTest::newRow("Manager") << true << "Manager" << true;
        QTest::newRow("Kesto Management") << true << "Kesto Management" << true;
        QTest::newRow("Shop Administrator") << true << "Shop Administrator" << true;
        QTest::newRow("Shopper Requests") << true << "Shopper Requests" << true;
        // The role must equal one of the four texts; "Region Manager" contains "Manager" but does
        // not show the button.
        QTest::newRow("Region Manager: the whole text counts") << true << "Region Manager" << false;
        QTest::newRow("Shopper") << true << "Shopper" << false;
        QTest::newRow("other edition, Manager") << false << "Manager" << false;
        QTest::newRow("other edition, Shopper Requests") << false << "Shopper Requests" << false;
    }
    void requestsButtonByEditionAndRole()
    {
        QFETCH(bool, inMenu);
        QFETCH(QString, role);
        QFETCH(bool, shown);
        int counted = 0;
        ui::ProductMenuInput in;
        in.productRequestsInMenu = inMenu;
        in.role = role;
        in.pendingRequests = [&] {
            ++counted;
            return 1;
        };
        ui::TdlgProductOptions dialog(nullptr, in, testTheme());
        QCOMPARE(!dialog.btnProductRequests->isHidden(), shown);
        // The dialog grows from 374 to 560 pixels tall when the requests button shows, and keeps a
        // width of 436.
        QCOMPARE(dialog.height(), shown ? 560 : 374);
        QCOMPARE(dialog.width(), 436);
        QCOMPARE(dialog.visibleButtons().size(), shown ? 6 : 5);
        // Only a "Shopper Requests" user's requests are counted.
        QCOMPARE(counted, shown && role == QLatin1String("Shopper Requests") ? 1 : 0);
        // Every visible button must lie inside the dialog in both heights.
        for (QPushButton *b : dialog.visibleButtons())
            QVERIFY(dialog.rect().contains(b->geometry()));
    }

    void reservationsCaption_data()
    {
        QTest::addColumn<bool>("reservations");
        QTest::addColumn<QString>("caption");
        // The row names are the stored flag letters; the boolean picks the caption with
        // "/Reservation".
        QTest::newRow("J") << true << "Product-Order/Reservation Detail Report";
        QTest::newRow("N") << false << "Product-Order Detail Report";
    }
    void reservationsCaption()
    {
        QFETCH(bool, reservations);
        ui::ProductMenuInput in;
        in.reservations = reservations;
        ui::TdlgProductOptions dialog(nullptr, in, testTheme());
        QTEST(dialog.btnProductOrderDetail->text(), "caption");
    }

    void takesTheTheme()
    {
        ui::ProductMenuInput in;
        in.productRequestsInMenu = true;
        in.role = QStringLiteral("Manager");
        ui::TdlgProductOptions dialog(nullptr, in, testTheme());
        QCOMPARE(dialog.Panel->startColor(), QColor("#101010"));
        QCOMPARE(dialog.Panel->stopColor(), QColor("#202020"));
        for (QPushButton *b : dialog.visibleButtons()) {
            QCOMPARE(b->palette().color(QPalette::Button), QColor("#404337"));
            QCOMPARE(b->font().family(), QStringLiteral("Arial"));
        }
        // The buttons keep fixed sizes under the theme.
        QCOMPARE(dialog.btnProducts->size(), QSize(385, 49));
        QCOMPARE(dialog.cxButton2->size(), QSize(75, 25));
    }

    /// The session's own values on a real tenant: the parameters row, the
    /// logged-in user and his requests, counted by letter case.
    void requestCaptionFromTheSession_data()
    {
        QTest::addColumn<QStringList>("ownStatuses");
        QTest::addColumn<QStringList>("otherStatuses");
        QTest::addColumn<QString>("caption");
        // Only the user's own "H" and "R" requests make the caption Requests. "T" and "G" do not
        // count, nor do the lower-case letters or another user's requests.
        QTest::newRow("one on hold") << QStringList{"H"} << QStringList{} << Requests;
        QTest::newRow("one requested") << QStringList{"R", "T"} << QStringList{} << Requests;
        QTest::newRow("none") << QStringList{} << QStringList{} << NewRequest;
        QTest::newRow("only handled ones") << QStringList{"T", "G"} << QStringList{} << NewRequest;
        QTest::newRow("lower case is another status") << QStringList{"h", "r"} << QStringList{} << NewRequest;
        QTest::newRow("someone else's") << QStringList{} << QStringList{"H", "R"} << NewRequest;
    }
    void requestCaptionFromTheSession()
    {
        QFETCH(QStringList, ownStatuses);
        QFETCH(QStringList, otherStatuses);
        QFETCH(QString, caption);
        // The tenant and both users are created on the first row and reused by later rows.
        if (!m_tdb) {
            m_tdb = std::make_unique<testing::TestDatabase>();
            OVREL_REQUIRE_DB(*m_tdb);
            const qint64 region = m_tdb->insert("jos_country", {{"country_name", "Belgium"}});
            m_tdb->insert("jos_qel_parameters", {{"ID", region}, {"klantNaam", "Shop"}, {"Reservations", "J"}});
            for (const char *name : {"sara", "tom"})
                m_users[name] = m_tdb->insert("jos_users", {{"name", name}, {"username", name},
                                                            {"function", "Shopper Requests"}, {"country_id", region}});
        }
        testing::TestDatabase &tdb = *m_tdb;
        // Checked again on every row, because later rows skip the creation block above.
        OVREL_REQUIRE_DB(tdb);
        const qint64 me = m_users["sara"];
        const qint64 other = m_users["tom"];
        // An empty result means the delete succeeded; clearing the requests lets each row see only
        // the rows it inserts.
        QCOMPARE(tdb.exec(QStringLiteral("DELETE FROM jos_qel_productrequests")), QString());
        for (const QString &s : ownStatuses)
            tdb.insert("jos_qel_productrequests", {{"product_name", "Mine"}, {"request_user", me}, {"request_status", s}});
        for (const QString &s : otherStatuses)
            tdb.insert("jos_qel_productrequests", {{"product_name", "His"}, {"request_user", other}, {"request_status", s}});

        data::TMainData mainData;
        QVERIFY(testing::connectTo(*mainData.MyConnection, tdb));
        // Logs in as sara by selecting her user row, which fromSession then reads.
        mainData.qryUsers->setParamAndRequery(QStringLiteral("username"), QStringLiteral("sara"));
        mainData.dbParameters->open();

        const ui::ProductMenuInput in = ui::ProductMenuInput::fromSession(mainData, true);
        // The role comes from the user row and the reservations flag from the parameters row,
        // where it is "J".
        QCOMPARE(in.role, QStringLiteral("Shopper Requests"));
        QVERIFY(in.reservations);
        QList<platform::Prompt> seen;
        platform::setAnswerer([&](const platform::Prompt &p) {
            seen << p;
            // -1 closes the menu, so the choice is 0 while the prompt still carries the captions.
            return -1;
        });
        QCOMPARE(ui::ChooseProductOption(nullptr, in), 0);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].choices,
                 (QStringList{"Product Details", "Stock Report", "Product Ranking Report",
                              "Product-Order/Reservation Detail Report", caption, "Back (F5)"}));

        // Counted afresh each time the menu opens.
        if (caption == NewRequest) {
            // A pending request added after the first menu must turn the caption of a newly built
            // dialog into Requests.
            tdb.insert("jos_qel_productrequests", {{"product_name", "New"}, {"request_user", me}, {"request_status", "R"}});
            ui::TdlgProductOptions again(nullptr, in, testTheme());
            QCOMPARE(again.btnProductRequests->text(), Requests);
        }
    }
};

// QTEST_MAIN creates the application that the modal menu and key presses need.
QTEST_MAIN(TestProductMenu)
#include "tst_productmenu.moc"
