/*
 * Sets up a test database with three regions and a connected main data module, and routes every
 * prompt through a recorder that always answers 0. Helpers insert users with defaults and read
 * back stored columns, billing address counts and message prompt texts. A check can act through
 * the data module and then inspect the tables directly.
 */
#pragma once

#include "data/MainData.h"
#include "platform/Prompt.h"
#include "support/ModalGuard.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"


#include <memory>

namespace testing {

inline void addRegion(const TestDatabase &tdb, int id, const QString &name, int number)
{
    // Inserts one jos_country row; users point to it through country_id.
    tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                               {QStringLiteral("country_name"), name},
                                               {QStringLiteral("country_nummer"), number}});
}

/// One column of a user row as stored.
inline QVariant userColumn(const TestDatabase &tdb, int id, const QString &name)
{
    // The column name is spliced into the query text inside backticks; only the id is a bound
    // value.
    return tdb.scalar(QStringLiteral("SELECT `%1` FROM jos_users WHERE id = ?").arg(name), {id});
}

/// A tenant with regions 3, 5, 7 and the data module connected to it; the
/// session user is chosen with logIn. Every prompt is recorded and answered
/// with the first choice.
struct UsersFixture {
    TestDatabase tdb;
    std::unique_ptr<data::TMainData> md;
    QList<platform::Prompt> prompts;

    bool setUp()
    {
        // Returns false before anything is created when the database is unavailable; after a
        // failed connect, md exists but no regions or answerer are set.
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!connectTo(*md->MyConnection, tdb))
            return false;
        addRegion(3, QStringLiteral("Belgium"), 20);
        addRegion(5, QStringLiteral("Spain"), 25);
        addRegion(7, QStringLiteral("Austria"), 10);
        // The answerer captures this; the destructor clears it so that no prompt reaches a
        // destroyed fixture.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return 0;
        });
        return true;
    }

    ~UsersFixture() { platform::setAnswerer({}); }

    void addRegion(int id, const QString &name, int number) { testing::addRegion(tdb, id, name, number); }

    int addUser(const QString &login, const QString &role, const QString &usertype, int home = 3,
                const QString &name = QString(), const QString &opties = QStringLiteral("0100000000"))
    {
        // Defaults: the name falls back to the login, the e-mail is the login plus
        // "@example.test", and home is region 3. Returns the new row's id as an int.
        return int(tdb.insert(QStringLiteral("jos_users"),
                              {{QStringLiteral("username"), login},
                               {QStringLiteral("name"), name.isEmpty() ? login : name},
                               {QStringLiteral("email"), login + QStringLiteral("@example.test")},
                               {QStringLiteral("function"), role},
                               {QStringLiteral("usertype"), usertype},
                               {QStringLiteral("country_id"), home},
                               {QStringLiteral("more_country"), QStringLiteral("0")},
                               {QStringLiteral("view_country"), QStringLiteral("0")},
                               {QStringLiteral("opties"), opties}}));
    }

    int addAdministrator(const QString &login = QStringLiteral("admin"))
    {
        // Country 0 matches none of the regions setUp adds.
        return addUser(login, QStringLiteral("Shop Administrator"), QStringLiteral("Super Administrator"), 0);
    }

    /// The session's user, as the login leaves it in qryUsers.
    void logIn(const QString &login)
    {
        // Requeries qryUsers with the login as its username parameter.
        md->qryUsers->setParamAndRequery(QStringLiteral("username"), login);
    }

    QVariant column(int id, const QString &name) const { return userColumn(tdb, id, name); }

    int billingAddresses(int userId) const
    {
        return tdb.scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info "
                                         "WHERE user_id = ? AND address_type = 'BT'"), {userId}).toInt();
    }

    QStringList messages() const
    {
        QStringList texts;
        for (const platform::Prompt &p : prompts) {
            // Only prompts of kind "message" count; save-file and other prompts are skipped.
            if (p.kind == QLatin1String("message"))
                texts << p.text;
        }
        return texts;
    }
};


} // namespace testing
