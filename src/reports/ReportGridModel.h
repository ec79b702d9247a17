#pragma once

#include "ui/common/ThemeRule.h"

#include <QAbstractTableModel>
#include <QIdentityProxyModel>
#include <QList>
#include <QLocale>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

namespace data {
class Dataset;
}

namespace reports {

/// How a report column shows its value.
enum class CellFormat {
    Plain,
    Count,      ///< whole number with thousand separators, a blank before it (" ,0; -,0")
    Thousands,  ///< whole number with thousand separators; an empty value reads "N/A"
    Money,
    DateOnly,
};

struct ReportColumn {
    QString field;
    QString caption;
    CellFormat format = CellFormat::Plain;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

/// The workbook number format of a column's cells; empty: the writer's own.
QString numberFormat(CellFormat format);

/// The text a cell shows (a QString); the display role keeps the native
/// value so that "Save to Excel" writes numbers and dates as such.
constexpr int DisplayTextRole = Qt::UserRole + 1;

/// Number texts of the report grids.
struct ReportNumbers {
    QLocale locale;
    std::function<QString(double)> money;

    ReportNumbers();
    /// 1234 -> "1,234" in a locale with "," between thousands.
    QString thousands(qint64 value) const;
    QString text(const QVariant &value, CellFormat format) const;
};

/// A read-only grid model over the rows of a report: a dataset (optionally
/// in an order of the caller's) or rows held by the caller.
class ReportGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    ReportGridModel(QList<ReportColumn> columns, QObject *parent = nullptr);

    /// Shows a dataset's rows; `order` gives the dataset row of each grid
    /// row and is asked again after every read (`reordered` runs first).
    void setDataset(data::Dataset *dataset, std::function<const QList<int> &()> order = {},
                    std::function<void()> reordered = {});
    /// Shows rows held elsewhere, their values in the order of `fields`.
    void setRows(const QList<QVariantList> *rows, const QStringList &fields);
    /// Tells the views that the rows or their order changed.
    void reload();
    /// Tells the views that rows were added at the end.
    void rowsAppended();

    void setNumbers(ReportNumbers numbers) { m_numbers = std::move(numbers); }
    const ReportNumbers &numbers() const { return m_numbers; }

    /// The value of a grid row's field (any field of the rows, shown or not).
    QVariant fieldValue(int row, const QString &field) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    int sourceRow(int row) const;

    QList<ReportColumn> m_columns;
    QPointer<data::Dataset> m_dataset;
    std::function<const QList<int> &()> m_order;
    std::function<void()> m_reordered;
    const QList<QVariantList> *m_rows = nullptr;
    QStringList m_fields;
    int m_shownRows = 0;
    ReportNumbers m_numbers;
};

/// The grid as its texts: what the e-mailed exports write.
class DisplayedTextModel : public QIdentityProxyModel
{
    Q_OBJECT

public:
    using QIdentityProxyModel::QIdentityProxyModel;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
};

/// Paints the cells' texts in the theme's row colours.
class ReportCellDelegate : public ui::ThemedItemDelegate
{
    Q_OBJECT

public:
    ReportCellDelegate(const ui::ThemeValues &theme, QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};

} // namespace reports
