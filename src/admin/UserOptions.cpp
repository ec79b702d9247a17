/*
 * Defines which option boxes exist and which roles see them, and how the ten-character flag string
 * in jos_users.opties is read and changed. The same completion to ten characters is done in C++ by
 * normalized and in SQL by sqlNormalized, so reads and writes agree on short or NULL values.
 * setFlag checks visibility, rewrites one character in a single UPDATE, then re-reads the column.
 */
#include "admin/UserOptions.h"

#include "data/Connection.h"

namespace admin::UserOptions {

namespace {

/// Boxes whose visibility depends on the role: shown only to the listed
/// roles, or hidden from them.
struct RoleRule {
    int position;
    const char *role;
    bool shown;
};

// The first rule that matches both the position and the role decides; a role without a rule for a
// position falls back to hiddenByDefault.
constexpr RoleRule roleRules[] = {
    {IncludeInactive, "Shop Administrator", true},
    {IncludeInactive, "Kesto Management", true},
    {IncludeInactive, "Manager", true},
    {HideEmptyStock, "Shopper NoStock", false},
    {HidePricing, "Shopper NoStock", false},
    {HideMenuBar, "Limited Shopper", false},
};

/// Boxes hidden unless a rule shows them.
bool hiddenByDefault(int position)
{
    return position == IncludeInactive;
}

// The stored value completed to ten characters, in SQL.
const QString sqlNormalized = QStringLiteral(
    "LEFT(CONCAT(COALESCE(opties, ''), "
    "SUBSTRING('%1', CHAR_LENGTH(COALESCE(opties, '')) + 1)), %2)")
    .arg(QLatin1String(DefaultFlags)).arg(FlagCount);

} // namespace

QList<Box> boxes()
{
    return {
        {HideMenuBar, QStringLiteral("chkMenu"), QStringLiteral("Hide Menu Bar")},
        {HideTabs, QStringLiteral("chkTabs"), QStringLiteral("Hide Tabs ")},
        {HideEmptyStock, QStringLiteral("chkEmptyStock"), QStringLiteral("Hide empty stock on startup")},
        {HidePricing, QStringLiteral("chkPrice"), QStringLiteral("Hide pricing while shopping")},
        {NoSingleItemWarning, QStringLiteral("chkSingleItemWarning"),
         QStringLiteral("Do not warn on deleting single items")},
        {WarnOnExitWithCart, QStringLiteral("chkWarn"),
         QStringLiteral("Warn on exit, with items in shoppingcart")},
        {IncludeInactive, QStringLiteral("chkInactive"),
         QStringLiteral("Include inactive products in product screen")},
        {HidePictures, QStringLiteral("ChkItems"),
         QStringLiteral("Hide pictures (Faster load of Shoppingcart)")},
    };
}

bool isVisible(int position, const QString &role)
{
    bool hasBox = false;
    for (const Box &box : boxes())
        hasBox = hasBox || box.position == position;
    // A position with no box, such as 9 or 10, is never visible, so setFlag refuses it.
    if (!hasBox)
        return false;
    for (const RoleRule &rule : roleRules) {
        if (rule.position == position && role == QLatin1String(rule.role))
            return rule.shown;
    }
    // e.g. IncludeInactive is shown to "Manager" by a rule and hidden from any role that has no
    // rule for it.
    return !hiddenByDefault(position);
}

QList<int> visiblePositions(const QString &role)
{
    QList<int> positions;
    for (const Box &box : boxes()) {
        if (isVisible(box.position, role))
            positions.append(box.position);
    }
    return positions;
}

QString normalized(const QString &stored)
{
    const QString defaults = QString::fromLatin1(DefaultFlags);
    if (stored.size() >= FlagCount)
        return stored.left(FlagCount);
    // e.g. "1" becomes "1" plus the default's last nine characters, "1100000000"; a null QString
    // has size 0 and gives the whole default.
    return stored + defaults.mid(stored.size());
}

bool isOn(const QString &stored, int position)
{
    // Out-of-range positions read as off instead of indexing past the string.
    if (position < 1 || position > FlagCount)
        return false;
    return normalized(stored).at(position - 1) != QLatin1Char('0');
}

std::optional<QString> setFlag(data::Connection &connection, int userId, const QString &role,
                               int position, bool on)
{
    if (!isVisible(position, role))
        return std::nullopt;
    // Builds the value from the normalized column: e.g. position 3 keeps the first 2 characters,
    // puts the flag, then continues from SQL character 4, so the result stays ten long and the
    // other positions keep what is stored, even if another session changed them.
    auto r = connection.run(
        QStringLiteral("UPDATE jos_users SET opties = CONCAT(LEFT(%1, :before), :flag, SUBSTRING(%1, :after)) "
                       "WHERE id = :id").arg(sqlNormalized),
        {{QStringLiteral("before"), position - 1},
         {QStringLiteral("flag"), on ? QStringLiteral("1") : QStringLiteral("0")},
         {QStringLiteral("after"), position + 1},
         {QStringLiteral("id"), userId}},
        data::StatementKind::Write);
    if (!r.ok)
        return std::nullopt;
    // Re-read so the caller gets what the row holds now, including other positions changed
    // elsewhere.
    auto read = connection.run(QStringLiteral("SELECT opties FROM jos_users WHERE id = :id"),
                               {{QStringLiteral("id"), userId}});
    if (!read.ok || !read.query.next())
        return std::nullopt;
    return normalized(read.query.value(0).toString());
}

} // namespace admin::UserOptions
