#pragma once

#include "reports/ReportRegions.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace data {
class Dataset;
class TMainData;
}

namespace reports {

/// The statement of the ranking: the shipped lines between BEGIN and END,
/// summed per SKU, largest quantity first. Pictures stay out of it.
QString top10Sql();

/// The choices of the period box, the first chosen at the start.
QStringList top10Periods();
/// BEGIN of a period: today at 00:00 minus 30, 90 or 365 days, as local
/// Unix seconds; nothing for a text that is no period.
std::optional<qint64> periodBegin(const QString &period, const QDate &today);

/// The choices of the sort box, the first shown at the start.
QStringList top10Orders();

/// One key of the grid's order.
struct SortKey {
    QString field;
    bool descending = false;
    bool operator==(const SortKey &other) const = default;
};
/// The key of a sort choice; nothing for another text.
std::optional<SortKey> sortKeyOf(const QString &order);

/// The sort box's choices in effect: the latest first, the earlier ones
/// kept behind it as further keys.
class SortChain
{
public:
    SortChain();
    /// Puts the choice first; false (nothing changes) for an unknown text.
    bool choose(const QString &order);
    QList<SortKey> keys() const { return m_keys; }
    /// The dataset's rows in this order (ties keep the statement's order).
    QList<int> rowOrder(const data::Dataset &rows) const;

private:
    QList<SortKey> m_keys;
};

/// The e-mail's file name text, title and subject all start so: the three
/// boxes' texts as shown.
QString rankingTitle(const QString &order, const QString &period, const QString &region);

/// The product ranking: its statement and parameters, the region box and
/// its filter, and the grid's order.
class Top10Logic
{
public:
    Top10Logic(data::TMainData &md, ReportUser user, std::function<QDateTime()> now);
    ~Top10Logic();

    data::Dataset *dbTop10() const { return m_top10.get(); }

    /// The opening: the region box, the shared region dataset narrowed, the
    /// first filter, BEGIN 30 days back, END now (kept for the tab's life),
    /// and the rows read.
    void open();
    /// open() in two halves: everything up to the ranking's statement, which
    /// is sent without waiting for its rows (the server works while the tab
    /// is themed), and the rows taken.
    void startOpen();
    void finishOpen();

    const RegionBox &regionBox() const { return m_box; }
    /// The user's regions as read; its error tells why a user sees nothing.
    const catalogue::RegionListFilter &regionFilter() const { return m_filter; }
    /// `Region`: 0 all, -1 the user's regions, else the chosen region.
    int region() const { return m_region; }

    /// A period choice: BEGIN moves and the rows are read again; false for
    /// an unknown text.
    bool choosePeriod(const QString &period);
    /// A region entry: its filter, the rows read again when it changed.
    void chooseRegion(const RegionBoxEntry &entry);
    /// A sort choice; false for an unknown text.
    bool chooseOrder(const QString &order);
    const SortChain &sortChain() const { return m_sort; }
    /// The dataset's rows in the grid's order.
    const QList<int> &rowOrder() const { return m_order; }
    /// Sorts again after the rows were read.
    void refreshOrder();

    qint64 begin() const;
    qint64 end() const;

    /// The id of a published active product row of the SKU (the first by
    /// region), for the product sheet; empty when there is none.
    QString productIdOf(const QString &sku) const;

private:
    void setRegionFilter(int region);
    /// The ranking's condition and values for a `Region`.
    std::pair<QString, QVariantMap> regionCondition(int region) const;

    data::TMainData &m_md;
    ReportUser m_user;
    std::function<QDateTime()> m_now;
    std::unique_ptr<data::Dataset> m_top10;
    catalogue::RegionListFilter m_filter;
    RegionBox m_box;
    int m_region = 0;
    SortChain m_sort;
    QList<int> m_order;
};

} // namespace reports
