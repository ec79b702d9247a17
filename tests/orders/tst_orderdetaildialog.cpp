/*
 * Tests the order detail dialog against a test database that each test fills itself. A Fixture
 * inserts one order with its delivery ('ST') address and two history rows, and the test chooses
 * the comment on the last row; loadOrderDetail reads that order back, and the dialog is built from
 * the detail, a role name and the carrier base addresses. The checks cover the text fields, the
 * history grid, the shipped line and tracking link taken from the last history comment, which
 * roles may add comments, and the case where the last row is not shipped. cleanup clears the
 * prompt and link hooks that a test installs, so no test inherits another's capturing lambdas.
 */
#include "orders/OrderDetailDialog.h"
#include "data/Connection.h"
#include "platform/Prompt.h"
#include "support/DrawnText.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "support/TestTheme.h"
#include "ui/common/CurrentTheme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace orders;

namespace {

// Carrier base addresses in the order the CarrierAddresses constructor takes them; the tracking
// test expects its link to be built on the first one.
const CarrierAddresses carriers{QStringLiteral("https://bpost.example"), QStringLiteral("https://dpd.example"),
                                QStringLiteral("https://ups.example")};

// setUp must return true before detail() is called, because connection is assigned only there;
// order holds the id of the inserted order row.
struct Fixture {
    testing::TestDatabase tdb;
    std::unique_ptr<data::Connection> connection;
    int order = 0;

    bool setUp(const QString &lastComment)
    {
        // Returns false without connecting when the test database is not available, so the calling
        // QVERIFY fails early.
        if (!tdb.isValid())
            return false;
        connection = testing::openConnection(tdb);
        // The delivery instruction separates its lines with a lone carriage return; the dialog
        // test expects it shown with a newline instead.
        order = int(tdb.insert(QStringLiteral("jos_vm_orders"),
                               {{QStringLiteral("order_status"), QStringLiteral("S")},
                                {QStringLiteral("customerref"), QStringLiteral("PO-77")},
                                {QStringLiteral("deliveryinstr"), QStringLiteral("Dock 3\rCall first")}}));
        // The ST row's zip ends up as the postalCode parameter of the tracking link.
        tdb.insert(QStringLiteral("jos_vm_order_user_info"), {{QStringLiteral("order_id"), order},
                                                              {QStringLiteral("address_type"), QStringLiteral("ST")},
                                                              {QStringLiteral("zip"), QStringLiteral("2000")}});
        // Two history rows in insertion order, first status P and then S with the caller's
        // comment; the dialog takes the carrier line from the last row.
        tdb.insert(QStringLiteral("jos_vm_order_history"), {{QStringLiteral("order_id"), order},
                                                            {QStringLiteral("order_status_code"), QStringLiteral("P")},
                                                            {QStringLiteral("comments"), QStringLiteral("Shopping App")}});
        tdb.insert(QStringLiteral("jos_vm_order_history"), {{QStringLiteral("order_id"), order},
                                                            {QStringLiteral("order_status_code"), QStringLiteral("S")},
                                                            {QStringLiteral("comments"), lastComment}});
        // The rows above are inserted even when opening the connection failed; this still reports
        // that failure.
        return connection != nullptr;
    }

    // Dereferences connection, so it is only valid after a successful setUp.
    OrderDetail detail() { return loadOrderDetail(*connection, order); }
};

} // namespace

/// The order details: texts, history, the carrier line with its link, and
/// the comments staff add.
class TestOrderDetailDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { ui::setCurrentTheme(testing::testTheme()); }
    void cleanup()
    {
        // Empty functions drop any answerer or link opener a test installed, so the next test gets
        // the default behaviour back.
        platform::setAnswerer({});
        TdlgOrderDetail::setLinkOpener({});
    }

    void showsTextsHistoryAndTracking()
    {
        Fixture f;
        // The comment mixes a CRLF, a trailing CR and a double space after the colon; the dialog
        // must still take the first line as the shipped text and 323200001111 as the item code.
        QVERIFY(f.setUp(QStringLiteral("Shipped via bpost\r\nTracking number(s) :  323200001111\r")));
        // "Shopper" is not among the roles allowed to comment in staffAddComments_data, so the
        // comment controls are expected hidden.
        TdlgOrderDetail dialog(*f.connection, f.detail(), QStringLiteral("Shopper"), carriers);

        QCOMPARE(dialog.cxDBMaskEdit1->text(), QStringLiteral("PO-77"));
        QCOMPARE(dialog.cxDBMemo2->toPlainText(), QStringLiteral("Dock 3\nCall first"));
        QVERIFY(dialog.cxDBMemo2->isReadOnly());
        QCOMPARE(dialog.HistoryView->rowCount(), 2);
        // Row 1 is the second history row; its status code S shows as "Shipped" in column 1.
        QCOMPARE(dialog.HistoryView->item(1, 1)->text(), QStringLiteral("Shipped"));
        QVERIFY(!dialog.lblShipped->isHidden());
        QCOMPARE(dialog.lblShipped->text(), QStringLiteral("Shipped via bpost"));
        QVERIFY(!dialog.URLLabel->isHidden());
        // drawnText reads the label as painted, so the '&' must be drawn rather than taken as a
        // mnemonic; swallowedAmpersands lists every widget in the dialog that hides one.
        QCOMPARE(testing::drawnText(dialog.URLLabel), QStringLiteral("Click for track & Trace"));
        QVERIFY2(testing::swallowedAmpersands(&dialog).isEmpty(), qPrintable(testing::swallowedAmpersands(&dialog).join('\n')));
        // The link joins the first carrier base, the item code parsed from the comment and the ST
        // zip.
        QCOMPARE(dialog.trackingLink(),
                 QStringLiteral("https://bpost.example/btr/web/#/search?lang=en&itemCode=323200001111&postalCode=2000"));
        QVERIFY(dialog.btnComment->isHidden());
        QVERIFY(dialog.cxMemo1->isHidden());

        QString opened;
        // The replacement opener only records the link; cleanup restores the default.
        TdlgOrderDetail::setLinkOpener([&](const QString &link) { opened = link; });
        // Emitting linkActivated directly stands in for a click on the label.
        emit dialog.URLLabel->linkActivated(dialog.trackingLink());
        QCOMPARE(opened, dialog.trackingLink());
    }

    // Three roles may comment and "Manager" may not; the role is passed to the dialog as plain
    // text.
    void staffAddComments_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("shop administrator") << "Shop Administrator" << true;
        QTest::newRow("kesto management") << "Kesto Management" << true;
        QTest::newRow("kesto employee") << "Kesto Employee" << true;
        QTest::newRow("manager") << "Manager" << false;
    }
    void staffAddComments()
    {
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        Fixture f;
        QVERIFY(f.setUp(QStringLiteral("DPD")));
        TdlgOrderDetail dialog(*f.connection, f.detail(), role, carriers);
        // The comment button is visible exactly when the role is allowed.
        QCOMPARE(!dialog.btnComment->isHidden(), allowed);
        // The delivery instruction memo stays read-only even for roles that may comment.
        QVERIFY(dialog.cxDBMemo2->isReadOnly());
        if (!allowed)
            return;

        QStringList messages;
        // Each prompt is recorded and answered with 0 instead of opening a message box.
        platform::setAnswerer([&](const platform::Prompt &p) {
            messages << p.text;
            return 0;
        });
        // Whitespace only counts as empty: one message is shown and no history row is added.
        QTest::keyClicks(dialog.cxMemo1, QStringLiteral("   "));
        QTest::mouseClick(dialog.btnComment, Qt::LeftButton);
        QCOMPARE(messages, QStringList{QStringLiteral("Empty comments will not be added.")});
        QCOMPARE(dialog.HistoryView->rowCount(), 2);

        dialog.cxMemo1->clear();
        QTest::keyClicks(dialog.cxMemo1, QStringLiteral("Customer called"));
        QTest::mouseClick(dialog.btnComment, Qt::LeftButton);
        // Still one message, so a real comment raises no further prompt.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(dialog.HistoryView->rowCount(), 3);
        // The new row takes the order's current status S and shows as "Shipped"; the memo is
        // cleared afterwards.
        QCOMPARE(dialog.HistoryView->item(2, 1)->text(), QStringLiteral("Shipped"));
        QVERIFY(dialog.cxMemo1->toPlainText().isEmpty());
        // Exactly one stored history row with this comment and status S proves the comment was
        // written to the database and not only to the grid.
        QCOMPARE(f.tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_order_history WHERE order_id = ? "
                                             "AND comments = 'Customer called' AND order_status_code = 'S'"),
                              {f.order}).toInt(),
                 1);
    }

    void lastRowNotShippedShowsNoCarrier()
    {
        Fixture f;
        QVERIFY(f.setUp(QStringLiteral("DPD tracking number(s) :  1")));
        // The UPDATE has no WHERE, so every history row gets status X; the last row is then not
        // shipped even though its comment names a carrier and a number. exec returns an empty
        // string on success.
        QVERIFY(f.tdb.exec(QStringLiteral("UPDATE jos_vm_order_history SET order_status_code = 'X'")).isEmpty());
        TdlgOrderDetail dialog(*f.connection, f.detail(), QStringLiteral("Shopper"), carriers);
        QVERIFY(dialog.lblShipped->isHidden());
        QVERIFY(dialog.URLLabel->isHidden());
    }
};

QTEST_MAIN(TestOrderDetailDialog)
#include "tst_orderdetaildialog.moc"
