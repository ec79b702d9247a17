/*
 * Builds and drives the product ranking. A fixed statement sums the shipped order lines per SKU
 * between the BEGIN and END parameters. Top10Logic owns the ranking dataset. startOpen() sets the
 * region box, the region filter and both parameters, then sends the statement ahead. finishOpen()
 * takes the rows, and the choose methods later change BEGIN, the filter or the row order. Every
 * reset of the dataset runs refreshOrder(). It keeps the server's order while only the default key
 * is chosen, and otherwise computes a stable order through SortChain. Period and sort texts map to
 * days and keys by their position in their lists.
 */
#include "reports/Top10Logic.h"

#include "data/Connection.h"
#include "data/DataError.h"
#include "data/Dataset.h"
#include "data/LocalTime.h"
#include "data/MainData.h"

#include <algorithm>
#include <numeric>

namespace reports {

namespace {

// Names of the statement's :BEGIN and :END placeholders, used both to set the parameters and to
// read them back in begin() and end().
const QString Begin = QStringLiteral("BEGIN");
const QString End = QStringLiteral("END");

// Three-way comparison used by the sort, with a null ranked before any non-null value. For a null
// against a number the result is 0 - 1 = -1, and two nulls give 0. Values Qt cannot order fall
// through to 0, so the next key in the chain decides.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    const QPartialOrdering order = QVariant::compare(a, b);
    if (order == QPartialOrdering::Less)
        return -1;
    if (order == QPartialOrdering::Greater)
        return 1;
    return 0;
}

} // namespace

QString top10Sql()
{
    // The status is matched by the index first, then by its exact letter.
    return QStringLiteral(
        "SELECT i.order_item_sku, COUNT(*) AS orders, MAX(i.order_item_name) AS name, "
        "SUM(i.product_quantity) AS quantity, SUM(i.product_item_price * i.product_quantity) AS total "
        "FROM jos_vm_order_item i JOIN jos_vm_orders o ON o.order_id = i.order_id "
        "WHERE i.order_status = 'S' AND i.order_status = BINARY 'S' AND i.cdate BETWEEN :BEGIN AND :END "
        "GROUP BY i.order_item_sku ORDER BY quantity DESC");
}

QStringList top10Periods()
{
    return {QStringLiteral("Last 30 days"), QStringLiteral("Last 90 days"), QStringLiteral("Last year")};
}

std::optional<qint64> periodBegin(const QString &period, const QDate &today)
{
    // Days are matched to top10Periods() by position: "Last year" is index 2, which gives 365.
    // Both lists must keep the same length and order.
    static const QList<int> days{30, 90, 365};
    const qsizetype at = top10Periods().indexOf(period);
    if (at < 0)
        return std::nullopt;
    // For "Last 90 days" the result is today's date moved back 90 days at 00:00, turned into Unix
    // seconds by localUnixTime.
    return data::localUnixTime(QDateTime(today.addDays(-days.at(at)), QTime(0, 0)));
}

QStringList top10Orders()
{
    return {QStringLiteral("Quantity sold"), QStringLiteral("Number of Orders"), QStringLiteral("Value sold"),
            QStringLiteral("Product Name"), QStringLiteral("SKU")};
}

std::optional<SortKey> sortKeyOf(const QString &order)
{
    // Keys are matched to top10Orders() by position. The numeric columns sort descending and the
    // name and SKU ascending.
    static const QList<SortKey> keys{{QStringLiteral("quantity"), true},
                                     {QStringLiteral("orders"), true},
                                     {QStringLiteral("total"), true},
                                     {QStringLiteral("name"), false},
                                     {QStringLiteral("order_item_sku"), false}};
    const qsizetype at = top10Orders().indexOf(order);
    if (at < 0)
        return std::nullopt;
    return keys.at(at);
}

SortChain::SortChain()
{
    // The chain starts as the single key quantity descending, which is the order the statement
    // already sends.
    choose(top10Orders().constFirst());
}

bool SortChain::choose(const QString &order)
{
    const auto key = sortKeyOf(order);
    if (!key)
        return false;
    // Removing before prepending keeps each key at most once. From [quantity], choosing "SKU"
    // gives [sku, quantity]. Choosing "Quantity sold" after that gives [quantity, sku].
    m_keys.removeAll(*key);
    m_keys.prepend(*key);
    return true;
}

QList<int> SortChain::rowOrder(const data::Dataset &rows) const
{
    // Column indexes are looked up once per call. A key whose field the dataset lacks gets -1 and
    // is skipped in every comparison.
    QList<int> columns;
    for (const SortKey &k : m_keys)
        columns << rows.fieldIndex(k.field);
    QList<int> order(rows.rowCount());
    for (int i = 0; i < order.size(); ++i)
        order[i] = i;
    // The first key whose comparison is non-zero decides. Descending keys flip the sign, so under
    // them nulls move to the end.
    const auto before = [&](int a, int b) {
        for (int k = 0; k < m_keys.size(); ++k) {
            if (columns.at(k) < 0)
                continue;
            int c = compareValues(rows.value(a, columns.at(k)), rows.value(b, columns.at(k)));
            if (m_keys.at(k).descending)
                c = -c;
            if (c != 0)
                return c < 0;
        }
        return false;
    };
    // Rows the server sent in this order already (the statement's own
    // order) stay as they are: one pass instead of a sort.
    if (!std::is_sorted(order.cbegin(), order.cend(), before))
        std::stable_sort(order.begin(), order.end(), before);
    return order;
}

QString rankingTitle(const QString &order, const QString &period, const QString &region)
{
    return QStringLiteral("Product Ranking Report - %1 - %2 - %3").arg(order, period, region);
}

// An empty now function is replaced by the current date and time, so the period arithmetic always
// has a clock.
Top10Logic::Top10Logic(data::TMainData &md, ReportUser user, std::function<QDateTime()> now)
    : m_md(md)
    , m_user(std::move(user))
    , m_now(now ? std::move(now) : std::function<QDateTime()>([] { return QDateTime::currentDateTime(); }))
    , m_top10(std::make_unique<data::Dataset>(md.MyConnection, QStringLiteral("dbTop10")))
    , m_filter(m_user.filter())
{
    // The statement is set once here; only its parameters and filter change later.
    m_top10->setSql(top10Sql());
    m_top10->setReadOnly(true);
    // Every reading of the rows is put in order once, before a grid
    // connected after this hears of the new rows.
    QObject::connect(m_top10.get(), &data::Dataset::reset, m_top10.get(), [this] { refreshOrder(); });
}

Top10Logic::~Top10Logic() = default;

void Top10Logic::open()
{
    startOpen();
    finishOpen();
}

void Top10Logic::startOpen()
{
    // The user's region filter is read again on each opening, so the region box and the filter
    // reflect the current state.
    m_filter = m_user.filter();
    m_box = reports::regionBox(readTenantRegions(*m_md.MyConnection), m_filter, m_user.homeRegion, PseudoRule::Ranking);
    m_region = m_box.region;
    narrowRegionDataset(*m_md.dbCountry, m_filter);
    setRegionFilter(m_region);
    const QDateTime now = m_now();
    // The first period is always in the list, so periodBegin has a value here and the dereference
    // holds.
    m_top10->setParam(Begin, *periodBegin(top10Periods().constFirst(), now.date()));
    m_top10->setParam(End, data::localUnixTime(now));
    // The same condition that setRegionFilter just set goes with the early send, so the rows sent
    // ahead match the filter.
    const auto [condition, values] = regionCondition(m_region);
    m_top10->sendAhead(condition, values);
}

void Top10Logic::finishOpen()
{
    m_top10->requery();
}

// Region above 0 filters on that one country id. -1 uses the user's region list as a condition on
// o.country_id. Anything else gives an empty condition with no values.
std::pair<QString, QVariantMap> Top10Logic::regionCondition(int region) const
{
    if (region > 0)
        return {QStringLiteral("o.country_id = :region"), {{QStringLiteral("region"), region}}};
    if (region == -1)
        return {m_filter.condition(QStringLiteral("o.country_id")), {}};
    return {};
}

void Top10Logic::setRegionFilter(int region)
{
    const auto [condition, values] = regionCondition(region);
    m_top10->setFilter(condition, values);
}

bool Top10Logic::choosePeriod(const QString &period)
{
    // Only BEGIN moves; END keeps the time set when the tab opened.
    const auto begin = periodBegin(period, m_now().date());
    if (!begin)
        return false;
    m_top10->setParam(Begin, *begin);
    m_top10->requery();
    return true;
}

void Top10Logic::chooseRegion(const RegionBoxEntry &entry)
{
    // A repeated choice of the same region is ignored once the dataset is open, which avoids
    // reading the rows again.
    if (entry.region == m_region && m_top10->isOpen())
        return;
    m_region = entry.region;
    // A new filter reads the rows again while the dataset is open.
    setRegionFilter(m_region);
    if (!m_top10->isOpen())
        m_top10->open();
}

bool Top10Logic::chooseOrder(const QString &order)
{
    if (!m_sort.choose(order))
        return false;
    refreshOrder();
    return true;
}

void Top10Logic::refreshOrder()
{
    // The statement sends its rows largest quantity first: in that order
    // alone (the first choice, nothing behind it) they are shown as sent,
    // without comparing them.
    static const QList<SortKey> sent{*sortKeyOf(top10Orders().constFirst())};
    // While the chain is exactly [quantity descending], the rows keep the statement's order as 0,
    // 1, 2 and so on. After "SKU" followed by "Quantity sold", the chain is [quantity, sku] and
    // the rows are sorted so that ties are ordered by SKU.
    if (m_sort.keys() != sent) {
        m_order = m_sort.rowOrder(*m_top10);
        return;
    }
    m_order.resize(m_top10->rowCount());
    std::iota(m_order.begin(), m_order.end(), 0);
}

qint64 Top10Logic::begin() const
{
    return m_top10->param(Begin).toLongLong();
}

qint64 Top10Logic::end() const
{
    return m_top10->param(End).toLongLong();
}

QString Top10Logic::productIdOf(const QString &sku) const
{
    // Among published, active product rows of the SKU, the one with the lowest country_id is
    // taken. A failed run throws DataError tagged "dbProducts", and no matching row gives an empty
    // string.
    auto r = m_md.MyConnection->run(QStringLiteral("SELECT product_id FROM jos_vm_product "
                                                   "WHERE product_sku = :sku AND product_publish = BINARY 'Y' "
                                                   "AND active = 1 ORDER BY country_id LIMIT 1"),
                                    {{QStringLiteral("sku"), sku}});
    if (!r)
        throw data::DataError(QStringLiteral("dbProducts"), r.error);
    return r.query.next() ? r.query.value(0).toString() : QString();
}

} // namespace reports
