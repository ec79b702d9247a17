#pragma once

#include "shop/CartLogic.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace data {
class Connection;
}

namespace orders {

/// A cart line as the checkout showed it.
struct ShownCartLine {
    QString sku;
    qint64 quantity = 0;
    double linePrice = 0;
};

/// Everything the checkout hands to the writing, as plain values.
struct OrderRequest {
    int userId = 0;
    QString role;              ///< `function` of the user ("Shopper NoStock" skips the stock test)
    int region = 0;            ///< the selected region G
    int shopRegion = 0;        ///< the region the shop tab was opened in; 0 when no shop tab is open
    QString userInfoId;        ///< the delivery address the addresses screen handed over
    bool reservation = false;
    QDateTime shipDate;        ///< today (midnight) for an order, the chosen date for a reservation
    bool checkReference = true;  ///< the reference field is shown
    QString customerRef;       ///< as typed
    QString customerNote;
    QStringList deliveryLines; ///< the three delivery instruction lines
    QString senderComment;
    QString personalMsg;
    QString orderType;         ///< the full stored value ("BE-OVREL"); empty: not written
    /// The cart the user confirmed; when given, a cart that differs from it
    /// at the moment of writing is not written.
    std::optional<QList<ShownCartLine>> shownCart;
};

/// How one attempt of the writing ended.
enum class ShipResult {
    Written,            ///< the order (or reservation) is stored, the cart emptied
    CartEmpty,          ///< nothing to write: the cart has no line
    ShortStock,         ///< lines short: nothing written, shortLines filled; ask and try again
    CartChanged,        ///< the cart is not the one the checkout showed; nothing written
    BadQuantity,        ///< a cart line's quantity is below 1; nothing written
    DuplicateReference, ///< the reference is already used in the region
    RegionChanged,      ///< the selected region is not the shop's region
    NotTransactional,   ///< a table of the order road cannot roll back
    AddressGone,        ///< the delivery address no longer exists
    HeaderUnreadable,   ///< the new header could not be read back (rolled back; the program ends)
    Failed,             ///< rolled back; message says why
    Unknown,            ///< the commit's fate could not be learnt
};

struct ShipOutcome {
    ShipResult result = ShipResult::Failed;
    int orderId = 0;
    QString orderNumber;
    QList<ShortLine> shortLines;
    bool toWarehouse = false;  ///< the address is an outside-warehouse address
    QString warehouseCompany;  ///< its company, for the stock message
    QString message;           ///< the text to show for the refusals and failures
};

/// The order writing: turns the user's cart into an order or a reservation
/// in one unit of work, so other clients and the outside process only ever
/// see a whole order, and the stock is tested on locked rows so two clients
/// cannot both take the last pieces.
class OrderWriting
{
public:
    explicit OrderWriting(data::Connection &connection);

    /// One attempt. ShortStock leaves nothing written and nothing locked:
    /// the caller asks the user, applies the answer and calls again.
    ShipOutcome DoShip(const OrderRequest &request);

    /// Applies the insufficient-stock answer to the user's cart (1 delete
    /// the short lines, 4 lower them to the available stock); false with
    /// message when it could not be stored.
    bool applyStockAnswer(int userId, const QList<ShortLine> &lines, int answer, QString *message = nullptr);

    /// Tables whose engine cannot roll back, among those the writing touches.
    QStringList nonTransactionalTables(QString *error = nullptr);

private:
    enum class Attempt { Done, Retry };
    /// How a step of one attempt ended: go on with the next, or stop.
    enum class Step { Next, Done, Retry };
    struct Writing;

    /// One unit of work: the steps below in their order, then the commit.
    Attempt attempt(const OrderRequest &request, ShipOutcome &outcome);
    Step checkReferenceIsUnique(Writing &w);
    Step lockDeliveryAddress(Writing &w);
    Step lockCart(Writing &w);
    Step checkCartIsAsShown(Writing &w);
    Step checkCartIsWritable(Writing &w);
    Step lockProductRows(Writing &w);
    Step testStockOnLockedRows(Writing &w);
    Step readSender(Writing &w);
    Step moveStock(Writing &w);
    Step insertHeader(Writing &w);
    Step readOrderNumber(Writing &w);
    Step fillHeader(Writing &w);
    Step insertLines(Writing &w);
    Step writeTotals(Writing &w);
    Step insertHistory(Writing &w);
    Step insertOrderAddresses(Writing &w);
    Step removeOneTimeAddress(Writing &w);
    Step setFinalStatus(Writing &w);
    Step emptyCart(Writing &w);
    void resolveCommit(ShipOutcome &outcome, int userId);

    data::Connection &m_connection;
};

/// "BE-" or "SCH-" and the chosen value for the regions "Belgium" and
/// "School"; empty elsewhere.
QString orderTypeFor(const QString &regionText, const QString &value);
/// True for the regions that must choose an order type.
bool regionNeedsOrderType(const QString &regionText);

/// The three delivery lines joined by carriage returns (always two).
QString joinDeliveryLines(const QStringList &lines);

/// The confirmation after a written order or reservation, with the order id
/// right-aligned in seven characters.
QString confirmationText(bool reservation, int orderId);
/// The message after an order to an outside warehouse.
QString warehouseStockText(const QString &company);

/// Texts of the refusals.
QString duplicateReferenceText();
QString cartChangedText();

} // namespace orders
