/*
 * Shows report rows in Qt views and formats their values. ReportGridModel reads either a dataset,
 * optionally through a row order supplied by the caller, or a list of rows owned by the caller
 * whose values are matched to columns by field name. The display role keeps each native value,
 * while DisplayTextRole gives the ReportNumbers text. A dataset's aboutToReset and reset signals
 * bracket the model reset, and the reordered callback runs inside it so the order is rebuilt
 * before views read again. For held rows the caller must call reload or rowsAppended after
 * changing the list, because the model counts only the rows it has announced.
 */
#include "reports/ReportGridModel.h"

#include "data/Dataset.h"
#include "data/Money.h"
#include "ui/common/XlsxExport.h"

#include <QDate>
#include <QDateTime>

namespace reports {

ReportNumbers::ReportNumbers()
{
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    money = [](double value) { return data::moneyText(value); };
}

QString ReportNumbers::thousands(qint64 value) const
{
    // The grouping is switched on in a copy, so even a locale assigned later that omits separators
    // still turns 1234 into "1,234".
    QLocale grouped = locale;
    grouped.setNumberOptions(grouped.numberOptions() & ~QLocale::OmitGroupSeparator);
    return grouped.toString(value);
}

QString numberFormat(CellFormat format)
{
    switch (format) {
    case CellFormat::Count:
    case CellFormat::Thousands:
        // Count and Thousands share one workbook format; only their texts differ (the leading
        // blank, "N/A").
        return QStringLiteral("#,##0");
    case CellFormat::Money:
        return data::moneyNumberFormat(2);
    case CellFormat::Plain:
    case CellFormat::DateOnly:
        break;  // the writer's own for the value's type
    }
    return QString();
}

QString ReportNumbers::text(const QVariant &value, CellFormat format) const
{
    switch (format) {
    case CellFormat::Plain:
        if (value.typeId() == QMetaType::QDateTime)
            return locale.toString(value.toDateTime(), QLocale::ShortFormat);
        return value.toString();
    case CellFormat::Count:
        // 1234 reads " 1,234"; a null value leaves the cell empty.
        return value.isNull() ? QString() : QLatin1Char(' ') + thousands(value.toLongLong());
    case CellFormat::Thousands:
        return value.isNull() ? QStringLiteral("N/A") : thousands(value.toLongLong());
    case CellFormat::Money:
        // The cell stays empty when there is no value or no money formatter is set.
        return value.isNull() || !money ? QString() : money(value.toDouble());
    case CellFormat::DateOnly:
        return value.isNull() ? QString() : locale.toString(value.toDate(), QLocale::ShortFormat);
    }
    return value.toString();
}

ReportGridModel::ReportGridModel(QList<ReportColumn> columns, QObject *parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{
}

void ReportGridModel::setDataset(data::Dataset *dataset, std::function<const QList<int> &()> order,
                                 std::function<void()> reordered)
{
    // The old dataset's connections are dropped, so its later resets no longer reset this model.
    beginResetModel();
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = dataset;
    m_order = std::move(order);
    m_reordered = std::move(reordered);
    // Held rows are dropped; while a dataset is set, rowCount and fieldValue read only from it.
    m_rows = nullptr;
    if (m_dataset) {
        connect(m_dataset, &data::Dataset::aboutToReset, this, [this] { beginResetModel(); });
        // reordered runs before endResetModel, so the order list is rebuilt before views ask for
        // rows again.
        connect(m_dataset, &data::Dataset::reset, this, [this] {
            if (m_reordered)
                m_reordered();
            endResetModel();
        });
    }
    endResetModel();
}

void ReportGridModel::setRows(const QList<QVariantList> *rows, const QStringList &fields)
{
    beginResetModel();
    if (m_dataset)
        disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = nullptr;
    m_rows = rows;
    m_fields = fields;
    // Views see only m_shownRows rows until reload or rowsAppended is called, even if the list
    // grows meanwhile.
    m_shownRows = rows ? int(rows->size()) : 0;
    endResetModel();
}

void ReportGridModel::reload()
{
    beginResetModel();
    if (m_reordered)
        m_reordered();
    m_shownRows = m_rows ? int(m_rows->size()) : 0;
    endResetModel();
}

void ReportGridModel::rowsAppended()
{
    // Example: with 5000 rows shown and 8000 held, rows 5000 to 7999 are inserted. Fewer held than
    // shown means rows were removed, so the whole model resets instead.
    const int now = m_rows ? int(m_rows->size()) : 0;
    if (now < m_shownRows) {
        reload();
        return;
    }
    if (now == m_shownRows)
        return;
    beginInsertRows({}, m_shownRows, now - 1);
    m_shownRows = now;
    endInsertRows();
}

int ReportGridModel::sourceRow(int row) const
{
    if (m_order) {
        const QList<int> &order = m_order();
        // A grid row past the end of the order list maps to itself.
        return row < order.size() ? order.at(row) : row;
    }
    return row;
}

QVariant ReportGridModel::fieldValue(int row, const QString &field) const
{
    if (row < 0 || row >= rowCount())
        return QVariant();
    // The dataset path maps through the order. Held rows are read by position, and a field missing
    // from m_fields or a short row gives an invalid value.
    if (m_dataset)
        return m_dataset->value(sourceRow(row), m_dataset->fieldIndex(field));
    const qsizetype column = m_fields.indexOf(field);
    return column < 0 ? QVariant() : m_rows->at(row).value(column);
}

int ReportGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A closed dataset shows no rows.
    if (m_dataset)
        return m_dataset->isOpen() ? m_dataset->rowCount() : 0;
    return m_shownRows;
}

int ReportGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ReportGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !checkIndex(index))
        return QVariant();
    const ReportColumn &column = m_columns.at(index.column());
    switch (role) {
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(column.alignment);
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A date shown without its time keeps it here, for the workbook.
        return fieldValue(index.row(), column.field);
    // Formatted text for painting and accessibility, while the display role keeps the native
    // value.
    case DisplayTextRole:
    case Qt::AccessibleTextRole:
        return m_numbers.text(fieldValue(index.row(), column.field), column.format);
    case ui::XlsxNumberFormatRole:
        // Empty for Plain and DateOnly, so the workbook writer picks a format from the value's
        // type.
        return numberFormat(column.format);
    default:
        return QVariant();
    }
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section).caption) : QVariant();
}

Qt::ItemFlags ReportGridModel::flags(const QModelIndex &index) const
{
    if (!index.isValid() || !checkIndex(index))
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

QVariant DisplayedTextModel::data(const QModelIndex &index, int role) const
{
    // Views and exports that read the display role get the formatted text instead of the native
    // value.
    if (role == Qt::DisplayRole)
        return QIdentityProxyModel::data(index, DisplayTextRole);
    return QIdentityProxyModel::data(index, role);
}

ReportCellDelegate::ReportCellDelegate(const ui::ThemeValues &theme, QObject *parent)
    : ui::ThemedItemDelegate(theme, ui::ThemedItemDelegate::Mode::Grid, parent)
{
}

void ReportCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    ui::ThemedItemDelegate::initStyleOption(option, index);
    // Only a valid text replaces the base class's, so a model without DisplayTextRole paints as
    // before.
    const QVariant text = index.data(DisplayTextRole);
    if (text.isValid())
        option->text = text.toString();
}

} // namespace reports
