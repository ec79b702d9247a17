/*
 * Builds and removes the stress database. createTenant creates the database over a connection that
 * selects no database, feeds the schema files to the command-line client, then inserts regions,
 * products with prices, users with two address rows each, and a warehouse address. Inserts go
 * through Setup, which stops after its first failure, so one check at the end covers them all. The
 * tenant's starting counters are read last, giving a baseline that readCounters can be compared
 * against later. dropTenant removes the database and ignores failures.
 */
#include "StressTenant.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariantMap>

namespace stress {

namespace {

// Prefers a "mariadb" executable on the PATH and falls back to "mysql". The file is fed as
// standard input over the target's socket and user, with --no-defaults so that no option files are
// read.
bool loadFile(const Target &target, const QString &path, QString *error)
{
    QString client = QStandardPaths::findExecutable(QStringLiteral("mariadb"));
    if (client.isEmpty())
        client = QStandardPaths::findExecutable(QStringLiteral("mysql"));
    if (client.isEmpty()) {
        *error = QStringLiteral("the mariadb command-line client is not installed");
        return false;
    }
    const data::ConnectionParams params = connectionParams(target);
    QProcess p;
    p.setStandardInputFile(path);
    p.start(client, {QStringLiteral("--no-defaults"), QStringLiteral("-S"), params.socket, QStringLiteral("-u"),
                     params.user, QStringLiteral("--default-character-set=utf8mb4"), target.database});
    // waitForFinished returns false after 120 seconds, so a hang, a crash or a non-zero exit all
    // fail, with the client's stderr appended to the path.
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        *error = path + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
        return false;
    }
    return true;
}

/// Runs statements of the set-up; the first failure is kept.
struct Setup {
    // All inserts of the set-up share this connection.
    data::Connection &connection;
    // Empty until the first failed insert, then holds "table: error text".
    QString error;

    // Builds the statement from the map. QVariantMap iterates in key order, so columns and
    // placeholders line up; for example, {a: 1, b: 2} gives INSERT INTO `t` (`a`,`b`) VALUES
    // (:v0,:v1). Returns the new row's auto-increment id, or -1.
    qint64 insert(const QString &table, const QVariantMap &row)
    {
        // Once an error is kept, later calls do nothing and return -1, so only the first failure's
        // text reaches the caller.
        if (!error.isEmpty())
            return -1;
        QStringList columns;
        QStringList marks;
        QVariantMap values;
        int i = 0;
        for (auto it = row.cbegin(); it != row.cend(); ++it, ++i) {
            columns << QLatin1Char('`') + it.key() + QLatin1Char('`');
            marks << QStringLiteral(":v%1").arg(i);
            values.insert(QStringLiteral("v%1").arg(i), it.value());
        }
        auto r = connection.run(QStringLiteral("INSERT INTO `%1` (%2) VALUES (%3)")
                                    .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                values, data::StatementKind::Write);
        if (!r.ok) {
            error = table + QStringLiteral(": ") + r.error.text();
            return -1;
        }
        return r.query.lastInsertId().toLongLong();
    }
};

// Builds an address row of type "ST" keyed by key, with the type name cut to 32 characters.
// Callers override address_type where they need another type.
QVariantMap address(const QString &key, int userId, int countryId, const QString &company)
{
    return {{QStringLiteral("user_info_id"), key},
            {QStringLiteral("user_id"), userId},
            {QStringLiteral("address_type"), QStringLiteral("ST")},
            {QStringLiteral("address_type_name"), key.left(32)},
            {QStringLiteral("company"), company},
            {QStringLiteral("first_name"), QStringLiteral("Ann")},
            {QStringLiteral("last_name"), QStringLiteral("Peeters")},
            {QStringLiteral("address_1"), QStringLiteral("Dok Noord 4")},
            {QStringLiteral("city"), QStringLiteral("Gent")},
            {QStringLiteral("zip"), QStringLiteral("9000")},
            {QStringLiteral("country"), QStringLiteral("BEL")},
            {QStringLiteral("user_email"), QStringLiteral("ann@stress.test")},
            {QStringLiteral("extra_field_5"), QStringLiteral("N")},
            {QStringLiteral("country_id"), countryId}};
}

} // namespace

// The database is created in its own block, so that server-level connection is gone before the
// schema is loaded.
bool createTenant(const Target &target, const QString &sourceDir, int shoppers, int staff, Tenant &tenant,
                  QString *error)
{
    {
        data::ConnectionParams params = connectionParams(target);
        // Cleared so the connection can open before the database exists.
        params.database.clear();
        data::Connection admin;
        admin.setParams(params);
        if (!admin.open()) {
            *error = QStringLiteral("cannot reach the server: ") + admin.lastError().text();
            return false;
        }
        // No IF NOT EXISTS, so an existing database of this name fails here with the server's
        // error text.
        auto r = admin.run(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4 COLLATE utf8mb4_general_ci")
                               .arg(target.database),
                           {}, data::StatementKind::Write);
        if (!r.ok) {
            *error = r.error.text();
            return false;
        }
    }
    // The schema is loaded before the optional file, and the first failure stops.
    for (const char *file : {"/db/schema.sql", "/db/optional.sql"})
        if (!loadFile(target, sourceDir + QLatin1String(file), error))
            return false;

    data::Connection connection;
    if (!openConnection(connection, target)) {
        *error = connection.lastError().text();
        return false;
    }
    Setup s{connection, {}};
    // country_nummer takes 10, 11, 12 and 13 in list order; each region also gets a parameters row
    // with the same ID.
    int number = 10;
    for (const auto &[id, name] : QList<std::pair<int, QString>>{
             {Belgium, QStringLiteral("Belgium")}, {School, QStringLiteral("School")}, {Depot, QStringLiteral("Depot")},
             {Reserve, QStringLiteral("Reserve")}}) {
        s.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                 {QStringLiteral("country_name"), name},
                                                 {QStringLiteral("country_nummer"), number++}});
        s.insert(QStringLiteral("jos_qel_parameters"), {{QStringLiteral("ID"), id},
                                                        {QStringLiteral("ToonCustomerRef"), QStringLiteral("J")},
                                                        {QStringLiteral("Reservations"), QStringLiteral("J")}});
    }

    // Little stock, and prices whose sums do not come out even in binary.
    struct Product {
        const char *sku;
        int stock;
        int reserved;
        double price;
        bool inDepot;
    };
    // Six of the eight SKUs also get a Depot row, which gives the staff processes SKUs that lie in
    // more than one region to move and rename.
    const QList<Product> belgium{{"ST-A", 30, 0, 0.10, true},  {"ST-B", 25, 3, 0.20, true},
                                 {"ST-C", 20, 0, 19.99, true}, {"ST-D", 15, 2, 3.33, true},
                                 {"ST-E", 12, 0, 1.15, true},  {"ST-F", 10, 1, 7.05, false},
                                 {"ST-G", 8, 0, 0.70, true},   {"ST-H", 6, 0, 12.49, false}};
    // If the product insert failed, id is -1, and the price insert is skipped because Setup
    // already holds the error.
    auto addProduct = [&](const QString &sku, int region, int stock, int reserved, double price) {
        const qint64 id = s.insert(QStringLiteral("jos_vm_product"),
                                   {{QStringLiteral("product_sku"), sku},
                                    {QStringLiteral("country_id"), region},
                                    {QStringLiteral("product_name"), QStringLiteral("Stress article ") + sku},
                                    {QStringLiteral("product_publish"), QStringLiteral("Y")},
                                    {QStringLiteral("product_in_stock"), stock},
                                    {QStringLiteral("product_in_reservation"), reserved},
                                    {QStringLiteral("active"), 1}});
        s.insert(QStringLiteral("jos_vm_product_price"),
                 {{QStringLiteral("product_id"), id}, {QStringLiteral("product_price"), price}});
    };
    for (const Product &p : belgium) {
        addProduct(QString::fromLatin1(p.sku), Belgium, p.stock, p.reserved, p.price);
        if (p.inDepot)
            addProduct(QString::fromLatin1(p.sku), Depot, 0, 0, p.price);
    }
    for (const char *sku : {"SC-1", "SC-2", "SC-3"})
        addProduct(QString::fromLatin1(sku), School, 4, 0, 2.5);
    // The same typed-stock SKU is placed in both Depot and Reserve with the same starting count.
    for (const int region : {Depot, Reserve})
        addProduct(QString::fromLatin1(TypedStockSku), region, TypedStockStart, 0, 1.0);

    // Adds the user row plus a "bt-" address turned to type "BT" and an "st-" address. Returns the
    // user id, or -1 after a failure.
    auto addUser = [&](const QString &login, const QString &role, int region) {
        const qint64 id = s.insert(QStringLiteral("jos_users"),
                                   {{QStringLiteral("username"), login},
                                    {QStringLiteral("name"), QStringLiteral("Stress ") + login},
                                    {QStringLiteral("email"), login + QStringLiteral("@stress.test")},
                                    {QStringLiteral("function"), role},
                                    {QStringLiteral("usertype"), QStringLiteral("Registered")},
                                    {QStringLiteral("country_id"), region},
                                    {QStringLiteral("opties"), QStringLiteral("0100000000")}});
        QVariantMap bt = address(QStringLiteral("bt-") + login, int(id), region, QStringLiteral("Sender ") + login);
        bt.insert(QStringLiteral("address_type"), QStringLiteral("BT"));
        s.insert(QStringLiteral("jos_vm_user_info"), bt);
        s.insert(QStringLiteral("jos_vm_user_info"),
                 address(QStringLiteral("st-") + login, int(id), region, QStringLiteral("Shop of ") + login));
        return id;
    };
    tenant = Tenant();
    // With three or more shoppers, one slot goes to the no-stock shopper. Four gives shopper1 to
    // shopper3 plus "nostock"; two gives shopper1 and shopper2, and noStockShopper stays empty.
    const int held = shoppers >= 3 ? shoppers - 1 : shoppers;
    for (int i = 1; i <= held; ++i) {
        const QString login = QStringLiteral("shopper%1").arg(i);
        // Odd numbers get "Shopper" and even numbers "Shopper Express".
        addUser(login, i % 2 ? QStringLiteral("Shopper") : QStringLiteral("Shopper Express"), Belgium);
        tenant.shoppers << login;
    }
    if (held < shoppers) {
        tenant.noStockShopper = QStringLiteral("nostock");
        addUser(tenant.noStockShopper, QStringLiteral("Shopper NoStock"), School);
    }
    for (int i = 1; i <= staff; ++i) {
        const QString login = QStringLiteral("staff%1").arg(i);
        // Staff roles alternate in the same way, odd numbers taking the first role.
        addUser(login, i % 2 ? QStringLiteral("Kesto Management") : QStringLiteral("Region Manager"), Belgium);
        tenant.staff << login;
    }
    tenant.warehouseAddress = QStringLiteral("depot-antwerpen");
    // The warehouse address belongs to no user (id 0) and carries the negated Depot id as its
    // country.
    s.insert(QStringLiteral("jos_vm_user_info"),
             address(tenant.warehouseAddress, 0, -Depot, QStringLiteral("Depot Antwerpen")));
    // This single check covers every insert above, because Setup keeps only the first failure.
    if (!s.error.isEmpty()) {
        *error = s.error;
        return false;
    }
    bool ok = false;
    const QHash<int, Counters> counters = readCounters(connection, &ok);
    if (!ok) {
        *error = connection.lastError().text();
        return false;
    }
    // The list follows the hash's order, not product_id order.
    tenant.start = counters.values();
    return true;
}

// Failures are ignored, and IF EXISTS makes the drop harmless when the database was never created.
void dropTenant(const Target &target)
{
    data::ConnectionParams params = connectionParams(target);
    params.database.clear();
    data::Connection admin;
    admin.setParams(params);
    if (admin.open())
        admin.run(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(target.database), {}, data::StatementKind::Write);
}

// ok reports only whether the query ran. A failure gives an empty hash, and so does an empty
// table, but with ok true. Rows are keyed by product_id, which is also kept in each value.
QHash<int, Counters> readCounters(data::Connection &connection, bool *ok)
{
    QHash<int, Counters> out;
    auto r = connection.run(QStringLiteral("SELECT product_id, product_sku, country_id, product_in_stock, "
                                           "product_in_reservation FROM jos_vm_product"));
    if (ok)
        *ok = r.ok;
    while (r.ok && r.query.next())
        out.insert(r.query.value(0).toInt(), {r.query.value(0).toInt(), r.query.value(1).toString(),
                                              r.query.value(2).toInt(), r.query.value(3).toLongLong(),
                                              r.query.value(4).toLongLong()});
    return out;
}

} // namespace stress
