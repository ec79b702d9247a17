#pragma once

#include "catalogue/ProductsLogic.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>

namespace data {
class Dataset;
}

namespace catalogue {

/// The product list grid over one of the two product lists ("SKU",
/// "Product name", "InActive"). It reads the values the list holds, so
/// moving through it reads nothing from the server.
class ProductListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum ColumnIndex { SkuColumn = 0, NameColumn = 1, InactiveColumn = 2, ColumnCount = 3 };

    explicit ProductListModel(QObject *parent = nullptr);

    /// Shows another list (or none).
    void setDataset(data::Dataset *dataset);
    data::Dataset *dataset() const { return m_dataset; }

    QString skuAt(int row) const;
    bool activeAt(int row) const;
    /// The row of a SKU; -1 when it is not listed.
    int rowOf(const QString &sku) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    bool hasRows() const;
    QVariant field(int row, const QString &name) const;

    QPointer<data::Dataset> m_dataset;
    QList<QMetaObject::Connection> m_links;
};

/// The status grid: the focused SKU in each region shown, by region name.
class PublishedStatusModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum ColumnIndex {
        PublishedColumn = 0,
        RegionColumn,
        StockColumn,
        CreatedColumn,
        ReservedColumn,
        TotalStockColumn,
        ColumnCount
    };

    explicit PublishedStatusModel(QObject *parent = nullptr);

    /// The status rows; the same regions as before only repaint.
    void setRows(const QList<StatusRow> &rows);
    const QList<StatusRow> &rows() const { return m_rows; }
    const StatusRow &row(int row) const { return m_rows.at(row); }
    int rowOfRegion(int countryId) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    /// What a column shows of a row (published as a flag).
    static QVariant shown(const StatusRow &row, int column);

    QList<StatusRow> m_rows;
};

/// The read-only details grid of the focused SKU: a category row "Product
/// details" and one row per field, the free and admin rows only where the
/// parameters row captions them.
class ProductDetailsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum ColumnIndex { CaptionColumn = 0, ValueColumn = 1 };

    struct Row {
        QStringList fields;  ///< empty for the category row
        QString caption;
        QString hint;
    };

    explicit ProductDetailsModel(QObject *parent = nullptr);

    /// The captions of Vrijveld1..8 and AdminVeld1..5 (blank: row hidden).
    void setFieldCaptions(const QStringList &freeCaptions, const QStringList &adminCaptions);
    void setPriceShown(bool shown);
    /// The values of the SKU's row shown, by column name; empty for none.
    void setValues(const QHash<QString, QVariant> &values);

    /// The caption of the row showing a field; empty when it is not shown.
    QString captionOf(const QString &field) const;
    /// The shown text of a field's row.
    QString textOf(const QString &field) const;

    /// "€ 1,234.50" and "€ -1,234.50", as every screen shows money.
    static QString priceText(double value);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    void rebuild();
    QString valueText(const Row &row) const;

    QStringList m_free;
    QStringList m_admin;
    bool m_priceShown = true;
    QList<Row> m_rows;
    QHash<QString, QVariant> m_values;
};

} // namespace catalogue
