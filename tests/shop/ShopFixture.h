/*
 * Builds a shop tenant for tests of the shop's data module. setUp connects a new data module to a
 * TestDatabase, adds regions 1 and 2, and records every prompt while answering each with the one
 * integer in `answer`. makeUserSelection creates and fills userselection with its own two
 * statements on the data module's connection. Products described by Product can carry a category
 * link, a packaging unit, a short description and a real PNG picture. logIn requeries the session
 * user and locates the region's parameters row, which addParameters must have inserted beforehand.
 */
#pragma once

#include "data/Connection.h"
#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QByteArray>
#include <QBuffer>
#include <QImage>
#include <QStringList>

#include <memory>

namespace testing {

/// A small picture as the pictures table holds them.
inline QByteArray pngPicture(const QColor &colour)
{
    // Encodes a 16 x 16 picture of one colour as PNG bytes.
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

/// A tenant with two shop regions (1 and 2), the data module connected to
/// it and the connection's userselection as the login makes it. Every
/// prompt is recorded and answered with `answer`.
struct ShopFixture {
    TestDatabase tdb;
    std::unique_ptr<data::TMainData> md;
    QList<platform::Prompt> prompts;
    // The same value answers every prompt, and it can be changed between steps of a test.
    int answer = 0;

    bool setUp()
    {
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!connectTo(*md->MyConnection, tdb))
            return false;
        for (int id : {1, 2})
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                       {QStringLiteral("country_name"), QStringLiteral("R%1").arg(id)},
                                                       {QStringLiteral("country_nummer"), id}});
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return answer;
        });
        return true;
    }

    // Removes the answerer, whose lambda captures this.
    ~ShopFixture() { platform::setAnswerer({}); }

    /// The per-connection table of picked quantities, filled as at login.
    bool makeUserSelection()
    {
        // Runs on the data module's connection because a temporary table exists only on the
        // connection that made it. The && stops at the first failure, so the insert never runs
        // when the create fails.
        data::Connection &c = *md->MyConnection;
        return c.run(QStringLiteral("CREATE TEMPORARY TABLE userselection (sku VARCHAR(64) NOT NULL, "
                                    "quantity BIGINT NOT NULL, PRIMARY KEY (sku))"), {}, data::StatementKind::Write)
               && c.run(QStringLiteral("INSERT INTO userselection (sku, quantity) SELECT product_sku, 0 "
                                       "FROM jos_vm_product WHERE product_publish = 'Y' AND active <> 0 "
                                       "GROUP BY product_sku"), {}, data::StatementKind::Write);
    }

    // Returns the new category id, for use as Product::category or as another category's parent.
    int addCategory(int region, const QString &name, int parent = 0, int order = 0)
    {
        return int(tdb.insert(QStringLiteral("jos_vm_category"),
                              {{QStringLiteral("category_name"), name}, {QStringLiteral("country_id"), region},
                               {QStringLiteral("parent_id"), parent}, {QStringLiteral("list_order"), order},
                               {QStringLiteral("category_publish"), QStringLiteral("Y")}}));
    }

    // Describes one product row and its side rows. A category of 0 adds no category link, a null
    // price adds no price row, and the other defaults give a published, active product in region 1
    // with stock 10.
    struct Product {
        QString sku;
        QString name;
        int region = 1;
        int category = 0;
        int stock = 10;
        int packagingUnit = 1;
        QVariant price = 2.5;
        QString publish = QStringLiteral("Y");
        int active = 1;
        bool picture = false;
    };

    int addProduct(const Product &p)
    {
        const int id = int(tdb.insert(QStringLiteral("jos_vm_product"),
                                      {{QStringLiteral("product_sku"), p.sku},
                                       {QStringLiteral("product_name"), p.name},
                                       {QStringLiteral("country_id"), p.region},
                                       {QStringLiteral("product_in_stock"), p.stock},
                                       {QStringLiteral("packaging_unit"), p.packagingUnit},
                                       {QStringLiteral("product_publish"), p.publish},
                                       {QStringLiteral("active"), p.active},
                                       {QStringLiteral("product_s_desc"), p.name + QStringLiteral(" (short)")}}));
        // The link is made with product_list set to 1.
        if (p.category > 0)
            tdb.insert(QStringLiteral("jos_vm_product_category_xref"),
                       {{QStringLiteral("category_id"), p.category}, {QStringLiteral("product_id"), id},
                        {QStringLiteral("product_list"), 1}});
        if (!p.price.isNull())
            tdb.insert(QStringLiteral("jos_vm_product_price"),
                       {{QStringLiteral("product_id"), id}, {QStringLiteral("product_price"), p.price}});
        // Adds a red PNG only when the SKU has no picture yet, so a SKU listed in two regions gets
        // a single picture.
        if (p.picture && tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_qel_pictures WHERE sku = ?"),
                                    {p.sku}).toInt() == 0)
            tdb.insert(QStringLiteral("jos_qel_pictures"),
                       {{QStringLiteral("sku"), p.sku}, {QStringLiteral("picture"), pngPicture(Qt::red)}});
        return id;
    }

    // The e-mail is derived from the login. categoryLimit is stored in the catagory_id column
    // under that spelling.
    int addUser(const QString &login, const QString &role, int region = 1,
                const QString &opties = QStringLiteral("0100000000"), int categoryLimit = 0)
    {
        return int(tdb.insert(QStringLiteral("jos_users"),
                              {{QStringLiteral("username"), login}, {QStringLiteral("name"), login},
                               {QStringLiteral("email"), login + QStringLiteral("@example.test")},
                               {QStringLiteral("function"), role}, {QStringLiteral("usertype"), QStringLiteral("Registered")},
                               {QStringLiteral("country_id"), region}, {QStringLiteral("more_country"), QStringLiteral("0")},
                               {QStringLiteral("view_country"), QStringLiteral("0")},
                               {QStringLiteral("opties"), opties}, {QStringLiteral("catagory_id"), categoryLimit}}));
    }

    /// The session's user and the region's parameters row, as the session set-up leaves them.
    void logIn(const QString &login, int region = 1)
    {
        // The user is requeried first and the parameters after. The locate then moves the
        // parameters dataset to the row whose ID is the region.
        md->qryUsers->setParamAndRequery(QStringLiteral("username"), login);
        md->dbParameters->requery();
        md->dbParameters->locate(QStringLiteral("ID"), region);
    }

    void addParameters(int region, const QString &reservations = QStringLiteral("N"),
                       const QString &popup = QString())
    {
        // An empty popup text is stored as NULL, not as an empty string.
        tdb.insert(QStringLiteral("jos_qel_parameters"),
                   {{QStringLiteral("ID"), region}, {QStringLiteral("Reservations"), reservations},
                    {QStringLiteral("popupvraag"), popup.isEmpty() ? QVariant() : QVariant(popup)}});
    }

    qint64 picked(const QString &sku) const
    {
        data::StatementResult r = md->MyConnection->run(
            QStringLiteral("SELECT quantity FROM userselection WHERE sku = :sku"), {{QStringLiteral("sku"), sku}});
        // Returns -1 when the statement fails or the SKU has no row, which keeps both cases apart
        // from a pick of 0.
        return r && r.query.next() ? r.query.value(0).toLongLong() : -1;
    }

    // The texts of prompts of kind "message", in the order they were shown.
    QStringList messages() const
    {
        QStringList texts;
        for (const platform::Prompt &p : prompts)
            if (p.kind == QLatin1String("message"))
                texts << p.text;
        return texts;
    }

    // The texts of prompts of kind "question", in the order they were asked.
    QStringList questions() const
    {
        QStringList texts;
        for (const platform::Prompt &p : prompts)
            if (p.kind == QLatin1String("question"))
                texts << p.text;
        return texts;
    }
};

} // namespace testing
