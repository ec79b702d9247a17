/*
 * Tests three modal order dialogs by driving them from a queued step. whenShown keeps polling the
 * event loop until a modal widget of the expected type is active, then types and clicks in it;
 * meanwhile the test's own call stays blocked inside the function that opened the dialog, and
 * afterwards checks its return value and the database. The shipping confirmation returns the
 * shipping and comment texts or "CANCEL"; the outside-address dialog edits the delivery address
 * and changes the order items' status only on confirmation; the held-orders dialog removes the
 * selected row from its table.
 */
#include "orders/ExternAddressDialog.h"
#include "orders/OnHoldDialog.h"
#include "orders/ShippingConfirmationDialog.h"
#include "data/Connection.h"
#include "support/DrawnText.h"
#include "support/ModalGuard.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "support/TestTheme.h"
#include "ui/common/CurrentTheme.h"

#include "ui/common/LimitedEditors.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

using namespace orders;

namespace {

/// Runs step on the modal dialog of type T as soon as it is shown.
template <typename T>
void whenShown(std::function<void(T *)> step)
{
    // A zero-delay timer fires once the modal dialog's own event loop is running. If the active
    // modal widget is not yet a T, the function schedules itself again, with no limit. step is
    // copied into the lambda so it outlives this call.
    QTimer::singleShot(0, [step] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()))
            step(dialog);
        else
            whenShown<T>(step);
    });
}

} // namespace

/// The small dialogs behind the order actions: shipping confirmation,
/// address check before sending outside-supplier data again, held orders.
class TestOrderDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init() { ui::setCurrentTheme(testing::testTheme()); }

    void shippingConfirmation_data()
    {
        // A confirmed dialog returns the shipping memo and the comment memo joined by '|'; a
        // cancelled one returns the literal "CANCEL".
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("result");
        QTest::newRow("confirmed") << true << QStringLiteral("bpost 3232 é€|Fragile");
        QTest::newRow("cancelled") << false << QStringLiteral("CANCEL");
    }
    void shippingConfirmation()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, result);
        testing::ModalGuard guard;
        whenShown<TdlgShippingconfirmation>([confirm](TdlgShippingconfirmation *d) {
            // Plain ASCII is typed key by key; the accented letter and the euro sign are inserted
            // directly, and the result must keep them.
            QTest::keyClicks(d->ShipMemo, QStringLiteral("bpost 3232 "));
            d->ShipMemo->insertPlainText(QStringLiteral("é€"));
            QTest::keyClicks(d->CommentMemo, QStringLiteral("Fragile"));
            QTest::mouseClick(confirm ? d->btnConfirm : d->btnCancel, Qt::LeftButton);
        });
        // GetShippingConfirmation blocks in the dialog; the step scheduled above runs inside its
        // event loop.
        QCOMPARE(GetShippingConfirmation(nullptr), result);
    }

    void shippingCaptionsDrawTheirAmpersand()
    {
        TdlgShippingconfirmation dialog(nullptr);
        // The caption's '&' must be drawn, and the label's buddy must be the shipping memo.
        QCOMPARE(testing::drawnText(dialog.lblShip),
                 QStringLiteral("Shipping information (UPS, DPD, Fedex, etc, and Track & Trace code)"));
        QCOMPARE(dialog.lblShip->buddy(), dialog.ShipMemo);
        QVERIFY2(testing::swallowedAmpersands(&dialog).isEmpty(), qPrintable(testing::swallowedAmpersands(&dialog).join('\n')));
    }

    void externAddress_data()
    {
        // lines is one status letter per order item in id order. Starting from P, E, E, confirming
        // turns both E items into F (PFF) and cancelling leaves PEE; the city gets "-Noord"
        // appended only on confirmation.
        QTest::addColumn<bool>("confirm");
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QString>("city");
        QTest::newRow("confirmed") << true << "PFF" << "Antwerpen-Noord";
        QTest::newRow("cancelled") << false << "PEE" << "Antwerpen";
    }
    void externAddress()
    {
        QFETCH(bool, confirm);
        QFETCH(QString, lines);
        QFETCH(QString, city);
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto connection = testing::openConnection(tdb);
        QVERIFY(connection);
        // The order has status E and three items: one P and two E.
        const int order = int(tdb.insert(QStringLiteral("jos_vm_orders"), {{QStringLiteral("order_status"), "E"}}));
        for (const char *s : {"P", "E", "E"})
            tdb.insert(QStringLiteral("jos_vm_order_item"),
                       {{QStringLiteral("order_id"), order}, {QStringLiteral("order_status"), s}});
        tdb.insert(QStringLiteral("jos_vm_order_user_info"), {{QStringLiteral("order_id"), order},
                                                              {QStringLiteral("address_type"), QStringLiteral("ST")},
                                                              {QStringLiteral("city"), QStringLiteral("Antwerpen")}});

        testing::ModalGuard guard;
        int maxZip = 0;
        whenShown<TdlgExternAddress>([&](TdlgExternAddress *d) {
            // Read inside the step because the dialog exists only while it is shown; the zip
            // editor is expected to accept 32 characters.
            maxZip = ui::characterLimit(d->field(QStringLiteral("zip")));
            // The label shows the customer reference passed to ResendExternalOrder.
            QCOMPARE(d->lblCustomerRef->text(), QStringLiteral("PO-1"));
            // keyClicks appends to the city already filled in from the ST row.
            QTest::keyClicks(d->field(QStringLiteral("city")), QStringLiteral("-Noord"));
            QTest::mouseClick(confirm ? d->btnResend : d->btnCancel, Qt::LeftButton);
        });
        // An empty optional means cancelled; a confirmed call returns an outcome whose ok() must
        // hold.
        const auto result = ResendExternalOrder(nullptr, *connection, order, QStringLiteral("PO-1"));

        QCOMPARE(result.has_value(), confirm);
        if (confirm)
            QVERIFY(result->ok());
        // Checked on both paths, because the step reads the limit before either button is clicked.
        QCOMPARE(maxZip, 32);
        // GROUP_CONCAT with an empty separator gives one letter per item in id order, such as
        // "PFF".
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT GROUP_CONCAT(order_status ORDER BY order_item_id SEPARATOR '') "
                                           "FROM jos_vm_order_item WHERE order_id = ?"), {order}).toString(),
                 lines);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT city FROM jos_vm_order_user_info WHERE order_id = ?"), {order})
                     .toString(),
                 city);
    }

    void heldOrders()
    {
        testing::TestDatabase tdb;
        OVREL_REQUIRE_DB(tdb);
        auto connection = testing::openConnection(tdb);
        QVERIFY(connection);
        for (const char *ref : {"REF-1", "REF-2"})
            tdb.insert(QStringLiteral("jos_qel_onhold"), {{QStringLiteral("OrderRef"), ref},
                                                          {QStringLiteral("Reden"), QStringLiteral("Check")}});
        TdlgOnHoldOrders dialog(*connection);
        // reload fills the grid from the table and must report success before the rows are
        // checked.
        QVERIFY(dialog.reload());
        QCOMPARE(dialog.OnHoldGrid->rowCount(), 2);
        QCOMPARE(dialog.OnHoldGrid->editTriggers(), QAbstractItemView::NoEditTriggers);

        // With nothing selected, Remove deletes nothing and both rows remain in the table.
        dialog.OnHoldGrid->clearSelection();
        QTest::mouseClick(dialog.btnRemove, Qt::LeftButton);
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_onhold")).toInt(), 2);

        // Row 1 is REF-2; removing it leaves only REF-1 in both the grid and the table.
        dialog.OnHoldGrid->selectRow(1);
        QTest::mouseClick(dialog.btnRemove, Qt::LeftButton);
        QCOMPARE(dialog.OnHoldGrid->rowCount(), 1);
        QCOMPARE(dialog.OnHoldGrid->item(0, 0)->text(), QStringLiteral("REF-1"));
        QCOMPARE(tdb.scalar(QStringLiteral("SELECT OrderRef FROM jos_qel_onhold")).toString(), QStringLiteral("REF-1"));
    }
};

QTEST_MAIN(TestOrderDialogs)
#include "tst_orderdialogs.moc"
