/*
 * Qt models and an editor delegate for the users screen, each a thin view over a dataset with the
 * writing left to callbacks the screen installs. UserGridModel mirrors the rows of a DatasetModel
 * one to one, maps its fixed column list onto dataset fields by name, and turns status, home
 * region and role into display texts; whether a cell is editable and how an edit is stored are
 * decided by its Editable and Write callbacks. AddressFieldsModel turns the current record of one
 * dataset on its side, one model row per address field. RegionRightsModel keeps a name-sorted copy
 * of one user's region rights and hands each tick to its Change callback, expecting the screen to
 * push the stored rights back through setRights. UserEditDelegate chooses a pick list, a number
 * box or a width-limited line edit by field name.
 */
#include "admin/UsersModels.h"

#include "data/Dataset.h"
#include "data/DatasetModel.h"
#include "ui/common/LimitedEditors.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>
#include <limits>

namespace admin {

namespace {
// The role is stored in the "function" column; columns() and data() share this name, so the role
// column's display text comes from roleDescription.
const QString roleField = QStringLiteral("function");
const QString regionField = QStringLiteral("country_id");
}

// --- UserGridModel -----------------------------------------------------------

UserGridModel::UserGridModel(data::DatasetModel *source, QObject *parent)
    : QAbstractTableModel(parent)
    , m_source(source)
    , m_columns(columns())
{
    // Grid rows are the source's rows with the same numbers, so forwarding each begin/end pair
    // keeps attached views in step; the parent index is dropped because both models are flat.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this](const QModelIndex &, int first, int last) { beginInsertRows({}, first, last); });
    connect(source, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex &, int first, int last) { beginRemoveRows({}, first, last); });
    connect(source, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    // The source's columns are not the grid's columns, so a change is widened to every grid column
    // of the affected rows; ranges past the current row count are not passed on.
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                if (topLeft.row() < rowCount() && bottomRight.row() < rowCount())
                    emit dataChanged(index(topLeft.row(), 0), index(bottomRight.row(), columnCount() - 1));
            });
}

// The order here is the grid's column order; field is the dataset column read for it and caption
// the header text, which setCaption may replace later.
QList<UserGridModel::Column> UserGridModel::columns()
{
    return {
        {QStringLiteral("UserViewusername"), QStringLiteral("username"), QStringLiteral("Login name")},
        {QStringLiteral("UserViewname"), QStringLiteral("name"), QStringLiteral("Full Name")},
        {QStringLiteral("UserViewblock"), QStringLiteral("block"), QStringLiteral("Status")},
        {QStringLiteral("UserViewcountry_id"), regionField, QStringLiteral("Default Region")},
        {QStringLiteral("UserViewemail"), QStringLiteral("email"), QStringLiteral("email")},
        {QStringLiteral("UserViewusertype"), roleField, QStringLiteral("Usertype")},
        {QStringLiteral("UserViewlastvisitDate"), QStringLiteral("lastvisitDate"), QStringLiteral("lastvisitDate")},
        {QStringLiteral("UserViewregisterDate"), QStringLiteral("registerDate"), QStringLiteral("registerDate")},
        {QStringLiteral("UserViewID"), QStringLiteral("id"), QStringLiteral("ID")},
        {QStringLiteral("UserViewColumn1"), QStringLiteral("catagory_id"), QStringLiteral("Top Category")},
    };
}

// Returns the first column showing the field, or -1 when the grid does not show it.
int UserGridModel::columnOf(const QString &field) const
{
    for (int c = 0; c < m_columns.size(); ++c) {
        if (m_columns.at(c).field == field)
            return c;
    }
    return -1;
}

// A column outside the list gives an empty field name.
QString UserGridModel::fieldOf(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).field : QString();
}

// m_source is a QPointer, so once the DatasetModel is gone this gives nullptr and data() returns
// empty values.
data::Dataset *UserGridModel::dataset() const
{
    return m_source ? m_source->dataset() : nullptr;
}

// Only the region column shows these names, so only that column is signalled; an id with no entry
// keeps showing the raw id.
void UserGridModel::setRegionNames(const QList<std::pair<int, QString>> &names)
{
    m_regionNames = names;
    const int column = columnOf(regionField);
    if (rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

// A field the grid does not show is ignored.
void UserGridModel::setCaption(const QString &field, const QString &caption)
{
    const int column = columnOf(field);
    if (column < 0)
        return;
    m_columns[column].caption = caption;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

// Row count is the source's; zero once the source has been deleted.
int UserGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_source ? 0 : m_source->rowCount();
}

int UserGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

// EditRole returns the stored value unchanged, which is what editors load and what setData
// compares against; DisplayRole translates three fields, e.g. block 1 shows "Blocked" and block 0
// shows nothing.
QVariant UserGridModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    data::Dataset *ds = dataset();
    if (!ds)
        return QVariant();
    const QString field = fieldOf(index.column());
    // The dataset column is looked up by field name each time, because grid and dataset order
    // their columns differently.
    const int column = ds->fieldIndex(field);
    if (column < 0)
        return QVariant();
    const QVariant value = ds->value(index.row(), column);
    if (role == Qt::EditRole)
        return value;
    if (field == QLatin1String("block"))
        return value.toInt() != 0 ? QStringLiteral("Blocked") : QString();
    // A region id is matched against the names given by setRegionNames; e.g. with only 3 listed, a
    // stored 7 shows as 7.
    if (field == regionField) {
        for (const auto &entry : m_regionNames) {
            if (entry.first == value.toInt())
                return entry.second;
        }
        return value;
    }
    if (field == roleField)
        return value.isNull() ? QVariant() : QVariant(roleDescription(value.toString()));
    return value;
}

// Vertical headers are 1-based row numbers.
QVariant UserGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section).caption) : QVariant();
    return section + 1;
}

// Editability is asked per row and field of the screen's callback; with no callback installed no
// cell is editable.
Qt::ItemFlags UserGridModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (m_editable && m_editable(index.row(), fieldOf(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

// Flags are checked again so a direct call cannot write a cell the callback refuses; an unchanged
// value reports success without calling the write callback, and the model itself never changes the
// dataset.
bool UserGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) || !m_write
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    if (data(index, Qt::EditRole) == value)
        return true;  // nothing changed: nothing to write
    return m_write(index.row(), fieldOf(index.column()), value);
}

// --- AddressFieldsModel ------------------------------------------------------

AddressFieldsModel::AddressFieldsModel(data::Dataset *dataset, QObject *parent)
    : QAbstractTableModel(parent)
    , m_dataset(dataset)
{
    // The grid shows one row of the dataset; any change of it starts over.
    connect(dataset, &data::Dataset::aboutToReset, this, [this] { beginResetModel(); });
    // Model rows are fields, not dataset rows, so inserting or removing a dataset row can change
    // which record is current and the whole model is reset.
    connect(dataset, &data::Dataset::reset, this, [this] { endResetModel(); });
    connect(dataset, &data::Dataset::aboutToInsertRow, this, [this] { beginResetModel(); });
    connect(dataset, &data::Dataset::rowInserted, this, [this] { endResetModel(); });
    connect(dataset, &data::Dataset::aboutToRemoveRow, this, [this] { beginResetModel(); });
    connect(dataset, &data::Dataset::rowRemoved, this, [this] { endResetModel(); });
    // A changed record or dataset state refreshes every field row of the single column.
    const auto changed = [this] {
        if (rowCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    };
    connect(dataset, &data::Dataset::rowChanged, this, changed);
    connect(dataset, &data::Dataset::stateChanged, this, changed);
}

// The order of this list is the row order of the address grid; the caption becomes the vertical
// header.
QList<AddressFieldsModel::Field> AddressFieldsModel::fields()
{
    return {
        {QStringLiteral("company"), QStringLiteral("Company")},
        {QStringLiteral("title"), QStringLiteral("Title")},
        {QStringLiteral("last_name"), QStringLiteral("Last name")},
        {QStringLiteral("first_name"), QStringLiteral("First name")},
        {QStringLiteral("middle_name"), QStringLiteral("Middle name")},
        {QStringLiteral("phone_1"), QStringLiteral("phone_1")},
        {QStringLiteral("phone_2"), QStringLiteral("phone_2")},
        {QStringLiteral("fax"), QStringLiteral("fax")},
        {QStringLiteral("address_1"), QStringLiteral("address_1")},
        {QStringLiteral("address_2"), QStringLiteral("address_2")},
        {QStringLiteral("city"), QStringLiteral("City")},
        {QStringLiteral("country"), QStringLiteral("Country")},
        {QStringLiteral("zip"), QStringLiteral("zip")},
        {QStringLiteral("user_email"), QStringLiteral("user_email")},
    };
}

QString AddressFieldsModel::fieldOf(int row) const
{
    // Built once on first use; fields() returns a fixed list, so the cached copy stays equal to
    // it.
    static const QList<Field> all = fields();
    return row >= 0 && row < all.size() ? all.at(row).field : QString();
}

void AddressFieldsModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

// No dataset, a closed one or no current record (recNo below 0) gives zero rows, so the grid shows
// nothing.
bool AddressFieldsModel::hasRow() const
{
    return m_dataset && m_dataset->isOpen() && m_dataset->recNo() >= 0;
}

int AddressFieldsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !hasRow() ? 0 : int(fields().size());
}

int AddressFieldsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

// Reads the field from the dataset's current record; a field the dataset lacks shows empty.
QVariant AddressFieldsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) || (role != Qt::DisplayRole && role != Qt::EditRole)
        || !hasRow())
        return QVariant();
    const QString field = fieldOf(index.row());
    return m_dataset->hasField(field) ? m_dataset->value(field) : QVariant();
}

// The field captions go on the vertical header; the single column gets an empty horizontal
// caption.
QVariant AddressFieldsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical) {
        const QList<Field> all = fields();
        return section >= 0 && section < all.size() ? QVariant(all.at(section).caption) : QVariant();
    }
    return QString();
}

// m_readOnly starts true, so nothing is editable until the screen calls setReadOnly(false).
Qt::ItemFlags AddressFieldsModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (!m_readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

// As in the users grid, an unchanged value returns true without writing; the write callback
// receives the field name of the row.
bool AddressFieldsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid) || m_readOnly || !m_write)
        return false;
    if (data(index, Qt::EditRole) == value)
        return true;
    return m_write(fieldOf(index.row()), value);
}

// --- RegionRightsModel -------------------------------------------------------

RegionRightsModel::RegionRightsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Rows are shown by locale-aware name; the stable sort keeps the incoming order for equal names.
void RegionRightsModel::setRights(const QList<RegionRight> &rows)
{
    QList<RegionRight> sorted = rows;
    std::stable_sort(sorted.begin(), sorted.end(), [](const RegionRight &a, const RegionRight &b) {
        return QString::localeAwareCompare(a.name, b.name) < 0;
    });
    // When the same regions come back in the same order, e.g. after setRegionRight returns the
    // stored rights, only the Shop and View columns are signalled and the view keeps its selection
    // and scroll position; any other list resets the model.
    bool sameRegions = sorted.size() == m_rows.size();
    for (int i = 0; sameRegions && i < sorted.size(); ++i)
        sameRegions = sorted.at(i).regionId == m_rows.at(i).regionId && sorted.at(i).name == m_rows.at(i).name;
    if (!sameRegions) {
        beginResetModel();
        m_rows = sorted;
        endResetModel();
        return;
    }
    m_rows = sorted;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, ShopColumn), index(rowCount() - 1, ViewColumn));
}

// Switching read-only changes the check flags of every cell, so the whole table is signalled.
void RegionRightsModel::setReadOnly(bool readOnly)
{
    if (m_readOnly == readOnly)
        return;
    m_readOnly = readOnly;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Linear search; -1 when the region is not listed.
int RegionRightsModel::rowOf(int regionId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).regionId == regionId)
            return i;
    }
    return -1;
}

int RegionRightsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int RegionRightsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 3;
}

// The region column answers text roles only; the Shop and View columns answer only CheckStateRole.
QVariant RegionRightsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return QVariant();
    const RegionRight &row = m_rows.at(index.row());
    if (index.column() == RegionColumn)
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(row.name) : QVariant();
    if (role != Qt::CheckStateRole)
        return QVariant();
    const bool on = index.column() == ShopColumn ? row.shop : row.view;
    return on ? Qt::Checked : Qt::Unchecked;
}

QVariant RegionRightsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case ShopColumn: return QStringLiteral("Shop");
    case ViewColumn: return QStringLiteral("View Only");
    case RegionColumn: return QStringLiteral("Region");
    default: return QVariant();
    }
}

// Only the two right columns are checkable, and only while not read-only.
Qt::ItemFlags RegionRightsModel::flags(const QModelIndex &index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    if (index.column() != RegionColumn && !m_readOnly)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

// m_rows is not changed here: the tick appears only when the screen calls setRights with what was
// stored, and true is returned as soon as the change is handed on.
bool RegionRightsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::CheckStateRole || !checkIndex(index, CheckIndexOption::IndexIsValid)
        || index.column() == RegionColumn || m_readOnly || !m_change)
        return false;
    // Only Qt::Checked (2) counts as ticked; a partially checked value counts as cleared.
    const bool on = value.toInt() == Qt::Checked;
    const RegionRightKind kind = index.column() == ShopColumn ? RegionRightKind::Shop : RegionRightKind::ViewOnly;
    m_change(m_rows.at(index.row()).regionId, kind, on);  // the screen puts the stored rights back
    return true;
}

// --- UserEditDelegate --------------------------------------------------------

UserEditDelegate::UserEditDelegate(const ui::ThemeValues &theme, data::Dataset *dataset, FieldOf fieldOf,
                                   QObject *parent)
    : ui::ThemedItemDelegate(theme, ui::ThemedItemDelegate::Mode::Grid, parent)
    , m_dataset(dataset)
    , m_fieldOf(std::move(fieldOf))
{
}

// A second call for the same field replaces its list.
void UserEditDelegate::setChoices(const QString &field, const QList<std::pair<QVariant, QString>> &choices)
{
    m_choices.insert(field, choices);
}

// The field comes from the FieldOf callback, which lets one delegate serve grids whose fields sit
// in columns or in rows.
QWidget *UserEditDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const QString field = m_fieldOf(index);
    if (m_choices.contains(field)) {
        auto *combo = new QComboBox(parent);
        combo->setObjectName(QStringLiteral("editor_") + field);
        combo->setMaxVisibleItems(10);
        // A list, not a menu-like popup (which some styles use and which
        // shows every entry at once), so the ten rows hold.
        combo->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
        for (const auto &choice : m_choices.value(field))
            combo->addItem(choice.second, choice.first);
        // A choice is stored as soon as the list closes on it.
        connect(combo, &QComboBox::activated, this, [this, combo] {
            auto *self = const_cast<UserEditDelegate *>(this);
            emit self->commitData(combo);
            emit self->closeEditor(combo);
        });
        return combo;
    }
    // A number box from 0 to the largest int, without arrows or group separators, so 1234 is shown
    // and typed as 1234.
    if (field == QLatin1String("catagory_id")) {
        // Whole numbers the column can hold, nothing else.
        auto *spin = new QSpinBox(parent);
        spin->setObjectName(QStringLiteral("editor_") + field);
        spin->setRange(0, std::numeric_limits<int>::max());
        spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
        spin->setGroupSeparatorShown(false);
        return spin;
    }
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QStringLiteral("editor_") + field);
    // Text length is limited to the dataset's column width when one is known and above zero.
    if (m_dataset) {
        const int width = m_dataset->columnWidth(field);
        if (width > 0)
            ui::limitCharacters(edit, width);
    }
    return edit;
}

// When the stored value is not among the choices the combo's current entry is left as it is.
void UserEditDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int at = combo->findData(index.data(Qt::EditRole));
        if (at >= 0)
            combo->setCurrentIndex(at);
        return;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        spin->setValue(index.data(Qt::EditRole).toInt());
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        edit->setText(index.data(Qt::EditRole).toString());
        return;
    }
    ui::ThemedItemDelegate::setEditorData(editor, index);
}

// The combo hands its current choice to the model, whose setData skips an unchanged value.
void UserEditDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (combo->currentIndex() >= 0)
            model->setData(index, combo->currentData(), Qt::EditRole);
        return;
    }
    if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
        // interpretText takes in typed text not yet parsed, and only a number differing from the
        // stored one is written.
        spin->interpretText();
        if (spin->value() != index.data(Qt::EditRole).toInt())
            model->setData(index, spin->value(), Qt::EditRole);
        return;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // Only text the user has changed is written, so opening and leaving an editor writes
        // nothing.
        if (edit->isModified())
            model->setData(index, edit->text(), Qt::EditRole);
        return;
    }
    ui::ThemedItemDelegate::setModelData(editor, model, index);
}

} // namespace admin
