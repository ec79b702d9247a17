#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace data {
class Connection;
}

namespace reports {

/// One outside supplier account: the pair of e-mail address and sFTP
/// account of the supplier table. Shown as the two joined, selected by the
/// pair, so two suppliers whose joined texts coincide stay apart.
struct SupplierAccount {
    QString email;
    QString sftp;
    bool null = false;  ///< a row with a NULL e-mail or sFTP account: no account at all

    QString text() const { return null ? QString() : email + sftp; }
    /// The check reads lines only for an account that is neither NULL nor empty.
    bool usable() const { return !null && !text().isEmpty(); }
    bool operator==(const SupplierAccount &) const = default;
};

/// One order line sent to an outside supplier.
struct SentLine {
    QString customerRef;
    QDateTime orderDate;  ///< the order header's time, invalid without one
    int quantity = 0;
    QString name;
    QString sku;
    QString externalSku;
};

/// The distinct accounts of the supplier table, in the order of their texts.
QList<SupplierAccount> readSupplierAccounts(data::Connection &connection);

/// The lines in status 'E' (exactly) of the account's products whose own
/// time lies from the first day's start to the end of the "until" day, both
/// days counted in local wall-clock seconds as the tenant stores them.
/// Throws data::DataError when the database fails.
QList<SentLine> readSentLines(data::Connection &connection, const SupplierAccount &account, const QDate &from,
                              const QDate &until);

} // namespace reports
