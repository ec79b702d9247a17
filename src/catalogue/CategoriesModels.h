#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIdentityProxyModel>
#include <QList>
#include <QPointer>
#include <QString>

namespace data {
class Dataset;
}

namespace catalogue {

/// The region's category tree over the categories dataset: a category
/// hangs under its parent, and one whose parent is not in the region (top
/// level, parent 0) at the root. Columns "Category Name" and "Order".
class CategoryTreeModel : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Column { NameColumn, OrderColumn, ColumnCount };
    static constexpr int IdRole = Qt::UserRole;
    static constexpr int ParentIdRole = Qt::UserRole + 1;

    explicit CategoryTreeModel(data::Dataset *categories, QObject *parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// The node of a category; invalid when the tree has none.
    QModelIndex indexOf(int categoryId, int column = NameColumn) const;
    int idAt(const QModelIndex &index) const;
    int parentIdOf(int categoryId) const;
    QString nameOf(int categoryId) const;
    /// The region's categories by name, for the look-up boxes.
    QList<std::pair<int, QString>> byName() const;

private:
    struct Node {
        int id = 0;
        int parentId = 0;
        QString name;
        QVariant order;
        int parentNode = -1;  ///< index in m_nodes; -1 at the root
        QList<int> children;
    };

    void rebuild();
    int rowInParent(int node) const;

    QPointer<data::Dataset> m_categories;
    QList<Node> m_nodes;
    QList<int> m_roots;
    QHash<int, int> m_byId;
};

/// The product list as the tab shows it: "SKU" and "Product Name" captions,
/// nothing editable.
class CategoryProductsModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    int columnOf(const QString &field) const;
};

} // namespace catalogue
