#pragma once

#include "ui/common/ThemeRule.h"

#include <QAbstractTableModel>
#include <QList>
#include <QPointer>
#include <QStringList>

#include <functional>

namespace data {
class Dataset;
}

namespace orders {

/// How a grid column turns its field into what the grid shows.
enum class CellKind {
    Plain,        ///< the value as stored
    Money,        ///< a number shown as money (the value stays a number)
    OrderStatus,  ///< an order status letter as its text
    LineStatus,   ///< a line status letter as its text
    UserName,     ///< a user id as the user's name
    CountryName,  ///< a three-letter country code as the country's name
    YesNo,        ///< a flag as "Yes" / "No"
};

/// Role of a cell's CellKind (an int).
constexpr int CellKindRole = Qt::UserRole + 1;

struct GridColumn {
    QString name;     ///< the column's object name in the grid
    QString field;
    QString caption;
    CellKind kind = CellKind::Plain;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

/// A read-only table model over a dataset, showing the chosen columns of a
/// fixed list. Values stay native (numbers, dates) so that an export writes
/// them as such; look-ups are answered from memory, so a model over 20,000
/// rows costs no statement per row.
class OrderGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    OrderGridModel(data::Dataset *dataset, QList<GridColumn> columns, QObject *parent = nullptr);

    /// Look-ups of the name columns.
    void setUserNames(std::function<QString(int)> lookUp) { m_userName = std::move(lookUp); }
    void setCountryNames(std::function<QString(const QString &)> lookUp) { m_countryName = std::move(lookUp); }

    /// Shows or hides a column by its name; hidden columns are neither shown
    /// nor exported.
    void setColumnShown(const QString &name, bool shown);
    bool isColumnShown(const QString &name) const;
    /// The model column of a shown column; -1 when hidden or unknown.
    int columnOf(const QString &name) const;
    /// The definition of a model column.
    GridColumn column(int section) const;

    data::Dataset *dataset() const { return m_dataset; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void rebuildColumns();

    QPointer<data::Dataset> m_dataset;
    QList<GridColumn> m_all;
    QList<bool> m_shown;
    QList<int> m_visible;        // model column -> index in m_all
    mutable QList<int> m_fields;  // index in m_all -> dataset column (-1 unknown)
    std::function<QString(int)> m_userName;
    std::function<QString(const QString &)> m_countryName;
};

/// The upper grid's columns, in their order.
QList<GridColumn> orderColumns();
/// The lower grid's columns, in their order.
QList<GridColumn> orderLineColumns();

/// Paints money cells as money, in the theme's row colours.
class OrderCellDelegate : public ui::ThemedItemDelegate
{
    Q_OBJECT

public:
    OrderCellDelegate(const ui::ThemeValues &theme, std::function<QString(double)> money, QObject *parent = nullptr);

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    std::function<QString(double)> m_money;
};

} // namespace orders
