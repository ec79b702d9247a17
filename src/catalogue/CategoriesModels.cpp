/*
 * Builds a category tree and a read-only product list over datasets. CategoryTreeModel copies
 * every row of the categories dataset into a flat node list and links each node to its parent's
 * node by id. It serves Qt indexes whose internal id is the node's position in that list. Any
 * reset, insert, remove or change in the dataset rebuilds the whole tree inside a model reset.
 * Look-ups by category id go through a hash from id to node position. CategoryProductsModel passes
 * its source through unchanged except for renamed captions and no editability, and finds columns
 * by field name.
 */
#include "catalogue/CategoriesModels.h"

#include "data/Dataset.h"

#include <algorithm>

namespace catalogue {

CategoryTreeModel::CategoryTreeModel(data::Dataset *categories, QObject *parent)
    : QAbstractItemModel(parent)
    , m_categories(categories)
{
    // Every dataset signal rebuilds all nodes inside a model reset, because the internal ids held
    // in indexes are node positions, and a rebuild can renumber them.
    const auto changed = [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    };
    connect(categories, &data::Dataset::reset, this, changed);
    connect(categories, &data::Dataset::rowInserted, this, changed);
    connect(categories, &data::Dataset::rowRemoved, this, changed);
    connect(categories, &data::Dataset::rowChanged, this, changed);
    // Built here once as well, so the model has rows before the dataset emits anything.
    rebuild();
}

void CategoryTreeModel::rebuild()
{
    m_nodes.clear();
    m_roots.clear();
    m_byId.clear();
    data::Dataset *ds = m_categories;
    // The lists are cleared first, so a dataset that is gone (the QPointer turns null once it is
    // destroyed) or closed leaves an empty tree rather than old nodes.
    if (!ds || !ds->isOpen())
        return;
    const int idColumn = ds->fieldIndex(QStringLiteral("category_id"));
    const int parentColumn = ds->fieldIndex(QStringLiteral("parent_id"));
    const int nameColumn = ds->fieldIndex(QStringLiteral("category_name"));
    const int orderColumn = ds->fieldIndex(QStringLiteral("list_order"));
    for (int row = 0; row < ds->rowCount(); ++row) {
        Node n;
        n.id = ds->value(row, idColumn).toInt();
        n.parentId = ds->value(row, parentColumn).toInt();
        n.name = ds->value(row, nameColumn).toString();
        n.order = ds->value(row, orderColumn);
        // A duplicate id overwrites the hash entry, so look-ups by id find the later row while
        // both rows stay nodes.
        m_byId.insert(n.id, int(m_nodes.size()));
        m_nodes.append(n);
    }
    // Rows come in list order; children keep it under their parent. A
    // parent chain that loops back has no root: its first node becomes one.
    for (int i = 0; i < m_nodes.size(); ++i) {
        Node &n = m_nodes[i];
        // A category that names itself as parent, or whose parent id is not among the rows (0 for
        // top level), gets -1 here and so becomes a root.
        const int parentNode = n.parentId != n.id ? m_byId.value(n.parentId, -1) : -1;
        bool loops = false;
        // Walks up the parent chain; the step bound also ends a walk that enters a cycle not
        // passing through node i. Example: A (id 1, parent 2) and B (id 2, parent 1). A's walk
        // goes to B, then back to A, so A is a root. B's walk goes to A, then back to B, so B is a
        // root too.
        for (int p = parentNode, steps = 0; p >= 0 && !loops; p = m_byId.value(m_nodes.at(p).parentId, -1), ++steps)
            loops = p == i || steps > m_nodes.size();
        // Roots and children are appended in dataset row order, so siblings keep the order of the
        // rows.
        if (parentNode < 0 || loops) {
            m_roots.append(i);
        } else {
            n.parentNode = parentNode;
            m_nodes[parentNode].children.append(i);
        }
    }
}

// Linear search among the siblings; parent() and indexOf() use it to rebuild an index from a node
// position alone.
int CategoryTreeModel::rowInParent(int node) const
{
    const int parentNode = m_nodes.at(node).parentNode;
    const QList<int> &siblings = parentNode < 0 ? m_roots : m_nodes.at(parentNode).children;
    return int(siblings.indexOf(node));
}

QModelIndex CategoryTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column >= ColumnCount)
        return {};
    // The parent's internal id selects its children list; without a parent the roots are the
    // siblings.
    const QList<int> &siblings = parent.isValid() ? m_nodes.at(int(parent.internalId())).children : m_roots;
    if (row >= siblings.size())
        return {};
    return createIndex(row, column, quintptr(siblings.at(row)));
}

QModelIndex CategoryTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return {};
    const int parentNode = m_nodes.at(int(child.internalId())).parentNode;
    if (parentNode < 0)
        return {};
    // Parent indexes are always made in column 0.
    return createIndex(rowInParent(parentNode), 0, quintptr(parentNode));
}

int CategoryTreeModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_roots.size());
    // Only the name column carries children, so views ask for child rows only through column 0.
    if (parent.column() != 0)
        return 0;
    return int(m_nodes.at(int(parent.internalId())).children.size());
}

int CategoryTreeModel::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

QVariant CategoryTreeModel::data(const QModelIndex &index, int role) const
{
    // checkIndex rejects indexes from another model or out of range before the internal id is used
    // as a list position.
    if (!index.isValid() || !checkIndex(index))
        return {};
    const Node &n = m_nodes.at(int(index.internalId()));
    switch (role) {
    case Qt::DisplayRole:
        // The order column returns the dataset value as stored, so a null list_order shows as
        // empty.
        return index.column() == NameColumn ? QVariant(n.name) : n.order;
    case IdRole:
        return n.id;
    case ParentIdRole:
        return n.parentId;
    default:
        return {};
    }
}

QVariant CategoryTreeModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    if (section == NameColumn)
        return QStringLiteral("Category Name");
    if (section == OrderColumn)
        return QStringLiteral("Order");
    return {};
}

Qt::ItemFlags CategoryTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QModelIndex CategoryTreeModel::indexOf(int categoryId, int column) const
{
    const int node = m_byId.value(categoryId, -1);
    if (node < 0)
        return {};
    return createIndex(rowInParent(node), column, quintptr(node));
}

int CategoryTreeModel::idAt(const QModelIndex &index) const
{
    // An invalid index gives 0, which the dialogs treat as no current category.
    return index.isValid() ? m_nodes.at(int(index.internalId())).id : 0;
}

int CategoryTreeModel::parentIdOf(int categoryId) const
{
    const int node = m_byId.value(categoryId, -1);
    // An unknown id gives 0, the same as a top-level parent.
    return node < 0 ? 0 : m_nodes.at(node).parentId;
}

QString CategoryTreeModel::nameOf(int categoryId) const
{
    const int node = m_byId.value(categoryId, -1);
    return node < 0 ? QString() : m_nodes.at(node).name;
}

QList<std::pair<int, QString>> CategoryTreeModel::byName() const
{
    QList<std::pair<int, QString>> list;
    for (const Node &n : m_nodes)
        list.append({n.id, n.name});
    // stable_sort with QString's case-sensitive operator<; equal names keep dataset row order. The
    // add/remove dialog lists replacements in this order.
    std::stable_sort(list.begin(), list.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    return list;
}

QVariant CategoryProductsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant field = QIdentityProxyModel::headerData(section, orientation, role);
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return field;
    const QString name = field.toString();
    // Captions are matched against the source's field names without regard to case; other
    // orientations and roles pass through untouched.
    if (name.compare(QLatin1String("product_sku"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("SKU");
    if (name.compare(QLatin1String("product_name"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Product Name");
    if (name.compare(QLatin1String("active"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Active");
    return field;
}

Qt::ItemFlags CategoryProductsModel::flags(const QModelIndex &index) const
{
    // Every cell loses ItemIsEditable, whatever the source allows.
    return QIdentityProxyModel::flags(index) & ~Qt::ItemIsEditable;
}

int CategoryProductsModel::columnOf(const QString &field) const
{
    QAbstractItemModel *source = sourceModel();
    if (!source)
        return -1;
    for (int c = 0; c < source->columnCount(); ++c) {
        // Compares against the source's own headers, not the renamed captions; the first match
        // wins, and -1 means no source or no such field.
        if (source->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

} // namespace catalogue
