/*
 * Builds the order list's SQL conditions (region, own user, status, search texts, creation period)
 * as text with named placeholder values, and sets them as the filter of the shared qryOrders
 * dataset. OrderList keeps the view state: the status view, the External Pending flag and whether
 * the region list could be read. It also keeps the user and country name look-ups. The standard
 * statement is recorded once on the dataset itself, so the External Pending view can be derived
 * from it and undone later. The status toggles rebuild the filter from the base condition, so they
 * drop any search. Free functions give the period buttons' dates, the export name, the reservation
 * notice and the button rules.
 */
#include "orders/OrderList.h"

#include "data/LikePattern.h"
#include "data/LocalTime.h"
#include "data/MainData.h"
#include "data/RegionIdList.h"
#include "data/SqlText.h"

#include <QRegularExpression>

namespace orders {

namespace {

// Lives as a dynamic property on qryOrders, so every OrderList on that dataset finds the statement
// recorded by the first call to standardSql.
const char *StandardSqlProperty = "orderListStandardSql";

/// "(f1 LIKE :p0 ... OR fn LIKE :pn)" with one bound value per field.
Condition anyFieldContains(const QStringList &fields, const QString &text, const QString &prefix)
{
    Condition c;
    // Text longer than MaxSearchText is cut first; an empty text gives an empty Condition, which
    // Condition::add skips. Example: two fields with prefix "details" give placeholders details0
    // and details1, both bound to the same pattern.
    const QString cut = text.left(MaxSearchText);
    if (cut.isEmpty())
        return c;
    const QString pattern = data::LikePattern::contains(cut, data::LikePattern::Wildcards::Literal);
    QStringList parts;
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = prefix + QString::number(i);
        parts << data::LikePattern::condition(fields.at(i), name);
        c.values.insert(name, pattern);
    }
    // The parentheses keep the OR group as one term when add joins the parts with " and ".
    c.sql = u'(' + parts.join(QStringLiteral(" OR ")) + u')';
    return c;
}

/// Monday of the (Monday to Sunday) week of a day.
QDate mondayOf(const QDate &day)
{
    // dayOfWeek runs from 1 (Monday) to 7 (Sunday): Wednesday (3) steps back 2 days, Sunday (7)
    // steps back 6.
    return day.addDays(1 - day.dayOfWeek());
}

Period wholeDays(const QDate &first, const QDate &last)
{
    // Until ends at 23:59:59.999, so the whole last day is inside the period.
    return {QDateTime(first, QTime(0, 0)), QDateTime(last, QTime(23, 59, 59, 999))};
}

} // namespace

void Condition::add(const Condition &part)
{
    // Empty parts leave the condition as it is, so no dangling " and " appears.
    if (part.isEmpty())
        return;
    sql = sql.isEmpty() ? part.sql : sql + QStringLiteral(" and ") + part.sql;
    // QVariantMap::insert replaces an existing key, so a repeated name would bind both SQL parts
    // to the later value.
    for (auto it = part.values.cbegin(); it != part.values.cend(); ++it)
        values.insert(it.key(), it.value());
}

RegionPart regionPart(const RegionChoice &choice, const QString &moreCountry)
{
    RegionPart r;
    // A single region filters by its id; example: region 5 gives "o.country_id = :region_id" with
    // 5. With the "Multiple ..." entry shown, the user's list is used even when region is 5.
    if (choice.region > 0 && !choice.multipleEntry) {
        r.condition.sql = QStringLiteral("o.country_id = :region_id");
        r.condition.values.insert(QStringLiteral("region_id"), choice.region);
        return r;
    }
    // Any other choice (0, or negatives other than -1, without the multiple entry) leaves the
    // condition empty: no region limit. An unparsable list sets the flag and passes an empty id
    // list.
    if (choice.region == -1 || choice.multipleEntry) {
        const auto ids = data::RegionIdList::parse(moreCountry);
        r.unreadableList = !ids.has_value();
        r.condition.sql = data::SqlText::idListCondition(QStringLiteral("o.country_id"),
                                                         ids.value_or(QList<int>()));
    }
    return r;
}

bool seesOnlyOwnOrders(const QString &role)
{
    // Exact matches only; other roles containing "Shopper" see every order.
    return role == QLatin1String("Limited Shopper") || role == QLatin1String("Shopper NoStock");
}

Condition userPart(const OrderListUser &user)
{
    Condition c;
    if (seesOnlyOwnOrders(user.role)) {
        c.sql = QStringLiteral("o.user_id = :own_user_id");
        c.values.insert(QStringLiteral("own_user_id"), user.id);
    }
    return c;
}

Condition statusPart(StatusView view)
{
    switch (view) {
    case StatusView::Pending:
        // BINARY makes the comparison case-sensitive, so Pending takes only 'P', while
        // Reservations takes both 'R' and 'r'.
        return {QStringLiteral("o.order_status = BINARY 'P'"), {}};
    case StatusView::Reservations:
        return {QStringLiteral("o.order_status IN (BINARY 'R', BINARY 'r')"), {}};
    case StatusView::All:
        break;
    }
    return {};
}

Condition orderDetailsPart(const QString &text)
{
    // The cast lets the order number match as text: "12" also finds order 3120.
    return anyFieldContains({QStringLiteral("o.customerref"), QStringLiteral("o.customer_note"),
                             QStringLiteral("o.deliveryinstr"), QStringLiteral("o.personalmsg"),
                             QStringLiteral("CAST(o.order_id AS CHAR)"), QStringLiteral("o.sendercomment")},
                            text, QStringLiteral("details"));
}

Condition addressPart(const QString &text)
{
    return anyFieldContains({QStringLiteral("a.last_name"), QStringLiteral("a.first_name"), QStringLiteral("a.company"),
                             QStringLiteral("a.zip"), QStringLiteral("a.address_1"), QStringLiteral("a.address_2"),
                             QStringLiteral("a.city")},
                            text, QStringLiteral("address"));
}

Condition periodPart(const QDate &from, const QDate &until)
{
    Condition c;
    const bool hasFrom = from.isValid();
    const bool hasUntil = until.isValid();
    // Dates become local Unix seconds, the unit o.cdate is compared in; Until is taken at
    // 23:59:59, the last whole second of its day.
    const QVariant fromSecs = hasFrom ? QVariant(data::localUnixTime(QDateTime(from, QTime(0, 0)))) : QVariant();
    const QVariant untilSecs =
        hasUntil ? QVariant(data::localUnixTime(QDateTime(until, QTime(23, 59, 59)))) : QVariant();
    if (hasFrom && hasUntil) {
        c.sql = QStringLiteral("o.cdate BETWEEN :period_from AND :period_until");
        c.values = {{QStringLiteral("period_from"), fromSecs}, {QStringLiteral("period_until"), untilSecs}};
    } else if (hasFrom) {
        c.sql = QStringLiteral("o.cdate > :period_from");
        c.values = {{QStringLiteral("period_from"), fromSecs}};
    } else if (hasUntil) {
        c.sql = QStringLiteral("o.cdate <= :period_until");
        c.values = {{QStringLiteral("period_until"), untilSecs}};
    }
    return c;
}

Period thisWeek(const QDate &today)
{
    const QDate monday = mondayOf(today);
    // Saturday two days before the Monday up to the Friday after it. On a Saturday, mondayOf gives
    // the Monday five days back, so the week ends the day before.
    return wholeDays(monday.addDays(-2), monday.addDays(4));
}

Period lastWeek(const QDate &today)
{
    const QDate monday = mondayOf(today);
    // The seven days directly before thisWeek: Saturday nine days before the Monday up to the
    // Friday three days before it.
    return wholeDays(monday.addDays(-9), monday.addDays(-3));
}

Period thisMonth(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // One month on, less a day, gives the month's last day, whether it has 28, 29, 30 or 31 days.
    return wholeDays(first, first.addMonths(1).addDays(-1));
}

Period lastMonth(const QDate &today)
{
    // addMonths(-1) from the first of January gives the first of December of the year before.
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-1);
    return wholeDays(first, first.addMonths(1).addDays(-1));
}

QString exportFileName(const QDateTime &now)
{
    // Day-month-year and the time without separators, so the name holds no colons.
    return QStringLiteral("Orderselection ") + now.toString(QStringLiteral("dd-MM-yyyy HHmmss"))
           + QStringLiteral(".xlsx");
}

QString reservationNoticeDesign()
{
    return QStringLiteral("This reservation is valid until xx-xx-xxx after which it is automatically cancelled.");
}

QString reservationNotice(const QVariant &shipdate, const QLocale &locale)
{
    const QDate date = shipdate.toDate();
    // A null or non-date value turns into an invalid QDate; both cases fall back to the design
    // text.
    if (shipdate.isNull() || !date.isValid())
        return reservationNoticeDesign();
    return QStringLiteral("This reservation is valid until ") + locale.toString(date, QLocale::ShortFormat)
           + QStringLiteral(" after which it is automatically cancelled.");
}

ButtonVisibility buttonRules(const ButtonRuleInput &input)
{
    ButtonVisibility v;
    // Staff means any role without "Shopper" that is not "Viewer".
    const bool staff = !input.role.contains(QLatin1String("Shopper")) && input.role != QLatin1String("Viewer");
    if (staff && input.status == QLatin1String("P")) {
        // externalStock is called only when the edition setting is on and a function was given, by
        // short-circuit evaluation.
        const bool outside = input.externalStockShipping && input.externalStock && input.externalStock() == 1;
        const bool allowed = outside || input.role == QLatin1String("Shop Administrator");
        v.ship = v.cancel = v.resendExtern = allowed;
    }
    // Only an uppercase 'R' shows the reservation buttons; the print and ship buttons are then
    // hidden.
    if (input.status == QLatin1String("R")) {
        v.print = false;
        v.ship = false;
        v.reservation = true;
    }
    return v;
}

bool seesOnHold(const QString &role)
{
    // Includes "Viewer"; any role containing "Shopper" is left out.
    return !role.contains(QLatin1String("Shopper"));
}

bool seesXmlInfo(const QString &role)
{
    return role == QLatin1String("Shop Administrator") || role == QLatin1String("Kesto Management");
}

// --- OrderList --------------------------------------------------------------

OrderList::OrderList(data::TMainData &md, OrderListUser user, std::function<RegionChoice()> region)
    : m_md(md)
    , m_user(std::move(user))
    , m_region(std::move(region))
{
}

QString OrderList::externalPendingSql(const QString &standardSql)
{
    // The order's lines joined in, each line still to be sent again listed
    // with its order: before the statement's WHERE, or its ORDER BY.
    static const QRegularExpression tail(QStringLiteral("\\s(WHERE|ORDER\\s+BY)\\s"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Placed before the first whitespace-bounded WHERE or ORDER BY in the text, or at the end when
    // there is neither; the line status then goes into the WHERE.
    const QString join = QStringLiteral(" INNER JOIN jos_vm_order_item i ON i.order_id = o.order_id ");
    QString sql = standardSql;
    const QRegularExpressionMatch m = tail.match(sql);
    if (m.hasMatch())
        sql.insert(m.capturedStart(), join);
    else
        sql += join;
    return data::SqlText::andCondition(sql, QStringLiteral("i.order_status = BINARY 'F'"));
}

bool OrderList::isExternalPendingSql(const QString &sql)
{
    // externalPendingSql always adds the literal 'F', and this test looks only for that text.
    return sql.contains(QLatin1String("'F'"));
}

QString OrderList::standardSql()
{
    data::Dataset *q = m_md.qryOrders;
    const QVariant kept = q->property(StandardSqlProperty);
    // The first call records whatever statement the dataset holds at that moment.
    if (kept.isValid())
        return kept.toString();
    // The data module's statement, seen before this list ever replaced it.
    q->setProperty(StandardSqlProperty, q->sql());
    return q->sql();
}

Condition OrderList::baseCondition()
{
    // With no region callback the default choice (region 0, no multiple entry) adds no region
    // limit; every build refreshes m_unreadable.
    const RegionPart region = regionPart(m_region ? m_region() : RegionChoice(), m_user.moreCountry);
    m_unreadable = region.unreadableList;
    Condition c = region.condition;
    c.add(userPart(m_user));
    return c;
}

Condition OrderList::searchCondition(const SearchInput &input)
{
    // Empty parts are skipped; the prefixes details, address, period_, region_id and own_user_id
    // keep the placeholder names apart. The current status view is kept in the search.
    Condition c = orderDetailsPart(input.orderDetails);
    c.add(addressPart(input.address));
    c.add(periodPart(input.from, input.until));
    const RegionPart region = regionPart(m_region ? m_region() : RegionChoice(), m_user.moreCountry);
    m_unreadable = region.unreadableList;
    c.add(region.condition);
    c.add(statusPart(m_status));
    c.add(userPart(m_user));
    return c;
}

void OrderList::readLookUps()
{
    m_userNames.clear();
    m_countryNames.clear();
    data::Dataset *users = m_md.lkpUsers;
    users->requery();
    // Columns are found by name, so the look-up does not depend on their order.
    const int idColumn = users->fieldIndex(QStringLiteral("id"));
    const int nameColumn = users->fieldIndex(QStringLiteral("name"));
    for (int row = 0; row < users->rowCount(); ++row)
        m_userNames.insert(users->value(row, idColumn).toInt(), users->value(row, nameColumn).toString());

    // The country names are read here, not through the shared dataset,
    // so that no other screen's filter can blank them.
    data::Dataset countries(m_md.MyConnection, QStringLiteral("lkpShipCountry"));
    countries.setSql(QStringLiteral("SELECT country_3_code, country_name FROM jos_vm_country"));
    countries.open();
    for (int row = 0; row < countries.rowCount(); ++row)
        m_countryNames.insert(countries.value(row, 0).toString(), countries.value(row, 1).toString());
}

void OrderList::open(const std::function<void()> &whileRead)
{
    // Asked first, so the standard statement is recorded before anything below replaces it. A
    // statement still in the External Pending view is kept and only flagged; any other one is put
    // back to the standard.
    const QString standard = standardSql();
    m_externalPending = isExternalPendingSql(m_md.qryOrders->sql());
    if (!m_externalPending && m_md.qryOrders->sql() != standard)
        m_md.qryOrders->setSql(standard);
    m_status = StatusView::All;
    readLookUps();
    const Condition base = baseCondition();
    data::Dataset *q = m_md.qryOrders;
    // Setting the filter re-reads an open list; a closed one is opened here.
    const bool wasOpen = q->isOpen();
    // The condition is sent ahead and then set as filter, so whileRead runs in between.
    if (whileRead) {
        q->sendAhead(base.sql, base.values);
        whileRead();
    }
    q->setFilter(base.sql, base.values);
    if (!wasOpen)
        q->open();
    m_md.QryOrderLines->requery();
}

void OrderList::search(const SearchInput &input)
{
    const Condition c = searchCondition(input);
    // Unlike applyView, this sets the filter without opening a closed list.
    m_md.qryOrders->setFilter(c.sql, c.values);
}

void OrderList::applyView(const Condition &condition)
{
    data::Dataset *q = m_md.qryOrders;
    const bool wasOpen = q->isOpen();
    q->setFilter(condition.sql, condition.values);
    if (!wasOpen)
        q->open();
}

void OrderList::togglePending()
{
    // Pressing Pending while in Reservations switches straight to Pending; a second press returns
    // to All. The search filter is replaced.
    m_status = m_status == StatusView::Pending ? StatusView::All : StatusView::Pending;
    Condition c = baseCondition();
    c.add(statusPart(m_status));
    applyView(c);
}

void OrderList::toggleReservations()
{
    m_status = m_status == StatusView::Reservations ? StatusView::All : StatusView::Reservations;
    Condition c = baseCondition();
    c.add(statusPart(m_status));
    applyView(c);
}

void OrderList::clearFilters()
{
    // Only the filter changes, so the External Pending statement stays in place.
    m_status = StatusView::All;
    applyView(baseCondition());
}

void OrderList::toggleExternalPending()
{
    // Read before setSql, so the standard statement is recorded even when this toggle comes first.
    const QString standard = standardSql();
    data::Dataset *q = m_md.qryOrders;
    m_externalPending = !m_externalPending;
    m_status = StatusView::All;
    // A new statement closes the list; the filter below opens it again.
    q->setSql(m_externalPending ? externalPendingSql(standard) : standard);
    applyView(baseCondition());
}

} // namespace orders
