/*
 * Drives the new-product dialog and the product editor through their widgets as a user would, then
 * checks what each one wrote to the catalogue database set up by a CatalogueFixture. Prompts are
 * captured by an answerer that records each prompt's text and returns 0, and camera shots come
 * from a lambda passed to setCameraStandIn. Both hooks are reset by cleanup after every test.
 * Modal runs started by ExecuteNewProduct are reached through ModalGuard and whenModalShows. Each
 * editor test builds TdlgProductEdit from editSession and calls prepare before touching any field,
 * because prepare fills the fields and, depending on the session, may write the product's picture
 * row.
 */
#include "catalogue/NewProductDialog.h"
#include "catalogue/ProductEditDialog.h"
#include "CatalogueFixture.h"
#include "platform/Camera.h"
#include "platform/Prompt.h"
#include "support/ModalGuard.h"

#include <QtTest>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QSqlQuery>
#include <QTemporaryDir>

using catalogue::RegionEntry;

namespace {

// The names are in list order but the ids are not, so a stored country_id shows which list row was
// used: checking rows 1 and 2 (Belgium, Canada) must store ids 1 and 3.
const QList<RegionEntry> regions = {{2, QStringLiteral("Austria")},
                                    {1, QStringLiteral("Belgium")},
                                    {3, QStringLiteral("Canada")}};

// Returns the text of each item whose state is exactly Qt::Checked, in list order; partially
// checked items are left out.
QStringList checkedNames(const QListWidget *list)
{
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            names << list->item(i)->text();
    return names;
}

// Eight free-field captions with only index 5 set, and five admin captions where only index 1 has
// text and index 0 is blanks only. A 20x10 red pixmap serves as both no-product pictures, and its
// size is what lets pictureRowWhenTheEditorOpens recognise a stored placeholder after decoding.
catalogue::ProductEditSession editSession(data::Connection &connection)
{
    catalogue::ProductEditSession s;
    s.connection = &connection;
    s.freeCaptions = QStringList(8, QString());
    s.freeCaptions[5] = QStringLiteral("Colour");
    s.adminCaptions = {QStringLiteral("  "), QStringLiteral("Supplier"), QString(), QString(), QString()};
    QPixmap alt(20, 10);
    alt.fill(Qt::red);
    s.noProductAlt = alt;
    s.noProduct = alt;
    return s;
}

} // namespace

/// The new-product dialog and the product editor, driven as a user does.
class TestProductDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test function, so a lambda that captured a finished test's locals is never
    // called by a later test.
    void cleanup()
    {
        platform::setAnswerer({});
        platform::setCameraStandIn({});
    }

    void newProductDialogRefusesAndCreates()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        // OLD-1 has active set to 0, yet typing it is still refused below, so the duplicate check
        // also counts this row.
        f.addProduct(QStringLiteral("OLD-1"), 2, {{QStringLiteral("active"), 0}});
        QStringList plain;
        platform::setAnswerer([&plain](const platform::Prompt &p) {
            plain << p.text;
            return 0;
        });
        catalogue::NewProductSession session{f.connection.get(), regions, false, 1, QStringLiteral("Manager"), 0, {}};
        // Region 99 is offered in the list, but confirming with it checked raises the 'Country
        // could not be found' prompt instead of creating anything.
        session.regions.append({99, QStringLiteral("Gone")});
        catalogue::TdlgNewProduct dialog(session);
        QVERIFY(dialog.lblReason->isHidden());
        QCOMPARE(checkedNames(dialog.Regions), QStringList{"Austria"});
        QVERIFY(dialog.cxCheckBox1->isChecked());
        QVERIFY(!dialog.chkDuplicate->isEnabled());  // no current product

        // Each refused SKU leaves the dialog open (result Rejected, button still enabled) and puts
        // the reason in lblReason. The padded ' OLD-1 ' is trimmed before the comparison, and the
        // trimmed text is written back into the edit, which the check after the loop relies on.
        const QList<std::pair<QString, QString>> refused = {{"AB", "minimum length = 3"},
                                                            {" OLD-1 ", "SKU already exists..."}};
        for (const auto &[typed, reason] : refused) {
            dialog.SKUEdit->setText(typed);
            dialog.cxButton1->click();
            QCOMPARE(dialog.lblReason->text(), reason);
            QVERIFY(!dialog.lblReason->isHidden());
            QCOMPARE(dialog.result(), int(QDialog::Rejected));
            QVERIFY(dialog.cxButton1->isEnabled());
        }
        QCOMPARE(dialog.SKUEdit->text(), QStringLiteral("OLD-1"));

        // The SKU is trimmed to NEW-1. With no region checked, the confirm is refused with the
        // region reason.
        dialog.SKUEdit->setText(QStringLiteral(" NEW-1 "));
        dialog.Regions->item(0)->setCheckState(Qt::Unchecked);
        dialog.cxButton1->click();
        QCOMPARE(dialog.lblReason->text(), QStringLiteral("Please select at least one region for this new product."));

        // This prompt goes through the answerer, not lblReason. The row is unchecked again
        // afterwards so that the accepted confirm below does not include it.
        dialog.Regions->item(3)->setCheckState(Qt::Checked);
        dialog.cxButton1->click();
        QCOMPARE(plain, QStringList{"Country could not be found, please contact support."});
        dialog.Regions->item(3)->setCheckState(Qt::Unchecked);

        // Belgium and Canada, ids 1 and 3. cxCheckBox1 stayed checked from the start, so both rows
        // are expected to be published.
        dialog.Regions->item(1)->setCheckState(Qt::Checked);
        dialog.Regions->item(2)->setCheckState(Qt::Checked);
        dialog.cxButton1->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.createdSku(), QStringLiteral("NEW-1"));
        // Joins each row's id and publish flag, ordered by id. '1Y,3Y' means one row for each
        // chosen region, both published, and no row for Austria, which was unchecked.
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(country_id, product_publish) "
                                              "ORDER BY country_id) FROM jos_vm_product WHERE product_sku = 'NEW-1'"))
                     .toString(),
                 QStringLiteral("1Y,3Y"));
    }

    // With the session's third value true, the dialog proposes a SKU from NEXTSKU: 41 becomes
    // Z00041. Cancelling the dialog must leave the counter at 41, so showing the proposal does not
    // use up a number.
    void newProductProposesAnAutomaticSku()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        f.tdb->exec(QStringLiteral("UPDATE jos_qel_parameters SET NEXTSKU = 41"));
        QList<RegionEntry> twelve;
        for (int i = 0; i < 12; ++i)
            twelve.append({100 + i, QStringLiteral("Region %1").arg(i, 2, 10, QLatin1Char('0'))});
        catalogue::NewProductSession session{f.connection.get(), twelve, true, 1, QStringLiteral("Region Manager"),
                                             0, {}};
        testing::ModalGuard guard;
        QString proposed;
        QStringList checked;
        bool publish = true;
        // ExecuteNewProduct runs the dialog modally, so every check happens in this callback.
        // cxButton2 leaves without creating anything, and ExecuteNewProduct then returns an empty
        // string.
        testing::whenModalShows([&](QWidget *modal) {
            auto *dialog = qobject_cast<catalogue::TdlgNewProduct *>(modal);
            QVERIFY(dialog);
            proposed = dialog->SKUEdit->text();
            checked = checkedNames(dialog->Regions);
            publish = dialog->cxCheckBox1->isChecked();
            dialog->cxButton2->click();
        });
        QCOMPARE(catalogue::ExecuteNewProduct(nullptr, session), QString());
        QCOMPARE(proposed, QStringLiteral("Z00041"));
        QCOMPARE(checked, QStringList{"Region 09"});
        QVERIFY(!publish);
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT NEXTSKU FROM jos_qel_parameters")).toInt(), 41);
    }

    void editorShowsTheCaptionedRowsAndSaves()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        const int id = f.addProduct(QStringLiteral("SKU-1"), 1, {{QStringLiteral("product_name"), QStringLiteral("Pear")},
                                                                {QStringLiteral("packaging_unit"), 3}});
        f.addPrice(id, 2.5);
        // The last argument false opens an existing product, which gives the edit title and a
        // visible cxButton2; the new-product test passes true and gets the opposite.
        catalogue::TdlgProductEdit dialog(editSession(*f.connection), QStringLiteral("SKU-1"), false);
        QVERIFY(dialog.prepare());
        QCOMPARE(dialog.lblTitle->text(), QStringLiteral("Edit Current selected Product"));
        QVERIFY(!dialog.cxButton2->isHidden());
        QVERIFY(dialog.btnLoadFromWeb->isHidden());
        QCOMPARE(dialog.edtSku->text(), QStringLiteral("SKU-1"));
        QVERIFY(dialog.edtSku->isReadOnly());
        QCOMPARE(dialog.edtPrice->value(), 2.5);
        // The spin box shows a euro sign and two decimals, so 2.5 reads as 2.50.
        QCOMPARE(dialog.edtPrice->text(), QStringLiteral("\u20AC 2.50"));
        QList<bool> shown;
        // GridExtraVeld's eight rows come first, then GridAdminVeld's five. Only free caption
        // index 5 and admin caption index 1 have text and are shown. The admin caption made of two
        // blanks stays hidden.
        for (QWidget *row : dialog.GridExtraVeld + dialog.GridAdminVeld)
            shown << !row->isHidden();
        QCOMPARE(shown, (QList<bool>{false, false, false, false, false, true, false, false,
                                     false, true, false, false, false}));
        QCOMPARE(dialog.GridExtraVeld.at(5)->findChild<QLabel *>()->text(), QStringLiteral("Colour"));
        // A minimum of 1 matches the refusal of packaging unit 0 in the logic tests.
        QCOMPARE(dialog.edtPackagingUnit->minimum(), 1);
        // No picture row, no StoreNoProductPicture: nothing is written on opening.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_pictures")), 0);

        dialog.edtName->setText(QStringLiteral("Green pear"));
        dialog.edtPrice->setValue(4.25);
        // Called directly instead of clicking, so the save path runs without a button; an accepted
        // save closes the dialog with Accepted.
        dialog.btnSaveClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT product_name FROM jos_vm_product")).toString(),
                 QStringLiteral("Green pear"));
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT product_price FROM jos_vm_product_price")).toDouble(), 4.25);
    }

    // Each row names a QLineEdit by object name and the product column its text is saved to.
    void pastedLineBreaksAreStoredAsBlanks_data()
    {
        QTest::addColumn<QString>("editor");
        QTest::addColumn<QString>("column");
        QTest::newRow("name") << "edtName" << "product_name";
        QTest::newRow("HS code") << "edtHsCode" << "hs_code";
        QTest::newRow("LxWxH unit") << "edtLwhUom" << "product_lwh_uom";
        QTest::newRow("weight unit") << "edtWeightUom" << "product_weight_uom";
        QTest::newRow("product unit") << "edtUnit" << "product_unit";
        QTest::newRow("EAN") << "edtEan" << "ean";
        QTest::newRow("location") << "edtLocation" << "location";
        QTest::newRow("free field") << "edtExtraVeld6" << "Vrijveld6";
        QTest::newRow("admin field") << "edtAdminVeld2" << "AdminVeld2";
    }

    /// Two lines pasted into a one-line field of the editor are stored as
    /// one line, in every region row.
    void pastedLineBreaksAreStoredAsBlanks()
    {
        QFETCH(QString, editor);
        QFETCH(QString, column);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        // Two region rows for SKU-1, each with a price, so a save that reaches every row makes the
        // final count 2.
        for (const int region : {1, 2})
            f.addPrice(f.addProduct(QStringLiteral("SKU-1"), region, {{QStringLiteral("product_name"), QStringLiteral("Pear")}}),
                       1.0);
        catalogue::TdlgProductEdit dialog(editSession(*f.connection), QStringLiteral("SKU-1"), false);
        QVERIFY(dialog.prepare());
        auto *edit = dialog.findChild<QLineEdit *>(editor);
        QVERIFY(edit);
        edit->selectAll();
        edit->insert(QStringLiteral("A1\r\nB2"));  // what a paste does
        // The edit itself already turns the CR LF pair into a single blank, before any save.
        QCOMPARE(edit->text(), QStringLiteral("A1 B2"));
        dialog.btnSaveClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE %1 = 'A1 B2'").arg(column)), 2);
    }

    /// Another manager saved the name and an unrounded price while this
    /// editor was open: a change of the name is refused and shows the stored
    /// product; a change of the location alone keeps the other's values.
    void editorKeepsAnotherUsersChange()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        for (const int region : {1, 2})
            f.addPrice(f.addProduct(QStringLiteral("SKU-1"), region, {{QStringLiteral("product_name"), QStringLiteral("Pear")}}),
                       1.23456);
        QStringList plain;
        platform::setAnswerer([&plain](const platform::Prompt &p) {
            plain << p.text;
            return 0;
        });
        catalogue::TdlgProductEdit dialog(editSession(*f.connection), QStringLiteral("SKU-1"), false);
        QVERIFY(dialog.prepare());
        // Another session renames the product after prepare read 'Pear', so the editor's copy is
        // out of date for the name only.
        f.tdb->exec(QStringLiteral("UPDATE jos_vm_product SET product_name = 'Pear by B'"));

        dialog.edtName->setText(QStringLiteral("Pear by A"));
        dialog.edtLocation->setText(QStringLiteral("Shelf A"));
        // The name was changed on both sides, so the save is refused and the prompt is shown. The
        // fields are reloaded from the database, which also drops the typed location, and both
        // rows keep a NULL location.
        dialog.btnSaveClick();
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(plain, QStringList{catalogue::productChangedMeanwhileText()});
        QCOMPARE(dialog.edtName->text(), QStringLiteral("Pear by B"));
        QCOMPARE(dialog.edtLocation->text(), QString());
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE location IS NULL")), 2);

        // The editor now holds the stored name, so only the location differs and the save is
        // accepted, keeping 'Pear by B' in both rows.
        dialog.edtLocation->setText(QStringLiteral("Shelf A"));
        dialog.btnSaveClick();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_vm_product WHERE product_name = 'Pear by B' "
                                        "AND location = 'Shelf A'")), 2);
        // The editor shows four decimals; the stored price was not touched.
        QCOMPARE(f.tdb->scalar(QStringLiteral("SELECT GROUP_CONCAT(DISTINCT product_price) FROM jos_vm_product_price"))
                     .toString(), QStringLiteral("1.23456"));
    }

    // isNew opens the editor for a new product; alt and store set altNoProductPicture and
    // storeNoProductPicture; existing is a picture row inserted beforehand.
    void pictureRowWhenTheEditorOpens_data()
    {
        QTest::addColumn<bool>("isNew");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("store");
        QTest::addColumn<QByteArray>("existing");  // null: no picture row
        QTest::addColumn<QString>("stored");       // "none", "empty", "placeholder" or "kept"

        // Across these rows, a new product always ends up with a row: empty without alt, the
        // placeholder with alt, or its own picture kept. An existing product gets the placeholder
        // only with store, and alt alone only shows it.
        QTest::newRow("new product, plain edition") << true << false << false << QByteArray() << "empty";
        QTest::newRow("new product, other placeholder") << true << true << false << QByteArray() << "placeholder";
        QTest::newRow("new product with its picture") << true << false << true << QByteArray("OWN") << "kept";
        QTest::newRow("edit, placeholder stored") << false << false << true << QByteArray() << "placeholder";
        QTest::newRow("edit, other placeholder only shown") << false << true << false << QByteArray() << "none";
        QTest::newRow("edit, plain edition") << false << false << false << QByteArray() << "none";
    }

    void pictureRowWhenTheEditorOpens()
    {
        QFETCH(bool, isNew);
        QFETCH(bool, alt);
        QFETCH(bool, store);
        QFETCH(QByteArray, existing);
        QFETCH(QString, stored);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        f.addProduct(QStringLiteral("SKU-1"), 1);
        if (!existing.isNull())
            f.tdb->exec(QStringLiteral("INSERT INTO jos_qel_pictures (sku, picture) VALUES ('SKU-1', ?)"), {existing});
        catalogue::ProductEditSession session = editSession(*f.connection);
        session.altNoProductPicture = alt;
        session.storeNoProductPicture = store;
        catalogue::TdlgProductEdit dialog(session, QStringLiteral("SKU-1"), isNew);
        QVERIFY(dialog.prepare());

        // The row is classified as absent, empty, equal to the inserted bytes, or decoding to the
        // 20x10 placeholder size. Any other non-empty picture leaves the value 'none'.
        QSqlQuery q(f.tdb->db());
        QVERIFY(q.exec(QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = 'SKU-1'")));
        QString got = QStringLiteral("none");
        if (q.next()) {
            const QByteArray picture = q.value(0).toByteArray();
            if (picture.isEmpty())
                got = QStringLiteral("empty");
            else if (picture == existing)
                got = QStringLiteral("kept");
            else if (QImage::fromData(picture).size() == session.noProductAlt.size())
                got = QStringLiteral("placeholder");
        }
        QCOMPARE(got, stored);
    }

    void editorLoadsAPictureAtOnce()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        f.addProduct(QStringLiteral("SKU-1"), 1);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("pear.png"));
        QImage image(600, 400, QImage::Format_RGB32);
        image.fill(Qt::yellow);
        QVERIFY(image.save(file));
        QStringList changed;
        catalogue::ProductEditSession session = editSession(*f.connection);
        session.pictureChanged = [&changed](const QString &sku) { changed << sku; };
        catalogue::TdlgProductEdit dialog(session, QStringLiteral("SKU-1"), false);
        QVERIFY(dialog.prepare());
        // choosePictureFile is a replaceable member; returning the saved file's path means no file
        // dialog is shown.
        dialog.choosePictureFile = [file] { return file; };
        dialog.cxButton3->click();
        const QImage stored = QImage::fromData(
            f.tdb->scalar(QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = 'SKU-1'")).toByteArray());
        // The 600x400 picture is scaled to a height of 300 with the ratio kept: 600*300/400 = 450.
        QCOMPARE(stored.size(), QSize(450, 300));
        // pictureChanged is called once, with the SKU, as soon as the picture is loaded.
        QCOMPARE(changed, QStringList{"SKU-1"});
        // Stored also when the editor is then cancelled.
        dialog.cxButton2->click();
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM jos_qel_pictures WHERE picture IS NOT NULL")), 1);
    }

    // Landscape 640x480 becomes 640*300/480 = 400 wide; portrait 480x960 becomes 480*300/960 = 150
    // wide. Without a camera, noCameraText is prompted. In both of the last two rows the stored
    // picture stays as it was.
    void editorTakesAPictureWithTheCamera_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<QSize>("taken");
        QTest::addColumn<QSize>("stored");   // empty: the picture stays as it was
        QTest::addColumn<QString>("message");
        QTest::newRow("landscape still") << int(platform::CameraShot::Taken) << QSize(640, 480) << QSize(400, 300)
                                         << QString();
        QTest::newRow("portrait still") << int(platform::CameraShot::Taken) << QSize(480, 960) << QSize(150, 300)
                                        << QString();
        QTest::newRow("no camera") << int(platform::CameraShot::NoCamera) << QSize() << QSize()
                                   << catalogue::noCameraText();
        QTest::newRow("closed without a still") << int(platform::CameraShot::Cancelled) << QSize() << QSize()
                                                << QString();
    }

    void editorTakesAPictureWithTheCamera()
    {
        QFETCH(int, result);
        QFETCH(QSize, taken);
        QFETCH(QSize, stored);
        QFETCH(QString, message);
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        f.addProduct(QStringLiteral("SKU-1"), 1);
        QImage before(30, 60, QImage::Format_RGB32);
        before.fill(Qt::blue);
        // Stored without scaling, so a decoded size of 30x60 afterwards means the camera changed
        // nothing.
        QVERIFY(catalogue::storePicture(*f.connection, QStringLiteral("SKU-1"), catalogue::jpegBytes(before)));
        QStringList changed;
        catalogue::ProductEditSession session = editSession(*f.connection);
        session.pictureChanged = [&changed](const QString &sku) { changed << sku; };
        QStringList shown;
        platform::setAnswerer([&shown](const platform::Prompt &p) {
            shown << p.text;
            return 0;
        });
        QImage still;
        if (taken.isValid()) {
            still = QImage(taken, QImage::Format_ARGB32);
            still.fill(QColor(0, 160, 0));
        }
        QWidget *askedWith = nullptr;
        // Records the parent passed in, which must be the editor itself, and returns the data
        // row's result with the still; for the two results without a still, the image is null.
        platform::setCameraStandIn([&](QWidget *parent) {
            askedWith = parent;
            return platform::CameraShot{platform::CameraShot::Result(result), still};
        });
        catalogue::TdlgProductEdit dialog(session, QStringLiteral("SKU-1"), false);
        QVERIFY(dialog.prepare());
        dialog.actCamera->trigger();
        // Cleared at once, so the lambda that captures this function's locals cannot run after it
        // returns.
        platform::setCameraStandIn({});

        QCOMPARE(askedWith, &dialog);
        QCOMPARE(shown, message.isEmpty() ? QStringList() : QStringList{message});
        const QImage now = QImage::fromData(
            f.tdb->scalar(QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = 'SKU-1'")).toByteArray());
        QCOMPARE(now.size(), stored.isValid() ? stored : before.size());
        QCOMPARE(changed, stored.isValid() ? QStringList{"SKU-1"} : QStringList());
        if (stored.isValid()) {
            // Stored as "Load picture" stores: scaled, JPEG of quality 80, the still's colours kept.
            const QByteArray bytes =
                f.tdb->scalar(QStringLiteral("SELECT picture FROM jos_qel_pictures WHERE sku = 'SKU-1'")).toByteArray();
            // Byte equality with storedPictureJpeg shows the camera path encodes exactly as the
            // file path does.
            QCOMPARE(bytes, catalogue::storedPictureJpeg(still));
            const QColor middle = now.pixelColor(now.width() / 2, now.height() / 2);
            // JPEG is lossy, so the middle pixel is checked within 8 of the filled colour (0, 160,
            // 0) rather than for an exact match.
            QVERIFY2(qAbs(middle.green() - 160) < 8 && middle.red() < 8, qPrintable(middle.name()));
        }
    }

    void newProductLeftWithoutSaveIsRemoved()
    {
        testing::CatalogueFixture f;
        QVERIFY(f.setUp());
        // The product is made as the new-product dialog makes it, before its editor is opened with
        // isNew true.
        const auto created = catalogue::createNewProduct(*f.connection, {QStringLiteral("NEW-1"), regions, false, 0, QByteArray()});
        QVERIFY2(created.ok(), qPrintable(created.message));
        catalogue::ProductEditSession session = editSession(*f.connection);
        session.storeNoProductPicture = true;
        catalogue::TdlgProductEdit dialog(session, QStringLiteral("NEW-1"), true);
        QVERIFY(dialog.prepare());
        QCOMPARE(dialog.lblTitle->text(), QStringLiteral("New product"));
        QVERIFY(dialog.cxButton2->isHidden());
        // Escape rejects a new product's editor even though cxButton2 is hidden, and leaving
        // unsaved removes it: every count in totals returns to zero.
        QTest::keyClick(&dialog, Qt::Key_Escape);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(f.totals(), (QList<int>{0, 0, 0, 0}));
    }
};

// Creates the application object the widgets need and runs each private slot in order, calling
// cleanup after each one.
QTEST_MAIN(TestProductDialogs)
#include "tst_productdialogs.moc"
