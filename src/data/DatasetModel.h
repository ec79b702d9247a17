#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

namespace data {

class Dataset;

/// The data source of a dataset (`dsCountry` for `dbCountry`): the table
/// model that grids bind to. It follows the dataset's rows and current row;
/// edits in a grid change the dataset's edit buffer, and the screen posts.
///
/// A grid calls the model from inside Qt, where no exception may pass: a
/// failed edit or post (moving to another row posts) runs through the
/// guard of the screen that shows the grid, which tells the user.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// Runs an action, reports what it threw, and says whether it succeeded.
    using Guard = std::function<bool(const std::function<void()> &)>;

    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

    /// The screen's guard; without one a failure is given to editFailed().
    void setGuard(Guard guard) { m_guard = std::move(guard); }

    Dataset *dataset() const { return m_dataset; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    int currentRow() const;

public slots:
    /// Makes a grid's row the dataset's current row.
    void setCurrentRow(int row);

signals:
    /// The dataset's current row moved (-1: none).
    void currentRowChanged(int row);
    /// An edit or post failed and no guard was set.
    void editFailed(const QString &message);

private:
    bool guarded(const std::function<void()> &action);

    QPointer<Dataset> m_dataset;
    Guard m_guard;
};

} // namespace data
