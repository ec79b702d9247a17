/*
 * Reads the report's data straight from the database through data::Connection. It gives the
 * distinct supplier accounts for the combo box and, for one account and a span of days, the lines
 * sent to it. Each read throws data::DataError with its own tag when the statement fails. dayStart
 * turns the day bounds into local Unix seconds, so they compare with the stored times.
 */
#include "reports/ExternalProductsLogic.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/LocalTime.h"

#include <QSqlRecord>
#include <QTimeZone>

#include <algorithm>

namespace reports {

namespace {

// Midnight at the start of the day as local wall-clock seconds.
qint64 dayStart(const QDate &day)
{
    return data::localUnixTime(QDateTime(day, QTime(0, 0)));
}

} // namespace

QList<SupplierAccount> readSupplierAccounts(data::Connection &connection)
{
    // The third column flags pairs with a NULL half. DISTINCT still yields one row per distinct
    // such pair, so the loop below folds them into one entry.
    data::StatementResult r = connection.run(QStringLiteral(
        "SELECT DISTINCT email, sftp, email IS NULL OR sftp IS NULL AS no_account FROM jos_qel_handledexternal"));
    if (!r)
        throw data::DataError(QStringLiteral("dbAccounts"), r.error);
    QList<SupplierAccount> accounts;
    bool nullSeen = false;
    while (r.query.next()) {
        SupplierAccount a;
        a.null = r.query.value(2).toBool();
        if (a.null) {
            // Every pair with a missing half is the one empty entry.
            if (nullSeen)
                continue;
            nullSeen = true;
        } else {
            a.email = r.query.value(0).toString();
            a.sftp = r.query.value(1).toString();
        }
        accounts.append(a);
    }
    // stable_sort keeps the query's order among texts that differ only in case. The NULL entry's
    // empty text sorts first, together with any pair of two empty texts.
    std::stable_sort(accounts.begin(), accounts.end(), [](const SupplierAccount &a, const SupplierAccount &b) {
        return a.text().compare(b.text(), Qt::CaseInsensitive) < 0;
    });
    return accounts;
}

QList<SentLine> readSentLines(data::Connection &connection, const SupplierAccount &account, const QDate &from,
                              const QDate &until)
{
    QList<SentLine> lines;
    // Without a usable account or two valid dates, nothing is queried and the list is empty.
    if (!account.usable() || !from.isValid() || !until.isValid())
        return lines;
    // BINARY makes the status test case-sensitive. The end bound is midnight after the until day;
    // with from and until the same day, the bounds are that day's midnight and the next day's.
    data::StatementResult r = connection.run(
        QStringLiteral("SELECT o.customerref, o.cdate, h.product_sku, h.external_sku, i.product_quantity,"
                       " i.order_item_name"
                       " FROM jos_vm_order_item i"
                       " LEFT JOIN jos_qel_handledexternal h ON i.order_item_sku = h.product_sku"
                       " LEFT JOIN jos_vm_orders o ON o.order_id = i.order_id"
                       " WHERE BINARY i.order_status = 'E' AND i.cdate BETWEEN :begin AND :end"
                       " AND h.email = :email AND h.sftp = :sftp"),
        {{QStringLiteral("begin"), dayStart(from)},
         {QStringLiteral("end"), dayStart(until.addDays(1))},
         // An empty half is an empty text, never NULL.
         {QStringLiteral("email"), account.email.isNull() ? QStringLiteral("") : account.email},
         {QStringLiteral("sftp"), account.sftp.isNull() ? QStringLiteral("") : account.sftp}});
    if (!r)
        throw data::DataError(QStringLiteral("dbVerstuurd"), r.error);
    while (r.query.next()) {
        SentLine l;
        l.customerRef = r.query.value(0).toString();
        // A NULL header time, as when the LEFT JOIN finds no order, leaves orderDate invalid.
        if (!r.query.value(1).isNull())
            l.orderDate = data::fromLocalUnixTime(r.query.value(1).toLongLong());
        l.sku = r.query.value(2).toString();
        l.externalSku = r.query.value(3).toString();
        l.quantity = r.query.value(4).toInt();
        l.name = r.query.value(5).toString();
        lines.append(l);
    }
    return lines;
}

} // namespace reports
