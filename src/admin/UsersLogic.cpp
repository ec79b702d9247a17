/*
 * Carries out user administration against the database, each action re-checking the acting user's
 * role buttons before touching anything. The buttons come from the actor's role: the two
 * administrator roles get every button, other listed roles get password, grid editing and region
 * rights, and any other role gets none. Changes open a data::Transaction, lock and load the target
 * through lockForChange, validate the change, write it and end with finishChange on that
 * transaction. Region rights are two id lists on the user row, more_country for shop and
 * view_country for view only, parsed and formatted with data::RegionIdList and shown as one row
 * per region.
 */
#include "admin/UsersLogic.h"

#include "data/CompactUuid.h"
#include "data/Connection.h"
#include "data/ErrorText.h"
#include "data/RegionIdList.h"

#include <QDateTime>

namespace admin {

namespace {

constexpr UserButtons everyoneButtons = UserButton::ChangePassword | UserButton::EditGrid
                                        | UserButton::RegionRights;
constexpr UserButtons administratorButtons = everyoneButtons | UserButton::Block
                                             | UserButton::AddUser | UserButton::ChangeRegion
                                             | UserButton::ChangeUsertype | UserButton::Export;

// Login of a freshly added user; addUser refuses a second user while one with this login exists.
const QString newLogin = QStringLiteral("Loginname");

// %1 receives the connection's last error as plain text.
const QString notStoredText = QStringLiteral("The change was not stored: %1");

ActionResult notStored(const data::Connection &connection)
{
    return ActionResult::refused(notStoredText.arg(data::plainErrorText(connection.lastError())));
}

ActionResult notPermitted()
{
    return ActionResult::refused(notPermittedText());
}

RegionRights refusedRights(const QString &text)
{
    RegionRights rights;
    rights.message = text;
    return rights;
}

// Shows the stored strings as they are, so they can be found and corrected.
QString damagedListText(const UserAccount &target)
{
    return QStringLiteral("The regions stored for this user cannot be read (Shop: \"%1\", View Only: \"%2\"). "
                          "Please have them corrected first.")
        .arg(target.moreCountry, target.viewCountry);
}

} // namespace

// Built from roles(), so a role outside that list has no row.
QList<RoleButtons> userButtonTable()
{
    QList<RoleButtons> table;
    for (const QString &role : roles()) {
        const bool administrator = role == QLatin1String("Shop Administrator")
                                   || role == QLatin1String("Kesto Management");
        table.append({role, administrator ? administratorButtons : everyoneButtons});
    }
    return table;
}

// An unknown or empty role returns an empty set, so every check in UsersLogic refuses.
UserButtons buttonsForRole(const QString &role)
{
    for (const RoleButtons &row : userButtonTable()) {
        if (row.role == role)
            return row.buttons;
    }
    return {};
}

QString duplicateLoginText(const QString &login)
{
    return QStringLiteral("The login name \"%1\" is already used by another user. "
                          "Please choose another login name.").arg(login);
}

QString notPermittedText()
{
    return QStringLiteral("Your role does not allow this change.");
}

QString ownRegionsText()
{
    return QStringLiteral("You cannot change your own regions.");
}

QString ownBlockText()
{
    return QStringLiteral("You cannot block your own account.");
}

QString regionsNotYoursText()
{
    return QStringLiteral("You can only give regions that you have yourself.");
}

QString waitingNewUserText()
{
    return QStringLiteral("A new user with the login name \"Loginname\" is still waiting. "
                          "Please give that user a login name of its own first.");
}

// The buttons are fixed at construction; a different actor needs a new UsersLogic.
UsersLogic::UsersLogic(data::Connection &connection, const UserAccount &actor)
    : m_connection(connection), m_actor(actor), m_buttons(buttonsForRole(actor.role))
{
}

ActionResult UsersLogic::addUser()
{
    if (!m_buttons.testFlag(UserButton::AddUser))
        return notPermitted();

    // The placeholder row is read with FOR UPDATE inside the transaction, so it stays locked while
    // the insert decides.
    data::Transaction unit(m_connection);
    auto waiting = m_connection.run(
        QStringLiteral("SELECT id FROM jos_users WHERE username = :login LIMIT 1 FOR UPDATE"),
        {{QStringLiteral("login"), newLogin}});
    if (!waiting.ok)
        return notStored(m_connection);
    // A placeholder user must be renamed before another is added.
    if (waiting.query.next())
        return ActionResult::refused(waitingNewUserText());

    QDateTime now = QDateTime::currentDateTime();
    // Drops the milliseconds: 10:15:30.482 is stored as 10:15:30.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    auto insert = m_connection.run(
        QStringLiteral("INSERT INTO jos_users (name, username, usertype, params, registerDate) "
                       "VALUES (:name, :login, :usertype, :params, :registered)"),
        {{QStringLiteral("name"), QStringLiteral("Full Username")},
         {QStringLiteral("login"), newLogin},
         {QStringLiteral("usertype"), QStringLiteral("Registered")},
         {QStringLiteral("params"), QStringLiteral(" ")},
         {QStringLiteral("registered"), now}},
        data::StatementKind::Write);
    if (!insert.ok)
        return notStored(m_connection);
    // The new id is the result's value, which the frame uses to locate the row.
    const int id = insert.query.lastInsertId().toInt();
    return finishChange(unit, m_connection, notStoredText, id);
}

ActionResult UsersLogic::changeUsername(int userId, const QString &login)
{
    if (!m_buttons.testFlag(UserButton::EditGrid))
        return notPermitted();
    // Leading and trailing spaces are removed; a login of only spaces is refused.
    const QString name = login.trimmed();
    if (name.isEmpty())
        return ActionResult::refused(QStringLiteral("The login name may not be empty."));

    data::Transaction unit(m_connection);
    QString refusal;
    const auto target = lockForChange(m_connection, m_actor, userId, &refusal);
    if (!target)
        return ActionResult::refused(refusal);

    // The column's collation decides what counts as the same login.
    auto other = m_connection.run(
        QStringLiteral("SELECT id FROM jos_users WHERE username = :login AND id <> :id LIMIT 1 FOR UPDATE"),
        {{QStringLiteral("login"), name}, {QStringLiteral("id"), userId}});
    if (!other.ok)
        return notStored(m_connection);
    // The check skips the user itself, so saving the same login again is accepted.
    if (other.query.next())
        return ActionResult::refused(duplicateLoginText(name));

    auto update = m_connection.run(QStringLiteral("UPDATE jos_users SET username = :login WHERE id = :id"),
                                   {{QStringLiteral("login"), name}, {QStringLiteral("id"), userId}},
                                   data::StatementKind::Write);
    if (!update.ok)
        return notStored(m_connection);
    return finishChange(unit, m_connection, notStoredText);
}

ActionResult UsersLogic::toggleBlock(int userId)
{
    if (!m_buttons.testFlag(UserButton::Block))
        return notPermitted();

    data::Transaction unit(m_connection);
    QString refusal;
    const auto target = lockForChange(m_connection, m_actor, userId, &refusal);
    if (!target)
        return ActionResult::refused(refusal);
    // Checked after the lock, so a locked or unreadable target is refused with lockForChange's
    // text first.
    if (target->id == m_actor.id)
        return ActionResult::refused(ownBlockText());

    // The flip happens in SQL and the stored value is read back and returned; any nonzero block
    // becomes 0, and 0 becomes 1.
    auto update = m_connection.run(
        QStringLiteral("UPDATE jos_users SET block = IF(block <> 0, 0, 1) WHERE id = :id"),
        {{QStringLiteral("id"), userId}}, data::StatementKind::Write);
    if (!update.ok)
        return notStored(m_connection);
    auto read = m_connection.run(QStringLiteral("SELECT block FROM jos_users WHERE id = :id"),
                                 {{QStringLiteral("id"), userId}});
    if (!read.ok || !read.query.next())
        return notStored(m_connection);
    const int block = read.query.value(0).toInt();
    return finishChange(unit, m_connection, notStoredText, block);
}

ActionResult UsersLogic::changeRole(int userId, const QString &role)
{
    if (!m_buttons.testFlag(UserButton::ChangeUsertype))
        return notPermitted();
    // Only roles from roles() are accepted.
    if (!roles().contains(role))
        return ActionResult::refused(QStringLiteral("\"%1\" is not a known role.").arg(role));

    data::Transaction unit(m_connection);
    QString refusal;
    const auto target = lockForChange(m_connection, m_actor, userId, &refusal);
    if (!target)
        return ActionResult::refused(refusal);
    UserAccount changed = *target;
    changed.role = role;
    // The usertype is derived from the new role and the old usertype, and canEdit judges the
    // account as it would be after the change.
    changed.usertype = usertypeForRole(role, target->usertype);
    if (!canEdit(changed))
        return ActionResult::refused(notAllowedText());

    auto update = m_connection.run(
        QStringLiteral("UPDATE jos_users SET `function` = :role, usertype = :usertype WHERE id = :id"),
        {{QStringLiteral("role"), changed.role},
         {QStringLiteral("usertype"), changed.usertype},
         {QStringLiteral("id"), userId}},
        data::StatementKind::Write);
    if (!update.ok)
        return notStored(m_connection);
    return finishChange(unit, m_connection, notStoredText);
}

ActionResult UsersLogic::changeHomeRegion(int userId, int regionId)
{
    if (!m_buttons.testFlag(UserButton::ChangeRegion))
        return notPermitted();

    data::Transaction unit(m_connection);
    QString refusal;
    const auto target = lockForChange(m_connection, m_actor, userId, &refusal);
    if (!target)
        return ActionResult::refused(refusal);
    // 0 and -1 are the all and multiple pseudo entries, which have no row in jos_country.
    if (regionId != 0 && regionId != -1) {
        auto exists = m_connection.run(
            QStringLiteral("SELECT country_id FROM jos_country WHERE country_id = :region"),
            {{QStringLiteral("region"), regionId}});
        if (!exists.ok)
            return notStored(m_connection);
        if (!exists.query.next())
            return ActionResult::refused(QStringLiteral("Region %1 does not exist.").arg(regionId));
    }
    UserAccount changed = *target;
    changed.homeRegion = regionId;
    // canEdit judges the account with the new home region.
    if (!canEdit(changed))
        return ActionResult::refused(regionsNotYoursText());

    auto update = m_connection.run(QStringLiteral("UPDATE jos_users SET country_id = :region WHERE id = :id"),
                                   {{QStringLiteral("region"), regionId}, {QStringLiteral("id"), userId}},
                                   data::StatementKind::Write);
    if (!update.ok)
        return notStored(m_connection);
    return finishChange(unit, m_connection, notStoredText);
}

// Returns 1 when it created the BT row and 0 when one already existed; the user row is read with
// FOR UPDATE first, as the comment below says.
ActionResult UsersLogic::ensureBillingAddress(int userId)
{
    data::Transaction unit(m_connection);
    // Locking the user row keeps two programs focusing the same user from
    // both creating the row.
    auto user = m_connection.run(QStringLiteral("SELECT email FROM jos_users WHERE id = :id FOR UPDATE"),
                                 {{QStringLiteral("id"), userId}});
    if (!user.ok)
        return notStored(m_connection);
    if (!user.query.next())
        return ActionResult::refused(userUnreadableText());
    const QString email = user.query.value(0).toString();

    auto existing = m_connection.run(
        QStringLiteral("SELECT COUNT(*) FROM jos_vm_user_info WHERE user_id = :id AND address_type = 'BT'"),
        {{QStringLiteral("id"), userId}});
    if (!existing.ok || !existing.query.next())
        return notStored(m_connection);
    if (existing.query.value(0).toInt() > 0)
        return ActionResult::done(0);

    // The key comes from the database's UUID() in compact form.
    auto uuid = m_connection.run(QStringLiteral("SELECT UUID()"));
    if (!uuid.ok || !uuid.query.next())
        return notStored(m_connection);
    auto insert = m_connection.run(
        QStringLiteral("INSERT INTO jos_vm_user_info (user_info_id, user_id, address_type, "
                       "address_type_name, user_email) VALUES (:key, :id, 'BT', :typeName, :email)"),
        {{QStringLiteral("key"), data::compactUuid(uuid.query.value(0).toString())},
         {QStringLiteral("id"), userId},
         {QStringLiteral("typeName"), QStringLiteral("-default-")},
         {QStringLiteral("email"), email}},
        data::StatementKind::Write);
    if (!insert.ok)
        return notStored(m_connection);
    return finishChange(unit, m_connection, notStoredText, 1);
}

// Ordered by country_nummer, then id; on a failed query the list is left untouched and false is
// returned.
bool UsersLogic::allRegions(QList<Region> &regions)
{
    auto r = m_connection.run(QStringLiteral(
        "SELECT country_id, country_name FROM jos_country ORDER BY country_nummer, country_id"));
    if (!r.ok)
        return false;
    regions.clear();
    while (r.query.next())
        regions.append({r.query.value(0).toInt(), r.query.value(1).toString()});
    return true;
}

// If either stored list cannot be parsed, the whole result is refused. Rows exist only for known
// regions, so stored ids outside that list are not shown.
RegionRights UsersLogic::rightsOf(const UserAccount &target, const QList<Region> &regions) const
{
    const auto shop = data::RegionIdList::parse(target.moreCountry);
    const auto view = data::RegionIdList::parse(target.viewCountry);
    if (!shop || !view)
        return refusedRights(damagedListText(target));
    RegionRights rights;
    rights.ok = true;
    rights.moreCountry = target.moreCountry;
    rights.viewCountry = target.viewCountry;
    for (const Region &region : regions)
        rights.rows.append({region.id, region.name, shop->contains(region.id), view->contains(region.id)});
    return rights;
}

RegionRights UsersLogic::regionRights(int userId)
{
    const auto target = loadAccount(m_connection, userId);
    if (!target)
        return refusedRights(userUnreadableText());
    QList<Region> regions;
    if (!allRegions(regions))
        return refusedRights(notStored(m_connection).message);
    return rightsOf(*target, regions);
}

RegionRights UsersLogic::setRegionRight(int userId, int regionId, RegionRightKind kind, bool on)
{
    if (!m_buttons.testFlag(UserButton::RegionRights))
        return refusedRights(notPermitted().message);

    data::Transaction unit(m_connection);
    QString refusal;
    const auto target = lockForChange(m_connection, m_actor, userId, &refusal);
    if (!target)
        return refusedRights(refusal);
    // Only those who hand out every region may change their own.
    if (target->id == m_actor.id && !m_buttons.testFlag(UserButton::ChangeRegion))
        return refusedRights(ownRegionsText());

    QList<Region> regions;
    if (!allRegions(regions))
        return refusedRights(notStored(m_connection).message);
    RegionRights rights = rightsOf(*target, regions);
    if (!rights.ok)
        return rights;

    // Shop and view are exclusive: switching one on switches the other off, and switching one off
    // leaves the other alone. For example, region 5 with shop on and view off, set to view, ends
    // with shop off and view on.
    bool found = false;
    for (RegionRight &row : rights.rows) {
        if (row.regionId != regionId)
            continue;
        found = true;
        if (kind == RegionRightKind::Shop) {
            row.shop = on;
            if (on)
                row.view = false;
        } else {
            row.view = on;
            if (on)
                row.shop = false;
        }
    }
    // An unknown region id is refused before any write.
    if (!found)
        return refusedRights(QStringLiteral("Region %1 does not exist.").arg(regionId));

    // The lists are rebuilt from the rows in region order, so ids outside the region list are
    // dropped when this change is stored.
    QList<int> shopIds;
    QList<int> viewIds;
    for (const RegionRight &row : std::as_const(rights.rows)) {
        if (row.shop)
            shopIds.append(row.regionId);
        if (row.view)
            viewIds.append(row.regionId);
    }
    rights.moreCountry = data::RegionIdList::format(shopIds);
    rights.viewCountry = data::RegionIdList::format(viewIds);
    UserAccount changed = *target;
    changed.moreCountry = rights.moreCountry;
    changed.viewCountry = rights.viewCountry;
    // canEdit judges the account with the new lists.
    if (!canEdit(changed))
        return refusedRights(regionsNotYoursText());

    auto update = m_connection.run(
        QStringLiteral("UPDATE jos_users SET more_country = :shop, view_country = :view WHERE id = :id"),
        {{QStringLiteral("shop"), rights.moreCountry},
         {QStringLiteral("view"), rights.viewCountry},
         {QStringLiteral("id"), userId}},
        data::StatementKind::Write);
    if (!update.ok)
        return refusedRights(notStored(m_connection).message);
    // The new rights are returned only after finishChange succeeds; otherwise its message is
    // returned.
    const ActionResult stored = finishChange(unit, m_connection, notStoredText);
    if (!stored)
        return refusedRights(stored.message);
    return rights;
}

} // namespace admin
