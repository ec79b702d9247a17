/*
 * Sets up a tenant for the cart logic tests. setUp connects a new data module to a TestDatabase,
 * adds regions 3 and 5 and one user, and routes every platform prompt into `prompts`. Products,
 * cart lines and quicklists go straight into the tables through tdb. The session's userselection
 * table is made and filled on the data module's own connection, where pick and picks also run. The
 * order a test needs is setUp, then the products, then makeSelection, then pick. The destructor
 * clears the answerer, whose lambda captures this.
 */
#pragma once

#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QMap>
#include <QSqlQuery>
#include <QtTest>

#include <memory>

namespace testing {

/// A tenant with regions 3 and 5, the data module connected to it with the
/// session's picked quantities (`userselection`) made as at login, and a
/// shopper. Every prompt is recorded and answered by `answer` (first choice
/// by default).
struct CartFixture {
    TestDatabase tdb;
    // Owned by the fixture and made anew in each setUp.
    std::unique_ptr<data::TMainData> md;
    QList<platform::Prompt> prompts;
    // When empty, the answerer returns 0 for every prompt.
    std::function<int(const platform::Prompt &)> answer;
    // Stays 0 until setUp inserts the user. addCartLine reads an owner of 0 as this user.
    int userId = 0;

    // Returns false when the test database is not usable or the data module cannot connect.
    // Nothing is inserted in either case.
    bool setUp(const QString &role = QStringLiteral("Shopper"), const QString &opties = QStringLiteral("0100000000"))
    {
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!connectTo(*md->MyConnection, tdb))
            return false;
        // Each region's id, name and number all come from the same value, giving R3 and R5.
        for (int region : {3, 5})
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), region},
                                                       {QStringLiteral("country_name"), QStringLiteral("R%1").arg(region)},
                                                       {QStringLiteral("country_nummer"), region}});
        // The role and the opties string are stored as given, so each test picks the role that
        // CartLogic will see.
        userId = int(tdb.insert(QStringLiteral("jos_users"),
                                {{QStringLiteral("username"), QStringLiteral("shopper")},
                                 {QStringLiteral("name"), QStringLiteral("Shopper One")},
                                 {QStringLiteral("email"), QStringLiteral("shopper@example.test")},
                                 {QStringLiteral("function"), role},
                                 {QStringLiteral("usertype"), QStringLiteral("Registered")},
                                 {QStringLiteral("country_id"), 3},
                                 {QStringLiteral("opties"), opties}}));
        // Records the prompt first and then answers it, so prompts also holds prompts whose answer
        // cancels the action.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return answer ? answer(p) : 0;
        });
        return true;
    }

    ~CartFixture() { platform::setAnswerer({}); }

    /// The picked quantities as the login makes them (after the products exist).
    void makeSelection()
    {
        // These statements run on the data module's connection, so the temporary table they make
        // is visible to pick and picks but not to tdb's connection.
        md->MYSQLCreateSelection->execute();
        md->MYSQLFillSelection->execute();
        md->MySQLZeroSelection->execute();
    }

    void logIn()
    {
        // Looks the user up by "shopper", the user name that setUp inserts.
        md->qryUsers->setParamAndRequery(QStringLiteral("username"), QStringLiteral("shopper"));
    }

    /// A product row; returns its id.
    int addProduct(const QString &sku, int region, int stock, const QVariant &price, bool picture = true,
                   const QString &publish = QStringLiteral("Y"), int active = 1)
    {
        // The name is "Name " + SKU. addCartLine and addQuicklist build their descriptions the
        // same way, so cart text matches product text.
        const int id = int(tdb.insert(QStringLiteral("jos_vm_product"),
                                      {{QStringLiteral("product_sku"), sku},
                                       {QStringLiteral("product_name"), QStringLiteral("Name ") + sku},
                                       {QStringLiteral("country_id"), region},
                                       {QStringLiteral("product_in_stock"), stock},
                                       {QStringLiteral("product_publish"), publish},
                                       {QStringLiteral("active"), active}}));
        // A null price inserts no price row, which gives a product without a price.
        if (!price.isNull())
            tdb.insert(QStringLiteral("jos_vm_product_price"),
                       {{QStringLiteral("product_id"), id}, {QStringLiteral("product_price"), price}});
        // A picture row is added only when the SKU has none yet, so one SKU listed in two regions
        // gets a single picture.
        if (picture && !tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_pictures WHERE sku = ?"), {sku}).toInt())
            tdb.insert(QStringLiteral("jos_qel_pictures"),
                       {{QStringLiteral("sku"), sku}, {QStringLiteral("picture"), QByteArray("\x89PNG")}});
        return id;
    }

    /// A cart line of the shopper (or of `owner`); the line is its SKU.
    void addCartLine(const QString &sku, int quantity, double itemPrice, int owner = 0)
    {
        // The line value is quantity x item price, for example 2 x 2.0 = 4.0, so cartFaults sees
        // the line as sound.
        tdb.insert(QStringLiteral("jos_qel_shoppingcart"),
                   {{QStringLiteral("user_id"), owner ? owner : userId},
                    {QStringLiteral("sku"), sku},
                    {QStringLiteral("description"), QStringLiteral("Name ") + sku},
                    {QStringLiteral("quantity"), quantity},
                    {QStringLiteral("item_price"), itemPrice},
                    {QStringLiteral("line_price"), quantity * itemPrice}});
    }

    // Items are numbered from 1 in the given order, and every item row carries the list's id in
    // the id column.
    int addQuicklist(const QString &name, const QString &permanent, const QList<QPair<QString, int>> &items)
    {
        const int id = int(tdb.insert(QStringLiteral("jos_qel_quicklists"),
                                      {{QStringLiteral("user_id"), userId},
                                       {QStringLiteral("description"), name},
                                       {QStringLiteral("permanent"), permanent}}));
        int line = 0;
        for (const auto &item : items)
            tdb.insert(QStringLiteral("jos_qel_quicklists_items"),
                       {{QStringLiteral("id"), id},
                        {QStringLiteral("line"), ++line},
                        {QStringLiteral("sku"), item.first},
                        {QStringLiteral("description"), QStringLiteral("Name ") + item.first},
                        {QStringLiteral("quantity"), item.second}});
        return id;
    }

    /// Picks on the data module's own connection (the temporary table is per connection).
    void pick(const QString &sku, qint64 quantity)
    {
        // Changes only a row that already exists: a SKU missing from the selection is left without
        // a pick.
        md->MySQLCMD->execute(QStringLiteral("UPDATE userselection SET quantity = :q WHERE sku = :s"),
                              {{QStringLiteral("q"), quantity}, {QStringLiteral("s"), sku}});
    }

    /// Non-zero picks by SKU.
    QMap<QString, qint64> picks() const
    {
        // Rows with quantity 0 are skipped, so an empty map means every pick is 0.
        QMap<QString, qint64> out;
        auto r = md->MyConnection->run(QStringLiteral("SELECT sku, quantity FROM userselection WHERE quantity <> 0"));
        while (r.query.next())
            out.insert(r.query.value(0).toString(), r.query.value(1).toLongLong());
        return out;
    }

    /// The user's cart as SKU -> quantity.
    QMap<QString, qint64> cart() const
    {
        QMap<QString, qint64> out;
        // Reads through tdb's connection, and SUM per SKU folds two lines of one SKU into one
        // total. cartFaults is what detects such a duplicate.
        QSqlQuery q(tdb.db());
        q.prepare(QStringLiteral("SELECT sku, SUM(quantity) FROM jos_qel_shoppingcart WHERE user_id = ? GROUP BY sku"));
        q.addBindValue(userId);
        q.exec();
        while (q.next())
            out.insert(q.value(0).toString(), q.value(1).toLongLong());
        return out;
    }

    /// Lines whose value is not quantity x item price, and SKUs with two
    /// lines; empty when the cart is sound.
    QStringList cartFaults() const
    {
        QStringList faults;
        QSqlQuery q(tdb.db());
        q.prepare(QStringLiteral("SELECT sku, quantity, item_price, line_price FROM jos_qel_shoppingcart "
                                 "WHERE user_id = ? ORDER BY sku"));
        q.addBindValue(userId);
        q.exec();
        QStringList seen;
        while (q.next()) {
            const QString sku = q.value(0).toString();
            // QStringList::contains compares with case sensitivity by default, so only lines with
            // exactly the same SKU are reported as two lines.
            if (seen.contains(sku))
                faults << sku + QStringLiteral(" has two lines");
            seen << sku;
            if (q.value(1).toLongLong() < 1)
                faults << sku + QStringLiteral(" quantity below 1");
            const double expected = q.value(1).toDouble() * q.value(2).toDouble();
            // When the item price is null, the line value must be null too. Otherwise both values
            // are shifted by 1 before qFuzzyCompare, which cannot compare against zero. For
            // example, 3 x 2.5 must give 7.5.
            if (q.value(2).isNull() ? !q.value(3).isNull() : !qFuzzyCompare(1.0 + q.value(3).toDouble(), 1.0 + expected))
                faults << sku + QStringLiteral(" line value %1 for %2").arg(q.value(3).toDouble()).arg(expected);
        }
        return faults;
    }

    double linePrice(const QString &sku) const
    {
        // Reads the line of this user with the given SKU.
        return tdb.scalar(QStringLiteral("SELECT line_price FROM jos_qel_shoppingcart WHERE user_id = ? AND sku = ?"),
                          {userId, sku}).toDouble();
    }

    // The texts of recorded prompts of the given kind, in the order they were asked.
    QStringList promptTexts(const QString &kind) const
    {
        QStringList texts;
        for (const platform::Prompt &p : prompts)
            if (p.kind == kind)
                texts << p.text;
        return texts;
    }
};

using Quantities = QMap<QString, qint64>;

} // namespace testing

// Registering the alias lets Quantities serve as a QTest data column and as a QFETCH target.
Q_DECLARE_METATYPE(testing::Quantities)
