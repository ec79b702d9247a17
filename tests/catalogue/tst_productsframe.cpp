/*
 * Drives the products tab (TfrmProducts) against a seeded test database and checks its list,
 * status grid, details, thumbnail and buttons for each user role and session setting. Fixture
 * seeds regions, parameters, categories, users and products. It also routes every platform prompt
 * through an answerer that records the prompt and answers questions from a chosen value. Each test
 * builds the frame on the fixture's TMainData, may set a ProductsSession and dialog hooks, then
 * shows the frame and calls Initialize before acting; searches are waited out through Timer1 and
 * the SKU follow through FollowTimer. Round trips are counted as the connection's statements minus
 * its prepared statements, and DrawLog records what each paint of the list grid saw.
 */
#include "catalogue/ProductsFrame.h"
#include "catalogue/ProductsModels.h"
#include "data/LocalTime.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

using catalogue::ProductListModel;
using catalogue::PublishedStatusModel;
using catalogue::TfrmProducts;

namespace {

/// Regions Belgium (1), Austria (2), Canada (3) and Denmark (4, without a
/// category); a category "Fruit" in the first three. The users: one per
/// role, logged in with logIn. Every prompt is recorded; questions get
/// the answer in `answer` (0 Yes, 1 No).
struct Fixture {
    // Owns the test database; it is built in the constructor, so it exists even when setUp later
    // returns false.
    std::unique_ptr<testing::TestDatabase> tdb;
    // Created only in setUp once the database is valid; every test builds its frame on *md, so
    // setUp must run before anything else.
    std::unique_ptr<data::TMainData> md;
    // Every prompt in arrival order, questions and messages alike; tests clear it between steps so
    // that they compare only the new prompts.
    QList<platform::Prompt> prompts;
    // Returned for questions only, while other prompt kinds always get 0; tests switch it between
    // clicks, for example 1 to refuse and then 0 to accept.
    int answer = 0;

    explicit Fixture(testing::TestDatabase::Options options = {})
        : tdb(std::make_unique<testing::TestDatabase>(options))
    {
    }

    // The answerer lambda captures this, so it is reset here to keep a later prompt from reaching
    // a destroyed fixture.
    ~Fixture() { platform::setAnswerer({}); }

    bool setUp()
    {
        // An invalid database ends setUp with false before anything else is made; every test wraps
        // setUp in QVERIFY.
        if (!tdb->isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        // The main data's connection is pointed at the test database; the frame's queries all run
        // through it.
        if (!testing::connectTo(*md->MyConnection, *tdb))
            return false;
        const QList<std::pair<int, QString>> regions = {
            {1, QStringLiteral("Belgium")}, {2, QStringLiteral("Austria")},
            {3, QStringLiteral("Canada")}, {4, QStringLiteral("Denmark")}};
        // Each region gets a country row whose number equals its id, plus a parameter row of
        // captions: Vrijveld2 keeps its trailing space and Vrijveld3 is only blanks, which later
        // checks expect to give no caption.
        for (const auto &[id, name] : regions) {
            tdb->insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                        {QStringLiteral("country_name"), name},
                                                        {QStringLiteral("country_nummer"), id}});
            tdb->insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), id},
                                                               {QStringLiteral("Vrijveld2"), QStringLiteral("Colour ")},
                                                               {QStringLiteral("Vrijveld3"), QStringLiteral("  ")},
                                                               {QStringLiteral("AdminVeld1"), QStringLiteral("Buyer")},
                                                               {QStringLiteral("Reservations"), QStringLiteral("J")}});
            // Denmark (4) gets no Fruit category, so fruit.value(4) yields 0 and publishing there
            // must be refused.
            if (id != 4)
                fruit.insert(id, int(tdb->insert(QStringLiteral("jos_vm_category"),
                                                 {{QStringLiteral("category_name"), QStringLiteral("Fruit")},
                                                  {QStringLiteral("country_id"), id},
                                                  {QStringLiteral("list_order"), 1}})));
        }
        // The parameters are opened only after their rows are inserted, so the captions are read.
        md->dbParameters->open();
        // The returned int is the chosen option; only a prompt whose kind is "question" gets the
        // test's answer.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return p.kind == QLatin1String("question") ? answer : 0;
        });
        return true;
    }

    // Filled by setUp for regions 1 to 3 only.
    QHash<int, int> fruit;  // region -> category id

    // Inserts one user row for a role, with its home region, its more_country and view_country
    // texts and its opties flags; staff roles use home 0, while region roles pass their own home
    // or more text.
    void addUser(const QString &login, const QString &role, int home, const QString &more = QStringLiteral("0"),
                 const QString &view = QString(), const QString &opties = QStringLiteral("0100000000"))
    {
        tdb->insert(QStringLiteral("jos_users"),
                    {{QStringLiteral("username"), login}, {QStringLiteral("name"), login},
                     {QStringLiteral("function"), role}, {QStringLiteral("usertype"), QStringLiteral("Registered")},
                     {QStringLiteral("country_id"), home}, {QStringLiteral("more_country"), more},
                     {QStringLiteral("view_country"), view}, {QStringLiteral("opties"), opties},
                     {QStringLiteral("catagory_id"), 0}});
    }

    // Logging in is a requery of qryUsers on the username; the role read from it drives the frame,
    // so this precedes Initialize in every test.
    void logIn(const QString &login) { md->qryUsers->setParamAndRequery(QStringLiteral("username"), login); }

    // more is taken by value and filled with the fixed columns, which overwrite any same keys the
    // caller gave.
    int addProduct(const QString &sku, const QString &name, int region, const QString &publish = QStringLiteral("Y"),
                   bool active = true, QVariantMap more = {})
    {
        more.insert(QStringLiteral("product_sku"), sku);
        more.insert(QStringLiteral("product_name"), name);
        more.insert(QStringLiteral("country_id"), region);
        more.insert(QStringLiteral("product_publish"), publish);
        more.insert(QStringLiteral("active"), active ? 1 : 0);
        // The id returned by the insert keys the price row and any category link.
        const int id = int(tdb->insert(QStringLiteral("jos_vm_product"), more));
        // Every product gets the price 1234.5, which the details show as "€ 1,234.50".
        tdb->insert(QStringLiteral("jos_vm_product_price"),
                    {{QStringLiteral("product_id"), id}, {QStringLiteral("product_price"), 1234.5}});
        return id;
    }

    // Links a product to its region's Fruit category; for a region without one, the category id
    // comes out as 0.
    void linkFruit(int productId, int region)
    {
        tdb->insert(QStringLiteral("jos_vm_product_category_xref"),
                    {{QStringLiteral("category_id"), fruit.value(region)}, {QStringLiteral("product_id"), productId},
                     {QStringLiteral("product_list"), 1}});
    }

    /// AB-100 in Belgium (published) and Canada (hidden); CD-200 in Austria;
    /// EF-300 inactive in Belgium; GH-400 in Belgium; AB-100 in Fruit.
    void addCatalogue()
    {
        // AB-100 exists twice: published in Belgium with stock 5 and 2 reserved, hidden in Canada
        // with stock 1. The differing Vrijveld2 values show which of the two rows the details
        // read.
        const int ab = addProduct(QStringLiteral("AB-100"), QStringLiteral("Red apple"), 1, QStringLiteral("Y"), true,
                                  {{QStringLiteral("product_in_stock"), 5}, {QStringLiteral("product_in_reservation"), 2},
                                   {QStringLiteral("Vrijveld2"), QStringLiteral("red")},
                                   {QStringLiteral("product_s_desc"), QStringLiteral("A red apple")}});
        linkFruit(ab, 1);
        addProduct(QStringLiteral("AB-100"), QStringLiteral("Red apple"), 3, QStringLiteral("N"), true,
                   {{QStringLiteral("product_in_stock"), 1}, {QStringLiteral("Vrijveld2"), QStringLiteral("crimson")}});
        addProduct(QStringLiteral("CD-200"), QStringLiteral("Green apple"), 2);
        // EF-300 is inactive, so it is listed only when inactive SKUs are included.
        addProduct(QStringLiteral("EF-300"), QStringLiteral("Old apple"), 1, QStringLiteral("Y"), false);
        addProduct(QStringLiteral("GH-400"), QStringLiteral("Plum"), 1);
    }

    // Reads the first column of the first row as an int; the tests use it on COUNT(*) and
    // single-value queries.
    int count(const QString &sql, const QVariantList &values = {}) const { return tdb->scalar(sql, values).toInt(); }

    // Collects the text of each recorded prompt of one kind, in the order it arrived.
    QStringList texts(const QString &kind) const
    {
        QStringList out;
        for (const platform::Prompt &p : prompts) {
            if (p.kind == kind)
                out << p.text;
        }
        return out;
    }
};

// Returns the SKU of each row of the frame's list model, top to bottom.
QStringList listed(const TfrmProducts &frame)
{
    QStringList skus;
    for (int row = 0; row < frame.listModel()->rowCount(); ++row)
        skus << frame.listModel()->skuAt(row);
    return skus;
}

/// The status grid as "region:published/stock/created", by region name.
QStringList statusTexts(const TfrmProducts &frame)
{
    // The first field is Y when published, N when the row exists but is hidden, and - when the
    // region has no row; Belgium with stock 5 and no created date, for example, gives
    // "Belgium:Y/5/".
    QStringList out;
    const PublishedStatusModel *m = frame.statusModel();
    for (int row = 0; row < m->rowCount(); ++row) {
        const auto &r = m->row(row);
        out << QStringLiteral("%1:%2/%3/%4")
                   .arg(r.countryName, r.published ? QStringLiteral("Y") : r.exists ? QStringLiteral("N")
                                                                                    : QStringLiteral("-"))
                   .arg(r.stock)
                   .arg(r.createdText());
    }
    return out;
}

QModelIndex publishedCell(const TfrmProducts &frame, int region)
{
    // The cell in the published column of a region id's row, which is the cell GridViewCellClick
    // acts on.
    return frame.statusModel()->index(frame.statusModel()->rowOfRegion(region), PublishedStatusModel::PublishedColumn);
}

/// Types into the search box and waits for the timer's one search.
void search(TfrmProducts &frame, const QString &text)
{
    // Clearing first makes the typed text the whole search; the wait on Timer1 covers the restart
    // that each keystroke causes.
    frame.SearchEdit->clear();
    QTest::keyClicks(frame.SearchEdit, text);
    QTRY_VERIFY(!frame.Timer1->isActive());
}

/// Each drawing of the list grid: its rows, the SKU the panel showed and
/// the round trips made by then; and how often the tab itself was drawn.
class DrawLog : public QObject
{
public:
    // One snapshot for each paint of the list grid's viewport.
    struct Draw {
        int rows = 0;
        int regions = 0;
        QString followed;
        qint64 trips = 0;
    };

    DrawLog(const TfrmProducts &frame, const data::Connection &connection)
        : m_frame(frame), m_connection(connection)
    {
        // Filters both the grid's viewport and lblStatus; a paint of the label is counted as a
        // draw of the whole tab.
        frame.ProductView->viewport()->installEventFilter(this);
        frame.lblStatus->installEventFilter(this);
    }

    // Round trips are statements executed minus statements only prepared, so preparing a query
    // does not count as one.
    qint64 trips() const { return m_connection.statementCount() - m_connection.preparedCount(); }

    QList<Draw> list;
    int tabDraws = 0;

    // Records without consuming: returning false lets every event go on to its widget.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        // A list snapshot holds the list and status row counts, the SKU followed by then and the
        // trips made so far.
        if (watched == m_frame.lblStatus)
            ++tabDraws;
        else
            list.append({m_frame.listModel()->rowCount(), m_frame.statusModel()->rowCount(), m_frame.followedSku(),
                         trips()});
        return false;
    }

private:
    // Held by reference, so the frame and the connection must outlive the log.
    const TfrmProducts &m_frame;
    const data::Connection &m_connection;
};

} // namespace

/// The products tab driven as its users drive it, on a real tenant.
class TestProductsFrame : public QObject
{
    Q_OBJECT

private slots:
    // Each _data slot feeds its rows to the test slot of the same name.
    void roleTable_data();
    void roleTable();
    void typingSearchesOncePerBurst();
    void statusFollowsTheFocusedSku();
    void thumbnailFitsItsBox_data();
    void thumbnailFitsItsBox();
    void statusColumnsStayInView_data();
    void statusColumnsStayInView();
    void publishHideAndCreate();
    void deactivateMovesTheFocus();
    void showInactiveToggle();
    void dialogsThroughTheirHooks();
    void transferToBoutique();
    void unreadableRegionsListNothing();
    void customerEditions_data();
    void customerEditions();
    void drawnWhileTheServerReads();
};

void TestProductsFrame::roleTable_data()
{
    // One row per role; the three lists are the SKUs listed at opening, after searching "apple"
    // and with Fruit chosen.
    QTest::addColumn<QString>("role");
    QTest::addColumn<int>("home");
    QTest::addColumn<QString>("more");
    QTest::addColumn<QString>("buttons");  // A block A, E edit, R rename, N new
    QTest::addColumn<QStringList>("opening");
    QTest::addColumn<QStringList>("afterSearch");  // "apple"
    QTest::addColumn<QStringList>("fruit");        // the category list
    QTest::addColumn<bool>("priceAndStock");

    // Staff roles see every active SKU once; AB-100 appears once though it has two region rows,
    // and inactive EF-300 stays out.
    const QStringList staff = {"AB-100", "CD-200", "GH-400"};
    const QStringList staffApple = {"AB-100", "CD-200"};
    const QStringList belgium = {"AB-100", "GH-400"};
    const QStringList ab = {"AB-100"};
    // A shopper at home in Belgium sees that region's published active SKUs, and "apple" or Fruit
    // leaves only AB-100; the NoStock row differs only in hiding price and stock.
    QTest::newRow("Shopper") << "Shopper" << 1 << "0" << "" << belgium << ab << ab << true;
    QTest::newRow("Shopper NoStock") << "Shopper NoStock" << 1 << "0" << "" << belgium << ab << ab << false;
    // AB-100 is hidden in Canada and nothing else is there, so a viewer of Canada lists nothing at
    // all.
    QTest::newRow("Viewer of a region where it is hidden") << "Viewer" << 3 << "0" << "" << QStringList{}
                                                           << QStringList{} << QStringList{} << true;
    // A region manager with home -1 and more "2" sees Austria's CD-200; it is not linked to Fruit,
    // so the category list is empty.
    QTest::newRow("Region Manager") << "Region Manager" << -1 << "2" << "" << QStringList{"CD-200"}
                                    << QStringList{"CD-200"} << QStringList{} << true;
    QTest::newRow("Warehouse Admin") << "Warehouse Admin" << 0 << "0" << "A" << staff << staffApple << ab << true;
    QTest::newRow("Manager of one region") << "Manager" << 1 << "0" << "AEN" << staff << staffApple << ab << true;
    QTest::newRow("Kesto Employee") << "Kesto Employee" << 0 << "0" << "AEN" << staff << staffApple << ab << true;
    QTest::newRow("Kesto Management") << "Kesto Management" << 0 << "0" << "AERN" << staff << staffApple << ab
                                      << true;
    QTest::newRow("Shop Administrator") << "Shop Administrator" << 0 << "0" << "AERN" << staff << staffApple << ab
                                        << true;
    // A role outside the listed ones gets the block and edit buttons only.
    QTest::newRow("other role") << "Auditor" << 0 << "0" << "AE" << staff << staffApple << ab << true;
}

void TestProductsFrame::roleTable()
{
    QFETCH(QString, role);
    QFETCH(int, home);
    QFETCH(QString, more);
    QFETCH(QString, buttons);
    QFETCH(QStringList, opening);
    QFETCH(QStringList, afterSearch);
    QFETCH(QStringList, fruit);
    QFETCH(bool, priceAndStock);

    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    f.addUser(QStringLiteral("u"), role, home, more);
    f.logIn(QStringLiteral("u"));

    // The user is logged in before the frame is initialized; the role decides everything checked
    // below.
    TfrmProducts frame(*f.md);
    catalogue::ProductsSession session;
    // With reserved stock shown, the reserved column stays visible for every role and the Boutique
    // button follows the edit right.
    session.showReservedStock = true;
    frame.setSession(session);
    // Only the edit hook is given, so new and rename stay disabled and edit is enabled whenever
    // the list has a SKU.
    frame.editProduct = [](const QString &, bool) { return false; };
    frame.show();
    frame.Initialize();
    // The tester checks the list model's consistency on every change for the rest of the test.
    QAbstractItemModelTester tester(frame.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    QCOMPARE(frame.btnNoLongerUsed->isVisibleTo(&frame), buttons.contains('A'));
    QCOMPARE(frame.btnDeActivate->isVisibleTo(&frame), buttons.contains('A'));
    QCOMPARE(frame.btnEdit->isVisibleTo(&frame), buttons.contains('E'));
    QCOMPARE(frame.btnReservations->isVisibleTo(&frame), buttons.contains('E'));
    // The inactive column is shown exactly where editing is allowed.
    QCOMPARE(!frame.ProductView->isColumnHidden(ProductListModel::InactiveColumn), buttons.contains('E'));
    QCOMPARE(frame.btnChangeSKU->isVisibleTo(&frame), buttons.contains('R'));
    QCOMPARE(frame.btnNew->isVisibleTo(&frame), buttons.contains('N'));
    QCOMPARE(frame.btnBoutique->isVisibleTo(&frame), buttons.contains('E'));  // with ShowReservedStock
    // Only the dialogs that are given can be opened.
    QCOMPARE(frame.btnEdit->isEnabled(), !opening.isEmpty());
    QVERIFY(!frame.btnNew->isEnabled());
    QVERIFY(!frame.btnChangeSKU->isEnabled());

    QCOMPARE(listed(frame), opening);
    search(frame, QStringLiteral("apple"));
    QCOMPARE(listed(frame), afterSearch);

    // Choosing the category keeps the role's conditions too.
    QCOMPARE(frame.CategoryEdit->itemText(0), QStringLiteral("All Categories"));
    frame.CategoryEdit->setCurrentText(QStringLiteral("Fruit"));
    QTRY_VERIFY(!frame.Timer1->isActive());
    QCOMPARE(listed(frame), fruit);

    // Without price and stock, the price has no caption and the stock column is hidden; the
    // reserved column is visible for every role.
    QCOMPARE(frame.detailsModel()->captionOf(QStringLiteral("product_price")).isEmpty(), !priceAndStock);
    QCOMPARE(frame.GridView->isColumnHidden(PublishedStatusModel::StockColumn), !priceAndStock);
    QVERIFY(!frame.GridView->isColumnHidden(PublishedStatusModel::ReservedColumn));
}

void TestProductsFrame::typingSearchesOncePerBurst()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    f.logIn(QStringLiteral("admin"));
    TfrmProducts frame(*f.md);
    frame.show();
    frame.Initialize();
    QAbstractItemModelTester tester(frame.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The counters are read before typing, so the later deltas cover only this search.
    const qint64 before = f.md->MyConnection->statementCount();
    const qint64 preparedBefore = f.md->MyConnection->preparedCount();
    // Two spaces sit between the words, and "red  app" still has to find "Red apple".
    QTest::keyClicks(frame.SearchEdit, QStringLiteral("red  app"));
    QVERIFY(frame.Timer1->isActive());
    QCOMPARE(f.md->MyConnection->statementCount(), before);  // nothing per keystroke
    QTRY_VERIFY(!frame.Timer1->isActive());
    // The list once, and at once the focused SKU's rows (its picture was
    // read at the opening).
    QVERIFY(!frame.FollowTimer->isActive());
    // Prepared statements are subtracted as in DrawLog::trips, so 2 means the list read plus the
    // focused SKU's rows.
    QCOMPARE(f.md->MyConnection->statementCount() - before - (f.md->MyConnection->preparedCount() - preparedBefore),
             2);
    QCOMPARE(frame.followedSku(), QStringLiteral("AB-100"));
    QCOMPARE(listed(frame), QStringList{"AB-100"});

    // The clear button empties the box: all active SKUs again.
    frame.SearchEdit->clear();
    // Clearing the box also goes through Timer1 before the list is read again.
    QTRY_VERIFY(!frame.Timer1->isActive());
    QCOMPARE(listed(frame), (QStringList{"AB-100", "CD-200", "GH-400"}));

    // "Next" and "Previous" move through the full list, reading nothing.
    QCOMPARE(frame.focusedSku(), QStringLiteral("AB-100"));
    const qint64 beforeNext = f.md->MyConnection->statementCount();
    // AB-100, then CD-200, then GH-400, then back to CD-200 at row 1; the statement count must not
    // move.
    QTest::mouseClick(frame.Next, Qt::LeftButton);
    QTest::mouseClick(frame.Next, Qt::LeftButton);
    QTest::mouseClick(frame.Previous, Qt::LeftButton);
    QCOMPARE(frame.focusedSku(), QStringLiteral("CD-200"));
    QCOMPARE(frame.ProductView->currentIndex().row(), 1);
    QCOMPARE(f.md->MyConnection->statementCount(), beforeNext);
}

void TestProductsFrame::statusFollowsTheFocusedSku()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    // The created time is built from local time through data::localUnixTime, and the grid is
    // expected to show that same local day.
    const qint64 created = data::localUnixTime(QDateTime(QDate(2024, 3, 5), QTime(23, 30)));
    QVERIFY(f.tdb->exec(QStringLiteral("UPDATE jos_vm_product SET cdate = ? WHERE product_sku = 'AB-100'"), {created})
                .isEmpty());
    f.addUser(QStringLiteral("kesto"), QStringLiteral("Kesto Employee"), 0, QStringLiteral("0"), QString(),
              QStringLiteral("0100001000"));  // option 7: inactive SKUs listed
    f.logIn(QStringLiteral("kesto"));
    TfrmProducts frame(*f.md);
    catalogue::ProductsSession session;
    // The session's placeholder pixmap is shown while a SKU has no picture row; Thumbnail's
    // placeholderShown property tells which is shown.
    session.placeholder = QPixmap(20, 20);
    session.placeholder.fill(Qt::red);
    frame.setSession(session);
    frame.show();
    frame.Initialize();
    QAbstractItemModelTester statusTester(frame.statusModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QAbstractItemModelTester detailsTester(frame.detailsModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // With inactive SKUs listed from the start, the toggle offers to exclude them.
    QCOMPARE(frame.btnNoLongerUsed->text(), QStringLiteral("Exclude Inactive Products"));
    QCOMPARE(listed(frame), (QStringList{"AB-100", "CD-200", "EF-300", "GH-400"}));
    // Published in Belgium, hidden in Canada, absent from Austria and Denmark.
    QCOMPARE(statusTexts(frame), (QStringList{"Austria:-/0/", "Belgium:Y/5/05-Mar-2024", "Canada:N/1/05-Mar-2024",
                                              "Denmark:-/0/"}));
    // Row 1 is Belgium in name order: 5 in stock plus 2 reserved gives the total of 7.
    QCOMPARE(frame.statusModel()->row(1).reserved, 2);
    QCOMPARE(frame.statusModel()->row(1).totalStock, 7);
    QCOMPARE(frame.btnDeActivate->text(), QStringLiteral("DeActivate Product"));
    // AB-100 has no picture row, so the placeholder shows.
    QVERIFY(frame.Thumbnail->property("placeholderShown").toBool());

    // The details: the row of the last region by id (Canada); captions from the parameters.
    QCOMPARE(frame.detailsModel()->textOf(QStringLiteral("Vrijveld2")), QStringLiteral("crimson"));
    // 1234.5 is shown with the euro sign, a thousands comma and two decimals; priceText gives the
    // same form for -0.5.
    QCOMPARE(frame.detailsModel()->textOf(QStringLiteral("product_price")), QStringLiteral("\u20AC 1,234.50"));
    QCOMPARE(frame.detailsModel()->captionOf(QStringLiteral("Vrijveld2")), QStringLiteral("Colour "));
    // The blank-only Vrijveld3 and the unset Vrijveld1 both give an empty caption, while Vrijveld2
    // keeps its trailing space.
    QCOMPARE(frame.detailsModel()->captionOf(QStringLiteral("Vrijveld3")), QString());
    QCOMPARE(frame.detailsModel()->captionOf(QStringLiteral("AdminVeld1")), QStringLiteral("Buyer"));
    QCOMPARE(frame.detailsModel()->captionOf(QStringLiteral("Vrijveld1")), QString());
    QCOMPARE(catalogue::ProductDetailsModel::priceText(-0.5), QStringLiteral("\u20AC -0.50"));

    // An inactive SKU listed beside active ones shows its rows; the cursor
    // is followed once it rests.
    f.tdb->insert(QStringLiteral("jos_qel_pictures"), {{QStringLiteral("sku"), QStringLiteral("EF-300")},
                                                       {QStringLiteral("picture"), QByteArray("not a picture")}});
    const qint64 before = f.md->MyConnection->statementCount();
    const qint64 preparedBefore = f.md->MyConnection->preparedCount();
    // Moving to row 2 (EF-300) changes the button text at once, while the reading waits for
    // FollowTimer.
    frame.ProductView->setCurrentIndex(frame.listModel()->index(2, 0));
    QCOMPARE(frame.btnDeActivate->text(), QStringLiteral("Activate Product"));
    QVERIFY(frame.FollowTimer->isActive());
    QTRY_VERIFY(!frame.FollowTimer->isActive());
    // One statement for the SKU's rows, one for its picture.
    QCOMPARE(f.md->MyConnection->statementCount() - before - (f.md->MyConnection->preparedCount() - preparedBefore),
             2);
    // EF-300 exists only in Belgium, with no stock and no created date, and that row is marked no
    // longer used.
    QCOMPARE(statusTexts(frame), (QStringList{"Austria:-/0/", "Belgium:Y/0/", "Canada:-/0/", "Denmark:-/0/"}));
    QVERIFY(frame.statusModel()->row(1).noLongerUsed);
    QCOMPARE(frame.detailsModel()->textOf(QStringLiteral("product_sku")), QStringLiteral("EF-300"));
    QVERIFY(!frame.Thumbnail->property("placeholderShown").toBool());
}

void TestProductsFrame::thumbnailFitsItsBox_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<QSize>("shown");
    // The 115-pixel box, the picture's shape kept; a small one is enlarged.
    QTest::newRow("wide JPEG") << QByteArray("JPG") << QSize(400, 200) << QSize(115, 57);
    QTest::newRow("small tall JPEG") << QByteArray("JPG") << QSize(50, 100) << QSize(57, 115);
    QTest::newRow("square PNG") << QByteArray("PNG") << QSize(300, 300) << QSize(115, 115);
}

void TestProductsFrame::thumbnailFitsItsBox()
{
    QFETCH(QByteArray, format);
    QFETCH(QSize, picture);
    QFETCH(QSize, shown);

    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    // A solid red image is saved in the row's format; the thumbnail's middle pixel must still be
    // red after scaling.
    QImage image(picture, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, format.constData()));
    f.tdb->insert(QStringLiteral("jos_qel_pictures"),
                  {{QStringLiteral("sku"), QStringLiteral("AB-100")}, {QStringLiteral("picture"), bytes}});
    f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    f.logIn(QStringLiteral("admin"));
    TfrmProducts frame(*f.md);
    frame.show();
    frame.Initialize();

    // Opening follows the first SKU, AB-100, and reads its picture without any click.
    QCOMPARE(frame.followedSku(), QStringLiteral("AB-100"));
    QVERIFY(!frame.Thumbnail->property("placeholderShown").toBool());
    const QPixmap thumbnail = frame.Thumbnail->pixmap();
    QCOMPARE(thumbnail.size(), shown);
    const QColor middle = thumbnail.toImage().pixelColor(shown.width() / 2, shown.height() / 2);
    QVERIFY2(middle.red() > 200 && middle.green() < 60 && middle.blue() < 60, qPrintable(middle.name()));
}

void TestProductsFrame::statusColumnsStayInView_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QSize>("tab");
    // The tab's room in a window of 1024 x 700 and of 1280 x 1024.
    const QString wide = QStringLiteral("W").repeated(25);  // the longest name a region takes
    QTest::newRow("ordinary name, small window") << QStringLiteral("Belgium") << QSize(1000, 560);
    QTest::newRow("25 wide letters, small window") << wide << QSize(1000, 560);
    QTest::newRow("25 wide letters, large window") << wide << QSize(1256, 880);
}

/// Every column of the status grid, the stock columns included, lies inside
/// the grid and the grid inside the tab; a region name too long for its
/// column is cut there and whole in its tool tip.
void TestProductsFrame::statusColumnsStayInView()
{
    QFETCH(QString, name);
    QFETCH(QSize, tab);

    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    // Belgium's name is replaced before the frame reads the regions.
    f.tdb->exec(QStringLiteral("UPDATE jos_country SET country_name = ? WHERE country_id = 1"), {name});
    f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    f.logIn(QStringLiteral("admin"));
    TfrmProducts frame(*f.md);
    catalogue::ProductsSession session;
    session.showReservedStock = true;
    frame.setSession(session);
    // The size is set before show so that the first layout uses it; the compare after Initialize
    // shows that loading rows did not grow the frame.
    frame.resize(tab);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    frame.Initialize();
    QCoreApplication::processEvents();
    QCOMPARE(frame.size(), tab);

    QTableView *grid = frame.GridView;
    // The grid's rectangle is mapped into frame coordinates so it can be checked against the
    // frame's own rectangle.
    const QRect inTab(grid->mapTo(&frame, QPoint(0, 0)), grid->size());
    QVERIFY2(frame.rect().contains(inTab), qPrintable(QStringLiteral("grid at %1,%2 %3x%4")
                                                          .arg(inTab.x()).arg(inTab.y()).arg(inTab.width()).arg(inTab.height())));
    for (int column = 0; column < PublishedStatusModel::ColumnCount; ++column) {
        if (grid->isColumnHidden(column))
            continue;
        // Each visible column must start at 0 or later and end within the viewport, so no column
        // needs scrolling to be seen; a failure names the column by its header.
        const int right = grid->columnViewportPosition(column) + grid->columnWidth(column);
        QVERIFY2(grid->columnViewportPosition(column) >= 0 && right <= grid->viewport()->width(),
                 qPrintable(grid->model()->headerData(column, Qt::Horizontal).toString()));
    }
    QVERIFY(!grid->isColumnHidden(PublishedStatusModel::ReservedColumn));
    QVERIFY(!grid->isColumnHidden(PublishedStatusModel::TotalStockColumn));

    const int row = frame.statusModel()->rowOfRegion(1);
    const QModelIndex region = frame.statusModel()->index(row, PublishedStatusModel::RegionColumn);
    // The tool tip carries the whole name even when the cell cuts it off.
    QCOMPARE(region.data(Qt::ToolTipRole).toString(), name);
    if (name.size() < 25)  // an ordinary name is never cut
        QVERIFY(grid->fontMetrics().horizontalAdvance(name) < grid->columnWidth(PublishedStatusModel::RegionColumn));
}

void TestProductsFrame::publishHideAndCreate()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    f.logIn(QStringLiteral("admin"));
    TfrmProducts frame(*f.md);
    frame.show();
    frame.Initialize();
    QCOMPARE(frame.focusedSku(), QStringLiteral("AB-100"));

    // Other columns, and "No", write nothing.
    frame.GridViewCellClick(frame.statusModel()->index(0, PublishedStatusModel::RegionColumn));
    QVERIFY(f.prompts.isEmpty());
    // Answering No (1) to the create question leaves AB-100 with its two rows.
    f.answer = 1;
    frame.GridViewCellClick(publishedCell(frame, 2));
    QCOMPARE(f.texts(QStringLiteral("question")),
             QStringList{"Do you want to Create and Publish this item in Austria ?"});
    // The question's default choice is No.
    QCOMPARE(f.prompts.last().defaultChoice, 1);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = 'AB-100'")), 2);

    f.answer = 0;
    f.prompts.clear();
    // With Yes given, Belgium is hidden, Canada published and Austria created and published; each
    // is asked once and no message follows.
    frame.GridViewCellClick(publishedCell(frame, 1));
    frame.GridViewCellClick(publishedCell(frame, 3));
    frame.GridViewCellClick(publishedCell(frame, 2));
    QCOMPARE(f.texts(QStringLiteral("question")),
             (QStringList{"Do you want to hide this item in Belgium ?", "Do you want to Publish this item in Canada ?",
                          "Do you want to Create and Publish this item in Austria ?"}));
    QCOMPARE(f.texts(QStringLiteral("message")), QStringList());
    // The new Austria row's created date is today, in C-locale day-month-year form; the older rows
    // have no date set in this test.
    const QString today = QLocale::c().toString(QDate::currentDate(), QStringLiteral("dd-MMM-yyyy"));
    QCOMPARE(statusTexts(frame), (QStringList{"Austria:Y/0/" + today, "Belgium:N/5/", "Canada:Y/1/", "Denmark:-/0/"}));
    // The created Austria row must have a price and a link to Austria's own Fruit category.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product p JOIN jos_vm_product_price pp "
                                    "ON pp.product_id = p.product_id JOIN jos_vm_product_category_xref x "
                                    "ON x.product_id = p.product_id WHERE p.product_sku = 'AB-100' AND p.country_id = 2 "
                                    "AND p.product_publish = 'Y' AND x.category_id = ?"),
                     {f.fruit.value(2)}),
             1);

    // A region without a category is refused before anything is written.
    f.prompts.clear();
    // Denmark has no category, so the refusal message names it and no product row is written for
    // region 4.
    frame.GridViewCellClick(publishedCell(frame, 4));
    QCOMPARE(f.texts(QStringLiteral("message")), QStringList{catalogue::noCategoryText(QStringLiteral("Denmark"))});
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE country_id = 4")), 0);

    // A role without "Edit" clicks without a question.
    Fixture g;
    QVERIFY(g.setUp());
    g.addCatalogue();
    g.addUser(QStringLiteral("wh"), QStringLiteral("Warehouse Admin"), 0);
    g.logIn(QStringLiteral("wh"));
    TfrmProducts warehouse(*g.md);
    // This frame is never shown; a click in the published column by a role without edit still
    // raises no question.
    warehouse.Initialize();
    warehouse.GridViewCellClick(publishedCell(warehouse, 1));
    QVERIFY(g.prompts.isEmpty());
}

void TestProductsFrame::deactivateMovesTheFocus()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    f.addUser(QStringLiteral("m"), QStringLiteral("Manager"), 0);
    f.logIn(QStringLiteral("m"));
    TfrmProducts frame(*f.md);
    frame.show();
    frame.Initialize();
    QAbstractItemModelTester tester(frame.listModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);

    // The focused SKU goes from the list; the next one takes the focus.
    QVERIFY(frame.focusSku(QStringLiteral("AB-100")));
    QCOMPARE(frame.btnDeActivate->text(), QStringLiteral("DeActivate Product"));
    QTest::mouseClick(frame.btnDeActivate, Qt::LeftButton);
    // Deactivating sets active = 0 on every region row of the SKU, here both AB-100 rows.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_sku = 'AB-100' AND active = 0")),
             2);
    QCOMPARE(listed(frame), (QStringList{"CD-200", "GH-400"}));
    QCOMPARE(frame.focusedSku(), QStringLiteral("CD-200"));
    QCOMPARE(frame.ProductView->currentIndex().row(), 0);

    // The last SKU gives the focus to the one before it.
    QVERIFY(frame.focusSku(QStringLiteral("GH-400")));
    QTest::mouseClick(frame.btnDeActivate, Qt::LeftButton);
    QCOMPARE(listed(frame), QStringList{"CD-200"});
    QCOMPARE(frame.focusedSku(), QStringLiteral("CD-200"));

    // Activating keeps the focus on the SKU.
    QTest::mouseClick(frame.btnNoLongerUsed, Qt::LeftButton);
    QTRY_VERIFY(!frame.Timer1->isActive());
    QVERIFY(frame.focusSku(QStringLiteral("EF-300")));
    QCOMPARE(frame.btnDeActivate->text(), QStringLiteral("Activate Product"));
    QTest::mouseClick(frame.btnDeActivate, Qt::LeftButton);
    QCOMPARE(frame.focusedSku(), QStringLiteral("EF-300"));
    QCOMPARE(frame.btnDeActivate->text(), QStringLiteral("DeActivate Product"));
    // EF-300's single row is active again, and no message was raised.
    QCOMPARE(f.count(QStringLiteral("SELECT active FROM jos_vm_product WHERE product_sku = 'EF-300'")), 1);
    QCOMPARE(f.texts(QStringLiteral("message")), QStringList());
}

void TestProductsFrame::showInactiveToggle()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    f.addUser(QStringLiteral("m"), QStringLiteral("Manager"), 0);
    f.logIn(QStringLiteral("m"));
    TfrmProducts frame(*f.md);
    frame.show();
    frame.Initialize();

    // The button text names the next action: include, and after a click, exclude.
    QCOMPARE(frame.btnNoLongerUsed->text(), QStringLiteral("Include InActive Products"));
    QCOMPARE(listed(frame), (QStringList{"AB-100", "CD-200", "GH-400"}));
    QTest::mouseClick(frame.btnNoLongerUsed, Qt::LeftButton);
    QCOMPARE(frame.btnNoLongerUsed->text(), QStringLiteral("Exclude InActive Products"));
    QCOMPARE(frame.btnDeActivate->text(), QStringLiteral("Activate Product"));
    QTRY_VERIFY(!frame.Timer1->isActive());
    QCOMPARE(listed(frame), (QStringList{"AB-100", "CD-200", "EF-300", "GH-400"}));
    // EF-300 at row 2 has its inactive column checked.
    QCOMPARE(frame.listModel()->index(2, ProductListModel::InactiveColumn).data(Qt::CheckStateRole).toInt(),
             int(Qt::Checked));
    QTest::mouseClick(frame.btnNoLongerUsed, Qt::LeftButton);
    QCOMPARE(frame.btnNoLongerUsed->text(), QStringLiteral("Include InActive Products"));
    QTRY_VERIFY(!frame.Timer1->isActive());
    QCOMPARE(listed(frame), (QStringList{"AB-100", "CD-200", "GH-400"}));
}

void TestProductsFrame::dialogsThroughTheirHooks()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    f.logIn(QStringLiteral("admin"));
    TfrmProducts frame(*f.md);
    QStringList calls;
    // Each hook records its arguments along with the SKU that the main data's product query stands
    // on, which shows the query was positioned before the hook ran.
    frame.editProduct = [&](const QString &sku, bool newMode) {
        calls << QStringLiteral("edit %1 %2 on %3").arg(sku).arg(int(newMode)).arg(
                     f.md->dbFullProduct->value(QStringLiteral("product_sku")).toString());
        return true;
    };
    // The new-product hook writes the row itself and returns its SKU; the frame then edits that
    // SKU in new mode.
    frame.newProduct = [&] {
        f.addProduct(QStringLiteral("ZZ-900"), QStringLiteral("New crate"), 1);
        return QStringLiteral("ZZ-900");
    };
    // The rename hook changes every AB-100 row and returns the new SKU for the frame to focus.
    frame.renameSku = [&](const QString &sku, const QString &shortDescription) {
        calls << QStringLiteral("rename %1 (%2)").arg(sku, shortDescription);
        f.tdb->exec(QStringLiteral("UPDATE jos_vm_product SET product_sku = 'AA-001' WHERE product_sku = ?"), {sku});
        return QStringLiteral("AA-001");
    };
    // Stock 9 is set in Belgium; the status grid must show it, so its rows are read again after
    // the hook.
    frame.changeReservations = [&](const QString &sku, const QString &name) {
        calls << QStringLiteral("reservations %1 %2 on %3").arg(sku, name,
                     f.md->dbMiniProduct->value(QStringLiteral("product_sku")).toString());
        f.tdb->exec(QStringLiteral("UPDATE jos_vm_product SET product_in_stock = 9 WHERE product_sku = ? "
                                   "AND country_id = 1"), {sku});
        return true;
    };
    frame.show();
    frame.Initialize();
    QVERIFY(frame.btnEdit->isEnabled() && frame.btnNew->isEnabled() && frame.btnChangeSKU->isEnabled()
            && frame.btnReservations->isEnabled());

    QTest::mouseClick(frame.btnEdit, Qt::LeftButton);
    // The search typed before New is cleared, so the new SKU can be listed and focused.
    QTest::keyClicks(frame.SearchEdit, QStringLiteral("plum"));
    QTest::mouseClick(frame.btnNew, Qt::LeftButton);
    QCOMPARE(frame.SearchEdit->text(), QString());
    QCOMPARE(frame.focusedSku(), QStringLiteral("ZZ-900"));

    // Reservations from the category list: the full list stands on the SKU too.
    frame.CategoryEdit->setCurrentText(QStringLiteral("Fruit"));
    QCOMPARE(frame.focusedSku(), QStringLiteral("AB-100"));
    QTest::mouseClick(frame.btnReservations, Qt::LeftButton);
    QCOMPARE(frame.statusModel()->row(frame.statusModel()->rowOfRegion(1)).stock, 9);

    // Renaming clears the category choice, and AA-001 gets the focus.
    QTest::mouseClick(frame.btnChangeSKU, Qt::LeftButton);
    QCOMPARE(frame.focusedSku(), QStringLiteral("AA-001"));
    QVERIFY(!frame.categoryChosen());
    // The short description is empty because the details row is Canada's, which has none.
    QCOMPARE(calls, (QStringList{"edit AB-100 0 on AB-100", "edit ZZ-900 1 on ZZ-900",
                                 "reservations AB-100 Red apple on AB-100", "rename AB-100 ()"}));
    QCOMPARE(f.texts(QStringLiteral("message")), QStringList());

    // A SKU made elsewhere since the list was read is found; an unknown one is not.
    f.addProduct(QStringLiteral("ZZ-950"), QStringLiteral("Late crate"), 2);
    QVERIFY(frame.focusSku(QStringLiteral("ZZ-950")));
    QCOMPARE(frame.detailsModel()->textOf(QStringLiteral("product_name")), QStringLiteral("Late crate"));
    // An unknown SKU returns false, and the focus stays on ZZ-950.
    QVERIFY(!frame.focusSku(QStringLiteral("NO-SUCH")));
    QCOMPARE(frame.focusedSku(), QStringLiteral("ZZ-950"));
}

void TestProductsFrame::transferToBoutique()
{
    testing::TestDatabase::Options options;
    // Procedure calls are recorded in qel_procedure_calls.
    options.recordProcedureCalls = true;
    Fixture f(options);
    QVERIFY(f.setUp());
    // The SKU and the name contain apostrophes, which must reach the question and the procedure
    // unchanged.
    f.addProduct(QStringLiteral("O'NEIL-7"), QStringLiteral("Pat's box"), 1);
    f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    f.logIn(QStringLiteral("admin"));
    TfrmProducts frame(*f.md);
    catalogue::ProductsSession session;
    session.showReservedStock = true;
    frame.setSession(session);
    frame.show();
    frame.Initialize();

    // No first, then Yes: two questions, yet only one message and one procedure call.
    f.answer = 1;
    QTest::mouseClick(frame.btnBoutique, Qt::LeftButton);
    f.answer = 0;
    QTest::mouseClick(frame.btnBoutique, Qt::LeftButton);
    QCOMPARE(f.texts(QStringLiteral("question")),
             (QStringList(2, QStringLiteral("Are you sure you want send SKU O'NEIL-7 to Boutique ?"))));
    QCOMPARE(f.texts(QStringLiteral("message")), QStringList{"Product information will be send to the Boutique."});
    // GROUP_CONCAT of all recorded args equals the one SKU, so exactly one call was made.
    QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT GROUP_CONCAT(args) FROM qel_procedure_calls")).toString(),
             QStringLiteral("O'NEIL-7"));
}

void TestProductsFrame::unreadableRegionsListNothing()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    // The more_country text is not a list of region numbers; the frame must then read no regions
    // and list nothing.
    f.addUser(QStringLiteral("s"), QStringLiteral("Shopper"), 1, QStringLiteral("2) OR (1=1"));
    f.logIn(QStringLiteral("s"));
    // The country table is opened before the frame, and after Initialize it holds no rows.
    f.md->dbCountry->open();
    TfrmProducts frame(*f.md);
    frame.show();
    frame.Initialize();
    QCOMPARE(listed(frame), QStringList());
    QCOMPARE(frame.statusModel()->rowCount(), 0);
    QCOMPARE(f.md->dbCountry->rowCount(), 0);
    // Exactly one message is raised for it.
    QCOMPARE(f.texts(QStringLiteral("message")).size(), 1);
    // A later search still lists nothing.
    search(frame, QStringLiteral("apple"));
    QCOMPARE(listed(frame), QStringList());
}

void TestProductsFrame::customerEditions_data()
{
    QTest::addColumn<bool>("perCustomerCatalogue");
    QTest::addColumn<QStringList>("afterSearch");  // "apple"
    // Without a per-customer catalogue, the search spans all regions and finds AB-100 and CD-200;
    // with one, only the chosen region's CD-200.
    QTest::newRow("customer administration") << false << QStringList{"AB-100", "CD-200"};
    QTest::newRow("and a catalogue per customer") << true << QStringList{"CD-200"};
}

void TestProductsFrame::customerEditions()
{
    QFETCH(bool, perCustomerCatalogue);
    QFETCH(QStringList, afterSearch);

    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    f.logIn(QStringLiteral("admin"));
    TfrmProducts frame(*f.md);
    catalogue::ProductsSession session;
    // Customer administration limits the opening list and the status grid to the session's region.
    session.customerAdministration = true;
    session.perCustomerCatalogue = perCustomerCatalogue;
    session.region = 2;  // Austria chosen in the main window
    frame.setSession(session);
    frame.show();
    frame.Initialize();

    QCOMPARE(listed(frame), QStringList{"CD-200"});
    QCOMPARE(statusTexts(frame), QStringList{"Austria:Y/0/"});
    search(frame, QStringLiteral("apple"));
    QCOMPARE(listed(frame), afterSearch);
}

void TestProductsFrame::drawnWhileTheServerReads()
{
    Fixture f;
    QVERIFY(f.setUp());
    f.addCatalogue();
    // AB-100 and GH-400 get picture rows, so following either SKU costs a picture read.
    for (const char *sku : {"AB-100", "GH-400"})
        f.tdb->insert(QStringLiteral("jos_qel_pictures"),
                      {{QStringLiteral("sku"), QString::fromLatin1(sku)}, {QStringLiteral("picture"), QByteArray("JPEG")}});
    f.addUser(QStringLiteral("admin"), QStringLiteral("Shop Administrator"), 0);
    f.logIn(QStringLiteral("admin"));
    // Shown and initialized at once, as the main window opens a tab.
    QWidget page;
    page.resize(1100, 700);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCoreApplication::processEvents();
    // The page owns the frame; DrawLog is installed before show, so the first paint is recorded.
    auto *frame = new TfrmProducts(*f.md, &page);
    DrawLog log(*frame, *f.md->MyConnection);
    frame->setGeometry(page.rect());
    frame->show();
    frame->Initialize();
    QCoreApplication::processEvents();
    // Returns the index of the first list snapshot from `from` onward that has rows, or -1.
    const auto firstWithRows = [&](int from) {
        for (int i = from; i < log.list.size(); ++i) {
            if (log.list.at(i).rows > 0)
                return i;
        }
        return -1;
    };

    // Drawn once, themed and with its regions, while the server read the
    // list; the list drawn when it came, while the server read the first
    // SKU's picture; then its picture and status taken: every read taken
    // as it was sent, none dropped and sent again.
    QCOMPARE(log.tabDraws, 1);
    QVERIFY(!log.list.isEmpty());
    // The first draw has no rows yet but all 4 regions, so the regions are read before the list.
    QCOMPARE(log.list.at(0).rows, 0);
    QCOMPARE(log.list.at(0).regions, 4);
    const int opened = firstWithRows(0);
    QVERIFY(opened > 0);
    QCOMPARE(log.list.at(opened).rows, 3);
    QCOMPARE(log.list.at(opened).followed, QString());
    // Exactly one trip lies between the first draw and the draw with 3 rows, namely the list
    // itself, and no SKU is followed yet.
    QCOMPARE(log.list.at(opened).trips - log.list.at(0).trips, 1);
    // After that draw come two more trips, for the first SKU's picture and its status rows.
    QCOMPARE(log.trips() - log.list.at(opened).trips, 2);
    QCOMPARE(frame->followedSku(), QStringLiteral("AB-100"));

    // A search: its rows drawn while the server reads the new SKU's picture.
    const int before = int(log.list.size());
    search(*frame, QStringLiteral("plum"));
    QCoreApplication::processEvents();
    int found = -1;
    for (int i = before; i < log.list.size() && found < 0; ++i) {
        if (log.list.at(i).rows == 1)
            found = i;
    }
    QVERIFY(found >= 0);
    // The one-row list is drawn while AB-100 is still followed; GH-400's picture and rows make the
    // two trips after it.
    QCOMPARE(log.list.at(found).followed, QStringLiteral("AB-100"));
    QCOMPARE(log.trips() - log.list.at(found).trips, 2);
    QCOMPARE(frame->followedSku(), QStringLiteral("GH-400"));
    // The tab itself was drawn only once in the whole test.
    QCOMPARE(log.tabDraws, 1);
}

QTEST_MAIN(TestProductsFrame)
#include "tst_productsframe.moc"
