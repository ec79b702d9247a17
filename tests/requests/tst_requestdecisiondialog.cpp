/*
 * Drives TdlgProductRequestEdit the way a manager would: it loads a request from a RequestsFixture
 * database, wires the decision buttons, edits fields, presses Hold, Deny, Cancel, Approve or
 * Export, and checks what was said, stored and exported. Prompts are answered through the
 * fixture's answer value and collected by f.messages() and f.questions(). The new-SKU modal is
 * answered by answerNewSku through a whenModalShows hook. In each test, load runs before
 * wireDecisions and both run before any button is pressed. A test that replaces the workbook
 * chooser has it reset in cleanup.
 */
#include "requests/ProductRequestDialog.h"

#include "RequestsFixture.h"
#include "catalogue/NewSkuDialog.h"
#include "requests/ProductRequestGrid.h"
#include "requests/RequestDecisionLogic.h"
#include "requests/RequestWorkbook.h"
#include "support/ModalGuard.h"
#include "support/XlsReadBack.h"

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace requests;

namespace {

// Checks exactly the region items whose Qt::UserRole number is listed and unchecks all others, so
// no earlier check state carries over.
void checkRegions(TdlgProductRequestEdit &dialog, const QList<int> &numbers)
{
    for (int row = 0; row < dialog.RegionCheckBox->count(); ++row) {
        QListWidgetItem *item = dialog.RegionCheckBox->item(row);
        item->setCheckState(numbers.contains(item->data(Qt::UserRole).toInt()) ? Qt::Checked : Qt::Unchecked);
    }
}

/// Answers the next new-SKU dialog: "Create SKU" with what it proposes, or
/// closes it; keeps the proposal.
void answerNewSku(bool create, QString *proposal)
{
    // The hook gets whichever modal shows next. One that is not the new-SKU dialog is closed, so
    // the test does not hang on it.
    testing::whenModalShows([create, proposal](QWidget *modal) {
        auto *dialog = qobject_cast<catalogue::TdlgNewSKU *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        *proposal = dialog->SKUEdit->text();
        if (create)
            dialog->btnCreateClick();
        else
            dialog->reject();
    });
}

} // namespace

/// The request form's decision and export buttons, as a manager uses them.
class TestRequestDecisionDialog : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test function, so a chooser set by a test that failed midway is still
    // removed.
    void cleanup() { requests::setRequestWorkbookChooser({}); }

    void commentDecisions_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("comment");
        QTest::addColumn<int>("answer");  // 0 Yes, 1 No
        QTest::addColumn<QStringList>("said");
        QTest::addColumn<QString>("status");

        // A whitespace comment is refused with a message, and no question is asked.
        QTest::newRow("hold, blank comment") << "btnHold" << "  " << 0
                                             << QStringList{"Please fill in a comment for the extra information "
                                                            "requested first."}
                                             << "R";
        QTest::newRow("deny, No") << "btnDeny" << "Too dear" << 1 << QStringList{"OK to DENY this request ?"} << "R";
        QTest::newRow("cancel, Yes") << "btnCancelRequest" << "Asked twice" << 0
                                     << QStringList{"OK to CANCEL this request ?"} << "C";
    }

    void commentDecisions()
    {
        QFETCH(QString, button);
        QFETCH(QString, comment);
        QFETCH(int, answer);
        QFETCH(QStringList, said);
        QFETCH(QString, status);
        testing::RequestsFixture f;
        QVERIFY(f.setUp());
        const int id = f.addRequest(QStringLiteral("R"), f.requester);
        f.logIn(QStringLiteral("manager"));
        f.answer = answer;
        TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
        QVERIFY(dialog.load(id));
        TdlgProductRequestEdit::wireDecisions(dialog);
        // The edited product name must not reach the database: whatever the decision, the row
        // keeps the fixture's "Kraft notebook".
        dialog.Fields->setValue(QStringLiteral("product_name"), QStringLiteral("Edited name"));
        dialog.Fields->setValue(QStringLiteral("request_comment"), comment);

        auto *pressed = dialog.findChild<QPushButton *>(button);
        QVERIFY(pressed && pressed->isEnabled());
        // Calls the slot by name, so btnHold becomes btnHoldClick. Each button name in the data
        // needs a matching invokable slot.
        QMetaObject::invokeMethod(&dialog, qPrintable(button + QStringLiteral("Click")));

        // Messages come before questions in this list, so a row expecting both must list them in
        // that order.
        QStringList texts = f.messages() + f.questions();
        QCOMPARE(texts, said);
        QCOMPARE(f.column(id, "request_status").toString(), status);
        QCOMPARE(f.column(id, "product_name").toString(), QStringLiteral("Kraft notebook"));
        const bool stored = status != QLatin1String("R");
        // result() is Accepted only when a decision was stored; a refusal or a No leaves it
        // Rejected.
        QCOMPARE(dialog.result(), stored ? int(QDialog::Accepted) : int(QDialog::Rejected));
        if (stored) {
            // The logged-in manager is recorded as handler and mailsend drops to 0. An undecided
            // request keeps mailsend 1.
            QCOMPARE(f.column(id, "request_handledby").toInt(), f.manager);
            QCOMPARE(f.column(id, "mailsend").toInt(), 0);
            QCOMPARE(f.column(id, "request_comment").toString(), comment);
        } else {
            QCOMPARE(f.column(id, "mailsend").toInt(), 1);
        }
    }

    /// The dialog holds the comment it read: a hold after another decider
    /// saved a comment is refused and keeps that comment; a hold on the
    /// comment as read is stored.
    void holdAfterACommentWasSaved_data()
    {
        QTest::addColumn<QString>("savedMeanwhile");  // empty: nobody saved
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("comment");

        // Nobody saved meanwhile: the hold is stored with the comment typed in the dialog.
        QTest::newRow("comment as read") << "" << "H" << "Old note, and which sizes?";
        // "Note by A" was committed after load: the hold is refused, the status stays R and that
        // comment is kept.
        QTest::newRow("comment saved by another decider") << "Note by A" << "R" << "Note by A";
    }

    void holdAfterACommentWasSaved()
    {
        QFETCH(QString, savedMeanwhile);
        QFETCH(QString, status);
        QFETCH(QString, comment);
        testing::RequestsFixture f;
        QVERIFY(f.setUp());
        const int id = f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Kraft notebook"),
                                    {{QStringLiteral("request_comment"), QStringLiteral("Old note")}});
        f.logIn(QStringLiteral("manager"));
        TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
        QVERIFY(dialog.load(id));
        TdlgProductRequestEdit::wireDecisions(dialog);
        if (!savedMeanwhile.isEmpty())
            testing::withOwnConnection(f.tdb, QStringLiteral("other"), [&](QSqlDatabase &db) {
                QSqlQuery q(db);
                q.prepare(QStringLiteral("UPDATE jos_qel_productrequests SET request_comment = ? WHERE id = ?"));
                q.addBindValue(savedMeanwhile);
                q.addBindValue(id);
                q.exec();
            });
        // The typed comment extends what the dialog read, "Old note".
        dialog.Fields->setValue(QStringLiteral("request_comment"), QStringLiteral("Old note, and which sizes?"));
        QMetaObject::invokeMethod(&dialog, "btnHoldClick");

        QCOMPARE(f.column(id, "request_status").toString(), status);
        QCOMPARE(f.column(id, "request_comment").toString(), comment);
        if (!savedMeanwhile.isEmpty())
            QCOMPARE(f.messages(), QStringList{requests::decidedMeanwhileText()});
    }

    /// The counter moves at every proposal; an accepted SKU is used, a
    /// cancelled one is offered again after it.
    void approvalsThroughTheNewSkuDialog()
    {
        testing::RequestsFixture f;
        QVERIFY(f.setUp());
        // Belgium (number 3) has "Paper"; the Netherlands (12) get a first category.
        f.tdb.insert("jos_vm_category", {{"category_name", "Pens"}, {"country_id", 2}, {"list_order", 1}});
        // The counter starts at 41. The first proposal below is Z00042 and leaves NEXTSKU at 42.
        f.tdb.insert("jos_qel_parameters", {{"ID", 1}, {"NEXTSKU", 41}});
        f.tdb.insert("jos_vm_product", {{"product_sku", "Z00041"}, {"country_id", 4}});
        // Opened only after the counter row exists, so the dataset holds NEXTSKU 41.
        f.md->dbParameters->open();
        const int first = f.addRequest(QStringLiteral("R"), f.requester);
        const int second = f.addRequest(QStringLiteral("H"), f.requester);
        f.logIn(QStringLiteral("manager"));
        testing::ModalGuard guard;

        QString proposal;
        {
            // Scoped so this dialog is destroyed before the second request is opened.
            TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
            QVERIFY(dialog.load(first));
            TdlgProductRequestEdit::wireDecisions(dialog);
            checkRegions(dialog, {3, 12});
            answerNewSku(true, &proposal);
            dialog.btnAproveClick();
            QCOMPARE(proposal, QStringLiteral("Z00042"));
            QCOMPARE(f.messages(), QStringList{"Product(s) have been created."});
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // After a stored approval the Approve button is hidden.
            QVERIFY(dialog.btnAprove->isHidden());
        }
        QCOMPARE(f.column(first, "request_status").toString(), QStringLiteral("A"));
        QCOMPARE(f.column(first, "product_sku").toString(), QStringLiteral("Z00042"));
        QCOMPARE(f.tdb.scalar("SELECT NEXTSKU FROM jos_qel_parameters").toInt(), 42);
        // One product per chosen region, each linked to that region's category: 1:Paper and
        // 2:Pens.
        QCOMPARE(f.tdb.scalar("SELECT GROUP_CONCAT(p.country_id, ':', c.category_name ORDER BY p.country_id) "
                              "FROM jos_vm_product p JOIN jos_vm_product_category_xref x ON x.product_id = p.product_id "
                              "JOIN jos_vm_category c ON c.category_id = x.category_id WHERE p.product_sku = 'Z00042'")
                     .toString(),
                 QStringLiteral("1:Paper,2:Pens"));
        // The pictures dataset is left pointing at the new SKU.
        QCOMPARE(f.md->dbPictures->param(QStringLiteral("sku")).toString(), QStringLiteral("Z00042"));

        const int productsBefore = f.tdb.scalar("SELECT COUNT(*) FROM jos_vm_product").toInt();
        TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
        QVERIFY(dialog.load(second));
        TdlgProductRequestEdit::wireDecisions(dialog);
        checkRegions(dialog, {3});
        // Cancelling still moves the counter: the proposal is Z00043 and NEXTSKU becomes 43. Even
        // so, no product is stored and the request keeps H and T.B.D.
        answerNewSku(false, &proposal);
        dialog.btnAproveClick();
        QCOMPARE(proposal, QStringLiteral("Z00043"));
        QCOMPARE(f.tdb.scalar("SELECT NEXTSKU FROM jos_qel_parameters").toInt(), 43);
        QCOMPARE(f.column(second, "request_status").toString(), QStringLiteral("H"));
        QCOMPARE(f.column(second, "product_sku").toString(), QStringLiteral("T.B.D."));
        QCOMPARE(f.tdb.scalar("SELECT COUNT(*) FROM jos_vm_product").toInt(), productsBefore);
        // A cancelled approval leaves the Approve button visible and the dialog rejected.
        QVERIFY(!dialog.btnAprove->isHidden());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void exportKeepsTheFormOpen()
    {
        testing::RequestsFixture f;
        QVERIFY(f.setUp());
        // A real JPEG, so the picture embedded in the workbook can be compared byte for byte with
        // the stored image.
        QImage image(30, 20, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        const int id = f.addRequest(QStringLiteral("R"), f.requester, QStringLiteral("Notebook"),
                                    {{QStringLiteral("image"), jpeg}});
        f.logIn(QStringLiteral("manager"));
        TdlgProductRequestEdit dialog(nullptr, *f.md, f.session());
        QVERIFY(dialog.load(id));
        TdlgProductRequestEdit::wireDecisions(dialog);
        // Shown so that isVisible means something, both for the button and for the form staying
        // open after export.
        dialog.show();
        QVERIFY(dialog.btnExport->isVisible());
        // Edited but not saved: the export must use "Lamp" while the row keeps "Notebook".
        dialog.Fields->setValue(QStringLiteral("product_name"), QStringLiteral("Lamp"));

        QTemporaryDir dir;
        QString proposed;
        // Records the file name proposed from the edited product name and answers with a path
        // without extension; the export adds .xls.
        requests::setRequestWorkbookChooser([&](QWidget *, const QString &p) {
            proposed = p;
            return dir.filePath(QStringLiteral("offer"));
        });
        QTest::mouseClick(dialog.btnExport, Qt::LeftButton);

        QCOMPARE(proposed, QStringLiteral("Lamp.xls"));
        const QString file = dir.filePath(QStringLiteral("offer.xls"));
        QCOMPARE(f.messages(), QStringList{file + QStringLiteral(" has been created")});
        QVERIFY(dialog.isVisible());
        const QJsonObject book = testing::readXlsBack(file);
        const QJsonObject sheet = book.value("sheets").toArray().at(0).toObject();
        QCOMPARE(testing::xlsCell(sheet, 1, 1).value("value").toString(), QStringLiteral("Lamp"));
        // Row 1, column 1 holds the name, while row 0, column 1 is left empty.
        QCOMPARE(testing::xlsCell(sheet, 0, 1).value("type").toString(), QStringLiteral("empty"));
        QCOMPARE(testing::xlsPictureBytes(book, 0), jpeg);
        QCOMPARE(f.column(id, "product_name").toString(), QStringLiteral("Notebook"));
    }
};

QTEST_MAIN(TestRequestDecisionDialog)
#include "tst_requestdecisiondialog.moc"
