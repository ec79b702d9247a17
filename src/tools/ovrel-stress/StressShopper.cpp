/*
 * Drives one simulated shopper for the stress run and journals every step as JSON lines to its own
 * file. Shopper opens a connection, logs in with retries, then makes numbered order attempts until
 * the plan's order count, its deadline or a stop request is reached. Each attempt empties any
 * leftover cart, fills it through ShopLogic and CartLogic, builds an OrderRequest with random
 * address, reference and reservation choices, and calls DoShip up to six times. The cart is read
 * before and after every try, so a later check can hold each outcome against the cart. One
 * generator seeded from the plan makes all random choices.
 */
#include "StressShopper.h"

#include "app/ConnectionStep.h"
#include "data/DataError.h"
#include "data/MainData.h"
#include "shop/CartLogic.h"
#include "orders/OrderWriting.h"
#include "shop/ShopLogic.h"

#include <QDateTime>
#include <QJsonArray>
#include <QUuid>

namespace stress {

namespace {

using namespace orders;

// One product row loaded at log-in for the shopper's region; fillCart picks among these.
struct Article {
    QString sku;
    QString name;
    double price = 0;
};

// Gives each ShipResult its enumerator name for the journal's "result" field; "?" is returned only
// for a value outside the listed cases.
QString resultName(ShipResult result)
{
    switch (result) {
    case ShipResult::Written: return QStringLiteral("Written");
    case ShipResult::CartEmpty: return QStringLiteral("CartEmpty");
    case ShipResult::ShortStock: return QStringLiteral("ShortStock");
    case ShipResult::CartChanged: return QStringLiteral("CartChanged");
    case ShipResult::BadQuantity: return QStringLiteral("BadQuantity");
    case ShipResult::DuplicateReference: return QStringLiteral("DuplicateReference");
    case ShipResult::RegionChanged: return QStringLiteral("RegionChanged");
    case ShipResult::NotTransactional: return QStringLiteral("NotTransactional");
    case ShipResult::AddressGone: return QStringLiteral("AddressGone");
    case ShipResult::HeaderUnreadable: return QStringLiteral("HeaderUnreadable");
    case ShipResult::Failed: return QStringLiteral("Failed");
    case ShipResult::Unknown: return QStringLiteral("Unknown");
    }
    return QStringLiteral("?");
}

class Shopper
{
public:
    explicit Shopper(const ShopperPlan &plan)
        : m_plan(plan)
        , m_random(plan.seed)
        , m_journal(plan.target.workDir + QStringLiteral("/shopper-") + plan.login + QStringLiteral(".jsonl"))
    {
    }

    // Returns 2 when the connection cannot be opened or log-in never succeeds, each with a "fatal"
    // journal line; otherwise 0, after a "summary" line.
    int run()
    {
        installHeadlessPerson();
        data::Connection &c = *m_md.MyConnection;
        // Counts every reconnect signal over the whole run; the total goes into the summary.
        QObject::connect(&c, &data::Connection::reconnected, [this] { ++m_reconnects; });
        if (!openConnection(c, m_plan.target)) {
            m_journal.write({{QStringLiteral("kind"), QStringLiteral("fatal")},
                             {QStringLiteral("message"), c.lastError().text()}});
            return 2;
        }
        app::ConnectionStep step(c);  // keeps the picks' table alive across reconnects
        // A start-up cut short by the killer is started again, as the user would.
        bool started = false;
        // At most 20 tries with 200 ms pauses between them; && means logIn runs only after
        // prepareUserSelection succeeds in the same try.
        for (int i = 0; i < 20 && !started; ++i) {
            started = step.prepareUserSelection() && logIn();
            if (!started)
                pause(200);
        }
        if (!started) {
            m_journal.write({{QStringLiteral("kind"), QStringLiteral("fatal")},
                             {QStringLiteral("message"), QStringLiteral("log-in failed: ") + c.lastError().text()}});
            return 2;
        }
        // Attempts are numbered from 1; the deadline, in milliseconds since the epoch, and the
        // stop request are checked only between attempts, so a started attempt always finishes.
        for (int n = 1; n <= m_plan.orders; ++n) {
            if (QDateTime::currentMSecsSinceEpoch() > m_plan.deadline || stopRequested(m_plan.target))
                break;
            attempt(n);
        }
        m_journal.write({{QStringLiteral("kind"), QStringLiteral("summary")},
                         {QStringLiteral("reconnects"), m_reconnects},
                         {QStringLiteral("reconnectQuestions"), reconnectQuestions()},
                         {QStringLiteral("unexpectedPrompts"), QJsonArray::fromStringList(unexpectedPrompts())}});
        return 0;
    }

private:
    // Loads the user's id, role and region, then that region's articles in SKU order; false when
    // the user is missing, a query fails or no article is found, so fillCart never draws from an
    // empty list.
    bool logIn()
    {
        data::Connection &c = *m_md.MyConnection;
        // Cleared first so that a retried log-in does not append the articles a second time.
        m_articles.clear();
        auto r = c.run(QStringLiteral("SELECT id, `function`, country_id FROM jos_users WHERE username = :u"),
                       {{QStringLiteral("u"), m_plan.login}});
        if (!r.ok || !r.query.next())
            return false;
        m_userId = r.query.value(0).toInt();
        m_role = r.query.value(1).toString();
        m_region = r.query.value(2).toInt();
        auto a = c.run(QStringLiteral("SELECT p.product_sku, p.product_name, pp.product_price FROM jos_vm_product p "
                                      "JOIN jos_vm_product_price pp ON pp.product_id = p.product_id "
                                      "WHERE p.country_id = :r ORDER BY p.product_sku"),
                       {{QStringLiteral("r"), m_region}});
        if (!a.ok)
            return false;
        while (a.query.next())
            m_articles.append({a.query.value(0).toString(), a.query.value(1).toString(), a.query.value(2).toDouble()});
        return !m_articles.isEmpty();
    }

    // bounded(100) yields 0 to 99, so chance(30) is true for 30 of the 100 values, chance(0) never
    // and chance(100) always.
    bool chance(int percent) { return int(m_random.bounded(100)) < percent; }

    QMap<QString, int> cart()
    {
        // A locking read waits for a killed session's COMMIT that is still
        // under way (on a cluster node it may end after the reconnect), so
        // the cart is read as it will stay. Its locks can meet another
        // shopper's: a deadlocked read is read again.
        data::StatementResult r;
        // Up to 10 tries, 20 ms apart; a read that fails every time leaves r not ok.
        for (int tries = 0; tries < 10; ++tries) {
            r = m_md.MyConnection->run(QStringLiteral("SELECT sku, quantity FROM jos_qel_shoppingcart "
                                                      "WHERE user_id = :u ORDER BY sku LOCK IN SHARE MODE"),
                                       {{QStringLiteral("u"), m_userId}});
            if (r.ok)
                break;
            pause(20);
        }
        QMap<QString, int> out;
        while (r.ok && r.query.next())
            out[r.query.value(0).toString()] += r.query.value(1).toInt();
        if (!r.ok)
            out.insert(QStringLiteral("?unreadable: ") + r.error.text(), -1);
        return out;
    }

    int stockAnswer()
    {
        // Each of the three answers has one chance in three.
        const int roll = int(m_random.bounded(3));
        return roll == 0 ? DeleteShortLines : roll == 1 ? ChangeToAvailable : CancelStockAnswer;
    }

    /// `text`: what the user is shown; `detail`: what only the journal keeps.
    void note(const QString &kind, int n, const QString &text, const QString &detail = QString())
    {
        m_journal.write({{QStringLiteral("kind"), kind}, {QStringLiteral("attempt"), n},
                         {QStringLiteral("message"), text}, {QStringLiteral("detail"), detail}});
    }

    /// Fills the cart as the shop does: some cards straight into the cart,
    /// some picked and added with "Add to cart".
    void fillCart(int n)
    {
        // Adds 1 to 3 products; each is, on a coin flip, either added straight to the cart or only
        // picked, and all picked ones are added together after the loop.
        data::Connection &c = *m_md.MyConnection;
        ShopContext context;
        context.userId = m_userId;
        context.region = m_region;
        context.role = m_role;
        ShopLogic shop(c, context);
        CartLogic cartLogic(c, m_userId, m_role);
        const int products = 1 + int(m_random.bounded(3));
        // Quantities run 1 to 6 for the "Shopper NoStock" role and 1 to 3 for any other.
        const int most = m_role == QLatin1String("Shopper NoStock") ? 6 : 3;
        bool picked = false;
        try {
            for (int i = 0; i < products; ++i) {
                const Article &a = m_articles.at(int(m_random.bounded(m_articles.size())));
                const int quantity = 1 + int(m_random.bounded(most));
                if (chance(50)) {
                    const AddOutcome added = shop.addToCart(a.sku, a.name, a.price, quantity);
                    // OR-ing keeps the flag set once any change of this attempt failed or ended
                    // unknown.
                    m_cartUncertain |= added != AddOutcome::Added;
                    if (added != AddOutcome::Added)
                        note(QStringLiteral("fillFailed"), n,
                             QStringLiteral("card not added (%1)")
                                 .arg(added == AddOutcome::Unknown ? QStringLiteral("unknown") : QStringLiteral("failed")),
                             c.lastError().text());
                } else {
                    shop.setPicked(a.sku, quantity);
                    picked = true;
                }
            }
        } catch (const data::DataError &e) {
            // A throw ends the loop early; products picked before it are still added below.
            m_cartUncertain = true;
            note(QStringLiteral("fillFailed"), n, e.message(), QString::fromUtf8(e.what()));  // the program shows message()
        }
        if (picked) {
            const CartOutcome added = cartLogic.addToShoppingCart(
                m_region, 0, [this](const QList<ShortLine> &) { return stockAnswer(); });
            m_cartUncertain |= added.failed();
            if (added.failed())
                note(QStringLiteral("fillFailed"), n, added.message);
        }
    }

    QString oneTimeAddress()
    {
        // Id128 gives the UUID as 32 hex digits with no braces or dashes, a fresh key for each
        // call.
        const QString key = QUuid::createUuid().toString(QUuid::Id128);
        m_md.MyConnection->run(
            QStringLiteral("INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, company, first_name, "
                           "last_name, address_1, city, zip, country, extra_field_5, country_id) VALUES (:k, :u, 'ST', "
                           "'', 'Zod', 'Zuvozoz', 'Once 1', 'Gent', '9000', 'BEL', 'Y', :r)"),
            {{QStringLiteral("k"), key}, {QStringLiteral("u"), m_userId}, {QStringLiteral("r"), m_region}},
            data::StatementKind::Write);
        // The key is returned whether or not the INSERT succeeded.
        return key;
    }

    void attempt(int n)
    {
        data::Connection &c = *m_md.MyConnection;
        // A cart change whose commit was lost may still be on its way to the
        // node read next (the lost session had not handed it to the cluster
        // yet): this attempt's cart is then not known for certain.
        m_cartUncertain = false;
        // A cart left from a refused attempt is emptied first, as a shopper starting over would.
        if (!cart().isEmpty()) {
            // Runs when the cart holds anything, including the unreadable marker that cart()
            // returns on failure.
            CartLogic(c, m_userId, m_role).clearCart();
        }
        fillCart(n);

        OrderRequest request;
        request.userId = m_userId;
        request.role = m_role;
        request.region = m_region;
        request.shopRegion = m_region;
        // Reservations, about 30 percent, ship a week ahead; other orders ship today, both at
        // midnight.
        request.reservation = chance(30);
        request.shipDate = request.reservation ? QDateTime(QDate::currentDate().addDays(7), QTime(0, 0))
                                               : QDateTime(QDate::currentDate(), QTime(0, 0));
        const int roll = int(m_random.bounded(100));
        bool warehouse = false;
        // For Belgium rolls 0 to 14 pick the depot (15 percent) and 15 to 24 a one-time address
        // (10 percent); in other regions 0 to 24 pick a one-time address; all other rolls use the
        // shopper's own address "st-" plus login.
        if (m_region == Belgium && roll < 15) {
            request.userInfoId = QStringLiteral("depot-antwerpen");
            warehouse = true;
        } else if (roll < 25) {
            request.userInfoId = oneTimeAddress();
        } else {
            request.userInfoId = QStringLiteral("st-") + m_plan.login;
        }
        const int refRoll = int(m_random.bounded(100));
        // Rolls 0 to 34 share one of six pool references, 35 to 64 get one unique to the attempt,
        // e.g. "s1-7" for login s1 and attempt 7, and 65 to 99 leave the reference empty.
        if (refRoll < 35)
            request.customerRef = QStringLiteral("POOL-%1").arg(m_random.bounded(6));  // shared: clients race for it
        else if (refRoll < 65)
            request.customerRef = QStringLiteral("%1-%2").arg(m_plan.login).arg(n);
        const QString tag = QStringLiteral("stress %1 #%2").arg(m_plan.login).arg(n);
        request.customerNote = tag;
        request.deliveryLines = {QStringLiteral("Dock 3"), QString(), QStringLiteral("Call first")};
        request.senderComment = QStringLiteral("With thanks");

        OrderWriting writing(c);
        QMap<QString, int> before = cart();
        // At most six tries per attempt; after the sixth the attempt ends whatever the result.
        for (int tries = 1; tries <= 6; ++tries) {
            // The note tells which try stored an order, so the check can hold
            // it against what that try was told.
            request.customerNote = tag + QStringLiteral(" try %1").arg(tries);
            const ShipOutcome out = writing.DoShip(request);
            const QMap<QString, int> after = cart();
            bool cartHolds = true;
            // The cart must end empty after Written or CartEmpty, empty or unchanged after
            // Unknown, and unchanged after any other result.
            switch (out.result) {
            case ShipResult::Written:
                cartHolds = after.isEmpty();
                break;
            case ShipResult::Unknown:
                cartHolds = after.isEmpty() || after == before;
                break;
            case ShipResult::CartEmpty:
                cartHolds = after.isEmpty();
                break;
            default:
                cartHolds = after == before;
                break;
            }
            QJsonObject event{{QStringLiteral("kind"), QStringLiteral("ship")},
                              {QStringLiteral("attempt"), n},
                              {QStringLiteral("try"), tries},
                              {QStringLiteral("tag"), tag},
                              {QStringLiteral("result"), resultName(out.result)},
                              {QStringLiteral("orderId"), out.orderId},
                              {QStringLiteral("orderNumber"), out.orderNumber},
                              {QStringLiteral("reservation"), request.reservation},
                              {QStringLiteral("warehouse"), warehouse},
                              {QStringLiteral("reference"), request.customerRef},
                              {QStringLiteral("before"), toJson(before)},
                              {QStringLiteral("after"), toJson(after)},
                              {QStringLiteral("cartHolds"), cartHolds},
                              {QStringLiteral("cartUncertain"), m_cartUncertain},
                              {QStringLiteral("message"), out.message}};
            // A short-stock result is journaled with the drawn answer; Cancel ends the attempt,
            // any other answer is applied and the same request is shipped again against the
            // re-read cart, even when applying it failed.
            if (out.result == ShipResult::ShortStock) {
                const int answer = stockAnswer();
                event.insert(QStringLiteral("answer"), answer);
                m_journal.write(event);
                if (answer == CancelStockAnswer)
                    return;
                QString why;
                if (!writing.applyStockAnswer(m_userId, out.shortLines, answer, &why))
                    note(QStringLiteral("answerFailed"), n, why);
                before = cart();
                continue;
            }
            m_journal.write(event);
            switch (out.result) {
            case ShipResult::DuplicateReference:
                // A clashing reference is dropped and the next try ships with an empty one.
                request.customerRef.clear();  // "leave empty for automatic numbering"
                continue;
            case ShipResult::Failed:
            case ShipResult::Unknown:
                // bounded(50, 300) excludes its upper bound, so the wait is 50 to 299 ms.
                pause(int(m_random.bounded(50, 300)));
                before = cart();
                continue;  // the same cart again, as a user pressing the button again would
            default:
                // Written, CartEmpty and every other refusal end the attempt.
                return;
            }
        }
    }

    ShopperPlan m_plan;
    // Seeded with plan.seed; every random choice of this shopper comes from it.
    QRandomGenerator m_random;
    // Writes to workDir/shopper-<login>.jsonl.
    Journal m_journal;
    data::TMainData m_md;
    int m_userId = 0;
    QString m_role;
    int m_region = 0;
    QList<Article> m_articles;
    int m_reconnects = 0;
    // Reset at the start of each attempt and copied into every ship event of that attempt.
    bool m_cartUncertain = false;  ///< a cart change of this attempt ended unknown or failed
};

} // namespace

// Builds one Shopper for the plan and returns its run() code: 0 when it ran, 2 on a fatal start.
int runShopper(const ShopperPlan &plan)
{
    Shopper shopper(plan);
    return shopper.run();
}

} // namespace stress
