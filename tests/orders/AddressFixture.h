/*
 * A shared setup for order and address tests: a test database with fixed regions, countries and
 * users, plus a `TMainData` connected to it. Call `setUp()` first and skip the test when it
 * returns false, because `md` stays null until setUp succeeds and the helpers use `tdb` directly.
 * setUp also routes every `platform` prompt into `prompts` and answers it with `answer`; the
 * destructor removes that answerer. Later calls add users, addresses and cart lines and read rows
 * back for checks.
 */
#pragma once

#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace testing {

/// A tenant with the regions Belgium (1) and School (2), the outside
/// warehouse region Depot (4), a few countries and users, and the data
/// module connected to it. Every prompt is recorded and answered with the
/// choice in `answer` (0: OK / Yes).
struct AddressFixture {
    TestDatabase tdb;
    std::unique_ptr<data::TMainData> md;
    QList<platform::Prompt> prompts;
    int answer = 0;

    bool setUp()
    {
        // No test database is available; the caller should skip instead of failing.
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!connectTo(*md->MyConnection, tdb))
            return false;
        addRegion(1, QStringLiteral("Belgium"), false);
        addRegion(2, QStringLiteral("School"), false);
        // Id 3 is not used. Only Depot has `external_stock` set to 1.
        addRegion(4, QStringLiteral("Depot"), true);
        for (const auto &[code, name] : QList<std::pair<QString, QString>>{
                 {QStringLiteral("BEL"), QStringLiteral("Belgium")}, {QStringLiteral("NLD"), QStringLiteral("Netherlands")}})
            tdb.insert(QStringLiteral("jos_vm_country"),
                       {{QStringLiteral("country_3_code"), code}, {QStringLiteral("country_name"), name}});
        // The answerer captures `this`, which is why the destructor has to clear it before the
        // fixture goes away.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return answer;
        });
        return true;
    }

    ~AddressFixture() { platform::setAnswerer({}); }

    void addRegion(int id, const QString &name, bool external)
    {
        // `country_nummer` repeats the id, and `country_email` is the lower-cased region name in
        // front of a fixed domain.
        tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                   {QStringLiteral("country_name"), name},
                                                   {QStringLiteral("country_nummer"), id},
                                                   {QStringLiteral("external_stock"), external ? 1 : 0},
                                                   {QStringLiteral("country_email"), name.toLower() + QStringLiteral("@kesto.test")}});
    }

    // `home` is the user's region id and defaults to Belgium (1).
    int addUser(const QString &login, const QString &role, int home = 1)
    {
        return int(tdb.insert(QStringLiteral("jos_users"),
                              {{QStringLiteral("username"), login},
                               {QStringLiteral("name"), login + QStringLiteral(" Person")},
                               {QStringLiteral("email"), login + QStringLiteral("@example.test")},
                               {QStringLiteral("function"), role},
                               {QStringLiteral("usertype"), QStringLiteral("Registered")},
                               {QStringLiteral("country_id"), home},
                               {QStringLiteral("more_country"), QStringLiteral("0")},
                               {QStringLiteral("view_country"), QStringLiteral("0")},
                               {QStringLiteral("opties"), QStringLiteral("0100000000")}}));
    }

    /// An address row; returns its key.
    QString addAddress(const QString &company, int userId, int countryId, const QString &email = QStringLiteral("a@b.test"),
                       const QString &type = QStringLiteral("ST"), const QString &oneTime = QStringLiteral("N"))
    {
        // The key is a per-fixture counter padded with zeros to 32 decimal digits: the first call
        // gives 31 zeros followed by "1". Keys therefore restart with each fixture.
        const QString id = QStringLiteral("%1").arg(++m_keys, 32, 10, QLatin1Char('0'));
        tdb.insert(QStringLiteral("jos_vm_user_info"),
                   {{QStringLiteral("user_info_id"), id},
                    {QStringLiteral("user_id"), userId},
                    {QStringLiteral("address_type"), type},
                    {QStringLiteral("address_type_name"), company.left(32)},
                    {QStringLiteral("company"), company},
                    {QStringLiteral("first_name"), QStringLiteral("Els")},
                    {QStringLiteral("last_name"), QStringLiteral("Peeters")},
                    {QStringLiteral("address_1"), QStringLiteral("Kouter 1")},
                    {QStringLiteral("zip"), QStringLiteral("9000")},
                    {QStringLiteral("city"), QStringLiteral("Gent")},
                    {QStringLiteral("country"), QStringLiteral("BEL")},
                    {QStringLiteral("phone_1"), QStringLiteral("+32 9 123")},
                    {QStringLiteral("user_email"), email},
                    {QStringLiteral("extra_field_2"), QStringLiteral("x2")},
                    {QStringLiteral("extra_field_5"), oneTime},
                    {QStringLiteral("country_id"), countryId},
                    {QStringLiteral("display"), 0},
                    {QStringLiteral("kontakt"), QStringLiteral("Els Peeters")}});
        return id;
    }

    void addCartLine(int userId)
    {
        tdb.insert(QStringLiteral("jos_qel_shoppingcart"),
                   {{QStringLiteral("user_id"), userId}, {QStringLiteral("sku"), QStringLiteral("SKU-1")},
                    {QStringLiteral("description"), QStringLiteral("Mug")}, {QStringLiteral("quantity"), 2},
                    {QStringLiteral("item_price"), 3.5}, {QStringLiteral("line_price"), 7.0}});
    }

    /// The session's user, as the login leaves it in qryUsers.
    void logIn(const QString &login) { md->qryUsers->setParamAndRequery(QStringLiteral("username"), login); }

    // Counts every address row in the table, not only those of one user.
    int addressCount() const { return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info")).toInt(); }

    QVariant column(const QString &id, const QString &name) const
    {
        // The column name is placed into the SQL text between backticks; only the key is a bound
        // value.
        return tdb.scalar(QStringLiteral("SELECT `%1` FROM jos_vm_user_info WHERE user_info_id = ?").arg(name), {id});
    }

    QStringList texts(const QString &kind) const
    {
        // Gives the texts of prompts of one kind, in the order they were recorded.
        QStringList list;
        for (const platform::Prompt &p : prompts)
            if (p.kind == kind)
                list << p.text;
        return list;
    }

private:
    // The last address key handed out; `addAddress` increments it before use.
    int m_keys = 0;
};


} // namespace testing
