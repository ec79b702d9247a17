/*
 * Seeds a test tenant for the stock list and connects a fresh TMainData to it. setUp must run
 * before any helper that uses md; it installs a prompt recorder that always answers 0, which the
 * destructor removes. Regions carry a wardex_region column name, add inserts a product and, when a
 * price is given, its price row, addPicture stores a PNG per SKU and addUser adds a user and
 * requeries qryUsers to them.
 */
#pragma once

#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QBuffer>
#include <QImage>

#include <memory>

namespace testing {

/// A tenant for the stock list: regions added with their pivot column
/// names, product rows with stock, reservations, an optional price and
/// picture; the data module connected, every prompt recorded and answered
/// with the first choice.
struct StockFixture {
    TestDatabase tdb;
    std::unique_ptr<data::TMainData> md;
    // Each prompt shown while the fixture lives, appended as it is answered.
    QList<platform::Prompt> prompts;

    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!connectTo(*md->MyConnection, tdb))
            return false;
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return 0;
        });
        return true;
    }
    ~StockFixture() { platform::setAnswerer({}); }

    void addRegion(int id, const QString &name, const QString &column)
    {
        // Unlike the report fixture's regions, these set wardex_region to the given column name.
        tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                   {QStringLiteral("country_name"), name},
                                                   {QStringLiteral("country_nummer"), id},
                                                   {QStringLiteral("wardex_region"), column}});
    }

    // The defaults describe a published, active product in region 7 priced 10.0 with no stock,
    // reservation or minimum.
    struct Row {
        QString sku;
        int region = 7;
        int stock = 0;
        int reserved = 0;
        QVariant price = 10.0;  ///< invalid: no price row
        QString name = QStringLiteral("Product");
        QString publish = QStringLiteral("Y");
        bool active = true;
        int minimum = 0;
    };

    // Inserts the product with its stock, reservation and minimum, then a price row only if price
    // is valid; returns the product id.
    int add(const Row &r)
    {
        const int id = int(tdb.insert(QStringLiteral("jos_vm_product"),
                                      {{QStringLiteral("product_sku"), r.sku},
                                       {QStringLiteral("product_name"), r.name},
                                       {QStringLiteral("country_id"), r.region},
                                       {QStringLiteral("product_publish"), r.publish},
                                       {QStringLiteral("active"), r.active ? 1 : 0},
                                       {QStringLiteral("product_in_stock"), r.stock},
                                       {QStringLiteral("product_in_reservation"), r.reserved},
                                       {QStringLiteral("minimum_stock"), r.minimum}}));
        if (r.price.isValid())
            tdb.insert(QStringLiteral("jos_vm_product_price"),
                       {{QStringLiteral("product_id"), id}, {QStringLiteral("product_price"), r.price}});
        return id;
    }

    void addPicture(const QString &sku, const QColor &color = Qt::red)
    {
        // A 40 by 20 image of one color, encoded as PNG in memory and stored under the SKU.
        QImage image(40, 20, QImage::Format_RGB32);
        image.fill(color);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        tdb.insert(QStringLiteral("jos_qel_pictures"), {{QStringLiteral("sku"), sku}, {QStringLiteral("picture"), bytes}});
    }

    // usertype defaults to Registered; the login also serves as display name and as the email's
    // local part.
    void addUser(const QString &login, int home, const QString &more = QStringLiteral("0"),
                 const QString &viewing = QString(), const QString &usertype = QStringLiteral("Registered"))
    {
        tdb.insert(QStringLiteral("jos_users"), {{QStringLiteral("username"), login},
                                                 {QStringLiteral("name"), login},
                                                 {QStringLiteral("email"), login + QStringLiteral("@example.test")},
                                                 {QStringLiteral("function"), QStringLiteral("Manager")},
                                                 {QStringLiteral("usertype"), usertype},
                                                 {QStringLiteral("country_id"), home},
                                                 {QStringLiteral("more_country"), more},
                                                 {QStringLiteral("view_country"), viewing},
                                                 {QStringLiteral("opties"), QStringLiteral("0100000000")}});
        // Requerying makes this user qryUsers' current row; each call replaces the previous one.
        md->qryUsers->setParamAndRequery(QStringLiteral("username"), login);
    }
};

} // namespace testing
