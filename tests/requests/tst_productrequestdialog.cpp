/*
 * Drives the product request form through its own widgets on a fixture-backed tenant, then reads
 * the stored row back through the fixture's column and scalar queries. Each test builds a
 * RequestsFixture, calls setUp, logs in under a role and constructs the dialog on the fixture's
 * data module and session; load must run before any widget is read, with 0 for a new request or a
 * stored id. Message boxes and questions go through the fixture: f.answer chooses the reply, and
 * f.messages, f.questions and f.prompts record what was shown. File choosers and the decision
 * wiring are swapped in through setters of the requests code.
 */
#include "requests/ProductRequestDialog.h"
#include "data/Dataset.h"
#include "requests/ProductRequestGrid.h"
#include "ui/common/PdfModule.h"

#include "RequestsFixture.h"
#include "support/ModalGuard.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPdfWriter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace requests;

namespace {

/// Fills every required row of a new request.
void fillRequired(TdlgProductRequestEdit &dialog)
{
    // Covers every required row. The weights are passed as doubles and the other values as text,
    // so both kinds of value go into the grid.
    const QVariantMap values = {{QStringLiteral("product_name"), QStringLiteral("Bamboo pen")},
                                {QStringLiteral("hs_code"), QStringLiteral("96081010")},
                                {QStringLiteral("product_weight"), 12.5},
                                {QStringLiteral("countryoforigin"), QStringLiteral("Belgium")},
                                {QStringLiteral("supplier"), QStringLiteral("Pens & Co, +32 3 123")},
                                {QStringLiteral("cardbox_size"), QStringLiteral("30x20x10")},
                                {QStringLiteral("cardbox_quantity"), QStringLiteral("500")},
                                {QStringLiteral("cardbox_weight"), QStringLiteral("7")},
                                {QStringLiteral("pallet_size"), QStringLiteral("120x80")},
                                {QStringLiteral("pallet_quantity"), QStringLiteral("20000")},
                                {QStringLiteral("pallet_weight"), 300.0},
                                {QStringLiteral("specifications"), QStringLiteral("Bamboo barrel, blue ink.")}};
    // Values go straight into the Fields model by key rather than through the grid's editors.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        dialog.Fields->setValue(it.key(), it.value());
}

/// Ticks the regions of the form by their numbers.
void checkRegions(TdlgProductRequestEdit &dialog, const QList<int> &numbers)
{
    // Every row is set, so a region whose number is not listed ends up unchecked, and a listed
    // number with no row is ignored.
    for (int row = 0; row < dialog.RegionCheckBox->count(); ++row) {
        QListWidgetItem *item = dialog.RegionCheckBox->item(row);
        // Matching uses the number stored under Qt::UserRole, not the row position or the shown
        // name.
        item->setCheckState(numbers.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
}

// Returns the numbers in the order checkedRegions yields them, which the comparisons against {3,
// 12} depend on.
QList<int> checkedNumbers(const TdlgProductRequestEdit &dialog)
{
    QList<int> numbers;
    for (const RequestRegion &r : dialog.checkedRegions())
        numbers << r.number;
    return numbers;
}

/// A file of `size` bytes that starts like a PDF.
QString writeFile(const QTemporaryDir &dir, const QString &name, qint64 size)
{
    // An empty path on failure lets callers check the result with isEmpty.
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // Fill bytes after the eight-byte header; int(size) is enough for the sizes used here, up to
    // 16,000,001.
    QByteArray bytes(int(size), 'x');
    bytes.replace(0, 8, "%PDF-1.4");
    // Every 4099th byte from offset 8 gets the low byte of its offset. For example, offset 4107 is
    // 0x100B, so that byte becomes 0x0B.
    for (qint64 i = 8; i < size; i += 4099)
        bytes[int(i)] = char(i & 0xFF);
    file.write(bytes);
    return path;
}

// A 40 by 30 image of one colour; pictureIsStoredOnlyBySave checks this size and colour after the
// save re-encodes it.
QString writePicture(const QTemporaryDir &dir, const QString &name, const char *format, QColor colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = dir.filePath(name);
    return image.save(path, format) ? path : QString();
}

void setDecisions(TdlgProductRequestEdit &dialog, int *clicks)
{
    // All five actions bump the same counter, so the total counts calls across the decisions and
    // the export.
    dialog.holdAction = [clicks] { ++*clicks; };
    dialog.approveAction = [clicks] { ++*clicks; };
    dialog.denyAction = [clicks] { ++*clicks; };
    dialog.cancelRequestAction = [clicks] { ++*clicks; };
    dialog.exportAction = [clicks] { ++*clicks; };
    // applyAccess must run after the actions are set, because the buttons are enabled only once
    // their action exists. offerFollowsRoleAndStatus checks that they are disabled before this
    // call.
    dialog.applyAccess();
}

} // namespace

/// The request form as its users drive it, on a real tenant.
class TestProductRequestDialog : public QObject
{
    Q_OBJECT

private slots:
    void regionManagerSubmitsANewRequest();
    void pastedLineBreaksAreStoredAsBlanks_data();
    void pastedLineBreaksAreStoredAsBlanks();
    void requiredRowsAreMarked_data();
    void requiredRowsAreMarked();
    void noRegionStoresNothing();
    void offerFollowsRoleAndStatus_data();
    void offerFollowsRoleAndStatus();
    void requesterResubmitsARequestOnHold();
    void storedRegionsCheckTheirNumbersOnly();
    void regionsHiddenFromTheSaverAreKept();
    void pdfOfAtMost16MillionBytes_data();
    void pdfOfAtMost16MillionBytes();
    void pdfGrownAfterPickingIsRefused();
    void approvalMeanwhileRefusesTheSave();
    void pictureIsStoredOnlyBySave();
    void executeWiresTheDecisionsAndReReadsTheList();
    void findGoesFromPageToPage();
};

void TestProductRequestDialog::regionManagerSubmitsANewRequest()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    f.logIn(QStringLiteral("regionmanager"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(0));
    // The tester stays attached for the rest of the test and reports any model rule broken by
    // Fields as a QtTest failure.
    QAbstractItemModelTester tester(dialog.Fields, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Starting values and the new request's buttons.
    QCOMPARE(dialog.btnSave->text(), QStringLiteral("Submit"));
    QCOMPARE(dialog.btnCancel->text(), QStringLiteral("Cancel"));
    // A new request has no PDF, so View is disabled and the label shows the no-file text.
    QCOMPARE(dialog.PDFName->text(), QStringLiteral("No file included"));
    QVERIFY(!dialog.btnView->isEnabled());
    QVERIFY(!dialog.btnAprove->isEnabled());
    QVERIFY(dialog.btnExport->isHidden());
    // Defaults of a new request: the SKU placeholder and a price of 0, which the grid shows with
    // the euro sign and two decimals.
    const QVariantMap start = dialog.gridValues();
    QCOMPARE(start.value(QStringLiteral("product_sku")).toString(), QStringLiteral("T.B.D."));
    QCOMPARE(start.value(QStringLiteral("product_price")).toDouble(), 0.0);
    QCOMPARE(dialog.Fields->displayText(dialog.Fields->rowOf(QStringLiteral("product_price"))),
             QStringLiteral("€ 0.00"));
    QCOMPARE(dialog.Fields->displayText(dialog.Fields->rowOf(QStringLiteral("category_id"))), QStringLiteral("Paper"));
    QCOMPARE(dialog.Fields->displayText(dialog.Fields->rowOf(QStringLiteral("request_user"))),
             QStringLiteral("regionmanager name"));
    QCOMPARE(dialog.Fields->displayText(dialog.Fields->rowOf(QStringLiteral("request_status"))),
             QStringLiteral("Pending"));
    // The region manager's own regions, by name, none checked.
    QStringList names;
    // regions() lists only the logged-in region manager's regions, here three, and none of them
    // starts checked.
    for (const RequestRegion &r : dialog.regions())
        names << r.name;
    QCOMPARE(names, (QStringList{"Belgium", "Netherlands", "School"}));
    QCOMPARE(checkedNumbers(dialog), QList<int>{});
    // The cursor starts on the product name row.
    QCOMPARE(dialog.EditGrid->currentIndex().row(), dialog.Fields->rowOf(QStringLiteral("product_name")));

    fillRequired(dialog);
    // 3, 12 and 40 are region numbers. They are stored joined by commas as "3,12,40".
    checkRegions(dialog, {3, 12, 40});
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList());
    // Submitting asks exactly one question, and prompts records that its default choice is 1.
    QCOMPARE(f.questions(), QStringList{QStringLiteral("Are you sure to submit ?")});
    QCOMPARE(f.prompts.constFirst().defaultChoice, 1);
    // With f.answer left as set up, the question lets the save go ahead and the dialog closes as
    // Accepted.
    QCOMPARE(dialog.result(), int(QDialog::Accepted));

    // After the insert, requestId holds the new row's id.
    const int id = dialog.requestId();
    QVERIFY(id > 0);
    QCOMPARE(f.column(id, QStringLiteral("product_sku")).toString(), QStringLiteral("T.B.D."));
    // The stored status is the letter R while the grid shows Pending. The unit, user, date and
    // category are filled in by the save.
    QCOMPARE(f.column(id, QStringLiteral("request_status")).toString(), QStringLiteral("R"));
    QCOMPARE(f.column(id, QStringLiteral("product_unit")).toString(), QStringLiteral("PIECE"));
    QCOMPARE(f.column(id, QStringLiteral("request_user")).toInt(), f.regionManager);
    QCOMPARE(f.column(id, QStringLiteral("request_date")).toDate(), QDate::currentDate());
    QCOMPARE(f.column(id, QStringLiteral("category_id")).toInt(), 1);
    QCOMPARE(f.column(id, QStringLiteral("product_price")).toDouble(), 0.0);
    QCOMPARE(f.column(id, QStringLiteral("regions")).toString(), QStringLiteral("3,12,40"));
    QCOMPARE(f.column(id, QStringLiteral("supplier")).toString(), QStringLiteral("Pens & Co, +32 3 123"));
    QCOMPARE(f.column(id, QStringLiteral("mailsend")).toInt(), 0);
    // No PDF was picked, so the pdffile column stays NULL.
    QVERIFY(f.column(id, QStringLiteral("pdffile")).isNull());
}

void TestProductRequestDialog::pastedLineBreaksAreStoredAsBlanks_data()
{
    // Single-line text rows whose editors receive the pasted text.
    QTest::addColumn<QString>("field");
    QTest::newRow("product name") << "product_name";
    QTest::newRow("HS code") << "hs_code";
    QTest::newRow("supplier") << "supplier";
    QTest::newRow("cardboard box size") << "cardbox_size";
}

/// Two lines pasted into a one-line row of the form are stored as one line.
void TestProductRequestDialog::pastedLineBreaksAreStoredAsBlanks()
{
    QFETCH(QString, field);
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    f.logIn(QStringLiteral("regionmanager"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(0));
    fillRequired(dialog);
    checkRegions(dialog, {3});
    // The dialog must be shown and exposed before the grid can open a real editor.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    dialog.EditGrid->focusField(field);
    dialog.EditGrid->edit(dialog.EditGrid->currentIndex());
    // The editor is found by its object name "edit_" plus the field key.
    auto *editor = dialog.EditGrid->findChild<QLineEdit *>(QStringLiteral("edit_") + field);
    QVERIFY(editor);
    editor->selectAll();
    // Both "\r\n" and a lone "\n" become one blank each, so "A1\r\nB2\n" is stored as "A1 B2 "
    // with the trailing blank kept.
    editor->insert(QStringLiteral("A1\r\nB2\n"));  // what a paste does
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(f.column(dialog.requestId(), field).toString(), QStringLiteral("A1 B2 "));
}

void TestProductRequestDialog::requiredRowsAreMarked_data()
{
    // Each row gives a field, the value that overrides the filled form, and whether that row
    // should then count as missing.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("missing");
    // A price of 0 counts as filled, while a value of only blanks or no value at all counts as
    // missing.
    QTest::newRow("price 0 is filled") << "product_price" << QVariant(0.0) << false;
    QTest::newRow("name of blanks") << "product_name" << QVariant(QStringLiteral("   ")) << true;
    QTest::newRow("no name at all") << "product_name" << QVariant() << true;
    QTest::newRow("no pallet weight") << "pallet_weight" << QVariant() << true;
    QTest::newRow("blank supplier") << "supplier" << QVariant(QStringLiteral(" ")) << true;
}

void TestProductRequestDialog::requiredRowsAreMarked()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, missing);
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    f.logIn(QStringLiteral("manager"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(0));
    fillRequired(dialog);
    checkRegions(dialog, {3});
    dialog.Fields->setValue(field, value);
    // Answering No means no row is stored in either branch, which the COUNT check at the end
    // relies on.
    f.answer = 1;  // No: a complete form stops at the question

    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    const ui::ThemeValues theme = testing::testTheme();
    // Only the single missing field gets the Selectie header colour; every other required row
    // keeps BackGround.
    for (const QString &required : requiredFieldOrder()) {
        const QColor expected = (missing && required == field ? theme.Selectie : theme.BackGround).color.toQColor();
        const QVariant header = dialog.Fields->headerData(dialog.Fields->rowOf(required), Qt::Vertical,
                                                          Qt::BackgroundRole);
        QCOMPARE(header.value<QColor>(), expected);
    }
    // A row outside the required list has no background data at all.
    QCOMPARE(dialog.Fields->headerData(dialog.Fields->rowOf(QStringLiteral("minimum_quantity")), Qt::Vertical,
                                       Qt::BackgroundRole),
             QVariant());
    if (missing) {
        QCOMPARE(f.messages(), QStringList{requiredMissingText()});
        QCOMPARE(f.questions(), QStringList());
        // After the message, the cursor moves to the request comment row.
        QCOMPARE(dialog.EditGrid->currentIndex().row(), dialog.Fields->rowOf(QStringLiteral("request_comment")));
    } else {
        QCOMPARE(f.messages(), QStringList());
        QCOMPARE(f.questions(), QStringList{QStringLiteral("Are you sure to submit ?")});
    }
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_productrequests")).toInt(), 0);
}

void TestProductRequestDialog::noRegionStoresNothing()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    // The requester saves without ticking any region.
    f.logIn(QStringLiteral("requests"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(0));
    fillRequired(dialog);
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    // The region check stops the save before any question is asked.
    QCOMPARE(f.messages(), QStringList{QStringLiteral("Please select at least one region.")});
    QCOMPARE(f.questions(), QStringList());
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_productrequests")).toInt(), 0);

    // Cancel on a new request asks, and No keeps the form open.
    f.prompts.clear();
    // 1 is No: Cancel on a new request asks first, and No keeps the form open.
    f.answer = 1;
    dialog.show();
    QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
    QCOMPARE(f.questions(), QStringList{QStringLiteral("Are you sure to want discard this Product request ?")});
    QVERIFY(dialog.isVisible());
    // With answer 0, Escape closes the form as Rejected and still stores nothing.
    f.answer = 0;
    QTest::keyClick(&dialog, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_productrequests")).toInt(), 0);
}

void TestProductRequestDialog::offerFollowsRoleAndStatus_data()
{
    // Columns: the login, the stored status letter, whether the form is editable, whether the four
    // decision buttons are shown and enabled, and whether Export is shown.
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<bool>("decisionsShown");
    QTest::addColumn<bool>("decisionsEnabled");
    QTest::addColumn<bool>("exportShown");
    QTest::newRow("manager, pending") << "manager" << "R" << true << true << true << true;
    QTest::newRow("manager, on hold") << "manager" << "H" << true << true << true << true;
    QTest::newRow("manager, denied") << "manager" << "D" << true << true << false << false;
    QTest::newRow("requester, pending") << "requests" << "R" << false << false << false << false;
    QTest::newRow("requester, on hold") << "requests" << "H" << true << false << false << true;
    QTest::newRow("requester, approved") << "requests" << "A" << false << false << false << false;
    QTest::newRow("viewer, on hold") << "viewer" << "H" << false << true << false << false;
}

void TestProductRequestDialog::offerFollowsRoleAndStatus()
{
    QFETCH(QString, login);
    QFETCH(QString, status);
    QFETCH(bool, editable);
    QFETCH(bool, decisionsShown);
    QFETCH(bool, decisionsEnabled);
    QFETCH(bool, exportShown);
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    // The request always belongs to the requester, so only the login's role changes between rows.
    const int id = f.addRequest(status, f.requester);
    f.logIn(login);
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(id));
    QAbstractItemModelTester tester(dialog.Fields, QAbstractItemModelTester::FailureReportingMode::QtTest);

    // Without their actions the decision buttons stay disabled.
    QVERIFY(!dialog.btnHold->isEnabled());
    QVERIFY(dialog.btnExport->isHidden());
    int clicks = 0;
    // Now that actions exist, applyAccess decides from role and status which buttons get enabled.
    setDecisions(dialog, &clicks);

    QCOMPARE(dialog.btnSave->isHidden(), !editable);
    QCOMPARE(dialog.btnSave->text(), QStringLiteral("Save changes"));
    // A read-only form offers OK instead of Cancel.
    QCOMPARE(dialog.btnCancel->text(), editable ? QStringLiteral("Cancel") : QStringLiteral("OK"));
    // The supplier row is hidden whenever the form is not editable.
    QCOMPARE(dialog.EditGrid->isRowHidden(dialog.Fields->rowOf(QStringLiteral("supplier"))), !editable);
    const QModelIndex name = dialog.Fields->index(dialog.Fields->rowOf(QStringLiteral("product_name")), 0);
    QCOMPARE(bool(dialog.Fields->flags(name) & Qt::ItemIsEditable), editable);
    for (QPushButton *b : {dialog.btnHold, dialog.btnAprove, dialog.btnDeny, dialog.btnCancelRequest}) {
        QCOMPARE(!b->isHidden(), decisionsShown);
        QCOMPARE(b->isEnabled(), decisionsEnabled);
    }
    QCOMPARE(!dialog.btnExport->isHidden(), exportShown);
    QVERIFY(!dialog.btnUpload->isHidden());
    QVERIFY(!dialog.btnPicture->isHidden());

    // The handlers are called directly, so each action runs only if its button was enabled. For
    // example, manager and pending gives 4 + 1 = 5 calls, requester and on hold gives 1, and
    // viewer gives 0.
    dialog.btnHoldClick();
    dialog.btnAproveClick();
    dialog.btnDenyClick();
    dialog.btnCancelRequestClick();
    dialog.btnExportClick();
    QCOMPARE(clicks, (decisionsEnabled ? 4 : 0) + (exportShown ? 1 : 0));

    // A read-only form closes with OK at once.
    if (!editable) {
        // OK closes a read-only form at once, with no question.
        dialog.show();
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(f.questions(), QStringList());
    }
}

void TestProductRequestDialog::requesterResubmitsARequestOnHold()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    // Extra column values are passed as a map, here the handler and the comment that asked for
    // more information.
    const int id = f.addRequest(QStringLiteral("H"), f.requester, QStringLiteral("Pen"),
                                {{QStringLiteral("request_handledby"), f.manager},
                                 {QStringLiteral("request_comment"), QStringLiteral("Which ink?")}});
    f.logIn(QStringLiteral("requests"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(id));
    // The status letter H is shown as its long text, and the handler is shown by the user's name.
    QCOMPARE(dialog.Fields->displayText(dialog.Fields->rowOf(QStringLiteral("request_status"))),
             QStringLiteral("On Hold, more info requested"));
    QCOMPARE(dialog.Fields->displayText(dialog.Fields->rowOf(QStringLiteral("request_handledby"))),
             QStringLiteral("manager name"));
    QCOMPARE(dialog.Fields->displayText(dialog.Fields->rowOf(QStringLiteral("product_price"))),
             QStringLiteral("€ 1.25"));
    dialog.Fields->setValue(QStringLiteral("specifications"), QStringLiteral("Blue ink."));
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList());
    // A stored request asks about saving changes, not about submitting.
    QCOMPARE(f.questions(), QStringList{QStringLiteral("Are you sure to save changes ?")});
    // When the requester saves a request on hold, the status goes back to R and mailsend is reset
    // to 0, while the handler, the comment and the owner stay as stored.
    QCOMPARE(f.column(id, QStringLiteral("request_status")).toString(), QStringLiteral("R"));
    QCOMPARE(f.column(id, QStringLiteral("mailsend")).toInt(), 0);
    QCOMPARE(f.column(id, QStringLiteral("specifications")).toString(), QStringLiteral("Blue ink."));
    QCOMPARE(f.column(id, QStringLiteral("request_handledby")).toInt(), f.manager);
    QCOMPARE(f.column(id, QStringLiteral("request_comment")).toString(), QStringLiteral("Which ink?"));
    QCOMPARE(f.column(id, QStringLiteral("request_user")).toInt(), f.requester);
}

void TestProductRequestDialog::storedRegionsCheckTheirNumbersOnly()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    const int id = f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Pen"),
                                {{QStringLiteral("regions"), QStringLiteral("3,12")}});
    f.logIn(QStringLiteral("manager"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(id));
    // The manager sees five regions, and only the stored numbers 3 and 12 are checked.
    QCOMPARE(dialog.regions().size(), 5);
    QCOMPARE(checkedNumbers(dialog), (QList<int>{3, 12}));
}

void TestProductRequestDialog::regionsHiddenFromTheSaverAreKept()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    // The stored list holds region 40, which the saver cannot see.
    const int id = f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Pen"),
                                {{QStringLiteral("regions"), QStringLiteral("3,40,12")}});
    // Belgium (3) at home, Netherlands (12) to view; School (40) unseen.
    const int saver = f.addUser(QStringLiteral("mgr2"), QStringLiteral("Manager"), 1, QStringLiteral("0"),
                                QStringLiteral("2"));
    Q_UNUSED(saver);
    f.logIn(QStringLiteral("mgr2"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(id));
    // Only the regions visible to mgr2 are shown, so 40 is not among the checked ones.
    QCOMPARE(checkedNumbers(dialog), (QList<int>{3, 12}));
    // Unchecks 3 and keeps 12.
    checkRegions(dialog, {12});
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList());
    // The unchecked 3 is dropped and the unseen 40 survives, giving "12,40".
    QCOMPARE(f.column(id, QStringLiteral("regions")).toString(), QStringLiteral("12,40"));
    QCOMPARE(f.column(id, QStringLiteral("request_status")).toString(), QStringLiteral("R"));
}

void TestProductRequestDialog::pdfOfAtMost16MillionBytes_data()
{
    // The two rows sit on either side of the limit: 16,000,000 bytes is accepted and one byte more
    // is refused.
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("16,000,000 bytes") << qint64(16000000) << true;
    QTest::newRow("16,000,001 bytes") << qint64(16000001) << false;
}

void TestProductRequestDialog::pdfOfAtMost16MillionBytes()
{
    QFETCH(qint64, size);
    QFETCH(bool, accepted);
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    const int id = f.addRequest(QStringLiteral("R"), f.requester);
    QTemporaryDir dir;
    // The upper-case extension is still taken as a PDF.
    const QString path = writeFile(dir, QStringLiteral("manual.PDF"), size);
    QVERIFY(!path.isEmpty());
    // The chooser returns the file only when a PDF is asked for, and an empty path for any other
    // kind.
    requests::setRequestFileChooser([&](QWidget *, RequestFile kind) {
        return kind == RequestFile::Pdf ? path : QString();
    });
    f.logIn(QStringLiteral("manager"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(id));
    QTest::mouseClick(dialog.btnUpload, Qt::LeftButton);
    // A refused file leaves nothing chosen, View disabled, the no-file label and one message.
    QCOMPARE(dialog.PdfChosen(), accepted);
    QCOMPARE(dialog.btnView->isEnabled(), accepted);
    QCOMPARE(dialog.PDFName->text(), accepted ? path : QStringLiteral("No file included"));
    const QString tooLarge = QStringLiteral("Sorry that file is over 15 MB in size, it should be smaller.");
    QCOMPARE(f.messages(), accepted ? QStringList() : QStringList{tooLarge});
    // Picking alone writes nothing to the database.
    QVERIFY(f.column(id, QStringLiteral("pdffile")).isNull());  // read only by Save

    // Save stores the picked file. The MD5 of the disk file is compared with MySQL's MD5 of the
    // stored column.
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray md5 = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex();
    const QVariant stored =
        f.tdb.scalar(QStringLiteral("SELECT MD5(pdffile) FROM jos_qel_productrequests WHERE id = ?"), {id});
    if (accepted)
        QCOMPARE(stored.toString(), QString::fromLatin1(md5));
    else
        QVERIFY(stored.isNull());

    // Opened again, the form names the stored file.
    if (accepted) {
        // A fresh form on the same id names the stored file, enables View, and reports no newly
        // chosen file.
        TdlgProductRequestEdit again(nullptr, *f.md, f.session());
        QVERIFY(again.load(id));
        QCOMPARE(again.PDFName->text(), QStringLiteral("PDF File uploaded"));
        QVERIFY(again.btnView->isEnabled());
        QVERIFY(!again.PdfChosen());
    }
}

void TestProductRequestDialog::pdfGrownAfterPickingIsRefused()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    const int id = f.addRequest(QStringLiteral("H"), f.requester);
    QTemporaryDir dir;
    // 1000 bytes is under the limit, so choosePdf accepts the file.
    const QString path = writeFile(dir, QStringLiteral("grows.pdf"), 1000);
    f.logIn(QStringLiteral("requests"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(id));
    QVERIFY(dialog.choosePdf(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    // Appending MaxPdfBytes bytes makes the file 1000 + MaxPdfBytes long, over the limit, after it
    // was picked.
    file.write(QByteArray(int(MaxPdfBytes), 'y'));
    file.close();
    // Save measures the file again and refuses it, leaving the status at H and pdffile NULL.
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{pdfTooLargeText()});
    QCOMPARE(f.column(id, QStringLiteral("request_status")).toString(), QStringLiteral("H"));
    QVERIFY(f.column(id, QStringLiteral("pdffile")).isNull());
}

void TestProductRequestDialog::approvalMeanwhileRefusesTheSave()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    const int id = f.addRequest(QStringLiteral("H"), f.requester);
    f.logIn(QStringLiteral("requests"));
    // The list dataset is opened first so that its reload after the refused save can be checked.
    f.md->dbProductRequests->open();
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(id));
    dialog.show();
    dialog.Fields->setValue(QStringLiteral("product_name"), QStringLiteral("Changed here"));

    // A manager approves it from another workstation.
    testing::withOwnConnection(f.tdb, QStringLiteral("manager"), [&](QSqlDatabase &db) {
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("UPDATE jos_qel_productrequests SET request_status = 'A', "
                                      "product_sku = 'NEW-1' WHERE id = %1").arg(id)));
    });
    // Save finds that the stored status is no longer the loaded one. It shows statusChangedText,
    // closes the form, and keeps the other workstation's values, including the stored product
    // name.
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    QCOMPARE(f.messages(), QStringList{statusChangedText()});
    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.column(id, QStringLiteral("request_status")).toString(), QStringLiteral("A"));
    QCOMPARE(f.column(id, QStringLiteral("product_name")).toString(), QStringLiteral("Kraft notebook"));
    QCOMPARE(f.column(id, QStringLiteral("mailsend")).toInt(), 1);
    // The list shows what is stored now.
    QVERIFY(f.md->dbProductRequests->locate(QStringLiteral("id"), id));
    QCOMPARE(f.md->dbProductRequests->value(QStringLiteral("request_status")).toString(), QStringLiteral("A"));
}

void TestProductRequestDialog::pictureIsStoredOnlyBySave()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    // A 20 by 20 red JPEG, encoded in memory, becomes the stored picture.
    QImage stored(20, 20, QImage::Format_RGB32);
    stored.fill(Qt::red);
    QByteArray storedJpeg;
    QBuffer buffer(&storedJpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(stored.save(&buffer, "JPG"));
    const int id = f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Pen"),
                                {{QStringLiteral("image"), storedJpeg}});
    QTemporaryDir dir;
    const QString png = writePicture(dir, QStringLiteral("new.png"), "PNG", Qt::blue);
    requests::setRequestFileChooser([&](QWidget *, RequestFile kind) {
        return kind == RequestFile::Picture ? png : QString();
    });
    f.logIn(QStringLiteral("manager"));
    {
        TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
        QVERIFY(dialog.load(id));
        // Loading keeps the stored bytes unchanged and also shows them as a pixmap.
        QCOMPARE(dialog.pictureBytes(), storedJpeg);
        QVERIFY(!dialog.Picture->pixmap().isNull());
        // Picking the PNG marks the picture changed but stores nothing yet.
        QTest::mouseClick(dialog.btnPicture, Qt::LeftButton);
        QVERIFY(dialog.pictureChanged());
        dialog.show();
        // Cancel on a stored request asks about discarding all changes, which is different text
        // from a new request's.
        QTest::mouseClick(dialog.btnCancel, Qt::LeftButton);
        QCOMPARE(f.questions(),
                 QStringList{QStringLiteral("Are you sure you want to discard all changes to this Product request ?")});
        QVERIFY(!dialog.isVisible());
    }
    // Discarding leaves the stored JPEG byte for byte.
    QCOMPARE(f.column(id, QStringLiteral("image")).toByteArray(), storedJpeg);

    // Saved, the picture is stored as a JPEG of the loaded one.
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(id));
    QTest::mouseClick(dialog.btnPicture, Qt::LeftButton);
    QTest::mouseClick(dialog.btnSave, Qt::LeftButton);
    const QByteArray saved = f.column(id, QStringLiteral("image")).toByteArray();
    // The JPEG start-of-image marker shows the PNG was re-encoded before it was stored.
    QVERIFY(saved.startsWith("\xFF\xD8"));
    const QImage image = QImage::fromData(saved);
    // The size comes from the picked 40 by 30 picture. Colour thresholds are used instead of exact
    // values because JPEG is lossy.
    QCOMPARE(image.size(), QSize(40, 30));
    QVERIFY(qBlue(image.pixel(20, 15)) > 200 && qRed(image.pixel(20, 15)) < 50);
}

void TestProductRequestDialog::executeWiresTheDecisionsAndReReadsTheList()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    const int id = f.addRequest(QStringLiteral("R"), f.requester);
    f.logIn(QStringLiteral("manager"));
    data::Dataset *list = f.md->dbProductRequests;
    list->open();
    // The row is renamed after the list was opened, so the list still holds the old name until it
    // is re-read.
    f.tdb.exec(QStringLiteral("UPDATE jos_qel_productrequests SET product_name = 'Renamed elsewhere' WHERE id = ?"),
               {id});

    // Only the hold action is given: the other decisions stay disabled.
    int holds = 0;
    // The wiring gives the dialog only a hold action, which counts the call and closes the form.
    TdlgProductRequestEdit::setDecisionWiring([&holds](TdlgProductRequestEdit &dialog) {
        dialog.holdAction = [&holds, &dialog] {
            ++holds;
            dialog.closeDone();
        };
    });
    bool holdEnabled = false;
    bool approveEnabled = true;
    QString shownName;
    // The guard goes with whenModalShows, whose callback inspects the modal dialog while it is
    // open and ends it by clicking Hold.
    testing::ModalGuard guard;
    testing::whenModalShows([&](QWidget *modal) {
        auto *dialog = qobject_cast<TdlgProductRequestEdit *>(modal);
        // Any other modal window is ignored.
        if (!dialog)
            return;
        holdEnabled = dialog->btnHold->isEnabled();
        approveEnabled = dialog->btnAprove->isEnabled();
        shownName = dialog->gridValues().value(QStringLiteral("product_name")).toString();
        QTest::mouseClick(dialog->btnHold, Qt::LeftButton);
    });
    ExecuteProductRequestEdit(nullptr, id);
    // The wiring is cleared so that later dialogs are not given this hold action.
    TdlgProductRequestEdit::setDecisionWiring({});

    QVERIFY(holdEnabled);
    QVERIFY(!approveEnabled);
    QCOMPARE(holds, 1);
    // The form read the renamed value from the database, not the list's stale one.
    QCOMPARE(shownName, QStringLiteral("Renamed elsewhere"));
    // After the execute call, the list has been re-read and shows the new name.
    QVERIFY(list->locate(QStringLiteral("id"), id));
    QCOMPARE(list->value(QStringLiteral("product_name")).toString(), QStringLiteral("Renamed elsewhere"));
}

void TestProductRequestDialog::findGoesFromPageToPage()
{
    testing::RequestsFixture f;
    QVERIFY(f.setUp());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("sheet.pdf"));
    {
        QPdfWriter writer(path);
        QPainter p(&writer);
        // Pages 1 and 3 (counting from 0) contain "bamboo" in different letter cases.
        const QStringList pages = {QStringLiteral("Introduction"), QStringLiteral("Bamboo barrel"),
                                   QStringLiteral("Steel clip"), QStringLiteral("BAMBOO cap")};
        for (int i = 0; i < pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            p.setFont(QFont(QStringLiteral("Helvetica"), 24));
            p.drawText(QPointF(200, 400), pages.at(i));
        }
    }
    f.logIn(QStringLiteral("manager"));
    TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
    QVERIFY(dialog.load(0));
    dialog.show();
    QVERIFY(dialog.choosePdf(path));
    // The search ignores case. Return jumps to the first match, page 1.
    QTest::keyClicks(dialog.PDFFind, QStringLiteral("bamboo"));
    QTest::keyClick(dialog.PDFFind, Qt::Key_Return);
    QCOMPARE(ui::pdf::currentPage(dialog.PDFViewer), 1);
    // Each findInPdf call moves to the next matching page and returns it.
    QCOMPARE(dialog.findInPdf(), 3);
    QCOMPARE(ui::pdf::currentPage(dialog.PDFViewer), 3);
    // After the last match, the search starts over at the first.
    QCOMPARE(dialog.findInPdf(), 1);  // round to the start
    // Return in the find box neither saves nor asks anything.
    QVERIFY(dialog.isVisible());      // Enter in the find box is no Save
    QCOMPARE(f.prompts.size(), 0);
    dialog.PDFFind->setText(QStringLiteral("stapler"));
    // -1 when no page matches.
    QCOMPARE(dialog.findInPdf(), -1);
}

QTEST_MAIN(TestProductRequestDialog)
#include "tst_productrequestdialog.moc"
