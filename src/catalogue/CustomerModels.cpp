/*
 * Gives item views a grid over a parameters dataset and a sorted view over regions, with editors
 * for both. ParametersModel turns the dataset's current row into one grid row per entry of
 * parameterRows(). It reads values from the dataset and sends edits back through setValue.
 * follow() reruns on each dataset change signal; it rereads decoded pictures only when the shown
 * id changes, then repaints the whole value column. ParameterDelegate builds a combo box, spin box
 * or line for each row's editor kind and writes back only values the user changed, while
 * RegionGridModel sorts regions by wardex_region descending and keeps country_id read-only.
 */
#include "catalogue/CustomerModels.h"

#include "data/Dataset.h"
#include "ui/common/LimitedEditors.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QSize>

#include <limits>

namespace catalogue {

namespace {

// Column whose integer value is the shown row's id; shownId reads it, and 0 there counts as no row
// shown.
const QString idColumn = QStringLiteral("ID");
// Dynamic property on a spin-box editor holding the amount it showed after setEditorData, compared
// again in setModelData.
const char *const shownAmountProperty = "shownAmount";

} // namespace

ParametersModel::ParametersModel(data::Dataset *parameters, PictureReader readPictures, QObject *parent)
    : QAbstractTableModel(parent)
    , m_parameters(parameters)
    , m_readPictures(std::move(readPictures))
{
    // Any reset, change of current row, row edit or state change reruns follow(), so pictures and
    // the whole value column track the dataset.
    const auto changed = [this] { follow(); };
    connect(parameters, &data::Dataset::reset, this, changed);
    connect(parameters, &data::Dataset::currentRowChanged, this, changed);
    connect(parameters, &data::Dataset::rowChanged, this, changed);
    connect(parameters, &data::Dataset::stateChanged, this, changed);
}

int ParametersModel::rowCount(const QModelIndex &parent) const
{
    // Flat table: a valid parent has no children, and the row count is the fixed parameterRows()
    // list, whatever the dataset holds.
    return parent.isValid() ? 0 : int(parameterRows().size());
}

int ParametersModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

const ParameterRow &ParametersModel::rowAt(int row) const
{
    // No bounds check of its own; at() needs a row within rowCount, which data, flags and
    // headerData check first.
    return parameterRows().at(row);
}

// Linear search by column name, returning the grid row that shows that column.
int ParametersModel::rowOf(const QString &column) const
{
    const QList<ParameterRow> &rows = parameterRows();
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).column == column)
            return i;
    }
    return -1;
}

int ParametersModel::shownId() const
{
    // 0 covers each empty case: detached, dataset gone (the QPointer cleared), dataset closed, or
    // a negative recNo(). data, flags and follow test this before reading values.
    if (m_detached || !m_parameters || !m_parameters->isOpen() || m_parameters->recNo() < 0)
        return 0;
    return m_parameters->value(idColumn).toInt();
}

QVariant ParametersModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return QVariant();
    const ParameterRow &row = rowAt(index.row());
    // Tooltips and row heights come from the row description alone, so they show even with no row
    // shown; a height of 24 gives QSize(24, 24).
    if (role == Qt::ToolTipRole)
        return row.hint.isEmpty() ? QVariant() : QVariant(row.hint);
    if (role == Qt::SizeHintRole && row.height > 0)
        return QSize(row.height, row.height);
    // Past here values need a shown row; with none, every role below yields an invalid variant and
    // the cell stays blank.
    if (shownId() == 0)
        return QVariant();
    // Picture rows give only a decoration from the cache follow() fills; they have no display or
    // edit value.
    if (row.editor == ParameterEditor::Picture) {
        if (role == Qt::DecorationRole) {
            const QPixmap picture = m_pictures.value(row.column);
            return picture.isNull() ? QVariant() : QVariant(picture);
        }
        return QVariant();
    }
    const QVariant value = m_parameters->value(row.column);
    if (role == Qt::EditRole)
        return value;
    if (role != Qt::DisplayRole)
        return QVariant();
    // List rows store a letter, and the display shows its caption; EditRole above keeps the raw
    // letter for the delegate's findData.
    if (row.editor == ParameterEditor::List)
        return choiceCaption(row, value);
    return value;
}

QVariant ParametersModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal)
        return role == Qt::DisplayRole && section == 0 ? QVariant(QStringLiteral("Value")) : QVariant();
    if (section < 0 || section >= rowCount())
        return QVariant();
    const ParameterRow &row = rowAt(section);
    if (role == Qt::DisplayRole)
        return row.caption;
    if (role == Qt::ToolTipRole && !row.hint.isEmpty())
        return row.hint;
    return QVariant();
}

Qt::ItemFlags ParametersModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const ParameterEditor editor = rowAt(index.row()).editor;
    // Editable only with a shown row, an editor kind that takes input and a dataset that is not
    // read-only.
    if (shownId() != 0 && editor != ParameterEditor::ReadOnly && editor != ParameterEditor::Picture
        && !m_parameters->isReadOnly())
        f |= Qt::ItemIsEditable;
    return f;
}

bool ParametersModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Going through flags() makes every refusal rule (detached, no row, read-only, picture) apply
    // to direct calls of setData as well.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const ParameterRow &row = rowAt(index.row());
    QVariant stored;
    switch (row.editor) {
    case ParameterEditor::List: {
        const QString letter = choiceLetter(row, value);
        if (letter.isEmpty())
            return false;  // the list stores only its own letters
        stored = letter;
        break;
    }
    case ParameterEditor::Calculator: {
        bool ok = false;
        // A value that does not convert, such as "abc", is refused; 75.125 is stored as the double
        // 75.125.
        const double amount = value.toDouble(&ok);
        if (!ok)
            return false;
        stored = amount;
        break;
    }
    default:
        if (row.column == QLatin1String("IdNr")) {
            // A number column: empty clears it, anything else must read as one.
            const QString text = value.toString().trimmed();
            if (text.isEmpty()) {
                // A typed null double, so the column is cleared instead of being set to a string.
                stored = QVariant(QMetaType(QMetaType::Double));
            } else {
                bool ok = false;
                // The C locale matches the delegate's validator and formatting, so "12.5" parses
                // whatever the user's locale is, while "12,5" fails and the edit is refused.
                const double number = QLocale::c().toDouble(text, &ok);
                if (!ok)
                    return false;
                stored = number;
            }
        } else {
            stored = value.toString();
        }
    }
    // The value goes only to the dataset's edit buffer; dataChanged repaints this one cell.
    m_parameters->setValue(row.column, stored);
    emit dataChanged(index, index);
    return true;
}

void ParametersModel::setDetached(bool detached)
{
    if (m_detached == detached)
        return;
    m_detached = detached;
    follow();
}

void ParametersModel::reloadPictures()
{
    // Clearing the remembered id makes follow() see a change and call the reader again for the
    // same row.
    m_picturesOf = -1;
    follow();
}

void ParametersModel::follow()
{
    const int id = shownId();
    // Pictures are reread only when the shown id changes; other signals just repaint. A change to
    // 0 empties the cache without calling the reader.
    if (id != m_picturesOf) {
        m_picturesOf = id;
        m_pictures.clear();
        if (id != 0 && m_readPictures) {
            const QHash<QString, QByteArray> bytes = m_readPictures(id);
            for (auto it = bytes.cbegin(); it != bytes.cend(); ++it) {
                QPixmap picture;
                // Empty or undecodable bytes leave that column with no picture, which data() shows
                // as no decoration.
                if (!it.value().isEmpty() && picture.loadFromData(it.value()))
                    m_pictures.insert(it.key(), picture);
            }
        }
    }
    // Repaints every row, since a signal may have changed any column of the current row.
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

ParameterDelegate::ParameterDelegate(data::Dataset *parameters, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_parameters(parameters)
{
}

QWidget *ParameterDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    // The editor kind comes from the row description with the same index the model uses.
    const ParameterRow &row = parameterRows().at(index.row());
    switch (row.editor) {
    case ParameterEditor::List: {
        auto *box = new QComboBox(parent);
        box->setObjectName(QStringLiteral("ListEditor"));
        for (const ParameterChoice &c : row.choices)
            box->addItem(c.caption, c.stored);
        return box;
    }
    case ParameterEditor::Calculator: {
        auto *amount = new QDoubleSpinBox(parent);
        amount->setObjectName(QStringLiteral("CalcEditor"));
        amount->setDecimals(2);
        // Two decimals, no arrow buttons, and a range of plus or minus one billion; larger stored
        // amounts are clamped when shown.
        amount->setRange(-1e9, 1e9);
        amount->setButtonSymbols(QAbstractSpinBox::NoButtons);
        return amount;
    }
    case ParameterEditor::Text: {
        auto *line = new QLineEdit(parent);
        line->setObjectName(QStringLiteral("TextEditor"));
        // IdNr gets a C-locale number validator, matching the parse in ParametersModel::setData.
        if (row.column == QLatin1String("IdNr")) {
            auto *validator = new QDoubleValidator(line);
            validator->setLocale(QLocale::c());
            line->setValidator(validator);
        } else if (m_parameters) {
            // Other text columns are limited to the dataset's column width; a width of 0 or less
            // sets no limit.
            const int width = m_parameters->columnWidth(row.column);
            if (width > 0)
                ui::limitCharacters(line, width);
        }
        return line;
    }
    default:
        return QStyledItemDelegate::createEditor(parent, option, index);
    }
}

void ParameterDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // A stored value with no matching item gives index -1, an empty box, and setModelData then
        // writes nothing.
        box->setCurrentIndex(box->findData(value.toString()));
    } else if (auto *amount = qobject_cast<QDoubleSpinBox *>(editor)) {
        amount->setValue(value.toDouble());
        // The box rounds to its decimals; what it showed at first is kept
        // to tell an untouched editor from a changed one.
        amount->setProperty(shownAmountProperty, amount->value());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // Doubles are printed in the C locale with 15 significant digits, so 1234.5 becomes
        // "1234.5"; setModelData rebuilds the same text to compare.
        line->setText(value.isNull() ? QString()
                      : value.metaType().id() == QMetaType::Double ? QLocale::c().toString(value.toDouble(), 'g', 15)
                                                                    : value.toString());
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void ParameterDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // A box with no choice made writes nothing, leaving the stored letter as it was.
        if (box->currentIndex() >= 0)
            model->setData(index, box->currentData());
    } else if (auto *amount = qobject_cast<QDoubleSpinBox *>(editor)) {
        // An amount left as shown keeps the stored value (75.125 is not
        // stored again as 75.13).
        if (amount->value() != amount->property(shownAmountProperty).toDouble())
            model->setData(index, amount->value());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        // Unchanged text leaves the row as it was (no post of an untouched row).
        const QVariant old = index.data(Qt::EditRole);
        // Built exactly as in setEditorData; if the two differed, untouched text would count as
        // changed.
        const QString before = old.isNull() ? QString()
                               : old.metaType().id() == QMetaType::Double
                                   ? QLocale::c().toString(old.toDouble(), 'g', 15) : old.toString();
        if (line->text() != before)
            model->setData(index, line->text());
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

RegionGridModel::RegionGridModel(QAbstractItemModel *regions, QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The sort column is found by header text; if it is missing, columnOf gives -1, and sorting by
    // -1 keeps source order.
    setSourceModel(regions);
    // Dynamic sorting re-sorts rows as their data changes.
    setDynamicSortFilter(true);
    const int column = columnOf(QStringLiteral("wardex_region"));
    sort(column, Qt::DescendingOrder);
    // After a reset the columns may lie elsewhere, so the sort column is looked up again.
    connect(regions, &QAbstractItemModel::modelReset, this, [this] {
        sort(columnOf(QStringLiteral("wardex_region")), Qt::DescendingOrder);
    });
}

int RegionGridModel::columnOf(const QString &field) const
{
    QAbstractItemModel *regions = sourceModel();
    if (!regions)
        return -1;
    for (int c = 0; c < regions->columnCount(); ++c) {
        if (regions->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
            return c;
    }
    return -1;
}

Qt::ItemFlags RegionGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QSortFilterProxyModel::flags(index);
    // The country_id column is read-only whatever the source allows; when it is absent, -1 matches
    // no valid column.
    if (index.isValid() && index.column() == columnOf(QStringLiteral("country_id")))
        f &= ~Qt::ItemIsEditable;
    return f;
}

bool RegionGridModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    // NULL codes sort as empty texts; equal codes keep the name order.
    const QString a = left.data(Qt::EditRole).toString();
    const QString b = right.data(Qt::EditRole).toString();
    // Different codes compare as text, so "B" sorts above "A" in descending order.
    if (a != b)
        return a < b;
    // Inverted on purpose: under the descending sort, equal codes come out in ascending source-row
    // order.
    return left.row() > right.row();
}

RegionNameDelegate::RegionNameDelegate(int width, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_width(width)
{
}

QWidget *RegionNameDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *line = new QLineEdit(parent);
    // Every cell gets the same limit; a width of 0 or less leaves the line unlimited.
    if (m_width > 0)
        ui::limitCharacters(line, m_width);
    return line;
}

} // namespace catalogue
