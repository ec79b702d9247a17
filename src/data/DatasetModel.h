#pragma once

#include <QAbstractTableModel>
#include <QPointer>

namespace data {

class Dataset;

/// The data source of a dataset (`dsCountry` for `dbCountry`): the table
/// model that grids bind to. It follows the dataset's rows and current row;
/// edits in a grid change the dataset's edit buffer, and the screen posts.
class DatasetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    explicit DatasetModel(Dataset *dataset, QObject *parent = nullptr);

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

private:
    QPointer<Dataset> m_dataset;
};

} // namespace data
