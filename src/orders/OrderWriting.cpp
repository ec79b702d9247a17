#include "orders/OrderWriting.h"

#include "data/CharacterText.h"
#include "data/CompactUuid.h"
#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/LocalTime.h"
#include "data/Money.h"
#include "data/RowWrites.h"

#include <QHash>
#include <QMetaType>
#include <QSqlRecord>
#include <QVariantMap>

#include <algorithm>
#include <map>
#include <tuple>

namespace orders {

namespace {

// Column widths of the order header, lines and order addresses.
constexpr int RefWidth = 250;
constexpr int NoteWidth = 250;
constexpr int OrderTypeWidth = 50;
constexpr int ItemNameWidth = 64;
constexpr int CompanyWidth = 64;

const QString NoStockRole = QStringLiteral("Shopper NoStock");

QVariant nullInt()
{
    return QVariant(QMetaType(QMetaType::Int));
}

QVariant nullDouble()
{
    return QVariant(QMetaType(QMetaType::Double));
}

QVariant nullText()
{
    return QVariant(QMetaType(QMetaType::QString));
}

bool isLockConflict(const QSqlError &error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("1213") || code == QLatin1String("1205");
}

/// SKUs compare as the column's collation does: without regard to case.
QString skuKey(const QString &sku)
{
    return sku.trimmed().toCaseFolded();
}

/// Every kind of white space, as the typed reference is trimmed of it
/// (QString::trimmed), written for the server's regular expressions.
const char *const RefSpace = "[\\t\\n\\x{0B}\\f\\r\\x{85}\\p{Z}]";

/// ":p0, :p1, ..." for an IN list, with the values put into `values`.
QString inList(const QString &prefix, const QStringList &items, QVariantMap &values)
{
    QStringList names;
    for (int i = 0; i < items.size(); ++i) {
        const QString name = prefix + QString::number(i);
        names.append(QLatin1Char(':') + name);
        values.insert(name, items.at(i));
    }
    return names.join(QStringLiteral(", "));
}

QString failedText(const QSqlError &error)
{
    if (data::Connection::isConnectionLoss(error) || error.type() == QSqlError::ConnectionError) {
        const QString note = data::errorCodeNote(error);
        return QStringLiteral("The connection to the database was lost while the order was being written%1. "
                              "Nothing has been stored and your cart is kept; please try again.").arg(note);
    }
    return QStringLiteral("The order could not be written: %1. Nothing has been stored and your cart "
                          "is kept; please try again.").arg(data::plainErrorText(error));
}

/// Writers that give a reference take turns per region, from the reference
/// check to the end of their unit: otherwise two of them could both find a
/// new reference free and both store it. The lock is the server's named
/// lock, so it goes with the connection; it is taken as the unit's first
/// statement, before the unit's first read of a table fixes what it sees.
class ReferenceLock
{
public:
    explicit ReferenceLock(data::Connection &connection) : m_connection(connection) {}
    ~ReferenceLock()
    {
        if (m_held)
            m_connection.run(QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(name()), {{QStringLiteral("region"), m_region}});
    }
    ReferenceLock(const ReferenceLock &) = delete;
    ReferenceLock &operator=(const ReferenceLock &) = delete;

    /// 1 taken, 0 not within the wait (another writer holds it), -1 failed.
    int acquire(int region)
    {
        m_region = region;
        auto r = m_connection.run(QStringLiteral("SELECT GET_LOCK(%1, 20)").arg(name()),
                                  {{QStringLiteral("region"), region}});
        if (!r.ok || !r.query.next() || r.query.value(0).isNull())
            return -1;
        m_held = r.query.value(0).toInt() == 1;
        if (m_held && !claimRegionRow(region))
            return -1;
        return m_held ? 1 : 0;
    }

private:
    /// The named lock holds on one server only. On a cluster, writers on
    /// different nodes conflict when their units are certified only if they
    /// wrote the same row: each writer of a reference changes the region's
    /// row and changes it back, so that of two writers in one region one
    /// fails, and its next try finds the other's order.
    bool claimRegionRow(int region)
    {
        // -x - 1 twice gives x again, for every value of the column.
        const QString flip = QStringLiteral("UPDATE jos_country SET country_nummer = -country_nummer - 1 "
                                            "WHERE country_id = :region");
        for (int i = 0; i < 2; ++i)
            if (!m_connection.run(flip, {{QStringLiteral("region"), region}}, data::StatementKind::Write).ok)
                return false;
        return true;
    }

    static QString name()
    {
        return QStringLiteral("CONCAT('ovrelshop-ref-', MD5(CONCAT(DATABASE(), '/', :region)))");
    }

    data::Connection &m_connection;
    int m_region = 0;
    bool m_held = false;
};

QString cartNotChangedText(const QSqlError &error)
{
    if (data::Connection::isConnectionLoss(error) || error.type() == QSqlError::ConnectionError) {
        const QString note = data::errorCodeNote(error);
        return QStringLiteral("The cart could not be changed: the connection to the database was lost%1. "
                              "Please try again.").arg(note);
    }
    return QStringLiteral("The cart could not be changed: %1. Please try again.").arg(data::plainErrorText(error));
}

struct CartLine {
    QString sku;
    QString description;
    int quantity = 0;
    QVariant linePrice;
};

/// The locked cart is the one the user confirmed: the same lines, whatever
/// their order.
bool sameCart(const QList<CartLine> &locked, const QList<ShownCartLine> &shown)
{
    using Line = std::tuple<QString, qint64, qint64>;
    QList<Line> a;
    for (const CartLine &l : locked)
        a.append({l.sku, l.quantity, data::Money::fromVariant(l.linePrice).units()});
    QList<Line> b;
    for (const ShownCartLine &l : shown)
        b.append({l.sku, l.quantity, data::Money::fromDouble(l.linePrice).units()});
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    return a == b;
}

struct Address {
    QString userInfoId;
    int countryId = 0;
    QVariantMap fields;  ///< the columns copied into the order's 'ST' row
    bool oneTime = false;
};

const QStringList stColumns = {
    QStringLiteral("company"),   QStringLiteral("title"),     QStringLiteral("last_name"),
    QStringLiteral("first_name"), QStringLiteral("middle_name"), QStringLiteral("address_1"),
    QStringLiteral("address_2"), QStringLiteral("city"),      QStringLiteral("zip"),
    QStringLiteral("country"),   QStringLiteral("user_email"), QStringLiteral("extra_field_1"),
    QStringLiteral("phone_1"),   QStringLiteral("fax"),
};

const QStringList btColumns = {
    QStringLiteral("address_type_name"), QStringLiteral("company"),   QStringLiteral("title"),
    QStringLiteral("last_name"),         QStringLiteral("first_name"), QStringLiteral("middle_name"),
    QStringLiteral("address_1"),         QStringLiteral("address_2"), QStringLiteral("city"),
    QStringLiteral("zip"),               QStringLiteral("country"),   QStringLiteral("phone_1"),
    QStringLiteral("fax"),
};

/// The 'ST' copy: an address without a company name is addressed to the
/// person, whose name then stands in the company column alone.
QVariantMap shipToFields(QVariantMap fields)
{
    const QVariant company = fields.value(QStringLiteral("company"));
    if (!company.isNull() && company.toString().isEmpty()) {
        const QString first = fields.value(QStringLiteral("first_name")).toString();
        const QString middle = fields.value(QStringLiteral("middle_name")).toString();
        const QString last = fields.value(QStringLiteral("last_name")).toString();
        const QString name = ((first.trimmed() + QLatin1Char(' ') + middle).trimmed() + QLatin1Char(' ') + last)
                                 .trimmed();
        fields.insert(QStringLiteral("company"), data::leftCharacters(name, CompanyWidth));
        // Empty text, not a null string: the driver binds a null string as NULL.
        fields.insert(QStringLiteral("first_name"), QStringLiteral(""));
        fields.insert(QStringLiteral("middle_name"), QStringLiteral(""));
        fields.insert(QStringLiteral("last_name"), QStringLiteral(""));
    }
    return fields;
}

} // namespace

QString orderTypeFor(const QString &regionText, const QString &value)
{
    if (value.isEmpty())
        return QString();
    if (regionText == QLatin1String("Belgium"))
        return QStringLiteral("BE-") + value;
    if (regionText == QLatin1String("School"))
        return QStringLiteral("SCH-") + value;
    return QString();
}

bool regionNeedsOrderType(const QString &regionText)
{
    return regionText == QLatin1String("Belgium") || regionText == QLatin1String("School");
}

QString joinDeliveryLines(const QStringList &lines)
{
    QStringList three = lines.mid(0, 3);
    while (three.size() < 3)
        three.append(QString());
    return three.join(QLatin1Char('\r'));
}

QString confirmationText(bool reservation, int orderId)
{
    const QString lead = reservation
        ? QStringLiteral("This order has been reserved, you can cancel or ship it in the orders screen. "
                         "The Kesto Order nr = ")
        : QStringLiteral("This order has been processed, and can now be traced in the orders screen. "
                         "The Kesto Order nr = ");
    return lead + QStringLiteral("%1").arg(orderId, 7);
}

QString warehouseStockText(const QString &company)
{
    if (company.isEmpty())
        return QStringLiteral("The stock has been changed immediately.");
    return QStringLiteral("The stock for ") + company + QStringLiteral(" has been changed immediately.");
}

QString duplicateReferenceText()
{
    return QStringLiteral("Ref / Documentnr is not Unique, leave empty for automatic numbering.");
}

QString cartChangedText()
{
    return QStringLiteral("Your shopping cart was changed meanwhile (perhaps in another session), so it is not the "
                          "cart shown here. Nothing has been written; the cart is shown again as it is now. Please "
                          "check it and send the order again.");
}


OrderWriting::OrderWriting(data::Connection &connection)
    : m_connection(connection)
{
}

QStringList OrderWriting::nonTransactionalTables(QString *error)
{
    static const QStringList tables = {
        QStringLiteral("jos_vm_orders"),       QStringLiteral("jos_vm_order_item"),
        QStringLiteral("jos_vm_order_history"), QStringLiteral("jos_vm_order_user_info"),
        QStringLiteral("jos_vm_product"),      QStringLiteral("jos_vm_user_info"),
        QStringLiteral("jos_qel_shoppingcart"),
    };
    QVariantMap values;
    const QString names = inList(QStringLiteral("t"), tables, values);
    auto r = m_connection.run(QStringLiteral("SELECT TABLE_NAME, ENGINE FROM information_schema.TABLES "
                                             "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME IN (%1)")
                                  .arg(names),
                              values);
    if (!r.ok) {
        if (error)
            *error = data::plainErrorText(r.error);
        return {};
    }
    QStringList found;
    QStringList refused;
    while (r.query.next()) {
        found.append(r.query.value(0).toString());
        if (r.query.value(1).toString().compare(QLatin1String("InnoDB"), Qt::CaseInsensitive) != 0)
            refused.append(r.query.value(0).toString());
    }
    for (const QString &t : tables)
        if (!found.contains(t, Qt::CaseInsensitive))
            refused.append(t);
    return refused;
}

ShipOutcome OrderWriting::DoShip(const OrderRequest &request)
{
    ShipOutcome outcome;
    if (request.shopRegion > 0 && request.shopRegion != request.region) {
        outcome.result = ShipResult::RegionChanged;
        outcome.message = QStringLiteral(
            "The selected region is not the region in which the shop was opened. Please select that region "
            "again before sending the order; nothing has been written.");
        return outcome;
    }

    QString error;
    const QStringList unsafe = nonTransactionalTables(&error);
    if (!error.isEmpty()) {
        outcome.result = ShipResult::Failed;
        outcome.message = failedText(m_connection.lastError());
        return outcome;
    }
    if (!unsafe.isEmpty()) {
        outcome.result = ShipResult::NotTransactional;
        outcome.message = QStringLiteral(
            "Orders cannot be written safely in this database: the table(s) %1 cannot undo a half-written "
            "order. Please ask Kesto support to convert them to InnoDB; nothing has been written.")
                              .arg(unsafe.join(QStringLiteral(", ")));
        return outcome;
    }

    // A deadlock or lock time-out has already undone the unit: try again,
    // three times in all, as the order actions do.
    for (int tries = 0; tries < 3; ++tries) {
        outcome = ShipOutcome();
        if (attempt(request, outcome) == Attempt::Done)
            return outcome;
    }
    outcome = ShipOutcome();
    outcome.result = ShipResult::Failed;
    outcome.message = QStringLiteral(
        "The order could not be written because other users were changing the same stock or orders at the same "
        "moment, three times in a row. Nothing has been stored and your cart is kept; please wait a moment and "
        "send the order again.");
    return outcome;
}

/// One attempt's values, handed from step to step; the unit and the outcome
/// belong to attempt().
struct OrderWriting::Writing {
    Writing(data::Connection &c, const OrderRequest &r, ShipOutcome &o, data::Transaction &u, ReferenceLock &l)
        : connection(c), request(r), outcome(o), unit(u), referenceLock(l)
    {
    }

    data::StatementResult run(const QString &sql, const QVariantMap &values)
    {
        return connection.run(sql, values, data::StatementKind::Write);
    }

    /// Ends the attempt as failed; a deadlock or lock time-out has undone
    /// the unit already and is worth another try.
    Step failWith(const QSqlError &error)
    {
        outcome.result = ShipResult::Failed;
        outcome.message = failedText(error.type() == QSqlError::NoError ? connection.lastError() : error);
        return isLockConflict(error) ? Step::Retry : Step::Done;
    }
    Step fail(const data::StatementResult &r) { return failWith(r.error); }

    QString lineStatus() const { return request.reservation ? QStringLiteral("R") : QStringLiteral("P"); }

    data::Connection &connection;
    const OrderRequest &request;
    ShipOutcome &outcome;
    data::Transaction &unit;
    ReferenceLock &referenceLock;

    Address address;
    int warehouseRegion = 0;  ///< W: the outside warehouse's region, 0 for an ordinary address
    QList<CartLine> cart;
    QStringList skus;         ///< the cart's SKUs, each once
    QString loginEmail;
    QVariantMap sender;       ///< the user's own 'BT' address
    int orderId = 0;
    qint64 now = 0;
    data::Money orderValue;
};

OrderWriting::Attempt OrderWriting::attempt(const OrderRequest &request, ShipOutcome &outcome)
{
    ReferenceLock referenceLock(m_connection);  // released after the unit has ended
    data::Transaction unit(m_connection);
    if (!unit.isActive()) {
        outcome.result = ShipResult::Failed;
        outcome.message = failedText(m_connection.lastError());
        return Attempt::Done;
    }
    Writing w(m_connection, request, outcome, unit, referenceLock);

    using StepFunction = Step (OrderWriting::*)(Writing &);
    static constexpr StepFunction steps[] = {
        &OrderWriting::checkReferenceIsUnique,
        &OrderWriting::lockDeliveryAddress,
        &OrderWriting::lockCart,
        &OrderWriting::checkCartIsAsShown,
        &OrderWriting::checkCartIsWritable,
        &OrderWriting::lockProductRows,
        &OrderWriting::testStockOnLockedRows,
        &OrderWriting::readSender,
        &OrderWriting::moveStock,
        &OrderWriting::insertHeader,
        &OrderWriting::readOrderNumber,
        &OrderWriting::fillHeader,
        &OrderWriting::insertLines,
        &OrderWriting::writeTotals,
        &OrderWriting::insertHistory,
        &OrderWriting::insertOrderAddresses,
        &OrderWriting::removeOneTimeAddress,
        &OrderWriting::setFinalStatus,
        &OrderWriting::emptyCart,
    };
    for (const StepFunction step : steps) {
        switch ((this->*step)(w)) {
        case Step::Next:
            break;
        case Step::Done:
            return Attempt::Done;
        case Step::Retry:
            return Attempt::Retry;
        }
    }

    outcome.orderId = w.orderId;
    outcome.toWarehouse = w.address.countryId < 0;
    outcome.warehouseCompany = w.address.fields.value(QStringLiteral("company")).toString();
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        outcome.result = ShipResult::Written;
        return Attempt::Done;
    case data::CommitOutcome::NotStored:
        return w.failWith(m_connection.lastError()) == Step::Retry ? Attempt::Retry : Attempt::Done;
    case data::CommitOutcome::Unknown:
        break;
    }
    resolveCommit(outcome, request.userId);
    return Attempt::Done;
}

/// The reference, compared exactly (letter case counts), both sides trimmed
/// of every kind of white space.
OrderWriting::Step OrderWriting::checkReferenceIsUnique(Writing &w)
{
    const OrderRequest &request = w.request;
    const QString reference = request.checkReference ? request.customerRef : QString();
    if (!request.checkReference || reference.trimmed().isEmpty())
        return Step::Next;
    switch (w.referenceLock.acquire(request.region)) {
    case 1:
        break;
    case 0:
        w.outcome.result = ShipResult::Failed;
        return Step::Retry;
    default:
        return w.failWith(m_connection.lastError());
    }
    auto r = w.run(QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE country_id = :region "
                                  "AND REGEXP_REPLACE(customerref, :space, '') = BINARY :ref LIMIT 1"),
                   {{QStringLiteral("region"), request.region},
                    {QStringLiteral("space"), QStringLiteral("^%1+|%1+$").arg(QLatin1String(RefSpace))},
                    {QStringLiteral("ref"), reference.trimmed()}});
    if (!r.ok)
        return w.fail(r);
    if (r.query.next()) {
        w.outcome.result = ShipResult::DuplicateReference;
        w.outcome.message = duplicateReferenceText();
        return Step::Done;
    }
    return Step::Next;
}

/// The delivery address as it is now; locked, since a one-time address is
/// deleted at the end.
OrderWriting::Step OrderWriting::lockDeliveryAddress(Writing &w)
{
    QStringList columns = stColumns;
    columns << QStringLiteral("country_id") << QStringLiteral("extra_field_5");
    auto r = w.run(QStringLiteral("SELECT %1 FROM jos_vm_user_info WHERE user_info_id = :id FOR UPDATE")
                       .arg(columns.join(QStringLiteral(", "))),
                   {{QStringLiteral("id"), w.request.userInfoId}});
    if (!r.ok)
        return w.fail(r);
    if (!r.query.next()) {
        w.outcome.result = ShipResult::AddressGone;
        w.outcome.message = QStringLiteral("The delivery address no longer exists. Please choose the address "
                                           "again on the addresses screen; nothing has been written.");
        return Step::Done;
    }
    Address &address = w.address;
    address.userInfoId = w.request.userInfoId;
    for (const QString &c : stColumns)
        address.fields.insert(c, r.query.value(c));
    address.countryId = r.query.value(QStringLiteral("country_id")).toInt();
    address.oneTime = r.query.value(QStringLiteral("extra_field_5")).toString() == QLatin1String("Y");
    w.warehouseRegion = address.countryId < 0 ? -address.countryId : 0;
    return Step::Next;
}

OrderWriting::Step OrderWriting::lockCart(Writing &w)
{
    auto r = w.run(QStringLiteral("SELECT sku, description, quantity, line_price FROM jos_qel_shoppingcart "
                                  "WHERE user_id = :user ORDER BY sku FOR UPDATE"),
                   {{QStringLiteral("user"), w.request.userId}});
    if (!r.ok)
        return w.fail(r);
    while (r.query.next())
        w.cart.append({r.query.value(0).toString(), r.query.value(1).toString(), r.query.value(2).toInt(),
                       r.query.value(3)});
    return Step::Next;
}

OrderWriting::Step OrderWriting::checkCartIsAsShown(Writing &w)
{
    if (w.request.shownCart && !sameCart(w.cart, *w.request.shownCart)) {
        w.unit.rollback();
        w.outcome.result = ShipResult::CartChanged;
        w.outcome.message = cartChangedText();
        return Step::Done;
    }
    return Step::Next;
}

OrderWriting::Step OrderWriting::checkCartIsWritable(Writing &w)
{
    if (w.cart.isEmpty()) {
        w.outcome.result = ShipResult::CartEmpty;
        return Step::Done;
    }
    // The table allows any quantity, and the web shop shares it: a line
    // below 1 would be written as stock coming back.
    for (const CartLine &line : std::as_const(w.cart)) {
        if (line.quantity < 1) {
            w.unit.rollback();
            w.outcome.result = ShipResult::BadQuantity;
            w.outcome.message = quantityBelowOneText(line.sku, line.quantity);
            return Step::Done;
        }
    }
    return Step::Next;
}

/// The product rows of the cart in region G, and in the outside warehouse's
/// region, always locked in one order so that two writers wait for each
/// other instead of deadlocking.
OrderWriting::Step OrderWriting::lockProductRows(Writing &w)
{
    for (const CartLine &line : std::as_const(w.cart))
        if (!w.skus.contains(line.sku, Qt::CaseInsensitive))
            w.skus.append(line.sku);

    const QVariantList keys(w.skus.cbegin(), w.skus.cend());
    const QStringList columns{QStringLiteral("product_sku"), QStringLiteral("product_id"),
                              QStringLiteral("product_in_stock"), QStringLiteral("product_publish"),
                              QStringLiteral("active")};
    const data::LockedRows rows = data::lockRows(
        m_connection, {QStringLiteral("jos_vm_product"), columns, QStringLiteral("product_sku"), keys,
                       {{QStringLiteral("country_id"), w.request.region}}});
    if (!rows)
        return w.failWith(rows.error);
    if (w.warehouseRegion > 0) {
        const data::LockedRows target = data::lockRows(
            m_connection, {QStringLiteral("jos_vm_product"), {QStringLiteral("product_id")},
                           QStringLiteral("product_sku"), keys, {{QStringLiteral("country_id"), w.warehouseRegion}}});
        if (!target)
            return w.failWith(target.error);
    }
    return Step::Next;
}

/// The stock re-check on the rows locked before; short lines end the attempt
/// with nothing written, for the user to answer.
OrderWriting::Step OrderWriting::testStockOnLockedRows(Writing &w)
{
    if (w.request.role != NoStockRole) {
        // Each line with the product row it takes from, matched by the
        // server so that SKUs that are one under the column's collation
        // ("OV10005", "ov10005") meet on one row; the first published,
        // active row of a SKU in the region counts. The rows are locked
        // already, so this read waits for no one and sees them as they are.
        auto r = w.run(QStringLiteral("SELECT c.sku, p.product_id, p.product_in_stock FROM jos_qel_shoppingcart c "
                                      "LEFT JOIN jos_vm_product p ON p.product_sku = c.sku AND p.country_id = :g "
                                      "AND p.product_publish = BINARY 'Y' AND p.active = 1 "
                                      "WHERE c.user_id = :user FOR UPDATE"),
                       {{QStringLiteral("g"), w.request.region}, {QStringLiteral("user"), w.request.userId}});
        if (!r.ok)
            return w.fail(r);
        QHash<QString, std::pair<int, int>> productOf;  // cart SKU -> (product_id, stock)
        while (r.query.next()) {
            if (r.query.value(1).isNull())
                continue;
            const QString sku = r.query.value(0).toString();
            const int id = r.query.value(1).toInt();
            const auto known = productOf.constFind(sku);
            if (known == productOf.cend() || id < known->first)
                productOf.insert(sku, {id, r.query.value(2).toInt()});
        }
        // The stock must cover all lines of one product together.
        struct Demand {
            QString sku;
            QString description;
            qint64 requested = 0;
            qint64 available = 0;
        };
        std::map<QString, Demand> demands;  // by product, in cart order of first sight
        QStringList order;
        for (const CartLine &line : std::as_const(w.cart)) {
            const auto product = productOf.constFind(line.sku);
            const QString key = product == productOf.cend() ? QStringLiteral("sku:") + skuKey(line.sku)
                                                            : QStringLiteral("id:") + QString::number(product->first);
            auto [it, fresh] = demands.try_emplace(key);
            if (fresh) {
                it->second = {line.sku, data::leftCharacters(line.description, 64), 0,
                              product == productOf.cend() ? 0 : product->second};
                order.append(key);
            }
            it->second.requested += line.quantity;
        }
        for (const QString &key : std::as_const(order)) {
            const Demand &d = demands.at(key);
            if (d.requested > d.available)
                w.outcome.shortLines.append({d.sku, d.requested, d.available, d.description});
        }
    }
    if (!w.outcome.shortLines.isEmpty()) {
        // Nothing stays locked while the user reads the dialog.
        w.unit.rollback();
        w.outcome.result = ShipResult::ShortStock;
        return Step::Done;
    }
    return Step::Next;
}

/// The sender: the user's login e-mail and own 'BT' address (the first found).
OrderWriting::Step OrderWriting::readSender(Writing &w)
{
    QStringList columns{QStringLiteral("u.email")};
    for (const QString &c : btColumns)
        columns.append(QStringLiteral("bt.") + c);
    auto r = w.run(QStringLiteral("SELECT %1 FROM jos_users u LEFT JOIN jos_vm_user_info bt "
                                  "ON bt.user_id = u.id AND bt.address_type = 'BT' WHERE u.id = :user LIMIT 1")
                       .arg(columns.join(QStringLiteral(", "))),
                   {{QStringLiteral("user"), w.request.userId}});
    if (!r.ok)
        return w.fail(r);
    if (r.query.next()) {
        w.loginEmail = r.query.value(0).toString();
        for (int i = 0; i < btColumns.size(); ++i)
            w.sender.insert(btColumns.at(i), r.query.value(i + 1));
    }
    return Step::Next;
}

/// Stock moves, line by line: out of region G, into the outside warehouse's
/// region W.
OrderWriting::Step OrderWriting::moveStock(Writing &w)
{
    auto move = [&](const CartLine &line, int region, bool out) {
        const QString stockSign = out ? QStringLiteral("-") : QStringLiteral("+");
        const QString reservedSign = out ? QStringLiteral("+") : QStringLiteral("-");
        QVariantMap v{{QStringLiteral("q"), line.quantity},
                      {QStringLiteral("sku"), line.sku},
                      {QStringLiteral("region"), region}};
        QString set = QStringLiteral("product_in_stock = product_in_stock ") + stockSign + QStringLiteral(" :q");
        if (w.request.reservation) {
            set += QStringLiteral(", product_in_reservation = product_in_reservation ") + reservedSign
                   + QStringLiteral(" :r");
            v.insert(QStringLiteral("r"), line.quantity);
        }
        return w.run(QStringLiteral("UPDATE jos_vm_product SET ") + set
                         + QStringLiteral(" WHERE product_sku = :sku AND country_id = :region"),
                     v);
    };
    for (const CartLine &line : std::as_const(w.cart)) {
        auto r = move(line, w.request.region, true);
        if (!r.ok)
            return w.fail(r);
        if (w.warehouseRegion > 0) {
            auto t = move(line, w.warehouseRegion, false);
            if (!t.ok)
                return w.fail(t);
        }
    }
    return Step::Next;
}

/// The header with the user only, read back by its id.
OrderWriting::Step OrderWriting::insertHeader(Writing &w)
{
    auto r = w.run(QStringLiteral("INSERT INTO jos_vm_orders (user_id) VALUES (:user)"),
                   {{QStringLiteral("user"), w.request.userId}});
    if (!r.ok)
        return w.fail(r);
    w.orderId = r.query.lastInsertId().toInt();
    auto back = w.run(QStringLiteral("SELECT order_id FROM jos_vm_orders WHERE order_id = :id"),
                      {{QStringLiteral("id"), w.orderId}});
    if (!back.ok)
        return w.fail(back);
    int rows = 0;
    while (back.query.next())
        ++rows;
    if (w.orderId <= 0 || rows != 1) {
        w.unit.rollback();
        w.outcome.result = ShipResult::HeaderUnreadable;
        return Step::Done;
    }
    return Step::Next;
}

OrderWriting::Step OrderWriting::readOrderNumber(Writing &w)
{
    auto r = w.run(QStringLiteral("SELECT UUID()"), {});
    if (!r.ok)
        return w.fail(r);
    if (!r.query.next()) {
        w.outcome.result = ShipResult::Failed;
        w.outcome.message = failedText(m_connection.lastError());
        return Step::Done;
    }
    w.outcome.orderNumber = data::compactUuid(r.query.value(0).toString());
    return Step::Next;
}

/// Every header field in one statement, with the status 'N' of an order
/// still being written.
OrderWriting::Step OrderWriting::fillHeader(Writing &w)
{
    const OrderRequest &request = w.request;
    w.now = data::localUnixTime();
    const QString reference = request.checkReference ? request.customerRef : QString();
    QVariantMap v{
        {QStringLiteral("id"), w.orderId},
        {QStringLiteral("number"), w.outcome.orderNumber},
        {QStringLiteral("region"), request.region},
        {QStringLiteral("now"), w.now},
        {QStringLiteral("note"), data::leftCharacters(request.customerNote, NoteWidth)},
        {QStringLiteral("shipdate"), request.shipDate},
        {QStringLiteral("address"), w.address.userInfoId},
        {QStringLiteral("instr"), data::leftCharacters(joinDeliveryLines(request.deliveryLines), NoteWidth)},
        {QStringLiteral("msg"), data::leftCharacters(request.personalMsg, NoteWidth)},
        {QStringLiteral("sender"), data::leftCharacters(request.senderComment, NoteWidth)},
        {QStringLiteral("ref"), data::leftCharacters(reference, RefWidth)},
    };
    QString orderType;
    if (!request.orderType.isEmpty()) {
        orderType = QStringLiteral(", ordertype = :ordertype");
        v.insert(QStringLiteral("ordertype"), data::leftCharacters(request.orderType, OrderTypeWidth));
    }
    auto r = w.run(QStringLiteral(
                       "UPDATE jos_vm_orders SET order_number = :number, country_id = :region, cdate = :now, "
                       "mdate = :now, customer_note = :note, order_status = 'N', shipdate = :shipdate, "
                       "order_currency = 'EUR', order_tax = 0, order_shipping = 0, order_shipping_tax = 0, "
                       "coupon_discount = 0, order_discount = 0, order_tax_details = 'a:0:{}', "
                       "user_info_id = :address, ip_address = 'unknown', deliveryinstr = :instr, "
                       "personalmsg = :msg, sendercomment = :sender, customerref = :ref, emailversturen = 1, "
                       "vendor_id = 1, ship_method_id = ''%1 WHERE order_id = :id")
                       .arg(orderType),
                   v);
    if (!r.ok)
        return w.fail(r);
    if (r.query.numRowsAffected() != 1) {
        w.outcome.result = ShipResult::Failed;
        w.outcome.message = failedText(data::ownError(QStringLiteral("the new order header was not found")));
        return Step::Done;
    }
    return Step::Next;
}

/// The lines, with the source row's stock and price as they are after the
/// move; their values add up to the order value.
OrderWriting::Step OrderWriting::insertLines(Writing &w)
{
    struct Source {
        int productId;
        int saldo;
        data::Money price;
    };
    QHash<QString, Source> sources;
    QVariantMap values{{QStringLiteral("g"), w.request.region}};
    const QString list = inList(QStringLiteral("s"), w.skus, values);
    auto r = w.run(QStringLiteral("SELECT p.product_sku, p.product_id, p.product_in_stock + p.product_in_reservation, "
                                  "pp.product_price FROM jos_vm_product p LEFT JOIN jos_vm_product_price pp "
                                  "ON pp.product_id = p.product_id WHERE p.country_id = :g AND p.product_sku IN (%1) "
                                  "AND p.product_publish = BINARY 'Y' AND p.active = 1 ORDER BY p.product_id")
                       .arg(list),
                   values);
    if (!r.ok)
        return w.fail(r);
    while (r.query.next()) {
        const QString key = skuKey(r.query.value(0).toString());
        // A product row without its price row sells at 0, as the price repair would set it.
        if (!sources.contains(key))
            sources.insert(key, {r.query.value(1).toInt(), r.query.value(2).toInt(),
                                 data::Money::fromVariant(r.query.value(3))});
    }

    const QString lineStatus = w.lineStatus();
    QList<QVariantList> rows;
    for (const CartLine &line : std::as_const(w.cart)) {
        QVariantList row{w.orderId, w.address.userInfoId, 1, line.sku,
                         data::leftCharacters(line.description, ItemNameWidth), line.quantity,
                         QStringLiteral("EUR"), lineStatus, w.now, w.now};
        const auto source = sources.constFind(skuKey(line.sku));
        if (source == sources.cend()) {
            // No longer sold in the region: written without product, price and balance.
            row << nullInt() << nullInt() << nullDouble() << nullDouble();
        } else {
            const data::Money lineValue = source->price.times(line.quantity);
            row << source->saldo << source->productId << source->price.toDouble() << lineValue.toDouble();
            w.orderValue += lineValue;
        }
        rows.append(row);
    }
    const data::InsertedRows inserted = data::insertRows(
        m_connection, QStringLiteral("jos_vm_order_item"),
        {QStringLiteral("order_id"), QStringLiteral("user_info_id"), QStringLiteral("vendor_id"),
         QStringLiteral("order_item_sku"), QStringLiteral("order_item_name"), QStringLiteral("product_quantity"),
         QStringLiteral("order_item_currency"), QStringLiteral("order_status"), QStringLiteral("cdate"),
         QStringLiteral("mdate"), QStringLiteral("saldo"), QStringLiteral("product_id"),
         QStringLiteral("product_item_price"), QStringLiteral("product_final_price")},
        rows);
    if (!inserted)
        return w.failWith(inserted.error);
    return Step::Next;
}

OrderWriting::Step OrderWriting::writeTotals(Writing &w)
{
    auto r = w.run(QStringLiteral("UPDATE jos_vm_orders SET order_total = :value, order_subtotal = :value "
                                  "WHERE order_id = :id"),
                   {{QStringLiteral("value"), w.orderValue.toDouble()}, {QStringLiteral("id"), w.orderId}});
    if (!r.ok)
        return w.fail(r);
    return Step::Next;
}

OrderWriting::Step OrderWriting::insertHistory(Writing &w)
{
    auto r = w.run(QStringLiteral("INSERT INTO jos_vm_order_history (order_id, order_status_code, date_added, "
                                  "customer_notified, comments) VALUES (:id, :code, :added, 0, :comments)"),
                   {{QStringLiteral("id"), w.orderId},
                    {QStringLiteral("code"), w.lineStatus()},
                    {QStringLiteral("added"), QDateTime::currentDateTime()},
                    {QStringLiteral("comments"), w.request.reservation ? QStringLiteral("Reserved in Shopping App")
                                                                       : QStringLiteral("Shopping App")}});
    if (!r.ok)
        return w.fail(r);
    return Step::Next;
}

/// 'ST' from the delivery address, then 'BT' from the sender; the columns
/// one row does not write stay NULL, as their default.
OrderWriting::Step OrderWriting::insertOrderAddresses(Writing &w)
{
    const QStringList columns = {
        QStringLiteral("address_type_name"), QStringLiteral("company"),   QStringLiteral("title"),
        QStringLiteral("last_name"),         QStringLiteral("first_name"), QStringLiteral("middle_name"),
        QStringLiteral("address_1"),         QStringLiteral("address_2"), QStringLiteral("city"),
        QStringLiteral("zip"),               QStringLiteral("country"),   QStringLiteral("user_email"),
        QStringLiteral("extra_field_1"),     QStringLiteral("phone_1"),   QStringLiteral("fax"),
        QStringLiteral("phone_2"),           QStringLiteral("extra_field_2"), QStringLiteral("extra_field_3"),
        QStringLiteral("extra_field_4"),     QStringLiteral("extra_field_5"),
    };
    const QVariantMap st = shipToFields(w.address.fields);
    QVariantMap bt;
    for (const QString &c : btColumns)
        bt.insert(c, w.sender.value(c, nullText()));
    bt.insert(QStringLiteral("user_email"), w.loginEmail);
    for (const char *blank : {"extra_field_1", "phone_2", "extra_field_2", "extra_field_3", "extra_field_4",
                              "extra_field_5"})
        bt.insert(QLatin1String(blank), QStringLiteral(" "));

    QStringList insertColumns{QStringLiteral("order_id"), QStringLiteral("user_id"), QStringLiteral("address_type")};
    insertColumns << columns;
    QVariantList stRow{w.orderId, w.request.userId, QStringLiteral("ST")};
    QVariantList btRow{w.orderId, w.request.userId, QStringLiteral("BT")};
    for (const QString &c : columns) {
        const QVariant stValue = st.value(c);
        stRow << (stValue.isNull() ? nullText() : stValue);
        const QVariant btValue = bt.value(c);
        btRow << (btValue.isNull() ? nullText() : btValue);
    }
    const data::InsertedRows inserted = data::insertRows(m_connection, QStringLiteral("jos_vm_order_user_info"),
                                                         insertColumns, {stRow, btRow});
    if (!inserted)
        return w.failWith(inserted.error);
    return Step::Next;
}

OrderWriting::Step OrderWriting::removeOneTimeAddress(Writing &w)
{
    if (!w.address.oneTime)
        return Step::Next;
    auto r = w.run(QStringLiteral("DELETE FROM jos_vm_user_info WHERE user_info_id = :id"),
                   {{QStringLiteral("id"), w.address.userInfoId}});
    if (!r.ok)
        return w.fail(r);
    return Step::Next;
}

/// 'P' or 'R' on a header still in 'N': any other status means someone
/// changed the order while it was written.
OrderWriting::Step OrderWriting::setFinalStatus(Writing &w)
{
    const data::StatusChange change = data::updateOnStatus(
        m_connection, {QStringLiteral("jos_vm_orders"), {{QStringLiteral("order_id"), w.orderId}},
                       QStringLiteral("order_status"), QStringLiteral("N"),
                       {{QStringLiteral("order_status"), w.lineStatus()}}});
    if (change == data::StatusChange::Failed)
        return w.failWith(m_connection.lastError());
    if (change != data::StatusChange::Changed) {
        w.outcome.result = ShipResult::Failed;
        w.outcome.message = failedText(data::ownError(QStringLiteral("the new order changed while it was written")));
        return Step::Done;
    }
    return Step::Next;
}

OrderWriting::Step OrderWriting::emptyCart(Writing &w)
{
    auto r = w.run(QStringLiteral("DELETE FROM jos_qel_shoppingcart WHERE user_id = :user"),
                   {{QStringLiteral("user"), w.request.userId}});
    if (!r.ok)
        return w.fail(r);
    return Step::Next;
}

namespace {

/// What a look-up of the order after a lost COMMIT found.
enum class Found { Stored, NotSeen, Failed };

/// Looks the order up by its id and number. A locking read waits for the
/// lost session's commit or rollback when that session is on the same node
/// or server; on a cluster node the read is causal besides (see Connection).
/// `clusterNode` tells whether the server is a cluster node, asked in the
/// same statement so that a single server gets nothing more.
Found lookUpOrder(data::Connection &connection, const ShipOutcome &outcome, bool *clusterNode)
{
    const QVariantMap values{{QStringLiteral("id"), outcome.orderId}, {QStringLiteral("number"), outcome.orderNumber}};
    const bool askNode = clusterNode && connection.mayBeClusterNode();
    auto r = askNode
        ? connection.run(QStringLiteral("SELECT @@wsrep_on, o.order_id FROM (SELECT 1 AS one) AS probe "
                                        "LEFT JOIN jos_vm_orders o ON o.order_id = :id AND o.order_number = :number "
                                        "LOCK IN SHARE MODE"),
                         values)
        : connection.run(QStringLiteral("SELECT 0, order_id FROM jos_vm_orders WHERE order_id = :id "
                                        "AND order_number = :number LOCK IN SHARE MODE"),
                         values);
    if (clusterNode)
        *clusterNode = false;
    if (!r.ok)
        return Found::Failed;
    if (!r.query.next())
        return Found::NotSeen;
    if (clusterNode)
        *clusterNode = r.query.value(0).toInt() != 0;
    return r.query.value(1).isNull() ? Found::NotSeen : Found::Stored;
}

/// On a cluster node a look-up can miss an order whose lost session has not
/// yet handed it to the cluster (its node was slow to send it, or paused).
/// A unit that writes the shopper's cart rows, which the order's unit
/// deletes, settles it: the cluster orders the two, and the one that comes
/// second fails its certification. NotStored: the order can no longer be
/// stored and is not; Conflict: the order came first (look again); Failed:
/// the server could not tell.
enum class Fence { NotStored, Conflict, Failed };

Fence fenceOrder(data::Connection &connection, const ShipOutcome &outcome, int userId)
{
    data::Transaction unit(connection);
    const QVariantMap user{{QStringLiteral("user"), userId}};
    auto up = connection.run(QStringLiteral("UPDATE jos_qel_shoppingcart SET quantity = quantity + 1 "
                                            "WHERE user_id = :user"),
                             user, data::StatementKind::Write);
    // No cart row: nothing the order's unit wrote is left to hold it off.
    if (!up.ok || up.query.numRowsAffected() < 1)
        return Fence::Failed;
    auto down = connection.run(QStringLiteral("UPDATE jos_qel_shoppingcart SET quantity = quantity - 1 "
                                              "WHERE user_id = :user"),
                               user, data::StatementKind::Write);
    if (!down.ok)
        return Fence::Failed;
    if (lookUpOrder(connection, outcome, nullptr) != Found::NotSeen)
        return Fence::Failed;  // seen now, or unreadable: the second look decides
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        return Fence::NotStored;
    case data::CommitOutcome::NotStored:
        return connection.lastError().nativeErrorCode() == QLatin1String("1213") ? Fence::Conflict : Fence::Failed;
    case data::CommitOutcome::Unknown:
        break;
    }
    return Fence::Failed;
}

} // namespace

void OrderWriting::resolveCommit(ShipOutcome &outcome, int userId)
{
    // The commit did not answer yes: only the database knows whether it
    // went through, so ask it by the order's number before saying anything.
    const QSqlError commitError = m_connection.lastError();
    bool clusterNode = false;
    Found found = lookUpOrder(m_connection, outcome, &clusterNode);
    if (found == Found::NotSeen && clusterNode) {
        switch (fenceOrder(m_connection, outcome, userId)) {
        case Fence::NotStored:
            break;
        case Fence::Conflict:
        case Fence::Failed:
            // The order's unit may have come first: stored, or still on
            // its way. Seen now: stored; otherwise nobody can tell.
            found = lookUpOrder(m_connection, outcome, nullptr) == Found::Stored ? Found::Stored : Found::Failed;
            break;
        }
    }
    if (found == Found::Failed) {
        outcome.result = ShipResult::Unknown;
        outcome.message = QStringLiteral(
            "The connection to the database was lost while the order was being stored, and it could not be "
            "checked whether it was stored. Please look for it in the orders screen before you send it again.");
        return;
    }
    if (found == Found::Stored) {
        outcome.result = ShipResult::Written;
        return;
    }
    outcome.orderId = 0;
    outcome.result = ShipResult::Failed;
    outcome.message = failedText(commitError);
}

bool OrderWriting::applyStockAnswer(int userId, const QList<ShortLine> &lines, int answer, QString *message)
{
    if (answer != DeleteShortLines && answer != ChangeToAvailable)
        return true;
    data::Transaction unit(m_connection);
    if (!writeStockAnswer(m_connection, userId, lines, answer)) {
        if (message)
            *message = cartNotChangedText(m_connection.lastError());
        return false;
    }
    if (const data::CommitOutcome stored = unit.commit(); stored != data::CommitOutcome::Stored) {
        if (message)
            *message = stored == data::CommitOutcome::Unknown
                ? QStringLiteral("The connection was lost while the cart was being changed; the change may or may "
                                 "not have been stored. Please check the cart, read again.")
                : cartNotChangedText(m_connection.lastError());
        return false;
    }
    return true;
}

} // namespace orders
