/*
 * Shows one request as a one-column table with one row per entry of requestFields(), the caption
 * in the row header. RequestFieldsModel keeps the raw values by column name and turns them into
 * shown text through the field kind and the category and user look-ups. RequestFieldDelegate
 * builds an editor per kind, copies the raw value in and parses the edited text back. It also
 * remembers the editor it made last, so that RequestGridView::commitOpenEditor can write that
 * editor into the model before the form reads values(). The view fixes the caption width and the
 * memo row heights, and makes Enter move on to the next row.
 */
#include "requests/ProductRequestGrid.h"

#include "data/Money.h"
#include "ui/common/LimitedEditors.h"

#include <QComboBox>
#include <QDate>
#include <QDoubleValidator>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>

#include <cmath>

namespace requests {

namespace {

// Used for the fixed width of the row header (the captions).
constexpr int CaptionWidth = 301;
// Used both for the height of the memo editor and for the height of the memo rows, so the editor
// fills its row.
constexpr int MemoHeight = 80;

// Both kinds get the number editor and C-locale number text, and are parsed back to double.
bool isNumberKind(FieldKind kind)
{
    return kind == FieldKind::Number || kind == FieldKind::Money;
}

QString numberText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? QLocale::c().toString(d, 'f', QLocale::FloatingPointShortest) : value.toString();
}

} // namespace

// Returns empty text for a null or invalid value, so an empty money row stays blank instead of
// going through priceText.
QString moneyText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    return data::priceText(value);
}

RequestFieldsModel::RequestFieldsModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

// Keeps only the keys that requestFields() names; any other keys in values are dropped, and fields
// without a key are stored as invalid QVariants. It also turns the missing-field marks off again.
void RequestFieldsModel::setValues(const QVariantMap &values)
{
    // The rows stay the same: a reset would lose the grid's row heights.
    m_values.clear();
    for (const RequestField &f : requestFields())
        m_values.insert(f.field, values.value(f.field));
    m_missing.clear();
    m_marked = false;
    emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

void RequestFieldsModel::setValue(const QString &field, const QVariant &value)
{
    // A column the form has no row for is ignored.
    const int row = rowOf(field);
    if (row < 0)
        return;
    m_values.insert(field, value);
    emit dataChanged(index(row, 0), index(row, 0));
}

// A linear search in the order of requestFields(), so the row number is that list's index.
int RequestFieldsModel::rowOf(const QString &field) const
{
    const QList<RequestField> &fields = requestFields();
    for (int row = 0; row < fields.size(); ++row) {
        if (fields.at(row).field == field)
            return row;
    }
    return -1;
}

// flags() reads m_readOnly, so views are told that every row changed and ask again whether it is
// editable.
void RequestFieldsModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

// Only the category row shows category names, so only that row is repainted.
void RequestFieldsModel::setCategories(const QList<std::pair<int, QString>> &categories)
{
    m_categories = categories;
    const int row = rowOf(QStringLiteral("category_id"));
    emit dataChanged(index(row, 0), index(row, 0));
}

// User ids in any row are shown through this table, so all rows are repainted.
void RequestFieldsModel::setUserNames(const QHash<int, QString> &names)
{
    m_userNames = names;
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

// The countries are only read when a country editor is created, so nothing is repainted.
void RequestFieldsModel::setCountries(const QStringList &countries)
{
    m_countries = countries;
}

// From now on every required row gets a caption background: Selectie for the listed fields,
// BackGround for the others. The next setValues turns the marks off.
void RequestFieldsModel::markMissing(const QStringList &missing)
{
    m_missing = QSet<QString>(missing.cbegin(), missing.cend());
    m_marked = true;
    emit headerDataChanged(Qt::Vertical, 0, rowCount() - 1);
}

// A category id that is not in the look-up, or a user id without a name, shows as empty text.
// Dates are shown as day-month-year with dashes, and statuses go through requestStatusText.
QString RequestFieldsModel::displayText(int row) const
{
    const RequestField &f = fieldAt(row);
    const QVariant v = m_values.value(f.field);
    if (v.isNull() || !v.isValid())
        return QString();
    switch (f.kind) {
    case FieldKind::Number:
        return numberText(v);
    case FieldKind::Money:
        return moneyText(v);
    case FieldKind::Category:
        for (const auto &[id, name] : m_categories) {
            if (id == v.toInt())
                return name;
        }
        return QString();
    case FieldKind::User:
        return m_userNames.value(v.toInt());
    case FieldKind::Date:
        return v.toDate().toString(QStringLiteral("dd-MM-yyyy"));
    case FieldKind::Status:
        return requestStatusText(v.toString());
    case FieldKind::Text:
    case FieldKind::Country:
    case FieldKind::Memo:
        break;
    }
    return v.toString();
}

// The row count is fixed by requestFields(). A valid parent gets 0, as in a flat table.
int RequestFieldsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(requestFields().size());
}

int RequestFieldsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : 1;
}

// The display role gives the formatted text, while the edit role and ValueRole give the raw stored
// value. Screen readers get the caption and the text together.
QVariant RequestFieldsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(index.row());
    case Qt::EditRole:
    case ValueRole:
        return m_values.value(fieldAt(index.row()).field);
    case Qt::AccessibleTextRole:
        return fieldAt(index.row()).caption + QStringLiteral(": ") + displayText(index.row());
    default:
        return QVariant();
    }
}

// Only the vertical header has content. A theme colour that is not valid gives no background, so
// the default header style stays.
QVariant RequestFieldsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Vertical || section < 0 || section >= rowCount())
        return QVariant();
    const RequestField &f = fieldAt(section);
    if (role == Qt::DisplayRole)
        return f.caption;
    if (role == Qt::BackgroundRole && f.required && m_marked) {
        const QColor colour = (m_missing.contains(f.field) ? m_theme.Selectie : m_theme.BackGround).color.toQColor();
        return colour.isValid() ? QVariant(colour) : QVariant();
    }
    return QVariant();
}

// A cell is editable only when both the whole model and that field are writable.
Qt::ItemFlags RequestFieldsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (!m_readOnly && !fieldAt(index.row()).readOnly)
        f |= Qt::ItemIsEditable;
    return f;
}

// Writes to rows that are not editable are refused, so a read-only form ignores whatever the
// delegate commits.
bool RequestFieldsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !checkIndex(index)
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    m_values.insert(fieldAt(index.row()).field, value);
    emit dataChanged(index, index);
    return true;
}

RequestFieldDelegate::RequestFieldDelegate(QObject *parent)
    : QStyledItemDelegate(parent)
{
}

// User, Date and Status rows get no editor, so they cannot be edited even when flags() allow it.
// Text and memo editors are limited to the field's width. Numbers allow plus or minus 1e12 in the
// C locale, with 4 decimals for money and 6 for other numbers.
QWidget *RequestFieldDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                            const QModelIndex &index) const
{
    const auto *model = qobject_cast<const RequestFieldsModel *>(index.model());
    if (!model)
        return nullptr;
    const RequestField &f = model->fieldAt(index.row());
    const QString name = QStringLiteral("edit_") + f.field;
    QWidget *editor = nullptr;
    switch (f.kind) {
    case FieldKind::Text:
        editor = ui::limitedLine(parent, name, f.width);
        break;
    case FieldKind::Number:
    case FieldKind::Money: {
        auto *line = new QLineEdit(parent);
        line->setObjectName(name);
        auto *validator = new QDoubleValidator(-1e12, 1e12, f.kind == FieldKind::Money ? 4 : 6, line);
        validator->setNotation(QDoubleValidator::StandardNotation);
        validator->setLocale(QLocale::c());
        line->setValidator(validator);
        editor = line;
        break;
    }
    case FieldKind::Category: {
        auto *box = new QComboBox(parent);
        box->setObjectName(name);
        for (const auto &[id, text] : model->categories())
            box->addItem(text, id);
        editor = box;
        break;
    }
    case FieldKind::Country: {
        auto *box = new QComboBox(parent);
        box->setObjectName(name);
        box->addItems(model->countries());
        box->setMaxVisibleItems(20);
        // The list opens as soon as the row is entered.
        QTimer::singleShot(0, box, [box] {
            if (box->isVisible())
                box->showPopup();
        });
        editor = box;
        break;
    }
    case FieldKind::Memo: {
        QPlainTextEdit *memo = ui::limitedMemo(parent, name, f.width, MemoHeight);
        // Tab leaves the memo instead of typing a tab, in line with the grid's Tab navigation.
        memo->setTabChangesFocus(true);
        editor = memo;
        break;
    }
    case FieldKind::User:
    case FieldKind::Date:
    case FieldKind::Status:
        return nullptr;
    }
    if (editor)
        editor->setAccessibleName(f.caption);
    // QPointer: becomes null once the view destroys the editor, so openEditor() never hands out a
    // deleted widget.
    m_editor = editor;
    return editor;
}

void RequestFieldDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        // The category box is known by the object name that createEditor gave it ("edit_" plus the
        // field) and is matched on the id data. Country boxes are matched on their text.
        const int at = box->objectName() == QLatin1String("edit_category_id") ? box->findData(value.toInt())
                                                                               : box->findText(value.toString());
        // A null value, or text that is not in the list, leaves nothing selected.
        box->setCurrentIndex(value.isNull() ? -1 : at);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        memo->setPlainText(value.toString());
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const auto *model = qobject_cast<const RequestFieldsModel *>(index.model());
        const bool number = model && isNumberKind(model->fieldAt(index.row()).kind);
        // Numbers get the same C-locale text that the validator accepts.
        line->setText(number ? numberText(value) : value.toString());
    }
}

void RequestFieldDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    const auto *fields = qobject_cast<const RequestFieldsModel *>(model);
    if (!fields)
        return;
    const RequestField &f = fields->fieldAt(index.row());
    QVariant value;
    // With nothing selected, the box keeps the stored value instead of clearing it.
    if (auto *box = qobject_cast<QComboBox *>(editor)) {
        if (box->currentIndex() >= 0)
            value = f.kind == FieldKind::Category ? box->currentData() : QVariant(box->currentText());
        else
            value = index.data(Qt::EditRole);
    } else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor)) {
        value = memo->toPlainText();
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        const QString text = line->text().trimmed();
        // Plain text is stored untrimmed. For numbers, empty text leaves value invalid, which
        // clears the field.
        if (!isNumberKind(f.kind)) {
            value = line->text();
        } else if (!text.isEmpty()) {
            bool ok = false;
            // A comma is read as the decimal point, so "1,5" gives 1.5. Text that does not parse
            // keeps the old value.
            const double d = QLocale::c().toDouble(QString(text).replace(QLatin1Char(','), QLatin1Char('.')), &ok);
            value = ok ? QVariant(d) : index.data(Qt::EditRole);
        }
    }
    model->setData(index, value, Qt::EditRole);
}

RequestGridView::RequestGridView(QWidget *parent)
    : QTableView(parent)
{
    setObjectName(QStringLiteral("EditGrid"));
    setAccessibleName(QStringLiteral("Product Details"));
    m_delegate = new RequestFieldDelegate(this);
    setItemDelegate(m_delegate);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setFixedWidth(CaptionWidth);
    verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Every trigger opens an editor, so moving onto an editable cell starts editing at once. This
    // is what lets the country list pop up on entry.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
    setWordWrap(true);
}

// The model must not be null. The memo row heights are set once; setValues does not reset the
// model, so they last.
void RequestGridView::setFieldsModel(RequestFieldsModel *model)
{
    m_model = model;
    setModel(model);
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->fieldAt(row).kind == FieldKind::Memo)
            setRowHeight(row, MemoHeight);
    }
}

// A hidden editor is skipped. commitData runs the delegate's setModelData. The base closeEditor
// with NoHint closes the editor without moving to another row.
void RequestGridView::commitOpenEditor()
{
    QWidget *editor = m_delegate->openEditor();
    if (!editor || !editor->isVisible())
        return;
    commitData(editor);
    QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void RequestGridView::setFieldHidden(const QString &field, bool hidden)
{
    if (m_model)
        setRowHidden(m_model->rowOf(field), hidden);
}

// An unknown field is ignored. Because of AllEditTriggers, making the row current can open its
// editor.
void RequestGridView::focusField(const QString &field)
{
    if (!m_model)
        return;
    const int row = m_model->rowOf(field);
    if (row < 0)
        return;
    setFocus();
    setCurrentIndex(m_model->index(row, 0));
}

// A one-line editor closes with SubmitModelCache on Enter; turning that into EditNextItem opens
// the next row's editor.
void RequestGridView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in a one-line editor goes on to the next row.
    QTableView::closeEditor(editor, hint == QAbstractItemDelegate::SubmitModelCache
                                        ? QAbstractItemDelegate::EditNextItem
                                        : hint);
}

// Outside editing, Enter moves on like Tab. At the end, moveCursor gives no valid index and the
// cell stays. The event is accepted either way, so Enter does not reach the dialog.
void RequestGridView::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && state() != EditingState) {
        const QModelIndex next = moveCursor(MoveNext, event->modifiers());
        if (next.isValid())
            setCurrentIndex(next);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

} // namespace requests
