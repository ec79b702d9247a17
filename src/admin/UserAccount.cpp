/*
 * Decides which users an actor may change and provides the shared steps of every guarded change.
 * Authority comes from the usertype a role maps to, region reach from the home region plus two
 * parsed id lists, and canEdit requires both of the target's to lie within the actor's.
 * lockForChange reads the target row with FOR UPDATE inside the caller's transaction and applies
 * canEdit; finishChange commits that transaction and turns its outcome into an ActionResult.
 * Callers open a data::Transaction, call lockForChange, write, then call finishChange.
 */
#include "admin/UserAccount.h"

#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/RegionIdList.h"

namespace admin {

namespace {

std::optional<Authority> authorityOfUsertype(const QString &usertype)
{
    if (usertype == QLatin1String("Super Administrator"))
        return Authority::SuperAdministrator;
    if (usertype == QLatin1String("Administrator"))
        return Authority::Administrator;
    if (usertype == QLatin1String("Registered"))
        return Authority::Registered;
    // Any other text, including an empty one, gives nothing; authorityOf then counts it as
    // Registered.
    return std::nullopt;
}

/// The regions a user shops in and those he only views. A list that cannot
/// be read counts as holding nothing for the actor and as unknown (so not
/// within anyone's reach but an all-regions user's) for the target.
struct Reach {
    bool all = false;
    bool readable = true;
    QList<int> shop;
    QList<int> view;
};

Reach reachOf(const UserAccount &account)
{
    Reach reach;
    // Home region 0 means every region and skips the lists; a negative one adds no shop region.
    if (account.homeRegion == 0) {
        reach.all = true;
        return reach;
    }
    if (account.homeRegion > 0)
        reach.shop.append(account.homeRegion);
    const auto more = data::RegionIdList::parse(account.moreCountry);
    const auto view = data::RegionIdList::parse(account.viewCountry);
    // A list that fails to parse stays empty here, so for an actor it grants nothing.
    reach.readable = more && view;
    if (more)
        reach.shop += *more;
    if (view)
        reach.view = *view;
    return reach;
}

} // namespace

QStringList roles()
{
    return {
        QStringLiteral("Shopper"), QStringLiteral("Manager"), QStringLiteral("Region Manager"),
        QStringLiteral("Kesto Employee"), QStringLiteral("Kesto Management"),
        QStringLiteral("Warehouse Admin"), QStringLiteral("Viewer"),
        QStringLiteral("Shop Administrator"), QStringLiteral("Limited Shopper"),
        QStringLiteral("Shopper Requests"), QStringLiteral("Shopper Express"),
        QStringLiteral("Shopper NoStock"),
    };
}

QString roleDescription(const QString &role)
{
    if (role == QLatin1String("Shopper NoStock"))
        return QStringLiteral("Shopper Not Stockbound");
    return role;
}

QString usertypeForRole(const QString &role, const QString &current)
{
    // Checked first: every role containing "Shopper", such as "Limited Shopper" or "Shopper
    // NoStock", is Registered.
    if (role.contains(QLatin1String("Shopper")))
        return QStringLiteral("Registered");
    if (role == QLatin1String("Manager") || role == QLatin1String("Kesto Employee"))
        return QStringLiteral("Administrator");
    if (role == QLatin1String("Kesto Management") || role == QLatin1String("Shop Administrator"))
        return QStringLiteral("Super Administrator");
    if (role == QLatin1String("Warehouse Admin") || role == QLatin1String("Viewer"))
        return QStringLiteral("Registered");
    // e.g. "Region Manager" with current "Administrator" keeps "Administrator".
    return current;
}

Authority authorityOf(const QString &role, const QString &usertype)
{
    return authorityOfUsertype(usertypeForRole(role, usertype)).value_or(Authority::Registered);
}

Authority authorityOf(const UserAccount &account)
{
    return authorityOf(account.role, account.usertype);
}

bool holdsRegionsOf(const UserAccount &actor, const UserAccount &target)
{
    const Reach mine = reachOf(actor);
    if (mine.all)
        return true;
    const Reach theirs = reachOf(target);
    // An all-regions or unreadable target is within reach only of an all-regions actor, which
    // returned above.
    if (theirs.all || !theirs.readable)
        return false;
    // Example: actor shop {5, 7}, view {9}; a target with shop {5} and view {7, 9} passes, while a
    // target with shop {9} fails, because view rights do not give shop rights.
    for (const int id : theirs.shop) {
        if (!mine.shop.contains(id))
            return false;
    }
    for (const int id : theirs.view) {
        if (!mine.shop.contains(id) && !mine.view.contains(id))
            return false;
    }
    return true;
}

bool canEdit(const UserAccount &actor, const UserAccount &target)
{
    // Compares the enum values 1..3, so equal authority is allowed: an Administrator may change
    // another Administrator within his regions.
    return static_cast<int>(authorityOf(target)) <= static_cast<int>(authorityOf(actor))
           && holdsRegionsOf(actor, target);
}

std::optional<UserAccount> loadAccount(data::Connection &connection, int userId, bool lockRow)
{
    QString sql = QStringLiteral(
        "SELECT id, `function`, usertype, country_id, more_country, view_country "
        "FROM jos_users WHERE id = :id");
    if (lockRow)
        sql += QStringLiteral(" FOR UPDATE");
    auto r = connection.run(sql, {{QStringLiteral("id"), userId}});
    // A failed query and a missing row both give nothing, so callers cannot tell them apart.
    if (!r.ok || !r.query.next())
        return std::nullopt;
    UserAccount account;
    // The indexes follow the column order of the SELECT.
    account.id = r.query.value(0).toInt();
    account.role = r.query.value(1).toString();
    account.usertype = r.query.value(2).toString();
    account.homeRegion = r.query.value(3).toInt();
    account.moreCountry = r.query.value(4).toString();
    account.viewCountry = r.query.value(5).toString();
    return account;
}

std::optional<UserAccount> lockForChange(data::Connection &connection, const UserAccount &actor,
                                         int userId, QString *refusal)
{
    auto target = loadAccount(connection, userId, true);
    if (!target) {
        *refusal = userUnreadableText();
        return std::nullopt;
    }
    if (!canEdit(actor, *target)) {
        *refusal = notAllowedText();
        return std::nullopt;
    }
    return target;
}

QString notAllowedText()
{
    return QStringLiteral("You may not change a user who has rights you do not have yourself.");
}

QString userUnreadableText()
{
    return QStringLiteral("This user could not be read; it may have been removed.");
}

QString storingUnknownText()
{
    return QStringLiteral("The connection to the database broke while the change was being stored, so it "
                          "may or may not have been stored. Please check it before changing it again.");
}

ActionResult finishChange(data::Transaction &unit, const data::Connection &connection,
                          const QString &notStored, int value)
{
    switch (unit.commit()) {
    case data::CommitOutcome::Stored:
        return ActionResult::done(value);
    case data::CommitOutcome::Unknown:
        // No server reason is appended here, unlike the NotStored case below.
        return ActionResult::refused(storingUnknownText());
    case data::CommitOutcome::NotStored:
        break;
    }
    return ActionResult::refused(notStored.arg(data::plainErrorText(connection.lastError())));
}

} // namespace admin
