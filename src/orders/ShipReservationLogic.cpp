/*
 * Reads a reservation and ships it in one database transaction. loadReservation collects the order
 * header's texts, its first 'ST' address row and its lines, and shipCountries fills the country
 * picker. shipReservation runs shipReservationOnce, which first moves the header from 'R' to 'P'
 * with the changed texts, then locks the item and product rows, releases each line's quantity from
 * product_in_reservation, marks the items 'P' with the stock figure read before the release,
 * writes the changed address and commits. A failure before the commit returns through notStored,
 * and finish maps the commit outcome to Done, Unknown or NotStored.
 */
#include "orders/ShipReservationLogic.h"

#include "data/Connection.h"
#include "data/RowWrites.h"

#include <QHash>
#include <QSqlQuery>
#include <QStringList>

namespace orders {

namespace {

QString key(const char *name) { return QString::fromLatin1(name); }

/// SKUs compare as the database compares them: without letter case or
/// surrounding blanks.
QString skuKey(const QString &sku) { return sku.trimmed().toCaseFolded(); }

QStringList names(const QList<AddressField> &fields)
{
    QStringList out;
    for (const AddressField &f : fields)
        out << f.name;
    return out;
}

// Every failure path shares this one result, worded for a reservation.
OrderActionResult notStored(const data::Connection &connection)
{
    return notStoredResult(connection, QStringLiteral("reservation"));
}

OrderActionResult finish(data::Connection &connection, data::Transaction &unit)
{
    // Only Stored counts as Done. Unknown keeps its own message because the write may have
    // happened; NotStored falls through to the shared result.
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        return {ActionStatus::Done, QString(), 0};
    case data::CommitOutcome::Unknown:
        return {ActionStatus::Unknown,
                QStringLiteral("The connection to the database was lost while the reservation was being shipped; "
                               "whether it was stored is not known. The list has been read again: please check "
                               "the order before trying again."),
                0};
    case data::CommitOutcome::NotStored:
        break;
    }
    return notStored(connection);
}

/// The given values of known fields, each cut to its column's width.
QVariantMap fitted(const QVariantMap &changed, const QList<AddressField> &fields)
{
    QVariantMap out;
    // Walking the field list rather than the map drops any key that is not a known column. A
    // 300-character customer_note becomes its first 250 characters.
    for (const AddressField &f : fields) {
        const auto it = changed.constFind(f.name);
        if (it != changed.cend())
            out.insert(f.name, it->toString().left(f.maxLength));
    }
    return out;
}

/// stock + reservation of the first (lowest id) published, active row of
/// each SKU among the locked product rows of the region.
QHash<QString, int> saldoBySku(const QList<QVariantMap> &rows)
{
    QHash<QString, int> saldo;
    QHash<QString, int> firstId;
    for (const QVariantMap &row : rows) {
        const bool sellable = row.value(key("product_publish")).toString() == QLatin1String("Y")
                              && row.value(key("active")).toInt() != 0;
        // Unpublished or inactive rows never give a figure, even when they have the lowest id.
        if (!sellable)
            continue;
        const QString sku = skuKey(row.value(key("product_sku")).toString());
        const int id = row.value(key("product_id")).toInt();
        const auto known = firstId.constFind(sku);
        // The lowest id wins. After id 7, a row with id 3 replaces the figure and one with id 9 is
        // skipped; an equal id overwrites.
        if (known != firstId.cend() && *known < id)
            continue;
        firstId.insert(sku, id);
        // For example, 5 in stock and 3 in reservation give 8. The figure is taken from rows read
        // before this unit's release.
        saldo.insert(sku, row.value(key("product_in_stock")).toInt() + row.value(key("product_in_reservation")).toInt());
    }
    return saldo;
}

} // namespace

// Column widths for the header texts; the editors are limited from the same list, and fitted cuts
// to it.
const QList<AddressField> &reservationTextFields()
{
    static const QList<AddressField> fields{
        {QStringLiteral("customerref"), 250},   {QStringLiteral("customer_note"), 250},
        {QStringLiteral("deliveryinstr"), 250}, {QStringLiteral("sendercomment"), 250},
        {QStringLiteral("personalmsg"), 250},
    };
    return fields;
}

const QList<AddressField> &reservationAddressFields()
{
    static const QList<AddressField> fields{
        {QStringLiteral("company"), 64},    {QStringLiteral("first_name"), 32}, {QStringLiteral("middle_name"), 32},
        {QStringLiteral("last_name"), 32},  {QStringLiteral("address_1"), 64},  {QStringLiteral("address_2"), 64},
        {QStringLiteral("zip"), 32},        {QStringLiteral("city"), 32},       {QStringLiteral("country"), 32},
    };
    return fields;
}

// ok is false only when a query fails. A missing order returns with ok true and found false, so
// callers can tell "gone" from "unreadable".
Reservation loadReservation(data::Connection &connection, int orderId, bool *ok)
{
    Reservation r;
    r.orderId = orderId;
    if (ok)
        *ok = false;
    const QStringList texts = names(reservationTextFields());
    // The text columns are selected by name in list order, so value(3 + i) lines up with
    // texts.at(i).
    auto h = connection.run(QStringLiteral("SELECT user_id, country_id, order_status, %1 FROM jos_vm_orders "
                                           "WHERE order_id = :id")
                                .arg(texts.join(QStringLiteral(", "))),
                            {{key("id"), orderId}});
    if (!h.ok)
        return r;
    if (!h.query.next()) {
        if (ok)
            *ok = true;
        return r;
    }
    // found is set before the address and line queries, so a later failure returns found true with
    // ok false and whatever was filled so far.
    r.found = true;
    r.userId = h.query.value(0).toInt();
    r.region = h.query.value(1).toInt();
    r.status = h.query.value(2).toString();
    for (int i = 0; i < texts.size(); ++i)
        r.texts.insert(texts.at(i), h.query.value(3 + i).toString());

    const QStringList fields = names(reservationAddressFields());
    // Only the lowest-id 'ST' row is read; its order_info_id becomes addressId, and no row leaves
    // address empty.
    auto a = connection.run(QStringLiteral("SELECT order_info_id, %1 FROM jos_vm_order_user_info "
                                           "WHERE order_id = :id AND address_type = 'ST' "
                                           "ORDER BY order_info_id LIMIT 1")
                                .arg(fields.join(QStringLiteral(", "))),
                            {{key("id"), orderId}});
    if (!a.ok)
        return r;
    if (a.query.next()) {
        r.addressId = a.query.value(0).toInt();
        for (int i = 0; i < fields.size(); ++i)
            r.address.insert(fields.at(i), a.query.value(1 + i).toString());
    }

    auto l = connection.run(QStringLiteral("SELECT order_item_id, order_item_sku, order_item_name, product_quantity, "
                                           "product_final_price FROM jos_vm_order_item WHERE order_id = :id "
                                           "ORDER BY order_item_id"),
                            {{key("id"), orderId}});
    if (!l.ok)
        return r;
    // Lines keep their order_item_id order; a null final price is carried as a null QVariant.
    while (l.query.next())
        r.lines.append({l.query.value(0).toInt(), l.query.value(1).toString(), l.query.value(2).toString(),
                        l.query.value(3).toInt(), l.query.value(4)});
    if (ok)
        *ok = true;
    return r;
}

QList<QPair<QString, QString>> shipCountries(data::Connection &connection, bool *ok)
{
    QList<QPair<QString, QString>> list;
    auto r = connection.run(QStringLiteral("SELECT country_3_code, country_name FROM jos_vm_country "
                                           "ORDER BY country_name"));
    // ok mirrors the query; a failure returns an empty list.
    if (ok)
        *ok = r.ok;
    while (r.ok && r.query.next())
        list.append({r.query.value(0).toString(), r.query.value(1).toString()});
    return list;
}

namespace {
OrderActionResult shipReservationOnce(data::Connection &connection, const ReservationShipment &shipment,
                                      const Actor &actor)
{
    const int orderId = shipment.orderId;
    // Every return before finish leaves without asking for a commit.
    data::Transaction unit(connection);

    // The unit starts by moving the header on, so a reservation that someone
    // else shipped or cancelled meanwhile is left alone and released once.
    // No user has the id -1: only the managing roles may ship another's.
    data::StatusUpdate header;
    header.table = QStringLiteral("jos_vm_orders");
    header.key = {{key("order_id"), orderId}};
    // Without the managing rights, the key also requires the order's user_id to equal the actor,
    // so another user's reservation does not match.
    if (!mayHandleReservation(actor, -1))
        header.key.insert(key("user_id"), actor.id);
    header.statusColumn = QStringLiteral("order_status");
    header.expected = QStringLiteral("R");
    // Changed texts go out cut to their widths, together with the new status, ship date and
    // emailversturen set to 1.
    header.set = fitted(shipment.changedTexts, reservationTextFields());
    header.set.insert(key("order_status"), QStringLiteral("P"));
    header.set.insert(key("shipdate"), shipment.shipDate);
    header.set.insert(key("emailversturen"), 1);
    switch (data::updateOnStatus(connection, header)) {
    case data::StatusChange::Failed:
        return notStored(connection);
    case data::StatusChange::ChangedMeanwhile: {
        // The status is checked again. Still exactly 'R' means the row existed but the key
        // excluded this actor, so the result is Refused; any other status means someone else moved
        // it.
        auto r = connection.run(QStringLiteral("SELECT order_status = BINARY 'R' FROM jos_vm_orders "
                                               "WHERE order_id = :id"),
                                {{key("id"), orderId}});
        if (r.ok && r.query.next() && r.query.value(0).toBool())
            return {ActionStatus::Refused, ActionTexts::shipReservationRefused(), 0};
        return {ActionStatus::ChangedMeanwhile, reservationGoneText(), 0};
    }
    case data::StatusChange::Changed:
        break;
    }

    // The region is read inside the unit after the header moved, rather than taken from the
    // reservation read when the tab opened.
    auto region = connection.run(QStringLiteral("SELECT country_id FROM jos_vm_orders WHERE order_id = :id"),
                                 {{key("id"), orderId}}, data::StatementKind::Write);
    if (!region.ok || !region.query.next())
        return notStored(connection);
    const int regionId = region.query.value(0).toInt();

    struct Line {
        int id;
        QString sku;
        int quantity;
    };
    QList<Line> lines;
    QVariantList skus;
    {
        // FOR UPDATE locks the order's item rows; a null quantity counts as 0, so it releases
        // nothing.
        auto r = connection.run(QStringLiteral("SELECT order_item_id, order_item_sku, COALESCE(product_quantity, 0) "
                                               "FROM jos_vm_order_item WHERE order_id = :id "
                                               "ORDER BY order_item_id FOR UPDATE"),
                                {{key("id"), orderId}}, data::StatementKind::Write);
        if (!r.ok)
            return notStored(connection);
        while (r.query.next()) {
            lines.append({r.query.value(0).toInt(), r.query.value(1).toString(), r.query.value(2).toInt()});
            skus.append(lines.last().sku);
        }
    }

    // The figures for `saldo`, read (and held) before any release below.
    const data::LockedRows products = data::lockRows(
        connection, {QStringLiteral("jos_vm_product"),
                     {key("product_sku"), key("product_id"), key("product_in_stock"), key("product_in_reservation"),
                      key("product_publish"), key("active")},
                     key("product_sku"), skus, {{key("country_id"), regionId}}});
    // If the product rows cannot be locked, nothing is released.
    if (!products)
        return notStored(connection);
    const QHash<QString, int> saldo = saldoBySku(products.rows);

    for (const Line &line : std::as_const(lines)) {
        // The release subtracts from every product row with that SKU in the region. A quantity of
        // 3 on 10 reserved leaves 7.
        if (!connection
                 .run(QStringLiteral("UPDATE jos_vm_product SET product_in_reservation = product_in_reservation - :q "
                                     "WHERE product_sku = :sku AND country_id = :region"),
                      {{key("q"), line.quantity}, {key("sku"), line.sku}, {key("region"), regionId}},
                      data::StatementKind::Write)
                 .ok)
            return notStored(connection);
        // The figure is looked up with skuKey, so " abc " on a line matches "ABC" in the product
        // rows.
        const auto figure = saldo.constFind(skuKey(line.sku));
        const bool known = figure != saldo.cend();
        QVariantMap values{{key("id"), line.id}};
        // A SKU with no published, active row leaves the item's saldo untouched and only sets its
        // status.
        if (known)
            values.insert(key("saldo"), *figure);
        if (!connection
                 .run(known ? QStringLiteral("UPDATE jos_vm_order_item SET order_status = 'P', saldo = :saldo "
                                             "WHERE order_item_id = :id")
                            : QStringLiteral("UPDATE jos_vm_order_item SET order_status = 'P' WHERE order_item_id = :id"),
                      values, data::StatementKind::Write)
                 .ok)
            return notStored(connection);
    }

    const QVariantMap address = fitted(shipment.changedAddress, reservationAddressFields());
    if (!address.isEmpty()) {
        QStringList sets;
        QVariantMap values{{key("id"), orderId}};
        for (auto it = address.cbegin(); it != address.cend(); ++it) {
            // Column names come only from the fitted map, so only known address fields reach the
            // SQL text, and the values are bound. For example, {city, zip} gives "city = :city,
            // zip = :zip".
            sets << QStringLiteral("%1 = :%1").arg(it.key());
            values.insert(it.key(), it.value());
        }
        // The first delivery address row of the order: the one the tab showed.
        auto r = connection.run(QStringLiteral("UPDATE jos_vm_order_user_info SET %1 WHERE order_id = :id "
                                               "AND address_type = 'ST' ORDER BY order_info_id LIMIT 1")
                                    .arg(sets.join(QStringLiteral(", "))),
                                values, data::StatementKind::Write);
        if (!r.ok)
            return notStored(connection);
    }
    // All writes done: the commit decides the outcome.
    return finish(connection, unit);
}
} // namespace

OrderActionResult shipReservation(data::Connection &connection, const ReservationShipment &shipment,
                                  const Actor &actor)
{
    // The lambda rebuilds the whole unit from the shipment, so every call to it starts again from
    // the header update.
    return runAgainOnLockConflict(connection, [&] { return shipReservationOnce(connection, shipment, actor); });
}

QString reservationShippedText(int orderId)
{
    // The id is right-aligned in a field of six characters, so 42 gives "Order     42 has been
    // processed to be shipped."
    return QStringLiteral("Order ") + QStringLiteral("%1").arg(orderId, 6)
           + QStringLiteral(" has been processed to be shipped.");
}

QString reservationGoneText()
{
    return QStringLiteral("This reservation was shipped or cancelled by someone else in the meantime; "
                          "nothing was done. The list has been read again.");
}

} // namespace orders
