/*
 * Holds the queries and rules behind the product-order detail report. Free functions build the
 * SQL, the WHERE conditions with their bound values, the date periods and the export names.
 * ProductOrderDetailLogic owns two read-only datasets on the main connection. open must run first:
 * it builds the region box from the tenant's regions, narrows the country dataset and reads the
 * SKU lookup again. showOrders sets the SKU parameter and a filter on the order dataset, opening
 * it only the first time. startInbound resets the collected rows and reads the first block, and
 * nextInboundBlock pages on with LIMIT until a short block marks the end.
 */
#include "reports/ProductOrderDetailLogic.h"

#include "data/Dataset.h"
#include "data/LocalTime.h"
#include "data/MainData.h"

namespace reports {

// Off unless asked for (QT_LOGGING_RULES="ovrel.reports.*.debug=true").
Q_LOGGING_CATEGORY(lcProductOrderDetail, "ovrel.reports.productorderdetail", QtInfoMsg)

namespace {

// The same name is the SQL parameter in orderDetailSql and the value key in inboundCondition.
const QString Sku = QStringLiteral("sku");

QString reportName(DetailMode mode, const QString &orders, const QString &sku, const QString &region)
{
    const QString kind = mode == DetailMode::Reservations ? QStringLiteral("Reservation Report") : orders;
    // Example: Orders mode, SKU "A100", region "North" and the Excel word give "OrderDetail Report
    // SKU A100 - North". Reservations mode ignores orders and uses its own word.
    return QStringLiteral("%1 SKU %2 - %3").arg(kind, sku, region);
}

/// The region part on a column: none for all regions, the user's list for
/// "Multiple Regions", else the entry's own id.
Condition regionPart(const RegionBoxEntry &region, const catalogue::RegionListFilter &regions, const QString &column)
{
    if (region.region == -1)
        return {regions.condition(column), {}};
    if (region.region > 0)
        return {column + QStringLiteral(" = :region"), {{QStringLiteral("region"), region.region}}};
    // A region of 0, or any negative id other than -1, adds no condition.
    return {};
}

} // namespace

void Condition::add(const Condition &part)
{
    // Adding an empty part changes nothing. Otherwise parts are joined with AND, and a value key
    // already present is replaced by the part's value.
    if (part.isEmpty())
        return;
    sql = sql.isEmpty() ? part.sql : sql + QStringLiteral(" AND ") + part.sql;
    for (auto it = part.values.cbegin(); it != part.values.cend(); ++it)
        values.insert(it.key(), it.value());
}

QString orderDetailSql()
{
    // i.cdate holds Unix seconds. The SELECT turns it into a date for display, while
    // orderCondition compares the raw value with startSeconds and endSeconds.
    return QStringLiteral(
        "SELECT i.order_id, i.order_item_sku, i.product_quantity, FROM_UNIXTIME(i.cdate) AS date, u.name, "
        "a.company, a.city, a.country, o.order_status AS status, i.saldo "
        "FROM jos_vm_order_item i "
        "JOIN jos_vm_orders o ON o.order_id = i.order_id "
        "LEFT JOIN jos_users u ON u.id = o.user_id "
        "LEFT JOIN jos_vm_order_user_info a ON a.order_id = i.order_id AND a.address_type = BINARY 'ST' "
        "WHERE i.order_item_sku = :sku "
        "ORDER BY i.cdate, i.order_item_id");
}

QString inboundSql()
{
    // The table has no key: rows equal in all four columns show alike, so
    // this order is complete enough for the blocks to join up.
    return QStringLiteral(
        "SELECT p.product_sku AS sku, p.product_name AS description, t.new_stock - t.old_stock AS stockchange, "
        "FROM_UNIXTIME(t.stockdate - 7200) AS date, c.country_name AS region "
        "FROM jos_vm_product_stock_trasaction t "
        "JOIN jos_vm_product p ON p.product_id = t.product_id "
        "JOIN jos_country c ON c.country_id = p.country_id "
        "ORDER BY t.stockdate, t.product_id, t.old_stock, t.new_stock "
        "LIMIT :first, :count");
}

DatePeriod thisMonth(const QDate &today)
{
    const QDate first(today.year(), today.month(), 1);
    // The first of next month minus one day is this month's last day, whether the month has 28,
    // 29, 30 or 31 days.
    return {first, first.addMonths(1).addDays(-1)};
}

DatePeriod lastMonth(const QDate &today)
{
    // Stepping back from day 1, rather than from today, means a month shift never lands on a
    // missing day such as the 31st.
    return thisMonth(QDate(today.year(), today.month(), 1).addMonths(-1));
}

DatePeriod thisYear(const QDate &today)
{
    return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
}

DatePeriod lastYear(const QDate &today)
{
    return thisYear(QDate(today.year() - 1, 1, 1));
}

qint64 startSeconds(const QDate &start)
{
    // Bounds are local midnight of the first day and 23:59:59 of the last day, so BETWEEN covers
    // both whole days.
    return data::localUnixTime(QDateTime(start, QTime(0, 0)));
}

qint64 endSeconds(const QDate &end)
{
    return data::localUnixTime(QDateTime(end, QTime(23, 59, 59)));
}

QString ordersTitle()
{
    return QStringLiteral("Product Order Detail Report");
}

QString reservationsTitle()
{
    return QStringLiteral("Product Reservations Report");
}

Condition orderCondition(const DetailInput &input, const catalogue::RegionListFilter &regions)
{
    Condition c;
    // 'r' is a reservation as much as 'R'. The plain comparison lets an
    // index on the status serve; the binary one keeps the letter exact.
    if (input.mode == DetailMode::Reservations)
        c.sql = QStringLiteral("o.order_status = 'R' AND o.order_status IN (BINARY 'R', BINARY 'r')");
    else
        c.sql = QStringLiteral("o.order_status NOT IN (BINARY 'R', BINARY 'r')");
    const DatePeriod &p = input.period;
    // Both bounds give BETWEEN; only one bound gives a one-sided comparison; no bounds give no
    // date condition at all.
    if (p.start.isValid() && p.end.isValid())
        c.add({QStringLiteral("i.cdate BETWEEN :start AND :end"),
               {{QStringLiteral("start"), startSeconds(p.start)}, {QStringLiteral("end"), endSeconds(p.end)}}});
    else if (p.start.isValid())
        c.add({QStringLiteral("i.cdate > :start"), {{QStringLiteral("start"), startSeconds(p.start)}}});
    else if (p.end.isValid())
        c.add({QStringLiteral("i.cdate < :end"), {{QStringLiteral("end"), endSeconds(p.end)}}});
    c.add(regionPart(input.region, regions, QStringLiteral("o.country_id")));
    return c;
}

Condition inboundCondition(const QString &sku, const RegionBoxEntry &region, const catalogue::RegionListFilter &regions)
{
    Condition c;
    // An empty SKU leaves out the SKU condition, so the movements of every SKU are listed.
    if (!sku.isEmpty())
        c.add({QStringLiteral("p.product_sku = :sku"), {{Sku, sku}}});
    c.add(regionPart(region, regions, QStringLiteral("p.country_id")));
    return c;
}

QString excelFileName(DetailMode mode, const QString &sku, const QString &region)
{
    return reportName(mode, QStringLiteral("OrderDetail Report"), sku, region);
}

QString pdfTitle(DetailMode mode, const QString &sku, const QString &region)
{
    return reportName(mode, QStringLiteral("Order Detail Report"), sku, region);
}

ProductOrderDetailLogic::ProductOrderDetailLogic(data::TMainData &md, ReportUser user)
    : m_md(md)
    , m_user(std::move(user))
    , m_orderDetail(std::make_unique<data::Dataset>(md.MyConnection, QStringLiteral("dbOrderDetail")))
    , m_inbound(std::make_unique<data::Dataset>(md.MyConnection, QStringLiteral("dbInbound")))
    , m_filter(m_user.filter())
{
    // Both datasets only read. Their SQL is fixed here, and later calls change only filters and
    // parameters.
    m_orderDetail->setSql(orderDetailSql());
    m_orderDetail->setReadOnly(true);
    m_inbound->setSql(inboundSql());
    m_inbound->setReadOnly(true);
}

ProductOrderDetailLogic::~ProductOrderDetailLogic() = default;

void ProductOrderDetailLogic::open()
{
    // The filter is read from the user again on each open, so later changes to it apply.
    m_filter = m_user.filter();
    const QList<TenantRegion> tenant = readTenantRegions(*m_md.MyConnection);
    m_box = reports::regionBox(tenant, m_filter, m_user.homeRegion, PseudoRule::Detail);
    m_region = m_box.region;
    qCDebug(lcProductOrderDetail) << "home region" << m_user.homeRegion;
    qCDebug(lcProductOrderDetail) << "regions" << tenant.size() << "listed" << m_box.entries.size();
    qCDebug(lcProductOrderDetail) << "region" << m_region;
    narrowRegionDataset(*m_md.dbCountry, m_filter);
    // Every SKU, whatever the products tab's search left on its own list.
    data::Dataset *skus = m_md.lkpMiniProduct;
    // The lookup is requeried when already open, otherwise opened.
    skus->isOpen() ? skus->requery() : skus->open();
}

bool ProductOrderDetailLogic::reservationsAllowed() const
{
    data::Dataset *parameters = m_md.dbParameters;
    // True only when the parameters dataset is open, has a Reservations field, and that field
    // holds exactly "J".
    return parameters->isOpen() && parameters->hasField(QStringLiteral("Reservations"))
        && parameters->value(QStringLiteral("Reservations")).toString() == QStringLiteral("J");
}

QString ProductOrderDetailLogic::firstSku() const
{
    data::Dataset *list = m_md.lkpMiniProduct;
    // An empty lookup gives an empty SKU; otherwise the first row's SKU is returned.
    return list->isEmpty() ? QString() : list->value(0, list->fieldIndex(QStringLiteral("product_sku"))).toString();
}

QString ProductOrderDetailLogic::skuName(const QString &sku) const
{
    data::Dataset *list = m_md.lkpMiniProduct;
    const int skuColumn = list->fieldIndex(QStringLiteral("product_sku"));
    const int nameColumn = list->fieldIndex(QStringLiteral("product_name"));
    // A linear search through the lookup. An unknown or empty SKU gives an empty name.
    for (int row = 0; row < list->rowCount(); ++row)
        if (list->value(row, skuColumn).toString() == sku)
            return list->value(row, nameColumn).toString();
    return QString();
}

void ProductOrderDetailLogic::showOrders(const QString &sku, const DetailInput &input)
{
    // An empty SKU keeps the previous parameter, so the last SKU is read again under the new
    // condition.
    if (!sku.isEmpty())
        m_orderDetail->setParam(Sku, sku);
    m_region = input.region.region;
    const Condition c = orderCondition(input, m_filter);
    qCDebug(lcProductOrderDetail) << "region box" << input.region.text;
    qCDebug(lcProductOrderDetail) << "condition" << c.sql << c.values;
    const bool wasOpen = m_orderDetail->isOpen();
    m_orderDetail->setFilter(c.sql, c.values);
    // A dataset already open only gets the new filter; open runs only on the first call.
    if (!wasOpen)
        m_orderDetail->open();
}

QString ProductOrderDetailLogic::shownSku() const
{
    // The shown SKU is the dataset's SKU parameter, so it changes only when showOrders receives a
    // non-empty SKU.
    return m_orderDetail->param(Sku).toString();
}

void ProductOrderDetailLogic::startInbound(const QString &sku, const RegionBoxEntry &region)
{
    const Condition c = inboundCondition(sku, region, m_filter);
    qCDebug(lcProductOrderDetail) << "region box" << region.text;
    qCDebug(lcProductOrderDetail) << "inbound condition" << c.sql << c.values;
    // Rows, offset and end flag are reset before the first block, so a new inbound read never
    // mixes with the rows of an older one.
    m_inboundRows.clear();
    m_inboundRead = 0;
    m_inboundComplete = false;
    m_inbound->close();
    m_inbound->setFilter(c.sql, c.values);
    nextInboundBlock();
}

int ProductOrderDetailLogic::nextInboundBlock()
{
    if (m_inboundComplete)
        return 0;
    // With a block size of N, reads start at offsets 0, N, 2N and so on. Each read is a fresh
    // query with the same filter.
    m_inbound->setParam(QStringLiteral("first"), m_inboundRead);
    m_inbound->setParam(QStringLiteral("count"), InboundBlock);
    m_inbound->requery();
    const int rows = m_inbound->rowCount();
    const int columns = m_inbound->fieldCount();
    m_inboundRows.reserve(m_inboundRows.size() + rows);
    for (int row = 0; row < rows; ++row) {
        QVariantList values;
        values.reserve(columns);
        for (int column = 0; column < columns; ++column)
            values << m_inbound->value(row, column);
        m_inboundRows << values;
    }
    m_inboundRead += rows;
    // A block shorter than N ends the read. When the total is an exact multiple of N, one further
    // read returns 0 rows and ends it.
    m_inboundComplete = rows < InboundBlock;
    return rows;
}

} // namespace reports
