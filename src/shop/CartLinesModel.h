#pragma once

#include <QAbstractTableModel>
#include <QPointer>

#include <functional>

namespace data {
class Dataset;
}

namespace orders {

/// The cart grid's rows: one per line of the cart query, with the columns
/// "Quantity", "SKU" and "Line Value"; the description, shown under each
/// row, comes by its own role. A line is known by its SKU (the cart table
/// has no key). Read-only: the cart
/// column writes through CartLogic and re-reads the query.
class CartLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { QuantityColumn, SkuColumn, LineValueColumn, ColumnCount };
    enum Role { DescriptionRole = Qt::UserRole, ItemPriceRole };

    explicit CartLinesModel(data::Dataset *cart, QObject *parent = nullptr);

    /// How "Line Value" shows an amount.
    void setMoneyText(std::function<QString(double)> moneyText) { m_moneyText = std::move(moneyText); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    /// The row of a line's SKU; -1 when not listed.
    int rowOf(const QString &sku) const;

private:
    QVariant field(int row, const char *name) const;

    QPointer<data::Dataset> m_cart;
    std::function<QString(double)> m_moneyText;
};

} // namespace orders
