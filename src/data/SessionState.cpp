#include "data/SessionState.h"

#include "data/Connection.h"

#include <QSqlQuery>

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

bool makeUserSelection(Connection &connection)
{
    // Emptied first: on a session that still has the table, a second fill
    // would collide with its own rows.
    if (!connection.run(createSelectionSql(), {}, StatementKind::Write)
        || !connection.run(QStringLiteral("DELETE FROM userselection"), {}, StatementKind::Write)
        || !connection.run(fillSelectionSql(), {}, StatementKind::Write)
        || !connection.run(zeroSelectionSql(), {}, StatementKind::Write))
        return false;
    // Checked on this very session: a check repeated on a new one would look
    // at a table that is not there.
    StatementResult check = connection.run(
        QStringLiteral("SELECT COUNT(*) FROM userselection WHERE quantity <> 0"), {}, StatementKind::SessionRead);
    return check && check.query.next() && check.query.value(0).toInt() == 0;
}

} // namespace data
