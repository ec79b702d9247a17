#pragma once

#include "catalogue/CustomerLogic.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>

#include <functional>

namespace data {
class Dataset;
}

namespace catalogue {

/// The parameters grid: one row per column of the current parameters row,
/// its caption in the row header, its value in the one column. Edits go to
/// the dataset's edit buffer; the screen posts. While `detached`, it shows
/// an empty, read-only row (a region without parameters).
class ParametersModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    /// Reads the pictures of one parameters row by column name.
    using PictureReader = std::function<QHash<QString, QByteArray>(int id)>;

    ParametersModel(data::Dataset *parameters, PictureReader readPictures, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    /// Shows the dataset's current row, or an empty read-only row.
    void setDetached(bool detached);
    bool isDetached() const { return m_detached; }
    /// The id of the row shown; 0 when none.
    int shownId() const;
    /// Reads the pictures of the row shown again.
    void reloadPictures();

    int rowOf(const QString &column) const;
    const ParameterRow &rowAt(int row) const;

private:
    void follow();

    QPointer<data::Dataset> m_parameters;
    PictureReader m_readPictures;
    bool m_detached = false;
    int m_picturesOf = -1;
    QHash<QString, QPixmap> m_pictures;
};

/// Editors of the parameters grid: a line limited to its column, the list
/// captions, a number editor for the amounts.
class ParameterDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    ParameterDelegate(data::Dataset *parameters, QObject *parent = nullptr);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    QPointer<data::Dataset> m_parameters;
};

/// The region grid over the regions' data source: ordered by
/// `wardex_region` descending, the id read-only.
class RegionGridModel : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    explicit RegionGridModel(QAbstractItemModel *regions, QObject *parent = nullptr);

    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// Column of a field of the regions; -1 when none.
    int columnOf(const QString &field) const;

protected:
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;
};

/// Region names no longer than their column.
class RegionNameDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    RegionNameDelegate(int width, QObject *parent = nullptr);
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int m_width;
};

} // namespace catalogue
