/*
 * Makes a Dataset readable and editable as a flat Qt table model. The constructor forwards the
 * dataset's reset, insert, remove and change signals to the model's begin/end notifications, so
 * views follow the rows the dataset holds. Reads go straight to Dataset::value(row, column). Edits
 * first make the grid's row the dataset's current row, then set one field of its edit buffer.
 * Every call that may throw DataError runs through guarded(), so no exception leaves the model
 * into Qt.
 */
#include "data/DatasetModel.h"

#include "data/Dataset.h"

namespace data {

DatasetModel::DatasetModel(Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
{
    // Strips the first listed prefix that is followed by an upper-case letter: "dbCountry" gives
    // "dsCountry", while "dbx" or a bare "db" keep the whole name ("dsdbx", "dsdb").
    const QString base = dataset->name();
    QString stem = base;
    for (const char *prefix : {"db", "qry", "Qry", "tbl"}) {
        const QString p = QString::fromLatin1(prefix);
        if (base.startsWith(p) && base.size() > p.size() && base.at(p.size()).isUpper()) {
            stem = base.mid(p.size());
            break;
        }
    }
    setObjectName(QStringLiteral("ds") + stem);

    connect(dataset, &Dataset::aboutToReset, this, [this] { beginResetModel(); });
    connect(dataset, &Dataset::reset, this, [this] { endResetModel(); });
    // Each begin here is closed by the matching done signal, so the dataset must emit its aboutTo…
    // signal before it changes its rows and the done signal after.
    connect(dataset, &Dataset::aboutToInsertRow, this, [this](int row) { beginInsertRows({}, row, row); });
    connect(dataset, &Dataset::rowInserted, this, [this] { endInsertRows(); });
    connect(dataset, &Dataset::aboutToRemoveRow, this, [this](int row) { beginRemoveRows({}, row, row); });
    connect(dataset, &Dataset::rowRemoved, this, [this] { endRemoveRows(); });
    connect(dataset, &Dataset::rowChanged, this, [this](int row) {
        // Skips rows outside the model and a dataset without fields, where index(row,
        // columnCount() - 1) would be invalid.
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(dataset, &Dataset::currentRowChanged, this, &DatasetModel::currentRowChanged);
}

int DatasetModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: a valid parent has no children, and a deleted dataset (the QPointer is then
    // null) shows no rows.
    return parent.isValid() || !m_dataset ? 0 : m_dataset->rowCount();
}

int DatasetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_dataset ? 0 : m_dataset->fieldCount();
}

QVariant DatasetModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index) || !m_dataset)
        return QVariant();
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    const QVariant v = m_dataset->value(index.row(), index.column());
    // Only display hides byte arrays; the edit role still returns them.
    if (role == Qt::DisplayRole && v.metaType().id() == QMetaType::QByteArray)
        return QVariant();  // large objects are shown by their own widgets
    return v;
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_dataset)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_dataset->fieldCount() ? QVariant(m_dataset->fieldName(section)) : QVariant();
    // The vertical header numbers rows from 1.
    return section + 1;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index) || !m_dataset)
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    // Read-only is checked on every call, so changing it on the dataset takes effect without a
    // reset.
    if (!m_dataset->isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DatasetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !checkIndex(index) || !m_dataset
        || m_dataset->isReadOnly())
        return false;
    return guarded([&] {
        // Moving only when needed matters because navigation while editing posts first; setValue
        // then starts an edit when the dataset is browsing.
        if (m_dataset->recNo() != index.row())
            m_dataset->setRecNo(index.row());
        m_dataset->setValue(m_dataset->fieldName(index.column()), value);
    });
}

bool DatasetModel::guarded(const std::function<void()> &action)
{
    // With a guard set, the guard alone reports and decides the result; without one, only
    // DataError is caught and turned into editFailed.
    if (m_guard)
        return m_guard(action);
    try {
        action();
        return true;
    } catch (const DataError &e) {
        emit editFailed(e.message());
        return false;
    }
}

int DatasetModel::currentRow() const
{
    return m_dataset ? m_dataset->recNo() : -1;
}

void DatasetModel::setCurrentRow(int row)
{
    // Returning early on the current row avoids a move that would post a pending edit.
    if (!m_dataset || row == m_dataset->recNo())
        return;
    guarded([&] { m_dataset->setRecNo(row); });
}

} // namespace data
