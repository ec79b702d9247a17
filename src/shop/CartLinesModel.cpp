/*
 * Presents the rows of a cart Dataset as a three-column, read-only table and relays the dataset's
 * reset, insert, remove and change signals to the matching model notifications, so attached views
 * follow every change. Each cell is read by column name through field(), so a column the query
 * lacks gives an empty value instead of an error. "Line Value" is formatted money for display but
 * the raw number for editing, while the description and the item price come through their own
 * roles.
 */
#include "shop/CartLinesModel.h"

#include "data/Dataset.h"
#include "data/Money.h"

namespace orders {

CartLinesModel::CartLinesModel(data::Dataset *cart, QObject *parent)
    : QAbstractTableModel(parent)
    , m_cart(cart)
{
    // Each about-to signal of the dataset opens a model change that its partner signal closes, so
    // the dataset must send them in pairs for the view's bookkeeping to stay consistent.
    connect(cart, &data::Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(cart, &data::Dataset::reset, this, [this] { endResetModel(); });
    connect(cart, &data::Dataset::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(cart, &data::Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(cart, &data::Dataset::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(cart, &data::Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(cart, &data::Dataset::rowChanged, this, [this](int row) {
        // A change reported for a row outside the current count emits nothing.
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
    });
}

int CartLinesModel::rowCount(const QModelIndex &parent) const
{
    // A child index, or a dataset that has been destroyed (the QPointer then reads null), gives
    // zero rows.
    return parent.isValid() || !m_cart ? 0 : m_cart->rowCount();
}

int CartLinesModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CartLinesModel::field(int row, const char *name) const
{
    // Looks the column up by name on every call, and an unknown name gives a null value. It uses
    // m_cart without a check: data() tests it first, and rowOf's loop runs zero times when
    // rowCount() is 0.
    const int column = m_cart->fieldIndex(QLatin1String(name));
    return column < 0 ? QVariant() : m_cart->value(row, column);
}

QVariant CartLinesModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index) || !m_cart)
        return QVariant();
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        switch (index.column()) {
        case QuantityColumn:
            return field(row, "quantity");
        case SkuColumn:
            return field(row, "sku");
        case LineValueColumn: {
            const QVariant value = field(row, "line_price");
            // The edit role and a null price return the stored value as it is. Display text uses
            // the formatter given to setMoneyText and falls back to data::moneyText when none was
            // set.
            if (role == Qt::EditRole || value.isNull())
                return value;
            return m_moneyText ? m_moneyText(value.toDouble()) : data::moneyText(value.toDouble());
        }
        }
        return QVariant();
    case Qt::TextAlignmentRole:
        // The lower half of each row holds the description.
        return int((index.column() == SkuColumn ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignTop);
    case DescriptionRole:
        return field(row, "description");
    case ItemPriceRole:
        return field(row, "item_price");
    }
    return QVariant();
}

QVariant CartLinesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case QuantityColumn:
        return QStringLiteral("Quantity");
    case SkuColumn:
        return QStringLiteral("SKU");
    case LineValueColumn:
        return QStringLiteral("Line Value");
    }
    return QVariant();
}

Qt::ItemFlags CartLinesModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    // ItemIsEditable is never set, so no view can edit a cell in place.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

int CartLinesModel::rowOf(const QString &sku) const
{
    // A linear scan with exact, case-sensitive string comparison, returning the first matching
    // row.
    for (int row = 0; row < rowCount(); ++row) {
        if (field(row, "sku").toString() == sku)
            return row;
    }
    return -1;
}

} // namespace orders
