#pragma once

#include "StressCommon.h"

#include <QHash>
#include <QList>
#include <QString>

namespace stress {

/// One product row's counters.
struct Counters {
    int productId = 0;
    QString sku;
    int region = 0;
    qint64 stock = 0;
    qint64 reserved = 0;
};

/// Who takes part and what the tenant starts with.
struct Tenant {
    QStringList shoppers;      ///< logins, held to stock, shopping in Belgium
    QString noStockShopper;    ///< login of the "Shopper NoStock", shopping in School (may be empty)
    QStringList staff;         ///< logins of the staff processes
    QString warehouseAddress;  ///< the outside warehouse's address key (country_id -Depot)
    QList<Counters> start;     ///< every product row as it started
};

/// Creates the database on the private server, loads the schema and a
/// small tenant with little stock. False with `error`.
bool createTenant(const Target &target, const QString &sourceDir, int shoppers, int staff, Tenant &tenant,
                  QString *error);

/// Drops the stress database.
void dropTenant(const Target &target);

/// The current counters of every product row, by product_id.
QHash<int, Counters> readCounters(data::Connection &connection, bool *ok = nullptr);

} // namespace stress
