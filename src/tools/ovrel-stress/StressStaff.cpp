/*
 * Drives one headless staff member against the shared stress database. run() opens its own
 * connection and loads the login's user row into m_actor. It then repeats random rounds until a
 * stop is requested or the plan's deadline passes, journaling every attempt to a per-login JSONL
 * file. Each round may touch the catalogue and admin grids through CatalogueStaff and AdminStaff,
 * which are created on first use and borrow this object's connection, journal and generator. It
 * then moves stock, renames a SKU, or ships, cancels or handles the reservation of one of the
 * newest pending or reserved orders.
 */
#include "StressStaff.h"

#include "StressAdmin.h"
#include "StressCatalogue.h"

#include "admin/UserAccount.h"
#include "catalogue/SkuRenameLogic.h"
#include "catalogue/StockReservationLogic.h"
#include "data/MainData.h"
#include "orders/OrderActions.h"
#include "orders/ShipReservationLogic.h"

#include <QDateTime>
#include <QJsonArray>

#include <memory>

namespace stress {

namespace {

using namespace orders;

// Gives the text written to the journal's "status" field. The switch covers each enumerator, and
// "?" catches any value outside them.
QString statusName(ActionStatus status)
{
    switch (status) {
    case ActionStatus::Done: return QStringLiteral("Done");
    case ActionStatus::Refused: return QStringLiteral("Refused");
    case ActionStatus::ChangedMeanwhile: return QStringLiteral("ChangedMeanwhile");
    case ActionStatus::NotStored: return QStringLiteral("NotStored");
    case ActionStatus::Unknown: return QStringLiteral("Unknown");
    }
    return QStringLiteral("?");
}

// Holds all state of one staff process. Members are built in declaration order, so m_random,
// m_journal and m_md exist before the helpers that borrow them.
class Staff
{
public:
    // The journal path is workDir/staff-<login>.jsonl, so each staff login writes its own file.
    explicit Staff(const StaffPlan &plan)
        : m_plan(plan)
        , m_random(plan.seed)
        , m_journal(plan.target.workDir + QStringLiteral("/staff-") + plan.login + QStringLiteral(".jsonl"))
    {
    }

    // Returns 2 after journaling a fatal entry with the connection's last error when opening or
    // log-in fails, otherwise 0 after the summary entry.
    int run()
    {
        installHeadlessPerson();
        data::Connection &c = *m_md.MyConnection;
        // The counter is hooked up before the connection opens, so every reconnect during the run
        // reaches the summary.
        QObject::connect(&c, &data::Connection::reconnected, [this] { ++m_reconnects; });
        if (!openConnection(c, m_plan.target) || !logIn()) {
            m_journal.write({{QStringLiteral("kind"), QStringLiteral("fatal")},
                             {QStringLiteral("message"), c.lastError().text()}});
            return 2;
        }
        // The stop request and deadline are checked only between rounds, so a round already
        // started always finishes. With a deadline of 0 the loop body never runs, and only the
        // summary is written.
        while (!stopRequested(m_plan.target) && QDateTime::currentMSecsSinceEpoch() < m_plan.deadline) {
            round();
            // bounded(10, 120) excludes its upper bound, so the pause is 10 to 119 ms.
            pause(int(m_random.bounded(10, 120)));
        }
        m_journal.write({{QStringLiteral("kind"), QStringLiteral("summary")},
                         {QStringLiteral("reconnects"), m_reconnects},
                         {QStringLiteral("reconnectQuestions"), reconnectQuestions()},
                         {QStringLiteral("unexpectedPrompts"), QJsonArray::fromStringList(unexpectedPrompts())}});
        return 0;
    }

private:
    // Fails when the query fails or no user has this username, so an unknown login ends the run
    // with exit code 2.
    bool logIn()
    {
        auto r = m_md.MyConnection->run(QStringLiteral("SELECT id, `function`, name FROM jos_users WHERE username = :u"),
                                        {{QStringLiteral("u"), m_plan.login}});
        if (!r.ok || !r.query.next())
            return false;
        m_actor = {r.query.value(0).toInt(), r.query.value(1).toString(), r.query.value(2).toString()};
        return true;
    }

    // bounded(100) yields 0 to 99, so chance(12) succeeds for 12 of the 100 values; chance(0) is
    // never true and chance(100) always is. Each call uses up one draw.
    bool chance(int percent) { return int(m_random.bounded(100)) < percent; }

    void round()
    {
        data::Connection &c = *m_md.MyConnection;
        // The stock dialog typed on what the other staff process has open.
        if (chance(12))
            catalogue().typeStock(m_actor.id);
        // The product editor and the categories tab, often on what
        // the other staff process has open.
        if (chance(40)) {
            // This roll sits inside the 40 percent branch, so product edits come in about 24
            // percent of rounds and category changes in about 16 percent.
            if (chance(60))
                catalogue().editProduct();
            else
                catalogue().changeCategories();
        }
        // The regions and users grids, on the same row as the other process.
        if (chance(25)) {
            // This roll sits inside the 25 percent branch, so each grid is edited in about 12.5
            // percent of rounds.
            if (chance(50))
                admin().editRegionName();
            else
                admin().editUserName();
        }
        // Now and then the catalogue instead: stock moved between regions,
        // or a SKU renamed for all regions (and back later), while the
        // shoppers order it.
        const int catalogueRoll = int(m_random.bounded(100));
        // Rolls 0 to 24 move stock and 25 to 31 rename a SKU, and both end the round. Orders are
        // therefore handled only for rolls 32 to 99, about 68 percent of rounds.
        if (catalogueRoll < 25) {
            moveStock();
            return;
        }
        if (catalogueRoll < 32) {
            renameSku();
            return;
        }

        // The newest orders first, as the order list shows them; two staff
        // processes often pick the same one.
        auto r = c.run(QStringLiteral("SELECT order_id, order_status, emailversturen FROM jos_vm_orders "
                                      "WHERE order_status IN ('P', 'R') ORDER BY order_id DESC LIMIT 6"));
        // A failed query just skips the order part of this round.
        if (!r.ok)
            return;
        // Each tuple holds the order id, its status letter and whether emailversturen is non-zero.
        QList<std::tuple<int, QString, bool>> orders;
        while (r.query.next())
            orders.append({r.query.value(0).toInt(), r.query.value(1).toString(), r.query.value(2).toInt() != 0});
        if (orders.isEmpty())
            return;
        // The pick is uniform among the up to six rows read.
        const auto &[orderId, status, emailPending] = orders.at(int(m_random.bounded(orders.size())));
        // The "AND emailversturen = 1" guard makes the update change nothing if another process
        // already cleared the flag. The journal's "ok" only says whether the statement ran.
        if (status == QLatin1String("P") && emailPending && chance(70)) {
            // The outside process has sent the order e-mail and XML.
            auto o = c.run(QStringLiteral("UPDATE jos_vm_orders SET emailversturen = 0 WHERE order_id = :id "
                                          "AND emailversturen = 1"),
                           {{QStringLiteral("id"), orderId}}, data::StatementKind::Write);
            m_journal.write({{QStringLiteral("kind"), QStringLiteral("outside")}, {QStringLiteral("order"), orderId},
                             {QStringLiteral("ok"), o.ok}});
        }
        QString action;
        const int roll = int(m_random.bounded(100));
        // For a pending order the split is 55 ship, 33 cancel, 6 cancelReservation and 6
        // shipReservation; for a reserved one it is 45, 40, 8 and 7. Actions that do not fit the
        // status are thus also tried, and their outcomes are journaled.
        if (status == QLatin1String("P"))
            action = roll < 55   ? QStringLiteral("ship")
                     : roll < 88 ? QStringLiteral("cancel")
                     : roll < 94 ? QStringLiteral("cancelReservation")
                                 : QStringLiteral("shipReservation");
        else
            action = roll < 45   ? QStringLiteral("cancelReservation")
                     : roll < 85 ? QStringLiteral("shipReservation")
                     : roll < 93 ? QStringLiteral("cancel")
                                 : QStringLiteral("ship");
        // The status passed on is the one read by the query, which may be stale by now; the
        // journal keeps it as "seen" next to the outcome.
        act(action, orderId, status);
    }

    void act(const QString &action, int orderId, const QString &seenStatus)
    {
        data::Connection &c = *m_md.MyConnection;
        OrderActionResult result;
        // Any action name other than ship, cancel and shipReservation falls through to
        // cancelReservation.
        if (action == QLatin1String("ship"))
            result = shipOrder(c, orderId, QStringLiteral("DPD 0123|stress"));
        else if (action == QLatin1String("cancel"))
            result = cancelOrder(c, orderId);
        else if (action == QLatin1String("shipReservation"))
            result = shipReservation(c, ReservationShipment{orderId, {}, {}, QDate::currentDate()}, m_actor);
        else
            result = cancelReservation(c, orderId, m_actor);
        m_journal.write({{QStringLiteral("kind"), QStringLiteral("action")},
                         {QStringLiteral("action"), action},
                         {QStringLiteral("order"), orderId},
                         {QStringLiteral("seen"), seenStatus},
                         {QStringLiteral("status"), statusName(result.status)},
                         {QStringLiteral("message"), result.message}});
    }

    /// A SKU of Belgium that also lies in another region, by its current code.
    QString pickMovableSku()
    {
        // The same Belgium id is bound under two names, one for each placeholder.
        auto r = m_md.MyConnection->run(
            QStringLiteral("SELECT product_sku FROM jos_vm_product WHERE country_id = :belgium AND product_sku IN "
                           "(SELECT product_sku FROM jos_vm_product WHERE country_id <> :belgium2) "
                           "ORDER BY product_sku"),
            {{QStringLiteral("belgium"), Belgium}, {QStringLiteral("belgium2"), Belgium}});
        // A failed query leaves the list empty, and the caller then sees an empty string and does
        // nothing.
        QStringList codes;
        while (r.ok && r.query.next())
            codes << r.query.value(0).toString();
        return codes.isEmpty() ? QString() : codes.at(int(m_random.bounded(codes.size())));
    }

    /// The stock dialog's save: a few pieces from one region to another,
    /// the total unchanged.
    void moveStock()
    {
        const QString sku = pickMovableSku();
        if (sku.isEmpty())
            return;
        catalogue::StockReservationLogic logic(*m_md.MyConnection);
        catalogue::StockRows rows;
        // A read error ends the move without a journal line.
        try {
            rows = logic.read(sku);
        } catch (const data::DataError &) {
            return;
        }
        if (rows.internal.size() < 2)
            return;
        // to is (from + 1 + k) mod n with k in 0..n-2, so it always differs from from. For
        // example, n = 3, from = 2 and k = 1 give (2 + 1 + 1) mod 3 = 1.
        const int from = int(m_random.bounded(rows.internal.size()));
        const int to = (from + 1 + int(m_random.bounded(rows.internal.size() - 1))) % int(rows.internal.size());
        // One to three pieces, capped at the source row's old stock, with negative stock counted
        // as 0. An old stock of 2 and a draw of 3 gives 2; an old stock of 0 gives 0, and the move
        // is skipped.
        const int pieces = std::min(1 + int(m_random.bounded(3)), std::max(rows.internal.at(from).oldStock, 0));
        if (pieces == 0)
            return;
        catalogue::applyStockEdit(rows.internal[from], catalogue::StockEdit::DifferenceTyped, QString::number(-pieces));
        catalogue::applyStockEdit(rows.internal[to], catalogue::StockEdit::DifferenceTyped, QString::number(pieces));
        const admin::ActionResult result = logic.apply(sku, rows, m_actor.id, false);
        // A failure whose message equals storingUnknownText() is journaled as Unknown and any
        // other failure as Refused. "logged" carries result.value only on success.
        const bool unknown = !result.ok && result.message == admin::storingUnknownText();
        m_journal.write({{QStringLiteral("kind"), QStringLiteral("stock")},
                         {QStringLiteral("sku"), sku},
                         {QStringLiteral("status"), result.ok ? QStringLiteral("Done")
                                                    : unknown ? QStringLiteral("Unknown")
                                                              : QStringLiteral("Refused")},
                         {QStringLiteral("logged"), result.ok ? result.value : 0},
                         {QStringLiteral("message"), result.message}});
    }

    /// Renames a SKU "X" to "X.1" for all regions, or "X.1" back to "X".
    void renameSku()
    {
        const QString sku = pickMovableSku();
        if (sku.isEmpty())
            return;
        // family is the text before the first dot, so "ST-A" becomes "ST-A.1" and "ST-A.1" goes
        // back to "ST-A". A code such as "X.1.2" also goes back to "X".
        const QString family = sku.section(QLatin1Char('.'), 0, 0);
        const QString target = sku == family ? family + QStringLiteral(".1") : family;
        const catalogue::SkuRenameOutcome outcome =
            catalogue::SkuRenameLogic(*m_md.MyConnection).rename({sku, target, 0, true});
        const bool unknown = !outcome.renamed() && outcome.message == admin::storingUnknownText();
        m_journal.write({{QStringLiteral("kind"), QStringLiteral("rename")},
                         {QStringLiteral("from"), sku},
                         {QStringLiteral("to"), target},
                         {QStringLiteral("status"), outcome.renamed() ? QStringLiteral("Done")
                                                    : unknown         ? QStringLiteral("Unknown")
                                                                      : QStringLiteral("Refused")},
                         {QStringLiteral("message"), outcome.message}});
    }

    // Built on first use. It shares this object's connection, journal, generator and login, so its
    // draws interleave with the round's own draws.
    AdminStaff &admin()
    {
        if (!m_admin)
            m_admin = std::make_unique<AdminStaff>(*m_md.MyConnection, m_journal, m_random, m_plan.login);
        return *m_admin;
    }

    // Built on first use with the same shared references as admin().
    CatalogueStaff &catalogue()
    {
        if (!m_catalogue)
            m_catalogue = std::make_unique<CatalogueStaff>(*m_md.MyConnection, m_journal, m_random, m_plan.login);
        return *m_catalogue;
    }

    StaffPlan m_plan;
    QRandomGenerator m_random;
    Journal m_journal;
    data::TMainData m_md;
    // Filled by logIn() and passed to the reservation and stock actions as the acting user.
    Actor m_actor;
    int m_reconnects = 0;
    // The helpers are declared after the members they borrow, so they are destroyed before
    // m_journal, m_random and m_md.
    std::unique_ptr<CatalogueStaff> m_catalogue;
    std::unique_ptr<AdminStaff> m_admin;
};

} // namespace

// Runs one staff process to completion and returns its exit code.
int runStaff(const StaffPlan &plan)
{
    Staff staff(plan);
    return staff.run();
}

} // namespace stress
