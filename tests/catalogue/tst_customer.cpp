/*
 * Tests the customer tab (TfrmCustomer) and CustomerLogic against a test database. The fixture
 * seeds three regions and parameters rows for two of them, opens the data module's parameters and
 * country datasets, and records prompts, answering questions with a chosen value. The tests cover
 * several paths: adding a customer, which writes a country, a category and a parameters row, or
 * none of them on failure; focusing a region, which moves the shared parameters row; editing
 * parameters through the grid's delegates, with list letters, character limits, numbers, untouched
 * editors and pictures; the region grid's order and hidden columns; and destroying the frame,
 * which posts pending edits.
 */
#include "catalogue/CustomerFrame.h"
#include "catalogue/CustomerLogic.h"
#include "catalogue/CustomerModels.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "ui/common/LimitedEditors.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using catalogue::CustomerLogic;
using catalogue::ParametersModel;
using catalogue::TfrmCustomer;

namespace {

/// Regions 3 Belgium, 5 Spain and 7 Austria (Spain without parameters), the
/// parameters of 3 and 7 with their own minimum order, and the data module
/// on the tenant as the session leaves it. Prompts are recorded and answered
/// with `answer`.
struct Fixture {
    // One database is seeded, read back by the checks, and reached by the data module through its
    // connection.
    testing::TestDatabase tdb;
    std::unique_ptr<data::TMainData> md;
    // Every prompt in the order asked, read through texts() by kind.
    QList<platform::Prompt> prompts;
    // Returned only for question prompts. The edition test's rows show that 0 leads to a customer
    // being added and 1 to none.
    int answer = 0;

    // Returns false if the database is unusable or the connection fails. Every test checks the
    // result with QVERIFY.
    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!testing::connectTo(*md->MyConnection, tdb))
            return false;
        // Each region's country_nummer is its id times ten (30, 50, 70). Its warehouse code later
        // orders the region grid.
        const QList<std::tuple<int, QString, QString>> regions{
            {3, QStringLiteral("Belgium"), QStringLiteral("BE")},
            {5, QStringLiteral("Spain"), QStringLiteral("ES")},
            {7, QStringLiteral("Austria"), QStringLiteral("AT")}};
        for (const auto &[id, name, code] : regions)
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                       {QStringLiteral("country_name"), name},
                                                       {QStringLiteral("country_nummer"), id * 10},
                                                       {QStringLiteral("wardex_region"), code}});
        // Only regions 3 and 7 get a parameters row, so region 5 has none. Their minimum orders
        // (50 and 75) tell the rows apart in the checks.
        tdb.insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), 3},
                                                          {QStringLiteral("klantNaam"), QStringLiteral("Belgium shop")},
                                                          {QStringLiteral("minimumorder"), 50.0}});
        tdb.insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), 7},
                                                          {QStringLiteral("klantNaam"), QStringLiteral("Austria shop")},
                                                          {QStringLiteral("minimumorder"), 75.0}});
        // Non-question prompts always get 0, so only questions depend on answer.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return p.kind == QLatin1String("question") ? answer : 0;
        });
        md->dbParameters->open();  // the session's parameters row: the first
        // Opened after the parameters, so the frame starts on the datasets it shares with the
        // session.
        md->dbCountry->open();
        return true;
    }

    // Clears the answerer so later prompts do not reach a lambda holding this destroyed fixture.
    ~Fixture() { platform::setAnswerer({}); }

    // Reads the first value of the query as an int. A NULL or non-numeric result gives 0.
    int count(const QString &sql, const QVariantList &values = {}) const { return tdb.scalar(sql, values).toInt(); }

    // Example: after a confirmed add, texts("question") holds the one confirmation and
    // texts("plain") the success notice.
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

// The parameters model has one row per database column, with the value in column 0, so a column
// name maps to a row through rowOf.
QModelIndex parameterCell(TfrmCustomer &frame, const QString &column)
{
    return frame.parametersModel()->index(frame.parametersModel()->rowOf(column), 0);
}

// Encodes a 4×3 red image as PNG in memory. The picture test compares stored bytes with a second
// call's result, so both calls encode the same image.
QByteArray pngBytes()
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

/// The customer tab on a real tenant: the parameters of the focused region,
/// edited in place, and a new customer.
class TestCustomer : public QObject
{
    Q_OBJECT

private slots:
    void addCustomerWritesItsThreeRows();
    void failedParametersRowLeavesNoCustomer();
    void addCustomerOnlyInTheCustomerEdition_data();
    void addCustomerOnlyInTheCustomerEdition();
    void focusedRegionMovesTheSharedParameters();
    void listsStoreTheirLetters_data();
    void listsStoreTheirLetters();
    void textsAndNumbersKeepToTheirColumns();
    void untouchedEditorWritesNothing_data();
    void untouchedEditorWritesNothing();
    void pictureRowsLoadAndClear();
    void regionGridHidesAndOrders();
    void closingTheTabKeepsWhatWasTyped();
};

void TestCustomer::addCustomerWritesItsThreeRows()
{
    Fixture f;
    QVERIFY(f.setUp());
    // CustomerLogic is used directly on the connection, with no frame and no prompts.
    const auto result = CustomerLogic(*f.md->MyConnection).addCustomer();
    QVERIFY2(result.ok, qPrintable(result.message));
    const int id = result.value;
    // The new id lies above the seeded ids 3, 5 and 7.
    QVERIFY(id > 7);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = ?"), {id}).toString(),
             QStringLiteral("New Customer name"));
    // The new region's country_nummer equals its id, unlike the seeded ids times ten.
    QCOMPARE(f.count(QStringLiteral("SELECT country_nummer FROM jos_country WHERE country_id = ?"), {id}), id);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE country_id = ? AND list_order = 1 "
                                    "AND category_description = 'All Unspecified products'"), {id}), 1);
    // Exactly one category is created, the catch-all with list_order 1.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category WHERE country_id = ?"), {id}), 1);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT klantNaam FROM jos_qel_parameters WHERE ID = ?"), {id}).toString(),
             QStringLiteral("New customer name"));
}

void TestCustomer::failedParametersRowLeavesNoCustomer()
{
    Fixture f;
    QVERIFY(f.setUp());
    // A trigger refuses every parameters insert with SQLSTATE 45000, which the server reports as
    // error 1644. An empty string from exec means the trigger was created.
    QCOMPARE(f.tdb.exec(QStringLiteral("CREATE TRIGGER no_parameters BEFORE INSERT ON jos_qel_parameters FOR EACH ROW "
                                       "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'parameters refused'")),
             QString());
    const auto result = CustomerLogic(*f.md->MyConnection).addCustomer();
    QVERIFY(!result.ok);
    QVERIFY2(result.message.contains(QStringLiteral(" (code 1644)"))
                 && !result.message.contains(QStringLiteral("parameters refused")),
             qPrintable(result.message));  // plain words and the number, not the server's sentence
    // The counts match the seed (three regions, no categories, two parameters rows), so the
    // country and category inserts made before the failure are gone as well.
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_country")), 3);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category")), 0);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_parameters")), 2);
}

void TestCustomer::addCustomerOnlyInTheCustomerEdition_data()
{
    QTest::addColumn<bool>("customerAdministration");
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("customersAdded");
    // Each row gives the edition flag, the answer to the confirmation and how many customers
    // should be added.
    QTest::newRow("other edition") << false << 0 << 0;
    QTest::newRow("customer edition, No") << true << 1 << 0;
    QTest::newRow("customer edition, Yes") << true << 0 << 1;
}

void TestCustomer::addCustomerOnlyInTheCustomerEdition()
{
    QFETCH(bool, customerAdministration);
    QFETCH(int, answer);
    QFETCH(int, customersAdded);
    Fixture f;
    QVERIFY(f.setUp());
    f.answer = answer;
    TfrmCustomer frame(*f.md);
    frame.setCustomerAdministration(customerAdministration);
    frame.show();
    frame.Initialize();
    // The add button follows the edition, while adding a region stays disabled in every row.
    QCOMPARE(frame.btnAddCustomer->isEnabled(), customerAdministration);
    QVERIFY(!frame.btnAddRegion->isEnabled());

    QTest::mouseClick(frame.btnAddCustomer, Qt::LeftButton);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_country")), 3 + customersAdded);
    // In the other edition the click does nothing and asks nothing.
    if (!customerAdministration) {
        QVERIFY(f.prompts.isEmpty());
        return;
    }
    QCOMPARE(f.texts(QStringLiteral("question")), QStringList{QStringLiteral("Are you sure you want to create a new Customer ?")});
    // The confirmation defaults to choice 1, the one that adds nothing.
    QCOMPARE(f.prompts.first().defaultChoice, 1);
    if (!customersAdded) {
        QCOMPARE(f.texts(QStringLiteral("plain")), QStringList());
        return;
    }
    QCOMPARE(f.texts(QStringLiteral("plain")), QStringList{QStringLiteral("Nieuwe Klant is aangemaakt")});
    // The new customer is focused, its parameters ready to be edited.
    const int id = f.count(QStringLiteral("SELECT MAX(country_id) FROM jos_country"));
    QCOMPARE(f.md->dbCountry->value(QStringLiteral("country_id")).toInt(), id);
    QCOMPARE(frame.parametersModel()->shownId(), id);
    QCOMPARE(parameterCell(frame, QStringLiteral("klantNaam")).data().toString(), QStringLiteral("New customer name"));
}

void TestCustomer::focusedRegionMovesTheSharedParameters()
{
    Fixture f;
    QVERIFY(f.setUp());
    TfrmCustomer frame(*f.md);
    frame.show();
    frame.Initialize();
    // Reports through QtTest any model signal that breaks the item model rules while regions
    // change.
    QAbstractItemModelTester tester(frame.parametersModel(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // On opening, the grid shows region 3's parameters, the first row.
    QCOMPARE(frame.parametersModel()->shownId(), 3);

    // Every later screen reads region 7's parameters, the shop's minimum order among them.
    QVERIFY(frame.focusRegion(7));
    // The data module's shared parameters row itself has moved, not just the grid.
    QCOMPARE(f.md->dbParameters->value(QStringLiteral("ID")).toInt(), 7);
    QCOMPARE(f.md->dbParameters->value(QStringLiteral("minimumorder")).toDouble(), 75.0);
    QCOMPARE(parameterCell(frame, QStringLiteral("klantNaam")).data().toString(), QStringLiteral("Austria shop"));

    // Spain has no parameters: an empty grid that takes no edits, and region 7's row stays current.
    QVERIFY(frame.focusRegion(5));
    // Detached: the grid shows no row but keeps the dataset where it was.
    QVERIFY(frame.parametersModel()->isDetached());
    QCOMPARE(frame.parametersModel()->shownId(), 0);
    const QModelIndex name = parameterCell(frame, QStringLiteral("klantNaam"));
    QVERIFY(!name.data().isValid());
    QVERIFY(!(name.flags() & Qt::ItemIsEditable));
    QVERIFY(!frame.parametersModel()->setData(name, QStringLiteral("Spain shop")));
    QCOMPARE(f.md->dbParameters->value(QStringLiteral("ID")).toInt(), 7);
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_parameters WHERE klantNaam = 'Spain shop'")), 0);

    // An edit posts when the grid is left, into the region shown.
    QVERIFY(frame.focusRegion(3));
    QVERIFY(frame.parametersModel()->setData(parameterCell(frame, QStringLiteral("minimumorder")), 60.5));
    frame.CustomerDetails->setFocus();
    // Each processEvents delivers the focus change, so the focus-out that posts the edit actually
    // happens.
    QApplication::processEvents();
    frame.CountryGrid->setFocus();
    QApplication::processEvents();
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT minimumorder FROM jos_qel_parameters WHERE ID = 3")).toDouble(), 60.5);
    // Region 7's row is untouched, so the edit went only to the region shown.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT minimumorder FROM jos_qel_parameters WHERE ID = 7")).toDouble(), 75.0);
}

void TestCustomer::listsStoreTheirLetters_data()
{
    // Each row gives the column, the caption chosen in the editor and the letter stored for it.
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("letter");
    QTest::newRow("Toon CustomerRef Ja") << QStringLiteral("ToonCustomerRef") << QStringLiteral("Ja") << QStringLiteral("J");
    QTest::newRow("Toon CustomerRef Nee") << QStringLiteral("ToonCustomerRef") << QStringLiteral("Nee") << QStringLiteral("N");
    QTest::newRow("categories allowed") << QStringLiteral("CategorieEdit") << QStringLiteral("Toegestaan") << QStringLiteral("J");
    QTest::newRow("categories not allowed") << QStringLiteral("CategorieEdit") << QStringLiteral("Niet toegestaan")
                                            << QStringLiteral("N");
    QTest::newRow("reservations active") << QStringLiteral("Reservations") << QStringLiteral("Actief") << QStringLiteral("J");
    QTest::newRow("reservations not active") << QStringLiteral("Reservations") << QStringLiteral("Niet actief")
                                             << QStringLiteral("N");
}

void TestCustomer::listsStoreTheirLetters()
{
    QFETCH(QString, column);
    QFETCH(QString, caption);
    QFETCH(QString, letter);
    Fixture f;
    QVERIFY(f.setUp());
    // Start from the other letter, so that the edit shows.
    QCOMPARE(f.tdb.exec(QStringLiteral("UPDATE jos_qel_parameters SET `%1` = ? WHERE ID = 3").arg(column),
                        {letter == u"J" ? QStringLiteral("N") : QStringLiteral("J")}),
             QString());
    // Reloads the shared row so the frame reads the letter just written.
    f.md->dbParameters->refresh();
    TfrmCustomer frame(*f.md);
    frame.show();
    frame.Initialize();
    const QModelIndex cell = parameterCell(frame, column);

    // The grid's own editor: the captions, in order, storing their letter.
    frame.CustomerDetails->setFocus();
    frame.CustomerDetails->setCurrentIndex(cell);
    QVERIFY(cell.flags() & Qt::ItemIsEditable);
    // Opening the editor should create a combobox named ListEditor with exactly the two captions
    // of this column.
    frame.CustomerDetails->edit(cell);
    auto *box = frame.CustomerDetails->findChild<QComboBox *>(QStringLiteral("ListEditor"));
    QVERIFY(box);
    QCOMPARE(box->count(), 2);
    box->setCurrentIndex(box->findText(caption));
    QVERIFY(box->currentIndex() >= 0);
    // Emitting commitData then closeEditor does what the delegate does when an edit finishes,
    // without relying on key handling.
    emit frame.CustomerDetails->itemDelegateForColumn(0)->commitData(box);
    emit frame.CustomerDetails->itemDelegateForColumn(0)->closeEditor(box, QAbstractItemDelegate::NoHint);
    // The cell shows the caption, while postParameters writes its letter, J or N.
    QCOMPARE(cell.data().toString(), caption);
    frame.postParameters();
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT `%1` FROM jos_qel_parameters WHERE ID = 3").arg(column)).toString(),
             letter);
    // Nothing but the row's letters is taken.
    QVERIFY(!frame.parametersModel()->setData(cell, QStringLiteral("Y")));
}

void TestCustomer::textsAndNumbersKeepToTheirColumns()
{
    Fixture f;
    QVERIFY(f.setUp());
    TfrmCustomer frame(*f.md);
    frame.show();
    frame.Initialize();
    // Each text column paired with the character limit its line editor must carry.
    const QList<std::pair<QString, int>> widths{{QStringLiteral("klantNaam"), 32},
                                                {QStringLiteral("ReportLine2"), 50},
                                                {QStringLiteral("Vrijveld8"), 30},
                                                {QStringLiteral("optie4"), 100}};
    for (const auto &[column, width] : widths) {
        const QModelIndex cell = parameterCell(frame, column);
        frame.CustomerDetails->setCurrentIndex(cell);
        frame.CustomerDetails->edit(cell);
        auto *line = frame.CustomerDetails->findChild<QLineEdit *>(QStringLiteral("TextEditor"));
        QVERIFY(line);
        QCOMPARE(ui::characterLimit(line), width);
        // RevertModelCache closes the editor without committing. The deferred deletes are then
        // flushed so the next findChild cannot return this loop's old TextEditor.
        emit frame.CustomerDetails->itemDelegateForColumn(0)->closeEditor(line, QAbstractItemDelegate::RevertModelCache);
        QApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The id number is a number: text that is none is refused, empty clears it.
    const QModelIndex idNr = parameterCell(frame, QStringLiteral("IdNr"));
    QVERIFY(!frame.parametersModel()->setData(idNr, QStringLiteral("abc")));
    QVERIFY(frame.parametersModel()->setData(idNr, QStringLiteral("12345")));
    frame.postParameters();
    // "12345" is stored as the number 12345.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT IdNr FROM jos_qel_parameters WHERE ID = 3")).toDouble(), 12345.0);
    QVERIFY(frame.parametersModel()->setData(idNr, QString()));
    frame.postParameters();
    // An empty text stores NULL rather than 0.
    QVERIFY(f.tdb.scalar(QStringLiteral("SELECT IdNr FROM jos_qel_parameters WHERE ID = 3")).isNull());
    // The ID column, which ties the row to its region, cannot be edited.
    QVERIFY(!(parameterCell(frame, QStringLiteral("ID")).flags() & Qt::ItemIsEditable));
}

/// An editor opened and closed with Enter without typing writes nothing:
/// the stored value stays as it was, also one another user stored after
/// the grid read the row (and nobody is told of a change nobody made).
void TestCustomer::untouchedEditorWritesNothing_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("theirs");
    // With theirs empty, no other user writes, and the stored three-decimal amount must come back
    // exactly as written.
    QTest::newRow("amount with three decimals") << QStringLiteral("minimumorder") << QStringLiteral("75.125") << QString();
    QTest::newRow("amount, another user's meanwhile")
        << QStringLiteral("minimumorderkost") << QStringLiteral("2.5") << QStringLiteral("4.75");
    QTest::newRow("list, another user's meanwhile")
        << QStringLiteral("CategorieEdit") << QStringLiteral("N") << QStringLiteral("J");
    QTest::newRow("text, another user's meanwhile")
        << QStringLiteral("klantNaam") << QStringLiteral("Belgium shop") << QStringLiteral("BELGIUM SHOP");
}

void TestCustomer::untouchedEditorWritesNothing()
{
    QFETCH(QString, column);
    QFETCH(QString, stored);
    QFETCH(QString, theirs);
    Fixture f;
    QVERIFY(f.setUp());
    QCOMPARE(f.tdb.exec(QStringLiteral("UPDATE jos_qel_parameters SET `%1` = ? WHERE ID = 3").arg(column), {stored}),
             QString());
    f.md->dbParameters->refresh();
    TfrmCustomer frame(*f.md);
    frame.show();
    frame.Initialize();
    // Another user's value is written after the frame has read the row, so the grid still holds
    // the old one.
    if (!theirs.isEmpty())
        QCOMPARE(f.tdb.exec(QStringLiteral("UPDATE jos_qel_parameters SET `%1` = ? WHERE ID = 3").arg(column), {theirs}),
                 QString());
    const QModelIndex cell = parameterCell(frame, column);
    frame.CustomerDetails->setFocus();
    frame.CustomerDetails->setCurrentIndex(cell);
    frame.CustomerDetails->edit(cell);
    QWidget *editor = frame.CustomerDetails->indexWidget(cell);
    QVERIFY(editor);
    // Return goes to the editor's focus proxy when it has one, since that is the widget receiving
    // keys.
    QWidget *target = editor->focusProxy() ? editor->focusProxy() : editor;
    QTest::keyClick(target, Qt::Key_Return);
    QApplication::processEvents(QEventLoop::AllEvents);
    frame.postParameters();
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT `%1` FROM jos_qel_parameters WHERE ID = 3").arg(column)).toString(),
             theirs.isEmpty() ? stored : theirs);
    // No prompt at all: there is no conflict or change message for an edit nobody made.
    QCOMPARE(f.prompts.size(), 0);
}

void TestCustomer::pictureRowsLoadAndClear()
{
    Fixture f;
    QVERIFY(f.setUp());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString png = dir.filePath(QStringLiteral("button.png"));
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile file(png);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(pngBytes());
        QFile other(text);
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.write("no picture");
    }
    // Region 3 gets a logo before the frame opens, and region 7 has none.
    QCOMPARE(f.tdb.exec(QStringLiteral("UPDATE jos_qel_parameters SET Logo = ? WHERE ID = 3"), {pngBytes()}), QString());
    TfrmCustomer frame(*f.md);
    frame.show();
    frame.Initialize();
    // The opening row shows its pictures at once.
    QVERIFY(parameterCell(frame, QStringLiteral("Logo")).data(Qt::DecorationRole).isValid());
    QVERIFY(frame.focusRegion(7));
    // After moving to region 7 the logo cell has no picture.
    QVERIFY(!parameterCell(frame, QStringLiteral("Logo")).data(Qt::DecorationRole).isValid());

    // Only a picture row offers the picture buttons.
    frame.CustomerDetails->setCurrentIndex(parameterCell(frame, QStringLiteral("klantNaam")));
    QVERIFY(!frame.btnLoadPicture->isEnabled());
    const QModelIndex hotShop = parameterCell(frame, QStringLiteral("HotShopButton"));
    // The row header shows the caption, not the column name.
    QCOMPARE(frame.parametersModel()->headerData(hotShop.row(), Qt::Vertical).toString(), QStringLiteral("Shop Knop HOT"));
    frame.CustomerDetails->setCurrentIndex(hotShop);
    QVERIFY(frame.btnLoadPicture->isEnabled());

    // A file that is not a picture is refused with one message prompt and nothing is stored.
    QVERIFY(!frame.loadPictureFile(text));
    QCOMPARE(f.texts(QStringLiteral("message")).size(), 1);
    // The picture is stored at once in the focused region 7 only. Region 3's cell stays NULL.
    QVERIFY(frame.loadPictureFile(png));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT HotShopButton FROM jos_qel_parameters WHERE ID = 7")).toByteArray(),
             pngBytes());
    QVERIFY(f.tdb.scalar(QStringLiteral("SELECT HotShopButton FROM jos_qel_parameters WHERE ID = 3")).isNull());
    QVERIFY(hotShop.data(Qt::DecorationRole).isValid());

    // Clearing writes NULL and removes the shown picture.
    QTest::mouseClick(frame.btnClearPicture, Qt::LeftButton);
    QVERIFY(f.tdb.scalar(QStringLiteral("SELECT HotShopButton FROM jos_qel_parameters WHERE ID = 7")).isNull());
    QVERIFY(!hotShop.data(Qt::DecorationRole).isValid());
}

void TestCustomer::regionGridHidesAndOrders()
{
    Fixture f;
    QVERIFY(f.setUp());
    TfrmCustomer frame(*f.md);
    frame.show();
    frame.Initialize();
    // Owned by the frame; only the pointer is kept here.
    catalogue::RegionGridModel *regions = frame.regionModel();
    QAbstractItemModelTester tester(regions, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // By the warehouse code, descending: ES, BE, AT.
    QList<int> order;
    for (int row = 0; row < regions->rowCount(); ++row)
        order << regions->index(row, regions->columnOf(QStringLiteral("country_id"))).data().toInt();
    // ES, BE and AT give regions 5, 3 and 7.
    QCOMPARE(order, (QList<int>{5, 3, 7}));
    for (const QString &hidden : {QStringLiteral("country_email"), QStringLiteral("wardex_region"),
                                  QStringLiteral("external_stock")})
        QVERIFY(frame.CountryGrid->isColumnHidden(regions->columnOf(hidden)));
    // The region number stays visible and editable, while country_id cannot be edited.
    QVERIFY(!frame.CountryGrid->isColumnHidden(regions->columnOf(QStringLiteral("country_nummer"))));
    QVERIFY(!(regions->index(0, regions->columnOf(QStringLiteral("country_id"))).flags() & Qt::ItemIsEditable));

    // A number typed in the grid is stored when the focus moves on.
    QVERIFY(regions->setData(regions->index(0, regions->columnOf(QStringLiteral("country_nummer"))), 99));
    frame.focusRegion(7);
    // Moving the focus to region 7 posted the number typed in region 5's row.
    QCOMPARE(f.count(QStringLiteral("SELECT country_nummer FROM jos_country WHERE country_id = 5")), 99);
}

void TestCustomer::closingTheTabKeepsWhatWasTyped()
{
    Fixture f;
    QVERIFY(f.setUp());
    // Held in a unique_ptr so that reset() destroys the frame in the middle of the test, with its
    // edits not yet posted.
    auto frame = std::make_unique<TfrmCustomer>(*f.md);
    frame->show();
    frame->Initialize();
    catalogue::RegionGridModel *regions = frame->regionModel();
    // The region grid's current row is region 3, the one whose parameters are shown.
    const QModelIndex name = regions->index(frame->CountryGrid->currentIndex().row(),
                                            regions->columnOf(QStringLiteral("country_name")));
    frame->CountryGrid->edit(name);
    auto *line = frame->CountryGrid->findChild<QLineEdit *>();
    QVERIFY(line);
    // The region name editor takes at most 25 characters.
    QCOMPARE(ui::characterLimit(line), 25);
    QVERIFY(regions->setData(name, QStringLiteral("Belgique")));
    QVERIFY(frame->parametersModel()->setData(parameterCell(*frame, QStringLiteral("popupvraag")),
                                              QStringLiteral("For an open day?")));
    // Destroying the frame posts both the region name and the parameters edit, as the two reads
    // below show.
    frame.reset();
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = 3")).toString(),
             QStringLiteral("Belgique"));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT popupvraag FROM jos_qel_parameters WHERE ID = 3")).toString(),
             QStringLiteral("For an open day?"));
}

QTEST_MAIN(TestCustomer)
#include "tst_customer.moc"
