/*
 * Exercises the special tables frame, TfrmSKUConversion, against a real test database. Each test
 * builds a SpecialFixture, which fills the tables, connects a TMainData and records every prompt,
 * answering it with 0. The test then constructs the frame on that data and calls Initialize before
 * it drives widgets or calls slot methods directly. Results are checked on screen and also by
 * reading the tables back through the fixture's database, so a test sees what was really written.
 * Some tests change rows with direct SQL after Initialize, to check how the frame treats another
 * user's change to a row it has already read.
 */
#include "reports/SpecialTablesFrame.h"
#include "reports/SpecialTablesLogic.h"

#include "data/ChangedMeanwhile.h"
#include "data/Dataset.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using reports::TfrmSKUConversion;
using testing::TestDatabase;

namespace {

/// A tenant with two order types, four outside suppliers, three products and
/// one composite; every plain message is recorded and answered.
struct SpecialFixture {
    // Throwaway test database; setUp fails when it is not valid, and its errorText becomes each
    // test's failure message.
    TestDatabase tdb;
    // Built only once the database is valid; its connection is pointed at tdb before any row is
    // inserted.
    std::unique_ptr<data::TMainData> md;
    // Text of every prompt shown while the fixture lives, in order; tests compare it whole or
    // count it.
    QStringList messages;

    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!testing::connectTo(*md->MyConnection, tdb))
            return false;
        // The answerer captures this, so the destructor must clear it before messages goes away.
        platform::setAnswerer([this](const platform::Prompt &p) {
            messages.append(p.text);
            return 0;
        });
        // Two wardex rows, so colour and logo tests can check that the row not in focus stays
        // untouched.
        for (const char *sku : {"STD", "EXPRESS"})
            tdb.insert(QStringLiteral("jos_qel_ewswardex"), {{QStringLiteral("product_sku"), QString::fromLatin1(sku)},
                                                             {QStringLiteral("wardex_sku"), QStringLiteral("W")}});
        // Supplier SKUs are picked for the filter cases: "ab" appears in ab-1 and in q-2's
        // external zab, o'neil holds an apostrophe and 50%off a percent sign, and none holds an
        // underscore.
        supplier(QStringLiteral("ab-1"), QStringLiteral("x-1"));
        supplier(QStringLiteral("q-2"), QStringLiteral("zab"));
        supplier(QStringLiteral("o'neil"), QStringLiteral("x-3"));
        supplier(QStringLiteral("50%off"), QStringLiteral("x-4"));
        // Four published products of country 3, each named by its lowercased SKU; these four are
        // what the composite and part boxes must list.
        for (const char *sku : {"BOX", "LID", "BASE", "FOAM"})
            product(QString::fromLatin1(sku), QString::fromLatin1(sku).toLower());
        // The only composite at start: BOX holds one LID, so bomRows begins as the single row
        // "BOX/LID/1".
        bomRow(QStringLiteral("BOX"), QStringLiteral("LID"), 1);
        return true;
    }

    ~SpecialFixture() { platform::setAnswerer({}); }

    void supplier(const QString &sku, const QString &external)
    {
        tdb.insert(QStringLiteral("jos_qel_handledexternal"),
                   {{QStringLiteral("product_sku"), sku}, {QStringLiteral("external_sku"), external}});
    }

    void product(const QString &sku, const QString &name)
    {
        tdb.insert(QStringLiteral("jos_vm_product"), {{QStringLiteral("product_sku"), sku},
                                                      {QStringLiteral("product_name"), name},
                                                      {QStringLiteral("country_id"), 3},
                                                      {QStringLiteral("product_publish"), QStringLiteral("Y")}});
    }

    void bomRow(const QString &composite, const QString &part, int count)
    {
        tdb.exec(QStringLiteral("INSERT INTO jos_qel_bom (BOMSKU, SKU, `COUNT`) VALUES (?, ?, ?)"),
                 {composite, part, count});
    }

    // Reads the rows the supplier dataset shows under its current filter, and sorts them so the
    // comparison does not depend on grid order.
    QStringList suppliersShown() const
    {
        QStringList skus;
        data::Dataset *d = md->dbSKUExternal;
        for (int r = 0; r < d->rowCount(); ++r)
            skus << d->value(r, d->fieldIndex(QStringLiteral("product_sku"))).toString();
        skus.sort();
        return skus;
    }

    // Reads the table directly, not through the frame, as composite/part/count strings ordered by
    // composite then part, e.g. "BOX/LID/1".
    QStringList bomRows() const
    {
        QStringList rows;
        QSqlQuery q(tdb.db());
        q.exec(QStringLiteral("SELECT BOMSKU, SKU, `COUNT` FROM jos_qel_bom ORDER BY BOMSKU, SKU"));
        while (q.next())
            rows << QStringLiteral("%1/%2/%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
        return rows;
    }
};

void focusWardex(TfrmSKUConversion &frame, data::TMainData &md, const QString &sku)
{
    // Makes sku the current wardex row, which is the row the frame's colour and logo actions then
    // write to.
    QVERIFY(md.dbWardexSKU->locate(QStringLiteral("product_sku"), sku));
    QCOMPARE(md.dbWardexSKU->value(QStringLiteral("product_sku")).toString(), sku);
    Q_UNUSED(frame);
}

void chooseSku(QComboBox *box, const QString &sku)
{
    // findData gives -1 for a SKU that is not in the box, which leaves the box with no selection.
    box->setCurrentIndex(box->findData(sku));
}

} // namespace

/// The special tables tab on a real tenant, as staff keep the outside
/// process's tables.
class TestSpecialTables : public QObject
{
    Q_OBJECT

private slots:
    void missingTablesHideTheirPages_data();
    void missingTablesHideTheirPages();
    void buttonColourIsStoredAsTheOutsideProcessReadsIt();
    void logoIsWrittenAtOnceAndDeleteEmptiesIt();
    void colourAndLogoKeepAnotherUsersChange();
    void filterMatchesTheTextLiterally_data();
    void filterMatchesTheTextLiterally();
    void newExternalSku();
    void compositesAndParts();
    void skuBoxesHoldEverySkuWhateverTheProductsTabLeft();
    void pendingEditIsPostedOnClose();
    void gridsShowCaptionsAndLetters();
    void conversionRowAfterAnotherUsersChange_data();
    void conversionRowAfterAnotherUsersChange();
};

void TestSpecialTables::missingTablesHideTheirPages_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("conversionGrid");
    QTest::addColumn<bool>("externalPage");
    QTest::addColumn<bool>("compositePage");

    // Each row drops one table before Initialize, or none for the first row, and states which
    // parts of the frame remain visible.
    QTest::newRow("all there") << QString() << true << true << true;
    QTest::newRow("no conversion table") << "jos_qel_skuconversie" << false << true << true;
    QTest::newRow("no outside suppliers") << "jos_qel_handledexternal" << true << false << true;
    QTest::newRow("no composites") << "jos_qel_bom" << true << true << false;
}

void TestSpecialTables::missingTablesHideTheirPages()
{
    QFETCH(QString, table);
    QFETCH(bool, conversionGrid);
    QFETCH(bool, externalPage);
    QFETCH(bool, compositePage);

    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    // exec is compared with an empty string, the value it gives when the statement ran without
    // error.
    if (!table.isEmpty())
        QCOMPARE(f.tdb.exec(QStringLiteral("DROP TABLE ") + table), QString());
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    // isVisibleTo(&frame) is used because the frame is never shown, so plain isVisible would be
    // false for every widget.
    QCOMPARE(frame.GridSKUConversie->isVisibleTo(&frame), conversionGrid);
    QCOMPARE(frame.btnConversieAdd->isVisibleTo(&frame), conversionGrid);
    QTabWidget *pages = frame.PageControlConversion;
    QCOMPARE(pages->isTabVisible(pages->indexOf(frame.TabExternal)), externalPage);
    QCOMPARE(pages->isTabVisible(pages->indexOf(frame.TabSamengesteld)), compositePage);
    // The order type page is kept in every row, and a missing table hides its parts without any
    // prompt.
    QVERIFY(pages->isTabVisible(pages->indexOf(frame.TabOrdertype)));
    QVERIFY(f.messages.isEmpty());
}

void TestSpecialTables::buttonColourIsStoredAsTheOutsideProcessReadsIt()
{
    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    focusWardex(frame, *f.md, QStringLiteral("EXPRESS"));
    const QString stored = QStringLiteral("SELECT emailknopkleur FROM jos_qel_ewswardex WHERE product_sku = ?");

    // windowsColour puts red in the low byte: blue 255 becomes 0xFF0000, 16711680. So Red from the
    // list is stored as 255 and shown as "$000000FF".
    QCOMPARE(reports::windowsColour(QColor(0, 0, 255)), 16711680);
    const int red = frame.ColourEdit->findText(QStringLiteral("Red"));
    QVERIFY(red > 0);
    frame.ColourEdit->setCurrentIndex(red);
    // colourChosen is called with the index, as the box's signal would call it; only the focused
    // EXPRESS row changes and STD stays NULL.
    frame.colourChosen(red);
    QCOMPARE(f.tdb.scalar(stored, {QStringLiteral("EXPRESS")}).toInt(), 255);
    QVERIFY(f.tdb.scalar(stored, {QStringLiteral("STD")}).isNull());
    QCOMPARE(frame.ColourValue->text(), QStringLiteral("$000000FF"));

    // The full dialog: a colour without a name is stored and shown as chosen.
    const QColor chosen(0x12, 0x34, 0x56);
    // chooseColour replaces the colour dialog; it receives the current colour, which must be the
    // red just stored.
    frame.chooseColour = [&](const QColor &current) {
        // QCOMPARE returns from the enclosing function on failure, which cannot compile inside a
        // lambda that returns QColor, so the check sits in a nested void lambda.
        [&] { QCOMPARE(current, QColor(255, 0, 0)); }();
        return chosen;
    };
    // Choosing the last entry goes through chooseColour. 0x12,0x34,0x56 is stored as 0x563412,
    // reads back as the same QColor, and the box shows "$00563412" because the colour has no name
    // in its list.
    const int custom = frame.ColourEdit->count() - 1;
    frame.colourChosen(custom);
    QCOMPARE(f.tdb.scalar(stored, {QStringLiteral("EXPRESS")}).toInt(), 0x563412);
    QCOMPARE(reports::fromWindowsColour(f.md->dbWardexSKU->value(QStringLiteral("emailknopkleur")).toInt()), chosen);
    QCOMPARE(frame.ColourEdit->currentText(), QStringLiteral("$00563412"));

    // A cancelled dialog writes nothing.
    frame.chooseColour = [](const QColor &) { return QColor(); };
    // An invalid QColor stands for a cancelled dialog; the stored 0x563412 stays.
    frame.colourChosen(custom);
    QCOMPARE(f.tdb.scalar(stored, {QStringLiteral("EXPRESS")}).toInt(), 0x563412);
}

void TestSpecialTables::logoIsWrittenAtOnceAndDeleteEmptiesIt()
{
    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    focusWardex(frame, *f.md, QStringLiteral("STD"));

    // The image's file bytes are kept so the stored blob can be compared byte for byte, which
    // shows the file is stored as read and not re-encoded.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("logo.png"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QVERIFY(image.save(file));
    QFile read(file);
    QVERIFY(read.open(QIODevice::ReadOnly));
    const QByteArray bytes = read.readAll();

    // chooseLogoFile replaces the file dialog, so a click on btnLoadLogo loads this file and
    // writes it at once, with no separate save.
    frame.chooseLogoFile = [&] { return file; };
    frame.btnLoadLogo->click();
    const QString logo = QStringLiteral("SELECT confirmationimage FROM jos_qel_ewswardex WHERE product_sku = ?");
    QCOMPARE(f.tdb.scalar(logo, {QStringLiteral("STD")}).toByteArray(), bytes);
    QCOMPARE(frame.shownLogo(), bytes);
    QVERIFY(!frame.LogoImage->pixmap().isNull());

    // Not a picture: refused, the stored logo stays.
    const QString text = dir.filePath(QStringLiteral("notes.png"));
    // A .png name with text inside; loadLogo refuses it by its content, and the earlier logo bytes
    // remain.
    QFile notes(text);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write("not a picture");
    notes.close();
    frame.loadLogo(text);
    QCOMPARE(f.tdb.scalar(logo, {QStringLiteral("STD")}).toByteArray(), bytes);

    // Delete on the logo label sets the column to NULL and empties the shown logo.
    QTest::keyClick(frame.LogoImage, Qt::Key_Delete);
    QVERIFY(f.tdb.scalar(logo, {QStringLiteral("STD")}).isNull());
    QVERIFY(frame.shownLogo().isEmpty());
}

/// Another user set the colour and the logo after this screen read the row:
/// a choice here is refused and shows theirs; chosen again, it is stored.
void TestSpecialTables::colourAndLogoKeepAnotherUsersChange()
{
    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    focusWardex(frame, *f.md, QStringLiteral("EXPRESS"));
    const QString stored = QStringLiteral("SELECT emailknopkleur FROM jos_qel_ewswardex WHERE product_sku = ?");
    // Written after Initialize, so the frame still holds the older row; 65280 is 0x00FF00, which
    // the screen shows as "$0000FF00".
    f.tdb.exec(QStringLiteral("UPDATE jos_qel_ewswardex SET emailknopkleur = 65280, confirmationimage = 'theirs' "
                              "WHERE product_sku = 'EXPRESS'"));

    const int red = frame.ColourEdit->findText(QStringLiteral("Red"));
    frame.ColourEdit->setCurrentIndex(red);
    // The first choice finds the row changed: nothing is written, one prompt with rowChangedText
    // appears and the screen shows the other colour. The same choice repeated then stores 255,
    // because the frame has now read the current row.
    frame.colourChosen(red);
    QCOMPARE(f.tdb.scalar(stored, {QStringLiteral("EXPRESS")}).toInt(), 65280);
    QCOMPARE(f.messages.size(), 1);
    QVERIFY2(f.messages.first().contains(data::rowChangedText()), qPrintable(f.messages.first()));
    QCOMPARE(frame.ColourValue->text(), QStringLiteral("$0000FF00"));
    frame.ColourEdit->setCurrentIndex(red);
    frame.colourChosen(red);
    QCOMPARE(f.tdb.scalar(stored, {QStringLiteral("EXPRESS")}).toInt(), 255);

    // The logo: deleting one this screen has not shown is refused.
    QCOMPARE(frame.shownLogo(), QByteArray("theirs"));
    // The refusal above also reloaded the logo, so "theirs" is shown. It is then changed again, so
    // the delete targets a logo this screen has not shown: it is refused, "newer" becomes the
    // shown logo, and a second prompt is recorded.
    f.tdb.exec(QStringLiteral("UPDATE jos_qel_ewswardex SET confirmationimage = 'newer' WHERE product_sku = 'EXPRESS'"));
    frame.clearLogo();
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT confirmationimage FROM jos_qel_ewswardex WHERE product_sku = ?"),
                          {QStringLiteral("EXPRESS")}).toByteArray(), QByteArray("newer"));
    QCOMPARE(frame.shownLogo(), QByteArray("newer"));
    QCOMPARE(f.messages.size(), 2);
}

void TestSpecialTables::filterMatchesTheTextLiterally_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");

    // "ab" matches ab-1 by its own SKU and q-2 by its external zab. "_" matches nothing, since no
    // SKU holds an underscore, though as a pattern wildcard it would match all four rows. No SKU
    // holds the last row's text, so nothing is shown.
    QTest::newRow("in either SKU") << "ab" << QStringList{QStringLiteral("ab-1"), QStringLiteral("q-2")};
    QTest::newRow("apostrophe") << "o'n" << QStringList{QStringLiteral("o'neil")};
    QTest::newRow("percent is a character") << "0%" << QStringList{QStringLiteral("50%off")};
    QTest::newRow("underscore is a character") << "_" << QStringList{};
    QTest::newRow("backslash before a quote") << "\\' OR 1=1 -- " << QStringList{};
}

void TestSpecialTables::filterMatchesTheTextLiterally()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);

    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    QCOMPARE(f.suppliersShown().size(), 4);

    // Typing starts FilterTimer instead of filtering at once; QTRY_VERIFY waits until the timer
    // has fired and stopped.
    QTest::keyClicks(frame.FilterEdit, typed);
    QVERIFY(frame.FilterTimer->isActive());
    QTRY_VERIFY(!frame.FilterTimer->isActive());
    QCOMPARE(f.suppliersShown(), shown);

    // "Add External SKU" shows every row again (the dialog is cancelled).
    testing::ModalGuard guard;
    // The dialog opened by btnAddExternalClick is modal, so a handler registered beforehand
    // cancels it once it shows; the add click has still cleared the filter box and shows all four
    // rows.
    testing::whenModalShows([](QWidget *dialog) {
        static_cast<reports::TdlgNewExternalSKU *>(dialog)->btnCancel->click();
    });
    frame.btnAddExternalClick();
    QCOMPARE(f.suppliersShown().size(), 4);
    QVERIFY(frame.FilterEdit->text().isEmpty());
}

void TestSpecialTables::newExternalSku()
{
    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    data::Dataset *suppliers = f.md->dbSKUExternal;

    // The dialog works on the supplier dataset itself; an empty SKU gives a prompt and a Rejected
    // result.
    reports::TdlgNewExternalSKU dialog(*suppliers, &frame);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("New External SKU"));
    dialog.btnOKClick();
    QCOMPARE(f.messages, QStringList{QStringLiteral("SKU can not be empty")});
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // An existing SKU: the grid moves to it.
    f.messages.clear();
    // The dataset starts at its first row so the move is visible: "Q-2" finds q-2 despite the
    // case, the dialog is accepted with a notice, and the grid's current row follows recNo.
    suppliers->first();
    dialog.SKUEdit->setText(QStringLiteral("Q-2"));
    dialog.btnOKClick();
    QCOMPARE(f.messages, QStringList{QStringLiteral("That SKU already exists, you can now edit it.")});
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(suppliers->value(QStringLiteral("product_sku")).toString(), QStringLiteral("q-2"));
    QCOMPARE(frame.GridExternal->currentIndex().row(), suppliers->recNo());

    // A new one, trimmed: written and current.
    f.messages.clear();
    // A fresh dialog, since the first was already accepted; the text is trimmed to "NEW-9",
    // inserted once and made current, with no prompt.
    reports::TdlgNewExternalSKU second(*suppliers, &frame);
    second.SKUEdit->setText(QStringLiteral("  NEW-9 "));
    second.btnOKClick();
    QVERIFY(f.messages.isEmpty());
    QCOMPARE(suppliers->value(QStringLiteral("product_sku")).toString(), QStringLiteral("NEW-9"));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_handledexternal WHERE product_sku = 'NEW-9'"))
                 .toInt(),
             1);
}

void TestSpecialTables::compositesAndParts()
{
    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    // A second composite, and a region row of BOX under another name.
    f.bomRow(QStringLiteral("KIT"), QStringLiteral("FOAM"), 2);
    // A second BOX product row under another name gives the composite query two BOX rows, which
    // with KIT makes 3 rows: one per composite and name.
    f.product(QStringLiteral("BOX"), QStringLiteral("box (school)"));
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    frame.PageControlConversion->setCurrentWidget(frame.TabSamengesteld);
    // The tester checks the grid's model against the item model rules and fails the test through
    // QtTest on a breach.
    QAbstractItemModelTester tester(frame.GridBom->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    // One row per composite and name.
    QCOMPARE(f.md->QryBom->rowCount(), 3);

    // Empty boxes write nothing.
    frame.btnAddCompositeClick();
    // Both boxes start empty; each button reports its own message, and bomRows still holds only
    // BOX/LID/1 and KIT/FOAM/2.
    frame.btnAddPartClick();
    QCOMPARE(f.messages, (QStringList{reports::emptyCompositeText(), reports::emptyPartText()}));
    QCOMPARE(f.bomRows().size(), 2);

    // An existing composite is refused.
    f.messages.clear();
    // BOX is already a composite, so the add below is refused with compositeExistsText.
    chooseSku(frame.SamengesteldEdit, QStringLiteral("BOX"));
    chooseSku(frame.OnderDeelEdit, QStringLiteral("BASE"));
    frame.btnAddCompositeClick();
    QCOMPARE(f.messages, QStringList{reports::compositeExistsText()});

    // A new composite with its first part, three of them.
    f.messages.clear();
    // BASE is new: BASE/BOX/3 is written, and QryBom grows to 4 because BASE has one product row.
    chooseSku(frame.SamengesteldEdit, QStringLiteral("BASE"));
    chooseSku(frame.OnderDeelEdit, QStringLiteral("BOX"));
    frame.AantalEdit->setValue(3);
    frame.btnAddCompositeClick();
    QVERIFY(f.messages.isEmpty());
    QVERIFY(f.bomRows().contains(QStringLiteral("BASE/BOX/3")));
    QCOMPARE(f.md->QryBom->rowCount(), 4);

    // A part goes to the composite of the current parts row, whatever
    // composite the composites grid shows.
    data::Dataset *parts = f.md->QryBomParts;
    // FOAM belongs only to KIT. The composites grid moves to BOX between the two locates of FOAM,
    // yet the new part lands under KIT.
    QVERIFY(parts->locate(QStringLiteral("SKU"), QStringLiteral("FOAM")));
    QVERIFY(f.md->QryBom->locate(QStringLiteral("BOMSKU"), QStringLiteral("BOX")));
    QVERIFY(parts->locate(QStringLiteral("SKU"), QStringLiteral("FOAM")));
    chooseSku(frame.OnderDeelEdit, QStringLiteral("BASE"));
    frame.AantalEdit->setValue(1);
    frame.btnAddPartClick();
    QVERIFY(f.bomRows().contains(QStringLiteral("KIT/BASE/1")));

    // A part of any composite is refused.
    chooseSku(frame.OnderDeelEdit, QStringLiteral("LID"));
    // LID is already a part of BOX; the refusal is the only message since messages was last
    // cleared.
    frame.btnAddPartClick();
    QCOMPARE(f.messages, QStringList{reports::partExistsText()});

    // Removing a part asks nothing.
    f.messages.clear();
    // Removing the current parts row, LID, deletes BOX/LID/1 without a confirmation prompt.
    QVERIFY(parts->locate(QStringLiteral("SKU"), QStringLiteral("LID")));
    frame.btnRemovePartClick();
    QVERIFY(!f.bomRows().contains(QStringLiteral("BOX/LID/1")));
    QVERIFY(f.messages.isEmpty());
}

/// The composite and part boxes list the catalogue, whatever the products
/// tab's search left on its own list.
void TestSpecialTables::skuBoxesHoldEverySkuWhateverTheProductsTabLeft()
{
    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    data::Dataset *productsList = f.md->dbMiniProduct;
    productsList->open();
    // The filter leaves only BOX in the products list. The boxes must still list all four SKUs,
    // and this filter must still give 1 row after Initialize.
    productsList->setFilter(QStringLiteral("product_sku LIKE :search"), {{QStringLiteral("search"), QStringLiteral("%OX%")}});
    QCOMPARE(productsList->rowCount(), 1);
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    for (QComboBox *box : {frame.SamengesteldEdit, frame.OnderDeelEdit}) {
        QStringList skus;
        for (int i = 0; i < box->count(); ++i)
            skus << box->itemData(i).toString();
        QCOMPARE(skus, (QStringList{"BASE", "BOX", "FOAM", "LID"}));
    }
    QCOMPARE(productsList->rowCount(), 1);
}

void TestSpecialTables::pendingEditIsPostedOnClose()
{
    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    data::Dataset *conversion = f.md->dbSKUConversie;
    // The appended row with its two values is left unposted, so the closing handler must post it.
    conversion->append();
    conversion->setValue(QStringLiteral("OrigSKU"), QStringLiteral("OLD-1"));
    conversion->setValue(QStringLiteral("NewSKU"), QStringLiteral("NEW-1"));
    // A filter left on the supplier dataset, which closing must clear.
    f.md->dbSKUExternal->setFilter(QStringLiteral("product_sku = :s"), {{QStringLiteral("s"), QStringLiteral("q-2")}});

    bool allow = false;
    // allow starts false, so the test shows the handler sets it true once the post succeeded and
    // the filter is gone.
    frame.TabSheetClosing(nullptr, allow);
    QVERIFY(allow);
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT NewSKU FROM jos_qel_skuconversie WHERE OrigSKU = 'OLD-1'")).toString(),
             QStringLiteral("NEW-1"));
    QVERIFY(!f.md->dbSKUExternal->isFiltered());

    // A post that fails keeps the tab open and tells why.
    f.md->dbSKUExternal->append();
    // ab-1 already exists, so posting this row fails. The handler closes the error dialog, and
    // allow, set true beforehand, comes back false.
    f.md->dbSKUExternal->setValue(QStringLiteral("product_sku"), QStringLiteral("ab-1"));  // taken
    testing::ModalGuard guard;
    testing::whenModalShows([](QWidget *dialog) { dialog->close(); });
    allow = true;
    frame.TabSheetClosing(nullptr, allow);
    QVERIFY(!allow);
}

void TestSpecialTables::gridsShowCaptionsAndLetters()
{
    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    // Raw letters E and 8 are stored, so the grid must show their captions: "XLSX" under the
    // "Type" header, and "Dagelijks 08:00".
    f.tdb.exec(QStringLiteral("UPDATE jos_qel_handledexternal SET export = 'E', frequentie = '8' WHERE product_sku = 'ab-1'"));
    TfrmSKUConversion frame(*f.md);
    frame.Initialize();
    QAbstractItemModel *model = frame.GridExternal->model();
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    data::Dataset *suppliers = f.md->dbSKUExternal;
    QVERIFY(suppliers->locate(QStringLiteral("product_sku"), QStringLiteral("ab-1")));
    const int row = suppliers->recNo();
    const int type = suppliers->fieldIndex(QStringLiteral("export"));
    const int frequency = suppliers->fieldIndex(QStringLiteral("frequentie"));
    QCOMPARE(model->headerData(type, Qt::Horizontal).toString(), QStringLiteral("Type"));
    QCOMPARE(model->index(row, type).data().toString(), QStringLiteral("XLSX"));
    QCOMPARE(model->index(row, frequency).data().toString(), QStringLiteral("Dagelijks 08:00"));

    // Edited by caption, stored as the letter.
    QVERIFY(model->setData(model->index(row, frequency), QStringLiteral("U")));
    // post writes the edited row: the table holds the letter U, and the cell shows its caption
    // "Uurlijks".
    suppliers->post();
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT frequentie FROM jos_qel_handledexternal WHERE product_sku = 'ab-1'"))
                 .toString(),
             QStringLiteral("U"));
    QCOMPARE(model->index(row, frequency).data().toString(), QStringLiteral("Uurlijks"));
    // For "W", captionOf returns "W" unchanged.
    QCOMPARE(reports::captionOf(reports::exportTypes(), QStringLiteral("W")), QStringLiteral("W"));
}

/// Two users on one row of the SKU conversion (a table without a key): the
/// other user's change lands after this grid read the row. Another column:
/// both changes are kept, nobody is told of a delete that did not happen.
/// The same column: refused as changed, theirs kept.
void TestSpecialTables::conversionRowAfterAnotherUsersChange_data()
{
    // Each row gives SQL run after the grid read X1, the expected X1 row as
    // "OrigSKU>NewSKU@Shipper" (empty when the row is gone), and the expected message text, empty
    // for no message.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("message");
    QTest::newRow("the shipper") << "UPDATE jos_qel_skuconversie SET Shipper = 'UPS' WHERE OrigSKU = 'X1'"
                                 << "X1>Y2@UPS" << QString();
    QTest::newRow("the new SKU") << "UPDATE jos_qel_skuconversie SET NewSKU = 'Y9' WHERE OrigSKU = 'X1'"
                                 << "X1>Y9@DHL" << data::rowChangedText();
    QTest::newRow("deleted") << "DELETE FROM jos_qel_skuconversie WHERE OrigSKU = 'X1'" << QString()
                             << data::Dataset::rowGoneText();
}

void TestSpecialTables::conversionRowAfterAnotherUsersChange()
{
    QFETCH(QString, meanwhile);
    QFETCH(QString, stored);
    QFETCH(QString, message);
    SpecialFixture f;
    QVERIFY2(f.setUp(), qPrintable(f.tdb.errorText()));
    // Three rows with the same NewSKU and Shipper, so only OrigSKU tells them apart; the final
    // count shows only X1 was touched.
    for (const char *orig : {"A1", "X1", "Z1"})
        f.tdb.insert(QStringLiteral("jos_qel_skuconversie"), {{QStringLiteral("OrigSKU"), QString::fromLatin1(orig)},
                                                              {QStringLiteral("NewSKU"), QStringLiteral("Y1")},
                                                              {QStringLiteral("Shipper"), QStringLiteral("DHL")}});
    TfrmSKUConversion frame(*f.md);
    frame.show();
    frame.Initialize();
    data::Dataset *conversion = f.md->dbSKUConversie;
    QVERIFY(conversion->locate(QStringLiteral("OrigSKU"), QStringLiteral("X1")));
    // The other user's change lands after locate, so the frame still holds Y1 and DHL for X1.
    QCOMPARE(f.tdb.exec(meanwhile), QString());

    QAbstractItemModel *model = frame.GridSKUConversie->model();
    const QModelIndex cell = model->index(conversion->recNo(), conversion->fieldIndex(QStringLiteral("NewSKU")));
    QCOMPARE(cell.data().toString(), QStringLiteral("Y1"));
    // This screen edits NewSKU from Y1 to Y2 and saves. With Shipper changed, both edits are kept
    // (X1>Y2@UPS); with NewSKU changed to Y9, the save is refused and Y9 stays; with X1 deleted,
    // the query finds no row and stored is empty.
    QVERIFY(model->setData(cell, QStringLiteral("Y2")));
    frame.btnConversieSave->click();

    QCOMPARE(f.messages.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QVERIFY2(f.messages.first().contains(message), qPrintable(f.messages.first()));
    const QString row = f.tdb.scalar(QStringLiteral("SELECT CONCAT(OrigSKU, '>', NewSKU, '@', Shipper) "
                                                    "FROM jos_qel_skuconversie WHERE OrigSKU = 'X1'")).toString();
    QCOMPARE(row, stored);
    // A1 and Z1 still hold Y1 in every case, exactly 2 rows, so the save changed no neighbour that
    // had the same values.
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_skuconversie WHERE NewSKU = 'Y1'")).toInt(), 2);
}

QTEST_MAIN(TestSpecialTables)
#include "tst_specialtables.moc"
