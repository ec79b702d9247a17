/*
 * Two flat Qt table models back the stock dialog's grids: one over internal-warehouse rows and one
 * over outside-warehouse rows. Each keeps its own list, which setRows replaces whole inside a
 * model reset. data() serves the same value for the display and edit roles. setData accepts only
 * the editable columns. Internal edits go through edit() into applyStockEdit, which keeps new
 * stock and difference in step. Outside edits pass through typedStock. The caller reads the edited
 * lists back through rows() when saving.
 */
#include "catalogue/ReservationModels.h"

namespace catalogue {

namespace {

// Both models are flat, so an index counts only when it belongs to this very model and has no
// valid parent. This helper does not check the row against the list.
bool validIndex(const QAbstractItemModel &model, const QModelIndex &index)
{
    return index.isValid() && index.model() == &model && !index.parent().isValid();
}

} // namespace

ReservationsModel::ReservationsModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void ReservationsModel::setRows(const QList<InternalStockRow> &rows)
{
    // The whole list is swapped at once, so a reset is signalled rather than row inserts or
    // removals.
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

void ReservationsModel::edit(int row, StockEdit edit, const QString &typed)
{
    // A row number outside the list is ignored without a signal.
    if (row < 0 || row >= m_rows.size())
        return;
    applyStockEdit(m_rows[row], edit, typed);
    // applyStockEdit may rewrite both new stock and difference, whichever one was edited, so the
    // signal covers the range from NewStock to Difference.
    emit dataChanged(index(row, NewStock), index(row, Difference), {Qt::DisplayRole, Qt::EditRole});
}

int ReservationsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ReservationsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ReservationsModel::data(const QModelIndex &index, int role) const
{
    // validIndex does not bound the row, so the row is also compared with the list size before
    // at() is used.
    if (!validIndex(*this, index) || index.row() >= m_rows.size())
        return {};
    const InternalStockRow &row = m_rows.at(index.row());
    // Published answers only the check-state role, so it shows a box and no text.
    if (index.column() == Published)
        return role == Qt::CheckStateRole ? QVariant(row.published ? Qt::Checked : Qt::Unchecked) : QVariant();
    // Every numeric column aligns right. Region keeps the default alignment.
    if (role == Qt::TextAlignmentRole && index.column() != Region)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    switch (index.column()) {
    case Region:
        return row.countryName;
    case CurrentStock:
        return row.oldStock;
    case NewStock:
        return row.newStock;
    case Difference:
        return row.difference;
    default:
        return {};
    }
}

QVariant ReservationsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case Published:
        return QStringLiteral("Published");
    case Region:
        return QStringLiteral("Region");
    case CurrentStock:
        return QStringLiteral("Current Stock");
    case NewStock:
        return QStringLiteral("NewStock");
    case Difference:
        return QStringLiteral("Difference");
    default:
        return {};
    }
}

Qt::ItemFlags ReservationsModel::flags(const QModelIndex &index) const
{
    if (!validIndex(*this, index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Published)
        flags |= Qt::ItemIsUserCheckable;  // shown as a check box, never changed here
    // Current stock stays read-only, since it is the value stored when the dialog opened.
    if (index.column() == NewStock || index.column() == Difference)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ReservationsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!validIndex(*this, index) || role != Qt::EditRole)
        return false;
    // The value is taken as text, so a number and typed text go through the same parse.
    if (index.column() == NewStock)
        edit(index.row(), StockEdit::NewStockTyped, value.toString());
    else if (index.column() == Difference)
        edit(index.row(), StockEdit::DifferenceTyped, value.toString());
    else
        return false;
    // True is returned even when the stored value differs from the typed one. Typing "-5" in
    // NewStock leaves 0.
    return true;
}

ExternalStockModel::ExternalStockModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void ExternalStockModel::setRows(const QList<ExternalStockRow> &rows)
{
    beginResetModel();
    m_rows = rows;
    endResetModel();
}

int ExternalStockModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ExternalStockModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ExternalStockModel::data(const QModelIndex &index, int role) const
{
    if (!validIndex(*this, index) || index.row() >= m_rows.size())
        return {};
    const ExternalStockRow &row = m_rows.at(index.row());
    if (role == Qt::TextAlignmentRole && index.column() == Stock)
        return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    // Any column other than Region yields the stock, which with two columns is Stock.
    return index.column() == Region ? QVariant(row.region) : QVariant(row.stock);
}

QVariant ExternalStockModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section == Region)
        return QStringLiteral("Region");
    if (section == Stock)
        return QStringLiteral("Stock");
    return {};
}

Qt::ItemFlags ExternalStockModel::flags(const QModelIndex &index) const
{
    if (!validIndex(*this, index))
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == Stock)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ExternalStockModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!validIndex(*this, index) || role != Qt::EditRole || index.column() != Stock)
        return false;
    // typedStock turns empty or unreadable text into 0 and raises negatives to 0, so "-3" is
    // stored as 0. originalStock is left alone, so apply() can still work out the change.
    m_rows[index.row()].stock = typedStock(value.toString());
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    return true;
}

} // namespace catalogue
