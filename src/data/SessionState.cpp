#include "data/SessionState.h"

#include "data/Connection.h"

#include <QList>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantMap>

namespace data {

QString keepAliveSql()
{
    return QStringLiteral("SELECT COUNT(country_id) from jos_country");
}

QString createSelectionSql()
{
    return QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS userselection ("
                          "sku VARCHAR(64) NOT NULL, quantity BIGINT NOT NULL, PRIMARY KEY (sku))");
}

namespace {
// Published is the capital letter only: 'y' is another flag.
const char *const SellableWhere = "WHERE product_publish = BINARY 'Y' AND active = 1";
} // namespace

QString fillSelectionSql()
{
    return QStringLiteral("INSERT INTO userselection (sku, quantity) "
                          "SELECT product_sku, MAX(product_in_stock) FROM jos_vm_product %1 GROUP BY product_sku")
        .arg(QLatin1String(SellableWhere));
}

QString zeroSelectionSql()
{
    return QStringLiteral("UPDATE userselection SET Quantity = 0");
}

namespace {

/// The rows of fillSelectionSql(), read with a plain read and inserted as
/// values: an INSERT ... SELECT takes shared locks on the product rows it
/// reads, so one row that another workstation is editing would hold the
/// login (and every reconnect) until that edit ends.
bool fillSelection(Connection &connection)
{
    StatementResult rows = connection.run(
        QStringLiteral("SELECT product_sku, MAX(product_in_stock) FROM jos_vm_product %1 GROUP BY product_sku")
            .arg(QLatin1String(SellableWhere)),
        {}, StatementKind::SessionRead);
    if (!rows)
        return false;
    constexpr int Batch = 500;
    QStringList holders;
    QVariantMap values;
    auto flush = [&] {
        if (holders.isEmpty())
            return true;
        // IGNORE: SKUs one under the products' collation but not under the
        // session table's are one pick.
        const bool ok = bool(connection.run(QStringLiteral("INSERT IGNORE INTO userselection (sku, quantity) VALUES ")
                                                + holders.join(QStringLiteral(", ")),
                                            values, StatementKind::Write));
        holders.clear();
        values.clear();
        return ok;
    };
    // Read to the end before the first insert goes out on the same session.
    QList<std::pair<QVariant, QVariant>> picks;
    while (rows.query.next())
        picks.append({rows.query.value(0), rows.query.value(1).isNull() ? QVariant(0) : rows.query.value(1)});
    for (const auto &[sku, quantity] : std::as_const(picks)) {
        const int n = int(holders.size());
        holders << QStringLiteral("(:s%1, :q%1)").arg(n);
        values.insert(QStringLiteral("s%1").arg(n), sku);
        values.insert(QStringLiteral("q%1").arg(n), quantity);
        if (holders.size() == Batch && !flush())
            return false;
    }
    return flush();
}

} // namespace

bool makeUserSelection(Connection &connection)
{
    // Emptied first: on a session that still has the table, a second fill
    // would collide with its own rows.
    if (!connection.run(createSelectionSql(), {}, StatementKind::Write)
        || !connection.run(QStringLiteral("DELETE FROM userselection"), {}, StatementKind::Write)
        || !fillSelection(connection)
        || !connection.run(zeroSelectionSql(), {}, StatementKind::Write))
        return false;
    // Checked on this very session: a check repeated on a new one would look
    // at a table that is not there.
    StatementResult check = connection.run(
        QStringLiteral("SELECT COUNT(*) FROM userselection WHERE quantity <> 0"), {}, StatementKind::SessionRead);
    return check && check.query.next() && check.query.value(0).toInt() == 0;
}

} // namespace data
