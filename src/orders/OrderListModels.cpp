/*
 * Presents a dataset as a read-only table that shows a chosen subset of a fixed list of column
 * definitions. `m_all` holds the definitions and `m_shown` holds one flag for each of them.
 * `m_visible` maps each model column to its definition, and `m_fields` caches each definition's
 * dataset field position. The dataset's reset and row signals are relayed as the matching model
 * begin/end calls. `data()` turns stored values into display values according to each column's
 * `CellKind`. `OrderCellDelegate` replaces only the painted text of money cells, so the model
 * keeps returning numbers.
 */
#include "orders/OrderListModels.h"

#include "data/Dataset.h"
#include "data/Money.h"
#include "data/StatusTexts.h"
#include "ui/common/XlsxExport.h"

namespace orders {

OrderGridModel::OrderGridModel(data::Dataset *dataset, QList<GridColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
    , m_all(std::move(columns))
    , m_shown(m_all.size(), true)
{
    // One slot per definition, and -1 means not yet looked up; `data()` fills a slot on first use.
    m_fields.fill(-1, m_all.size());
    rebuildColumns();
    // The dataset's field positions may change with a new statement: they
    // are looked up again after every reset.
    connect(dataset, &data::Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataset, &data::Dataset::reset, this, [this] {
        m_fields.fill(-1, m_all.size());
        endResetModel();
    });
    // Each dataset row signal becomes a single-row begin/end pair, so the dataset must send its
    // about-to signal before the matching done signal.
    connect(dataset, &data::Dataset::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataset, &data::Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(dataset, &data::Dataset::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &data::Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(dataset, &data::Dataset::rowChanged, this, [this](int row) {
        // With no visible columns, `index(row, columnCount() - 1)` would be invalid, so no
        // `dataChanged` is sent.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

// `m_visible` comes out ascending in definition order, whatever order the columns were toggled in.
void OrderGridModel::rebuildColumns()
{
    m_visible.clear();
    for (int i = 0; i < m_all.size(); ++i)
        if (m_shown.at(i))
            m_visible << i;
}

void OrderGridModel::setColumnShown(const QString &name, bool shown)
{
    // Every definition with this name is toggled, and one already in the wanted state is skipped
    // so that no empty insert or remove is announced.
    for (int i = 0; i < m_all.size(); ++i) {
        if (m_all.at(i).name != name || m_shown.at(i) == shown)
            continue;
        if (shown) {
            // The new column goes after every shown definition with a lower index. For example,
            // with `m_visible` {0, 2, 5}, showing definition 3 gives at = 2.
            int at = 0;
            while (at < m_visible.size() && m_visible.at(at) < i)
                ++at;
            // The begin call has to come before `m_shown` and `m_visible` change, because views
            // may still query the old layout until it returns.
            beginInsertColumns({}, at, at);
            m_shown[i] = true;
            rebuildColumns();
            endInsertColumns();
        } else {
            // Definition i is shown on this branch, so it is in `m_visible` and `indexOf` finds
            // it.
            const int at = int(m_visible.indexOf(i));
            beginRemoveColumns({}, at, at);
            m_shown[i] = false;
            rebuildColumns();
            endRemoveColumns();
        }
    }
}

bool OrderGridModel::isColumnShown(const QString &name) const
{
    return columnOf(name) >= 0;
}

int OrderGridModel::columnOf(const QString &name) const
{
    for (int c = 0; c < m_visible.size(); ++c)
        if (m_all.at(m_visible.at(c)).name == name)
            return c;
    return -1;
}

GridColumn OrderGridModel::column(int section) const
{
    // An out-of-range section yields a default `GridColumn`: empty texts, Plain kind, left
    // alignment.
    return section >= 0 && section < m_visible.size() ? m_all.at(m_visible.at(section)) : GridColumn();
}

int OrderGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

int OrderGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant OrderGridModel::data(const QModelIndex &index, int role) const
{
    // `checkIndex` bounds the column before `m_visible.at()` uses it.
    if (!index.isValid() || !checkIndex(index) || !m_dataset)
        return QVariant();
    const int def = m_visible.at(index.column());
    const GridColumn &col = m_all.at(def);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(col.alignment);
    if (role == CellKindRole)
        return int(col.kind);
    // Only money columns carry a number format, fixed at two decimals; other kinds return no
    // format.
    if (role == ui::XlsxNumberFormatRole)
        return col.kind == CellKind::Money ? QVariant(data::moneyNumberFormat(2)) : QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    // The cache is keyed by definition, not by model column, so showing or hiding columns keeps
    // the positions already found.
    if (m_fields.at(def) < 0)
        m_fields[def] = m_dataset->fieldIndex(col.field);
    const QVariant v = m_dataset->value(index.row(), m_fields.at(def));
    switch (col.kind) {
    case CellKind::Plain:
    case CellKind::Money:
        return v;
    case CellKind::OrderStatus:
        return data::StatusTexts::order(v.toString());
    case CellKind::LineStatus:
        return data::StatusTexts::line(v.toString());
    case CellKind::UserName:
        // Returns an empty cell when the id is null or no look-up has been set, so the grid works
        // without `setUserNames`.
        return v.isNull() || !m_userName ? QVariant() : QVariant(m_userName(v.toInt()));
    case CellKind::CountryName:
        return v.isNull() || !m_countryName ? QVariant() : QVariant(m_countryName(v.toString()));
    case CellKind::YesNo:
        // Any nonzero integer is Yes. For example, 1 gives "Yes", 0 gives "No", and NULL gives an
        // empty cell.
        return v.isNull() ? QVariant() : QVariant(v.toInt() != 0 ? QStringLiteral("Yes") : QStringLiteral("No"));
    }
    return QVariant();
}

QVariant OrderGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_visible.size() ? QVariant(m_all.at(m_visible.at(section)).caption)
                                                          : QVariant();
    // The vertical header numbers rows from 1: section 0 shows 1.
    return section + 1;
}

Qt::ItemFlags OrderGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    // The flags leave out `Qt::ItemIsEditable`, so views cannot edit cells even though `data()`
    // answers `Qt::EditRole`.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QList<GridColumn> orderColumns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    // Each entry lists object name, dataset field and caption, then optionally kind and alignment.
    // Omitted ones take the struct defaults, Plain and left-aligned.
    return {
        {QStringLiteral("Ordervieworder_id"), QStringLiteral("order_id"), QStringLiteral("Kesto Order"),
         CellKind::Plain, right},
        {QStringLiteral("OrderviewCustomerRef"), QStringLiteral("customerref"), QStringLiteral("Ref")},
        {QStringLiteral("OrderviewStatus"), QStringLiteral("order_status"), QStringLiteral("Status"),
         CellKind::OrderStatus},
        {QStringLiteral("Ordervieworder_total"), QStringLiteral("order_total"), QStringLiteral("order_total"),
         CellKind::Money, right},
        {QStringLiteral("OrderviewOrderType"), QStringLiteral("ordertype"), QStringLiteral("Titel")},
        {QStringLiteral("Orderviewuser_id"), QStringLiteral("user_id"), QStringLiteral("Shopper"), CellKind::UserName},
        {QStringLiteral("Ordervieworderdate"), QStringLiteral("orderdate"), QStringLiteral("OrderDate")},
        {QStringLiteral("Orderviewcompany"), QStringLiteral("company"), QStringLiteral("company")},
        {QStringLiteral("Orderviewcontact"), QStringLiteral("contact"), QStringLiteral("Contact")},
        {QStringLiteral("OrderviewColumn1"), QStringLiteral("zip"), QStringLiteral("ZIP")},
        {QStringLiteral("Orderviewcity"), QStringLiteral("city"), QStringLiteral("City")},
        {QStringLiteral("Orderviewcountry"), QStringLiteral("country"), QStringLiteral("Country"),
         CellKind::CountryName},
        {QStringLiteral("OrderviewXMLVerstuurd"), QStringLiteral("xmlverstuurd"), QStringLiteral("XML Verstuurd"),
         CellKind::YesNo},
        {QStringLiteral("OrderviewXMLdate"), QStringLiteral("xmldate"), QStringLiteral("XML Datum")},
    };
}

QList<GridColumn> orderLineColumns()
{
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    return {
        {QStringLiteral("OrderLinesViewproduct_quantity"), QStringLiteral("product_quantity"),
         QStringLiteral("Quantity"), CellKind::Plain, Qt::AlignCenter},
        {QStringLiteral("OrderLinesVieworder_item_sku"), QStringLiteral("order_item_sku"), QStringLiteral("SKU")},
        {QStringLiteral("OrderLinesVieworder_item_name"), QStringLiteral("order_item_name"),
         QStringLiteral("Description")},
        {QStringLiteral("OrderLinesViewproduct_item_price"), QStringLiteral("product_item_price"),
         QStringLiteral("Unitprice"), CellKind::Money, right},
        {QStringLiteral("OrderLinesViewproduct_final_price"), QStringLiteral("product_final_price"),
         QStringLiteral("Total price"), CellKind::Money, right},
        {QStringLiteral("OrderLinesVieworder_status"), QStringLiteral("order_status"), QStringLiteral("Status"),
         CellKind::LineStatus},
    };
}

// --- OrderCellDelegate ------------------------------------------------------

OrderCellDelegate::OrderCellDelegate(const ui::ThemeValues &theme, std::function<QString(double)> money,
                                     QObject *parent)
    : ui::ThemedItemDelegate(theme, ui::ThemedItemDelegate::Mode::Grid, parent)
    , m_money(std::move(money))
{
}

void OrderCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    ui::ThemedItemDelegate::initStyleOption(option, index);
    // The text is replaced only for cells whose model reports Money and only when a formatter was
    // given; all other cells keep the base delegate's text.
    if (index.data(CellKindRole).toInt() == int(CellKind::Money) && m_money) {
        const QVariant v = index.data(Qt::DisplayRole);
        option->text = v.isNull() ? QString() : m_money(v.toDouble());
    }
}

} // namespace orders
