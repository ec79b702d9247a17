/*
 * Connects the order list's actions to their dialogs. Each function checks the focused order and
 * asks or warns the user as needed. It then calls the matching storing function and turns its
 * result into a message plus a yes/no on reading the list again. An orderId of 0 means no order is
 * focused: most actions return false at once, while resendExtern treats it as an order without
 * external lines. report is the common exit for stored results, so failures are shown the same way
 * for every action.
 */
#include "orders/OrderActionFlow.h"

#include "orders/ExternAddressDialog.h"
#include "orders/OnHoldDialog.h"
#include "orders/ShippingConfirmationDialog.h"
#include "platform/Prompt.h"
#include "ui/common/Dialogs.h"

namespace orders::OrderActionFlow {

namespace {

/// Tells the user how an action ended when it did not simply succeed.
bool report(QWidget *owner, const OrderActionResult &result)
{
    // A failure without text shows nothing; the return value comes from needsRefresh whether or
    // not a message was shown.
    if (!result.ok() && !result.message.isEmpty())
        ui::ShowMessageDialog(owner, result.message);
    return result.needsRefresh();
}

} // namespace

bool ship(QWidget *owner, data::Connection &connection, const FocusedOrder &order)
{
    if (order.orderId == 0)
        return false;
    // emailPending is the flag as last read into the list; shipOrder checks it again against the
    // stored row inside its conditional update.
    if (order.emailPending) {
        ui::ShowMessageDialog(owner, ActionTexts::notProcessedYet());
        return false;
    }
    const QString confirmation = GetShippingConfirmation(owner);
    // Cancellation is signalled by the sentinel text itself, so a confirmation equal to that text
    // is also treated as cancelled.
    if (confirmation == shippingCancelled())
        return false;
    return report(owner, shipOrder(connection, order.orderId, confirmation));
}

bool cancel(QWidget *owner, data::Connection &connection, const FocusedOrder &order)
{
    if (order.orderId == 0 || !ui::AskYesNo(owner, ActionTexts::cancelQuestion()))
        return false;
    return report(owner, cancelOrder(connection, order.orderId));
}

bool cancelReservation(QWidget *owner, data::Connection &connection, const FocusedOrder &order, const Actor &actor)
{
    if (order.orderId == 0)
        return false;
    // Checked here for a refusal before the question; cancelReservation repeats the owner test
    // against the stored row.
    if (!mayHandleReservation(actor, order.userId)) {
        ui::ShowMessageDialog(owner, ActionTexts::cancelReservationRefused());
        return false;
    }
    if (!ui::AskYesNo(owner, ActionTexts::cancelReservationQuestion()))
        return false;
    return report(owner, orders::cancelReservation(connection, order.orderId, actor));
}

bool mayShipReservation(QWidget *owner, const FocusedOrder &order, const Actor &actor)
{
    if (mayHandleReservation(actor, order.userId))
        return true;
    ui::ShowMessageDialog(owner, ActionTexts::shipReservationRefused());
    return false;
}

bool resendExtern(QWidget *owner, data::Connection &connection, const FocusedOrder &order)
{
    // -1 means the lines could not be read; orderId 0 skips the query and counts as no external
    // lines.
    const int external = order.orderId == 0 ? 0 : externalLineCount(connection, order.orderId);
    if (external < 0) {
        ui::ShowMessageDialog(owner, QStringLiteral("The lines of this order could not be read."));
        return false;
    }
    if (external == 0) {
        platform::plainMessage(ActionTexts::noExternalItems());
        return false;
    }
    const auto result = ResendExternalOrder(owner, connection, order.orderId, order.customerRef);
    // An empty optional is a cancelled dialog: nothing written, no re-read.
    return result && report(owner, *result);
}

bool resendXml(QWidget *owner, data::Connection &connection, const FocusedOrder &order)
{
    if (order.orderId == 0 || !ui::AskYesNo(owner, ActionTexts::xmlResendQuestion()))
        return false;
    return report(owner, orders::resendXml(connection, order.orderId));
}

void onHold(QWidget *owner, data::Connection &connection)
{
    ShowOnHoldOrders(owner, connection);
}

} // namespace orders::OrderActionFlow
