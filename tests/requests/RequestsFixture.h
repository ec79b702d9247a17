/*
 * Sets up a tenant in a test database and connects a TMainData module to it. The tenant has five
 * regions whose numbers differ from their ids, one category, a Belgium entry in jos_vm_country and
 * five users of different roles. setUp() also replaces the global prompt answerer with one that
 * records every prompt in `prompts` and answers questions with `answer`. The destructor clears
 * that answerer and the request file chooser. Tests call setUp(), add requests with addRequest(),
 * choose the session user with logIn(), then read the results through column(), messages() and
 * questions().
 */
#pragma once

#include "data/MainData.h"
#include "platform/Prompt.h"
#include "requests/ProductRequestDialog.h"
#include "support/TestConnection.h"
#include "support/TestDatabase.h"
#include "support/TestTheme.h"
#include "ui/common/CurrentTheme.h"

#include <QDate>
#include <QStringList>

#include <memory>

namespace testing {

/// A tenant with regions numbered apart from their ids (id 1 has number 3,
/// id 2 number 12, id 3 number 40, id 4 number 1, id 5 number 2), users of
/// the roles that matter and the data module connected to it. Questions are
/// answered with `answer` (0 Yes), and every prompt is recorded.
struct RequestsFixture {
    TestDatabase tdb;
    std::unique_ptr<data::TMainData> md;
    QList<platform::Prompt> prompts;
    int answer = 0;
    int manager = 0;
    int requester = 0;
    int otherRequester = 0;
    int regionManager = 0;
    int viewer = 0;

    bool setUp()
    {
        // Stops before anything else if the test database is not available. This leaves `md` null.
        if (!tdb.isValid())
            return false;
        md = std::make_unique<data::TMainData>();
        if (!connectTo(*md->MyConnection, tdb))
            return false;
        // Dialogs built during the tests use the test theme.
        ui::setCurrentTheme(testTheme());
        // Each tuple is (id, name, number). A test that mixes up ids and numbers picks the wrong
        // region.
        const QList<std::tuple<int, QString, int>> regions = {
            {1, QStringLiteral("Belgium"), 3},   {2, QStringLiteral("Netherlands"), 12},
            {3, QStringLiteral("School"), 40},   {4, QStringLiteral("Austria"), 1},
            {5, QStringLiteral("Denmark"), 2}};
        for (const auto &[id, name, number] : regions)
            tdb.insert(QStringLiteral("jos_country"), {{QStringLiteral("country_id"), id},
                                                       {QStringLiteral("country_name"), name},
                                                       {QStringLiteral("country_nummer"), number}});
        tdb.insert(QStringLiteral("jos_vm_category"), {{QStringLiteral("category_id"), 1},
                                                       {QStringLiteral("category_name"), QStringLiteral("Paper")},
                                                       {QStringLiteral("country_id"), 1},
                                                       {QStringLiteral("list_order"), 1}});
        // Its name matches the countryoforigin that addRequest() writes by default.
        tdb.insert(QStringLiteral("jos_vm_country"), {{QStringLiteral("country_name"), QStringLiteral("Belgium")},
                                                      {QStringLiteral("country_3_code"), QStringLiteral("BEL")}});
        manager = addUser(QStringLiteral("manager"), QStringLiteral("Manager"), 0);
        requester = addUser(QStringLiteral("requests"), QStringLiteral("Shopper Requests"), 1);
        otherRequester = addUser(QStringLiteral("other"), QStringLiteral("Shopper Requests"), 1);
        // Home -1 with extra regions 1, 2 and 3.
        regionManager = addUser(QStringLiteral("regionmanager"), QStringLiteral("Region Manager"), -1,
                                QStringLiteral("1,2,3"));
        // Home 1 and view region 2.
        viewer = addUser(QStringLiteral("viewer"), QStringLiteral("Viewer"), 1, QStringLiteral("0"),
                         QStringLiteral("2"));
        // The lambda captures `this`, so it must not outlive the fixture. The destructor resets
        // it. A prompt that is not a question gets 0.
        platform::setAnswerer([this](const platform::Prompt &p) {
            prompts.append(p);
            return p.kind == QLatin1String("question") ? answer : 0;
        });
        return true;
    }

    ~RequestsFixture()
    {
        // Clears the global hooks so that a later test does not call into this destroyed fixture.
        platform::setAnswerer({});
        requests::setRequestFileChooser({});
    }

    int addUser(const QString &login, const QString &role, int home, const QString &more = QStringLiteral("0"),
                const QString &view = QStringLiteral("0"))
    {
        // Returns the new user's id. The name and email are built from the login, so each login
        // must be unique for its email to be unique.
        return int(tdb.insert(QStringLiteral("jos_users"),
                              {{QStringLiteral("username"), login},
                               {QStringLiteral("name"), login + QStringLiteral(" name")},
                               {QStringLiteral("email"), login + QStringLiteral("@example.test")},
                               {QStringLiteral("function"), role},
                               {QStringLiteral("usertype"), QStringLiteral("Registered")},
                               {QStringLiteral("country_id"), home},
                               {QStringLiteral("more_country"), more},
                               {QStringLiteral("view_country"), view}}));
    }

    /// The session's user, as the login leaves it in qryUsers.
    void logIn(const QString &login) { md->qryUsers->setParamAndRequery(QStringLiteral("username"), login); }

    /// A complete request row; `extra` overrides or adds columns.
    int addRequest(const QString &status, int user, const QString &name = QStringLiteral("Kraft notebook"),
                   const QVariantMap &extra = {})
    {
        // Defaults for every column a request needs. The status and user come from the arguments.
        QVariantMap row = {{QStringLiteral("product_sku"), QStringLiteral("T.B.D.")},
                           {QStringLiteral("product_name"), name},
                           {QStringLiteral("category_id"), 1},
                           {QStringLiteral("hs_code"), QStringLiteral("48201030")},
                           {QStringLiteral("product_weight"), 120.0},
                           {QStringLiteral("product_price"), 1.25},
                           {QStringLiteral("countryoforigin"), QStringLiteral("Belgium")},
                           {QStringLiteral("supplier"), QStringLiteral("Promo Supplies BV")},
                           {QStringLiteral("cardbox_size"), QStringLiteral("40x30x20")},
                           {QStringLiteral("cardbox_quantity"), QStringLiteral("100")},
                           {QStringLiteral("cardbox_weight"), QStringLiteral("6")},
                           {QStringLiteral("pallet_size"), QStringLiteral("120x80")},
                           {QStringLiteral("pallet_quantity"), QStringLiteral("4000")},
                           {QStringLiteral("pallet_weight"), 260.0},
                           {QStringLiteral("specifications"), QStringLiteral("Logo on the front.")},
                           {QStringLiteral("request_user"), user},
                           {QStringLiteral("request_date"), QDate(2026, 12, 1)},
                           {QStringLiteral("request_status"), status},
                           {QStringLiteral("regions"), QStringLiteral("3")},
                           {QStringLiteral("mailsend"), 1}};
        // QVariantMap::insert replaces an existing key, so `extra` can override any default or add
        // a new column.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            row.insert(it.key(), it.value());
        return int(tdb.insert(QStringLiteral("jos_qel_productrequests"), row));
    }

    QVariant column(int id, const QString &name) const
    {
        // The column name is pasted into the SQL inside backticks, while the id is bound as a
        // parameter.
        return tdb.scalar(QStringLiteral("SELECT `%1` FROM jos_qel_productrequests WHERE id = ?").arg(name), {id});
    }

    /// The session of the logged-in user, without a main window.
    requests::RequestSession session() const { return requests::RequestSession::current(*md); }

    // Collects the text of each recorded prompt of the given kind, in the order the prompts were
    // raised.
    QStringList texts(const QString &kind) const
    {
        QStringList list;
        for (const platform::Prompt &p : prompts) {
            if (p.kind == kind)
                list << p.text;
        }
        return list;
    }
    QStringList messages() const { return texts(QStringLiteral("message")); }
    QStringList questions() const { return texts(QStringLiteral("question")); }
};

} // namespace testing
