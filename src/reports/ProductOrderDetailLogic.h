#pragma once

#include "reports/ReportRegions.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace data {
class Dataset;
class TMainData;
}

namespace reports {

Q_DECLARE_LOGGING_CATEGORY(lcProductOrderDetail)

/// An SQL condition with the values of its ":name" placeholders.
struct Condition {
    QString sql;
    QVariantMap values;

    bool isEmpty() const { return sql.isEmpty(); }
    /// Joins another part with " AND ".
    void add(const Condition &part);
};

/// The order lines of one SKU with their order, user and delivery address,
/// by the line's time. A line keeps its place when its user or address row
/// is missing.
QString orderDetailSql();
/// One block of the stock movements with their product and region, in a
/// fixed order so that the blocks join up.
QString inboundSql();

/// The dates of the period boxes; a null date is an empty box.
struct DatePeriod {
    QDate start;
    QDate end;
    bool operator==(const DatePeriod &other) const = default;
};

/// The period buttons. Each runs from its first day to its last; the year
/// buttons and the months cover their last day whole.
DatePeriod thisMonth(const QDate &today);
/// The calendar month before the current one.
DatePeriod lastMonth(const QDate &today);
DatePeriod thisYear(const QDate &today);
DatePeriod lastYear(const QDate &today);

/// A start date counts from 00:00, an end date to its last second, both as
/// local Unix seconds.
qint64 startSeconds(const QDate &start);
qint64 endSeconds(const QDate &end);

/// Orders (every status but reservations) or reservations ('R' and 'r').
enum class DetailMode { Orders, Reservations };

QString ordersTitle();
QString reservationsTitle();

/// What the order and reservation list is narrowed by.
struct DetailInput {
    DetailMode mode = DetailMode::Orders;
    DatePeriod period;
    RegionBoxEntry region;
};

/// The list's condition: status, period on the line's time, region of the
/// order. The SKU is the statement's parameter.
Condition orderCondition(const DetailInput &input, const catalogue::RegionListFilter &regions);
/// The movements' condition: the SKU when one is given, the product row's
/// region (the user's regions for "Multiple Regions").
Condition inboundCondition(const QString &sku, const RegionBoxEntry &region,
                           const catalogue::RegionListFilter &regions);

/// "OrderDetail Report SKU ..." / "Reservation Report SKU ..." for "Save
/// to Excel", and the report titles of "Save to PDF".
QString excelFileName(DetailMode mode, const QString &sku, const QString &region);
QString pdfTitle(DetailMode mode, const QString &sku, const QString &region);

/// The product-order detail report: its two queries, the region box and
/// the SKU list.
class ProductOrderDetailLogic
{
public:
    /// Movements read per block.
    static constexpr int InboundBlock = 5000;

    ProductOrderDetailLogic(data::TMainData &md, ReportUser user);
    ~ProductOrderDetailLogic();

    data::Dataset *dbOrderDetail() const { return m_orderDetail.get(); }
    data::Dataset *dbInbound() const { return m_inbound.get(); }

    /// The opening: the user's regions, the region box, the shared region
    /// dataset narrowed, the SKU list opened. Nothing is read yet.
    void open();

    const RegionBox &regionBox() const { return m_box; }
    const catalogue::RegionListFilter &regionFilter() const { return m_filter; }
    int region() const { return m_region; }

    /// Whether the region's parameters offer reservations ('J').
    bool reservationsAllowed() const;

    /// The first SKU of the list; empty for an empty catalogue.
    QString firstSku() const;
    /// The name of a SKU in the list; empty when it is not there.
    QString skuName(const QString &sku) const;

    /// Reads the order or reservation lines: an empty SKU keeps the last one.
    void showOrders(const QString &sku, const DetailInput &input);
    /// The SKU the list shows.
    QString shownSku() const;

    /// Sets the movements' condition and reads their first block; false
    /// when no rows came.
    void startInbound(const QString &sku, const RegionBoxEntry &region);
    /// Reads the next block into dbInbound; the rows of the block, 0 at the end.
    int nextInboundBlock();
    /// Every movement of the current condition read so far, as rows of
    /// sku, description, stockchange, date and region.
    const QList<QVariantList> &inboundRows() const { return m_inboundRows; }
    bool inboundComplete() const { return m_inboundComplete; }

private:
    data::TMainData &m_md;
    ReportUser m_user;
    std::unique_ptr<data::Dataset> m_orderDetail;
    std::unique_ptr<data::Dataset> m_inbound;
    catalogue::RegionListFilter m_filter;
    RegionBox m_box;
    int m_region = 0;
    QList<QVariantList> m_inboundRows;
    int m_inboundRead = 0;
    bool m_inboundComplete = true;
};

} // namespace reports
